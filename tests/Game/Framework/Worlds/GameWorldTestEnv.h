// Game worlds read from scripts that the world-script writer writes: a test
// world whose default nodes are the game's rooms, portals, conditions,
// reference points, trigger planes and lights, with the death-drop plane's
// factory registered, under a static world and the root game mode. Every
// test ends with the heap's leak report empty.
#pragma once
#include <string>
#include <vector>

#include "Game/Framework/GameTestEnv.h"
#include "Framework/Nodes/GameWorldNodes.h"
#include "Framework/Worlds/CBaseWorld.h"
#include "frRuntime/CFWorldNodeCondition.h"
#include "worldscript/worldscriptNodeKinds.h"
#include "worldscript/worldscriptRooms.h"
#include "worldscript/worldscriptSchema.h"
#include "worldscript/worldscriptWorld.h"

class CTestWorld : public TGameNodeWorld<CBaseWorld> {
public:
    CTestWorld(CBaseWorld* staticWorld, unsigned int flags) : TGameNodeWorld(staticWorld, flags, "CFMode_World") {}
    void WorldLoaded() override { worldLoadedCalls++; }

    int worldLoadedCalls = 0;
};

// A record of the keyword, name, class, factory and data.
WsNodeRecord NodeRecord(const std::string& keyword, const std::string& name, WsTokens data,
                        std::vector<WsNodeRecord> children = {}, const std::string& entityClass = "",
                        const std::string& factory = "");
// A room needing the sectors, listing the portals.
WsNodeRecord RoomNode(const std::string& name, std::vector<std::string> portals, std::vector<std::string> sectors,
                      std::vector<WsNodeRecord> children = {});
// A portal in the X-Y plane at z between the back and front rooms.
WsNodeRecord PortalNode(const std::string& name, const std::string& back, const std::string& front, float z);
// A death-drop plane (class WorldNode) at the height, of the size.
WsNodeRecord DeathDropNode(const std::string& name, float y, float size);
// A condition of the actions (DebugEcho, runs and delays as given) over the operands ("and").
WsNodeRecord ConditionNode(const std::string& name, std::vector<WsAction> actions,
                           std::vector<WsOperand> operands = {});
// A condition operand of the identifier with the values.
WsOperand Operand(const char* identifier, const WsValues& values);
// A DebugEcho action.
WsAction Echo(const char* text, int delayFrames = 0, int runs = 1);

class GameWorldTest : public GameModeTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The level world reads the script; ParseFETData's result, then PostScriptParse.
    int Load(const WsWorld& script);
    // The level world's node of the name, as the class.
    template <class Node>
    Node* Get(const char* name) const
    {
        return dynamic_cast<Node*>(world->FindNode(name, nullptr, 1));
    }
    CFWorldSector* Sector(const char* name) const;
    // Gives the condition an "and" of the operands, read from their records but
    // not evaluated (so that no placeholder handler runs).
    void InstallExpression(CFWorldNodeCondition* condition, const std::vector<WsOperand>& operands);

    CTestWorld* staticWorld = nullptr;
    CTestWorld* world = nullptr;
    std::vector<uint8_t> script;
};

// The checkpoint test world: sectors World, Hall and Yard; in Hall the rooms
// HallRoom (needing Hall and Yard; the condition Gate of two actions, the
// death-drop plane Pit and the reference point Marker below it) and
// YardRoom (needing Yard), joined by the portal Door; in Yard the condition
// Bell without actions.
WsWorld CheckpointWorld();
