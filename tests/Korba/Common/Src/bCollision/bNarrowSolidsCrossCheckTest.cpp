// Seeded random cross-checks of the tests between solids against dense
// sampling: a reported miss is never an overlap; a reported hit is one for
// the tests that judge the pair exactly (the others may report solids near
// each other as touching: they stand for cones by bounding cylinders or
// leave axes out); the separating-axis and nearest-
// point tests move the first primitive clear by the depth along the normal;
// and the pair written the other way round gives the same decision, depth
// and the opposite normal.
#include <algorithm>

#include "bNarrowSolids.h"

namespace {

using namespace narrow;

struct PairCase {
    const char* name;
    EBBodyType first, second;
    bool exact;      // a hit is never two solids apart
    bool clears;     // moving the first by depth along the normal separates the pair
    bool reversed;   // the other order is tested too
};

void PrintTo(const PairCase& c, std::ostream* out)
{
    *out << c.name;
}

// Exact tests; the rest leave axes out (capsules, cylinders and cones against
// triangles, boxes and each other) or test cones as their bounding
// cylinders. A cone's cross-section gives a sphere inside it a sideways
// normal, and boxes nested on an axis have no normal component there, so
// those are not moved clear.
const PairCase kCases[] = {
    {"sphere-aabox", BBODYTYPE_SPHERE, BBODYTYPE_AABOX, true, true, true},
    {"sphere-box", BBODYTYPE_SPHERE, BBODYTYPE_BOX, true, true, true},
    {"sphere-aacylinder", BBODYTYPE_SPHERE, BBODYTYPE_AACYLINDER, true, true, true},
    {"sphere-cylinder", BBODYTYPE_SPHERE, BBODYTYPE_CYLINDER, true, true, true},
    {"sphere-aacone", BBODYTYPE_SPHERE, BBODYTYPE_AACONE, true, false, true},
    {"sphere-cone", BBODYTYPE_SPHERE, BBODYTYPE_CONE, true, false, true},
    {"sphere-aacapsule", BBODYTYPE_SPHERE, BBODYTYPE_AACAPSULE, true, true, true},
    {"sphere-capsule", BBODYTYPE_SPHERE, BBODYTYPE_CAPSULE, true, true, true},
    {"aabox-plane", BBODYTYPE_AABOX, BBODYTYPE_PLANE, true, true, false},
    {"box-plane", BBODYTYPE_BOX, BBODYTYPE_PLANE, true, true, false},
    {"aabox-aabox", BBODYTYPE_AABOX, BBODYTYPE_AABOX, true, false, true},
    {"aabox-box", BBODYTYPE_AABOX, BBODYTYPE_BOX, true, true, true},
    {"box-box", BBODYTYPE_BOX, BBODYTYPE_BOX, true, true, true},
    {"aacapsule-plane", BBODYTYPE_AACAPSULE, BBODYTYPE_PLANE, true, true, false},
    {"capsule-plane", BBODYTYPE_CAPSULE, BBODYTYPE_PLANE, true, true, false},
    {"aacapsule-triangle", BBODYTYPE_AACAPSULE, BBODYTYPE_TRIANGLE, true, true, true},
    {"capsule-triangle", BBODYTYPE_CAPSULE, BBODYTYPE_TRIANGLE, true, true, true},
    {"aacapsule-aabox", BBODYTYPE_AACAPSULE, BBODYTYPE_AABOX, true, true, true},
    {"capsule-aabox", BBODYTYPE_CAPSULE, BBODYTYPE_AABOX, false, true, true},
    {"aacapsule-box", BBODYTYPE_AACAPSULE, BBODYTYPE_BOX, false, true, true},
    {"capsule-box", BBODYTYPE_CAPSULE, BBODYTYPE_BOX, false, true, true},
    {"aacapsule-aacapsule", BBODYTYPE_AACAPSULE, BBODYTYPE_AACAPSULE, true, true, true},
    {"aacapsule-capsule", BBODYTYPE_AACAPSULE, BBODYTYPE_CAPSULE, true, true, true},
    {"capsule-capsule", BBODYTYPE_CAPSULE, BBODYTYPE_CAPSULE, true, true, true},
    {"aacylinder-plane", BBODYTYPE_AACYLINDER, BBODYTYPE_PLANE, true, true, false},
    {"cylinder-plane", BBODYTYPE_CYLINDER, BBODYTYPE_PLANE, true, true, false},
    {"aacylinder-triangle", BBODYTYPE_AACYLINDER, BBODYTYPE_TRIANGLE, false, true, true},
    {"cylinder-triangle", BBODYTYPE_CYLINDER, BBODYTYPE_TRIANGLE, false, true, true},
    {"aacylinder-aabox", BBODYTYPE_AACYLINDER, BBODYTYPE_AABOX, false, true, true},
    {"cylinder-aabox", BBODYTYPE_CYLINDER, BBODYTYPE_AABOX, false, true, true},
    {"aacylinder-box", BBODYTYPE_AACYLINDER, BBODYTYPE_BOX, false, true, true},
    {"cylinder-box", BBODYTYPE_CYLINDER, BBODYTYPE_BOX, false, true, true},
    {"aacylinder-aacylinder", BBODYTYPE_AACYLINDER, BBODYTYPE_AACYLINDER, true, true, true},
    {"aacylinder-cylinder", BBODYTYPE_AACYLINDER, BBODYTYPE_CYLINDER, false, true, true},
    {"cylinder-cylinder", BBODYTYPE_CYLINDER, BBODYTYPE_CYLINDER, false, true, true},
    {"aacylinder-aacapsule", BBODYTYPE_AACYLINDER, BBODYTYPE_AACAPSULE, false, true, true},
    {"aacylinder-capsule", BBODYTYPE_AACYLINDER, BBODYTYPE_CAPSULE, false, true, true},
    {"cylinder-aacapsule", BBODYTYPE_CYLINDER, BBODYTYPE_AACAPSULE, false, true, true},
    {"cylinder-capsule", BBODYTYPE_CYLINDER, BBODYTYPE_CAPSULE, false, true, true},
    {"aacone-plane", BBODYTYPE_AACONE, BBODYTYPE_PLANE, true, true, false},
    {"cone-plane", BBODYTYPE_CONE, BBODYTYPE_PLANE, true, true, false},
    {"aacone-aabox", BBODYTYPE_AACONE, BBODYTYPE_AABOX, false, true, true},
    {"cone-aabox", BBODYTYPE_CONE, BBODYTYPE_AABOX, false, true, true},
    {"aacone-box", BBODYTYPE_AACONE, BBODYTYPE_BOX, false, true, true},
    {"cone-box", BBODYTYPE_CONE, BBODYTYPE_BOX, false, true, true},
    {"aacone-aacone", BBODYTYPE_AACONE, BBODYTYPE_AACONE, false, true, true},
    {"aacone-cone", BBODYTYPE_AACONE, BBODYTYPE_CONE, false, true, true},
    {"cone-cone", BBODYTYPE_CONE, BBODYTYPE_CONE, false, true, true},
    {"cone-triangle", BBODYTYPE_CONE, BBODYTYPE_TRIANGLE, false, true, true},
    {"aacone-capsule", BBODYTYPE_AACONE, BBODYTYPE_CAPSULE, false, true, true},
    {"cone-cylinder", BBODYTYPE_CONE, BBODYTYPE_CYLINDER, false, true, true},
};

// The record of greatest depth: for the plane tests with a record per
// corner or end, the one moving clear has to go furthest.
const _TBCollision& Deepest(const Result& r)
{
    int best = 0;
    for (int i = 1; i < r.count; ++i)
        if (r[i].depth > r[best].depth)
            best = i;
    return r[best];
}

class SolidPairs : public ::testing::TestWithParam<PairCase> {};

TEST_P(SolidPairs, DecisionsDepthsAndBothOrdersAgainstSampling)
{
    constexpr float kBand = 0.02f, kClear = 1e-3f;
    const PairCase& c = GetParam();
    SolidMaker maker(101);
    int hits = 0, misses = 0;
    for (int trial = 0; trial < 400; ++trial) {
        SCOPED_TRACE(trial);
        const Solid a = maker.Make(c.first), b = maker.Make(c.second);
        const Sampled sampled = SampleOverlap(a, b, kBand);
        const Result r = Collide(a.kind, &a.record, b.kind, &b.record, nullptr, kAll, 8);
        ExpectClean(r);
        if (sampled == Sampled::Overlap) {
            ASSERT_GT(r.count, 0) << "a miss on overlapping solids";
        }
        if (sampled == Sampled::Apart && c.exact) {
            ASSERT_EQ(r.count, 0) << "a hit on solids apart";
        }
        (r.count ? hits : misses)++;
        if (!r.count)
            continue;
        const float* position = reinterpret_cast<const float*>(&a.record);
        for (int i = 0; i < r.count; ++i) {
            EXPECT_EQ(r[i].time, 0.0f);
            EXPECT_GE(r[i].depth, 0.0f);
            ExpectFloats(r[i].position, {position[0], position[1], position[2], position[3]});
        }
        const _TBCollision& deepest = Deepest(r);
        if (c.clears && !bmVectorIsZero(deepest.normal)) {
            const Solid moved = Shifted(a, Scale(At(deepest.normal), deepest.depth + kClear));
            EXPECT_NE(SampleOverlap(moved, b, 1e-4f), Sampled::Overlap) << "not clear after the depth";
        }
        if (!c.reversed)
            continue;
        const Result back = Collide(b.kind, &b.record, a.kind, &a.record, nullptr, kAll, 8);
        ASSERT_EQ(back.count > 0, r.count > 0) << "the other order decides otherwise";
        EXPECT_NEAR(Deepest(back).depth, deepest.depth, 1e-3f);
        if (std::fabs(deepest.depth - Deepest(back).depth) < 1e-4f)
            ExpectFloats(Deepest(back).normal, {-deepest.normal[0], -deepest.normal[1], -deepest.normal[2], 1},
                         1e-3f);
    }
    EXPECT_GT(hits, 40);
    EXPECT_GT(misses, 40);
}

INSTANTIATE_TEST_SUITE_P(NarrowSolidsCrossChecks, SolidPairs, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<PairCase>& info) {
                             std::string name = info.param.name;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

}   // namespace

namespace {

// A sphere swept against the solids it meets over a motion: no record when
// its path stays clear, else the earliest record at the first touch of the
// sampled sweep, with the contact on the solid's surface within the radius
// of the centre then, and the centre's place then as position at impact; a
// sphere overlapping at the start is marked started-inside.
TEST(NarrowSolidsCrossChecks, MovingSpheresMeetSolidsWhereTheSampledSweepFirstTouches)
{
    constexpr int kSteps = 400;
    constexpr float kBand = 0.01f;
    for (const EBBodyType kind : {BBODYTYPE_AABOX, BBODYTYPE_BOX, BBODYTYPE_AACAPSULE, BBODYTYPE_CAPSULE}) {
        SCOPED_TRACE(bSimBodyNameType[kind]);
        SolidMaker maker(202);
        int swept = 0, clear = 0, inside = 0;
        for (int trial = 0; trial < 1000; ++trial) {
            SCOPED_TRACE(trial);
            const Solid sphere = maker.Make(BBODYTYPE_SPHERE), solid = maker.Make(kind);
            const V3 move = maker.random.Vector(-3, 3);
            const float motion[4] = {move[0], move[1], move[2], 1};
            const V3 c0 = At(sphere.record.sphere.centre);
            const float r = sphere.record.sphere.radius;
            const auto gapAt = [&](float t) { return solid.distance(Add(c0, Scale(move, t))) - r; };
            const Sweep sweep = SampleSweep(kSteps, 0, gapAt);
            const Result hit = Collide(BBODYTYPE_SPHERE, &sphere.record, kind, &solid.record, motion, kAll, 8);
            ExpectClean(hit, false);
            const float start = gapAt(0), step = Length(move) / kSteps;
            if (start < -kBand) {
                ASSERT_GT(hit.count, 0);
                EXPECT_EQ(hit[0].startedInside & 1u, 1u);
                ++inside;
                continue;
            }
            if (start < kBand)
                continue;
            if (sweep.least > step + kBand) {
                EXPECT_EQ(hit.count, 0) << "a record for a path that stays clear";
                ++clear;
                continue;
            }
            if (sweep.least > -kBand)
                continue;   // a graze
            ASSERT_GT(hit.count, 0) << "no record for a path into the solid";
            ++swept;
            float earliest = 2;
            for (int i = 0; i < hit.count; ++i) {
                const _TBCollision& record = hit[i];
                EXPECT_EQ(record.startedInside & 1u, 0u);
                earliest = std::min(earliest, record.time);
                const V3 centre = Add(c0, Scale(move, record.time));
                EXPECT_NEAR(solid.distance(At(record.point)), 0, 2e-3f);
                EXPECT_LE(Length(Sub(At(record.point), centre)), r + 2e-3f);
                ExpectFloats(record.position, {centre[0], centre[1], centre[2], 1}, 1e-4f);
                EXPECT_NEAR(record.depth, 0, 1e-6f);
            }
            EXPECT_NEAR(earliest, sweep.first, 1.5f / kSteps + 1e-3f);
        }
        EXPECT_GT(swept, 60);
        EXPECT_GT(clear, 60);
        EXPECT_GT(inside, 60);
    }
}

}   // namespace
