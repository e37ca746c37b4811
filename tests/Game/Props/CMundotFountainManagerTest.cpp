// Dot fountains on a simulation made in code: the launch cone, the ring of
// bodies reused by later fountains, a simulation never registered, settling
// into the current room's dots by speed and by the hero, and a simulation
// that goes before the manager.
#include <gtest/gtest.h>

#include <cmath>

#include "Framework/Nodes/CRoom.h"
#include "Game/Props/PickUpTestEnv.h"
#include "Props/CMunDotManager.h"
#include "Props/CMundotFountainManager.h"
#include "bCollision/bSimulation/bSimulation.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldNodeSimulation.h"

namespace {

struct Fountains : PickUpTest {
    void SetUp() override
    {
        PickUpTest::SetUp();
        node = new ("File", 0, BALLOC_GAME) CFWorldNodeSimulation;
        ASSERT_NE(bcSimulationCreate(&node->fSimulation, 100, 0, nullptr, 0, 8, 20, nullptr, -1, 64), nullptr);
        node->fCreated = true;
        fountains = new ("File", 0, BALLOC_GAME) CMundotFountainManager;
        fountains->AddSimulation(node, 0);
        fountains->AddSimulation(node, 1);
        fountains->Init();
        room = new ("File", 0, BALLOC_GAME) CRoom;
        room->m_pDotManager = new ("File", 0, BALLOC_GAME) CMunDotManager(room);
        ASSERT_EQ(room->m_pDotManager->Init(), 1);
        game->m_pLevelWorld = level;
        level->fCurrentRoom = room;
        CurrentCharacterOfClass(FENTITYCLASSID_GULPO);
        const float far[3] = {10000.0f, 0.0f, 0.0f};
        auto* transform = new ("File", 0, BALLOC_GAME) CFTransform(far, FTRANSFORM_ORIENTED);
        hero->SetTransform(transform);
        transform->Release();
    }
    void TearDown() override
    {
        level->fCurrentRoom = nullptr;
        game->m_pLevelWorld = nullptr;
        delete fountains;
        bcSimulationDelete(&node->fSimulation);
        node->fCreated = false;
        delete node;
        delete room;
        PickUpTest::TearDown();
    }
    int InFlight() const
    {
        int n = 0;
        for (const _TBBody& body : fountains->m_bodies)
            n += body.simulation != nullptr;
        return n;
    }
    void Launch(int count, float speed = 500.0f)
    {
        float at[4] = {0.0f, 100.0f, 0.0f, 1.0f};
        float offset[4] = {0.0f, 10.0f, 0.0f, 0.0f};
        fountains->AddFountain(&node->fSimulation, count, at, offset, speed);
    }

    CFWorldNodeSimulation* node = nullptr;
    CMundotFountainManager* fountains = nullptr;
    CRoom* room = nullptr;
};

TEST_F(Fountains, DotsLeaveEvenlyRoundACone45DegreesFromTheVertical)
{
    Launch(4);
    ASSERT_EQ(InFlight(), 4);
    const float along = 500.0f * std::sqrt(0.5f);
    float sum[3] = {};
    for (int i = 0; i < 4; i++) {
        const _TBBody& body = fountains->m_bodies[i];
        EXPECT_NEAR(body.velocity[1], along, 0.01f);
        EXPECT_NEAR(std::hypot(body.velocity[0], body.velocity[2]), along, 0.01f);
        EXPECT_NEAR(body.position[1], 110.0f, 0.01f) << "from position + offset";
        for (int axis = 0; axis < 3; axis++)
            sum[axis] += body.velocity[axis];
    }
    EXPECT_NEAR(sum[0], 0.0f, 0.01f);
    EXPECT_NEAR(sum[2], 0.0f, 0.01f);
}

TEST_F(Fountains, ElevenFountainsOfFourReuseTheOldestBodies)
{
    for (int i = 0; i < 11; i++)
        Launch(4);
    EXPECT_EQ(InFlight(), MUNDOT_FOUNTAIN_BODIES);
    EXPECT_EQ(fountains->m_nextBody, 4);
}

TEST_F(Fountains, NothingLaunchesIntoAnUnregisteredSimulationOrForNoDots)
{
    _TBSimulation other{};
    float at[4] = {0, 0, 0, 1}, offset[4] = {};
    fountains->AddFountain(&other, 4, at, offset, 100.0f);
    fountains->AddFountain(nullptr, 4, at, offset, 100.0f);
    Launch(0);
    EXPECT_EQ(InFlight(), 0);
}

TEST_F(Fountains, BodiesSettleIntoRoomDotsBySpeedOrByTheHero)
{
    Launch(2);
    fountains->Update();
    EXPECT_EQ(InFlight(), 2) << "flying fast, far from the hero";
    _TBBody& slow = fountains->m_bodies[0];
    bmVectorSet(slow.velocity, 10.0f, 0.0f, 0.0f, 0.0f);
    slow.state |= 0x80;
    fountains->Update();
    EXPECT_EQ(InFlight(), 1);
    EXPECT_EQ(room->m_pDotManager->m_dotCount, 1);
    EXPECT_NEAR(room->m_pDotManager->m_pActive->position[1], slow.position[1], 0.001f);

    const float near[3] = {fountains->m_bodies[1].position[0] + 50.0f, fountains->m_bodies[1].position[1],
                           fountains->m_bodies[1].position[2]};
    auto* transform = new ("File", 0, BALLOC_GAME) CFTransform(near, FTRANSFORM_ORIENTED);
    hero->SetTransform(transform);
    transform->Release();
    fountains->Update();
    EXPECT_EQ(InFlight(), 0);
    EXPECT_EQ(room->m_pDotManager->m_dotCount, 2);
}

TEST_F(Fountains, ASimulationThatGoesFirstTakesItsBodiesWithItNoLonger)
{
    Launch(3);
    fountains->RemoveSimulation(node);
    EXPECT_EQ(InFlight(), 0);
    EXPECT_EQ(fountains->m_pSimulations[0].collisionNode, nullptr);
    Launch(3);
    EXPECT_EQ(InFlight(), 0) << "a forgotten simulation takes no more dots";
}

}   // namespace

namespace {

TEST_F(Fountains, AWorldLoadedAgainRegistersInTheListItHas)
{
    // The world goes (its simulation forgotten) and comes back: counted again, stored in the old entry.
    fountains->RemoveSimulation(node);
    fountains->AddSimulation(node, 0);
    fountains->AddSimulation(node, 1);
    EXPECT_EQ(fountains->m_simulationsFilled, 1);
    fountains->Init();
    Launch(2);
    EXPECT_EQ(InFlight(), 2);
}

}   // namespace
