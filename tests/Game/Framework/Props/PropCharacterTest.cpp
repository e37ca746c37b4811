// The character base in a level read from a script, over a floor prop whose
// top is at height 0 and a ledge whose top is at 300 beside the origin: the
// down ray (the highest surface wins, a miss after a hit), the blob shadow
// (size, colour and lift worked out by hand, none far from the camera),
// foot steps only while standing, lip sync, activation, the enemy's state
// manager and the damping of upward speeds.
#include <cmath>
#include <utility>

#include "Audio/CAudioManager.h"
#include "Enemies/CEnemyStateManager.h"
#include "Framework/Nodes/SBodyOwner.h"
#include "Framework/Props/CPropCharacter.h"
#include "Game/Audio/RecordingSoundContext.h"
#include "Game/Framework/Props/PropTestEnv.h"
#include "Game/Framework/Worlds/GameWorldTestEnv.h"
#include "Game/Generated/fGameClassesTestSupport.h"
#include "VuntoEngine/Common/Src/feCore/fePackageHandlers.h"
#include "Game/Framework/Overlays/PixelCheck.h"
#include "bDisplay/bDisplay.h"
#include "bDisplay/bView.h"
#include "feCore/CFCamera.h"
#include "feCore/CFTransform.h"
#include "frRuntime/frRegistries.h"
#include "worldscript/worldscriptProps.h"

namespace {

CFWorldNode* MakeCharacter() { return new ("File", 0, BALLOC_GAME) CPropCharacter; }

// A static box simulation object of the class (none when empty) whose top is at the height.
WsNodeRecord Slab(const char* name, const char* entityClass, float x, float top, float width)
{
    WsSimulationObject object;
    object.prop.node.node.transform = WsPlacement{{x, top - 50.0f, 0}, {1, 1, 1}, {0, 0, 0, 1}};
    object.entityClass = ClassRecord("SimBodyBox", {{"fSize", {width, 100, width}}, {"fDynamic", 0}});
    WsTokens data;
    wsSimulationObject(&data, object);
    return NodeRecord("simulation_object", name, data, {}, entityClass);
}

WsWorld CharacterLevel()
{
    WsSimulationObject hero;
    hero.prop.node.node.transform = WsPlacement{{0, 500, 0}, {1, 1, 1}, {0, 0, 0, 1}};
    hero.prop.node.node.isStatic = false;
    hero.entityClass = ClassRecord("SimBodyBox", {{"fSize", {40, 40, 40}}});
    WsTokens heroData, simulationData;
    wsSimulationObject(&heroData, hero);
    wsSimulation(&simulationData, WsSimulation{});
    WsNodeRecord heroRecord = NodeRecord("simulation_object", "Hero", heroData, {}, "", "CTestCharacter");
    heroRecord.entityClass =
        ClassRecord("character", {{"fBlobShadowSize", 60.0}, {"fLipSyncRotation1", 0.25}, {"fLipSyncRotation2", 0.5}});
    WsWorld script;
    script.sectors.resize(1);
    script.sectors[0].name = "World";
    script.sectors[0].nodes = {NodeRecord("simulation", "Sim", simulationData,
                                          {Slab("Floor", "Prop Body Base", 0, 0, 2000),
                                           Slab("Ledge", "Prop Body Base", 400, 300, 200),
                                           Slab("Plain", "", -2000, 200, 200), heroRecord})};
    return script;
}

struct PropCharacters : LevelWorldTest {
    std::vector<uint8_t> script;
    CPropCharacter* hero = nullptr;
    CRecordingContext* sounds = nullptr;

    void SetUp() override
    {
        LevelWorldTest::SetUp();
        ASSERT_EQ(bdOpenDisplay(512, 448, 32, 32, 0), 1);
        StartPackageHandlers();
        frRegisterNodeFactory("CTestCharacter", MakeCharacter);
        level->SetWorld("characterlevel", "", nullptr);
        ASSERT_EQ(LoadWorldScript(level, CharacterLevel(), &script), 1);
        level->RegisterResourceClients();
        for (int pass = 0; pass <= 1; pass++)
            level->PostLoadFixup(pass);
        hero = dynamic_cast<CPropCharacter*>(level->FindNode("Hero", nullptr, 1));
        ASSERT_NE(hero, nullptr);
        sounds = new ("File", 0, BALLOC_GAME) CRecordingContext;
        level->SetSoundContext(sounds);
    }
    void TearDown() override
    {
        fCurrentCamera = nullptr;
        level->Free();
        StopPackageHandlers();
        bdCloseDisplay();
        LevelWorldTest::TearDown();
    }
    void Place(float x, float y)
    {
        hero->fTransform->SetPosition(x, y, 0.0f);
    }
    int CastDown(float x, float y)
    {
        float start[4] = {x, y, 0, 1}, end[4] = {x, y - 1000.0f, 0, 1};
        return hero->RayCastCheck(start, end, 0);
    }
};

TEST_F(PropCharacters, TheDownRayFindsTheHighestPropBelowAndForgetsAnEarlierHit)
{
    const struct {
        const char* what;
        float x, y;
        int hit;
        float height;
    } cases[] = {
        {"over the floor", 0, 500, 1, 0.0f},
        {"over the ledge, the floor below it too", 400, 500, 1, 300.0f},
        {"beside everything: a miss after a hit", 5000, 500, 0, 0.0f},
        {"over a slab without a class", -2000, 500, 0, 0.0f},
        {"the floor further than the ray", 0, 1200, 0, 0.0f},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CastDown(c.x, c.y), c.hit) << c.what;
        if (c.hit) {
            EXPECT_NEAR(hero->m_rayHitPoint[1], c.height, 0.01f) << c.what;
        }
    }
}

// The ray's class test, hit by hand: a body of a node without an entity class
// counts only when its geometry is a mesh.
TEST_F(PropCharacters, AClasslessBodyIsHitOnlyWhenItIsAMesh)
{
    CFWorldNode* plain = level->FindNode("Plain", nullptr, 1);
    ASSERT_NE(plain, nullptr);
    ASSERT_EQ(plain->fEntityClass, nullptr);
    SBodyOwner owner{BODYOWNER_BODY, plain};
    for (const auto& [type, hit] : {std::pair{BBODYTYPE_MESH, 1}, std::pair{BBODYTYPE_BOX, 0}}) {
        _TBCollisionGeometry geometry{};
        geometry.type = type;
        _TBBody body{};
        body.geometry = &geometry;
        body.userData = &owner;
        _TBCollision record{};
        record.point[1] = 42.0f;
        hero->m_rayHitFound = 0;
        CPropCharacter::RayCollisionCallback(nullptr, &body, nullptr, nullptr, &record, 1, hero);
        EXPECT_EQ(hero->m_rayHitFound, hit) << int(type);
    }
}

TEST_F(PropCharacters, TheBlobShadowIsSmallerFainterAndLiftedTheFurtherBelow)
{
    hero->m_shadowOn = 1;
    hero->m_shadowSize = 60.0f;
    // 500 units above the floor: d = 0.5, half size, half colour (90 x 32768 >> 16 = 45), lifted 1 + 10 x 0.5.
    Place(0, 500);
    hero->Render_Foreground(nullptr);
    EXPECT_EQ(hero->m_groundHeight, 0.0f);
    for (const _TBPrimVertex& v : hero->m_shadowVertices) {
        EXPECT_NEAR(v.position[1], 6.0f, 1e-3f);
        EXPECT_NEAR(std::fabs(v.position[0]), 30.0f, 1e-3f);
        EXPECT_NEAR(std::fabs(v.position[2]), 30.0f, 1e-3f);
        EXPECT_EQ(v.colour[0], 45);
        EXPECT_EQ(v.colour[2], 45);
        EXPECT_EQ(v.colour[3], 127);
    }
    // Just above the floor: nearly whole.
    Place(100, 10);
    hero->Render_Foreground(nullptr);
    EXPECT_NEAR(hero->m_shadowVertices[0].position[1], 1.1f, 1e-3f);
    EXPECT_EQ(hero->m_shadowVertices[0].colour[1], 89) << "90 x (65536 - 655) >> 16";
}

// The shadow drawn: from 1000 above, looking down on the floor, the hero 500
// above it. Without its texture the decal is one square of the shadow's
// colour, 45 of 127 (90 of 255), at alpha 127 (half), taken away: the grey
// 200, which the frame keeps as 203 (six bits a channel), loses 45 and shows
// 158. Its half side is 30 units, placed on the screen through the view's
// projection.
TEST_F(PropCharacters, TheShadowIsASquareTakenAwayFromTheFloor)
{
    hero->m_shadowOn = 1;
    hero->m_shadowSize = 60.0f;
    Place(0, 500);
    const float eye[4] = {0, 1000, 1, 1}, target[4] = {0, 0, 0, 1};
    bdSetViewLookAt(eye, target, 0.0f);
    bdSetupView();
    ClearFrameTo(200, 200, 200);
    hero->Render_Foreground(nullptr);
    // The decal's centre and a point just inside and just outside its edge along x.
    const float points[3][4] = {{0, 6, 0, 1}, {28, 6, 0, 1}, {32, 6, 0, 1}};
    float screen[3][4];
    bdProjectVertices(&screen[0][0], &points[0][0], 3);
    const auto pixel = [](const float* at, int axis) { return axis == 0 ? int(256 + at[0]) : int(224 - at[1]); };
    ExpectPixelByHand(pixel(screen[0], 0), pixel(screen[0], 1), 158, 158, 158);
    ExpectPixelByHand(pixel(screen[1], 0), pixel(screen[1], 1), 158, 158, 158);
    ExpectPixelByHand(pixel(screen[2], 0), pixel(screen[2], 1), 200, 200, 200);
}

TEST_F(PropCharacters, NoShadowFarFromTheCameraOrWhileHidden)
{
    CFCamera camera("CFCamera", FCAMERA_DEFAULTFLAGS);
    fCurrentCamera = &camera;
    hero->m_shadowOn = 1;
    const struct {
        const char* what;
        float cameraX;
        bool shown, drawn;
    } cases[] = {{"the camera 1999 away on x", 1999, true, true},
                 {"the camera 2500 away on x", 2500, true, false},
                 {"hidden", 0, false, false}};
    for (const auto& c : cases) {
        camera.GetTransform()->SetPosition(c.cameraX, 500, 0);
        Place(0, 500);
        hero->fFlags = c.shown ? hero->fFlags | FWORLDNODE_SHOWN : hero->fFlags & ~FWORLDNODE_SHOWN;
        hero->m_groundHeight = -1.0f;
        hero->Render_Foreground(nullptr);
        EXPECT_EQ(hero->m_groundHeight == 0.0f, c.drawn) << c.what;
    }
}

TEST_F(PropCharacters, FootStepsSoundOnlyWhileStanding)
{
    hero->m_footStepSounds[FOOTTYPE_LEFT] = 77;
    Place(5, 0);
    hero->m_standingTime = 0.0f;
    hero->FootStep(FOOTTYPE_LEFT, 50, 2000);
    hero->m_standingTime = 3.0f;
    hero->FootStep(FOOTTYPE_RIGHT, 50, 2000);   // no sound for this foot
    hero->FootStep(FOOTTYPE_LEFT, 50, 2000);
    EXPECT_EQ(sounds->calls, std::vector<std::string>{"play at 77 255 5 50 2000 3221225472"});
}

TEST_F(PropCharacters, ActivationLipSyncAndDamping)
{
    hero->DeactivateCharacter();
    EXPECT_EQ(hero->m_inactive, 1);
    EXPECT_FALSE(hero->fFlags & (FWORLDNODE_SHOWN | FWORLDNODE_ENABLED));
    hero->ActivateCharacter();
    EXPECT_EQ(hero->m_inactive, 0);
    EXPECT_EQ(hero->fFlags & (FWORLDNODE_SHOWN | FWORLDNODE_ENABLED), FWORLDNODE_SHOWN | FWORLDNODE_ENABLED);
    EXPECT_EQ(hero->m_shadowSize, 60.0f) << "the class's";
    // Without an actor the lip-sync nodes are none; the class's angles go to the lip sync.
    _TBLipSync track{};
    track.info.crc = bkStringCRC("speech.lip", 0);
    track.frameCount = 60;
    bAddGlobalResource(&track.info, nullptr, BRESOURCETYPE_LIPSYNC, 0);
    hero->StartLipSync(track.info.crc);
    CLipSync& lipSync = *CAudioManager::m_audioManager->m_pLipSync;
    EXPECT_EQ(lipSync.m_state, LIPSYNC_SPEAKING);
    EXPECT_EQ(lipSync.m_pNode1, nullptr);
    EXPECT_EQ(lipSync.m_controller1.values[0][0], 0.25f);
    EXPECT_EQ(lipSync.m_controller2.values[0][0], 0.5f);
    lipSync.StopLipsync();
    bDeleteGlobalResource(&track.info);
    // Upward speeds lose a fifth; falling ones are kept.
    _TBBody* body = hero->fGetBody();
    body->velocity[1] = 100.0f;
    hero->DampVerticalVelocity(hero);
    EXPECT_FLOAT_EQ(body->velocity[1], 80.0f);
    body->velocity[1] = -100.0f;
    hero->DampVerticalVelocity(hero);
    EXPECT_EQ(body->velocity[1], -100.0f);
    hero->DampVerticalVelocity(nullptr);
}

TEST_F(PropCharacters, TheStateMachineRunsUnlessHeldAndEnemiesGetTheirs)
{
    ASSERT_NE(hero->m_pStateManager, nullptr);
    EXPECT_EQ(dynamic_cast<CEnemyStateManager*>(hero->m_pStateManager), nullptr);
    EXPECT_TRUE(hero->fTransform->fFlags & FTRANSFORM_ROOTMOTION);
    auto* enemy = new ("File", 0, BALLOC_GAME) CPropCharacter;
    enemy->fEntityClass = PropTest::NewClass<CECMasterEnemy>();
    enemy->fBounds.min[0] = -30, enemy->fBounds.max[0] = 30;
    enemy->fBounds.min[2] = -10, enemy->fBounds.max[2] = 50;
    enemy->fBounds.min[1] = 0, enemy->fBounds.max[1] = 120;
    enemy->PostLoadFixup(level, 0);
    EXPECT_NE(dynamic_cast<CEnemyStateManager*>(enemy->m_pStateManager), nullptr);
    EXPECT_EQ(enemy->m_radius, 30.0f) << "the larger half of x and z";
    EXPECT_EQ(enemy->m_height, 120.0f);
    EXPECT_EQ(enemy->IsAnimSegOrTypePlaying(1), 0) << "no actor";
    sCutsceneSaveData record{};
    enemy->fFlags &= ~FWORLDNODE_ENABLED;
    enemy->EnterCutScene(&record, nullptr, 0);
    EXPECT_EQ(enemy->m_inCutscene, 1);
    EXPECT_EQ(enemy->m_disabledAtCutsceneEntry, 1);
    enemy->ExitCutScene(&record);
    EXPECT_EQ(enemy->m_inCutscene, 0);
    delete enemy;
}

}   // namespace
