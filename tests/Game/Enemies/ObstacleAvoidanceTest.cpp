// Avoidance outlines and the obstacle avoider over a level of one outline
// (the square of half-width 1000 round the origin) with an island (the
// square of half-width 200, its knots clockwise seen from above: (-200,
// -200), (-200, 200), (200, 200), (200, -200)) and a safe point at (800, 0,
// 0): crossings and the bounds rejection, a detour round the island worked
// point by point, inside and outside, and the steering offset.
#include <cmath>

#include "Enemies/CObstacleAvoider.h"
#include "Framework/Main/GameNodeFactories.h"
#include "frRuntime/frRegistries.h"
#include "Game/Enemies/EnemyTestEnv.h"
#include "Game/Framework/Worlds/GameWorldTestEnv.h"
#include "Game/Generated/fGameClassesTestSupport.h"
#include "Props/CAvoidanceSpline.h"
#include "VuntoEngine/Common/Src/feCore/fePackageHandlers.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFSystem.h"
#include "worldscript/worldscriptNodeKinds.h"
#include "worldscript/worldscriptNodes.h"

namespace {

// A closed outline through the (x, z) corners, of the class, with the children.
WsNodeRecord Outline(const std::string& name, const std::vector<std::pair<float, float>>& corners,
                     const char* entityClass, std::vector<WsNodeRecord> children = {})
{
    WsSpline spline;
    spline.node.node.isStatic = true;
    for (size_t i = 0; i < corners.size(); i++) {
        WsKnot knot;
        knot.position[0] = corners[i].first;
        knot.position[2] = corners[i].second;
        spline.knots.push_back(knot);
        WsSegment segment;
        segment.start = int32_t(i);
        segment.end = int32_t((i + 1) % corners.size());
        spline.segments.push_back(segment);
    }
    WsTokens data;
    wsSpline(&data, spline);
    WsNodeRecord record = NodeRecord("spline", name, data, std::move(children), "", "CAvoidanceSpline");
    record.entityClass = ClassRecord(entityClass, {});
    return record;
}

WsNodeRecord SafePoint(float x, float z)
{
    WsAdvancedNode node;
    WsPlacement at;
    at.position[0] = x, at.position[2] = z;
    node.node.transform = at;
    WsTokens data;
    wsAdvancedNode(&data, node);
    return NodeRecord("refpoint", "Safe", data, {}, "AvoidSplineSafePoint");
}

WsWorld AvoidanceLevel()
{
    WsWorld script;
    script.sectors.resize(1);
    script.sectors[0].name = "World";
    script.sectors[0].nodes = {
        Outline("Area", {{-1000, -1000}, {1000, -1000}, {1000, 1000}, {-1000, 1000}}, "AvoidanceAreaSpline",
                {SafePoint(800, 0),
                 Outline("Pillar", {{-200, -200}, {-200, 200}, {200, 200}, {200, -200}}, "AvoidanceObstacleSpline")}),
        Outline("Bare", {{3000, 0}, {4000, 0}, {4000, 1000}}, "AvoidanceAreaSpline")};
    return script;
}

struct Avoidance : EnemyTest {
    std::vector<uint8_t> script;
    CAvoidanceSpline* area = nullptr;
    CAvoidanceSpline* pillar = nullptr;
    CTestAIEnemy* enemy = nullptr;

    void SetUp() override
    {
        EnemyTest::SetUp();
        StartPackageHandlers();
        frRegisterNodeFactory("CAvoidanceSpline", NodeFactory_CAvoidanceSpline);
        level->SetWorld("avoidancelevel", "", nullptr);
        ASSERT_EQ(LoadWorldScript(level, AvoidanceLevel(), &script), 1);
        level->RegisterResourceClients();
        for (int pass = 0; pass <= 1; pass++)
            level->PostLoadFixup(pass);
        area = dynamic_cast<CAvoidanceSpline*>(level->FindNode("Area", nullptr, 1));
        pillar = dynamic_cast<CAvoidanceSpline*>(level->FindNode("Pillar", nullptr, 1));
        ASSERT_NE(area, nullptr);
        ASSERT_NE(pillar, nullptr);
        enemy = Enemy(0.0f, -500.0f);
        enemy->m_pObstacleAvoider = new ("File", 0, BALLOC_GAME) CObstacleAvoider(area, 0.5f, enemy);
    }
    void TearDown() override
    {
        // The enemies let their clients go while the resource handler is still there.
        for (CAIBase* made : enemies)
            delete made;
        enemies.clear();
        level->Free();
        StopPackageHandlers();
        EnemyTest::TearDown();
    }
};

TEST_F(Avoidance, CrossingsKeepTheNearestAndFarthestAfterTheBoundsRejection)
{
    EXPECT_EQ(pillar->m_minX, -200.0f);
    EXPECT_EQ(pillar->m_maxZ, 200.0f);
    struct Row {
        float from[3], to[3];
        int crossings, nearestSegment, farthestSegment;
        float nearestT, farthestT;
    };
    const Row rows[] = {
        {{-500, 0, 0}, {500, 0, 0}, 2, 0, 2, 0.3f, 0.7f},     // in at x = -200, out at x = 200
        {{300, 0, -500}, {300, 0, 500}, 0, 0, 0, 1.0f, 0.0f},  // wholly beyond the bounds in x
        {{0, 0, 0}, {0, 0, 500}, 1, 1, 1, 0.4f, 0.4f},        // from inside: an odd count
        {{-500, 0, 300}, {500, 0, 300}, 0, 0, 0, 1.0f, 0.0f},
    };
    for (const Row& row : rows) {
        SSplineIntersectionData record;
        pillar->FindIntersects3d(row.from, row.to, &record);
        EXPECT_EQ(record.crossings, row.crossings);
        EXPECT_EQ(record.nearestSegment, row.nearestSegment);
        EXPECT_EQ(record.farthestSegment, row.farthestSegment);
        EXPECT_NEAR(record.nearestT, row.nearestT, 1e-5f);
        EXPECT_NEAR(record.farthestT, row.farthestT, 1e-5f);
        EXPECT_EQ(pillar->CheckForIntersects3d(row.from, row.to), row.crossings > 0);
        const float from2[2] = {row.from[0], row.from[2]}, to2[2] = {row.to[0], row.to[2]};
        SSplineIntersectionData flat;
        pillar->FindIntersects2d(from2, to2, &flat);
        EXPECT_EQ(flat.crossings, row.crossings);
    }
    // Through a corner both chords meeting there are crossed at one fraction: the later segment keeps it.
    const float from[3] = {-400, 0, -400}, to[3] = {0, 0, 0};
    SSplineIntersectionData corner;
    pillar->FindIntersects3d(from, to, &corner);
    EXPECT_EQ(corner.crossings, 2);
    EXPECT_EQ(corner.nearestSegment, 3);
    EXPECT_EQ(corner.farthestSegment, 3);
}

// The crossing of z = 0 enters on segment 0 at (-200, -80) and leaves, at the same fraction 0.3 of segment 2,
// at (200, 80). Both ways round are 800 long, so the detour goes backward: corners (-200, -200) and (200,
// -200). With clearance 0.5 (50 units): the entry pushed off its chord (0, 400) by (-50, 0); each corner along
// the sum of its edges' normals, 50 x (-1, -1) / sqrt 2 and 50 x (1, -1) / sqrt 2; the exit by (50, 0).
TEST_F(Avoidance, ADetourGoesRoundTheIslandPointByPoint)
{
    const float from[4] = {-500, 0, 0, 1}, to[4] = {500, 0, 0, 1};
    SSplineIntersectionData record;
    pillar->FindIntersects3d(from, to, &record);
    int last = -1;
    const float* route = pillar->FindAvoidanceWaypoints(&record, 0.5f, &last);
    ASSERT_EQ(last, 3);
    const float corner = 200.0f + 50.0f / std::sqrt(2.0f);
    const float expected[4][2] = {{-250, -80}, {-corner, -corner}, {corner, -corner}, {250, 80}};
    for (int i = 0; i <= last; i++) {
        EXPECT_NEAR(route[i * 2], expected[i][0], 0.01f) << "waypoint " << i;
        EXPECT_NEAR(route[i * 2 + 1], expected[i][1], 0.01f) << "waypoint " << i;
    }
    // The enemy walks to the first corner: the line on to the second passes through the island.
    float waypoint[4];
    ASSERT_EQ(enemy->m_pObstacleAvoider->FindWaypoint(from, to, waypoint), 1);
    EXPECT_NEAR(waypoint[0], -corner, 0.01f);
    EXPECT_NEAR(waypoint[2], -corner, 0.01f);
    EXPECT_EQ(waypoint[1], 0.0f);
    // An open way is the target itself; a target outside the outline cannot be reached.
    const float south[4] = {-500, 0, -500, 1}, southEast[4] = {500, 0, -500, 1}, away[4] = {0, 0, -1500, 1};
    ASSERT_EQ(enemy->m_pObstacleAvoider->FindWaypoint(south, southEast, waypoint), 1);
    EXPECT_EQ(waypoint[0], 500.0f);
    EXPECT_EQ(enemy->m_pObstacleAvoider->FindWaypoint(south, away, waypoint), 0);
    // Entry and exit on one segment: two waypoints.
    SSplineIntersectionData same = {2, 1, 1, 0.25f, 0.75f};
    pillar->FindAvoidanceWaypoints(&same, 0.0f, &last);
    EXPECT_EQ(last, 1);
}

TEST_F(Avoidance, InsideIsToldFromTheSafePoint)
{
    CObstacleAvoider* avoider = enemy->m_pObstacleAvoider;
    struct Row {
        float point[4];
        int inBounds, valid;
    };
    const Row rows[] = {
        {{0, 0, -500}, 1, 1},    {{0, 0, 0}, 0, 0},      // inside the island
        {{1500, 0, 0}, 0, 0},    {{0, 700, -500}, 0, 1},  // above the owner's reach, within the outline's span
        {{0, 1001, -500}, 0, 0}, {{-900, 0, 900}, 1, 1},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(avoider->CheckBounds(row.point, 0), row.inBounds) << row.point[0] << " " << row.point[1];
        EXPECT_EQ(avoider->IsPointValid(row.point), row.valid) << row.point[0] << " " << row.point[1];
    }
    // A disabled island is ignored by CheckBounds, not by IsPointValid.
    pillar->fFlags &= ~FWORLDNODE_ENABLED;
    const float middle[4] = {0, 0, 0, 1};
    EXPECT_EQ(avoider->CheckBounds(middle, 0), 1);
    EXPECT_EQ(avoider->IsPointValid(middle), 0);
    pillar->fFlags |= FWORLDNODE_ENABLED;
    const float a[4] = {-500, 0, -500, 1}, b[4] = {500, 0, -500, 1}, c[4] = {500, 0, 0, 1};
    EXPECT_EQ(avoider->LineOfSightWithinBounds(a, b), 1);
    EXPECT_EQ(avoider->LineOfSightWithinBounds(a, c), 0);
    // An outline without a safe point passes every point; no outline: nothing valid, the target itself.
    CObstacleAvoider bare(dynamic_cast<CAvoidanceSpline*>(level->FindNode("Bare", nullptr, 1)), 0.5f, nullptr);
    const float far[4] = {-5000, 0, -5000, 1};
    EXPECT_EQ(bare.CheckBounds(far, 0), 1);
    CObstacleAvoider none(nullptr, 0.5f, nullptr);
    EXPECT_EQ(none.IsPointValid(a), 0);
    EXPECT_EQ(none.LineOfSightWithinBounds(a, b), 0);
    float waypoint[4];
    EXPECT_EQ(none.FindWaypoint(a, far, waypoint), 1);
    EXPECT_EQ(waypoint[0], -5000.0f);
}

TEST_F(Avoidance, TheSteeringOffsetPushesOffThePlayerAndFellowEnemies)
{
    // Type 23 steers with (0.4, 10): a radius of 1000.
    Place(enemy, 0.0f, 0.0f, 0.0f);
    Place(hero, 0.0f, 0.0f, 500.0f);
    float target[4] = {2000.0f, 50.0f, 0.0f, 1.0f};
    enemy->m_pObstacleAvoider->AlterTarget(enemy, target, false);
    EXPECT_FLOAT_EQ(target[0], 1000.0f);
    EXPECT_EQ(target[1], 0.0f);
    // The player 500 away pushes back by (1000 - 500) x 0.4 = 200; a fellow 300 away by 700 x 0.4 = 280.
    CTestAIEnemy* fellow = Enemy(-300.0f, 0.0f);
    Pool({enemy, fellow}, 2);
    float steered[4] = {2000.0f, 0.0f, 0.0f, 1.0f};
    enemy->m_pObstacleAvoider->AlterTarget(enemy, steered, true);
    EXPECT_NEAR(steered[0], 1280.0f, 0.01f);
    EXPECT_NEAR(steered[2], -200.0f, 0.01f);
    // The override steers every type with (0.3, 8): radius 800, pushes (800 - 500) x 0.3 and 500 x 0.3.
    g_avoidanceOverride = 1;
    float overridden[4] = {2000.0f, 0.0f, 0.0f, 1.0f};
    enemy->m_pObstacleAvoider->AlterTarget(enemy, overridden, true);
    g_avoidanceOverride = 0;
    EXPECT_NEAR(overridden[0], 800.0f + 150.0f, 0.01f);
    EXPECT_NEAR(overridden[2], -90.0f, 0.01f);
}

// Two knots at one place: the corner's direction towards the repeated knot is zero, not 0 / 0.
TEST_F(Avoidance, ACornerOnARepeatedKnotStaysFinite)
{
    CAvoidanceSpline spline;
    spline.knotCount = 4;
    spline.knots = static_cast<TFSplineKnot*>(bkHeapCalloc(4 * sizeof(TFSplineKnot), 0, "File", 0, BALLOC_GAME));
    const float at[4][2] = {{0, 0}, {100, 0}, {100, 0}, {0, 100}};
    for (int i = 0; i < 4; i++)
        spline.knots[i].position[0] = at[i][0], spline.knots[i].position[2] = at[i][1];
    float out[4];
    spline.AdjustKnot(1, 0.5f, out);
    EXPECT_FLOAT_EQ(out[0], 100.0f);
    EXPECT_FLOAT_EQ(out[2], 50.0f);
    EXPECT_EQ(out[1], 0.0f);
    // A knot where the outline doubles back keeps its place: the offset has no length to scale.
    const float back[4][2] = {{0, 0}, {100, 0}, {0, 0}, {0, 100}};
    for (int i = 0; i < 4; i++)
        spline.knots[i].position[0] = back[i][0], spline.knots[i].position[2] = back[i][1];
    spline.AdjustKnot(1, 0.5f, out);
    EXPECT_FLOAT_EQ(out[0], 100.0f);
    EXPECT_FLOAT_EQ(out[2], 0.0f);
}

}   // namespace

namespace {

// Six frames ahead at 4000 a second, an enemy at z = -700 would be at -1100, beyond the outline's edge at
// -1000: it is stopped and put back at its last valid position in the same update; at 1000 a second it goes on.
TEST_F(Avoidance, AnEnemyAboutToLeaveItsOutlineIsStoppedAndPutBack)
{
    Place(enemy, 0.0f, 0.0f, -700.0f);
    MakeSphereBody(enemy);
    bmVectorSet(enemy->m_lastValidPosition, 0.0f, 0.0f, -650.0f, 1.0f);
    const float saved = CFSystem::deltaTSeconds;
    CFSystem::deltaTSeconds = 1.0f / 60.0f;
    _TBBody* body = enemy->fGetBody();
    body->velocity[2] = -1000.0f;
    EXPECT_EQ(enemy->KeepInBounds(), 0);
    body->velocity[2] = -4000.0f;
    EXPECT_EQ(enemy->KeepInBounds(), 1);
    EXPECT_EQ(body->velocity[2], 0.0f);
    EXPECT_EQ(enemy->fNextTransform->fPosition[2], -650.0f);
    CFSystem::deltaTSeconds = saved;
    // Without an outline nothing is kept.
    enemy->m_pObstacleAvoider->m_pOutline = nullptr;
    body->velocity[2] = -4000.0f;
    EXPECT_EQ(enemy->KeepInBounds(), 0);
}

}   // namespace

namespace {

TEST_F(Avoidance, AMenaceRingPointOutsideWalksInward)
{
    // One menacing enemy 400 east of the player, its ring radius set by its menace distance
    // (no random offset): the point lies along the anchor (1, 0, 0) and walks back to the player
    // a tenth of the way at a time; at its first valid step it goes three tenths further in.
    struct Row {
        float playerX, enemyX, distance, pointX;
    };
    const Row rows[] = {
        {500, 900, 900, 680},    // 1400 is beyond the outline's x = 1000: 950 is in, then 950 - 3 x 90
        {-500, -100, 450, -365}, // -50 is in the pillar (|x| < 200): -230 is out, then -230 - 3 x 45
        {500, 900, 300, 800},    // 800 lies inside: kept
        {1200, 1300, 600, 1200}, // the player beyond the outline: no step is in, the point ends on him
    };
    enemy->m_menaceDistance = 0.0f;
    for (const Row& row : rows) {
        Place(hero, row.playerX, 0.0f, 0.0f);
        Place(enemy, row.enemyX, 0.0f, 0.0f);
        enemy->m_menaceDistance = row.distance;
        manager->AddMenace(enemy);
        manager->m_menaceRing[0].radiusOffset = 0.0f;
        manager->EvaluateMenacePositions();
        const float* point = manager->m_menaceRing[0].point;
        EXPECT_NEAR(point[0], row.pointX, 0.01f) << row.playerX << " " << row.distance;
        EXPECT_EQ(point[2], 0.0f);
        manager->RemoveMenace(enemy);
    }
}

}   // namespace
