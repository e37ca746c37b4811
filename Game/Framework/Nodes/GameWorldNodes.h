// The game's default nodes: what a game world makes for a node of an
// engine kind placed without a factory, when the game has a class of its
// own for that kind (rooms, portals, conditions, reference points, trigger
// planes, simulation nodes, splines and dynamic lights).
#pragma once

class CFEntityClass;
class CFWorldNode;

// A new node of the game's class for the kind, or null when the engine's serves.
CFWorldNode* NewGameWorldNode(int type, int subType);

// A world of the class whose default nodes are the game's where it has its own.
template <class World>
class TGameNodeWorld : public World {
public:
    using World::World;
    CFWorldNode* ReturnParseNode(char type, char subType, const char* name, CFEntityClass* entityClass) override
    {
        if (CFWorldNode* node = NewGameWorldNode(type, subType))
            return node;
        return World::ReturnParseNode(type, subType, name, entityClass);
    }
};
