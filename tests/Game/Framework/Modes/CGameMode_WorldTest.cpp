// The level world: a static world with no managers, a level world's
// character manager and fix-up passes, the default node of each kind a
// world file places without a factory, the one specular light, the dots'
// render callback and the level flags of the global package and the last
// fix-up pass; the sector blocks' heap headers, which the markers leave as
// the heap carved them.
#include <gtest/gtest.h>

#include <cstring>

#include "Framework/Managers/CCharacterManager.h"
#include "Framework/Modes/CGameMode_World.h"
#include "Framework/Nodes/CCondition.h"
#include "Framework/Nodes/CRefPoint.h"
#include "Framework/Nodes/CRoom.h"
#include "Framework/Nodes/CSimulationBody.h"
#include "Framework/Nodes/CTriggerPlanes.h"
#include "Framework/Nodes/CWorldNodeLight.h"
#include "Game/Framework/Worlds/GameWorldTestEnv.h"
#include "VuntoEngine/Common/Src/feCore/fePackageHandlers.h"
#include "bKernel/bString.h"
#include "GameSchema/fEntityClasses.h"
#include "Props/CWorldNodeSpline.h"
#include "feCore/CFPackage.h"
#include "frRuntime/CFWorldNodeProp.h"
#include "frRuntime/CFWorldSector.h"
#include "frRuntime/frRuntime.h"

namespace {

struct LevelWorld : GameModeTest {
    CGameMode_World* staticWorld = nullptr;
    CGameMode_World* level = nullptr;

    void SetUp() override
    {
        GameModeTest::SetUp();
        frInitRuntimeEx(FENTITYCLASS_TABLESIZE);
        staticWorld = new ("File", 0, BALLOC_GAME) CGameMode_World(nullptr, FWORLDFLAG_AUXILIARY, "StaticWorld");
        level = new ("File", 0, BALLOC_GAME) CGameMode_World(staticWorld, 0, "CGameMode_World");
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

TEST_F(LevelWorld, AStaticWorldHasNoManagersALevelItsCharacterManager)
{
    EXPECT_EQ(staticWorld->GetCharacterManager(), nullptr);
    ASSERT_NE(level->GetCharacterManager(), nullptr);
    EXPECT_EQ(CCharacterManager::m_pCharacterManager, level->GetCharacterManager());
    EXPECT_EQ(game->m_managerList.m_countByType[MANAGERTYPE_CHARACTER], 1);
    EXPECT_EQ(fFirstFixupPassNumber, 0);
    EXPECT_EQ(fLastFixupPassNumber, 1);
    delete level;
    level = nullptr;
    EXPECT_EQ(CCharacterManager::m_pCharacterManager, nullptr);
    EXPECT_EQ(game->m_managerList.m_countByType[MANAGERTYPE_CHARACTER], 0);
}

TEST_F(LevelWorld, SectorPackagesGoIntoTheWorldPackagesBlocks)
{
    level->SetWorld("Zarvos_Pit", "", nullptr);
    EXPECT_STREQ(level->fSectorGroupName, "worldpackages");
    EXPECT_STREQ(level->fWorldName, "Zarvos_Pit");
}

template <class Node>
bool Makes(CGameMode_World* world, int type, int subType = 0, CFEntityClass* entityClass = nullptr)
{
    CFWorldNode* node = world->ReturnParseNode(char(type), char(subType), "Made", entityClass);
    const bool made = dynamic_cast<Node*>(node) != nullptr;
    delete node;
    return made;
}

TEST_F(LevelWorld, NodesWithoutAFactoryAreTheGamesByKind)
{
    EXPECT_TRUE(Makes<CSimulationBody>(level, FWORLDNODETYPE_SIMULATIONOBJECT));
    EXPECT_TRUE(Makes<CFWorldNodeProp>(level, FWORLDNODETYPE_PROP));
    EXPECT_FALSE(Makes<CFWorldNodeSimulationObject>(level, FWORLDNODETYPE_PROP));
    EXPECT_TRUE(Makes<CRefPoint>(level, FWORLDNODETYPE_REFPOINT));
    EXPECT_TRUE(Makes<CWorldNodeLight>(level, FWORLDNODETYPE_DYNAMICLIGHT));
    EXPECT_TRUE(Makes<CWorldNodeSpline>(level, FWORLDNODETYPE_SPLINE));
    EXPECT_TRUE(Makes<CRoom>(level, FWORLDNODETYPE_ROOM));
    EXPECT_TRUE(Makes<CTriggerPlane>(level, FWORLDNODETYPE_TRIGGER, FWORLDNODESUBTYPE_TRIGGERPLANE));
    EXPECT_TRUE(Makes<CWorldNodeSimulation>(level, FWORLDNODETYPE_SIMULATION));
    EXPECT_TRUE(Makes<CCondition>(level, FWORLDNODETYPE_CONDITION));
    EXPECT_TRUE(Makes<CPortal>(level, FWORLDNODETYPE_PORTAL));
    EXPECT_TRUE(Makes<CFWorldNode>(level, FWORLDNODETYPE_CAMERA)) << "the engine's default";
}

TEST_F(LevelWorld, TheLastSpecularLightIsTheOneAndTheGlobalOne)
{
    CFEntityClass* specular = EntityClassFactory_SpecularLight();
    CFEntityClass* directional = EntityClassFactory_DirectionalLight();
    CFWorldNode* plain = level->ReturnParseNode(FWORLDNODETYPE_DYNAMICLIGHT, 0, "Lamp", directional);
    EXPECT_EQ(level->m_pSpecularLight, nullptr);
    CFWorldNode* first = level->ReturnParseNode(FWORLDNODETYPE_DYNAMICLIGHT, 0, "Sun", specular);
    CFWorldNode* second = level->ReturnParseNode(FWORLDNODETYPE_DYNAMICLIGHT, 0, "Sun2", specular);
    EXPECT_EQ(level->m_pSpecularLight, second);
    EXPECT_EQ(CGameMode_World::s_pSpecularLight, second);
    for (CFWorldNode* node : {plain, first, second})
        delete node;
    specular->Release();
    directional->Release();
    delete level;
    level = nullptr;
    EXPECT_EQ(CGameMode_World::s_pSpecularLight, nullptr) << "forgotten with its world";
}

TEST_F(LevelWorld, TheFixupPassesAddTheDotsAndSetTheLevelFlags)
{
    level->m_levelFlags = LEVELFLAG_NOTFIXEDUP;
    level->GlobalPackageLoaded();
    EXPECT_EQ(level->m_levelFlags, LEVELFLAG_NOTFIXEDUP | LEVELFLAG_GLOBALLOADED);
    level->PostLoadFixup(0);
    EXPECT_TRUE(level->m_levelFlags & LEVELFLAG_NOTFIXEDUP);
    ASSERT_EQ(level->fRenderCallbackCount, 1);
    EXPECT_EQ(level->fRenderCallbacks[0].function, &RenderCallback_DrawMunDots);
    EXPECT_EQ(level->fRenderCallbacks[0].priority, 62);
    staticWorld->PostLoadFixup(0);
    EXPECT_EQ(staticWorld->fRenderCallbackCount, 0) << "a static world draws no dots";
    level->PostLoadFixup(1);
    EXPECT_EQ(level->m_levelFlags, LEVELFLAG_GLOBALLOADED);
}

// A level of one sector, World, whose package is the world's.
struct MovieSectors : LevelWorld {
    std::vector<uint8_t> script;

    void SetUp() override
    {
        LevelWorld::SetUp();
        StartPackageHandlers();
        level->SetWorld("Zarvos_Pit", "", nullptr);
        WsWorld written;
        written.sectors.resize(1);
        written.sectors[0].name = "World";
        ASSERT_EQ(LoadWorldScript(level, written, &script), 1);
        ASSERT_NE(level->fGlobalSector, nullptr);
        ASSERT_NE(level->fGlobalSector->fPackageNameCRC, 0u);
        level->SetState(FWORLDSTATE_MAIN);
    }
    void TearDown() override
    {
        level->Free();
        StopPackageHandlers();
        LevelWorld::TearDown();
    }
    // The level's request on the world's package, or 0.
    int Request() const
    {
        CFPackage* package = fePackageHandler->GetPackageHandleByCRC(level->fGlobalSector->fPackageNameCRC);
        for (int i = 0; package && i < FPACKAGE_REQUESTS; i++)
            if (package->fRequests[i].mode == level)
                return package->fRequests[i].priority;
        return 0;
    }
};

TEST_F(MovieSectors, TheSectorsAreGivenUpOnceAndTakenBackOnlyAfterwards)
{
    level->LoadAllNeededSectors();
    EXPECT_EQ(level->GetState(), FWORLDSTATE_MAIN) << "nothing was given up";
    fePackageHandler->SetPackagePriorityByCRC(level->fGlobalSector->fPackageNameCRC, FPACKAGEPRIORITY_TOP, level, 0);
    ASSERT_EQ(Request(), FPACKAGEPRIORITY_TOP);
    level->m_levelFlags = LEVELFLAG_GLOBALLOADED;

    level->UnloadAllSectors();
    EXPECT_EQ(Request(), 0);
    EXPECT_EQ(level->GetState(), FWORLDSTATE_WAITINGFORGLOBALPACKAGE);
    EXPECT_EQ(level->m_levelFlags, LEVELFLAG_SECTORSGIVENUP);
    EXPECT_TRUE(level->SectorsUnloaded());
    level->SetState(FWORLDSTATE_MAIN);
    level->UnloadAllSectors();
    EXPECT_EQ(level->GetState(), FWORLDSTATE_MAIN) << "given up once";

    level->LoadAllNeededSectors();
    EXPECT_EQ(Request(), FPACKAGEPRIORITY_TOP);
    EXPECT_EQ(level->GetState(), FWORLDSTATE_WAITINGFORGLOBALPACKAGE);
    EXPECT_EQ(level->m_levelFlags, 0u);
}

struct SectorBlocks : KernelTest {
    void SetUp() override
    {
        KernelTest::SetUp();
        StartPackageHandlers();
    }
    void TearDown() override
    {
        StopPackageHandlers();
        KernelTest::TearDown();
    }
    static uint32_t WordBefore(const uint8_t* block, int bytes)
    {
        uint32_t word;
        std::memcpy(&word, block - bytes, sizeof word);
        return word;
    }
};

TEST_F(SectorBlocks, TheMarkersKeepTheHeapsLayoutOfTheCarvedBlocks)
{
    ASSERT_EQ(fePackageHandler->AddReservedBlockGroup(3, 4096, "sectorpackages", true), 1);
    CFReservedBlocks* group = fePackageHandler->fGetReservedBlockGroup(bkStringCRC("sectorpackages", 0));
    ASSERT_NE(group, nullptr);
    WriteFakeDeadBeefMarkers();
    WriteFakeDeadBeefMarkers();
    for (int i = 1; i < 3; i++) {
        EXPECT_EQ(group->fBlocks[i], group->fBlocks[0] + i * (4096 + 64));
        EXPECT_EQ(bkHeapGetBlockSize(group->fBlocks[i]), 4096);
        EXPECT_EQ(WordBefore(group->fBlocks[i], 60), 4096u + 64u);
        EXPECT_EQ(WordBefore(group->fBlocks[i], 4), 0xDEADBEEFu);
    }
}

TEST_F(SectorBlocks, OneBlockOrNoGroupGetsNoMarkers)
{
    WriteFakeDeadBeefMarkers();
    ASSERT_EQ(fePackageHandler->AddReservedBlockGroup(1, 4096, "sectorpackages", true), 1);
    CFReservedBlocks* group = fePackageHandler->fGetReservedBlockGroup(bkStringCRC("sectorpackages", 0));
    const int size = bkHeapGetBlockSize(group->fBlocks[0]);
    WriteFakeDeadBeefMarkers();
    EXPECT_EQ(bkHeapGetBlockSize(group->fBlocks[0]), size);
}

}   // namespace
