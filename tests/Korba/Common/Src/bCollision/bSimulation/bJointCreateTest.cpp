// Every joint type through the public creator: one table row per type with
// its sub-joints, kinds, flags, anchors, axes, limits and records worked
// out by hand (bJointSize 0.25, body 1 at (1, 2, 3) and body 2 at (4, 5, 6)
// unturned, anchors (0.5, 0, 0) and (-0.5, 0, 0)); then turned bodies with
// world-space offsets and parameters, the world on either side, and the
// input the creator refuses.
#include <cmath>
#include <cstring>
#include <functional>

#include "bJointTestEnv.h"

namespace {

// Absolute tolerance for components that went through trigonometry or a change of frame. Checks on
// values that should be plain copies pass 0 instead.
constexpr float TOL = 1e-5f;

class JointCreate : public JointTest {
protected:
    void SetUp() override
    {
        JointTest::SetUp();
        // Both bodies keep the default orientation, so for them body space and world space differ
        // only by position. The tables below rely on that, since every expected offset and axis is
        // written without a turn.
        b1 = Box(nullptr, {1, 2, 3});
        b2 = Box(nullptr, {4, 5, 6});
    }

    _TBBody* b1 = nullptr;
    _TBBody* b2 = nullptr;
};

// One expected outcome of the creator. `kinds` is indexed directly and needs `count` entries.
// `have` and `lack` may be shorter, because their last entry serves the remaining sub-joints, but
// neither may be empty. The wheel, for example, lists {0, FIRST} for four sub-joints, so FIRST is
// refused on the last three.
struct Row {
    const char* name;
    EBJointType type;
    // Left empty, the creator receives a null pointer instead of an empty array.
    std::vector<float> params;
    int count;
    std::vector<int> kinds;      // per sub-joint
    std::vector<uint32_t> have;  // flags each sub-joint must carry
    std::vector<uint32_t> lack;  // and must not
    // Receives the first sub-joint. The others of the same joint lie directly behind it in memory,
    // so `j[1]` or `j + 2` reaches them.
    std::function<void(_TBJoint*)> check;
    int flags = BJOINTFLAG_ACTIVE;
};

// Short names that keep a table row readable. An entry of 0 in `have` or `lack` tests nothing,
// because masking with 0 gives 0 on both sides of the comparison.
constexpr uint32_t FIRST = BJOINTFLAG_FIRSTJOINTINSET, FAST = BJOINTFLAG_FASTBALLJOINT,
                   WAXES = BJOINTFLAG_WORLDSPACEAXES, LIMROT = BJOINTFLAG_LIMITEDROTATION,
                   CONE = BJOINTFLAG_ROTATIONCONE, TWIST = BJOINTFLAG_LIMITEDTWIST,
                   NOSOLVER = BJOINTFLAG_NOCONSTRAINTSOLVER, REL2 = BJOINTFLAG_RELATIVETOBODY2POS,
                   RELJ = BJOINTFLAG_RELATIVETOJOINT, OWNK = BJOINTFLAG_NOAUTOSPRINGFORCE,
                   OWND = BJOINTFLAG_NOAUTOSPRINGDAMPING, FIX = BJOINTFLAG_FIXJOINT,
                   EXTRA = BJOINTFLAG_EXTRASPRING, MINE = BJOINTFLAG_CALLERMEMORY;

// Compares the body-space axes in list order, starting at `axes[0]`. The trace carries the index,
// so a failure names the axis that is off.
void Axes(const _TBJoint* j, std::initializer_list<std::array<float, 3>> axes)
{
    int k = 0;
    for (const auto& a : axes) {
        SCOPED_TRACE(k);
        EXPECT_VEC3(j->axes[k], a[0], a[1], a[2], TOL);
        ++k;
    }
}

std::vector<Row> Rows()
{
    // Half of the joint size 0.25. A hinge puts its two anchor pairs this far to either side of
    // the given anchor, which makes the pairs one full joint size apart.
    const float h = 0.125f;
    return {
        {"ball and socket", BJOINTTYPE_BALLANDSOCKET, {}, 1, {0}, {FIRST | FAST | WAXES | FIX}, {MINE},
         [](_TBJoint* j) {
             Axes(j, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
             EXPECT_VEC3(j->offset1, 0.5f, 0, 0, TOL);
             EXPECT_VEC3(j->offset2, -0.5f, 0, 0, TOL);
             EXPECT_EQ(j->limits[0], NOLIMIT);
             EXPECT_EQ(j->coneLimit, nullptr);
         }},
        {"limited ball and socket", BJOINTTYPE_LIMITEDBALLANDSOCKET, {1, 0, 0, 1, 1, 0, 0, 1, 0.5f, -0.2f, 0.4f}, 1,
         {0}, {FIRST | FAST | WAXES | LIMROT | CONE | TWIST}, {0},
         [](_TBJoint* j) {
             EXPECT_FLOAT_EQ(j->coneAngles[0], 0.5f);
             EXPECT_FLOAT_EQ(j->coneAngles[1], 0.5f);
             // Half of the span from -0.2 to 0.4. The middle of that span, 0.1, is not lost: it
             // appears as the turn between the two bodies' twist references checked below.
             EXPECT_NEAR(j->twistRange, 0.3f, TOL);
             // An ASSERT inside a check leaves only this lambda. The remaining expectations of the
             // row are skipped, which avoids reading through a null record, and the test goes on
             // with the next row.
             ASSERT_NE(j->coneLimit, nullptr);
             // The cone angle is turned into a distance between two lever tips. Levers of length
             // 0.25 that are 0.5 apart in angle have tips 2 * 0.25 * sin(0.5 / 2), about 0.124,
             // apart. `inside` set to 1 means the tips must stay closer than that.
             EXPECT_NEAR(j->coneLimit->radius, 0.5f * std::sin(0.25f), TOL);
             EXPECT_EQ(j->coneLimit->inside, 1);
             // Each tip is the anchor plus 0.25 along the cone axis x: 0.5 + 0.25 = 0.75 here and
             // -0.5 + 0.25 = -0.25 for body 2.
             EXPECT_VEC3(j->coneLimit->point1, 0.75f, 0, 0, TOL);
             EXPECT_VEC3(j->coneLimit->point2, -0.25f, 0, 0, TOL);
             ASSERT_NE(j->twistLimit, nullptr);
             EXPECT_NEAR(j->twistLimit->radius, 0.5f * std::sin(0.15f), TOL);
             // Twist references: B = P of x = (0, 1, 0), body 2's turned by -0.1.
             EXPECT_VEC3(j->limitAxes1[1], 0, 1, 0, TOL);
             EXPECT_VEC3(j->limitAxes1[2], 0, 0, 1, TOL);
             // The absolute values accept either direction of the turn, so only its size is pinned
             // here.
             EXPECT_NEAR(std::fabs(j->limitAxes2[1][1]), std::cos(0.1f), TOL);
             EXPECT_NEAR(std::fabs(j->limitAxes2[1][2]), std::sin(0.1f), TOL);
         }},
        {"perpendicular", BJOINTTYPE_PERPENDICULAR, {}, 1, {2}, {FIRST | NOSOLVER | REL2}, {FAST},
         [](_TBJoint* j) {
             // Offsets (0.5, 0, 0) and (-0.5, 0, 0) read as directions.
             EXPECT_VEC3(j->offset1, 0, 0, 0, TOL);
             // The second direction scaled by the joint size: -0.5 * 0.25 = -0.125. Body 1's
             // offset stays at the origin for this type.
             EXPECT_VEC3(j->offset2, -0.125f, 0, 0, TOL);
             // The direction is used at the length it was given, so 0.5 survives in `axes[0]` and
             // also in `axes[2]`, the cross product (0, 1, 0) x (0.5, 0, 0) = (0, 0, -0.5).
             Axes(j, {{0.5f, 0, 0}, {0, 1, 0}, {0, 0, -0.5f}});
         }},
        {"fixed direction", BJOINTTYPE_FIXEDDIRECTION, {}, 1, {1}, {FIRST | NOSOLVER | REL2}, {FAST},
         [](_TBJoint* j) {
             EXPECT_VEC3(j->offset1, 0.125f, 0, 0, TOL);
             EXPECT_VEC3(j->offset2, -0.125f, 0, 0, TOL);
             // The same three vectors as in the perpendicular row, but with the direction in last
             // place.
             Axes(j, {{0, 1, 0}, {0, 0, -0.5f}, {0.5f, 0, 0}});
         }},
        {"fixed orientation", BJOINTTYPE_FIXEDORIENTATION, {}, 2, {1, 2}, {FIRST | NOSOLVER | REL2, NOSOLVER | REL2},
         {0, FIRST},
         [](_TBJoint* j) {
             // The directions agree: E is the P of x, (0, 1, 0); F = E x d1.
             EXPECT_VEC3(j[1].offset1, 0, 0.25f, 0, TOL);
             // Both bodies get the same lever, E times the joint size, because the two directions
             // already agree.
             EXPECT_VEC3(j[1].offset2, 0, 0.25f, 0, TOL);
             Axes(j, {{0, 1, 0}, {0, 0, -0.5f}, {0.5f, 0, 0}});
             // The second sub-joint swaps the first two axes of the first one and keeps the
             // direction last.
             Axes(j + 1, {{0, 0, -0.5f}, {0, 1, 0}, {0.5f, 0, 0}});
             EXPECT_EQ(j[1].limits[1], NOLIMIT);
         }},
        {"hinge", BJOINTTYPE_HINGE, {0, 0, 1, 1}, 2, {0, 1}, {FIRST | FAST, FAST}, {LIMROT, FIRST | LIMROT},
         [h](_TBJoint* j) {
             // The pair of anchors is spread along the hinge axis z: the first sub-joint sits at
             // +0.125, the second at -0.125, while x keeps the given anchors.
             EXPECT_VEC3(j[0].offset1, 0.5f, 0, h, TOL);
             EXPECT_VEC3(j[0].offset2, -0.5f, 0, h, TOL);
             EXPECT_VEC3(j[1].offset1, 0.5f, 0, -h, TOL);
             EXPECT_VEC3(j[1].offset2, -0.5f, 0, -h, TOL);
             Axes(j + 1, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
             EXPECT_VEC3(j->rotationAxis, 0, 0, 1, TOL);
         }},
        {"limited hinge", BJOINTTYPE_LIMITEDHINGE, {0, 0, 1, 1, -0.5f, 0.3f}, 2, {0, 1}, {FIRST | LIMROT | CONE, 0},
         {0, LIMROT},
         [](_TBJoint* j) {
             // Limits from -0.5 to 0.3 become one symmetric cone: half the span is 0.4. The
             // middle, -0.1, is absorbed by turning body 1's reference axis, while body 2's stays
             // at x.
             EXPECT_NEAR(j->coneAngles[0], 0.4f, TOL);
             EXPECT_VEC3(j->limitAxes2[0], 1, 0, 0, TOL);
             // P turned by 0.1 about the axis.
             EXPECT_NEAR(j->limitAxes1[0][0], std::cos(0.1f), TOL);
             EXPECT_NEAR(std::fabs(j->limitAxes1[0][1]), std::sin(0.1f), TOL);
             ASSERT_NE(j->coneLimit, nullptr);
             // A single cone record limits the whole hinge, so the second sub-joint carries none.
             EXPECT_EQ(j[1].coneLimit, nullptr);
         }},
        {"sprung hinge", BJOINTTYPE_SPRUNGHINGE, {0, 0, 1, 1, -0.5f, 0.3f, 0.2f, 30}, 3, {0, 1, 0},
         {FIRST | LIMROT | CONE, 0, WAXES | NOSOLVER | FAST | OWNK}, {0, LIMROT, LIMROT | FIRST},
         [](_TBJoint* j) {
             EXPECT_FLOAT_EQ(j[2].springConstant, 30);
             // The spring works on a lever of one joint size across the hinge axis: -0.5 + 0.25 =
             // -0.25.
             EXPECT_VEC3(j[2].offset2, -0.25f, 0, 0, TOL);
             // Body 1's end of the same lever is turned by the rest angle 0.2, giving x of about
             // 0.745 and y of about 0.050 in size. Seen from the anchors, the two ends coincide
             // once the hinge has turned by that angle.
             EXPECT_NEAR(j[2].offset1[0], 0.5f + 0.25f * std::cos(0.2f), TOL);
             EXPECT_NEAR(std::fabs(j[2].offset1[1]), 0.25f * std::sin(0.2f), TOL);
             Axes(j + 2, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
         }},
        {"sliding hinge", BJOINTTYPE_SLIDINGHINGE, {0, 0, 1, 1, 1, 0, 0, 1, 1, 3, -0.5f, 0.3f}, 2, {1, 0},
         {FIRST | LIMROT | CONE, NOSOLVER | RELJ}, {0, LIMROT},
         [h](_TBJoint* j) {
             // The slide range 1 to 3 is stored around its middle: the anchor moves by 2 along x,
             // from 0.5 to 2.5, and the limit checked below is the half range, 1.
             EXPECT_VEC3(j->offset1, 2.5f, 0, h, TOL);
             EXPECT_VEC3(j->offset2, -0.5f, 0, h, TOL);
             EXPECT_FLOAT_EQ(j->limits[2], 1);
             EXPECT_VEC3(j->slideAxis, 1, 0, 0, TOL);
             EXPECT_VEC3(j->rotationAxis, 0, 0, 1, TOL);
             EXPECT_EQ(j[1].relativeJoint, j);
             // This offset is measured from the first sub-joint, not from body 1, as
             // `relativeJoint` shows. Body 2's anchors go from z = 0.125 to z = -0.125, so the
             // step is -0.25.
             EXPECT_VEC3(j[1].offset1, 0, 0, -0.25f, TOL);
             EXPECT_VEC3(j[1].offset2, -0.5f, 0, -h, TOL);
         }},
        {"twisting hinge", BJOINTTYPE_TWISTINGHINGE, {0, 1, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 0.5f, -0.2f, 0.4f}, 2,
         {0, 2}, {FIRST | LIMROT | CONE | TWIST, LIMROT}, {MINE, FIRST},
         [](_TBJoint* j) {
             // The cone axes agree: N falls back to the hinge direction.
             EXPECT_VEC3(j[1].offset1, 0.5f, 0.25f, 0, TOL);
             // The second anchor lies one joint size along that direction y on both bodies, hence
             // the 0.25 added to y.
             EXPECT_VEC3(j[1].offset2, -0.5f, 0.25f, 0, TOL);
             Axes(j + 1, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
         }},
        {"wheel", BJOINTTYPE_WHEEL, {1, 0, 0, 1, 0, 1, 0, 1, 0, 99, -0.1f, 0.3f, 50}, 4, {1, 2, 1, 2},
         {FIRST | EXTRA, NOSOLVER | RELJ | EXTRA, NOSOLVER | RELJ | EXTRA, NOSOLVER | OWNK | EXTRA}, {0, FIRST},
         [](_TBJoint* j) {
             // The suspension range -0.1 to 0.3 has its middle at 0.1 and a half range of 0.2, so
             // the anchor rises by 0.1 along the steering axis y.
             EXPECT_VEC3(j->offset1, 0.5f, 0.1f, 0, TOL);
             EXPECT_NEAR(j->limits[2], 0.2f, TOL);
             EXPECT_VEC3(j->slideAxis, 0, 1, 0, TOL);
             EXPECT_VEC3(j->rotationAxis, 1, 0, 0, TOL);
             // The spring sub-joint starts at the lower end of the range, -0.1, and not at the
             // middle the first sub-joint uses.
             EXPECT_VEC3(j[3].offset1, 0.5f, -0.1f, 0, TOL);
             EXPECT_FLOAT_EQ(j[3].springConstant, 50);
             EXPECT_VEC3(j[1].offset1, 0.25f, 0, 0, TOL);
             // One joint size along the wheel axis from body 2's anchor: -0.5 + 0.25 = -0.25. Body
             // 1's counterpart above is relative to the first sub-joint and therefore holds the
             // bare 0.25.
             EXPECT_VEC3(j[1].offset2, -0.25f, 0, 0, TOL);
             EXPECT_EQ(j[1].relativeJoint, j);
             EXPECT_EQ(j[2].relativeJoint, j);
             ASSERT_NE(j->extraData, nullptr);
             EXPECT_VEC3(static_cast<_TBJointSteering*>(j->extraData)->lever, 0.25f, 0, 0, TOL);
         }},
        {"line", BJOINTTYPE_LINE, {1, 0, 0, 1, 2}, 1, {1}, {FIRST}, {FAST | LIMROT},
         [](_TBJoint* j) {
             EXPECT_FLOAT_EQ(j->limits[2], 2);
             // The line direction goes last, behind its perpendicular pair. `limits[2]` belongs to
             // that last axis and so bounds the travel along the line. Given as a unit vector, the
             // direction leaves the cross product at full length too, unlike the 0.5 in the rows
             // above.
             Axes(j, {{0, 1, 0}, {0, 0, -1}, {1, 0, 0}});
             EXPECT_VEC3(j->slideAxis, 1, 0, 0, TOL);
             EXPECT_VEC3(j->rotationAxis, 1, 0, 0, TOL);
         }},
        {"limited line", BJOINTTYPE_LIMITEDLINE,
         {1, 0, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 2, 0.5f, -0.2f, 0.4f}, 1, {1}, {FIRST | LIMROT | CONE | TWIST}, {FAST},
         [](_TBJoint* j) {
             EXPECT_FLOAT_EQ(j->limits[2], 2);
             EXPECT_NEAR(j->twistRange, 0.3f, TOL);
             EXPECT_VEC3(j->limitAxes1[0], 0, 1, 0, TOL);
             EXPECT_VEC3(j->slideAxis, 1, 0, 0, TOL);
         }},
        {"prismatic", BJOINTTYPE_PRISMATIC, {1, 0, 0, 1}, 3, {1, 1, 2}, {FIRST, 0, 0}, {0, FIRST, FIRST},
         [](_TBJoint* j) {
             // The second anchor pair is one joint size along the slide axis and the third is the
             // same distance off it. Two points on the axis would still let the bodies turn about
             // it, and the third stops that turn.
             EXPECT_VEC3(j[1].offset1, 0.75f, 0, 0, TOL);
             EXPECT_VEC3(j[1].offset2, -0.25f, 0, 0, TOL);
             EXPECT_VEC3(j[2].offset1, 0.5f, 0.25f, 0, TOL);
             EXPECT_VEC3(j[2].offset2, -0.5f, 0.25f, 0, TOL);
             Axes(j + 2, {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}});
             EXPECT_VEC3(j->slideAxis, 1, 0, 0, TOL);
         }},
        {"limited prismatic", BJOINTTYPE_LIMITEDPRISMATIC, {1, 0, 0, 1, 0, 2, NOLIMIT, NOLIMIT}, 3, {1, 1, 2},
         {FIRST, 0, 0}, {LIMROT, LIMROT, LIMROT},
         [](_TBJoint* j) {
             // The range 0 to 2 has its middle at 1, which is added to the anchor 0.5. With both
             // angle limits absent, the joint keeps the third sub-joint that blocks the turn.
             EXPECT_VEC3(j->offset1, 1.5f, 0, 0, TOL);
             EXPECT_FLOAT_EQ(j->limits[2], 1);
         }},
        {"limited prismatic with angles", BJOINTTYPE_LIMITEDPRISMATIC, {1, 0, 0, 1, 0, 2, -0.5f, 0.3f}, 2, {1, 1},
         {FIRST | LIMROT | CONE, 0}, {0, LIMROT},
         [](_TBJoint* j) {
             EXPECT_FLOAT_EQ(j->limits[2], 1);
             EXPECT_VEC3(j->slideAxis, 1, 0, 0, TOL);
             // With angle limits the cone takes over from the third sub-joint, so the row counts
             // two. The anchors are now spread by half a joint size each way along the slide axis,
             // which adds 0.125 to the 1.5 of the row above.
             EXPECT_NEAR(j->offset1[0], 1.5f + 0.125f, TOL);
         }},
        {"sprung prismatic", BJOINTTYPE_SPRUNGPRISMATIC, {1, 0, 0, 1, 0, 2, NOLIMIT, NOLIMIT, 0.5f, 40}, 4,
         {1, 1, 2, 0}, {FIRST, 0, 0, NOSOLVER | OWNK}, {LIMROT, LIMROT | FIRST, LIMROT | FIRST, LIMROT | FIRST},
         [](_TBJoint* j) {
             EXPECT_VEC3(j->offset1, 1.5f, 0, 0, TOL);
             EXPECT_FLOAT_EQ(j->limits[2], 1);
             // The spring is anchored at its rest position along the slide axis: 0.5 + 0.5 = 1. It
             // does not share the shift to the middle of the range.
             EXPECT_VEC3(j[3].offset1, 1, 0, 0, TOL);
             EXPECT_FLOAT_EQ(j[3].springConstant, 40);
         }},
        {"sprung prismatic with angles", BJOINTTYPE_SPRUNGPRISMATIC, {1, 0, 0, 1, 0, 2, -0.5f, 0.3f, 0.5f, 40}, 3,
         {1, 1, 0}, {FIRST | LIMROT | CONE, 0, NOSOLVER}, {0, FIRST, FIRST},
         [](_TBJoint* j) {
             EXPECT_FLOAT_EQ(j->limits[2], 1);
             EXPECT_NE(j->coneLimit, nullptr);
             EXPECT_FLOAT_EQ(j[2].springConstant, 40);
         }},
        {"planar", BJOINTTYPE_PLANAR, {0, 1, 0, 1}, 1, {2}, {FIRST}, {0},
         [](_TBJoint* j) {
             // The plane's normal comes first. Its perpendicular is (-1, 0, 0), and the last axis
             // is the cross product (-1, 0, 0) x (0, 1, 0) = (0, 0, -1).
             Axes(j, {{0, 1, 0}, {-1, 0, 0}, {0, 0, -1}});
             EXPECT_VEC3(j->rotationAxis, 0, 1, 0, TOL);
         }},
        {"twistable planar", BJOINTTYPE_TWISTABLEPLANAR, {0, 1, 0, 1}, 3, {2, 2, 2}, {FIRST, 0, 0}, {0, FIRST, FIRST},
         [](_TBJoint* j) {
             // The extra points are one joint size along each in-plane axis. The first of these
             // axes points to -x, so 0.5 - 0.25 = 0.25. Three points that are not on one line hold
             // the plane's tilt as well as its distance.
             EXPECT_VEC3(j[1].offset1, 0.25f, 0, 0, TOL);
             EXPECT_VEC3(j[2].offset1, 0.5f, 0, -0.25f, TOL);
             EXPECT_VEC3(j[2].offset2, -0.5f, 0, -0.25f, TOL);
         }},
        {"limited planar", BJOINTTYPE_LIMITEDPLANAR,
         {1, 0, 0, 1, 0, 0, 1, 1, 0, -1, 0, 1, 1, 2, 0.5f, NOLIMIT, NOLIMIT}, 1, {2}, {FIRST | LIMROT | CONE},
         {TWIST | WAXES},
         [](_TBJoint* j) {
             // The normal goes first and the two in-plane directions follow, so `limits[1]` and
             // `limits[2]` bound the travel along x and z. The normal equals x cross z, which is
             // (0, -1, 0).
             Axes(j, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}});
             EXPECT_FLOAT_EQ(j->limits[1], 1);
             EXPECT_FLOAT_EQ(j->limits[2], 2);
             EXPECT_EQ(j->twistRange, NOLIMIT);
             EXPECT_VEC3(j->rotationAxis, 0, -1, 0, TOL);
         }},
        {"box", BJOINTTYPE_BOX, {1, 0, 0, 1, 0, 1, 0, 1, 1, 2, 3}, 1, {3}, {FIRST}, {0},
         [](_TBJoint* j) {
             // The third axis completes the two given ones: x cross y is z. The sphere row that
             // follows passes z and x instead and still expects the plain x, y, z axes, so with
             // the sphere flag the given directions do not show up here.
             Axes(j, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
             EXPECT_FLOAT_EQ(j->limits[0], 1);
             EXPECT_FLOAT_EQ(j->limits[2], 3);
         }},
        {"sphere box", BJOINTTYPE_BOX, {0, 0, 1, 1, 1, 0, 0, 1, 2, 0, 0}, 1, {3}, {FIRST | BJOINTFLAG_MOVEMENTSPHERE},
         {0}, [](_TBJoint* j) { Axes(j, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}); },
         BJOINTFLAG_ACTIVE | BJOINTFLAG_MOVEMENTSPHERE},
        {"fixed", BJOINTTYPE_FIXED, {}, 3, {0, 1, 2}, {FIRST | FAST, FAST, FAST}, {0, FIRST, FIRST},
         [](_TBJoint* j) {
             // The extra anchors sit one joint size along z and along y from the first. Three
             // points off a common line leave no rotation free, and the kinds 0, 1 and 2 are the
             // ones the ball and socket, line and planar rows use singly.
             EXPECT_VEC3(j[1].offset1, 0.5f, 0, 0.25f, TOL);
             EXPECT_VEC3(j[1].offset2, -0.5f, 0, 0.25f, TOL);
             EXPECT_VEC3(j[2].offset1, 0.5f, 0.25f, 0, TOL);
             Axes(j + 1, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
         }},
        {"spring", BJOINTTYPE_SPRING, {10, 0, 1}, 1, {0}, {FIRST | NOSOLVER | WAXES | OWNK}, {OWND},
         [](_TBJoint* j) {
             // The parameters are constant, damping and length. The damping here is 0, which is
             // why the row demands OWNK but refuses OWND.
             EXPECT_FLOAT_EQ(j->springConstant, 10);
             EXPECT_FLOAT_EQ(j->springLength, 1);
         }},
        {"suspension", BJOINTTYPE_SUSPENSION, {0, 1, 0, 1, -1, 3, 5}, 1, {1}, {FIRST}, {FIX},
         [](_TBJoint* j) {
             // The range -1 to 3 has its middle at 1, added to the anchor along y, and a half
             // range of 2. The slide axis is stored opposite to the given direction while the
             // rotation axis keeps it.
             EXPECT_VEC3(j->offset1, 0.5f, 1, 0, TOL);
             EXPECT_FLOAT_EQ(j->limits[2], 2);
             EXPECT_VEC3(j->slideAxis, 0, -1, 0, TOL);
             EXPECT_VEC3(j->rotationAxis, 0, 1, 0, TOL);
             EXPECT_FLOAT_EQ(j->lineSpring, 5);
             EXPECT_FLOAT_EQ(j->linearFriction, 20);
             EXPECT_FLOAT_EQ(j->angularFriction, 0);
         }},
    };
}

TEST_F(JointCreate, EveryTypeThroughTheCreator)
{
    for (const Row& row : Rows()) {
        SCOPED_TRACE(row.name);
        // All rows share the same two bodies. The test never steps a simulation, so the bodies
        // keep their poses and no row depends on the ones before it for its numbers.
        _TBJoint* j = Joint(b1, b2, {0.5f, 0, 0}, {-0.5f, 0, 0}, row.type, row.params.empty() ? nullptr : row.params.data(),
                            row.flags);
        // A failure here ends the whole test, later rows included, because everything below reads
        // through the pointer.
        ASSERT_NE(j, nullptr);
        EXPECT_EQ(bJointGetNoof(j), row.count);
        for (int i = 0; i < row.count; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(j[i].type, row.type);
            EXPECT_EQ(j[i].kind, row.kinds[size_t(i)]);
            EXPECT_EQ(j[i].body1, b1);
            EXPECT_EQ(j[i].body2, b2);
            // Clamps the index to the last entry, so a short list covers the remaining sub-joints.
            // With an empty list, size() - 1 would wrap around and the access would run out of
            // bounds.
            const uint32_t have = row.have[std::min(size_t(i), row.have.size() - 1)];
            const uint32_t lack = row.lack[std::min(size_t(i), row.lack.size() - 1)];
            // Requires every listed bit but tolerates others, so a row names only the flags that
            // matter to it. The next check is the strict one for bits that must be absent.
            EXPECT_EQ(j[i].flags & have, have) << std::hex << j[i].flags;
            EXPECT_EQ(j[i].flags & lack, 0u) << std::hex << j[i].flags;
            EXPECT_EQ(j[i].flags & BJOINTFLAG_ACTIVE, BJOINTFLAG_ACTIVE);
            // From any sub-joint of the run the way back must end at the first one.
            EXPECT_EQ(bJointGetFirst(j + i), j);
            // Unturned bodies: the world forms are the body-space ones.
            EXPECT_VEC3(j[i].worldOffset1, j[i].offset1[0], j[i].offset1[1], j[i].offset1[2], TOL);
            EXPECT_VEC3(j[i].worldAxes[2], j[i].axes[2][0], j[i].axes[2][1], j[i].axes[2][2], TOL);
            EXPECT_FLOAT_EQ(j[i].size, 0.25f);
            EXPECT_FLOAT_EQ(j[i].springFactor, 1);
        }
        row.check(j);
    }
}

TEST_F(JointCreate, AFastSpringIsARecordOfItsOwn)
{
    const float params[3] = {100, 2, 0.5f};
    // For this type the pointer returned as a joint really addresses a spring record, so it must
    // be cast before use and no joint field may be read from it. That also keeps it out of the
    // table, whose loop reads joint fields.
    auto* spring = reinterpret_cast<_TBSpring*>(Joint(b1, b2, {1, 0, 0}, {0, 2, 0}, BJOINTTYPE_FASTSPRING, params, 0x4));
    ASSERT_NE(spring, nullptr);
    EXPECT_EQ(spring->type, BJOINTTYPE_FASTSPRING);
    // Compared for equality, not by mask: the creator must add no flags of its own to this record.
    EXPECT_EQ(spring->flags, 0x4u);
    EXPECT_FLOAT_EQ(spring->springConstant, 100);
    EXPECT_FLOAT_EQ(spring->dampingConstant, 2);
    EXPECT_FLOAT_EQ(spring->restLength, 0.5f);
    EXPECT_FLOAT_EQ(spring->maxForceSquared, 0);
    // A lone spring is linked to itself, a ring of one element.
    EXPECT_EQ(spring->next, spring);
    EXPECT_EQ(spring->offset2[3], 1.0f);
}

TEST_F(JointCreate, SpringsWithoutParametersTakeTheSimulationsLater)
{
    _TBJoint* spring = Joint(b1, b2, {0, 0, 0}, {0, 0, 0}, BJOINTTYPE_SPRING, nullptr);
    EXPECT_FLOAT_EQ(spring->springConstant, 0);
    EXPECT_FLOAT_EQ(spring->dampingConstant, 0);
    // Neither flag may be set, as they mark springs that brought values of their own. The spring
    // row in the table, with a constant of 10, does carry OWNK.
    EXPECT_EQ(spring->flags & (OWNK | OWND), 0u);
}

TEST_F(JointCreate, WorldSpaceOffsetsAndParametersTurnIntoTheBodiesFrames)
{
    TBQuaternion q1, q2;
    // The quarter turn exchanges the x and y directions of body 1 up to sign, so an offset left
    // unconverted lands clearly off. Body 2 turns about another axis by another angle, which
    // exposes a mix-up of the two frames.
    Turn(q1, 0, 0, 1, 1.5707963f);
    Turn(q2, 1, 0, 0, 0.7f);
    _TBBody* a = Box(nullptr, {0, 0, 0}, 0.5f, 1, q1);
    _TBBody* b = Box(nullptr, {0, 3, 0}, 0.5f, 1, q2);
    const TBVector worldAnchor1 = {0, 1, 0, 1}, worldAnchor2 = {0, -1, 0, 1};
    // A hinge about world z and a wheel whose body-2 wheel axis is world x.
    const float hinge[4] = {0, 0, 1, 1};
    const float wheel[13] = {1, 0, 0, 1, 0, 1, 0, 1, 0, 0, 0, 0, 0};
    const int world = BJOINTFLAG_ACTIVE | BJOINTFLAG_WORLDSPACEOFFSETS | BJOINTFLAG_WORLDSPACEPARAMS;
    for (auto [type, params] : {std::pair{BJOINTTYPE_HINGE, hinge}, std::pair{BJOINTTYPE_WHEEL, wheel}}) {
        SCOPED_TRACE(type);
        _TBJoint* j = Joint(a, b, {0, 1, 0}, {0, -1, 0}, type, params, world);
        // The offsets have been converted and their flag is dropped, so nothing can convert them
        // twice. The parameter flag stays on the joint.
        EXPECT_EQ(j->flags & BJOINTFLAG_WORLDSPACEOFFSETS, 0u);
        EXPECT_EQ(j->flags & BJOINTFLAG_WORLDSPACEPARAMS, uint32_t(BJOINTFLAG_WORLDSPACEPARAMS));
        // The anchors land on the world points (midway along the hinge).
        TBVector p1, p2;
        bJointGetWorldPosition(j, p1, 0, 0);
        bJointGetWorldPosition(j, p2, 1, 0);
        if (type == BJOINTTYPE_HINGE) {
            EXPECT_VEC3(p1, worldAnchor1[0], worldAnchor1[1], worldAnchor1[2], 1e-5f);
            // Body 2 stands at y = 3 and its anchor is (0, -1, 0) from there, so the world point
            // is y = 2. World-space offsets are turned into the body's frame but still count from
            // the body's position.
            EXPECT_VEC3(p2, worldAnchor2[0], worldAnchor2[1] + 3, worldAnchor2[2], 1e-5f);
            TBVector axis;
            // A hinge keeps its rotation axis in body 1's frame, whereas the wheel below keeps it
            // in body 2's. Each has to be carried back with the matching body's orientation.
            WorldDirection(a, j->rotationAxis, axis);
            EXPECT_VEC3(axis, 0, 0, 1, 1e-5f);
            // Each sub-joint's pair of anchors meets in the world.
            for (int i = 0; i < 2; ++i) {
                TBVector w1, w2;
                WorldPoint(a, j[i].offset1, w1);
                WorldPoint(b, j[i].offset2, w2);
                EXPECT_LT(bmVectorDistance(w1, w2), 3.0001f);
                EXPECT_NEAR(w1[2], w2[2], 1e-5f);
            }
        } else {
            TBVector axis, steer;
            bmMatMultiply33Vector2(axis, b->orientationMatrix, j->rotationAxis);
            EXPECT_VEC3(axis, 1, 0, 0, 1e-5f);
            // The steering axis is the last axis of the first sub-joint and lives in body 1's
            // frame.
            WorldDirection(a, j->axes[2], steer);
            EXPECT_VEC3(steer, 0, 1, 0, 1e-5f);
        }
    }
}

TEST_F(JointCreate, TheWorldOnEitherSide)
{
    TBQuaternion q;
    Turn(q, 0, 1, 0, 0.9f);
    _TBBody* turned = Box(nullptr, {2, 0, 0}, 0.5f, 1, q);
    _TBJoint* toWorld = Joint(turned, nullptr, {1, 0, 0}, {7, 8, 9}, BJOINTTYPE_BALLANDSOCKET);
    // A null body stands for the world, so its offset is already a world position and must arrive
    // exactly, hence the tolerance of 0.
    EXPECT_VEC3(toWorld->worldOffset2, 7, 8, 9, 0);
    TBVector anchor;
    WorldDirection(turned, toWorld->offset1, anchor);
    // `worldOffset1` is turned but not moved: it is a lever from the body's centre, and the body's
    // position (2, 0, 0) is not part of it.
    EXPECT_VEC3(toWorld->worldOffset1, anchor[0], anchor[1], anchor[2], 1e-6f);

    // Body 1 the world: its axes are world axes, copied, whatever the flags.
    const float axis[4] = {0, 0, 1, 1};
    _TBJoint* hinge = Joint(nullptr, turned, {7, 8, 9}, {0, 0, 0}, BJOINTTYPE_HINGE, axis);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(hinge[i].flags & BJOINTFLAG_WORLDSPACEAXES);
        EXPECT_VEC3(hinge[i].worldAxes[2], 0, 0, 1, 0);
        EXPECT_VEC3(hinge[i].worldOffset1, 7, 8, 9 + (i ? -0.125f : 0.125f), 1e-6f);
    }
    // The axis carried into the turned body 2: its world form is z again.
    TBVector tip;
    // Subtracting the two anchors cancels the common offset and leaves only the spread along the
    // hinge, from -0.125 to 0.125 and so 0.25 long.
    bmVectorSub(tip, hinge[0].offset2, hinge[1].offset2);
    WorldDirection(turned, tip, tip);
    EXPECT_VEC3(tip, 0, 0, 0.25f, 1e-6f);
}

TEST_F(JointCreate, RefusedInputMakesNothing)
{
    const TBVector zero = {0, 0, 0, 1};
    for (int type : {-1, 24, 1000}) {
        SCOPED_TRACE(type);
        EXPECT_EQ(bcJointCreate(nullptr, b1, b2, zero, zero, 0, EBJointType(type), nullptr, nullptr), nullptr);
    }
    // These types cannot be built without parameters, so a null pointer has to be refused. The
    // parameter is optional elsewhere: a spring accepts null, as tested above.
    for (EBJointType type : {BJOINTTYPE_LIMITEDBALLANDSOCKET, BJOINTTYPE_HINGE, BJOINTTYPE_WHEEL, BJOINTTYPE_BOX,
                             BJOINTTYPE_SUSPENSION, BJOINTTYPE_LIMITEDPLANAR}) {
        SCOPED_TRACE(type);
        EXPECT_EQ(bcJointCreate(nullptr, b1, b2, zero, zero, 0, type, nullptr, nullptr), nullptr);
    }
}

TEST_F(JointCreate, MissingLimitsAndDegenerateAxesStayFinite)
{
    // Looks at all four components of each vector. Normalising a zero vector could leave NaN or
    // infinity behind, and isfinite rejects both.
    const auto finite = [](const _TBJoint* j, int count) {
        for (int i = 0; i < count; ++i)
            for (const float* v : {j[i].offset1, j[i].offset2, j[i].axes[0], j[i].axes[1], j[i].axes[2],
                                   j[i].limitAxes1[0], j[i].limitAxes2[0]})
                for (int a = 0; a < 4; ++a)
                    if (!std::isfinite(v[a]))
                        return false;
        return true;
    };
    // A sliding hinge without angle limits builds no cone; without a slide
    // maximum it is free along its axis.
    const float sliding[12] = {0, 0, 1, 1, 1, 0, 0, 1, NOLIMIT, NOLIMIT, NOLIMIT, NOLIMIT};
    _TBJoint* j = Joint(b1, b2, {0, 0, 0}, {0, 0, 0}, BJOINTTYPE_SLIDINGHINGE, sliding);
    EXPECT_EQ(j->coneLimit, nullptr);
    EXPECT_EQ(j->flags & LIMROT, 0u);
    EXPECT_EQ(j->limits[2], NOLIMIT);
    EXPECT_TRUE(finite(j, 2));
    // A limited prismatic without a slide maximum keeps its anchor.
    const float prismatic[8] = {1, 0, 0, 1, NOLIMIT, NOLIMIT, NOLIMIT, NOLIMIT};
    j = Joint(b1, b2, {0.5f, 0, 0}, {0, 0, 0}, BJOINTTYPE_LIMITEDPRISMATIC, prismatic);
    // Without a range there is no middle to move to. The tolerance of 0 shows that NOLIMIT did not
    // enter the arithmetic, where a range of 0 to 2 would have moved the anchor by 1.
    EXPECT_VEC3(j->offset1, 0.5f, 0, 0, 0);
    EXPECT_TRUE(finite(j, 3));
    // A zero axis takes the fixed perpendicular pair.
    const float none[4] = {0, 0, 0, 1};
    j = Joint(b1, b2, {0, 0, 0}, {0, 0, 0}, BJOINTTYPE_HINGE, none);
    // The zero axis itself stays zero in the last place, and only the two perpendicular ones are
    // filled in.
    Axes(j, {{1, 0, 0}, {0, 1, 0}, {0, 0, 0}});
    EXPECT_TRUE(finite(j, 2));
    // Parallel axes of a twisting hinge take the hinge direction.
    const float twisting[15] = {0, 0, 1, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0.4f, NOLIMIT, NOLIMIT};
    j = Joint(b1, b2, {0, 0, 0}, {0, 0, 0}, BJOINTTYPE_TWISTINGHINGE, twisting);
    // Both cone axes are y, so their cross product gives no direction. The hinge axis z steps in,
    // scaled by the joint size to 0.25.
    EXPECT_VEC3(j[1].offset2, 0, 0, 0.25f, TOL);
    EXPECT_EQ(j->twistLimit, nullptr);
    EXPECT_TRUE(finite(j, 2));
}

TEST_F(JointCreate, ConesAndTwistsAsTheirLimitsAsk)
{
    // `inside` and `radius` count only when `coneRecord` is true, so the twist-only cases carry
    // placeholders there.
    struct Case {
        const char* name;
        EBJointType type;
        float cone, twistMin, twistMax;
        bool coneRecord, twistRecord;
        int inside;
        float radius;
    };
    const float size = 0.25f;
    // Past a right angle the test flips. For a cone of 2.0, body 1's lever is reversed, leaving an
    // angle of pi - 2.0 between the levers, and the tips must stay at least 2 * 0.25 * cos(1.0),
    // about 0.270, apart. At the right angle itself the ordinary form still holds, with a radius
    // of about 0.354.
    for (const Case& c : {
             Case{"right angle", BJOINTTYPE_LIMITEDBALLANDSOCKET, 1.5707964f, NOLIMIT, NOLIMIT, true, false, 1,
                  2 * size * std::sin(0.7853982f)},
             Case{"wide cone", BJOINTTYPE_LIMITEDBALLANDSOCKET, 2.0f, NOLIMIT, NOLIMIT, true, false, 0,
                  2 * size * std::cos(1.0f)},
             Case{"twist alone", BJOINTTYPE_LIMITEDBALLANDSOCKET, NOLIMIT, -0.4f, 0.2f, false, true, 1, 0},
             Case{"no twist minimum", BJOINTTYPE_LIMITEDBALLANDSOCKET, 0.5f, NOLIMIT, 0.2f, true, false, 1,
                  2 * size * std::sin(0.25f)},
             Case{"line with a twist maximum", BJOINTTYPE_LIMITEDLINE, NOLIMIT, NOLIMIT, 0.2f, false, true, 1, 0},
         }) {
        SCOPED_TRACE(c.name);
        std::vector<float> params = {1, 0, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 1, c.cone, c.twistMin, c.twistMax};
        // The ball and socket has no line axis and no line limit, so its angles start at index 8
        // and not at 13. Passing the longer layout would make it read axis components as angles.
        if (c.type == BJOINTTYPE_LIMITEDBALLANDSOCKET)
            params = {0, 1, 0, 1, 0, 1, 0, 1, c.cone, c.twistMin, c.twistMax};
        _TBJoint* j = Joint(b1, b2, {0, 0, 0}, {0, 0, 0}, c.type, params.data());
        EXPECT_EQ(j->coneLimit != nullptr, c.coneRecord);
        EXPECT_EQ(j->twistLimit != nullptr, c.twistRecord);
        EXPECT_EQ(bool(j->flags & CONE), c.coneRecord);
        EXPECT_EQ(bool(j->flags & TWIST), c.twistRecord);
        if (c.coneRecord) {
            EXPECT_EQ(j->coneLimit->inside, c.inside);
            EXPECT_NEAR(j->coneLimit->radius, c.radius, 1e-6f);
            // Body 1's lever is reversed past a right angle.
            EXPECT_NEAR(j->coneLimit->point1[1], c.inside ? size : -size, 1e-6f);
        }
        if (!c.twistRecord) {
            EXPECT_EQ(j->twistRange, NOLIMIT);
        }
    }
    // A twist set on a sub-joint with a cone gets a record of its own.
    const float cone[11] = {0, 1, 0, 1, 0, 1, 0, 1, 0.5f, NOLIMIT, NOLIMIT};
    _TBJoint* j = Joint(b1, b2, {0, 0, 0}, {0, 0, 0}, BJOINTTYPE_LIMITEDBALLANDSOCKET, cone);
    // A copy by value, taken before the twist is added, so that a write into the cone's own record
    // would show up in the comparison below.
    const _TBJointLimit before = *j->coneLimit;
    j->twistRange = 0.3f;
    bJointSetLimitedTwist(j);
    ASSERT_NE(j->twistLimit, nullptr);
    EXPECT_NE(j->twistLimit, j->coneLimit);
    EXPECT_EQ(std::memcmp(&before, j->coneLimit, sizeof before), 0);
}

TEST_F(JointCreate, AWheelsSuspensionAndSpring)
{
    struct Case {
        float min, max, spring;
        int count, kind;
        bool extra;
    };
    // A suspension needs a real range: with 0 to 0 or a missing minimum the first sub-joint is of
    // kind 0 and the spring of 50 adds nothing. A range alone gives kind 1. Only a range together
    // with a spring yields the fourth sub-joint and the extra data flag.
    for (const Case& c : {Case{0, 0, 50, 3, 0, false}, Case{-0.1f, 0.3f, 0, 3, 1, false},
                          Case{NOLIMIT, 0.3f, 50, 3, 0, false}, Case{-0.1f, 0.3f, 50, 4, 1, true}}) {
        SCOPED_TRACE(c.min);
        SCOPED_TRACE(c.spring);
        const float params[13] = {1, 0, 0, 1, 0, 1, 0, 1, 0, 0, c.min, c.max, c.spring};
        _TBJoint* j = Joint(b1, b2, {0, 0, 0}, {0, 0, 0}, BJOINTTYPE_WHEEL, params);
        EXPECT_EQ(bJointGetNoof(j), c.count);
        EXPECT_EQ(j->kind, c.kind);
        EXPECT_EQ(bool(j->flags & EXTRA), c.extra);
    }
}

TEST_F(JointCreate, CallerStorageIsMarkedNotFreed)
{
    _TBJoint storage{};
    const TBVector c1 = {1, 0, 0, 1};
    const float params[11] = {1, 0, 0, 1, 1, 0, 0, 1, 0.5f, -0.1f, 0.1f};
    // This type has a single sub-joint and therefore fits into the caller's one record. The limit
    // records are separate even so, and the deletion below has to clear them.
    _TBJoint* j = bcJointCreate(&storage, b1, b2, c1, c1, 0, BJOINTTYPE_LIMITEDBALLANDSOCKET, params, nullptr);
    ASSERT_EQ(j, &storage);
    EXPECT_TRUE(j->flags & MINE);
    EXPECT_NE(j->coneLimit, nullptr);
    bcJointDelete(j);
    // Reading the record after the delete is valid because it lives on this test's stack: deletion
    // marks it and clears its limit pointers but leaves the memory to its owner.
    EXPECT_TRUE(storage.flags & BJOINTFLAG_DELETED);
    EXPECT_EQ(storage.coneLimit, nullptr);
    EXPECT_EQ(storage.twistLimit, nullptr);
    // Compound types ignore the storage and make their own run.
    const float axis[4] = {0, 0, 1, 1};
    _TBJoint other{};
    _TBJoint* hinge = bcJointCreate(&other, b1, b2, c1, c1, 0, BJOINTTYPE_HINGE, axis, nullptr);
    EXPECT_NE(hinge, &other);
    EXPECT_FALSE(hinge->flags & MINE);
    // This run was allocated by the creator, so it goes back through the matching delete. Nothing
    // was built in `other`, so it needs no cleanup.
    bcJointDelete(hinge);
}

}   // namespace
