// The bird area with a seeded generator: the next box never the player's,
// the birds made once the actor is there and perched on the ground found by
// rays, one caw a scatter, take-offs within 0.25 s of each other, landings
// in the new box, and eight missed perch searches ending in place.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Effects/CBirdAreaEffect.h"
#include "Framework/Main/GameNodeFactories.h"
#include "Framework/Managers/CCharacterManager.h"
#include "Framework/Props/CPropCharacter.h"
#include "Game/Effects/ParticleTestEnv.h"
#include "Game/Framework/Worlds/GameWorldTestEnv.h"
#include "Game/Generated/fGameClassesTestSupport.h"
#include "bCollision/bSimulation/bBody.h"
#include "bCollision/bSimulation/bCollisionGeometry.h"
#include "bCollision/bSimulation/bSimulation.h"
#include "bMaths/bMathsScalar.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"
#include "frRuntime/frRegistries.h"
#include "worldscript/worldscriptNodeKinds.h"

namespace {

// The perch boxes' centres along x; each spans 100 either way in x and z, -50 to 100 in y.
const float kBoxX[3] = {0.0f, 1000.0f, -1000.0f};

// Sets up a flat ground in its own simulation, one hero and a level holding the bird area with
// three perch boxes. The tests drive the flock by moving the hero in or out of a box and calling
// Update by hand, so each call is one frame.
struct Birds : ParticleTest {
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ParticleTest::SetUp());
        frRegisterNodeFactory("CBirdAreaEffect", NodeFactory_CBirdAreaEffect);
        bHoldRand = 2024;
        ASSERT_NE(bcSimulationCreate(&simulation, 100, 0, nullptr, 0, 8, 20, nullptr, -1, 64), nullptr);
        // The plane has its normal along +y and offset 0, so a ray that finds the ground ends at y
        // 0, the height the tests expect of perched birds.
        geometry = bcCollisionGeometryCreate(nullptr, BBODYTYPE_PLANE, &ground, 0.0f, nullptr, 0);
        const TBVector origin = {0.0f, 0.0f, 0.0f, 1.0f};
        floor = bcBodyCreate(nullptr, geometry, nullptr, origin, nullptr, 0, 0, nullptr);
        bcSimulationAddBody(&simulation, floor, nullptr, nullptr);
        hero = new ("File", 0, BALLOC_GAME) CPropCharacter;
        hero->InitNode();
        // At z -5000 the hero is far outside the boxes, which reach only 100 either way in z, so
        // nothing scatters until a test moves him.
        hero->GetSafeTransform()->SetPosition(0.0f, 0.0f, -5000.0f);
    }
    void TearDown() override
    {
        // Teardown runs from user to used: the manager lets go of the hero before he is deleted,
        // the level goes while the simulation its area points to still exists, and the body leaves
        // the simulation before it and then its geometry are deleted.
        characters.m_pCurrentCharacter = nullptr;
        if (CCharacterManager::m_pCharacterManager == &characters)
            CCharacterManager::m_pCharacterManager = previousManager;
        level->Free();
        delete hero;
        bcSimulationRemoveBody(&simulation, floor);
        bcBodyDelete(floor, 0);
        bcSimulationDelete(&simulation);
        bcCollisionGeometryDelete(geometry, 0);
        ParticleTest::TearDown();
    }
    // The extents are relative to the placement: x = 1000 gives a box from 900 to 1100. The ground
    // at y 0 lies within its height.
    static WsNodeRecord Box(const std::string& name, float x)
    {
        WsTriggerBox box;
        box.node.transform = WsPlacement{};
        box.node.transform->position[0] = x;
        box.min[0] = box.min[2] = -100.0f;
        box.max[0] = box.max[2] = 100.0f;
        box.min[1] = -50.0f;
        box.max[1] = 100.0f;
        WsTokens data;
        wsTriggerBox(&data, box);
        return NodeRecord("trigger_box", name, data);
    }
    // The boxes are named in the order of kBoxX, so m_currentBox can index that array. Call it
    // once per test: a second call would save the fixture's own manager as the previous one, and
    // TearDown could not put the real one back.
    CBirdAreaEffect* Load(int birds = 5)
    {
        WsTriggerBox own;
        own.node.transform = WsPlacement{};
        WsTokens data;
        wsTriggerBox(&data, own);
        WsNodeRecord area = NodeRecord("trigger_box", "Crows", data, {}, "", "CBirdAreaEffect");
        area.entityClass =
            ClassRecord("Bird Area Effect", {{"fBirds", birds}, {"fPerch1", "Perch0"}, {"fPerch2", "Perch1"},
                                             {"fPerch3", "Perch2"}});
        LoadLevel({area, Box("Perch0", kBoxX[0]), Box("Perch1", kBoxX[1]), Box("Perch2", kBoxX[2])});
        auto* crows = dynamic_cast<CBirdAreaEffect*>(Find("Crows"));
        if (crows)
            crows->m_pSimulation = &simulation;
        // The level's manager, if any, gives way to the test's for its hero.
        previousManager = CCharacterManager::m_pCharacterManager;
        CCharacterManager::m_pCharacterManager = &characters;
        characters.m_pCurrentCharacter = hero;
        return crows;
    }
    template <class F>
    static void EachBird(CBirdAreaEffect* area, F&& use)
    {
        // The list is a ring with m_birds as its head, so an empty one visits nothing. The link is
        // read again after use returns, so use must not unlink the bird.
        for (CLinkedList* link = area->m_birds.m_pNext; link != &area->m_birds; link = link->m_pNext)
            use(static_cast<CBirdList*>(link)->m_bird);
    }
    // Height is left out; callers check y against the ground themselves.
    static bool InBox(const float* p, int box)
    {
        return std::fabs(p[0] - kBoxX[box]) <= 100.0f && std::fabs(p[2]) <= 100.0f;
    }

    _TBSimulation simulation{};
    _TBCollisionPlane ground = {{0.0f, 1.0f, 0.0f}, 0.0f};
    _TBCollisionGeometry* geometry = nullptr;
    _TBBody* floor = nullptr;
    CPropCharacter* hero = nullptr;
    CCharacterManager characters;
    CCharacterManager* previousManager = nullptr;
};

TEST(BirdBoxes, TheNextBoxIsAlwaysOneOfTheOtherTwo)
{
    // Rows are the current box, columns bit 16 of the random value. From box 1, a clear bit gives
    // 2 and a set bit 0.
    const int expected[3][2] = {{2, 1}, {2, 0}, {1, 0}};
    for (int current = 0; current < 3; current++) {
        EXPECT_EQ(CBirdAreaEffect::NextBox(current, 0), expected[current][0]);
        EXPECT_EQ(CBirdAreaEffect::NextBox(current, 0x10000), expected[current][1]);
        EXPECT_EQ(CBirdAreaEffect::NextBox(current, 0x7FFF), expected[current][0]) << "only bit 16 counts";
    }
}

TEST_F(Birds, TheFlockCawsOnceTakesOffWithinAQuarterSecondAndLandsInTheNextBox)
{
    CBirdAreaEffect* crows = Load();
    ASSERT_NE(crows, nullptr);
    EXPECT_EQ(crows->fPollingFlags & 0x90000000u, 0x90000000u);
    EXPECT_EQ(crows->m_birds.m_count, 5);
    ASSERT_NE(crows->m_pBoxes[2], nullptr);
    CFSystem::deltaTSeconds = 1.0f / 60.0f;
    CFSystem::deltaT60ths = 1.0f;
    // No actor has loaded: the birds wait.
    crows->Update();
    EXPECT_EQ(crows->m_state, CBirdAreaEffect::WAITING);
    // Forcing the state skips the wait for an actor, so a single Update places the birds and
    // reaches RUNNING.
    crows->m_state = CBirdAreaEffect::INITIALISING;
    crows->Update();
    ASSERT_EQ(crows->m_state, CBirdAreaEffect::RUNNING);
    const int first = crows->m_currentBox;
    // Perched on the floor of their box, found by a ray from its top.
    EachBird(crows, [&](const CBird& bird) {
        EXPECT_EQ(bird.m_state, CBird::PERCHED);
        EXPECT_NEAR(bird.m_position[1], 0.0f, 1e-3f);
        EXPECT_TRUE(InBox(bird.m_position, first)) << bird.m_position[0];
    });

    // The hero walks into their box: the flock leaves for another.
    hero->fTransform->SetPosition(kBoxX[first], 0.0f, 0.0f);
    crows->Update();
    const int next = crows->m_currentBox;
    EXPECT_NE(next, first);
    // He leaves again before further frames run, so what follows belongs to this one scatter.
    hero->fTransform->SetPosition(0.0f, 0.0f, -5000.0f);
    // Both start outside or at the edge of the 0 to 0.25 range, so the birds' own delays replace
    // them.
    float lowest = 1.0f, highest = 0.0f;
    EachBird(crows, [&](const CBird& bird) {
        EXPECT_NE(bird.m_state, CBird::PERCHED);
        lowest = std::fmin(lowest, bird.m_delay);
        highest = std::fmax(highest, bird.m_delay);
        EXPECT_TRUE(InBox(bird.m_landing, next));
        EXPECT_NEAR(bird.m_landing[1], 0.0f, 1e-3f);
    });
    EXPECT_LT(lowest, highest) << "each its own delay";
    EXPECT_LE(highest, 0.25f);
    // Within a quarter second all are up; the first to go cawed, the flag then stays.
    int frames = 0;
    // Starts true so at least one frame runs; the cap of 20 keeps a bird that never leaves from
    // hanging the test.
    bool waiting = true;
    while (waiting && frames < 20) {
        crows->Update();
        frames++;
        waiting = false;
        EachBird(crows, [&](const CBird& bird) { waiting = waiting || bird.m_state == CBird::WAITING; });
        // Counts every bird no longer waiting, landed ones included, so the expected flag cannot
        // fall back to 0 once the first has gone.
        int flying = 0;
        EachBird(crows, [&](const CBird& bird) { flying += bird.m_state != CBird::WAITING; });
        EXPECT_EQ(crows->m_soundPlayed, flying > 0 ? 1 : 0) << frames;
    }
    EXPECT_FALSE(waiting);
    // 0.25 s at 60 frames a second is 15 frames; the sixteenth allows for rounding in the summed
    // steps.
    EXPECT_LE(frames, 16);
    // Then they land in the new box.
    for (int i = 0; i < 120; i++)
        crows->Update();
    // The 120 updates make two seconds, by which time the whole flock must be down.
    EachBird(crows, [&](const CBird& bird) {
        EXPECT_EQ(bird.m_state, CBird::PERCHED);
        EXPECT_TRUE(InBox(bird.m_position, next));
        EXPECT_NEAR(bird.m_position[1], 0.0f, 1e-3f);
    });
}

TEST_F(Birds, EightMissedPerchSearchesEndInPlaceWithoutNaN)
{
    CBirdAreaEffect* crows = Load(2);
    ASSERT_NE(crows, nullptr);
    CFSystem::deltaTSeconds = 1.0f / 60.0f;
    crows->m_state = CBirdAreaEffect::INITIALISING;
    crows->Update();
    // Nothing to perch on: every ray misses.
    crows->m_pSimulation = nullptr;
    float start[2][4];
    int b = 0;
    // Height 5 is off the ground, so a bird that stayed put can be told from one that landed at y
    // 0. The two differ in x, 0 and 10, so a mix-up shows as well.
    EachBird(crows, [&](CBird& bird) {
        bird.m_position[0] = 10.0f * float(b);
        bird.m_position[1] = 5.0f;
        bird.m_position[2] = 0.0f;
        std::copy(bird.m_position, bird.m_position + 4, start[b++]);
    });
    // The scatter comes after the simulation is taken away, so the search for a landing place has
    // nothing to hit.
    hero->fTransform->SetPosition(kBoxX[crows->m_currentBox], 0.0f, 0.0f);
    crows->Update();
    hero->fTransform->SetPosition(0.0f, 0.0f, -5000.0f);
    for (int i = 0; i < 60; i++)
        crows->Update();
    // The second pass walks the list in the same order, so b again pairs each bird with its saved
    // start.
    b = 0;
    EachBird(crows, [&](const CBird& bird) {
        EXPECT_EQ(bird.m_state, CBird::PERCHED);
        // A flight that ends where it began has no length, which would turn a division by its
        // distance into NaN. Exact equality also rules out any drift.
        for (int axis = 0; axis < 3; axis++) {
            EXPECT_FALSE(std::isnan(bird.m_position[axis]));
            EXPECT_EQ(bird.m_position[axis], start[b][axis]);
        }
        b++;
    });
}

}   // namespace
