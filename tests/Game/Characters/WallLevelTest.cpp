// The demo disc's wall level ("tests\walllevel"): its floor and walls are one
// collision mesh built from glTF, each wall's surface word from the scene.
// The hero stands in it with a sphere body in the level's simulation, facing
// the walls (-z), and runs both wall probes through the level's own rays.
#include <gtest/gtest.h>

#include "Characters/CPropGulpo.h"
#include "Framework/Managers/CCharacterManager.h"
#include "Game/Characters/CharacterSphereBody.h"
#include "Game/DemoLevelEnv.h"
#include "bCollision/bSimulation/bBody.h"
#include "bCollision/bSimulation/bCollisionGeometry.h"
#include "bCollision/bSimulation/bSimulation.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldNodeRoom.h"
#include "frRuntime/CFWorldNodeSimulation.h"
#include "frRuntime/CFWorldSector.h"

namespace {

struct WallLevel : DemoLevelEnv {
    void SetUp() override
    {
        DemoLevelEnv::SetUp();
        level = LoadLevel("walllevel", "tests");
        ASSERT_NE(level, nullptr) << log;
        game->m_pCurrentWorld = level;
        room = Get<CFWorldNodeRoom>(level, "Walls");
        auto* physics = Get<CFWorldNodeSimulation>(level, "Physics");
        ASSERT_NE(room, nullptr);
        ASSERT_NE(physics, nullptr);
        ASSERT_TRUE(physics->fHasSimulation());
        gulpo = new ("File", 0, BALLOC_GAME) CPropGulpo;
        gulpo->InitNode();
        gulpo->GetSafeTransform();
        room->fSector->AttachChildNode(gulpo, room);
        gulpo->CreateStates();
        sphereBody.Give(gulpo, &physics->fSimulation);
        body = sphereBody.body;
    }
    void TearDown() override
    {
        if (gulpo) {
            sphereBody.TakeBack(gulpo);   // the body is the test's
            gulpo->Detach();
            delete gulpo;
        }
        game->m_pCurrentWorld = nullptr;
        DemoLevelEnv::TearDown();
    }
    // The hero at the point, facing the walls, with the floor found that far below.
    void At(float x, float y, float z, float floorBelow)
    {
        gulpo->fTransform->SetPosition(x, y, z);
        const float facing[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        gulpo->fTransform->SetOrientation(facing);
        const float at[4] = {x, y, z, 1.0f};
        bcBodySetPosition(body, at, BBODYPOSREF_ROTATION, 1, 1);
        gulpo->m_rayHitFound = 1;
        gulpo->CPropCharacter::m_rayHitPoint[1] = y - floorBelow;
    }

    CGameMode_World* level = nullptr;
    CFWorldNodeRoom* room = nullptr;
    CPropGulpo* gulpo = nullptr;
    CharacterSphereBody sphereBody;
    _TBBody* body = nullptr;
};

// The hero 60 in front of the walls' faces (z = -100). The kick's rays run 70
// ahead at 25 and 75 above him; rising at 1000 a second he would climb
// 0.5 x 1000 x 1000 / 4400 - 10 = 103.6 more, over the low wall's top (390)
// from 300, so its apex ray finds that top.
TEST_F(WallLevel, TheWallKickFindsOnlyAHighPlainWallAwayFromTheFloor)
{
    const struct {
        const char* what;
        float x, y, floorBelow, rise;
        int kick;
    } cases[] = {
        {"the high wall", -2250, 300, 300, 0, 1},
        {"the high wall while rising", -2250, 300, 300, 1000, 1},
        {"the high wall, 100 above the floor", -2250, 100, 100, 0, 0},
        {"the low wall when not rising", -1250, 300, 300, 0, 1},
        {"the low wall below the apex", -1250, 300, 300, 1000, 0},
        {"the wall of surface 0x20000", -250, 300, 300, 0, 0},
        {"a climbable wall", 550, 300, 300, 0, 0},
        {"no wall", 2500, 300, 300, 0, 0},
    };
    for (const auto& c : cases) {
        At(c.x, c.y, -40.0f, c.floorBelow);
        body->velocity[1] = c.rise;
        gulpo->CheckToSeeIfGulpoCanWallKick();
        EXPECT_EQ(gulpo->m_canWallKick, c.kick) << c.what;
        EXPECT_EQ(gulpo->fTransform->fPosition[1], c.y) << c.what;
        if (c.kick) {
            EXPECT_NEAR(gulpo->m_wallContactNormal[2], 1.0f, 1e-5f) << c.what;
            EXPECT_NEAR(gulpo->m_wallContactPoint[2], -100.0f, 1e-3f) << c.what;
        }
    }
}

// The climb's rays: ahead 130 at 25 up, ahead 130 at 75 up from 50 either
// side, then 65 into the wall; all must meet a climbable surface.
TEST_F(WallLevel, TheClimbNeedsAClimbableWallUnderAllItsRays)
{
    const struct {
        const char* what;
        float x;
        int climb;
    } cases[] = {
        {"the middle of the wall 100 wide", 550, 1},
        {"the middle of the wall 90 wide", 1045, 0},
        {"the edge of the wall 100 wide", 530, 0},
        {"the high plain wall", -2250, 0},
        {"the wall of surface 0x20000", -250, 0},
        {"no wall", 2500, 0},
    };
    for (const auto& c : cases) {
        At(c.x, 300.0f, -40.0f, 300.0f);
        gulpo->m_ledgeFlags = c.climb ? 0u : LEDGE_CLIMB;   // each answer must set or clear the bit
        EXPECT_EQ(gulpo->CheckToSeeIfGulpoCanWallClimb(), c.climb) << c.what;
        EXPECT_EQ((gulpo->m_ledgeFlags & LEDGE_CLIMB) != 0, c.climb != 0) << c.what;
        EXPECT_EQ(gulpo->fTransform->fPosition[1], 300.0f) << c.what;
        if (c.climb) {
            EXPECT_NEAR(gulpo->m_wallContactNormal[2], 1.0f, 1e-5f) << c.what;
            EXPECT_NEAR(gulpo->m_wallContactPoint[2], -100.0f, 1e-3f) << c.what;
            EXPECT_EQ(gulpo->m_wallContactPoint[1], 300.0f) << "the hero's height";
        }
    }
}

}   // namespace
