// The hero climbing in the hero fixture, the wall given by hand (a contact
// at (0, 500, 100) on a wall facing +z): the hold point 49 out and the
// midpoint he moves to, the top of a wall with no ledge (hanging, flushed),
// the bottom (the dismount), and the dismount's end at dot 0.9.
#include <gtest/gtest.h>

#include <cmath>

#include "Cameras/CCameraManager.h"
#include "Cameras/FP_CCameraLookAtInfo.h"
#include "Cameras/FP_CCameraManager.h"
#include "Cameras/FP_CHintCamera.h"
#include "Characters/GulpoStatesClimb.h"
#include "Framework/Modes/CGameMode_World.h"
#include "Game/Characters/HeroWorld.h"
#include "bCollision/bSimulation/bBody.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFTransform.h"

namespace {

struct Climbing : HeroWorld {
    void SetUp() override
    {
        HeroWorld::SetUp();
        breathe = static_cast<CGulpoStateClimbBreathe*>(gulpo->m_pStateClimbBreathe);
        shuffle = static_cast<CGulpoStateClimbShuffle*>(gulpo->m_pStateClimbShuffle);
        const float point[4] = {0.0f, 500.0f, 100.0f, 1.0f}, normal[4] = {0.0f, 0.0f, 1.0f, 1.0f};
        bmVectorCopy(gulpo->m_wallContactPoint, point);
        bmVectorCopy(gulpo->m_wallContactNormal, normal);
    }
    void Frame() { gulpo->m_pStateManager->Update(); }
    CFTransform* Placement() const { return gulpo->fNextTransform ? gulpo->fNextTransform : gulpo->fTransform; }

    CGulpoStateClimbBreathe* breathe = nullptr;
    CGulpoStateClimbShuffle* shuffle = nullptr;
};

// Hold point: (0, 500, 100) + 49 along +z = (0, 500, 149); the hero at (0, 500, 300): midpoint z 224.5.
TEST_F(Climbing, TheHeroMovesHalfWayToTheHoldPointFortyNineOut)
{
    ASSERT_TRUE(gulpo->RequestState(breathe));
    EXPECT_TRUE(body->flags & 0x100);
    EXPECT_FLOAT_EQ(breathe->m_wallNormal[2], 1.0f);
    Frame();   // the target is written before the action checks run
    EXPECT_FLOAT_EQ(Placement()->fPosition[0], 0.0f);
    EXPECT_FLOAT_EQ(Placement()->fPosition[1], 500.0f);
    EXPECT_FLOAT_EQ(Placement()->fPosition[2], 224.5f);
    Force(gulpo->m_pBreatheState);
    EXPECT_FALSE(body->flags & 0x100) << "cleared on leaving";
}

TEST_F(Climbing, OffTheTopWithoutALedgeHeHangsAtTheWallOffTheBottomHeDismounts)
{
    int32_t up = 0, down = 1;
    ASSERT_TRUE(gulpo->RequestState(shuffle, &up));
    Frame();   // the fixture has no climbable wall there: off the top, no ledge
    EXPECT_EQ(Current(), shuffle);
    EXPECT_FLOAT_EQ(Placement()->fPosition[2], 149.0f) << "at the hold point of the last wall";
    Force(gulpo->m_pBreatheState);
    ASSERT_TRUE(gulpo->RequestState(shuffle, &down));
    Frame();
    EXPECT_EQ(Current(), gulpo->m_pStateClimbDismount);
}

// The wall faces +z: facing 18 degrees off +z (dot 0.951) ends the dismount, 26 degrees (dot 0.899) not yet.
TEST_F(Climbing, TheDismountEndsFacingWithinDotNinePointNineOfTheWall)
{
    for (float degrees : {26.0f, 18.0f}) {
        Force(gulpo->m_pStateClimbDismount);
        TBQuaternion q;
        bmQuatYRotation(q, (180.0f + degrees) * 3.1415927f / 180.0f);   // the identity faces -z
        gulpo->fTransform->SetOrientation(q);
        if (gulpo->fNextTransform)
            gulpo->fNextTransform->SetOrientation(q);
        float facing[4];
        bmQuatToDirection(facing, q, nullptr);
        ASSERT_NEAR(facing[2], std::cos(degrees * 3.1415927f / 180.0f), 1e-4f);
        gulpo->m_pCurrentProperties->turnSpeed = 0.0f;   // held where it is
        Frame();
        EXPECT_EQ(Current() == gulpo->m_pBreatheState, degrees < 25.8f) << degrees;
    }
}

// Holding the wall, he hints the camera behind him each frame, unless a
// hint box of the level holds the target: the box steers the camera then.
TEST_F(Climbing, TheClimbingIdleHintsTheCameraBehindOnlyWithoutAnActiveHintBox)
{
    FP_CCameraManager context;
    CFMovingTransform target(0);
    FP_CCameraLookAtInfo lookAt(&target);
    FP_CCameraLookAtInfo* own = gulpo->m_pLookAtInfo;
    gulpo->m_pLookAtInfo = &lookAt;
    auto* camera = new ("File", 0, BALLOC_GAME) FP_CHintCamera(&context, &lookAt, nullptr);
    CGameMode_World::s_pHintCam = camera;
    game->m_pCameraManager->PushCamera(camera, CAMERATRANSITION_CUT, 0.0f, 1, nullptr, 0.6f);
    ASSERT_TRUE(gulpo->RequestState(breathe));
    FP_CHintBoxEntry active(&context, nullptr, nullptr);
    for (bool inBox : {false, true}) {
        context.m_pActiveHintBox = inBox ? &active : nullptr;
        camera->m_yawRequest.m_active = 0;
        Frame();
        EXPECT_EQ(camera->m_yawRequest.m_active != 0, !inBox) << (inBox ? "in a hint box" : "no hint box");
    }
    context.m_pActiveHintBox = nullptr;
    game->m_pCameraManager->PopCamera(CAMERATRANSITION_CUT, 0.0f, 0.6f, 0);
    CGameMode_World::s_pHintCam = nullptr;
    camera->Release();
    gulpo->m_pLookAtInfo = own;
}

}   // namespace
