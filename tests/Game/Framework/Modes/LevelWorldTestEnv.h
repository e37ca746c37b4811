// A level world over a static world, both the game's world mode, under the
// root game mode with the engine's classes and the world runtime started.
// Neither world is on the mode stack; a test that reads a script into the
// level frees it before the fixture deletes the worlds. Every test ends with
// the heap's leak report empty.
#pragma once
#include <string>

#include "Framework/Modes/CGameMode_World.h"
#include "Game/Framework/GameTestEnv.h"
#include "GameSchema/fEntityClasses.h"
#include "feCore/fEngineClasses.h"
#include "frRuntime/frRuntime.h"

struct LevelWorldTest : GameModeTest {
    CGameMode_World* staticWorld = nullptr;
    CGameMode_World* level = nullptr;

    void SetUp() override
    {
        GameModeTest::SetUp();
        feRegisterEngineClasses();
        frInitRuntimeEx(FENTITYCLASS_TABLESIZE);
        staticWorld = new ("File", 0, BALLOC_GAME) CGameMode_World(nullptr, FWORLDFLAG_AUXILIARY, "StaticWorld");
        level = new ("File", 0, BALLOC_GAME) CGameMode_World(staticWorld, 0, "CFModeStackEntry_World");
    }
    void TearDown() override
    {
        delete level;
        delete staticWorld;
        frShutdownRuntime();
        GameModeTest::TearDown();
        EXPECT_EQ(log.find("Memory leaks detected"), std::string::npos) << log;
    }
};
