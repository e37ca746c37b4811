// Cloth access on hand-made cloths: grid bodies by row and column, colour
// and translucency, textures, and drawing in its pass, both sides with
// opposite culling, or as a patch.
#include <cstdint>
#include <cstring>
#include <vector>

#include "../../bDisplay/bPrimitiveTestSupport.h"
#include "bCollision/bSimulation/bBody.h"
#include "bCollision/bSimulation/bCloth.h"
#include "bDisplay/bPatch.h"
#include "bMaths/bMathsMatrix.h"

namespace {

// Both colours have full alpha and differ in their red and blue bytes, so one pixel read back
// tells which side was drawn.
constexpr uint32_t kClothRed = 0xFF0000FF;
constexpr uint32_t kClothBlue = 0x0000FFFF;

// Builds cloth records by hand, so a test fills in just the parts it needs. The fixture holds the
// cloths, the patches and the vertex arrays the cloths point into, and they last until the test
// has ended.
class Cloth : public PrimitiveTest {
protected:
    void TearDown() override
    {
        // Cloths go before the patches, so a patch that a cloth points to still exists while that
        // cloth is deleted.
        for (_TBCloth* cloth : cloths)
            bcSystemDelete(cloth);
        for (_TBPatch* patch : patches)
            bdDeletePatch(patch);
        PrimitiveTest::TearDown();
    }

    // A cloth record of the grid with a body for each grid point (when asked)
    // and no vertices yet.
    _TBCloth* Make(int rows, int columns, uint32_t flags, bool bodies = false)
    {
        const int points = (rows + 1) * (columns + 1);
        // With no bodies asked for, the system is created with room for none, so only a cloth made
        // with bodies set may have its bodies array indexed.
        auto* cloth = static_cast<_TBCloth*>(bSimulationSystemCreate(nullptr, BSYSTEM_CLOTH, int(sizeof(_TBCloth)), 0,
                                                                     bodies ? points : 0, 0, 0, 0));
        // ASSERT_NE needs a function returning void, so EXPECT_NE is used here.
        EXPECT_NE(cloth, nullptr);
        cloths.push_back(cloth);
        cloth->rows = rows;
        cloth->columns = columns;
        cloth->clothFlags = flags;
        cloth->patchSubdivisions = 8;
        for (int i = 0; bodies && i < points; i++) {
            // The sphere lives for one pass of the loop but the geometry lasts as long as its
            // body, hence the flag to copy the data.
            _TBCollisionSphere sphere = {{0, 0, 0, 1}, 1};
            _TBCollisionGeometry* shape = bcCollisionGeometryCreate(
                nullptr, BBODYTYPE_SPHERE, &sphere, 1, nullptr,
                BCOLGEOMFLAG_MAKECOPYOFDATA | BCOLGEOMFLAG_DELETEDATAWITHGEOM);
            // The fixture keeps no pointer to the shape, so the body is flagged to delete it.
            _TBBody* body = bcBodyCreate(nullptr, shape, nullptr, nullptr, nullptr,
                                         BBODYFLAG_MOVING | BBODYFLAG_DELETECOLLISIONGEOMWITHBODY, 0, nullptr);
            bBodySetSystem(body, cloth);
            // Bodies are stored row by row: index = row * (columns + 1) + column.
            cloth->bodies[i] = body;
        }
        return cloth;
    }

    // The side's vertices: a square of half size 40 about the centre as a
    // strip, in one winding or the other.
    void Side(_TBCloth* cloth, bool back, uint32_t rgba, bool reversed)
    {
        // Swapping the y limits while x keeps its order reverses the strip's winding, yet the
        // square still covers the centre pixel.
        const float y0 = reversed ? 40.0f : -40.0f;
        std::vector<uint8_t> bytes = MakeRectangle(BVERTTYPE_SINGLE, -40, y0, 40, -y0, rgba);
        // When the outer vector grows it moves the inner ones, which keep their buffers, so vertex
        // pointers given to earlier cloths stay valid.
        std::vector<_TBPrimVertex>& vertices = back ? backs.emplace_back(4) : fronts.emplace_back(4);
        std::memcpy(vertices.data(), bytes.data(), bytes.size());
        (back ? cloth->backVertices : cloth->frontVertices) = vertices.data();
        cloth->vertexCount = 4;
    }

    std::vector<_TBCloth*> cloths;
    std::vector<_TBPatch*> patches;
    std::vector<std::vector<_TBPrimVertex>> fronts, backs;
};

TEST_F(Cloth, GridBodiesByRowAndColumnAndNoneOutside)
{
    _TBCloth* cloth = Make(1, 2, 0, true);
    EXPECT_EQ(bcClothGetBody(cloth, 0, 0), cloth->bodies[0]);
    EXPECT_EQ(bcClothGetBody(cloth, 0, 2), cloth->bodies[2]);
    EXPECT_EQ(bcClothGetBody(cloth, 1, 0), cloth->bodies[3]) << "a row holds columns + 1 bodies";
    EXPECT_EQ(bcClothGetBody(cloth, 1, 2), cloth->bodies[5]);
    // Column 3 of row 0 would give index 3, a real body of row 1, so the column must be checked by
    // itself and not just the final index.
    const int outside[][2] = {{-1, 0}, {0, -1}, {2, 0}, {0, 3}, {1, 3}};
    for (const auto& [row, column] : outside)
        EXPECT_EQ(bcClothGetBody(cloth, row, column), nullptr) << row << ", " << column;
}

TEST_F(Cloth, TheColourReachesEverySideAndControlPointAndSetsTranslucency)
{
    _TBCloth* cloth = Make(3, 3, 0);
    Side(cloth, false, 0, false);
    Side(cloth, true, 0, false);
    // A 3 by 3 grid has 4 * 4 = 16 points, one control vertex for each.
    std::vector<_TBPatchControlVertex> controls(16);
    cloth->patchControls = controls.data();
    bcClothSetColour(cloth, 255, 0, 0, 127);
    // 0xFF00007F: red in the top byte (the first the vertex holds), alpha in the lowest.
    const uint8_t packed[4] = {0xFF, 0x00, 0x00, 0x7F};
    for (int i = 0; i < 4; i++)
        for (int k = 0; k < 4; k++) {
            EXPECT_EQ(cloth->frontVertices[i].colour[k], packed[k]);
            EXPECT_EQ(cloth->backVertices[i].colour[k], packed[k]);
        }
    for (const _TBPatchControlVertex& point : controls)
        for (int k = 0; k < 4; k++)
            EXPECT_EQ(point.colour[k], packed[k]);
    EXPECT_FALSE(cloth->clothFlags & BCLOTH_TRANSLUCENT) << "alpha 127 is opaque";
    // One below the last alpha, on the same cloth, so the two calls fix the threshold between 126
    // and 127.
    bcClothSetColour(cloth, 10, 20, 30, 126);
    EXPECT_TRUE(cloth->clothFlags & BCLOTH_TRANSLUCENT) << "alpha 126 is translucent";
    EXPECT_EQ(cloth->frontVertices[3].colour[2], 30);
}

TEST_F(Cloth, ItDrawsOnlyInItsPass)
{
    struct Case {
        uint32_t flags;
        int passFlags;
        bool draws;
    };
    // Pass bit 1 draws opaque cloth and bit 4 translucent cloth; 5 holds both bits. The cloths are
    // single-sided because they are given front vertices only.
    const Case cases[] = {
        {BCLOTH_SINGLESIDED, 1, true},
        {BCLOTH_SINGLESIDED, 4, false},
        {BCLOTH_SINGLESIDED | BCLOTH_TRANSLUCENT, 1, false},
        {BCLOTH_SINGLESIDED | BCLOTH_TRANSLUCENT, 4, true},
        {BCLOTH_SINGLESIDED | BCLOTH_TRANSLUCENT, 5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.flags << " in pass " << c.passFlags);
        // Cleared for each case, or the red of an earlier draw would still be at the centre.
        bdClear(0x18, 0x18, 0x20, 128, 1.0f, 0, 0x1F);
        _TBCloth* cloth = Make(1, 1, c.flags);
        // The vertex alpha is full even in the translucent cases: the pass is picked by the
        // cloth's flag, and the pixel can still be compared with plain red.
        Side(cloth, false, kClothRed, false);
        const uint64_t before = Triangles();
        bcClothDraw(cloth, nullptr, c.passFlags, 0, 0);
        EXPECT_EQ(Triangles() > before, c.draws);
        EXPECT_EQ(At(0, 0) == kClothRed, c.draws);
    }
}

TEST_F(Cloth, TheTwoSidesCullOppositeWaysAndTheCullingIsPutBack)
{
    // A known culling value and stack depth are set down first, so the checks after each draw show
    // that pushes and pops balance.
    bdSetRenderState(BDRENDERSTATE_CULL, 0, 0);
    const uint32_t depth = bRenderState.stackDepth[BDRENDERSTATE_CULL];
    uint32_t seen[2] = {};
    for (const bool reversed : {false, true}) {
        bdClear(0x18, 0x18, 0x20, 128, 1.0f, 0, 0x1F);
        _TBCloth* cloth = Make(1, 1, 0);
        Side(cloth, false, kClothRed, reversed);
        Side(cloth, true, kClothBlue, reversed);
        bcClothDraw(cloth, bIdentityMatrix, 1, 0, 0);
        // Both sides lie on the same square, so without opposite culling the two windings would
        // show the same colour.
        seen[reversed] = At(0, 0);
        EXPECT_EQ(bRenderState.current[BDRENDERSTATE_CULL].value, 0u);
        EXPECT_EQ(bRenderState.stackDepth[BDRENDERSTATE_CULL], depth);
    }
    // Each winding shows one side: the front where the back is culled, and the other way round.
    EXPECT_TRUE((seen[0] == kClothRed && seen[1] == kClothBlue) || (seen[0] == kClothBlue && seen[1] == kClothRed))
        << std::hex << seen[0] << " " << seen[1];
}

TEST_F(Cloth, APatchClothTakesTheFrontTextureAndDrawsAtItsSubdivisions)
{
    _TBCloth* cloth = Make(3, 3, 0x200);
    std::vector<_TBPatchControlVertex> controls(16);
    for (int i = 0; i < 16; i++) {
        // Four by four points 20 apart, from -30 to 30 on both axes: i = 5 lands at (-10, -10).
        controls[size_t(i)].position[0] = float(i % 4) * 20 - 30;
        controls[size_t(i)].position[1] = float(i / 4) * 20 - 30;
        controls[size_t(i)].position[2] = 0.5f;
    }
    _TBPatch* patch = bdCreatePatch(nullptr, BPATCHTYPE_BEZIER, 4, 4, controls.data(), nullptr, nullptr, 3);
    ASSERT_NE(patch, nullptr);
    patches.push_back(patch);
    cloth->patch = patch;
    cloth->patchControls = controls.data();
    cloth->patchSubdivisions = 5;
    // Made-up addresses, good for comparing only; the patch must drop its texture before it is
    // drawn.
    auto* front = reinterpret_cast<_TBTexture*>(uintptr_t(0x1000));
    auto* back = reinterpret_cast<_TBTexture*>(uintptr_t(0x2000));
    bcClothSetTexture(cloth, front, back);
    EXPECT_EQ(cloth->frontTexture, front);
    EXPECT_EQ(cloth->backTexture, back);
    EXPECT_EQ(patch->texture, front);
    // Drawn untextured: the subdivisions are the cloth's own.
    patch->texture = nullptr;
    // Set to a value other than the cloth's 5, so finding 5 afterwards proves that the draw set
    // it. The draw leaves 5 in place and doesn't restore 16.
    bdSetPatchSubdivisions(16, 16);
    const uint64_t before = Triangles();
    bcClothDraw(cloth, nullptr, 1, 0, 0);
    EXPECT_GT(Triangles(), before);
    EXPECT_EQ(bPatchSubDivisionsU, 5u);
    EXPECT_EQ(bPatchSubDivisionsV, 5u);
}

}   // namespace
