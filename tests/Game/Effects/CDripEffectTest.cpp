// The drip: drops from random points of its plane onto the scenery of its
// simulation (and up to it, with positive gravity), their fall worked out by
// hand, the splash started where they land, the bounds sized once, bodies
// that are not scenery ignored, and drips that can make no drop.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <vector>

#include "Effects/CDripEffect.h"
#include "Framework/Main/GameNodeFactories.h"
#include "Framework/Nodes/SBodyOwner.h"
#include "Game/Effects/ParticleTestEnv.h"
#include "Game/Framework/Worlds/GameWorldTestEnv.h"
#include "GameSchema/fEntityClasses.h"
#include "bCollision/bSimulation/bBody.h"
#include "bCollision/bSimulation/bCollisionGeometry.h"
#include "bCollision/bSimulation/bSimulation.h"
#include "bKernel/bString.h"
#include "bMaths/bMathsScalar.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldNodeSimulation.h"
#include "frRuntime/CFWorldNodeTrigger.h"
#include "frRuntime/CFWorldSector.h"
#include "frRuntime/frRegistries.h"
#include "worldscript/worldscriptNodeKinds.h"

namespace {

// Scenery() leaves the bodies, the geometries and the class reference to the fixture, which must
// give them back, while the simulation node hangs in the level's sector and goes with it. The
// order in TearDown depends on that split.
struct DripEffect : ParticleTest {
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ParticleTest::SetUp());
        frRegisterNodeFactory("CDripEffect", NodeFactory_CDripEffect);
        // A fixed random state, so the drops start from the same points on each run.
        bHoldRand = 77;
    }
    void TearDown() override
    {
        // Bodies go first, while the simulation they were added to and the geometries they were
        // made from still exist.
        for (_TBBody* body : bodies)
            bcBodyDelete(body, 0);
        // Null unless Scenery() ran. The class is put back through the marker, a node of the
        // level, so this has to come before the level is freed.
        if (scenic) {
            SetScenic(false);
            scenic->Release();
        }
        // The simulation goes with the world, before the geometries its bodies used.
        level->Free();
        for (_TBCollisionGeometry* geometry : geometries)
            bcCollisionGeometryDelete(geometry, 0);
        ParticleTest::TearDown();
    }
    // A drip of the values under a plane 200 by 100 at the height, with a splash template.
    CDripEffect* LoadDrip(WsValues values, float planeHeight = 100.0f, int axis = 0)
    {
        WsTriggerPlane plane;
        // The placement has to exist before its height can be written through it.
        plane.node.transform = WsPlacement{};
        plane.node.transform->position[1] = planeHeight;
        // With axis 0 the width runs along x and the height along z, so drops start within ±100 in
        // x and ±50 in z.
        plane.width = 200.0f;
        plane.height = 100.0f;
        plane.axis = axis;
        WsTokens planeData;
        wsTriggerPlane(&planeData, plane);
        // The list was passed by value, so these additions stay out of the caller's copy. The two
        // names must match the plane and splash records loaded below.
        values.push_back({"fSource", "Ceiling"});
        values.push_back({"fValue13", "Splash"});
        LoadLevel({Record("Drip", "CDripEffect", "DripEffect", values),
                   NodeRecord("trigger_plane", "Ceiling", planeData), EffectNode("Splash", TemplateRecord(5.0f))});
        // Null when the node is missing or of another class, which is why the tests check the
        // result before using it.
        return dynamic_cast<CDripEffect*>(Find("Drip"));
    }
    // A simulation in the level's sector, given to the drip, with a box of
    // scenery of the half sizes centred at the point.
    void Scenery(CDripEffect* drip, float y, float halfHeight)
    {
        simulation = new ("File", 0, BALLOC_GAME) CFWorldNodeSimulation;
        sim = bcSimulationCreate(&simulation->fSimulation, 100, 0, nullptr, 0, 8, 20, nullptr, -1, 64);
        simulation->fCreated = true;
        LevelSector()->AttachSiblingNode(simulation, nullptr);
        // Loading leaves this pointer null, so the drip is tied to the simulation by hand.
        drip->m_pSimulation = simulation;
        scenic = frGetEntityClass(bkStringLwrCRC("scenic", 0), 1);
        ASSERT_NE(scenic, nullptr);
        // The plane node stands in as the owner of the box's body, so changing this one node's
        // class turns the box into scenery or back.
        marker = Find("Ceiling");
        // Must be read before SetScenic(true) below overwrites it, or the node's own class could
        // not be put back.
        kept = marker->fEntityClass;
        owner = {BODYOWNER_BODY, marker};
        // Half sizes of 500 in x and z reach far past the plane's ±100 and ±50, so a vertical ray
        // from any point of the plane meets the box.
        boxes.push_back({{0, 0, 0, 1}, {0, 0, 0, 1}, {500, halfHeight, 500, 1}});
        _TBCollisionGeometry* geometry =
            bcCollisionGeometryCreate(nullptr, BBODYTYPE_BOX, &boxes.back(), 0.0f, nullptr, 0);
        geometries.push_back(geometry);
        const TBVector at = {0.0f, y, 0.0f, 1.0f};
        _TBBody* body = bcBodyCreate(nullptr, geometry, nullptr, at, nullptr, 0, 0, &owner);
        bodies.push_back(body);
        bcSimulationAddBody(sim, body, nullptr, nullptr);
        SetScenic(true);
    }
    // The marker node's class: scenery, or what it was.
    void SetScenic(bool on) { marker->fEntityClass = on ? scenic : kept; }
    static void Tick(CDripEffect* drip, float seconds)
    {
        // Both clocks describe the same step and are set together: 0.5 seconds is 30 sixtieths.
        CFSystem::deltaTSeconds = seconds;
        CFSystem::deltaT60ths = seconds * 60.0f;
        drip->Update();
    }
    static int Active(const CDripEffect* drip)
    {
        // Adds up the flags, which are 0 or 1. With no drops the loop never reads the array.
        int active = 0;
        for (int i = 0; i < drip->m_dropCount; i++)
            active += drip->m_pDrops[i].active;
        return active;
    }

    CFWorldNodeSimulation* simulation = nullptr;
    _TBSimulation* sim = nullptr;
    CFEntityClass* scenic = nullptr;
    CFEntityClass* kept = nullptr;
    CFWorldNode* marker = nullptr;
    SBodyOwner owner = {};
    // The geometry is given the address of a box in here; a deque keeps its elements in place when
    // more are pushed at the end, where a vector could move them.
    std::deque<_TBCollisionBox> boxes;
    std::vector<_TBCollisionGeometry*> geometries;
    std::vector<_TBBody*> bodies;
};

TEST_F(DripEffect, DropsFallOntoTheSceneryAndSplashWhereTheyLand)
{
    // Gravity -10: a drop falls 100 x 0.5 x 10 = 500 t², so 100 down takes sqrt(0.2) seconds.
    CDripEffect* drip = LoadDrip({{"fMaxDrops", 2}, {"fGravity", -10.0}, {"fInterval", 0.5}, {"fIntervalSpread", 0.0}});
    ASSERT_NE(drip, nullptr);
    ASSERT_EQ(drip->m_dropCount, 2);
    EXPECT_EQ(drip->m_rayVector[1], -10000.0f);
    Scenery(drip, -5.0f, 5.0f);   // its top at 0
    // The first tick both starts a drop and counts towards its fall, which is why 1/60 is added to
    // the times below. The countdown still holds its full 0.5 afterwards.
    Tick(drip, 1.0f / 60.0f);
    ASSERT_EQ(Active(drip), 1);
    const SDripDrop& drop = drip->m_pDrops[0];
    EXPECT_FLOAT_EQ(drop.start[1], 100.0f);
    EXPECT_LE(std::fabs(drop.start[0]), 100.0f);
    EXPECT_LE(std::fabs(drop.start[2]), 50.0f);
    EXPECT_NEAR(drop.landingHeight, 0.0f, 1e-3f);
    EXPECT_NEAR(drop.fallTime, std::sqrt(0.2f), 1e-4f);
    EXPECT_FLOAT_EQ(drip->m_spawnCountdown, 0.5f);
    Tick(drip, 0.2f);   // 500 x (0.2 + 1/60)² = 23.47 down
    EXPECT_NEAR(drop.position[1], 100.0f - 500.0f * (0.2f + 1.0f / 60.0f) * (0.2f + 1.0f / 60.0f), 1e-3f);
    EXPECT_EQ(Active(drip), 1) << "the countdown has 0.3 seconds left";
    // Copied before the landing tick, because drop refers to the live slot and not to a snapshot.
    const float x = drop.start[0], z = drop.start[2];
    Tick(drip, 0.31f);   // landed at 0.53 > 0.447; the countdown runs out: the second drop leaves
    EXPECT_FALSE(drop.active);
    EXPECT_EQ(drip->m_pDrops[1].active, 1);
    auto* splash = dynamic_cast<CFWorldNodeEffect*>(Find("Splash"));
    ASSERT_NE(splash, nullptr);
    CFWorldNode* copy = splash->fFirstChild;
    ASSERT_NE(copy, nullptr) << "the template is the copy's parent";
    ASSERT_NE(copy->fTransform, nullptr);
    EXPECT_NEAR(copy->fTransform->fPosition[0], x, 1e-3f);
    EXPECT_NEAR(copy->fTransform->fPosition[1], 0.0f, 1e-3f);
    EXPECT_NEAR(copy->fTransform->fPosition[2], z, 1e-3f);
    drip->Render_Foreground(nullptr);
}

TEST_F(DripEffect, WithPositiveGravityDropsRiseToTheSceneryAbove)
{
    CDripEffect* drip = LoadDrip({{"fMaxDrops", 1}, {"fGravity", 10.0}}, 0.0f);
    ASSERT_NE(drip, nullptr);
    EXPECT_EQ(drip->m_rayVector[1], 10000.0f);
    Scenery(drip, 210.0f, 10.0f);   // its underside at 200
    Tick(drip, 1.0f / 60.0f);
    ASSERT_EQ(Active(drip), 1);
    EXPECT_NEAR(drip->m_pDrops[0].landingHeight, 200.0f, 1e-3f);
    // The rise is 500 t² again, so 200 up takes sqrt(0.4), about 0.632 seconds.
    EXPECT_NEAR(drip->m_pDrops[0].fallTime, std::sqrt(200.0f / 500.0f), 1e-4f);
    // The bounds reach up to the scenery: 200 above the plane's.
    auto* plane = dynamic_cast<CFWorldNodeTriggerPlane*>(Find("Ceiling"));
    EXPECT_NEAR(drip->fBounds.max[1], plane->fBounds.max[1] + 200.0f, 1e-3f);
    EXPECT_NEAR(drip->fBounds.min[1], plane->fBounds.min[1], 1e-3f);
    // At 0.517 seconds the drop is still short of its 0.632, so it is checked in flight, about
    // 133.5 up.
    Tick(drip, 0.5f);
    EXPECT_NEAR(drip->m_pDrops[0].position[1], 500.0f * (0.5f + 1.0f / 60.0f) * (0.5f + 1.0f / 60.0f), 1e-2f);
}

TEST_F(DripEffect, TheBoundsAreSizedOnceFromTheCornersRays)
{
    // The long interval keeps a second drop from starting during the two short ticks.
    CDripEffect* drip = LoadDrip({{"fMaxDrops", 1}, {"fGravity", -10.0}, {"fInterval", 100.0}});
    ASSERT_NE(drip, nullptr);
    auto* plane = dynamic_cast<CFWorldNodeTriggerPlane*>(Find("Ceiling"));
    // A copy, so the comparison holds the plane's bounds as they were before the drip ran.
    const TFBoundingBox before = plane->fBounds;
    Scenery(drip, -5.0f, 5.0f);
    Tick(drip, 1.0f / 60.0f);
    ASSERT_EQ(drip->m_boundsDone, 1);
    EXPECT_NEAR(drip->fBounds.min[1], before.min[1] - 100.0f, 1e-3f);
    EXPECT_NEAR(drip->fBounds.max[1], before.max[1], 1e-3f);
    // The corners (±100, 0, ±50) are sqrt(100² + 100² + 50²) = 150 from the plane's centre.
    EXPECT_NEAR(drip->fBoundingRadius, 150.0f, 1e-2f);
    EXPECT_FLOAT_EQ(drip->fNextTransform->fPosition[1], 100.0f);
    // 7 is far from the computed 150, so a second sizing would show.
    drip->fBoundingRadius = 7.0f;   // not sized again
    Tick(drip, 1.0f / 60.0f);
    EXPECT_EQ(drip->fBoundingRadius, 7.0f);
}

TEST_F(DripEffect, OnlySceneryStopsADrop)
{
    // With no interval and no spread, a spawn is due on each tick.
    CDripEffect* drip = LoadDrip({{"fMaxDrops", 3}, {"fGravity", -10.0}, {"fInterval", 0.0}, {"fIntervalSpread", 0.0}});
    ASSERT_NE(drip, nullptr);
    Scenery(drip, -5.0f, 5.0f);
    // Scenery() has just switched the class on; switching it off leaves the body in place, so only
    // the class differs between the two ticks.
    SetScenic(false);
    Tick(drip, 1.0f / 60.0f);
    EXPECT_EQ(Active(drip), 0) << "a body that is not scenery is passed through";
    SetScenic(true);
    Tick(drip, 1.0f / 60.0f);
    EXPECT_EQ(Active(drip), 1) << "tried again at the next spawn";
}

TEST_F(DripEffect, DripsThatCanMakeNoDrop)
{
    // Each case lacks one thing a drop needs and has the others.
    const struct {
        const char* what;
        WsValues values;
        bool simulation;
    } cases[] = {
        {"no simulation", {{"fMaxDrops", 2}, {"fGravity", -10.0}}, false},
        {"no gravity", {{"fMaxDrops", 2}, {"fGravity", 0.0}}, true},
        {"no drops", {{"fMaxDrops", 0}, {"fGravity", -10.0}}, true},
    };
    for (const auto& c : cases) {
        CDripEffect* drip = LoadDrip(c.values);
        ASSERT_NE(drip, nullptr) << c.what;
        EXPECT_EQ(drip->m_pSimulation, nullptr) << "placed under no simulation";
        if (c.simulation)
            Scenery(drip, -5.0f, 5.0f);
        for (int i = 0; i < 3; i++)
            Tick(drip, 0.5f);
        EXPECT_EQ(Active(drip), 0) << c.what;
        drip->Render_Foreground(nullptr);
        // Each pass loads a new level into the same fixture, so it repeats TearDown's order here.
        // The geometries are left for TearDown.
        for (_TBBody* body : bodies)
            bcBodyDelete(body, 0);
        // Emptied so that neither the next pass nor TearDown deletes these bodies again.
        bodies.clear();
        if (scenic) {
            SetScenic(false);
            scenic->Release();
        }
        // Cleared because the reference is already released and the marker goes with the level;
        // otherwise TearDown would use both again.
        scenic = nullptr;
        level->Free();
    }
}

TEST_F(DripEffect, ThePlaneAxesFollowItsOrientation)
{
    // Axes count x, y, z as 0, 1, 2. Orientation 0 spans x and z, 1 spans x and y, 2 spans z and
    // y; 7 and -1 lie outside that range and give the same axes as 0.
    const struct {
        int orientation, first, second;
    } cases[] = {{0, 0, 2}, {1, 0, 1}, {2, 2, 1}, {7, 0, 2}, {-1, 0, 2}};
    for (const auto& c : cases) {
        level->Free();
        CDripEffect* drip = LoadDrip({{"fMaxDrops", 1}}, 100.0f, c.orientation);
        ASSERT_NE(drip, nullptr);
        EXPECT_EQ(drip->m_planeAxes[0], c.first) << c.orientation;
        EXPECT_EQ(drip->m_planeAxes[1], c.second) << c.orientation;
    }
    level->Free();
    CDripEffect* planeless = LoadDrip({{"fMaxDrops", 1}, {"fGravity", -10.0}});
    planeless->m_pPlane = nullptr;
    // Called directly, without Update(), for slot 0, the only one; with no plane to start from, it
    // must stay inactive.
    planeless->SpawnParticle(0);
    EXPECT_EQ(Active(planeless), 0);
}

}   // namespace
