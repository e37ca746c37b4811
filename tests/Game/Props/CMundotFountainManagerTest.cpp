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

namespace {

// The fountain over a floor in a simulation set up as the levels set theirs:
// the impacts' and contacts' method, a sub-step of 1/240 s, gravity 980 down.
struct FountainOverAFloor : Fountains {
    void SetUp() override
    {
        Fountains::SetUp();
        _TBSimulation* sim = &node->fSimulation;
        bcSimulationSetMethod(sim, BSIMMETHOD_RESPONSES, 1.0f, 1.0f, 0.05f, 1.0f / 240.0f);
        const float gravity[4] = {0.0f, -980.0f, 0.0f, 1.0f};
        bcSimulationSetGravity(sim, gravity);
        bcSimulationSetDisableParameters(sim, 30.0f, 2.0f, 1.0f, 0.1f, 0.5f, 1.0f, 0.05f);
        sim->airViscosity = 0.0f;
        sim->maxSpeed = 0.0f;
        sim->maxAngularSpeed = 0.0f;
        floorBox = {{0, 0, 0, 1}, {0, 0, 0, 1}, {800.0f, 50.0f, 800.0f, 1}};
        floorGeometry = bcCollisionGeometryCreate(nullptr, BBODYTYPE_BOX, &floorBox, 0.0f, nullptr, 0);
        const float at[4] = {0.0f, -50.0f, 0.0f, 1.0f};
        floor = bcBodyCreate(nullptr, floorGeometry, nullptr, at, nullptr, 0, 1, nullptr);
        bcSimulationAddBody(sim, floor, nullptr, nullptr);
    }
    void TearDown() override
    {
        bcSimulationRemoveBody(&node->fSimulation, floor);
        bcBodyDelete(floor, 0);
        bcCollisionGeometryDelete(floorGeometry, 0);
        Fountains::TearDown();
    }
    // A frame of 1/60 s: the simulation steps, then the fountain looks at its bodies.
    void Frame()
    {
        bcSimulationStep(&node->fSimulation, 1.0f / 60.0f, int(0x80000000), int(node->fSimulation.solverFlags), 0);
        fountains->Update();
    }

    _TBCollisionBox floorBox{};
    _TBCollisionGeometry* floorGeometry = nullptr;
    _TBBody* floor = nullptr;
};

TEST_F(FountainOverAFloor, ASprayedDotFliesLandsSlidesAndRestsAsARoomDot)
{
    // One dot, launched from (0, 110, 0) at 600 a second 45 degrees from the
    // vertical: 424.26 up and 424.26 across. Its centre comes down to the
    // floor (its radius, 24, above the top at 0) after
    // t = (424.26 + sqrt(424.26^2 + 2 * 980 * 86)) / 980 = 1.035 s, 439 along.
    // On the floor the dot (friction 1.0) and the floor's material 1 (0.4)
    // slow it at no less than 0.4 * 980 a second each second, which would
    // stop it within 424.26^2 / 784 = 230 more: it rests between 439 and 669.
    Launch(1, 600.0f);
    const _TBBody& body = fountains->m_bodies[0];
    int frames = 0;
    float landedAt = 0.0f;
    for (; frames < 600 && InFlight() > 0; frames++) {
        Frame();
        if (landedAt == 0.0f && (body.state & BBODYSTATE_CONTACT))
            landedAt = float(frames + 1) / 60.0f;
    }
    ASSERT_EQ(InFlight(), 0) << "still in flight after 10 s at " << body.position[2];
    EXPECT_NEAR(landedAt, 1.035f, 2.0f / 60.0f);
    ASSERT_EQ(room->m_pDotManager->m_dotCount, 1);
    const CMunDotManager::SMunDot* dot = room->m_pDotManager->m_pActive;
    ASSERT_NE(dot, nullptr);
    EXPECT_NEAR(dot->position[1], 24.0f, 1.0f) << "resting on the floor";
    EXPECT_NEAR(dot->basePosition[1], dot->position[1] + 15.0f, 0.001f);
    const float across = std::hypot(dot->position[0], dot->position[2]);
    EXPECT_GT(across, 439.0f);
    EXPECT_LT(across, 669.0f);
}

}   // namespace
