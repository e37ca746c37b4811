// Cloth made by its creator: counts, springs and strip order, normals on a
// flat and a folded grid, the air models worked by hand, the triangle list's
// contacts handed to the corner bodies, and the patch filled before drawing.
#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "bCollision/bSimulation/bCloth.h"
#include "bCollision/bSimulation/bJoint.h"
#include "bDisplay/bPatch.h"
#include "bDisplay/bPrimitive.h"
#include "bSimulationTestEnv.h"

namespace {

// Body flags the body creator sets from the geometry: the bounding box,
// the matrices, no hierarchy.
constexpr uint32_t kLibraryFlags = BBODYFLAG_AABOUNDINGBOX | BBODYFLAG_MATRICES | BBODYFLAG_NOTHIERARCHY;

class ClothStep : public SimTest {
protected:
    void TearDown() override
    {
        DeleteSystems(systems);
        SimTest::TearDown();
    }

    _TBCloth* Make(int rows, int columns, int flags, float width = 2.0f, float height = 2.0f,
                   const float* position = nullptr, const float* orientation = nullptr)
    {
        const float mass = float(rows + 1) * float(columns + 1);
        _TBCloth* cloth =
            bcClothCreate(nullptr, width, height, rows, columns, 0.1f, mass, 0, position, orientation, flags, nullptr);
        if (cloth)
            systems.push_back(cloth);
        return cloth;
    }

    static int Index(const _TBCloth* cloth, const _TBBody* body)
    {
        for (int i = 0; i < cloth->bodyCount; i++)
            if (cloth->bodies[i] == body)
                return i;
        return -1;
    }

    // The body pair of each joint, by grid index, in creation order.
    static std::vector<std::pair<int, int>> Pairs(const _TBCloth* cloth)
    {
        std::vector<std::pair<int, int>> pairs;
        for (int i = 0; i < cloth->jointCount; i++)
            pairs.emplace_back(Index(cloth, cloth->joints[i]->body1), Index(cloth, cloth->joints[i]->body2));
        return pairs;
    }

    std::vector<_TBSimulationSystem*> systems;
};

TEST_F(ClothStep, CountsAndStripOrderByGridAndFlags)
{
    struct Case {
        int rows, columns, flags, bodies, joints;
        std::vector<int> strip;
    };
    const Case cases[] = {
        {1, 1, 0, 4, 4, {0, 2, 1, 3}},
        {1, 1, BCLOTH_SHEAR, 4, 5, {0, 2, 1, 3}},
        {1, 1, BCLOTH_SHEARBOTH, 4, 6, {0, 2, 1, 3}},
        {1, 1, BCLOTH_TRIANGLELIST, 5, 4, {0, 2, 1, 3}},
        // B(0,0) B(1,0) B(0,1) B(1,1), the turn B(1,1) twice, B(2,1) B(1,0) B(2,0).
        {2, 1, 0, 6, 7, {0, 2, 1, 3, 3, 3, 5, 2, 4}},
    };
    for (const Case& c : cases) {
        _TBCloth* cloth = Make(c.rows, c.columns, c.flags);
        ASSERT_NE(cloth, nullptr);
        EXPECT_EQ(cloth->bodyCount, c.bodies) << c.rows << "x" << c.columns << " flags " << c.flags;
        EXPECT_EQ(cloth->jointCount, c.joints) << c.rows << "x" << c.columns << " flags " << c.flags;
        ASSERT_EQ(cloth->vertexCount, int(c.strip.size()));
        for (int k = 0; k < cloth->vertexCount; k++)
            EXPECT_EQ(cloth->stripIndices[k], c.strip[k]) << "entry " << k;
        for (int i = 0; i < cloth->jointCount; i++)
            EXPECT_EQ(cloth->joints[i]->system, BSYSTEM_CLOTH);
        // The triangle-list body comes after the grid, carrying the list.
        if (c.flags & BCLOTH_TRIANGLELIST) {
            EXPECT_EQ(cloth->bodies[4], cloth->triangleListBody);
            EXPECT_EQ(cloth->triangleListBody->flags & ~kLibraryFlags, 0x120001u);
            EXPECT_EQ(cloth->triangleList.count, 2);
            EXPECT_TRUE(cloth->bodies[0]->flags & BBODYFLAG_NOCOLLISION);
        }
    }
    // Too small, or counts the arrays cannot hold: nothing made.
    EXPECT_EQ(Make(0, 3, 0), nullptr);
    EXPECT_EQ(Make(3, 0, 0), nullptr);
    EXPECT_EQ(Make(1 << 20, 1 << 20, 0), nullptr);
}

TEST_F(ClothStep, GridBodiesSpanTheSizeAboutThePosition)
{
    const TBVector at = {10, 20, 30, 1};
    _TBCloth* cloth = Make(2, 4, BCLOTH_EXCLUSION, 4.0f, 8.0f, at);
    ASSERT_NE(cloth, nullptr);
    // dx = 4 / 2 along x by row, dy = 8 / 4 along y by column, centred.
    const _TBBody* corner = bcClothGetBody(cloth, 0, 0);
    const _TBBody* far = bcClothGetBody(cloth, 2, 4);
    EXPECT_FLOAT_EQ(corner->position[0], 8.0f);
    EXPECT_FLOAT_EQ(corner->position[1], 16.0f);
    EXPECT_FLOAT_EQ(far->position[0], 12.0f);
    EXPECT_FLOAT_EQ(far->position[1], 24.0f);
    EXPECT_EQ(corner->flags & ~kLibraryFlags, 0x4000000u | 0x801u | 0x10u);
    EXPECT_EQ(far->flags & ~kLibraryFlags, 0x811u);
    EXPECT_EQ(corner->geometry, far->geometry) << "one shared sphere geometry";
}

TEST_F(ClothStep, SingleShearSpringsAlternateAcrossRows)
{
    _TBCloth* cloth = Make(2, 2, BCLOTH_SHEAR);
    ASSERT_NE(cloth, nullptr);
    auto B = [](int r, int c) { return r * 3 + c; };
    std::set<std::pair<int, int>> diagonals;
    for (auto [a, b] : Pairs(cloth)) {
        const int dr = std::abs(a / 3 - b / 3), dc = std::abs(a % 3 - b % 3);
        if (dr == 1 && dc == 1)
            diagonals.insert({a, b});
    }
    const std::set<std::pair<int, int>> expected = {
        {B(0, 0), B(1, 1)}, {B(1, 1), B(0, 2)}, {B(1, 0), B(2, 1)}, {B(2, 1), B(1, 2)}};
    EXPECT_EQ(diagonals, expected);
}

TEST_F(ClothStep, NoNormalsModelHasNoNormalsAndNoAir)
{
    _TBSimulation* sim = World(0);
    _TBCloth* cloth = Make(2, 2, BCLOTH_AIRNONORMAL);
    ASSERT_NE(cloth, nullptr);
    EXPECT_EQ(cloth->normals, nullptr);
    bcSimulationAddSystem(sim, cloth, nullptr, nullptr);
    bmVectorSet(cloth->bodies[4]->velocity, 0, 0, 5, 1);
    bClothUpdate(cloth);
    bClothApplyAirResistance(cloth);
    for (int i = 0; i < cloth->bodyCount; i++)
        EXPECT_TRUE(bmVectorIsZero(cloth->bodies[i]->force)) << "no air force on body " << i;
}

TEST_F(ClothStep, NormalsOfAFlatAndAFoldedGrid)
{
    _TBCloth* cloth = Make(2, 2, 0);
    ASSERT_NE(cloth, nullptr);
    // Made flat in the x-y plane: every body's normal is (0, 0, 1) at first,
    // and the step gives them all one side, -z, the front vertices' side.
    bClothUpdate(cloth);
    for (int i = 0; i < 9; i++) {
        EXPECT_NEAR(cloth->normals[i][0], 0.0f, 1e-3f) << i;
        EXPECT_NEAR(cloth->normals[i][2], -1.0f, 1e-3f) << i;
    }
    EXPECT_FLOAT_EQ(cloth->frontVertices[0].normal[2], -1.0f);
    EXPECT_FLOAT_EQ(cloth->backVertices[0].normal[2], 1.0f);
    // Fold row 2 up by 90 degrees about the row-1 line (x = 0): row 2's
    // bodies go from x = 1 to z = 1 above x = 0.
    for (int c = 0; c <= 2; c++) {
        _TBBody* body = bcClothGetBody(cloth, 2, c);
        body->position[0] = 0.0f;
        body->position[2] = 1.0f;
    }
    bClothUpdate(cloth);
    // Row 2 now lies in the y-z plane: its normal is along x. Its row
    // neighbour is row 1 (r > 0), its column neighbour c - 1 or c + 1:
    // e1 = (0, 0, 1), e2 = (0, -1, 0) at c = 0, m = e2 x e1 = (-1, 0, 0),
    // negated for r > 0 alone: (1, 0, 0).
    const float* n = cloth->normals[6];
    EXPECT_NEAR(n[0], 1.0f, 1e-3f);
    EXPECT_NEAR(n[2], 0.0f, 1e-3f);
    // Row 0 is still flat.
    EXPECT_NEAR(cloth->normals[0][2], -1.0f, 1e-3f);
    // Before drawing the strip takes the same normals.
    bcClothPreRender(cloth);
    for (int e = 0; e < cloth->vertexCount; e++)
        if (cloth->stripIndices[e] == 6) {
            EXPECT_NEAR(cloth->frontVertices[e].normal[0], 1.0f, 1e-3f);
            EXPECT_NEAR(cloth->backVertices[e].normal[0], -1.0f, 1e-3f);
            EXPECT_FLOAT_EQ(cloth->frontVertices[e].position[2], 1.0f);
        }
}

TEST_F(ClothStep, AirModelsForcesWorkedByHand)
{
    // Default materials: linear drag 1; the simulation's viscosity 1.81e-5.
    const float s = 1.81e-5f;
    const float k1 = 11049.725f * s, k2 = 5524.8623f * s, k3 = 3.0f;
    struct Case {
        int flags;
        float fx, fz;   // force on the moving body (velocity (1, 0, 2), normal (0, 0, 1))
        float stillZ;   // force on a still body
    };
    // vn = 2 on one body of four (1 by 1 grid), mean 0.5.
    const Case cases[] = {
        {0, 0.0f, -k1 * 2.0f, 0.0f},
        {BCLOTH_AIRFULL, -k2 * 1.0f, -k1 * 2.0f - k3 * 0.5f, -k3 * 0.5f},
        {BCLOTH_AIRFULL | BCLOTH_AIRNONORMAL, 0.0f, -k3 * 0.5f, -k3 * 0.5f},
    };
    for (const Case& c : cases) {
        _TBSimulation* sim = World(0);
        _TBCloth* cloth = Make(1, 1, c.flags);
        ASSERT_NE(cloth, nullptr);
        bcSimulationAddSystem(sim, cloth, nullptr, nullptr);
        for (int i = 0; i < 4; i++) {
            bmVectorSet(cloth->normals[i], 0, 0, 1, 1);
            bmVectorSet(cloth->bodies[i]->force, 0, 0, 0, 1);
            bmVectorSet(cloth->bodies[i]->velocity, 0, 0, 0, 1);
        }
        bmVectorSet(cloth->bodies[0]->velocity, 1, 0, 2, 1);
        bClothApplyAirResistance(cloth);
        EXPECT_NEAR(cloth->bodies[0]->force[0], c.fx, 1e-5f) << "flags " << c.flags;
        EXPECT_NEAR(cloth->bodies[0]->force[2], c.fz, 1e-5f) << "flags " << c.flags;
        EXPECT_NEAR(cloth->bodies[3]->force[2], c.stillZ, 1e-5f) << "flags " << c.flags;
    }
}

std::vector<_TBBody*> gResponded;
void RecordResponse(_TBSimulation*, _TBSimulationContact* contact, float)
{
    gResponded.push_back(contact->body2);
    EXPECT_FALSE(contact->flags & 0x40u);
}

TEST_F(ClothStep, ListContactsReachTheCornerBodiesOfTheirTriangle)
{
    _TBSimulation* sim = World(0);
    _TBCloth* cloth = Make(2, 3, BCLOTH_TRIANGLELIST);
    ASSERT_NE(cloth, nullptr);
    bcSimulationAddSystem(sim, cloth, nullptr, nullptr);
    _TBBody* other = Ball(sim, {0, 0, 5});
    sim->penetrationResponseCallback = RecordResponse;
    struct Case {
        int triangle;
        std::vector<int> corners;
    };
    // C = 3: base = q(C + 1) + t / 2 with t reversed on odd rows.
    const Case cases[] = {
        {0, {1, 4, 0}},     // even row, even t
        {1, {1, 4, 5}},     // even row, odd t
        {6, {7, 6, 11}},    // row 1, t = 5 - 0 = 5, base = 4 + 2 = 6
        {7, {6, 10, 11}},   // row 1, t = 4, base = 6
        {12, {}},           // beyond 2RC: passed on without corners
    };
    for (const Case& c : cases) {
        gResponded.clear();
        _TBSimulationContact contact = {};
        contact.body1 = other;
        contact.body2 = cloth->triangleListBody;
        contact.count = 1;
        contact.flags = 0x40;
        contact.collision.side[1].triangle = c.triangle;
        contact.next = contact.prev = &contact;
        EXPECT_EQ(bClothTriListContactCallback(sim, cloth->triangleListBody, other, &contact, 1), 1);
        std::vector<int> reached;
        for (_TBBody* body : gResponded)
            reached.push_back(Index(cloth, body));
        EXPECT_EQ(reached, c.corners) << "triangle " << c.triangle;
        EXPECT_EQ(contact.body2, cloth->triangleListBody) << "the list body is put back";
    }
}

TEST_F(ClothStep, BothPatchTypesAreFilledBeforeDrawing)
{
    for (int flags : {BCLOTH_PATCHBEZIER, BCLOTH_PATCHBSPLINE}) {
        const uint32_t oldU = bPatchSubDivisionsU, oldV = bPatchSubDivisionsV;
        bdSetPatchSubdivisions(4, 4);
        _TBCloth* cloth = Make(3, 3, flags);
        bdSetPatchSubdivisions(int(oldU), int(oldV));
        ASSERT_NE(cloth, nullptr);
        ASSERT_NE(cloth->patch, nullptr);
        EXPECT_EQ(cloth->patch->type, flags == BCLOTH_PATCHBEZIER ? BPATCHTYPE_BEZIER : BPATCHTYPE_BSPLINE);
        EXPECT_GE(cloth->patch->subdivisions[2], 8) << "made for drawing at 8";
        EXPECT_FLOAT_EQ(cloth->patchControls[5].u, 1.0f / 3.0f);
        EXPECT_FLOAT_EQ(cloth->patchControls[5].v, 1.0f / 3.0f);
        _TBBody* body = bcClothGetBody(cloth, 1, 1);
        body->position[2] = 7.0f;
        cloth->patch->flags &= ~BPATCHFLAG_CHANGED;
        bcClothPreRender(cloth);
        EXPECT_FLOAT_EQ(cloth->patchControls[5].position[2], 7.0f);
        EXPECT_FLOAT_EQ(cloth->patchControls[15].position[0], bcClothGetBody(cloth, 3, 3)->position[0]);
        EXPECT_TRUE(cloth->patch->flags & BPATCHFLAG_CHANGED);
    }
}

}   // namespace

namespace {

// A cloth of fast springs: each spring joins the simulation's spring ring
// when the cloth is added (none its joint ring), stays there while it is
// stepped, and leaves the ring with the cloth, so that no spring is left
// holding the cloth's bodies once it is deleted.
TEST_F(ClothStep, FastSpringsJoinAndLeaveTheSpringRingWithTheCloth)
{
    _TBSimulation* sim = Simulation();
    _TBCloth* cloth = Make(2, 2, BCLOTH_FASTSPRINGS);
    ASSERT_NE(cloth, nullptr);
    ASSERT_EQ(cloth->jointCount, 12);
    for (int i = 0; i < cloth->jointCount; i++)
        ASSERT_EQ(cloth->joints[i]->type, BJOINTTYPE_FASTSPRING);
    ASSERT_EQ(bcSimulationAddSystem(sim, cloth, nullptr, nullptr), 1);
    EXPECT_EQ(sim->fastSpringCount, 12);
    EXPECT_EQ(sim->jointCount, 0);
    for (int frame = 0; frame < 10; frame++)
        bcSimulationStep(sim, 1.0f / 60, -1, 8, 0);
    EXPECT_EQ(sim->fastSpringCount, 12);
    bcSimulationRemoveSystem(sim, cloth);
    EXPECT_EQ(sim->fastSpringCount, 0);
    EXPECT_EQ(sim->fastSpringSentinel->next, sim->fastSpringSentinel);
}

}   // namespace
