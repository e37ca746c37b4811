// The matrix helpers of mesh drawing: the transposed product of the skin
// palette, the 3 x 3 inverse of the normal matrix with its failures, and the
// palette entry of a bone.
#include <cmath>

#include "bActorTestEnv.h"
#include "bActor/bMesh.h"

namespace {

TEST(MeshMatrices, TheTransposedProduct)
{
    // b x a, transposed: dst[i][j] = (b a)[j][i].
    const float a[4][4] = {{1, 2, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {3, 4, 5, 1}};
    const float b[4][4] = {{2, 0, 0, 0}, {0, 3, 0, 0}, {0, 0, 4, 0}, {0, 0, 0, 1}};
    float dst[4][4];
    bMatMultiplyTranspose(&dst[0][0], a, b, 4);
    // b a = {{2, 4, 0, 0}, {0, 3, 0, 0}, {0, 0, 4, 0}, {3, 4, 5, 1}}.
    const float expected[4][4] = {{2, 0, 0, 3}, {4, 3, 0, 4}, {0, 0, 4, 5}, {0, 0, 0, 1}};
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++)
            EXPECT_EQ(dst[i][j], expected[i][j]) << i << "," << j;
    float three[4][4] = {};
    three[3][3] = 7.0f;
    bMatMultiplyTranspose(&three[0][0], a, b, 3);
    EXPECT_EQ(three[2][3], 5.0f);
    EXPECT_EQ(three[3][3], 7.0f);   // three rows only
}

TEST(MeshMatrices, TheNormalInverse)
{
    // A scale of 2, 4, 0.5 turned a quarter about z, moved: the inverse of
    // the 3 x 3 block undoes the turn and the scale; the move is ignored.
    const float m[4][4] = {{0, 2, 0, 0}, {-4, 0, 0, 0}, {0, 0, 0.5f, 0}, {9, 9, 9, 1}};
    float normal[3][3], out[4][4];
    for (auto& row : out)
        for (float& v : row)
            v = 42.0f;
    ASSERT_EQ(bmMatInverseGCNorm(normal, out, m), 1);
    const float expected[3][3] = {{0, -0.25f, 0}, {0.5f, 0, 0}, {0, 0, 2}};
    for (int r = 0; r < 3; r++) {
        for (int c = 0; c < 3; c++) {
            EXPECT_FLOAT_EQ(normal[r][c], expected[r][c]) << r << "," << c;
            EXPECT_EQ(out[r][c], normal[r][c]);
        }
        EXPECT_EQ(out[r][3], 0.0f);
    }
    EXPECT_EQ(out[3][0], 42.0f);   // the fourth row is not written
    EXPECT_EQ(bmMatInverseGCNorm(normal, nullptr, m), 1);
}

TEST(MeshMatrices, NoInverseWritesNothing)
{
    struct Case {
        const char* what;
        float m[4][4];
    };
    const Case cases[] = {
        {"two rows alike", {{1, 2, 3, 0}, {1, 2, 3, 0}, {0, 1, 1, 0}, {0, 0, 0, 1}}},
        {"a zero column", {{1, 0, 3, 0}, {2, 0, 1, 0}, {4, 0, 1, 0}, {0, 0, 0, 1}}},
        // Products past the float range: infinities that cancel to no number.
        {"overflowing", {{1e20f, 1e20f, 0, 0}, {1e20f, 1e20f, 1e20f, 0}, {0, 1e20f, 1e20f, 0}, {0, 0, 0, 1}}},
        // A determinant too small to invert.
        {"underflowing", {{1e-15f, 0, 0, 0}, {0, 1e-15f, 0, 0}, {0, 0, 1e-15f, 0}, {0, 0, 0, 1}}},
    };
    for (const Case& c : cases) {
        float normal[3][3] = {{5, 5, 5}, {5, 5, 5}, {5, 5, 5}};
        float out[4][4] = {};
        out[0][0] = 6.0f;
        EXPECT_EQ(bmMatInverseGCNorm(normal, out, c.m), 0) << c.what;
        EXPECT_EQ(normal[1][1], 5.0f) << c.what;
        EXPECT_EQ(out[0][0], 6.0f) << c.what;
    }
}

using MeshPalette = ActorTest;

TEST_F(MeshPalette, ABonesEntryIsItsBindTimesItsMatrixTransposed)
{
    ActrSource source;
    source.nodes.push_back(Node("root"));
    ActrNode bone = Node("bone", 0);
    bone.type = BACTORNODE_BONE;
    bone.paletteIndex = 1;
    bone.bind[3][0] = 10;   // the bind pose moved 10 along x
    bone.position = {{0, {0, 5, 0}}};
    source.nodes.push_back(bone);
    source.boneCount = 2;
    _TBActor* actor = Load(Build(source));
    ASSERT_NE(actor, nullptr);
    _TBActorInstance* instance = Instance(actor);
    baPrepActorInstance(instance, 1);
    const float* entry = reinterpret_cast<const float*>(instance->skinWork + 48);
    // A vertex at the origin of bind space goes to (10, 5, 0): the rows are
    // x, y, z of the column form with the translation last.
    EXPECT_EQ(entry[3], 10.0f);
    EXPECT_EQ(entry[7], 5.0f);
    EXPECT_EQ(entry[11], 0.0f);
    EXPECT_EQ(entry[0], 1.0f);
    EXPECT_EQ(bSetMatrixPaletteEntry(instance, &instance->nodes[1]), 1);
}

}   // namespace
