// The game's reference point: the engine's, able to keep checkpoint state.
// It is the base of the game's logic, spawner, area and manager nodes; this
// one saves nothing, and derived nodes with state override both operations.
#pragma once
#include "Framework/Saves/CSaveableNode.h"
#include "frRuntime/CFWorldNodeSimple.h"

class CRefPoint : public CFWorldNodeRefPoint, public CSaveableNode {
public:
    // Reads nothing.
    void LoadNode(char** cursor) override;
    // Writes nothing; 0.
    int SaveNode(char** cursor) override;
};
