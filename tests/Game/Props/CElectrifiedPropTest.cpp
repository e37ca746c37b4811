// The electrified hazard's per-child records over children made in code: a
// fence prop with trigger planes or with "lecky" actor nodes, and a trigger
// box. The grid's quadrants, bolts and warnings kept apart and on their
// pattern's lines, the phases showing their effects, the trigger box's
// shock, planes carried with a moving prop, and designer data the grid
// cannot hold: disabled with its text, or cut and reported, and never
// drawing for ever.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "Game/Props/PlatformTestEnv.h"
#include "GameSchema/fEntityClasses.h"
#include "Props/CElectrifiedProp.h"
#include "bActor/bActorTypes.h"
#include "bKernel/bString.h"
#include "bMaths/bMathsScalar.h"
#include "feCore/CFActorResource.h"
#include "feCore/CFSystem.h"
#include "frRuntime/CFWorldNodeElectricityEffect.h"
#include "frRuntime/CFWorldNodeTrigger.h"

namespace {

struct PlaneLayout {
    int32_t pattern;
    uint32_t columns, rows, bolts, warnings;
};

struct ElectrifiedRecords : PlatformTest {
    void TearDown() override
    {
        characters->m_pCurrentCharacter = nullptr;
        ForgetActors();
        delete hazard;   // and every node under it
        delete walker;
        if (actor)
            actor->fInstance = nullptr;
        delete actor;
        PlatformTest::TearDown();
    }
    // The props let go of the actor (the fixture owns it).
    void ForgetActors()
    {
        for (CFWorldNodeProp* prop : actorProps)
            prop->fActorResource = nullptr;
        actorProps.clear();
    }
    // The fences' actor, made loaded with a root node only when first asked for.
    CFActorResource* Actor()
    {
        if (!actor) {
            actor = new ("File", 0, BALLOC_GAME) CFActorResource(0u, "fence", 0, 0);
            ActorNodes({});
            actor->fInstance = &instance;
        }
        return actor;
    }
    // The fences' actor has nodes of these names (none: only a root of another name).
    void ActorNodes(const std::vector<const char*>& names)
    {
        const std::vector<const char*> list = names.empty() ? std::vector<const char*>{"root"} : names;
        for (size_t i = 0; i < list.size(); i++) {
            actorNodes[i] = {};
            actorNodes[i].crc = bkStringCRC(list[i], 0);
            actorNodes[i].next = &actorNodes[(i + 1) % list.size()];
        }
        instance.nodes = &actorNodes[0];
    }
    static void Link(CFWorldNode* parent, const std::vector<CFWorldNode*>& kids)
    {
        for (size_t i = 0; i < kids.size(); i++) {
            kids[i]->fParent = parent;
            kids[i]->fNextSibling = kids[(i + 1) % kids.size()];
            kids[i]->fPrevSibling = kids[(i + kids.size() - 1) % kids.size()];
        }
        parent->fFirstChild = kids.empty() ? nullptr : kids[0];
    }
    // A 200 x 100 plane in the fence's XY plane (normal +z) at the height.
    static CFWorldNodeTriggerPlane* Plane(const PlaneLayout& layout, float y = 0.0f, const char* name = "Plane")
    {
        auto* plane = new ("File", 0, BALLOC_GAME) CFWorldNodeTriggerPlane;
        auto* ec = NewClass<CECElectrifiedTriggerPlane>();
        ec->fNodePattern = layout.pattern;
        ec->fColumns = layout.columns;
        ec->fRows = layout.rows;
        ec->fDangerousBolts = layout.bolts;
        ec->fWarningEffects = layout.warnings;
        plane->fEntityClass = ec;
        bkStringNPrintf(plane->fName, sizeof plane->fName, "%s", name);
        plane->width = 200.0f;
        plane->height = 100.0f;
        plane->axis = FTRIGGERPLANE_XY;
        plane->InitNode();
        plane->fTransform->SetPosition(0.0f, y, 0.0f);
        return plane;
    }
    // A fence prop at the origin over the planes.
    CPropObjectBase* Fence(const std::vector<CFWorldNode*>& planes)
    {
        auto* fence = MakeProp<CPropObjectBase>(NewClass<CECDestructableObject>(), false);
        bkStringNPrintf(fence->fName, sizeof fence->fName, "%s", "Fence");
        fence->InitNode();
        Link(fence, planes);
        fence->fActorResource = Actor();
        actorProps.push_back(fence);
        return fence;
    }
    // The hazard over the children with both templates, through its fix-up; dangerous and warning counts
    // are its class's per-actor counts.
    CElectrifiedObject* Hazard(std::vector<CFWorldNode*> kids, int dangerous = 1, int warning = 1,
                               float startPercent = 0.0f)
    {
        hazard = new ("File", 0, BALLOC_GAME) CElectrifiedObject;
        auto* ec = NewClass<CECElectrifiedObject>();
        ec->fStartPercent = startPercent;
        ec->fDangerousEffects = int8_t(dangerous);
        ec->fWarningEffects = int8_t(warning);
        hazard->fEntityClass = ec;
        bkStringNPrintf(hazard->fName, sizeof hazard->fName, "%s", "Hazard");
        bolt = new ("File", 0, BALLOC_GAME) CFWorldNodeElectricityEffect;
        bolt->fEntityClass = new ("File", 0, BALLOC_GAME) CFEntityClass;
        bolt->fEntityClass->fId = FENTITYCLASSID_DEFAULTSINGLEELECTRICITYEFFECT;
        crackle = new ("File", 0, BALLOC_GAME) CFWorldNodeEffect;
        crackle->fEntityClass = new ("File", 0, BALLOC_GAME) CFEntityClass;
        crackle->fEntityClass->fId = EFEntityClassId(7);
        crackle->InitNode();
        kids.push_back(bolt);
        kids.push_back(crackle);
        Link(hazard, kids);
        hazard->fFlags |= FWORLDNODE_ENABLED | FWORLDNODE_SHOWN;
        hazard->PostLoadFixup(level, 0);
        return hazard;
    }
    CElectrifiedProp* Record(int i = 0) const { return hazard->m_pProps[size_t(i)]; }
    void Tick(float seconds, int frames = 1)
    {
        CFSystem::deltaTSeconds = seconds;
        for (int i = 0; i < frames; i++) {
            hazard->Update();
            hazard->PostUpdate();
        }
    }
    static bool Shown(const CFWorldNode* node)
    {
        return (node->fFlags & (FWORLDNODE_SHOWN | FWORLDNODE_ENABLED)) == (FWORLDNODE_SHOWN | FWORLDNODE_ENABLED);
    }

    CElectrifiedObject* hazard = nullptr;
    CFWorldNodeElectricityEffect* bolt = nullptr;
    CFWorldNodeEffect* crackle = nullptr;
    CHurtCharacter* walker = nullptr;
    CFActorResource* actor = nullptr;
    _TBActorInstance instance{};
    _TBActorNodeInstance actorNodes[8] = {};
    std::vector<CFWorldNodeProp*> actorProps;
};

TEST_F(ElectrifiedRecords, AThreeByThreeGridPutsTheCentreInEveryQuadrantAndTheEdgesInTwo)
{
    Hazard({Fence({Plane({0, 3, 3, 2, 2})})});
    Tick(0.01f);   // initialises
    const SElectrifiedPlane& plane = Record()->m_planes[0];
    const std::vector<int32_t> expected[4] = {{0, 1, 3, 4}, {1, 2, 4, 5}, {3, 4, 6, 7}, {4, 5, 7, 8}};
    for (int q = 0; q < 4; q++) {
        EXPECT_EQ(plane.quadrants[q], expected[q]) << q;
        EXPECT_EQ(plane.quadrantSizes[q], 4) << q;
    }
    // The grid: u = -100 + 100 c, v = -50 + 50 r in the plane's XY.
    EXPECT_FLOAT_EQ(plane.spawnPoints[0][0], -100.0f);
    EXPECT_FLOAT_EQ(plane.spawnPoints[0][1], -50.0f);
    EXPECT_FLOAT_EQ(plane.spawnPoints[5][0], 100.0f);
    EXPECT_FLOAT_EQ(plane.spawnPoints[5][1], 0.0f);
    EXPECT_FLOAT_EQ(plane.spawnPoints[5][2], 0.0f);
}

TEST_F(ElectrifiedRecords, TheFirstFrameOnlyInitialisesThenThePhasesShowTheirEffects)
{
    CPropObjectBase* fence = Fence({Plane({2, 3, 3, 1, 1})});
    Hazard({fence});
    Tick(0.5f);
    CElectrifiedProp* record = Record();
    EXPECT_TRUE(record->m_initialised);
    EXPECT_EQ(record->m_planes[0].warningNodes[0], -1) << "no countdown ran on the first frame";
    EXPECT_TRUE(Shown(crackle));
    EXPECT_FALSE(Shown(bolt));
    Tick(0.5f);   // the countdown started expired: a warning node is chosen
    EXPECT_GE(record->m_planes[0].warningNodes[0], 0);
    Tick(1.01f);   // 2.01: dangerous
    EXPECT_TRUE(Shown(bolt));
    EXPECT_FALSE(Shown(crackle));
    Tick(3.0f);   // 5.01: off
    EXPECT_FALSE(Shown(bolt));
    EXPECT_FALSE(Shown(crackle));
    Tick(2.0f);   // 7.01: warning again
    EXPECT_TRUE(Shown(crackle));
    // A checkpoint 3 s into the cycle: the bolts show again and the crackles go.
    alignas(4) char buffer[16] = {};
    char* cursor = buffer;
    UtilWriteFloat(&cursor, 3.0f);
    UtilWriteUint32(&cursor, 1u);
    UtilWriteUint32(&cursor, 1u);
    cursor = buffer;
    hazard->LoadNode(&cursor);
    EXPECT_TRUE(Shown(bolt));
    EXPECT_FALSE(Shown(crackle));
}

TEST_F(ElectrifiedRecords, StraightAcrossBoltsRunEdgeToEdgeOnOneRowAndKeepApart)
{
    // 3 x 3, pattern 2: at most 2 bolts and 5 warnings. Each bolt runs from x -100 to x 100 on one row
    // (v -50, 0 or 50) shaken up or down by at most half a row (100 / 3 / 2).
    CPropObjectBase* fence = Fence({Plane({2, 3, 3, 1, 5})});
    Hazard({fence});
    Tick(0.01f);
    CElectrifiedProp* record = Record();
    EXPECT_FALSE(record->m_disabled);
    EXPECT_TRUE(hazard->fFlags & FWORLDNODE_ENABLED);
    bHoldRand = 1234;
    const float halfRow = 100.0f / 3.0f * 0.5f;
    std::set<int> rows;
    for (int frame = 0; frame < 60 * 14; frame++) {
        Tick(1.0f / 60.0f);
        if (hazard->m_phase == ELECTRIFIED_DANGEROUS && record->m_planes[0].boltNodes[0][0] >= 0) {
            const int a = record->m_planes[0].boltNodes[0][0], b = record->m_planes[0].boltNodes[0][1];
            ASSERT_EQ(a % 3, 0);
            ASSERT_EQ(b, a + 2);
            rows.insert(a / 3);
            const float v = -50.0f + 50.0f * float(a / 3);
            for (const CFTransform* end : {bolt->fStartTransform, bolt->fEndTransform}) {
                EXPECT_LE(std::fabs(end->fPosition[1] - v), halfRow);
                EXPECT_FLOAT_EQ(end->fPosition[2], 0.0f);
            }
            EXPECT_FLOAT_EQ(bolt->fStartTransform->fPosition[0], -100.0f);
            EXPECT_FLOAT_EQ(bolt->fEndTransform->fPosition[0], 100.0f);
        }
        const int32_t* warnings = record->m_planes[0].warningNodes;
        for (int i = 0; i < 5; i++) {
            if (warnings[i] < 0)
                continue;
            EXPECT_TRUE(warnings[i] % 3 != 1) << "warnings sit on the left or right column";
            for (int j = i + 1; j < 5; j++)
                EXPECT_NE(warnings[i], warnings[j]);
        }
    }
    EXPECT_EQ(rows.size(), 3u) << "every row is drawn in two cycles";
}

TEST_F(ElectrifiedRecords, BoltsInActorModeRunBetweenAdjacentLeckyNodes)
{
    // The actor has lecky1 to lecky4 and a node of another name: two pairs, so one bolt at most.
    CPropObjectBase* fence = Fence({});
    ActorNodes({"lecky1", "lecky2", "lecky3", "lecky4", "root"});
    actor->fInstance = nullptr;   // not loaded yet
    Hazard({fence}, 1, 3);
    Tick(0.01f);
    EXPECT_FALSE(Record()->m_initialised) << "it waits for the actor";
    actor->fInstance = &instance;
    Tick(0.01f);
    CElectrifiedProp* record = Record();
    ASSERT_TRUE(record->m_initialised);
    EXPECT_EQ(record->m_numActorNodes, 4);
    EXPECT_FALSE(record->m_disabled);
    Tick(2.0f);   // dangerous
    auto* start = dynamic_cast<CFActorNodeTransform*>(bolt->fStartTransform);
    auto* end = dynamic_cast<CFActorNodeTransform*>(bolt->fEndTransform);
    ASSERT_TRUE(start && end);
    const int a = record->m_planes[0].boltNodes[0][0];
    EXPECT_TRUE(a == 0 || a == 2) << a;
    EXPECT_EQ(record->m_planes[0].boltNodes[0][1], a + 1);
    EXPECT_EQ(start->fNodeCrc, actorNodes[a].crc);
    EXPECT_EQ(end->fNodeCrc, actorNodes[a + 1].crc);
    EXPECT_EQ(start->fActor, actor);
    EXPECT_EQ(dynamic_cast<CFActorNodeTransform*>(crackle->fTransform)->fActor, actor);
}

TEST_F(ElectrifiedRecords, ATriggerBoxShocksTheCharacterOnlyWhileDangerousAndWithinTheRadius)
{
    auto* box = new ("File", 0, BALLOC_GAME) CFWorldNodeTriggerBox;
    for (int i = 0; i < 3; i++) {
        box->boxMin[i] = -100.0f;
        box->boxMax[i] = 100.0f;
    }
    box->InitNode();
    box->fTransform->SetPosition(1000.0f, 0.0f, 0.0f);
    Link(box, {Plane({0, 3, 3, 1, 1})});
    Hazard({box});
    walker = new ("File", 0, BALLOC_GAME) CHurtCharacter;   // no body: a radius of 50
    walker->InitNode();
    characters->m_pCurrentCharacter = walker;
    walker->fTransform->SetPosition(1000.0f, 0.0f, 0.0f);
    Tick(0.01f);
    Tick(1.0f);
    EXPECT_TRUE(walker->taken.empty()) << "warning: no shock";
    Tick(1.0f);   // 2.01: dangerous from the next update
    struct Case {
        float x;
        bool hurt;
    } cases[] = {
        {1149.0f, true},    // 1 inside the radius
        {1150.0f, false},   // exactly at the maximum + radius
        {850.5f, true},
        {850.0f, false},    // exactly at the minimum - radius
    };
    for (const Case& c : cases) {
        walker->taken.clear();
        walker->fTransform->SetPosition(c.x, 0.0f, 0.0f);
        Tick(0.01f);
        ASSERT_EQ(walker->taken.size(), c.hurt ? 1u : 0u) << c.x;
        if (!c.hurt)
            continue;
        const SDamage& d = walker->taken[0];
        EXPECT_EQ(d.m_cause, DAMAGEDBY_ELECTRICITY);
        EXPECT_EQ(d.m_amount, SDamage::GetDamage(DAMAGEDBY_ELECTRICITY));
        const float away = c.x > 1000.0f ? 1.0f : -1.0f;
        EXPECT_FLOAT_EQ(d.m_direction[0], away);
        EXPECT_FLOAT_EQ(d.m_position[0], c.x - away);
    }
    walker->fTransform->SetPosition(1000.0f, 0.0f, 0.0f);
    Tick(3.0f);   // off from the next update
    walker->taken.clear();
    Tick(0.01f);
    EXPECT_TRUE(walker->taken.empty());
}

TEST_F(ElectrifiedRecords, MovingTheFenceCarriesItsPlanesAndTheBoltsFollowOnTheNextUpdate)
{
    CFWorldNodeTriggerPlane* plane = Plane({4, 3, 3, 1, 1}, 200.0f);
    CPropObjectBase* fence = Fence({plane});
    Hazard({fence}, 1, 1, 50.0f);   // dangerous from the start
    Tick(0.01f);
    Tick(0.01f);
    const float startX = bolt->fStartTransform->fPosition[0];
    const float startY = bolt->fStartTransform->fPosition[1];
    fence->fTransform->SetPosition(500.0f, 0.0f, 0.0f);
    Tick(0.01f);   // the plane is carried in the post-update
    EXPECT_FLOAT_EQ(plane->fTransform->fPosition[0], 500.0f);
    EXPECT_FLOAT_EQ(plane->fTransform->fPosition[1], 200.0f);
    Tick(0.01f);   // the fence stood still; the bolt follows its plane
    EXPECT_FLOAT_EQ(bolt->fStartTransform->fPosition[0], startX + 500.0f);
    EXPECT_FLOAT_EQ(bolt->fStartTransform->fPosition[1], startY);
}

TEST_F(ElectrifiedRecords, DesignerDataTheGridCannotHoldDisablesTheHazardWithItsText)
{
    struct Case {
        const char* name;
        PlaneLayout layout;
        const char* text;
    } cases[] = {
        {"three bolts on a 3 x 3 across", {2, 3, 3, 3, 2},
         "node Fence has too many dangerous effects set for the Plane trigger plane, its needs a max of 2"},
        {"six warnings on a 3 x 3 across", {2, 3, 3, 2, 6},
         "node Fence has too many warning effects set for the Plane trigger plane, its needs a max of 5"},
        {"nine warnings on a 3 x 3 of quadrants", {0, 3, 3, 2, 9},
         "node Fence has too many warning effects set for the Plane trigger plane, its needs a max of 8"},
        {"a column of one", {1, 1, 3, 1, 1}, "node Fence has a 1 x 3 grid on the Plane trigger plane"},
        {"no rows", {0, 3, 0, 1, 1}, "node Fence has a 3 x 0 grid on the Plane trigger plane"},
        {"a grid past the largest", {0, 0x10000, 0x10000, 1, 1}, "grid on the Plane trigger plane"},
        {"actor pairs on a plane", {5, 3, 3, 1, 1}, "node Fence has node pattern 5 on the Plane trigger plane"},
        {"an unknown pattern", {9, 3, 3, 1, 1}, "node Fence has node pattern 9 on the Plane trigger plane"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        ForgetActors();
        delete hazard;
        Hazard({Fence({Plane(c.layout)})});
        Tick(0.01f);
        EXPECT_NE(log.find(c.text), std::string::npos) << log;
        EXPECT_TRUE(Record()->m_disabled);
        EXPECT_FALSE(hazard->fFlags & FWORLDNODE_ENABLED);
        // A script or checkpoint enabling it again: whole cycles run, and nothing is chosen or shown.
        hazard->fFlags |= FWORLDNODE_ENABLED;
        Tick(0.25f, 60);
        EXPECT_EQ(Record()->m_planes[0].boltNodes[0][0], 0) << "never chosen";
        EXPECT_FALSE(Shown(bolt));
    }
    hazard->fFlags |= FWORLDNODE_ENABLED;
}

TEST_F(ElectrifiedRecords, TooManyEffectsForTheActorNodesAndNoNodesAtAllDisable)
{
    // lecky1, lecky2 and lecky4: the search stops at the missing lecky3, so 2 nodes and no bolt.
    Actor();
    ActorNodes({"lecky1", "lecky2", "lecky4"});
    struct Case {
        int dangerous, warning;
        bool disabled;
        const char* text;
    } cases[] = {
        {0, 1, false, nullptr},
        {1, 1, true, "node Fence has too many dangerous effects set for the props actor, its needs a max of 0"},
        {0, 2, true, "node Fence has too many warning effects set for the props actor, its needs a max of 1"},
        {-3, -1, false, nullptr},   // negative counts are none
    };
    for (const Case& c : cases) {
        log.clear();
        ForgetActors();
        delete hazard;
        Hazard({Fence({})}, c.dangerous, c.warning);
        Tick(0.01f);
        EXPECT_EQ(Record()->m_numActorNodes, 2);
        EXPECT_EQ(bool(Record()->m_disabled), c.disabled) << c.dangerous << " " << c.warning;
        if (c.text) {
            EXPECT_NE(log.find(c.text), std::string::npos) << log;
        }
        Tick(0.5f, 30);
    }
    EXPECT_EQ(Record()->m_numDangerous, 0);
    EXPECT_EQ(Record()->m_numWarning, 0);

    // A prop with neither planes nor an actor node.
    log.clear();
    ForgetActors();
    delete hazard;
    ActorNodes({});
    CPropObjectBase* bare = Fence({});
    Hazard({bare});
    Tick(0.01f);
    EXPECT_NE(log.find("No trigger planes added as descendents of Fence"), std::string::npos) << log;
    EXPECT_NE(log.find("The electrified node Fence, child of electrified object refpoint Hazard has no trigger nodes "
                       "and no actornodes, disabling"),
              std::string::npos);
    EXPECT_FALSE(hazard->fFlags & FWORLDNODE_ENABLED);
}

TEST_F(ElectrifiedRecords, PlanesPastTheFifthAndEffectsPastTheTenthAreReportedAndLeftOut)
{
    std::vector<CFWorldNode*> planes;
    for (int i = 0; i < 6; i++)
        planes.push_back(Plane({0, 5, 5, i == 0 ? 12u : 1u, 1}, 0.0f, i == 5 ? "Sixth" : "Plane"));
    auto* unclassed = new ("File", 0, BALLOC_GAME) CFWorldNodeTriggerPlane;
    bkStringNPrintf(unclassed->fName, sizeof unclassed->fName, "%s", "Bare");
    unclassed->InitNode();
    planes.insert(planes.begin() + 1, unclassed);
    Hazard({Fence(planes)});
    EXPECT_NE(log.find("Fence has 7 trigger planes, only the first 5 are used"), std::string::npos) << log;
    EXPECT_NE(log.find("Plane has 12 dangerous effects, only the first 10 are used"), std::string::npos);
    EXPECT_NE(log.find("WARNING: trigger plane Bare descended from Fence does not have the electrified trigger plane "
                       "entityclass set"),
              std::string::npos);
    CElectrifiedProp* record = Record();
    EXPECT_EQ(record->m_numPlanes, 5);
    EXPECT_EQ(record->m_planes[0].bolts, 10);
    EXPECT_EQ(record->m_planes[1].bolts, 0) << "the plane without the class carries nothing";
    Tick(0.01f);
    EXPECT_FALSE(record->m_disabled);
    Tick(2.0f);   // dangerous: ten bolts on the first plane, every pair its own
    std::set<std::pair<int, int>> pairs;
    for (int s = 0; s < 10; s++) {
        const int a = record->m_planes[0].boltNodes[s][0], b = record->m_planes[0].boltNodes[s][1];
        ASSERT_GE(a, 0);
        EXPECT_NE(a, b);
        pairs.insert({std::min(a, b), std::max(a, b)});
    }
    EXPECT_EQ(pairs.size(), 10u);
}

TEST_F(ElectrifiedRecords, ADrawThatCanNeverDifferStopsAndLeavesTheSlotEmpty)
{
    // A 3 x 3 straight-across plane holds three bolt pairs; with all three held, drawing for a fourth slot
    // (a count the checks refuse at initialisation) would go on for ever.
    Hazard({Fence({Plane({2, 3, 3, 2, 5})})});
    Tick(0.01f);
    CElectrifiedProp* record = Record();
    SElectrifiedPlane& plane = record->m_planes[0];
    plane.bolts = 4;
    const int32_t held[3][2] = {{0, 2}, {3, 5}, {6, 8}};
    for (int s = 0; s < 3; s++) {
        plane.boltNodes[s][0] = held[s][0];
        plane.boltNodes[s][1] = held[s][1];
    }
    plane.boltNodes[3][0] = plane.boltNodes[3][1] = 0;
    record->FindNewNodePair(0, 3);
    EXPECT_EQ(plane.boltNodes[3][0], -1);
    EXPECT_EQ(plane.boltNodes[3][1], -1);
    EXPECT_EQ(record->IsNodePairInUse(0, 5, 3, 0), 1) << "either order";
    // Six warnings on the six edge nodes, a seventh can find none.
    plane.warnings = 7;
    const int32_t edges[6] = {0, 2, 3, 5, 6, 8};
    std::copy(edges, edges + 6, plane.warningNodes);
    plane.warningNodes[6] = 0;
    EXPECT_EQ(record->FindNewNode(0, 6), -1);
    EXPECT_EQ(plane.warningNodes[6], -1);
    plane.bolts = 2;
    plane.warnings = 5;
}

}   // namespace
