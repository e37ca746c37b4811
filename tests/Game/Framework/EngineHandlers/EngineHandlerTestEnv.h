// The engine script handlers' fixture: the fixture world (its source in
// tests/data/enginehandlers/fixture.world) read into a level world that is
// the mode stack's current mode, as it is while a world's scripts run. Every
// test ends with the heap's leak report empty.
#pragma once
#include <string>
#include <vector>

#include "Game/Framework/Modes/LevelWorldTestEnv.h"
#include "bKernel/bString.h"
#include "frRuntime/CFWorldSector.h"
#include "frRuntime/frSchemaFields.h"
#include "worldscript/worldscript.h"
#include "worldscript/worldscriptWorld.h"

struct EngineHandlerTest : LevelWorldTest {
    WsWorld fixture;
    std::vector<uint8_t> script;

    void SetUp() override;
    // The fixture's source, below the tests' data folder.
    virtual const char* FixtureFile() const { return "enginehandlers/fixture.world"; }
    // Runs before the fixture is read: what its nodes' fix-up needs.
    virtual void BeforeLoad() {}
    // Frees the world and reads the fixture again, written in the form; ParseFETData's result.
    int Reload(WsForm form);
    void TearDown() override;

    // The world's node of the name, as the class (null when it is another or none has the name).
    template <class Node = CFWorldNode>
    Node* Get(const char* name) const
    {
        return dynamic_cast<Node*>(level->FindNode(name, nullptr, 1));
    }
    // A reference to the node of the name as a block's fix-up leaves it.
    TFNodeReference Ref(const char* name) const { return {bkStringLwrCRC(name, 0), Get(name)}; }
    TFSectorReference SectorRef(const char* name) const
    {
        const uint32_t crc = bkStringLwrCRC(name, 0);
        return {crc, level->FindSectorByCrc(crc)};
    }
    // Places the node's committed and next transforms at the point.
    void Place(const char* name, float x, float y, float z) const;
};
