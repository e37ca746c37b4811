// The demo disc's ledge level ("tests\ledgelevel"), whose plateau, lower
// floor, pits and slope are one collision mesh built from glTF, with a lift
// standing on the lower floor as a box body of its own: a test character,
// holding the four ledge states, stands in it with a sphere body in the
// level's simulation and finds its ledges through the level's own rays; a
// pad file (tests/data/ledges) takes it from breathe to walk and run; far
// below the level it asks for one restart.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Cameras/FP_CCameraLookAtInfo.h"
#include "Cameras/FP_CCollisionSystem.h"
#include "Cameras/FP_CHintCamera.h"
#include "FrontEnd/CComponent_Hud.h"
#include "Framework/Managers/CCharacterManager.h"
#include "Framework/Player/CControllers.h"
#include "Framework/Util/Homers.h"
#include "Game/Characters/TestPlayableCharacter.h"
#include "Game/Characters/CharacterSphereBody.h"
#include "Game/DemoLevelEnv.h"
#include "Platform/plPad.h"
#include "bInput/bInput.h"
#include "bCollision/bSimulation/bBody.h"
#include "bCollision/bSimulation/bCollisionGeometry.h"
#include "bCollision/bSimulation/bSimulation.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldNodeRoom.h"
#include "frRuntime/CFWorldNodeSimulation.h"
#include "frRuntime/CFWorldSector.h"

namespace {

// The test character choosing its next state from the pad as a character
// that can hang does: breathe, walk or run by the stick.
class CLedgeLevelCharacter : public CTestPlayableCharacter {
public:
    void CheckActions() override
    {
        CTestPlayableCharacter::CheckActions();
        CheckBreatheWalkRun();
    }
};

struct LedgeLevel : DemoLevelEnv {
    void SetUp() override
    {
        DemoLevelEnv::SetUp();
        level = LoadLevel("ledgelevel", "tests");
        ASSERT_NE(level, nullptr) << log;
        game->m_pCurrentWorld = level;
        game->m_gameFlags |= GAMEFLAG_INGAMEMENUS;   // characters move only in a level
        plateau = Get<CFWorldNodeRoom>(level, "Plateau");
        below = Get<CFWorldNodeRoom>(level, "Below");
        physics = Get<CFWorldNodeSimulation>(level, "Physics");
        ASSERT_NE(plateau, nullptr);
        ASSERT_NE(below, nullptr);
        ASSERT_NE(physics, nullptr);
        ASSERT_TRUE(physics->fHasSimulation());
        InitPowLookUpTables();
        manager = new ("File", 0, BALLOC_GAME) CCharacterManager;
        hero = new ("File", 0, BALLOC_GAME) CLedgeLevelCharacter;
        hero->InitNode();
        hero->GetSafeTransform();
        hero->MakeStates();
        plateau->fSector->AttachChildNode(hero, plateau);
        manager->AddToList(hero);
        manager->SetCurrentCharacter(hero);
        hero->m_pController = &game->m_controllers;
        hero->m_ledgeHangDrop = hero->m_levelLedgeHangDrop = 59.0f;
        hero->m_unevenLedgeHangDrop = 81.0f;
        sphereBody.Give(hero, &physics->fSimulation);
        body = sphereBody.body;
    }
    void TearDown() override
    {
        game->m_controllers.Enable(false);
        if (hero) {
            sphereBody.TakeBack(hero);   // the body is the test's
            manager->RemoveFromList(hero);
            hero->Detach();
            delete hero;
            delete manager;
        }
        game->m_pCurrentWorld = nullptr;
        DemoLevelEnv::TearDown();
    }
    // The character at the point in the room, its ledge search starting there.
    void At(CFWorldNodeRoom* room, float x, float y, float z)
    {
        if (hero->fRoom != room) {
            hero->Detach();
            room->fSector->AttachChildNode(hero, room);
        }
        hero->fTransform->SetPosition(x, y, z);
        const float at[4] = {x, y, z, 1.0f};
        bmVectorCopy(hero->m_lastLedgeCheckPosition, at);
        bcBodySetPosition(body, at, BBODYPOSREF_ROTATION, 1, 1);
    }

    // Plays the pad file of tests/data/ledges from its first frame.
    void Pad(const char* name)
    {
        std::string error;
        ASSERT_TRUE(plPadScriptLoad(std::string(GULPO_TEST_DATA_DIR "/ledges/") + name, error)) << error;
        game->m_controllers.Enable(true);
    }
    // A frame: the pad read, the character's update, the level's simulation
    // stepped and the character placed where its body went.
    void Step()
    {
        biReadDevices(1.0f / 60.0f);
        game->m_controllers.Update();
        hero->Update();
        physics->SimulationStep();
        hero->fTransform->SetPosition(body->position[0], body->position[1], body->position[2]);
    }
    // The placement the character's states moved it to committed, as the
    // world does after the update.
    void Commit()
    {
        CFTransform* next = hero->fNextTransform;
        if (!next || next == hero->fTransform)
            return;
        hero->fTransform->SetPosition(next->fPosition[0], next->fPosition[1], next->fPosition[2]);
        bmQuatCopy(hero->fTransform->fOrientation, next->fOrientation);
    }
    CState* Current() const { return hero->m_pStateManager ? hero->m_pStateManager->CurrentState() : nullptr; }

    CGameMode_World* level = nullptr;
    CFWorldNodeRoom* plateau = nullptr;
    CFWorldNodeRoom* below = nullptr;
    CFWorldNodeSimulation* physics = nullptr;
    CCharacterManager* manager = nullptr;
    CTestPlayableCharacter* hero = nullptr;
    CharacterSphereBody sphereBody;
    _TBBody* body = nullptr;
};

// The plateau's face, a wall 300 high at z = 0 facing -z, its top at 0: the
// character 50 in front of it and 70 below its top looks for a ledge toward
// +z. Its rays: the wall at 25 and 50 above the feet (-45 and -20), the top
// clear at 89 (19) over 70 of depth, the top's sides 30 either way from 19
// down to -61.
TEST_F(LedgeLevel, TheLevelsLedgesAsTheLedgeTestSeesThem)
{
    const struct {
        const char* what;
        float x;
        bool below;   // in the room in front of the portal Lip
        int allowOneSided;
        int found;
        uint32_t kind;
        float top;
    } cases[] = {
        {"level, the ray crossing the portal", -1500.0f, true, 0, 1, LEDGE_LEVEL, 0.0f},
        // Side +30 (x -980) on the slab, 8, side -30 (x -1040) at 0: the point rises by 8 - 0.
        {"uneven by the slab's 8", -1010.0f, false, 0, 1, LEDGE_UNEVEN, 8.0f},
        {"slanted: the high ray meets the face 5 further", -400.0f, false, 1, 0, 0, 0.0f},
        {"narrow: the tongue 40 wide, sides over the notch", 0.0f, false, 0, 0, 0, 0.0f},
        {"narrow, one side enough", 0.0f, false, 1, 1, LEDGE_UNEVEN, 0.0f},
        {"one-sided at the notch's east side", 215.0f, false, 0, 0, 0, 0.0f},
        {"one-sided, one side enough", 215.0f, false, 1, 1, LEDGE_UNEVEN, 0.0f},
        {"covered by the bar 15 to 45 above the lip", 800.0f, false, 1, 0, 0, 0.0f},
        {"level above the pits", 1500.0f, false, 0, 1, LEDGE_LEVEL, 0.0f},
    };
    const float toward[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    for (const auto& c : cases) {
        At(c.below ? below : plateau, c.x, -70.0f, -50.0f);
        float direction[4];
        bmVectorCopy(direction, toward);
        float(*d)[4] = &direction;
        EXPECT_EQ(hero->CheckToSeeIfPlayerCanLedgeGrab(0, d, c.allowOneSided, 1), c.found) << c.what;
        EXPECT_EQ(hero->m_ledgeFlags & (LEDGE_LEVEL | LEDGE_UNEVEN), c.kind) << c.what;
        if (c.found) {
            EXPECT_NEAR(hero->m_ledgePoint[1], c.top, 1e-2f) << c.what;
            EXPECT_NEAR(hero->m_ledgePoint[2], 0.0f, 1e-2f) << c.what;
            EXPECT_NEAR(hero->m_ledgeNormal[2], -1.0f, 1e-4f) << c.what;
        }
    }
}

// The lift, a box body 400 wide with its top at 0 and its south face at
// z = -900, is a ledge whose body's velocity the character takes to ride it.
TEST_F(LedgeLevel, TheLiftIsALedgeThatGivesItsVelocity)
{
    auto* lift = Get<CFWorldNodeSimulationObject>(level, "Lift");
    ASSERT_NE(lift, nullptr);
    _TBBody* box = lift->GetMainBody();
    ASSERT_NE(box, nullptr);
    box->velocity[0] = 100.0f;
    At(below, -1500.0f, -70.0f, -950.0f);
    float toward[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    ASSERT_EQ(hero->CheckToSeeIfPlayerCanLedgeGrab(0, &toward, 0, 1), 1);
    EXPECT_EQ(hero->m_ledgeFlags & (LEDGE_LEVEL | LEDGE_UNEVEN), LEDGE_LEVEL);
    EXPECT_NEAR(hero->m_ledgePoint[2], -900.0f, 1e-2f);
    EXPECT_NEAR(hero->m_surfaceVelocity[0], 100.0f, 1e-3f);
}

// On the plateau the pad's stick, half way forward, then full, then let
// go: the character breathes, walks, runs and breathes again. (Its walk and
// run take their speed from the actor's root motion, which the test
// character, without an actor, does not have: its body stays.)
TEST_F(LedgeLevel, ThePadTakesTheCharacterFromBreatheToWalkAtHalfStickAndRunAtFullStick)
{
    At(plateau, -1500.0f, 0.0f, 1000.0f);
    hero->Enter(hero->m_pBreatheState);
    Pad("walkrun.pad");
    std::vector<CState*> seen;
    for (int frame = 0; frame < 200; frame++) {
        Step();
        if (seen.empty() || seen.back() != Current())
            seen.push_back(Current());
    }
    const std::vector<CState*> expected = {hero->m_pBreatheState, hero->m_pWalkState, hero->m_pRunState,
                                           hero->m_pBreatheState};
    EXPECT_EQ(seen, expected);
    EXPECT_GT(hero->m_checkActions, 0);
}

// The character's update asks for one restart (the current checkpoint
// without its header) once it is more than 1000 below the level's lowest
// height, however many frames it stays there. The lowest height is the
// lowest prop's bottom: the lift's, -300 (the mesh body of the rig, though
// given its bounds, does not count).
TEST_F(LedgeLevel, FallingAThousandBelowTheLowestHeightAsksForOneRestart)
{
    game->m_pHud = new ("File", 0, BALLOC_GAME) CComponent_Hud;
    const float lowest = level->m_lowestHeight;
    EXPECT_NEAR(lowest, -300.0f, 1e-2f);
    hero->Enter(hero->m_pFallingState);
    At(plateau, 1750.0f, lowest - 999.0f, -750.0f);
    hero->Update();
    EXPECT_EQ(hero->m_deathDrops, 0) << "999 below";
    EXPECT_EQ(game->m_checkpointRequest, CHECKPOINT_NONE);
    At(plateau, 1750.0f, lowest - 1001.0f, -750.0f);
    for (int frame = 0; frame < 5; frame++)
        hero->Update();
    EXPECT_EQ(hero->m_deathDrops, 5) << "each frame";
    EXPECT_EQ(game->m_checkpointRequest, CHECKPOINT_LOADNOHEADER);
    EXPECT_EQ(game->m_pHud->m_resets, 1);
    delete game->m_pHud;
    game->m_pHud = nullptr;
}

// Walked off the level ledge, over no ground, 70 below the top and 50 out
// from the face, with its back to it: the update's walk-off search finds
// the face behind and the character hangs, the level's hint camera taking
// the ledge preset; the hang rides nothing and holds while the ledge does.
TEST_F(LedgeLevel, WalkingOffTheEdgeBesideALedgeTheCharacterHangsAndTheCameraTakesTheLedgePreset)
{
    FP_CCollisionSystem collision;
    CFMovingTransform target{0};
    FP_CCameraLookAtInfo lookAt{&target};
    auto* camera = new ("File", 0, BALLOC_GAME) FP_CHintCamera(nullptr, &lookAt, &collision);
    CGameMode_World::s_pHintCam = camera;
    At(below, -1500.0f, -70.0f, -50.0f);   // facing -z, away from the face
    hero->m_rayHitFound = 0;
    hero->m_ledgeFlags |= LEDGE_SEARCH_WALK_OFF;
    hero->Enter(hero->m_pWalkState);
    hero->Update();
    EXPECT_EQ(hero->m_ledgeGrabs, 1);
    EXPECT_EQ(Current(), hero->m_pLedgeGrabState);
    EXPECT_EQ(hero->m_ledgeFlags & (LEDGE_LEVEL | LEDGE_UNEVEN), LEDGE_LEVEL);
    EXPECT_NEAR(hero->m_ledgePoint[2], 0.0f, 1e-2f);
    for (int frame = 0; frame < 20; frame++) {
        hero->Update();
        Commit();
    }
    EXPECT_EQ(Current(), hero->m_pLedgeGrabState) << "the ledge held";
    EXPECT_NEAR(hero->fTransform->fPosition[1], -59.0f, 0.5f) << "at the hang point, 59 below the top";
    float facing[4];
    bmQuatToDirection(facing, hero->fTransform->fOrientation, nullptr);
    EXPECT_NEAR(facing[2], 1.0f, 1e-3f) << "turned to the face";
    EXPECT_EQ(camera->m_settingsStack[0], HINTCAM_LEDGE);
    CGameMode_World::s_pHintCam = nullptr;
    camera->Release();
}

}   // namespace
