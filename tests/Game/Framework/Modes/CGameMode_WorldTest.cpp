// The level world: a static world with no managers and no contexts, a level
// world's managers, contexts and fix-up passes (no dot fountains on a maze
// row), the borrowed camera context, the one hint camera, the default node
// of each kind a world file places without a factory, the one specular
// light, the level's material rows, flip colour and dots' render callback,
// the level flags, what keeps the world script away, and the sector blocks'
// heap headers, which the markers leave as the heap carved them.
#include <gtest/gtest.h>

#include <cstring>

#include "Framework/Managers/CCharacterManager.h"
#include "Framework/Modes/CGameMode_World.h"
#include "Framework/Nodes/CCondition.h"
#include "Framework/Nodes/CRefPoint.h"
#include "Framework/Nodes/CRoom.h"
#include "Framework/Props/CPropObjectBase.h"
#include "Framework/Nodes/CTriggerPlanes.h"
#include "Framework/Nodes/CWorldNodeLight.h"
#include "Cameras/CCameraManager.h"
#include "Cameras/FP_CCameraLookAtInfo.h"
#include "feCore/CFTransform.h"
#include "Cameras/FP_CCameraManager.h"
#include "Cameras/FP_CHintCamera.h"
#include "bCollision/bSimulation/bSimulation.h"
#include "feCore/CFCameraContext.h"
#include "feCore/CFDisplayContext.h"
#include "feCore/CFResource.h"
#include "feCore/fEngineClasses.h"
#include "Game/Framework/Modes/LevelWorldTestEnv.h"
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

using LevelWorld = LevelWorldTest;

TEST_F(LevelWorld, AStaticWorldHasNoManagersNorContextsALevelItsOwn)
{
    EXPECT_EQ(staticWorld->GetCharacterManager(), nullptr);
    // The managers and contexts have unrelated types, so each pointer is cast to const void* to
    // let one loop check them all.
    for (const void* made : {(const void*)staticWorld->m_pExplosionManager, (const void*)staticWorld->m_pEnemyManager,
                             (const void*)staticWorld->m_pMundotFountainManager,
                             (const void*)staticWorld->m_pTurretManager,
                             (const void*)staticWorld->m_pElectrifiedCollectibleManager,
                             (const void*)staticWorld->m_pRenderParms, (const void*)staticWorld->fLightingContext,
                             (const void*)staticWorld->fDisplayContext})
        EXPECT_EQ(made, nullptr);
    ASSERT_NE(level->GetCharacterManager(), nullptr);
    EXPECT_EQ(CCharacterManager::m_pCharacterManager, level->GetCharacterManager());
    for (const void* made : {(const void*)level->m_pExplosionManager, (const void*)level->m_pEnemyManager,
                             (const void*)level->m_pMundotFountainManager, (const void*)level->m_pTurretManager,
                             (const void*)level->m_pElectrifiedCollectibleManager,
                             (const void*)level->m_pRenderParms})
        EXPECT_NE(made, nullptr);
    // The game's list counts managers by type. A count of 1 shows that the level entered its own
    // and that the static world, made with the same class, added none.
    for (int type : {MANAGERTYPE_CHARACTER, MANAGERTYPE_EXPLOSION, MANAGERTYPE_ENEMY})
        EXPECT_EQ(game->m_managerList.m_countByType[type], 1) << type;
    // The fix-up passes are numbered 0 and 1, which is why the tests below call PostLoadFixup with
    // just these two values.
    EXPECT_EQ(fFirstFixupPassNumber, 0);
    EXPECT_EQ(fLastFixupPassNumber, 1);
    EXPECT_NE(level->fLightingContext, nullptr);
    EXPECT_NE(level->fDisplayContext, nullptr);
    delete level;
    // The pointer belongs to the fixture, so it is cleared at once and does not go on naming a
    // deleted world.
    level = nullptr;
    EXPECT_EQ(CCharacterManager::m_pCharacterManager, nullptr);
    // Deleting the level also takes its managers out of the game's list; an entry left behind
    // would point at a deleted manager.
    for (int type : {MANAGERTYPE_CHARACTER, MANAGERTYPE_EXPLOSION, MANAGERTYPE_ENEMY})
        EXPECT_EQ(game->m_managerList.m_countByType[type], 0) << type;
}

TEST_F(LevelWorld, OnlyARowThatFadesUpHasDotFountains)
{
    // Rows 18 and 35 have no fountains while their neighbours 1 and 36 do. A row of -1 or 200 is
    // treated like an ordinary level and gets them.
    const struct {
        int row;
        bool fountains;
    } rows[] = {{1, true}, {18, false} /* a maze */, {35, false}, {36, true}, {-1, true}, {200, true}};
    for (const auto& row : rows) {
        // The constructor decides about the fountains from the pending level, so the row has to be
        // set before the world is made; setting it afterwards would change nothing here.
        game->m_pendingLevel = row.row;
        auto* world = new ("File", 0, BALLOC_GAME) CGameMode_World(staticWorld, 0, "CGameMode_World");
        EXPECT_EQ(world->m_pMundotFountainManager != nullptr, row.fountains) << row.row;
        RenderCallback_DrawMunDots(world, nullptr);   // the room dots alone without fountains
        delete world;
    }
}

TEST_F(LevelWorld, TheCameraManagersContextIsBorrowedNotDeleted)
{
    CCameraManager* cameras = game->m_pCameraManager;
    ASSERT_NE(cameras, nullptr);
    // Remembers a context made only for this test. It stays null when the manager already had one,
    // and then the manager's own is left alone at the end.
    CFCameraContext* made = nullptr;
    if (!cameras->m_pCameraContext)
        cameras->m_pCameraContext = made = new ("File", 0, BALLOC_GAME) CFCameraContext("CFCameraContext");
    // The second round matters: if the first world had deleted the borrowed context, the second
    // would pick up a dangling pointer from the manager.
    for (int round = 0; round < 2; round++) {
        auto* world = new ("File", 0, BALLOC_GAME) CGameMode_World(staticWorld, 0, "CGameMode_World");
        EXPECT_EQ(world->fCameraContext, cameras->m_pCameraContext);
        world->SetWorld("Zarvos_Pit", "", staticWorld);
        EXPECT_EQ(world->fCameraContext, cameras->m_pCameraContext) << "still the one";
        delete world;
    }
    EXPECT_EQ(staticWorld->fCameraContext, nullptr);
    cameras->m_pCameraContext->SetupView();   // alive
    if (made) {
        // The manager's pointer is cleared before the context is deleted, since the manager
        // outlives this test's context.
        cameras->m_pCameraContext = nullptr;
        delete made;
    }
}

TEST_F(LevelWorld, TheHintCameraIsMadeOnceAndForgottenWithItsWorld)
{
    // The camera keeps a pointer to hero, which in turn is built on transform. Both are locals
    // that outlive the level, because the level is deleted before the test returns.
    CFMovingTransform transform(0);
    FP_CCameraLookAtInfo hero(&transform);
    level->CreateHintCamera(&hero);
    FP_CHintCamera* camera = level->m_pHintCamera;
    ASSERT_NE(camera, nullptr);
    // The second call is ignored as a whole: its null look-at does not replace the hero the first
    // call gave.
    level->CreateHintCamera(nullptr);
    EXPECT_EQ(level->m_pHintCamera, camera) << "one camera per world";
    EXPECT_EQ(camera->m_pLookAt, &hero);
    EXPECT_EQ(CGameMode_World::s_pHintCam, camera);
    // The same camera is reachable from four places: the level, the static pointer, the hint
    // camera manager's default and, with a camera context, the game's camera manager.
    EXPECT_EQ(level->m_pHintCameraManager->m_pDefaultCamera, camera);
    EXPECT_EQ(camera->m_pCollisionSystem, level->m_pCollisionSystem);
    delete level;
    level = nullptr;
    EXPECT_EQ(CGameMode_World::s_pHintCam, nullptr) << "no pointer to a deleted camera";
}

// The game's camera manager with a camera context, made for the test when
// the root mode came before the engine's classes.
struct HintCameraWorld : LevelWorld {
    void SetUp() override
    {
        LevelWorld::SetUp();
        cameras = game->m_pCameraManager;
        if (!cameras->m_pCameraContext)
            cameras->m_pCameraContext = made = new ("File", 0, BALLOC_GAME) CFCameraContext("CFCameraContext");
        // The level is made the game's current world, as it would be in play, before a hint camera
        // is created or restored.
        game->m_pCurrentWorld = level;
    }
    void TearDown() override
    {
        game->m_pCurrentWorld = nullptr;
        // The level goes while the camera manager still has its context, because deleting it takes
        // the hint camera out of both. Only then may a context made here be deleted. A level that
        // is already null does no harm.
        delete level;
        level = nullptr;
        if (made) {
            cameras->m_pCameraContext = nullptr;
            delete made;
        }
        LevelWorld::TearDown();
    }
    bool InContext(CFCamera* camera)
    {
        // The cameras form a ring with fCameras as its head, so the walk ends on coming back to
        // the head, not on a null. An empty ring ends at once. Cameras are compared by address
        // alone, so the caller may ask about one that has been deleted.
        for (CFCamera* c = cameras->m_pCameraContext->fCameras.fNext; c != &cameras->m_pCameraContext->fCameras;
             c = c->fNext)
            if (c == camera)
                return true;
        return false;
    }

    CCameraManager* cameras = nullptr;
    CFCameraContext* made = nullptr;
    // Declared before hero, which is built with its address: members are constructed in the order
    // they are declared and destroyed in reverse.
    CFMovingTransform transform{0};
    FP_CCameraLookAtInfo hero{&transform};
};

TEST_F(HintCameraWorld, TheHintCameraIsShownFromItsMakingAndLeavesTheManagerWithItsWorld)
{
    // The second round repeats everything with a fresh level, so anything the first camera left in
    // the manager would show as a wrong top camera or list position.
    for (int round = 0; round < 2; round++) {
        level->CreateHintCamera(&hero);
        FP_CHintCamera* camera = level->m_pHintCamera;
        EXPECT_EQ(cameras->TopCamera(), camera) << round;
        EXPECT_EQ(cameras->m_pCameraContext->fActiveCamera, camera);
        // Find gives a position, not a yes or no: 0 means that the camera is first in the list.
        EXPECT_EQ(cameras->m_cameraList.Find(camera), 0);
        // Only the two bits under the mask are compared. One must be set and the other clear,
        // whatever the camera's remaining flags are.
        EXPECT_EQ(camera->fFlags & 0x30000000u, FCAMERA_UPDATEACTIVE) << "input and updates while active only";
        EXPECT_EQ(camera->m_kind, int(CAMERAKIND_HINT));
        delete level;
        // Nothing may hold the deleted camera: the stack, the list, the context.
        EXPECT_EQ(cameras->TopCamera(), nullptr);
        EXPECT_EQ(cameras->m_cameraList.m_count, 0);
        EXPECT_EQ(cameras->m_pCameraContext->fActiveCamera, nullptr);
        EXPECT_FALSE(InContext(camera));
        // The level loaded again.
        level = new ("File", 0, BALLOC_GAME) CGameMode_World(staticWorld, 0, "CFModeStackEntry_World");
        // The new level takes the deleted one's place as current world; without this the game
        // would still point at the old one in the next round.
        game->m_pCurrentWorld = level;
    }
}

TEST_F(HintCameraWorld, ARestoreGoesBackToTheHintCameraOnlyWhenTheLevelHasOne)
{
    // An ordinary camera, made by the test and handed to the manager, stands for whatever the
    // player was looking through before the restore.
    auto* other = new ("File", 0, BALLOC_GAME) CCamera("Level", nullptr, FCAMERA_DEFAULTFLAGS);
    cameras->AddCamera(other);
    cameras->PushCamera(other, CAMERATRANSITION_CUT, 0.0f, 0, nullptr, 0.6f);
    cameras->LoadNode(nullptr);   // Zarvos Pit: no hint camera
    EXPECT_EQ(cameras->TopCamera(), other);
    EXPECT_EQ(cameras->m_pCameraContext->fActiveCamera, other);

    level->CreateHintCamera(&hero);
    FP_CHintCamera* hint = level->m_pHintCamera;
    // Creating the hint camera had already put it on top. The other camera is pushed over it so
    // that coming back to the hint camera must be LoadNode's doing.
    cameras->PushCamera(other, CAMERATRANSITION_CUT, 0.0f, 0, nullptr, 0.6f);
    hint->m_distanceModifier = 0.5f;   // a reset puts it back to 1
    cameras->LoadNode(nullptr);
    EXPECT_EQ(cameras->TopCamera(), hint);
    EXPECT_EQ(cameras->m_cameraStack.m_count, 1) << "the stack cleared under it";
    EXPECT_EQ(cameras->m_pCameraContext->fActiveCamera, hint);
    // The value 0.5 set above is gone, so the restore resets the hint camera as well as showing
    // it.
    EXPECT_EQ(hint->m_distanceModifier, 1.0f);
    // The manager has to let go of the camera before the test releases it, or its list would keep
    // a pointer to a freed object.
    cameras->RemoveCamera(other);
    other->Release();
}

TEST_F(LevelWorld, SectorPackagesGoIntoTheWorldPackagesBlocks)
{
    level->SetWorld("Zarvos_Pit", "", nullptr);
    EXPECT_STREQ(level->fSectorGroupName, "worldpackages");
    EXPECT_STREQ(level->fWorldName, "Zarvos_Pit");
}

// Asks the world for a node of the type and tells whether it is a Node or something derived from
// it. The answer is taken before the node is deleted, and no node at all counts as false.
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
    EXPECT_TRUE(Makes<CPropObjectBase>(level, FWORLDNODETYPE_SIMULATIONOBJECT)) << "a simulated prop";
    EXPECT_TRUE(Makes<CFWorldNodeProp>(level, FWORLDNODETYPE_PROP));
    // A derived class also passes the check, so this one is needed to show that a plain prop has
    // no simulation behind it.
    EXPECT_FALSE(Makes<CFWorldNodeSimulationObject>(level, FWORLDNODETYPE_PROP));
    EXPECT_TRUE(Makes<CRefPoint>(level, FWORLDNODETYPE_REFPOINT));
    EXPECT_TRUE(Makes<CWorldNodeLight>(level, FWORLDNODETYPE_DYNAMICLIGHT));
    EXPECT_TRUE(Makes<CWorldNodeSpline>(level, FWORLDNODETYPE_SPLINE));
    EXPECT_TRUE(Makes<CRoom>(level, FWORLDNODETYPE_ROOM));
    EXPECT_TRUE(Makes<CTriggerPlane>(level, FWORLDNODETYPE_TRIGGER, FWORLDNODESUBTYPE_TRIGGERPLANE));
    // For triggers the sub type chooses the class: the same node type gives a CTriggerPlane for a
    // plane and something else for a box.
    EXPECT_FALSE(Makes<CTriggerPlane>(level, FWORLDNODETYPE_TRIGGER, FWORLDNODESUBTYPE_TRIGGERBOX));
    EXPECT_TRUE(Makes<CRoom>(staticWorld, FWORLDNODETYPE_ROOM)) << "a static world's too";
    EXPECT_TRUE(Makes<CWorldNodeSimulation>(level, FWORLDNODETYPE_SIMULATION));
    EXPECT_TRUE(Makes<CCondition>(level, FWORLDNODETYPE_CONDITION));
    EXPECT_TRUE(Makes<CPortal>(level, FWORLDNODETYPE_PORTAL));
    // Every node is a CFWorldNode, so this shows only that a node is made for the kind, not which
    // class it has.
    EXPECT_TRUE(Makes<CFWorldNode>(level, FWORLDNODETYPE_CAMERA)) << "the engine's default";
}

TEST_F(LevelWorld, TheLastSpecularLightIsTheOneAndTheGlobalOne)
{
    CFEntityClass* specular = EntityClassFactory_SpecularLight();
    CFEntityClass* directional = EntityClassFactory_DirectionalLight();
    // A directional light has the same node type as the specular ones but leaves the level's
    // pointer null, so the entity class decides.
    CFWorldNode* plain = level->ReturnParseNode(FWORLDNODETYPE_DYNAMICLIGHT, 0, "Lamp", directional);
    EXPECT_EQ(level->m_pSpecularLight, nullptr);
    CFWorldNode* first = level->ReturnParseNode(FWORLDNODETYPE_DYNAMICLIGHT, 0, "Sun", specular);
    // A second specular light simply takes the place of the first, in the level's pointer and the
    // static one alike.
    CFWorldNode* second = level->ReturnParseNode(FWORLDNODETYPE_DYNAMICLIGHT, 0, "Sun2", specular);
    EXPECT_EQ(level->m_pSpecularLight, second);
    EXPECT_EQ(CGameMode_World::s_pSpecularLight, second);
    for (CFWorldNode* node : {plain, first, second})
        delete node;
    // The test holds the references the factories gave it and returns them once the nodes that
    // used the classes are gone.
    specular->Release();
    directional->Release();
    delete level;
    level = nullptr;
    EXPECT_EQ(CGameMode_World::s_pSpecularLight, nullptr) << "forgotten with its world";
}

TEST_F(LevelWorld, TheFirstPassSetsTheLevelsMaterialRows)
{
    _TBMaterialPair defaults[BSIM_DEFAULTMATERIALS];
    // The material table is global, so it is saved here and put back at the end for the tests that
    // follow. The checks in between use EXPECT, which carries on after a failure, so the restoring
    // line is reached either way.
    std::memcpy(defaults, bSimDefaultMaterialTable, sizeof defaults);
    // The passes are run in reverse order on purpose: had pass 0 gone first, there would be no
    // telling whether pass 1 writes the rows too.
    level->PostLoadFixup(1);
    EXPECT_EQ(std::memcmp(defaults, bSimDefaultMaterialTable, sizeof defaults), 0) << "not on the last pass";
    level->PostLoadFixup(0);
    const struct {
        int row;
        _TBMaterialPair values;
    } rows[] = {{4, {0.4f, 0.8f, 0.3f, 1.0f, 1.0f, 0.0f}},
                {13, {1.1f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f}},
                {14, {0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f}}};
    for (const auto& row : rows)
        EXPECT_EQ(std::memcmp(&bSimDefaultMaterialTable[row.row], &row.values, sizeof row.values), 0) << row.row;
    // Rows 3 and 5 lie on either side of row 4, and row 12 just before 13, so a write that is off
    // by one would be caught.
    for (int row : {0, 3, 5, 12})
        EXPECT_EQ(std::memcmp(&bSimDefaultMaterialTable[row], &defaults[row], sizeof defaults[row]), 0) << row;
    std::memcpy(bSimDefaultMaterialTable, defaults, sizeof defaults);
}

TEST_F(LevelWorld, PassZeroPutsTheFlipColourInForceAndClearsTheCurrentSector)
{
    CFDisplayContext* display = level->fDisplayContext;
    ASSERT_NE(display, nullptr);
    // Each component starts with a value that differs from the one expected, so a pass that left
    // the colour alone, or set only part of it, would fail.
    display->SetFlipColour(1, 2, 3, 4, FCHANGE_ATONCE, 0.0f);
    level->fCurrentSector = reinterpret_cast<CFWorldSector*>(level);   // any non-null value; never read
    level->PostLoadFixup(0);
    EXPECT_EQ(level->fCurrentSector, nullptr);
    const float flip[4] = {255.0f, 0.0f, 0.0f, 0.0f};
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(display->fFlipColour[i], flip[i]) << i;
}

TEST_F(LevelWorld, TheFixupPassesAddTheDotsAndSetTheLevelFlags)
{
    level->m_levelFlags = LEVELFLAG_MAZEDONE;
    level->GlobalPackageLoaded();
    // The loaded mark is added to the flags already there; the maze mark set before the call
    // survives.
    EXPECT_EQ(level->m_levelFlags, LEVELFLAG_MAZEDONE | LEVELFLAG_GLOBALLOADED);
    level->PostLoadFixup(0);
    EXPECT_TRUE(level->m_levelFlags & LEVELFLAG_MAZEDONE);
    // An ASSERT, because the next lines read the first entry of the callback array and there must
    // be one.
    ASSERT_EQ(level->fRenderCallbackCount, 1);
    EXPECT_EQ(level->fRenderCallbacks[0].function, &RenderCallback_DrawMunDots);
    EXPECT_EQ(level->fRenderCallbacks[0].priority, 62);
    staticWorld->PostLoadFixup(0);
    EXPECT_EQ(staticWorld->fRenderCallbackCount, 0) << "a static world draws no dots";
    // The two passes treat the flags differently: pass 0 leaves the maze mark standing and pass 1
    // clears it, while the loaded mark stays through both.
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
        // The tests find the package through this CRC, so a sector without one would make each
        // request read as 0 for the wrong reason.
        ASSERT_NE(level->fGlobalSector->fPackageNameCRC, 0u);
        // The level starts in its main state, so any move to waiting for the global package is due
        // to the call under test.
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
        // A missing package reads as no request. Only the level's own entry counts, as several
        // modes may ask for one package.
        for (int i = 0; package && i < FPACKAGE_REQUESTS; i++)
            if (package->fRequests[i].mode == level)
                return package->fRequests[i].priority;
        return 0;
    }
};

TEST_F(MovieSectors, TheSectorsAreGivenUpOnceAndTakenBackOnlyAfterwards)
{
    // Taking the sectors back is tied to the given-up flag. Without it the call does nothing, so
    // it can be made at any time.
    level->LoadAllNeededSectors();
    EXPECT_EQ(level->GetState(), FWORLDSTATE_MAIN) << "nothing was given up";
    // The request is placed by hand, so that UnloadAllSectors has one to drop.
    fePackageHandler->SetPackagePriorityByCRC(level->fGlobalSector->fPackageNameCRC, FPACKAGEPRIORITY_TOP, level, 0);
    ASSERT_EQ(Request(), FPACKAGEPRIORITY_TOP);
    level->m_levelFlags = LEVELFLAG_GLOBALLOADED;

    level->UnloadAllSectors();
    EXPECT_EQ(Request(), 0);
    EXPECT_EQ(level->GetState(), FWORLDSTATE_WAITINGFORGLOBALPACKAGE);
    // The loaded mark goes as the given-up mark comes: the global package has to be waited for
    // again before the level can run.
    EXPECT_EQ(level->m_levelFlags, LEVELFLAG_SECTORSGIVENUP);
    EXPECT_TRUE(level->SectorsUnloaded());
    // The state is put back to main by hand while the given-up flag stays set. A second unload
    // that did its work again would move the state back to waiting.
    level->SetState(FWORLDSTATE_MAIN);
    level->UnloadAllSectors();
    EXPECT_EQ(level->GetState(), FWORLDSTATE_MAIN) << "given up once";

    // Taking the sectors back asks for the package at top priority again and clears the flag. The
    // level still waits, since the request alone does not load anything.
    level->LoadAllNeededSectors();
    EXPECT_EQ(Request(), FPACKAGEPRIORITY_TOP);
    EXPECT_EQ(level->GetState(), FWORLDSTATE_WAITINGFORGLOBALPACKAGE);
    EXPECT_EQ(level->m_levelFlags, 0u);
}

// The level's script resource, in the package "zarvos_pit_fetm".
struct ScriptFaults : LevelWorld {
    CFDataResource* resource = nullptr;

    void SetUp() override
    {
        LevelWorld::SetUp();
        StartPackageHandlers();
    }
    void TearDown() override
    {
        // The fixture owns the resource and the level only points to it, so the level's pointer is
        // cleared before the resource is deleted. In a test that never made one, deleting null
        // does nothing.
        level->fScriptResource = nullptr;
        delete resource;
        StopPackageHandlers();
        LevelWorld::TearDown();
    }
};

TEST_F(ScriptFaults, EachReasonTheScriptStaysAwayIsNamed)
{
    char buffer[128];
    // The reasons are checked from the outside in: first the resource itself, then its package,
    // then the package's flags and state. Each step below removes one reason to reach the next.
    EXPECT_STREQ(level->ScriptResourceFault(buffer, sizeof buffer), "Fet resource NULL");
    resource = new ("File", 0, BALLOC_GAME) CFDataResource(bkStringLwrCRC("zarvos_pit_fetm", 0), "zarvos_pit.fetm");
    level->fScriptResource = resource;
    // The resource already carries the package's CRC, but there is no package to go with it until
    // the handle is asked for on the next line.
    EXPECT_STREQ(level->ScriptResourceFault(buffer, sizeof buffer), "Fet resource package NULL");
    CFPackage* package = fePackageHandler->GetPackageHandle("zarvos_pit_fetm");
    ASSERT_NE(package, nullptr);
    const struct {
        uint32_t flags;
        EFPackageState state;
        const char* fault;
    } cases[] = {
        {FPACKAGE_MISSING, FPACKAGESTATE_IDLE, "Fet resource package \"zarvos_pit_fetm\" not found"},
        {0, FPACKAGESTATE_IDLE, "Fet resource package \"zarvos_pit_fetm\" not loaded"},
        {0, FPACKAGESTATE_LOADING, nullptr},
        {0, FPACKAGESTATE_LOADED, "Fet resource missing"},   // loaded without the script
    };
    // The flags and state are written straight into the package, so each case is reached without
    // loading a file. A package still loading is no fault, and null is returned for it.
    for (const auto& c : cases) {
        package->fFlags = c.flags;
        package->fState = c.state;
        const char* fault = level->ScriptResourceFault(buffer, sizeof buffer);
        // A null on either side is turned into an empty string, so the loading case is compared in
        // the same way as the others.
        EXPECT_STREQ(fault ? fault : "", c.fault ? c.fault : "") << c.state;
    }
    package->fFlags = 0;
    package->fState = FPACKAGESTATE_IDLE;
    level->Update_WaitingForScript();   // the engine's step runs after the report
    EXPECT_EQ(level->GetState(), FWORLDSTATE_WAITINGFORSCRIPT);
}

// These tests need just the kernel's heap and the package handlers, with no game or world.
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
        // The word is copied out byte by byte, so reading it does not depend on the block's type
        // or alignment.
        std::memcpy(&word, block - bytes, sizeof word);
        return word;
    }
};

TEST_F(SectorBlocks, TheMarkersKeepTheHeapsLayoutOfTheCarvedBlocks)
{
    // Three blocks are the least that give two headers between blocks, the ones the loop below
    // examines.
    ASSERT_EQ(fePackageHandler->AddReservedBlockGroup(3, 4096, "sectorpackages", true), 1);
    CFReservedBlocks* group = fePackageHandler->fGetReservedBlockGroup(bkStringCRC("sectorpackages", 0));
    ASSERT_NE(group, nullptr);
    // Called twice on purpose: a second run over the same blocks must leave the headers as the
    // first did.
    WriteFakeDeadBeefMarkers();
    WriteFakeDeadBeefMarkers();
    for (int i = 1; i < 3; i++) {
        // Each block takes its 4096 bytes and 64 more, a stride of 4160, so the second starts 4160
        // and the third 8320 bytes after the first.
        EXPECT_EQ(group->fBlocks[i], group->fBlocks[0] + i * (4096 + 64));
        EXPECT_EQ(bkHeapGetBlockSize(group->fBlocks[i]), 4096);
        // The 64 bytes ahead of a block are its header. The word 60 bytes before the block lies 4
        // bytes into that header and holds the whole stride, 4160; the marker is the header's last
        // word, right against the block.
        EXPECT_EQ(WordBefore(group->fBlocks[i], 60), 4096u + 64u);
        EXPECT_EQ(WordBefore(group->fBlocks[i], 4), 0xDEADBEEFu);
    }
}

TEST_F(SectorBlocks, OneBlockOrNoGroupGetsNoMarkers)
{
    // With no group reserved yet, the call has to find nothing and return without writing.
    WriteFakeDeadBeefMarkers();
    ASSERT_EQ(fePackageHandler->AddReservedBlockGroup(1, 4096, "sectorpackages", true), 1);
    CFReservedBlocks* group = fePackageHandler->fGetReservedBlockGroup(bkStringCRC("sectorpackages", 0));
    // The size is taken before the call, as a single block may be given a size other than the 4096
    // asked for; what counts is that the call leaves it unchanged.
    const int size = bkHeapGetBlockSize(group->fBlocks[0]);
    WriteFakeDeadBeefMarkers();
    EXPECT_EQ(bkHeapGetBlockSize(group->fBlocks[0]), size);
}

}   // namespace
