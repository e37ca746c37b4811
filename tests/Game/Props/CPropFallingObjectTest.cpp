// Falling objects under a manager made in code: the timed drops and their
// phases, drops by the character's place, a landing on a character and on
// the ground, the respawn, and switching a manager on twice.
#include <gtest/gtest.h>

#include "Game/Props/PlatformTestEnv.h"
#include "GameSchema/fEntityClasses.h"
#include "Props/CPropFallingObject.h"
#include "bMaths/bMathsScalar.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"

namespace {

// Builds falling rocks and the managers that drop them in code, then steps them by hand and checks
// their states. Rock places one hanging object, and Manager links a set of rocks under a new
// manager and runs its fix-up, so the rocks have to exist first. The timed and proximity tests
// step the manager through Tick, while the landing test steps the rock itself and hands it
// collisions directly. Managers, characters and the ground prop go into a list that the fixture
// deletes. A test that gave a manager rocks calls Unlink before it ends.
struct FallingObjects : PlatformTest {
    void TearDown() override
    {
        // These nodes go before the base fixture is torn down.
        for (CFWorldNode* node : extra)
            delete node;
        PlatformTest::TearDown();
    }
    CPropFallingObject* Rock(float x, float y, float z, bool respawn = true)
    {
        auto* ec = NewClass<CECFallingObject>();
        ec->fWarningEffect = 0;
        ec->fRespawn = respawn ? 1 : 0;
        ec->fDropRadius = 1.0f;   // 100 units
        ec->fDropHeight = 5.0f;   // 500 units
        // The transform and the main body are given the same place, so that the rock's node and
        // its collision agree from the start.
        CPropFallingObject* rock = PlaceProp<CPropFallingObject>(ec, [&](CPropFallingObject* r) {
            r->fTransform->SetPosition(x, y, z);
            const float at[4] = {x, y, z, 1.0f};
            bcBodySetPosition(r->GetMainBody(), at, BBODYPOSREF_ROTATION, 1, 1);
        });
        rock->fFlags |= FWORLDNODE_SHOWN;
        return rock;
    }
    // A manager over the rocks, of the mode, enabled at start, with the phases (-1 for none).
    CFallingObjectManager* Manager(const std::vector<CPropFallingObject*>& rocks, int mode, float dropMin = 1.0f,
                                   float dropMax = 2.0f, float phases[4] = nullptr)
    {
        auto* manager = new ("File", 0, BALLOC_GAME) CFallingObjectManager;
        auto* ec = NewClass<CECFallingObjectManager>();
        ec->fMode = mode;
        ec->fStartFlags = 1;
        ec->fDropIntervalMin = dropMin, ec->fDropIntervalMax = dropMax;
        const float none[4] = {-1.0f, -1.0f, -1.0f, -1.0f};
        const float* p = phases ? phases : none;
        // The four phases are read in the order dropping minimum, dropping maximum, waiting
        // minimum, waiting maximum.
        ec->fDroppingMin = p[0], ec->fDroppingMax = p[1], ec->fWaitingMin = p[2], ec->fWaitingMax = p[3];
        manager->fEntityClass = ec;
        // The children's ring.
        for (size_t i = 0; i < rocks.size(); i++) {
            rocks[i]->fParent = manager;
            // The ring closes on itself: of two rocks each is the other's next and previous, and a
            // single rock is its own neighbour.
            rocks[i]->fNextSibling = rocks[(i + 1) % rocks.size()];
            // Adding the size before taking one away keeps the unsigned index from wrapping: for
            // the first of two rocks (0 + 2 - 1) % 2 gives 1.
            rocks[i]->fPrevSibling = rocks[(i + rocks.size() - 1) % rocks.size()];
        }
        manager->fFirstChild = rocks.empty() ? nullptr : rocks[0];
        // The class and the ring must be complete before this call, as the tests read the
        // manager's object array, state and timers right after it.
        manager->PostLoadFixup(level, 0);
        extra.push_back(manager);
        return manager;
    }
    void Unlink(CFallingObjectManager* manager)
    {
        // Walks the manager's own array and not the ring, because the sibling links are cleared
        // along the way.
        for (int i = 0; i < manager->m_numObjects; i++) {
            CFWorldNode* child = manager->m_pObjects[i];
            child->fParent = child->fNextSibling = child->fPrevSibling = nullptr;
        }
        manager->fFirstChild = nullptr;
    }
    // Counts rocks not yet dropped; one that is only warning has already left the count.
    static int Hanging(CFallingObjectManager* m)
    {
        int n = 0;
        for (int i = 0; i < m->m_numObjects; i++)
            n += m->m_pObjects[i]->m_fallState == FALLING_HANGING;
        return n;
    }
    static void Tick(CFallingObjectManager* m, int frames, float dt)
    {
        // The time step is global and keeps this value after the loop.
        CFSystem::deltaTSeconds = dt;
        for (int i = 0; i < frames; i++)
            m->Update();
    }
    std::vector<CFWorldNode*> extra;
};

TEST_F(FallingObjects, ATimedManagerDropsOneEveryIntervalAndRetriesQuicklyWhenNoneHangs)
{
    std::vector<CPropFallingObject*> rocks = {Rock(0, 500, 0), Rock(300, 500, 0)};
    CFallingObjectManager* m = Manager(rocks, 0);
    ASSERT_EQ(m->m_numObjects, 2);
    EXPECT_TRUE(m->Enabled());
    EXPECT_FALSE(m->Cycles());
    EXPECT_EQ(m->m_timedState, FALLINGMANAGER_DROPPING);
    Tick(m, 1, 0.1f);   // the first drop at once
    EXPECT_EQ(Hanging(m), 1);
    EXPECT_GE(m->m_dropTimer, 1.0f);
    EXPECT_LE(m->m_dropTimer, 2.0f);
    // Twenty steps of 0.1 cover the longest interval of 2 seconds, so the result does not depend
    // on which interval was drawn.
    Tick(m, 20, 0.1f);   // two seconds: the second has dropped
    EXPECT_EQ(Hanging(m), 0);
    Tick(m, 20, 0.1f);   // past the longest interval
    // A step of 0.25 uses up whatever is left of a quarter-second wait, so the manager tries again
    // in this very frame and the timer reads its full new value.
    Tick(m, 1, 0.25f);
    EXPECT_FLOAT_EQ(m->m_dropTimer, 0.25f) << "nothing left to drop: the next try in a quarter second";
    Unlink(m);
}

TEST_F(FallingObjects, PhasesAlternateOnlyWhenAllFourAreGiven)
{
    float phases[4] = {3.0f, 5.0f, 2.0f, 2.0f};
    CFallingObjectManager* m = Manager({Rock(0, 500, 0)}, 0, 1.0f, 2.0f, phases);
    EXPECT_TRUE(m->Cycles());
    EXPECT_EQ(m->m_timedState, FALLINGMANAGER_WAITING) << "a cycling manager starts waiting";
    // The waiting minimum and maximum are equal, which makes the drawn time exact.
    EXPECT_FLOAT_EQ(m->m_phaseTimer, 2.0f);
    Tick(m, 19, 0.1f);
    EXPECT_EQ(m->m_timedState, FALLINGMANAGER_WAITING);
    EXPECT_EQ(Hanging(m), 1) << "nothing drops while waiting";
    // The total is now 2.1 seconds, one frame past the wait, which leaves room for rounding in the
    // summed steps.
    Tick(m, 2, 0.1f);
    EXPECT_EQ(m->m_timedState, FALLINGMANAGER_DROPPING);
    // The dropping time is drawn from 3 to 5, and up to one frame of 0.1 may already be gone from
    // it, hence 2.9.
    EXPECT_GE(m->m_phaseTimer, 2.9f);
    EXPECT_LE(m->m_phaseTimer, 5.0f);
    Tick(m, 51, 0.1f);
    EXPECT_EQ(m->m_timedState, FALLINGMANAGER_WAITING);
    Unlink(m);

    // Each phase value is left out in turn, so a single missing one is enough to stop the cycling.
    // These managers have no rocks and need no Unlink.
    for (int left = 0; left < 4; left++) {
        float some[4] = {3.0f, 5.0f, 2.0f, 2.0f};
        some[left] = -1.0f;
        CFallingObjectManager* plain = Manager({}, 0, 1.0f, 2.0f, some);
        EXPECT_FALSE(plain->Cycles()) << left;
        EXPECT_EQ(plain->m_timedState, FALLINGMANAGER_DROPPING) << left;
    }
}

TEST_F(FallingObjects, AProximityManagerDropsWhatTheCharacterStandsBelow)
{
    CPropFallingObject* near = Rock(0, 500, 0);
    CPropFallingObject* far = Rock(1000, 500, 0);
    CFallingObjectManager* m = Manager({near, far}, 1);
    // The box spans the rocks at 0 and 1000 widened by the drop radius of 100, and reaches from
    // their height of 500 down by the drop height of 500 to 0.
    EXPECT_FLOAT_EQ(m->m_boxMin[0], -100.0f);
    EXPECT_FLOAT_EQ(m->m_boxMax[0], 1100.0f);
    EXPECT_FLOAT_EQ(m->m_boxMin[1], 0.0f);
    EXPECT_FLOAT_EQ(m->m_boxMax[1], 500.0f);
    auto* walker = new ("File", 0, BALLOC_GAME) CHurtCharacter;
    walker->InitNode();
    extra.push_back(walker);
    characters->m_pCurrentCharacter = walker;
    CFTransform* at = walker->GetSafeTransform();
    struct Case {
        float x, y;
        bool nearDrops;
    } cases[] = {
        {500.0f, 100.0f, false},    // in the box, under neither
        {0.0f, 501.0f, false},      // above the rock: outside the box
        {0.0f, -1.0f, false},       // too far below
        {100.0f, 0.0f, true},       // at the cylinder's edge, at its foot
    };
    // The case that drops the rock has to come last, since a rock that has begun its warning would
    // fail the cases expecting it untouched.
    for (const Case& c : cases) {
        at->SetPosition(c.x, c.y, 0.0f);
        Tick(m, 1, 0.1f);
        EXPECT_EQ(near->m_fallState == FALLING_WARNING, c.nearDrops) << c.x << " " << c.y;
    }
    EXPECT_EQ(far->m_fallState, FALLING_HANGING);
    // The walker is deleted in TearDown, so the current character must not go on pointing at it.
    characters->m_pCurrentCharacter = nullptr;
    Unlink(m);
}

TEST_F(FallingObjects, ALandingBreaksItHurtsACharacterOnceAndItComesBack)
{
    CPropFallingObject* rock = Rock(0, 500, 0);
    EXPECT_FALSE(rock->GetMainBody()->flags & BBODYFLAG_MOVING) << "hanging still";
    EXPECT_FLOAT_EQ(rock->m_startPosition[1], 500.0f);
    rock->StartDrop();
    EXPECT_EQ(rock->m_fallState, FALLING_WARNING);
    Run(rock, 1, 1.0f / 60.0f);   // no warning effect: it falls at once
    EXPECT_EQ(rock->m_fallState, FALLING_FALLING);
    EXPECT_TRUE(rock->GetMainBody()->flags & BBODYFLAG_MOVING);

    auto* victim = new ("File", 0, BALLOC_GAME) CHurtCharacter;
    victim->fEntityClass = NewClass<CECCharacter>();
    extra.push_back(victim);
    _TBSimulationCollision hit = {};
    hit.collision.normal[1] = 1.0f;
    rock->CollidedWith(victim->fEntityClass->fId, victim, &hit, 1);
    // The same contact is reported a second time; the rock has landed by then, and the single
    // damage entry below shows that it is ignored.
    rock->CollidedWith(victim->fEntityClass->fId, victim, &hit, 1);
    ASSERT_EQ(victim->taken.size(), 1u);
    EXPECT_EQ(victim->taken[0].m_cause, DAMAGEDBY_FALLINGOBJECT);
    EXPECT_EQ(victim->taken[0].m_amount, SDamage::GetDamage(DAMAGEDBY_FALLINGOBJECT));
    EXPECT_EQ(rock->m_fallState, FALLING_LANDED);
    EXPECT_EQ(rock->m_deathState, DESTRUCTABLE_DEAD) << "broken by its landing";

    Run(rock, 1, 1.0f / 60.0f);   // dead: no shards, disabled
    EXPECT_FALSE(rock->fFlags & FWORLDNODE_ENABLED);
    Run(rock, 1, 1.0f / 60.0f);   // landed and disabled: back at the start, whole
    EXPECT_EQ(rock->m_fallState, FALLING_HANGING);
    EXPECT_EQ(rock->m_deathState, DESTRUCTABLE_ALIVE);
    EXPECT_FLOAT_EQ(rock->GetMainBody()->position[1], 500.0f);
    EXPECT_FALSE(rock->GetMainBody()->flags & BBODYFLAG_MOVING);
    EXPECT_TRUE(rock->fFlags & FWORLDNODE_SHOWN);

    CPropFallingObject* stone = Rock(0, 500, 0, false);
    stone->StartDrop();
    Run(stone, 1, 1.0f / 60.0f);
    auto* ground = MakeProp<CHurtProp>(NewClass<CECPropBodyBase>(), false);
    extra.push_back(ground);
    stone->CollidedWith(ground->fEntityClass->fId, ground, &hit, 1);
    EXPECT_TRUE(ground->damages.empty()) << "the ground is no character";
    // One frame more than the respawning rock needed to come back.
    Run(stone, 3, 1.0f / 60.0f);
    EXPECT_EQ(stone->m_fallState, FALLING_LANDED) << "without respawning it stays down";
}

TEST_F(FallingObjects, EnablingAnEnabledManagerDoesNotRestartItsCycle)
{
    float phases[4] = {3.0f, 3.0f, 2.0f, 2.0f};
    CFallingObjectManager* m = Manager({Rock(0, 500, 0)}, 0, 1.0f, 2.0f, phases);
    // Half a second into the wait about 1.5 seconds remain, which tells a timer left alone from
    // one restarted at 2.
    Tick(m, 5, 0.1f);
    const float left = m->m_phaseTimer;
    m->Enable(1);
    EXPECT_FLOAT_EQ(m->m_phaseTimer, left);
    m->Enable(0);
    Tick(m, 5, 0.1f);
    EXPECT_FLOAT_EQ(m->m_phaseTimer, left) << "a disabled manager stands still";
    m->Enable(1);
    EXPECT_FLOAT_EQ(m->m_phaseTimer, 2.0f) << "switched on again: the cycle restarts waiting";
    Unlink(m);
}

}   // namespace
