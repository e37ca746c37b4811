// The script handlers' fixture level, read from the world source below into
// a level world that the root game mode holds as its level: trigger boxes,
// spheres and planes (a plane of each axis and one of no axis), plain
// nodes to move, the level-logic nodes and the target manager and cutscene
// locator as their stand-ins make them, nested nodes three deep that record
// the order in which they are shown, props with a tree actor, a queue actor
// and none, a simple animated object, recording effects nested under a
// plain node, props of the script's kinds without their classes (doors, a
// switch, spikes, a lock, pick-ups, a timed disc, a ribbon puzzle, both
// spline platforms, the blinker and syphon stand-ins), a fixed and an intro
// camera, a simulation object with one body
// and one with a system, and rooms needing sectors. The mode stack is
// there, its current mode the level. Every test ends with the heap's leak
// report empty.
#pragma once
#include <string>
#include <vector>

#include "Game/Framework/Modes/LevelWorldTestEnv.h"
#include "bKernel/bString.h"
#include "frRuntime/CFWorldSector.h"
#include "frRuntime/CFWorldNodeEffect.h"
#include "frRuntime/CFWorldNodeSimple.h"
#include "frRuntime/frSchemaFields.h"

// The calls of the recording nodes, in order: "show Name" and "enable Name".
extern std::vector<std::string> g_recorded;

// A reference point that records its ShowNode and EnableNode calls.
class CRecordingNode : public CFWorldNodeRefPoint {
public:
    void ShowNode(int show) override
    {
        g_recorded.push_back(std::string("show ") + fName);
        CFWorldNodeRefPoint::ShowNode(show);
    }
    void EnableNode(int enable) override
    {
        g_recorded.push_back(std::string("enable ") + fName);
        CFWorldNodeRefPoint::EnableNode(enable);
    }
};

// An effect that records its Reset calls: "reset Name".
class CRecordingEffect : public CFWorldNodeEffect {
public:
    void Reset() override
    {
        g_recorded.push_back(std::string("reset ") + fName);
        CFWorldNodeEffect::Reset();
    }
};

// The fixture level's world source.
extern const char* const kFixtureLevel;

struct ScriptHandlerTest : LevelWorldTest {
    std::vector<uint8_t> script;

    void SetUp() override;
    void TearDown() override;

    // The level's node of the name, as the class (null when it is another).
    template <class Node = CFWorldNode>
    Node* Get(const char* name) const
    {
        return dynamic_cast<Node*>(level->FindNode(name, nullptr, 1));
    }
    CFWorldSector* Sector(const char* name) const { return level->FindSectorByCrc(bkStringLwrCRC(name, 0)); }
    // A resolved reference to the level's node of the name (null: a name of no node).
    TFNodeReference Ref(const char* name) const
    {
        return {bkStringLwrCRC(name, 0), level->FindNode(name, nullptr, 1)};
    }
    TFSectorReference SectorRef(const char* name) const { return {bkStringLwrCRC(name, 0), Sector(name)}; }
    // Places the node's committed (and next) transform at the point.
    void Place(const char* name, float x, float y, float z) const;
    // Whether the node's flag is set.
    bool Flag(const char* name, uint32_t flag) const { return Get(name)->fFlags & flag; }
};
