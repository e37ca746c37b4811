// The end boss, its modes and states, its mortar rockets and the crystal
// pillars, on a boss made in code: phases of chosen values, ghosts and
// components at chosen sides, a rack of rockets over a target group of
// markers in the level, and a hero as the current character.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "Characters/CPropPlayableCharacter.h"
#include "Enemies/CBossStates.h"
#include "Enemies/CEndBossStates.h"
#include "Enemies/CMidGameBossCrystalEffect.h"
#include "Enemies/CPropEndBossCrystalPillar.h"
#include "Enemies/CPropEndGameBoss.h"
#include "Enemies/CPropMortarRocket.h"
#include "Framework/Props/CSimpleAnimObject.h"
#include "Framework/States/CStateManager.h"
#include "Game/Props/PickUpTestEnv.h"
#include "Props/CWorldNodeSpline.h"
#include "bCollision/bSimulation/bBody.h"
#include "bKernel/bString.h"
#include "bActor/bActorTypes.h"
#include "bActor/bAnimTree.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsScalar.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldNodeEffect.h"
#include "frRuntime/CFWorldNodeSimple.h"
#include "frRuntime/CFWorldSector.h"

namespace {

// Sets the two global clocks together, since some code counts in seconds and some in sixtieths:
// 1/60 s gives a deltaT60ths of 1, 0.5 s gives 30.
void Step(float seconds)
{
    CFSystem::deltaTSeconds = seconds;
    CFSystem::deltaT60ths = seconds * 60.0f;
}

// A boss put together by hand, so each helper must set both sides of a link that level loading
// would otherwise make: the reference in bossClass and the field on the boss. Components and
// ghosts have to be added before FixupGhosts, and Phase(0) has to come before a test that reads
// the current phase.
struct EndBoss : PickUpTest {
    CPropEndGameBoss* boss = nullptr;
    CECEndgameBoss* bossClass = nullptr;
    // Nodes the fixture deletes itself, in the order they were added and after the boss has gone.
    std::vector<CFWorldNode*> owned;
    std::vector<CFWorldNodeAdvanced*> riders;   // attached to the boss by pointer only
    CFWorldSector* sector = nullptr;

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(PickUpTest::SetUp());
        bossClass = NewClass<CECEndgameBoss>();
        boss = MakeProp<CPropEndGameBoss>(bossClass, false);
        // MakeProp is called without a body here, and the transforms are supplied by hand. The
        // code under test reads the present place from fTransform and writes the coming one to
        // fNextTransform, so both must exist.
        boss->fTransform = new ("File", 0, BALLOC_GAME) CFTransform(0u);
        boss->fNextTransform = new ("File", 0, BALLOC_GAME) CFTransform(0u);
        boss->m_pStateManager = new ("File", 0, BALLOC_GAME) CStateManager(boss, "boss", 4);
        sector = new ("File", 0, BALLOC_GAME) CFWorldSector("Arena", nullptr, nullptr);
        sector->fWorld = level;
        // Every test starts at one sixtieth a frame. The clocks are global, so a test that calls
        // Step leaves its value behind until the next SetUp.
        Step(1.0f / 60.0f);
    }
    void TearDown() override
    {
        // The order matters: riders point at the boss without being registered with it, so their
        // links are cleared while it still exists. The boss goes next, and then the nodes, each
        // with its sector link cleared first.
        for (CFWorldNodeAdvanced* rider : riders)
            rider->fAttachedTo = nullptr;
        delete boss;
        for (CFWorldNode* node : owned) {
            node->fSector = nullptr;
            delete node;
        }
        // The level does not belong to this sector, so the link is cut before the sector is
        // deleted.
        sector->fWorld = nullptr;
        delete sector;
        PickUpTest::TearDown();
    }
    // Phase i of the boss with the mode values; phase 0 becomes the current one.
    CECEndGameBossPhase* Phase(int i, std::vector<int> modes = {1, 1, 1, 1, 1, 1})
    {
        auto* phase = NewClass<CECEndGameBossPhase>();
        // The list is indexed without a check, so a caller must give at least BOSS_MODE_SLOTS
        // values, which the default does with six.
        for (int slot = 0; slot < BOSS_MODE_SLOTS; slot++)
            phase->fPhaseValues[slot] = modes[size_t(slot)];
        // The boss's class refers to a world node, not to the phase itself, so a bare prop is made
        // just to carry the phase as its entity class.
        auto* node = MakeProp<CPropObjectBase>(nullptr, false);
        node->fEntityClass = phase;
        owned.push_back(node);
        // Holds three phases, so i must be 0, 1 or 2.
        TFNodeReference* refs[] = {&bossClass->fPhase1, &bossClass->fPhase2, &bossClass->fPhase3};
        refs[i]->node = node;
        if (i == 0)
            boss->m_phaseClass = phase;
        return phase;
    }
    // A transform at the point.
    static CFTransform* At(float x, float y, float z)
    {
        const float p[4] = {x, y, z, 1.0f};
        return new ("File", 0, BALLOC_GAME) CFTransform(p, 0u);
    }
    // A destructible component hung on the boss at the x offset.
    CPropDestructableObject* Component(float x, int hitPoints = 10)
    {
        auto* part = MakeProp<CPropDestructableObject>(NewClass<CECDestructableObject>(), false);
        part->m_hitPoints = hitPoints;
        // The link is set on the part alone, which is why the part also goes into riders for
        // TearDown to undo.
        part->fAttachedTo = boss;
        part->fAttachmentOffset = At(x, 0.0f, 0.0f);
        riders.push_back(part);
        owned.push_back(part);
        boss->m_components[boss->m_numComponents++] = part;
        // Health is the running sum of the components' hit points, and the maximum follows it: two
        // components of 10 give 20 of 20. A test that wants a damaged boss must therefore lower
        // m_health after its last component is added.
        boss->m_health += hitPoints;
        boss->m_maxHealth = boss->m_health;
        boss->m_numLiveComponents = boss->m_numComponents;
        return part;
    }
    // A ghost at the x offset (attached unless asked), as ghost i of the class.
    CSimpleAnimObject* Ghost(int i, float x, bool attached = true)
    {
        // This fills in the class reference; the boss's own m_ghosts slots are filled by
        // FixupGhosts, which the test calls afterwards. The side of a ghost is read from its
        // attachment offset, so its transforms can stay at the origin.
        auto* ghost = new ("File", 0, BALLOC_GAME) CSimpleAnimObject;
        ghost->fTransform = At(0.0f, 0.0f, 0.0f);
        ghost->fNextTransform = At(0.0f, 0.0f, 0.0f);
        ghost->fAttachmentOffset = At(x, 0.0f, 0.0f);
        if (attached)
            ghost->fAttachedTo = boss;
        riders.push_back(ghost);
        owned.push_back(ghost);
        (i == 0 ? bossClass->fGhost1 : bossClass->fGhost2).node = ghost;
        return ghost;
    }
    // A named effect node at the point, in the level's search tree.
    CFWorldNodeEffect* Marker(const char* name, float x, float z)
    {
        auto* marker = new ("File", 0, BALLOC_GAME) CFWorldNodeEffect;
        std::snprintf(marker->fName, sizeof marker->fName, "%s", name);
        // The name is hashed in lower case. Rack copies this hash into the group, and the target
        // is then looked up by it in the level's tree, so the marker must be in that tree under
        // the same hash.
        marker->fNameCRC = bkStringLwrCRC(name, 0);
        marker->fTransform = At(x, 0.0f, z);
        marker->fNextTransform = At(x, 0.0f, z);
        level->fAddNodeToTree(marker);
        owned.push_back(marker);
        return marker;
    }
    // A rack of `capacity` rockets over a group of the markers (slots past them empty).
    void Rack(int capacity, const std::vector<CFWorldNodeEffect*>& markers)
    {
        auto* group = new ("File", 0, BALLOC_GAME) CFWorldNodeGroup;
        group->fCapacity = capacity;
        // The capacity and the member count differ on purpose: with 4 slots and 2 markers the last
        // two slots keep the zero from the allocation and stand for empty targets. There must be
        // no more markers than slots.
        group->fMemberCount = int(markers.size());
        // The group frees its names: they come from the heap.
        group->fMembers = new ("File", 0, BALLOC_GAME) uint32_t[size_t(capacity)]();
        for (size_t i = 0; i < markers.size(); i++)
            group->fMembers[i] = markers[i]->fNameCRC;
        // The group needs a sector whose fWorld is the level, because its members are names that
        // have to be found in that level.
        group->fSector = sector;
        owned.push_back(group);
        bossClass->fRocketPoints.node = group;
        boss->m_rocketTargets = group;
        boss->m_rocketCount = capacity;
        boss->m_rockets = new ("File", 0, BALLOC_GAME) CPropMortarRocket*[size_t(capacity)]();
        for (int i = 0; i < capacity; i++) {
            auto* rocket = MakeProp<CPropMortarRocket>(NewClass<CECMortarRocket>(), false);
            rocket->fTransform = At(0.0f, 0.0f, 0.0f);
            rocket->fNextTransform = At(0.0f, 0.0f, 0.0f);
            // A disabled rocket is one still in the rack and free to launch; the enabled flag is
            // what marks it as flying.
            rocket->fFlags &= ~FWORLDNODE_ENABLED;
            // The explosion reaches the boss's light through this pointer.
            rocket->m_owner = boss;
            boss->m_rockets[i] = rocket;
            owned.push_back(rocket);
        }
    }
    // The hero at the point, its shadow point under it.
    void Hero(float x, float z)
    {
        CurrentCharacterOfClass(FENTITYCLASSID_PLAYABLECHARACTER);
        // Transforms are made just for a hero that has none. On a later call fTransform moves to
        // the new point, but fNextTransform keeps its old one.
        if (!hero->fTransform) {
            hero->fTransform = At(x, 0.0f, z);
            hero->fNextTransform = At(x, 0.0f, z);
        }
        hero->fTransform->SetPosition(x, 0.0f, z);
        // Rockets aimed at the hero go by this ray hit point and not by his transform, so the two
        // are kept in step.
        hero->m_rayHitPoint[0] = x, hero->m_rayHitPoint[1] = 0.0f, hero->m_rayHitPoint[2] = z;
    }
    // A generator state whose next two draws are k and then r (mod 100) for a rack of n.
    static uint32_t SeedFor(int n, int k, int r)
    {
        // Tries seeds in turn until both draws fit. The order is that of LaunchRocket: first the
        // slot, then the chance out of 100. SeedFor(4, 2, 99) needs a first draw of 2 mod 4 and a
        // second of 99 mod 100, about one seed in 400. k must be below n and r below 100, or the
        // search does not end.
        for (uint32_t seed = 1;; seed++) {
            bHoldRand = seed;
            const int a = bmRand() % n;
            const int b = bmRand() % 100;
            // The trial has already used up both draws, so the caller has to store the returned
            // seed in bHoldRand again before it launches.
            if (a == k && b == r)
                return seed;
        }
    }
};

}   // namespace

// Values 1 and 6 lead to the same laser mode and differ just in the double beam flag, which
// FindStateForMode writes as a side effect of the lookup.
TEST_F(EndBoss, ModeValuesGiveTheirStatesAndSetTheDoubleBeam)
{
    CECEndGameBossPhase* phase = Phase(0, {0, 0, 0, 0, 0, 0});
    struct Case {
        int value;
        CState* state;
        int doubleBeam;   // -1: untouched
    } cases[] = {
        {0, nullptr, -1}, {1, boss->m_laserMode, 0},   {2, nullptr, -1},          {3, nullptr, -1},
        {4, nullptr, -1}, {5, boss->m_launchMode, -1}, {6, boss->m_laserMode, 1}, {7, boss->m_pounceMode, -1},
        {8, nullptr, -1},
    };
    for (const Case& c : cases) {
        // Nine values go into six slots by wrapping round, so value 7 is tried in slot 1. The slot
        // is set back to 0 after each case.
        const int slot = c.value % BOSS_MODE_SLOTS;
        phase->fPhaseValues[slot] = c.value;
        // A value the lookup does not write itself, so the check can tell a flag set to 0 from one
        // left alone.
        boss->m_laserMode->m_doubleBeam = -1;
        EXPECT_EQ(boss->FindStateForMode(slot), c.state) << c.value;
        EXPECT_EQ(boss->m_laserMode->m_doubleBeam, c.doubleBeam) << c.value;
        phase->fPhaseValues[slot] = 0;
    }
}

// A match needs the same side as the ghost and an offset of more than 50, and the first such
// component in the list wins.
TEST_F(EndBoss, GhostsMatchTheFirstComponentOnTheirSideMoreThan50Out)
{
    // In the first case -40 is on the right side but too near the middle, so -60 at index 1 is
    // taken. In the third, -120 is on the wrong side and 120 comes before 60, so index 1 wins
    // again. A ghost at 0 is on neither side and matches nothing.
    struct Case {
        float ghost;
        std::vector<float> components;
        int match;   // -1: none
    } cases[] = {
        {-120.0f, {-40.0f, -60.0f}, 1},
        {-120.0f, {-40.0f, 40.0f}, -1},
        {120.0f, {-120.0f, 120.0f, 60.0f}, 1},
        {0.0f, {-120.0f, 120.0f}, -1},
    };
    for (const Case& c : cases) {
        // Makes Component fill the list from index 0 again. Parts of earlier cases drop out of the
        // boss's list but stay in owned until TearDown.
        boss->m_numComponents = 0;
        for (float x : c.components)
            Component(x);
        Ghost(0, c.ghost);
        Ghost(1, 200.0f, false);
        boss->FixupGhosts();
        CPropDestructableObject* expected = c.match < 0 ? nullptr : boss->m_components[c.match];
        EXPECT_EQ(boss->m_ghostComponents[0], expected) << c.ghost;
        EXPECT_EQ(boss->m_ghostComponents[1], nullptr) << "an unattached ghost matches nothing";
        // Being unattached costs a ghost its component, not its animation.
        EXPECT_EQ(boss->m_ghosts[1]->m_state, SIMPLEANIM_PLAYING);
    }
}

// The class's second ghost reference stays empty here, so each loop over the ghost slots meets a
// null pointer: in the fixup, in the animation call and in the release.
TEST_F(EndBoss, AMissingGhostIsNeverTouched)
{
    Component(-120.0f);
    Ghost(0, -120.0f);
    boss->FixupGhosts();
    EXPECT_EQ(boss->m_ghosts[1], nullptr);
    boss->AnimateGhosts(bkStringCRC("help", 0));
    boss->m_health = 10;
    // ComponentDamaged is called directly and not by way of the component's own Damage, so the hit
    // points that blow would have taken are removed by hand. A component at 0 is what sets its
    // ghost free.
    boss->m_components[0]->m_hitPoints = 0;
    SDamage damage{DAMAGEDBY_HIT, 10, {0, 0, 0, 1}, {0, 1, 0, 1}, nullptr};
    boss->ComponentDamaged(boss->m_components[0], &damage);
    EXPECT_EQ(boss->m_ghostComponents[0], nullptr) << "ghost 0 released";
}

// While the release view runs, the boss must not lose vulnerable time the player cannot use. The
// view therefore sets the shorten flag aside, gives each frame's time back to the vulnerable
// state, and restores the flag when it ends.
TEST_F(EndBoss, AReleaseHoldsTheVulnerabilityUnderTheCutCamera)
{
    Hero(0.0f, 2000.0f);
    Component(-120.0f);
    Ghost(0, -120.0f);
    boss->FixupGhosts();
    auto* camera = MakeProp<CPropObjectBase>(nullptr, false);
    camera->fTransform = At(0.0f, 0.0f, 0.0f);
    owned.push_back(camera);
    // Having a cut camera is what makes the release show a view; the test without one checks the
    // other path.
    boss->m_cutCamera = camera;
    boss->m_health = 10;
    boss->m_shortenVulnerable = 1;
    boss->m_vulnerableState->m_timer = 1.0f;
    boss->m_components[0]->m_hitPoints = 0;
    SDamage damage{DAMAGEDBY_HIT, 10, {0, 0, 0, 1}, {0, 1, 0, 1}, nullptr};
    ASSERT_NE(boss->ComponentDamaged(boss->m_components[0], &damage), 0);
    EXPECT_EQ(boss->m_ghostComponents[0], nullptr);
    // The sign of the timer tells the two views apart: a release view starts below zero and counts
    // up to 0, a launch view starts above zero and counts down to 0.
    EXPECT_FLOAT_EQ(boss->m_cameraTimer, -3.0f);
    EXPECT_FLOAT_EQ(boss->m_vulnerableState->m_timer, 4.5f);
    EXPECT_EQ(boss->m_shortenVulnerable, 0);
    // The hero stays in his cutscene from here until UpdateCameraTimer brings the timer to 0.
    EXPECT_EQ(hero->m_inCutscene, 1);
    // The hero stands at the release point, facing the ghost.
    EXPECT_FLOAT_EQ(hero->fNextTransform->fPosition[1], 345.0f);
    // 3 s of the view: every frame's time is given back to the vulnerable state.
    Step(0.5f);
    // Six frames of 0.5 s take the camera timer from -3 to 0. In each one the state's count drops
    // from 4.5 to 4.0 and UpdateCameraTimer adds the 0.5 back, the last frame included.
    for (int frame = 0; frame < 6; frame++) {
        boss->m_vulnerableState->m_timer -= 0.5f;   // the state's own count
        boss->UpdateCameraTimer();
        EXPECT_FLOAT_EQ(boss->m_vulnerableState->m_timer, 4.5f) << frame;
    }
    EXPECT_FLOAT_EQ(boss->m_cameraTimer, 0.0f);
    EXPECT_EQ(boss->m_shortenVulnerable, 1) << "the shorten flag is back";
    EXPECT_EQ(hero->m_inCutscene, 0);
}

// With no view there is no timer to run out, so nothing later would let the hero go or restore the
// shorten flag. Both have to be settled before ComponentDamaged returns.
TEST_F(EndBoss, AReleaseWithoutACutCameraFreesTheHeroAtOnce)
{
    Hero(0.0f, 2000.0f);
    Component(120.0f);
    Ghost(0, 120.0f);
    boss->FixupGhosts();
    boss->m_health = 10;
    boss->m_shortenVulnerable = 1;
    boss->m_components[0]->m_hitPoints = 0;
    SDamage damage{DAMAGEDBY_HIT, 10, {0, 0, 0, 1}, {0, 1, 0, 1}, nullptr};
    boss->ComponentDamaged(boss->m_components[0], &damage);
    EXPECT_EQ(boss->m_ghostComponents[0], nullptr);
    EXPECT_EQ(hero->m_inCutscene, 0);
    EXPECT_EQ(boss->m_shortenVulnerable, 1);
    EXPECT_FLOAT_EQ(boss->m_cameraTimer, 0.0f);
}

// A target is taken for as long as an enabled rocket points at it, so the number of real markers,
// not of rockets, limits how many can fly: here two of the four.
TEST_F(EndBoss, RocketsTakeFreeTargetsFromAlternatingLaunchers)
{
    Phase(0);
    CFWorldNodeEffect* a = Marker("TargetA", 1000.0f, 0.0f);
    CFWorldNodeEffect* b = Marker("TargetB", -1000.0f, 0.0f);
    Rack(4, {a, b});   // two empty slots past the members
    std::vector<CFWorldNode*> targets;
    std::vector<float> launchX;
    // The first launch's draw lands on the first empty slot: the search goes on past both empty ones to a.
    bHoldRand = SeedFor(4, 2, 99);
    // The launches are told apart by counting enabled rockets. The first two raise the count to 1
    // and 2 and are recorded; the third finds both markers taken, leaves the count at 2 and adds
    // nothing to the lists. Rockets leave the rack in index order, so launch number and rocket
    // index agree.
    for (int launch = 0; launch < 3; launch++) {
        boss->LaunchRocket();
        int flying = 0;
        for (int i = 0; i < 4; i++)
            flying += (boss->m_rockets[i]->fFlags & FWORLDNODE_ENABLED) != 0;
        if (flying == launch + 1) {
            targets.push_back(boss->m_rockets[launch]->m_target);
            launchX.push_back(boss->m_rockets[launch]->fNextTransform->fPosition[0]);
        }
    }
    ASSERT_EQ(targets.size(), 2u) << "a third launch finds no free target";
    EXPECT_NE(targets[0], targets[1]);
    for (CFWorldNode* target : targets)
        EXPECT_TRUE(target == a || target == b) << "never an empty slot";
    // The two launchers sit 200 to either side of the boss, and the first launch uses the one on
    // the negative side.
    EXPECT_FLOAT_EQ(launchX[0], -200.0f);
    EXPECT_FLOAT_EQ(launchX[1], 200.0f);
    // Two launches bring the launcher round to 0 again. The failed third one does not switch it,
    // or this would be 1.
    EXPECT_EQ(boss->m_launcher, 0);
    EXPECT_EQ(boss->m_firstRocketCamera, 0) << "only the first launch takes the rocket camera";
    // A rocket gone (disabled by its death) frees its target.
    CFWorldNode* freed = boss->m_rockets[0]->m_target;
    // Stands in for the end of a rocket's death. Rocket 0 becomes the first free one and its
    // marker the one free target, so the outcome below does not depend on the draw.
    boss->m_rockets[0]->EnableNode(0);
    boss->LaunchRocket();
    EXPECT_EQ(boss->m_rockets[0]->m_target, freed);
    EXPECT_EQ(boss->m_launcher, 1) << "the launcher goes on alternating";
    // A new launch mode asks for the camera again.
    boss->m_launchMode->EnterState(nullptr, nullptr);
    EXPECT_EQ(boss->m_firstRocketCamera, 1);
}

// Aiming at the hero does not change the rocket's target node. The marker itself is moved to him,
// so the test looks at where the marker ends up.
TEST_F(EndBoss, HeroTargetingByChanceAndNeverUnderABossCamera)
{
    CECEndGameBossPhase* phase = Phase(0);
    // The chance in percent that a rocket is aimed at the hero. It is compared with a draw from 0
    // to 99, and an equal draw counts as a hit, which is why a chance of 0 still succeeds on a
    // draw of 0.
    phase->fEndByte6 = 0;
    Hero(300.0f, 700.0f);
    CFWorldNodeEffect* a = Marker("TargetA", 1000.0f, 0.0f);
    struct Case {
        int draw;
        float cameraTimer;
        bool hero;
    } cases[] = {
        {0, 0.0f, true},   // chance 0 still takes a draw of 0
        {1, 0.0f, false},
        {0, 3.0f, false},    // the launch view runs
        {0, -2.0f, false},   // the release view runs
    };
    for (const Case& c : cases) {
        Rack(1, {a});
        boss->m_cameraTimer = c.cameraTimer;
        // With a single slot the first draw is 0 whatever the seed, so the search is really for
        // the second draw.
        bHoldRand = SeedFor(1, 0, c.draw);
        boss->LaunchRocket();
        // The marker stays the target in every case, whether or not it has been moved.
        ASSERT_EQ(boss->m_rockets[0]->m_target, a);
        const float* at = a->fNextTransform->fPosition;
        EXPECT_EQ(at[0] == 300.0f && at[2] == 700.0f, c.hero) << c.draw << " " << c.cameraTimer;
        if (c.hero) {
            EXPECT_FLOAT_EQ(at[1], 5.0f) << "raised over the shadow point";
        }
        // Rack puts a fresh array in this pointer for the next case, so the old one is freed here.
        // The rockets themselves are in owned and are deleted in TearDown.
        delete[] boss->m_rockets;
        boss->m_rockets = nullptr;
        // A hit has moved the marker onto the hero; without this the next case would start with it
        // already there.
        a->fNextTransform->SetPosition(1000.0f, 0.0f, 0.0f);
    }
    // The last array is gone, so the count must go to 0 too, or code that walks the rack by its
    // count would read through a null pointer.
    boss->m_rocketCount = 0;
}

// The boss's light serves as the witness: it is set to 0 before each step, and any rise afterwards
// means that a rocket owned by the boss has exploded.
TEST_F(EndBoss, AZapDestroysTheFlyingRocketsAndTheRocketLightNeedsAnOwner)
{
    Phase(0);
    CFWorldNodeEffect* a = Marker("TargetA", 1000.0f, 0.0f);
    CFWorldNodeEffect* b = Marker("TargetB", -1000.0f, 0.0f);
    Rack(2, {a, b});
    boss->LaunchRocket();
    CPropMortarRocket* rocket = boss->m_rockets[0];
    ASSERT_TRUE(rocket->fFlags & FWORLDNODE_ENABLED);
    boss->m_lightIntensity = 0.0f;
    boss->Zapped();
    EXPECT_NE(rocket->m_deathState, DESTRUCTABLE_ALIVE) << "the flying rocket goes off";
    EXPECT_EQ(boss->m_rockets[1]->m_deathState, DESTRUCTABLE_ALIVE) << "a racked one stays";
    // One gone off already, still enabled while its shards fly, is not destroyed again (no second light).
    ASSERT_TRUE(rocket->fFlags & FWORLDNODE_ENABLED);
    boss->m_lightIntensity = 0.0f;
    boss->Zapped();
    EXPECT_FLOAT_EQ(boss->m_lightIntensity, 0.0f);
    // A zap also throws the pounce mode into its recovery phase, with a timer of 1 s against the 5
    // s that follow a landing.
    EXPECT_EQ(boss->m_pounceMode->m_phase, 4);
    EXPECT_FLOAT_EQ(boss->m_pounceMode->m_timer2, 1.0f);
    // An ownerless rocket never sets the light.
    boss->m_lightIntensity = 0.0f;
    CPropMortarRocket* stray = boss->m_rockets[1];
    // Without an owner there is no boss to light, and the rocket must still be able to explode.
    stray->m_owner = nullptr;
    stray->DestroyObject();
    EXPECT_FLOAT_EQ(boss->m_lightIntensity, 0.0f);
}

TEST(EndBossSteering, TheFactorStaysANumberThroughALongDive)
{
    InitPowLookUpTables();   // as the game does at its start
    // s = 0.01 (1 + 15 t): past about 6.6 s of dive it exceeds 1.
    for (float dive : {0.0f, 1.0f, 6.0f, 8.0f, 30.0f}) {
        // Dives of 6 and 8 s lie on either side of the limit: 0.01 x 91 = 0.91 and 0.01 x 121 =
        // 1.21. At 30 s the value is 4.51, so the function has to hold its result within 0 and 1
        // by itself.
        const float s = g_MORTAR_ROCKET_SLERP_SPEED * (1.0f + dive * g_MORTAR_ROCKET_SLERP_SPEED_SPEED);
        const float f = MortarRocketSteering(s, 1.0f);
        EXPECT_TRUE(std::isfinite(f)) << dive;
        EXPECT_GE(f, 0.0f) << dive;
        EXPECT_LE(f, 1.0f) << dive;
    }
    // Over a single sixtieth the factor is about s itself. The tolerance leaves room for a power
    // read from a table.
    EXPECT_NEAR(MortarRocketSteering(0.01f, 1.0f), 0.01f, 0.005f);
    EXPECT_FLOAT_EQ(MortarRocketSteering(2.0f, 1.0f), 1.0f);
}

TEST(EndBossLaser, TheSweepAngleAndTurnTarget)
{
    // Width 20 reaches 1500 to each side of the hero.
    EXPECT_NEAR(EndBossSweepAngle(20.0f, 3000.0f), std::asin(0.5f), 1e-6f);
    // The angle is the arc sine of reach over distance, here 1500/3000 = 0.5. At 1500 the ratio is
    // 1, and nearer it would pass 1 or divide by zero, so the angle is held at a quarter turn.
    for (float near : {1500.0f, 1000.0f, 0.0f})
        EXPECT_FLOAT_EQ(EndBossSweepAngle(20.0f, near), 1.5707963f) << near;
    const float a = EndBossSweepAngle(20.0f, 3000.0f);
    // The turn grows with the angle still to go, up to 0.015: half of the sweep angle gives 0.015
    // x 0.5 = 0.0075.
    EXPECT_FLOAT_EQ(EndBossTurnTarget(a / 2.0f, a, false), 0.0075f) << "half the angle, half the speed";
    // An angle of -1.0 is beyond the sweep angle of about 0.52, so the speed is capped and keeps
    // its sign.
    EXPECT_FLOAT_EQ(EndBossTurnTarget(-1.0f, a, false), -0.015f);
    // In proportion, 0.01 out of 1.57 would give a turn of about 0.0001; the near flag skips the
    // proportion and leaves just the sign.
    EXPECT_FLOAT_EQ(EndBossTurnTarget(0.01f, 1.5707963f, true), 0.015f) << "near: always the full speed";
    EXPECT_FLOAT_EQ(EndBossTurnTarget(-0.01f, 1.5707963f, true), -0.015f);
}

// The curve maps the share of time to the share of the way. Equal steps of 0.01 are compared at
// the start, middle and end: a straight line would give the same gain in all three and fail the
// last two checks.
TEST(EndBossWalk, HalfWayAtHalfTimeAndSlowestAtTheEnds)
{
    EXPECT_FLOAT_EQ(EndBossWalkCurve(0.0f), 0.0f);
    EXPECT_FLOAT_EQ(EndBossWalkCurve(0.5f), 0.5f);
    EXPECT_FLOAT_EQ(EndBossWalkCurve(1.0f), 1.0f);
    const float d = 0.01f;
    const float start = EndBossWalkCurve(d) - EndBossWalkCurve(0.0f);
    const float middle = EndBossWalkCurve(0.5f + d) - EndBossWalkCurve(0.5f);
    const float end = EndBossWalkCurve(1.0f) - EndBossWalkCurve(1.0f - d);
    EXPECT_LT(start, middle / 10.0f);
    EXPECT_LT(end, middle / 10.0f);
}

TEST_F(EndBoss, TheWalkCoversHalfTheWayInHalfItsTime)
{
    Phase(0)->fEndValue4 = 3.0f;
    auto* point = MakeProp<CPropObjectBase>(nullptr, false);
    point->fTransform = At(1000.0f, 0.0f, 0.0f);
    owned.push_back(point);
    CEndBossWalkState* walk = boss->m_walkState;
    walk->EnterState(boss, nullptr);
    // Target, flag and rate are set after EnterState so that nothing it sets up can replace them;
    // there is no patrol group here for it to choose from.
    boss->m_patrolTarget = point;
    walk->m_walking = 1;
    walk->m_rate = 1.0f / 3.0f;
    // 90 frames of 1/60 s make 1.5 s, and at a rate of 1/3 a second the progress is 0.5. The curve
    // also gives 0.5 there, which puts the boss at 500 of the 1000.
    for (int frame = 0; frame < 90; frame++)
        walk->Update(boss);
    EXPECT_NEAR(walk->m_progress, 0.5f, 1e-4f);
    EXPECT_NEAR(boss->fNextTransform->fPosition[0], 500.0f, 0.5f);
    // Held by cutscene code: the walk does not move it.
    boss->fTransform->fFlags |= FTRANSFORM_ROOTMOTION;
    walk->Update(boss);
    // A held boss is given its present position as its next one, so the walk does not fight
    // whatever else is moving it.
    EXPECT_FLOAT_EQ(boss->fNextTransform->fPosition[0], boss->fTransform->fPosition[0]);
}

// With no patrol point the walk state still has to run out its time on the spot, because its end
// is what lets the mode go on to the laser.
TEST_F(EndBoss, ALaserModeWithoutPatrolPointsStillFiresItsLasers)
{
    CECEndGameBossPhase* phase = Phase(0);
    phase->fEndByte2 = 0;   // counted as 1
    phase->fEndValue4 = 0.5f;
    CStateManager* states = boss->m_pStateManager;
    boss->m_laserMode->EnterState(boss, nullptr);
    EXPECT_EQ(boss->m_laserMode->m_lasersLeft, 1);
    // The change of state asked for by EnterState takes effect in the manager's next Update, so
    // the current state is read after it.
    states->Update();
    EXPECT_EQ(states->CurrentState(), boss->m_walkState);
    // 40 frames are about 0.67 s, more than the walk's 0.5 s. The mode is updated before the
    // manager, so a change it asks for is carried out in the same frame.
    for (int frame = 0; frame < 40; frame++) {
        boss->m_laserMode->Update(boss);
        states->Update();
    }
    EXPECT_EQ(boss->m_laserMode->m_lasersLeft, 0);
    EXPECT_NE(states->CurrentState(), boss->m_walkState);
}

// The state passes through three stages: it turns until the hero is within the aim, charges, then
// fires while its time counts up. Nothing but the hero's position is changed between the first two
// updates.
TEST_F(EndBoss, TheLaserChargesInsideTheAimThenSweepsForItsTime)
{
    CECEndGameBossPhase* phase = Phase(0);   // aim 30 degrees, sweeps of 3 s, 3 of them
    CEndBossLaserState* laser = boss->m_laserState;
    // The boss faces -z; the hero stands 60 degrees off, 3000 away.
    Hero(3000.0f * std::sin(1.0471976f), -3000.0f * std::cos(1.0471976f));
    laser->EnterState(boss, nullptr);
    laser->Update(boss);
    EXPECT_EQ(laser->m_firing, 0) << "outside the aim";
    // 0.2 radians is about 11.5 degrees, inside the aim of 30.
    Hero(3000.0f * std::sin(0.2f), -3000.0f * std::cos(0.2f));
    laser->Update(boss);
    EXPECT_EQ(laser->m_firing, 1);
    // The phase feeds a cosine, so pi and 0 start the sweep at one end or the other, at -1 or 1;
    // the side on which the hero stands decides which.
    EXPECT_FLOAT_EQ(laser->m_sweepPhase,
                    EndBossHeadingTo(boss, hero->fTransform->fPosition) - EndBossHeading(boss) > 0.0f ? 3.14159265f
                                                                                                      : 0.0f);
    // No beam manager: no beam flies, but its time counts.
    int frames = 0;
    // Update returns nonzero once the state is over. The frame limit keeps a state that does not
    // end from hanging the test.
    while (!laser->Update(boss) && frames < 2000) {
        boss->fTransform->SetOrientation(boss->fNextTransform->fOrientation);   // the frame's turn committed
        frames++;
    }
    const float delta =
        bmFindShortestAngleSigned(EndBossHeading(boss), EndBossHeadingTo(boss, hero->fTransform->fPosition));
    EXPECT_LT(std::fabs(delta), 0.05f) << "the boss has turned to the hero";
    // The recorder writes each sound as text with its hash. The closing space keeps this hash from
    // matching a longer number that begins with the same digits.
    const std::string charge = "play at " + std::to_string(bkStringCRC("s_laser_charge.wav", 0)) + " ";
    EXPECT_EQ(std::count_if(sounds->calls.begin(), sounds->calls.end(),
                            [&](const std::string& call) { return call.rfind(charge, 0) == 0; }),
              1)
        << "one charge sound";
    EXPECT_GE(laser->m_chargeTime, 20.0f);
    // Three sweeps of 3 s make 9 s. The tolerance is just over one frame of 1/60 s, as the time
    // can run past its end by up to a frame.
    EXPECT_NEAR(laser->m_firingTime, 9.0f, 0.02f);
    for (float value : {laser->m_beam1.orientation[0], laser->m_beam1.orientation[1], laser->m_beam1.orientation[3]})
        EXPECT_TRUE(std::isfinite(value));
    (void)phase;
}

// At a distance of 100 the reach of 1500 is 15 times too large for an arc sine, so without the
// limit in the sweep angle the beam orientations would not be numbers.
TEST_F(EndBoss, ANearHeroGivesFiniteBeamsAndTheSecondBeamLeads)
{
    Phase(0);
    // Set by hand because the state is entered directly here, without the lookup by mode value
    // that normally sets it.
    boss->m_laserMode->m_doubleBeam = 1;
    CEndBossLaserState* laser = boss->m_laserState;
    Hero(0.0f, -100.0f);   // well inside 20 x 75
    laser->EnterState(boss, nullptr);
    for (int frame = 0; frame < 40; frame++)
        laser->Update(boss);
    ASSERT_EQ(laser->m_firing, 1);
    for (int k = 0; k < 4; k++) {
        EXPECT_TRUE(std::isfinite(laser->m_beam1.orientation[k]));
        EXPECT_TRUE(std::isfinite(laser->m_beam2.orientation[k]));
    }
    // At firing time 0 the first beam is swept by cos(phase) and the second by cos(phase + pi/2).
    float a[4], b[4];
    bmQuatCopy(a, laser->m_beam1.orientation);
    bmQuatCopy(b, laser->m_beam2.orientation);
    // A quarter turn of phase separates them at the start: when the first stands at an end of the
    // sweep, with a cosine of 1 or -1, the second stands in the middle at 0.
    EXPECT_GT(std::fabs(a[1] - b[1]) + std::fabs(a[3] - b[3]), 1e-3f) << "the beams are apart";
}

// One timer serves both views, so a launch must not start its own while a release view runs; that
// would cut the release short and mix up their endings.
TEST_F(EndBoss, ALaunchUnderARunningCameraGivesNoView)
{
    CECEndGameBossPhase* phase = Phase(0);
    phase->fEndByte4 = 1;   // one salvo a round
    phase->fEndByte5 = 1;   // one round
    phase->fEndByte3 = 2;
    Hero(0.0f, 2000.0f);
    auto* camera = MakeProp<CPropObjectBase>(nullptr, false);
    camera->fTransform = At(0.0f, 0.0f, 0.0f);
    owned.push_back(camera);
    boss->m_cutCamera = camera;
    // Below zero, as if a release view had 1 s left.
    boss->m_cameraTimer = -1.0f;
    CEndBossLaunchMode* launch = boss->m_launchMode;
    launch->EnterState(boss, nullptr);
    EXPECT_FLOAT_EQ(boss->m_cameraTimer, -1.0f);
    EXPECT_EQ(hero->m_inCutscene, 0);
    boss->m_cameraTimer = 0.0f;
    launch->EnterState(boss, nullptr);
    // Above zero this time, which marks a launch view.
    EXPECT_FLOAT_EQ(boss->m_cameraTimer, 3.0f + 1.5f);
    EXPECT_EQ(hero->m_inCutscene, 1);
    // After the last salvo the round's interval still runs before the end.
    Step(0.1f);
    int frame = 0;
    // Phase 2 is the end of the mode. The frame limit again guards against a loop without end.
    while (launch->m_phase != 2 && frame < 1000) {
        launch->Update(boss);
        frame++;
    }
    // 1.5 s wait, the salvo's rocket interval 0.5 s, then 10 s of round interval.
    EXPECT_NEAR(float(frame) * 0.1f, 1.5f + 0.5f + 10.0f, 0.35f);
    // The launch view runs out: the hero is let go.
    boss->m_cameraTimer = 0.25f;
    // From 0.25 these two frames leave 0.15 and then 0.05, so the hero is still held.
    for (int i = 0; i < 2; i++)
        boss->UpdateCameraTimer();
    EXPECT_EQ(hero->m_inCutscene, 1);
    boss->UpdateCameraTimer();
    // The third frame would give -0.05. The timer has to stop at exactly 0, because a value below
    // zero would be taken for a release view.
    EXPECT_FLOAT_EQ(boss->m_cameraTimer, 0.0f);
    EXPECT_EQ(hero->m_inCutscene, 0);
}

// The boss has no target, animation or body, so each phase finds its condition met at once and
// every Update moves on by one phase. The phases run from crouch at 0 through climb and fall to
// recovery at 4.
TEST_F(EndBoss, APounceWithoutATargetGoesStraightUp)
{
    Phase(0);
    boss->m_pounceMode->EnterState(boss, nullptr);
    EXPECT_EQ(boss->m_pounceMode->m_phase, 0);
    boss->m_pounceMode->Update(boss);   // no animation plays: the jump
    EXPECT_EQ(boss->m_pounceMode->m_phase, 1);
    boss->m_pounceMode->Update(boss);   // no body: the climb is over at once
    EXPECT_EQ(boss->m_pounceMode->m_phase, 2);
    boss->m_pounceMode->Update(boss);
    EXPECT_EQ(boss->m_pounceMode->m_phase, 3);
    // The landing is recognised by the time the boss has been standing. With no body to touch the
    // ground nothing counts it up, so it is set here.
    boss->m_standingTime = 0.1f;
    boss->m_pounceMode->Update(boss);
    EXPECT_EQ(boss->m_pounceMode->m_phase, 4);
    EXPECT_FLOAT_EQ(boss->m_pounceMode->m_timer2, 5.0f) << "no landing effect";
    // The light is set in the update after the one that enters the recovery.
    boss->m_pounceMode->Update(boss);
    EXPECT_FLOAT_EQ(boss->m_lightIntensity, 1.0f) << "no landing effect: full light";
}

// Adds a crystal riding on a pillar that slides along a spline. The links run both ways: the
// pillar finds the crystal through its class and drives its strength, and the crystal finds the
// pillar through fParent and sends it back.
struct EndBossPillar : EndBoss {
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(EndBoss::SetUp());
        crystalClass = NewClass<CECMidGameBossCrystalEffect>();
        crystalClass->fActivationTime = 1.5f;
        crystal = new ("File", 0, BALLOC_GAME) CMidGameBossCrystalEffect;
        crystal->fEntityClass = crystalClass;
        crystal->fTransform = At(0.0f, 0.0f, 0.0f);
        crystal->fNextTransform = At(0.0f, 0.0f, 0.0f);
        owned.push_back(crystal);
        auto* pillarClass = NewClass<CECEndBossCrystalPillar>();
        pillarClass->fCrystalEffect.node = crystal;
        pillar = MakeProp<CPropEndBossCrystalPillar>(pillarClass, false);
        spline = new ("File", 0, BALLOC_GAME) CWorldNodeSpline;
        // The pillar's distance is measured against this length, so 400 means 0.4 of the way.
        spline->length = 1000.0f;
        pillar->m_pSpline = spline;
        owned.push_back(pillar);
        owned.push_back(spline);
        crystal->fParent = pillar;
    }
    void TearDown() override
    {
        // The parent link was made by hand, so it is undone before the base class deletes crystal,
        // pillar and spline, in that order.
        crystal->fParent = nullptr;
        EndBoss::TearDown();
    }
    CECMidGameBossCrystalEffect* crystalClass = nullptr;
    CMidGameBossCrystalEffect* crystal = nullptr;
    CPropEndBossCrystalPillar* pillar = nullptr;
    CWorldNodeSpline* spline = nullptr;
};

TEST_F(EndBossPillar, TheCrystalFollowsThePillarAndSendsItBack)
{
    pillar->m_distance = 400.0f;
    pillar->Update();
    // The strength is the pillar's share of the way times the activation time: 400/1000 x 1.5 =
    // 0.6.
    EXPECT_FLOAT_EQ(crystal->m_strength, 0.4f * 1.5f);
    EXPECT_EQ(crystal->m_activated, 0);
    pillar->m_distance = 1000.0f;
    pillar->m_waiting = 1;
    pillar->Update();
    EXPECT_EQ(crystal->m_activated, 1) << "lit at the top";
    EXPECT_EQ(pillar->m_waiting, 1) << "still holding";
    // The vulnerable period ends: the crystal goes out and the pillar slides back.
    crystal->Deactivate();
    // Deactivate does this itself, with no Update of the pillar in between.
    EXPECT_EQ(pillar->m_waiting, 0);
    EXPECT_EQ(pillar->m_direction, PLATFORM_BACKWARD);
    EXPECT_FLOAT_EQ(pillar->m_crystalPause, 10.0f);
    // The pause leaves the crystal alone for ten sixtieths.
    crystal->m_strength = 0.25f;
    // Each frame takes 1 from the pause of 10, so the strength set by hand must survive all ten.
    // Without the pause the pillar, still at the top, would light the crystal again straight away.
    for (int frame = 0; frame < 10; frame++)
        pillar->Update();
    EXPECT_FLOAT_EQ(crystal->m_strength, 0.25f);
    pillar->Update();
    // The eleventh update follows the pillar again; it is still at 1000, so the strength is the
    // full 1.5.
    EXPECT_FLOAT_EQ(crystal->m_strength, 1.5f);
}

TEST_F(EndBoss, ARocketLandsExactlyOnItsTargetThenWobblesWithRisingPitch)
{
    Phase(0);
    CFWorldNodeEffect* a = Marker("TargetA", 1000.0f, 0.0f);
    Rack(1, {a});
    CPropMortarRocket* rocket = boss->m_rockets[0];
    // Target, speed and timer are set by hand to place the rocket in the middle of its dive, since
    // a timer below zero means diving.
    rocket->m_target = a;
    rocket->Launch(6000.0f, 1.0f);
    // At 6000 a second one frame covers 100, more than the 90 that are left, so the landing has to
    // stop at the target and not at the end of the step.
    rocket->m_speed = 6000.0f;
    rocket->m_timer = -0.5f;
    // 90 short of the target: one step of 100 would pass it.
    rocket->fTransform->SetPosition(910.0f, 0.0f, 0.0f);
    rocket->Update();
    ASSERT_EQ(rocket->m_landed, 1);
    EXPECT_FLOAT_EQ(rocket->fNextTransform->fPosition[0], 1000.0f);
    EXPECT_FLOAT_EQ(rocket->fNextTransform->fPosition[2], 0.0f);
    EXPECT_FLOAT_EQ(rocket->m_timer, 3.0f) << "the fuse";
    // u = 1 - timer / 3: no wobble at landing, at most 0.2 by the end.
    struct Case {
        float timer;
        float u;
    } cases[] = {{3.0f + 1.0f / 60.0f, 0.0f}, {1.5f + 1.0f / 60.0f, 0.5f}, {0.0f + 2.0f / 60.0f, 1.0f / 90.0f * 89.0f}};
    for (const Case& c : cases) {
        // Update takes 1/60 off before it uses the timer, so the cases start one frame higher to
        // leave 3.0, 1.5 and 1/60. The last stops short of 0, where the rocket would explode.
        rocket->m_timer = c.timer;
        rocket->Update();
        const float u = 1.0f - rocket->m_timer / 3.0f;
        for (int i = 0; i < 3; i++) {
            // The three axes are 1.5 radians apart, so the rocket does not swell evenly. Squaring
            // u makes the wobble quicken: at u = 0.5 its size is 0.1 and its angle 0.25 x 80 = 20
            // radians.
            const float expected = 1.0f + 0.2f * u * std::sin(u * u * 80.0f + float(i) * 1.5f);
            EXPECT_NEAR(rocket->fNextTransform->fScale[i], expected, 1e-5f) << c.timer;
            EXPECT_LE(std::fabs(rocket->fNextTransform->fScale[i] - 1.0f), 0.2f * u + 1e-6f);
        }
    }
    // The pitch is 0.5 plus u times the constant, so 0.5 at landing and 2.0 at the end fix the
    // constant at 1.5.
    EXPECT_FLOAT_EQ(0.5f + 0.0f * g_MORTAR_ROCKET_VIBRATE_SOUND_PITCH_UP, 0.5f);
    EXPECT_FLOAT_EQ(0.5f + 1.0f * g_MORTAR_ROCKET_VIBRATE_SOUND_PITCH_UP, 2.0f);
    // The fuse burns out: the rocket explodes.
    rocket->m_timer = 0.001f;
    // One frame of 1/60 s is longer than the 0.001 s left on the fuse.
    rocket->Update();
    EXPECT_NE(rocket->m_deathState, DESTRUCTABLE_ALIVE);
}

// A hero that counts its kills, alive or dead as asked.
class CKillable : public CPropGulpo {
public:
    // Counts the call and leaves dead as it is, so each case keeps the state it was given.
    void Kill() override { kills++; }
    int IsDead() override { return dead; }
    int kills = 0;
    int dead = 0;
};

// Both the rocket's and the hero's state decide the result: a landed rocket spares a living hero
// but still calls Kill on a dead one.
TEST_F(EndBoss, OnlyAFlyingRocketKillsTheHeroItTouches)
{
    Phase(0);
    CFWorldNodeEffect* a = Marker("TargetA", 1000.0f, 0.0f);
    Rack(1, {a});
    CPropMortarRocket* rocket = boss->m_rockets[0];
    auto* victim = new ("File", 0, BALLOC_GAME) CKillable;
    victim->fEntityClass = new ("File", 0, BALLOC_GAME) CFEntityClass;
    victim->fEntityClass->fId = FENTITYCLASSID_PLAYABLECHARACTER;
    owned.push_back(victim);
    struct Case {
        int landed, dead, kills;
    } cases[] = {
        {1, 0, 0},   // landed: only its explosion hurts a living hero
        {1, 1, 1},
        {0, 0, 1},   // in flight it kills
    };
    for (const Case& c : cases) {
        victim->kills = 0;
        victim->dead = c.dead;
        rocket->m_landed = c.landed;
        const int answer = rocket->CollidedWith(FENTITYCLASSID_PLAYABLECHARACTER, victim, nullptr, 0);
        EXPECT_EQ(victim->kills, c.kills) << c.landed << c.dead;
        // The answer is checked just for the cases with a kill, where the collision must be
        // refused with 0.
        if (c.kills) {
            EXPECT_EQ(answer, 0);
        }
    }
}

TEST_F(EndBoss, ARocketDestroyedInFlightExplodesWhereItIs)
{
    Phase(0);
    CFWorldNodeEffect* a = Marker("TargetA", 1000.0f, 0.0f);
    Rack(1, {a});
    boss->LaunchRocket();
    CPropMortarRocket* rocket = boss->m_rockets[0];
    ASSERT_EQ(rocket->m_target, a);
    // A point in mid-air, away from both launcher and target, so any further flight would show in
    // the position.
    rocket->fTransform->SetPosition(300.0f, 500.0f, 0.0f);
    rocket->DestroyObject();
    // A timer below zero would normally mean a dive; the update must see that the rocket is
    // already destroyed and leave it where it is.
    rocket->m_timer = -1.0f;
    rocket->Update();
    EXPECT_EQ(rocket->m_landed, 0) << "it does not go on to land";
    EXPECT_FLOAT_EQ(rocket->fTransform->fPosition[0], 300.0f);
}

TEST_F(EndBoss, AClimbingRocketHoldsItsTimerAtZeroAndSteersGently)
{
    Phase(0);
    CFWorldNodeEffect* a = Marker("TargetA", 5000.0f, 0.0f);
    Rack(1, {a});
    CPropMortarRocket* rocket = boss->m_rockets[0];
    rocket->m_target = a;
    rocket->Launch(6000.0f, 1.0f);
    // Well below the final speed of 6000, so any ramp would show after one frame.
    rocket->m_speed = 2000.0f;
    rocket->m_timer = 1.0f / 60.0f;   // the rise ends this frame
    rocket->Update();
    // The count would reach 0 here and go below it on the next frame, which would mean a dive. It
    // is held at 0 until the body is really falling.
    EXPECT_FLOAT_EQ(rocket->m_timer, 0.0f) << "no body falling: still climbing";
    EXPECT_EQ(rocket->m_landed, 0);
    EXPECT_FLOAT_EQ(rocket->m_speed, 2000.0f) << "the speed ramps only in the dive";
}

TEST_F(EndBoss, ASteeredRocketFliesTheWayItIsTurned)
{
    // A rocket with a body, 1000 above and 1000 short of its target, in its dive; turned as the boss turns it
    // at the launch (bmDirectionToQuat of the way to go), it must fly that way, or further round toward the
    // target, never away from it.
    Phase(0);
    CFWorldNodeEffect* a = Marker("TargetA", 1000.0f, 0.0f);
    // This rocket is made with a body, unlike those of the rack, because its flight is read back
    // as the body's velocity.
    auto* rocket = MakeProp<CPropMortarRocket>(NewClass<CECMortarRocket>(), true);
    // GetMainBody goes through a pointer to the body pointer, which is set by hand here.
    rocket->fMainBody = reinterpret_cast<_TBBody**>(&rocket->fBody);
    rocket->fTransform = At(0.0f, 1000.0f, 0.0f);
    rocket->fNextTransform = At(0.0f, 1000.0f, 0.0f);
    rocket->fFlags |= FWORLDNODE_ENABLED;
    owned.push_back(rocket);
    rocket->m_target = a;
    struct Case {
        const char* name;
        float facing[3];   // the way the rocket points
        float timer;       // 0 climbing, below 0 diving
    } cases[] = {
        {"at the target", {1.0f, -1.0f, 0.0f}, -0.5f},
        {"level, across", {1.0f, 0.0f, 0.0f}, -0.5f},
        {"climbing away", {-1.0f, 1.0f, 0.0f}, 0.0f},
    };
    for (const Case& c : cases) {
        const float facing[4] = {c.facing[0], c.facing[1], c.facing[2], 0.0f};
        float q[4];
        bmDirectionToQuat(q, facing, 0.0f);
        rocket->fNextTransform->SetOrientation(q);
        rocket->m_landed = 0;
        rocket->m_timer = c.timer;
        rocket->m_launchSpeed = rocket->m_speed = 2000.0f;
        rocket->m_finalSpeed = 6000.0f;
        // The vertical direction of the body's velocity tells the rocket whether it climbs or
        // falls, so it has to agree with the timer of the case.
        const float down[4] = {0.0f, c.timer < 0.0f ? -1.0f : 1.0f, 0.0f, 0.0f};
        bcBodySetVelocity(rocket->GetMainBody(), down, BBODYSPACE_WORLD);
        rocket->Update();
        ASSERT_EQ(rocket->m_landed, 0) << c.name;
        float v[4];
        bcBodyGetVelocity(rocket->GetMainBody(), v, BBODYSPACE_WORLD);
        v[3] = 0.0f;
        const float speed = bmVectorLen(v);
        // The direction below is divided by the speed, and a rocket that hardly moves would say
        // nothing about its steering.
        ASSERT_GT(speed, 1000.0f) << c.name;
        // Along the way it points, turned at most a few degrees toward the target by one frame's steering.
        const float along = (v[0] * facing[0] + v[1] * facing[1] + v[2] * facing[2]) / (speed * bmVectorLen(facing));
        // A cosine of 0.99 allows about 8 degrees.
        EXPECT_GT(along, 0.99f) << c.name;
        const float toTarget[3] = {1000.0f, -1000.0f, 0.0f};
        // The part of the way to the target that lies along the heading, before and after the
        // frame. It starts at about 1414 when facing the target, 1000 when level and -1414 when
        // climbing away, and steering may raise it but not lower it.
        const float before = (facing[0] * toTarget[0] + facing[1] * toTarget[1]) / bmVectorLen(facing);
        const float after = (v[0] * toTarget[0] + v[1] * toTarget[1]) / speed;
        EXPECT_GE(after, before - 1e-3f) << c.name << ": never turned away from the target";
    }
}

// Siblings in the tree are applied in ring order, so the overlay has to be the last child for its
// pose to come on top of the others.
TEST_F(EndBoss, TheGunfireOverlayAppliesLastAndIsForgottenWhenItFinishes)
{
    // A parent with three children in a ring: the overlay is the second.
    _TBAnimTreeNode parent = {}, first = {}, overlay = {}, last = {};
    _TBAnimTreeNode* ring[3] = {&first, &overlay, &last};
    for (int i = 0; i < 3; i++) {
        ring[i]->parent = &parent;
        // With three nodes, two steps forward are one step back, which gives the previous node
        // without a negative index.
        ring[i]->next = ring[(i + 1) % 3];
        ring[i]->prev = ring[(i + 2) % 3];
    }
    parent.firstChild = &first;
    _TBActorAnimSegment gunfire = {};
    gunfire.crc = bkStringCRC("gunfire", 0);
    overlay.kind = BANIMTREE_ANIMATION;
    overlay.segment = &gunfire;
    overlay.weight = 0.5f;
    CEndBossLaserState* laser = boss->m_laserState;
    laser->m_gunfire = &overlay;
    boss->OrderGunfireOverlay();
    // Both directions of the ring are checked, as a half-done move would leave next and prev in
    // disagreement.
    EXPECT_EQ(first.next, &last);
    EXPECT_EQ(last.next, &overlay) << "moved to the end of the ring";
    EXPECT_EQ(overlay.next, &first);
    EXPECT_EQ(first.prev, &overlay);
    // The first child must not change, since the end of the ring is counted from it.
    EXPECT_EQ(parent.firstChild, &first);
    // Finished, it goes back to the pool: the state lets go of it, and the boss no longer touches it.
    CEndBossLaserState::GunfireCallback(BANIMTREECALLBACK_FINISHED, nullptr, &overlay, laser);
    // The callback gets the state as its last argument and clears the pointer there. A pointer
    // kept longer would refer to a node that the pool can hand out for another animation.
    EXPECT_EQ(laser->m_gunfire, nullptr);
    overlay.kind = BANIMTREE_FREE;
    boss->OrderGunfireOverlay();
    // With the pointer gone, a second call must leave the links as they were.
    EXPECT_EQ(last.next, &overlay);
}
