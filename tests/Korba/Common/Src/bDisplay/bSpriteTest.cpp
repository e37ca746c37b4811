// Sprites, streaks and boxes: corners, texture coordinates, turning, the
// conversions of world sizes, culling and the projection they leave behind.
#include <cmath>
#include <cstring>
#include <vector>

#include "bDisplay/bSprite.h"
#include "bPictureCheck.h"
#include "bPrimitiveTestSupport.h"

namespace {

struct Sprites : DisplayTest {
    void SetUp() override
    {
        DisplayTest::SetUp();
        Open();
        bdClear(0x18, 0x18, 0x20, 128, 1.0f, 0, 0x1F);
        // The camera at the origin looking along +z.
        bdSetViewIdentity();
        bdSetupView();
    }

    // The world x that projects to screen pixel x at distance d.
    static float WorldX(float screenX, float d) { return (screenX - 256.0f) * d / (bPerspMatrix[0][0] * 256.0f); }
    // Screen pixels per world unit at distance d.
    static float ScaleX(float d) { return bPerspMatrix[0][0] / d * 256.0f; }
    static float ScaleY(float d) { return bPerspMatrix[1][1] / d * 224.0f; }
    // The depth a point at distance d projects to.
    static float Depth(float d)
    {
        float in[4] = {0, 0, d, 1}, out[4];
        bdProjectVertices(out, in, 1);
        return out[2];
    }
};

int FixedSprite(float z, float halfWidth, float halfHeight, float angle, _TBPrimVertex2D* verts, int flipU = 0,
                int flipV = 0, float x = 0.0f)
{
    float position[4] = {x, 0.0f, z, 1.0f};
    return bdDrawFixedFlatSprite(position, halfWidth, halfHeight, angle, nullptr, flipU, flipV, 10, 20, 30, 40, verts,
                                 -0.25f);
}

void ExpectAt(const _TBPrimVertex2D& v, float x, float y, float u, float vv)
{
    EXPECT_NEAR(v.position[0], x, 1e-3);
    EXPECT_NEAR(v.position[1], y, 1e-3);
    EXPECT_EQ(v.u, u);
    EXPECT_EQ(v.v, vv);
}

TEST_F(Sprites, AFixedSpritesCornersColourAndDepth)
{
    _TBPrimVertex2D v[4];
    ASSERT_EQ(FixedSprite(100, 10, 5, 0.0f, v), 1);
    ExpectAt(v[0], 266, 219, 1, 0);   // right top
    ExpectAt(v[1], 266, 229, 1, 1);   // right bottom
    ExpectAt(v[2], 246, 219, 0, 0);   // left top
    ExpectAt(v[3], 246, 229, 0, 1);   // left bottom
    EXPECT_NEAR(v[0].position[2], -0.25f - Depth(100), 1e-6);
    EXPECT_EQ(v[3].colour[0], 10);
    EXPECT_EQ(v[3].colour[3], 40);

    ASSERT_EQ(FixedSprite(100, 10, 5, 0.0f, v, 1, 0), 1);
    EXPECT_EQ(v[0].u, 0.0f);   // flipped: u = 0 on the right
    EXPECT_EQ(v[1].u, 0.0f);
    EXPECT_EQ(v[0].v, 0.0f);
    ASSERT_EQ(FixedSprite(100, 10, 5, 0.0f, v, 0, 1), 1);
    EXPECT_EQ(v[0].v, 1.0f);
    EXPECT_EQ(v[0].u, 1.0f);
}

TEST_F(Sprites, APositiveAngleTurnsCounterClockwiseOnTheScreen)
{
    _TBPrimVertex2D v[4];
    ASSERT_EQ(FixedSprite(100, 10, 5, BM_HALFPI, v), 1);
    // The right-top corner turns to the top left, the right-bottom to the top right.
    EXPECT_NEAR(v[0].position[0], 256 - 5, 1e-3);
    EXPECT_NEAR(v[0].position[1], 224 - 10, 1e-3);
    EXPECT_NEAR(v[1].position[0], 256 + 5, 1e-3);
    EXPECT_NEAR(v[1].position[1], 224 - 10, 1e-3);
    EXPECT_NEAR(v[3].position[1], 224 + 10, 1e-3);
}

TEST_F(Sprites, OnlyPointsBetweenTheNearAndFarPlanesAreDrawn)
{
    struct Case {
        float z;
        int drawn;
    };
    const Case cases[] = {{100, 1}, {10.001f, 1}, {9.99f, 0}, {-50, 0}, {9999, 1}, {10001, 0}};
    _TBPrimVertex2D v[4];
    for (const Case& c : cases)
        EXPECT_EQ(FixedSprite(c.z, 10, 10, 0.0f, v), c.drawn) << c.z;
}

TEST_F(Sprites, ASpriteWhollyBeyondOneEdgeIsCulled)
{
    // Turned by 45 degrees the corners lie 14.1 pixels left, right, above and
    // below the centre.
    _TBPrimVertex2D v[4];
    EXPECT_EQ(FixedSprite(100, 10, 10, BM_PI / 4, v, 0, 0, WorldX(-1, 100)), 1);   // three corners left
    EXPECT_EQ(FixedSprite(100, 10, 10, BM_PI / 4, v, 0, 0, WorldX(-15, 100)), 0);
    EXPECT_EQ(FixedSprite(100, 10, 10, 0.0f, v, 0, 0, WorldX(512 + 10, 100)), 0);   // at the right edge counts
    EXPECT_EQ(FixedSprite(100, 10, 10, 0.0f, v, 0, 0, WorldX(512 + 9, 100)), 1);

    // A culled sprite writes nothing into the caller's vertices.
    _TBPrimVertex2D kept[4];
    std::memset(kept, 0xA5, sizeof kept);
    std::memcpy(v, kept, sizeof v);
    EXPECT_EQ(FixedSprite(100, 10, 10, 0.0f, v, 0, 0, WorldX(512 + 10, 100)), 0);
    EXPECT_EQ(std::memcmp(v, kept, sizeof v), 0);
}

TEST_F(Sprites, DrawingLeavesThePerspectiveProjection)
{
    // Points project through the perspective matrix in sprite mode too.
    bdSetProjectionMode(BDPROJECTION_SPRITE, 0);
    const uint64_t before = plGXGetCounters().triangles;
    ASSERT_EQ(FixedSprite(100, 10, 10, 0.0f, nullptr), 1);
    EXPECT_EQ(plGXGetCounters().triangles, before + 2);
    EXPECT_EQ(bViewInfo.projectionMode, BDPROJECTION_PERSPECTIVE);
    bdSetProjectionMode(BDPROJECTION_SPRITE, 0);
    float start[4] = {0, 0, 100, 1}, end[4] = {10, 0, 100, 1};
    int colour[4] = {255, 255, 255, 255};
    ASSERT_EQ(bdDrawFixedStreak(start, 2, 2, colour, end, 2, 2, colour, nullptr, nullptr, 0.0f), 1);
    EXPECT_EQ(bViewInfo.projectionMode, BDPROJECTION_PERSPECTIVE);
}

TEST_F(Sprites, WorldSizedSpritesConvertAtTheirDistance)
{
    float position[4] = {0, 0, 200, 1};
    _TBPrimVertex2D v[4];
    ASSERT_EQ(bdDrawFlatSprite(position, 5, 2, 0.0f, nullptr, 0, 0, 255, 255, 255, 255, v, 0.0f), 1);
    EXPECT_NEAR(v[0].position[0], 256 + 5 * ScaleX(200), 1e-3);
    EXPECT_NEAR(v[0].position[1], 224 - 2 * ScaleY(200), 1e-3);

    // Turned: the corner offsets turn in world units, then convert.
    ASSERT_EQ(bdDrawFlatSprite(position, 5, 2, BM_HALFPI, nullptr, 0, 0, 255, 255, 255, 255, v, 0.0f), 1);
    EXPECT_NEAR(v[0].position[0], 256 - 2 * ScaleX(200), 1e-3);
    EXPECT_NEAR(v[0].position[1], 224 - 5 * ScaleY(200), 1e-3);

    float behind[4] = {0, 0, -200, 1};
    for (float angle : {0.0f, 1.0f})
        EXPECT_EQ(bdDrawFlatSprite(behind, 5, 2, angle, nullptr, 0, 0, 255, 255, 255, 255, v, 0.0f), 0);
}

TEST_F(Sprites, AFixedStreakIsARibbonOfFourPairs)
{
    // 64 pixels long to the right; the start is twice as wide as the end.
    float start[4] = {0, 0, 100, 1}, end[4] = {WorldX(256 + 64, 100), 0, 100, 0};
    int startColour[4] = {200, 100, 50, 128}, endColour[4] = {20, 40, 60, 80};
    _TBPrimVertex2D v[8];
    ASSERT_EQ(bdDrawFixedStreak(start, 4, 3, startColour, end, 2, 1, endColour, nullptr, v, 0.5f), 1);
    EXPECT_EQ(end[3], 1.0f);
    struct Expected {
        float x, y, u, v;
    };
    // Minus side first; the side vector of a ribbon running right points up.
    const Expected expected[8] = {
        {253, 228, 0, 0},        {253, 220, 1, 0},        {256, 228, 0, 0.5f},  {256, 220, 1, 0.5f},
        {320, 226, 0.25f, 0.5f}, {320, 222, 0.75f, 0.5f}, {321, 226, 0.25f, 1}, {321, 222, 0.75f, 1},
    };
    for (int i = 0; i < 8; ++i) {
        EXPECT_NEAR(v[i].position[0], expected[i].x, 1e-2) << i;
        EXPECT_NEAR(v[i].position[1], expected[i].y, 1e-2) << i;
        EXPECT_EQ(v[i].u, expected[i].u) << i;
        EXPECT_EQ(v[i].v, expected[i].v) << i;
        EXPECT_EQ(v[i].colour[0], i < 4 ? 200 : 20) << i;
        EXPECT_NEAR(v[i].position[2], 0.5f - Depth(100), 1e-6);
    }

    // With no width at either end the texture still spans u 0 to 1.
    ASSERT_EQ(bdDrawFixedStreak(start, 0, 3, startColour, end, 0, 1, endColour, nullptr, v, 0.5f), 1);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(v[i].u, i % 2 ? 1.0f : 0.0f) << i;

    // Ends that coincide still give eight vertices, all at the point.
    float same[4] = {0, 0, 100, 1};
    ASSERT_EQ(bdDrawFixedStreak(start, 4, 3, startColour, same, 2, 1, endColour, nullptr, v, 0.0f), 1);
    for (const _TBPrimVertex2D& vertex : v)
        EXPECT_NEAR(vertex.position[0], 256, 1e-3);
}

TEST_F(Sprites, AStreakIsCulledOnlyWhenBothEndsLieBeyondOneEdge)
{
    int colour[4] = {255, 255, 255, 255};
    _TBPrimVertex2D v[8];
    // m is the largest of the sizes: 6 pixels here.
    float a[4] = {WorldX(-7, 100), 0, 100, 1}, b[4] = {WorldX(-8, 100), 50, 100, 1};
    EXPECT_EQ(bdDrawFixedStreak(a, 2, 6, colour, b, 2, 1, colour, nullptr, v, 0.0f), 0);
    float c[4] = {WorldX(-5, 100), 0, 100, 1};
    EXPECT_EQ(bdDrawFixedStreak(c, 2, 6, colour, b, 2, 1, colour, nullptr, v, 0.0f), 1);
    float far[4] = {0, 0, 20000, 1};
    EXPECT_EQ(bdDrawFixedStreak(c, 2, 6, colour, far, 2, 1, colour, nullptr, v, 0.0f), 0);
    EXPECT_EQ(bdDrawFixedStreak(far, 2, 6, colour, c, 2, 1, colour, nullptr, v, 0.0f), 0);
}

TEST_F(Sprites, AClippedStreakMovesAnEndBehindTheNearSideUpToIt)
{
    int startColour[4] = {200, 100, 0, 128}, endColour[4] = {0, 0, 200, 0};
    _TBPrimVertex2D clipped[8], fixed[8];

    // Both in front: the fixed streak with sizes converted at each end.
    float start[4] = {0, 0, 100, 1}, end[4] = {30, 0, 300, 1};
    ASSERT_EQ(bdDrawStreakClipped(start, 4, 2, startColour, end, 4, 2, endColour, nullptr, clipped, 0.0f), 1);
    float fixedEnd[4] = {30, 0, 300, 1};
    ASSERT_EQ(bdDrawFixedStreak(start, 4 * ScaleX(100), 2 * ScaleY(100), startColour, fixedEnd, 4 * ScaleX(300),
                                2 * ScaleY(300), endColour, nullptr, fixed, 0.0f),
              1);
    for (int i = 0; i < 8; ++i) {
        EXPECT_NEAR(clipped[i].position[0], fixed[i].position[0], 1e-3) << i;
        EXPECT_NEAR(clipped[i].position[1], fixed[i].position[1], 1e-3) << i;
    }

    // The end behind the camera moves to where z + w is 3, its colour with it.
    const float n = bViewInfo.nearZ, f = bViewInfo.farZ;
    const auto sum = [&](float d) { return f * (d - n) / (f - n); };
    float behind[4] = {0, 0, -100, 1};
    ASSERT_EQ(bdDrawStreakClipped(start, 4, 2, startColour, behind, 4, 2, endColour, nullptr, clipped, 0.0f), 1);
    const float t = (sum(-100) - 3.0f) / (sum(-100) - sum(100));
    EXPECT_NEAR(clipped[7].colour[0], int(200 * t), 1);
    EXPECT_NEAR(clipped[7].colour[2], 200 - int(200 * t), 1);
    EXPECT_EQ(clipped[0].colour[0], 200);

    float alsoBehind[4] = {0, 0, 5, 1};
    EXPECT_EQ(bdDrawStreakClipped(behind, 4, 2, startColour, alsoBehind, 4, 2, endColour, nullptr, clipped, 0.0f), 0);
}

TEST_F(Sprites, ABoxsFacesWindSoThatCullingBackFacesKeepsTheNearSide)
{
    const float position[3] = {0, 0, 300};
    const float orientation[4] = {0.2f, 0.4f, 0.1f, 0.8888f};
    const float min[3] = {-40, -25, -30}, max[3] = {40, 25, 30};
    uint32_t depth[3];
    for (uint32_t cull : {0u, 1u, 2u}) {
        bdClear(0, 0, 0, 128, 1.0f, 0, 0x1F);
        bdSetRenderState(BDRENDERSTATE_CULL, cull, 0);
        const uint64_t before = plGXGetCounters().triangles;
        bdDrawBox(position, orientation, min, max, 255, 255, 255, 255);
        EXPECT_EQ(plGXGetCounters().triangles - before, cull == 0 ? 12u : 6u) << cull;
        GXPeekZ(256, 224, &depth[cull]);
    }
    EXPECT_EQ(depth[1], depth[0]);   // the near side, as the depth test keeps it
    EXPECT_GT(depth[2], depth[1]);   // front faces culled: the far side
}

// The centre of the pixels not of the clear colour, in screen pixels; false
// when there are none.
bool DrawnCentre(float& x, float& y)
{
    std::vector<uint8_t> efb(512 * 448 * 4);
    plGXReadEFB(0, 0, 512, 448, efb.data());
    double sumX = 0, sumY = 0;
    int count = 0;
    for (int py = 0; py < 448; ++py)
        for (int px = 0; px < 512; ++px)
            if (efb[(size_t(py) * 512 + px) * 4] == 255) {
                sumX += px + 0.5;
                sumY += py + 0.5;
                ++count;
            }
    x = float(sumX / count);
    y = float(sumY / count);
    return count > 0;
}

// In a viewport smaller than the screen, or off its corner, the point, a
// sprite at it and a streak through it are drawn at one place: the pixel
// the projection reports.
TEST_F(Sprites, SpritesAndStreaksLandWhereTheirPointIsDrawnInAnyViewport)
{
    struct Case {
        const char* what;
        int x, y, w, h;
    };
    const Case cases[] = {{"full screen", 0, 0, 512, 448}, {"half width", 0, 0, 256, 448}, {"offset", 100, 60, 300, 200}};
    bdSetRenderState(BDRENDERSTATE_ZCOMPARE, BDCMP_ALWAYS, 0);
    int white[4] = {255, 255, 255, 255};
    for (const Case& c : cases) {
        bdSetViewport(c.x, c.y, c.w, c.h);
        bdSetViewIdentity();
        bdSetupView();
        float point[4] = {12.0f, -9.0f, 300.0f, 1.0f}, projected[4];
        bdProjectVertices(projected, point, 1);
        const float reportedX = projected[0] + bViewInfo.viewportCentreX;
        const float reportedY = bViewInfo.viewportCentreY - projected[1];

        const auto expectCentre = [&](const char* drawn) {
            float x = 0, y = 0;
            ASSERT_TRUE(DrawnCentre(x, y)) << c.what << ": " << drawn;
            EXPECT_NEAR(x, reportedX, 0.5f) << c.what << ": " << drawn;
            EXPECT_NEAR(y, reportedY, 0.5f) << c.what << ": " << drawn;
            bdClear(0, 0, 0, 128, 1.0f, 0, 0x1F);
        };
        bdClear(0, 0, 0, 128, 1.0f, 0, 0x1F);
        _TBPrimVertex square[4] = {{{point[0] - 2, point[1] + 2, point[2]}, {0, 0, -1}, {255, 255, 255, 255}, 0, 0},
                                   {{point[0] - 2, point[1] - 2, point[2]}, {0, 0, -1}, {255, 255, 255, 255}, 0, 0},
                                   {{point[0] + 2, point[1] + 2, point[2]}, {0, 0, -1}, {255, 255, 255, 255}, 0, 0},
                                   {{point[0] + 2, point[1] - 2, point[2]}, {0, 0, -1}, {255, 255, 255, 255}, 0, 0}};
        bdDrawPrimitive(BDPRIMTYPE_TRIANGLESTRIP, square, 4);
        expectCentre("the point");
        ASSERT_EQ(bdDrawFixedFlatSprite(point, 4, 4, 0.0f, nullptr, 0, 0, 255, 255, 255, 255, nullptr, 0.0f), 1);
        expectCentre("a sprite");
        float start[4] = {point[0] - 3, point[1], point[2], 1}, end[4] = {point[0] + 3, point[1], point[2], 1};
        ASSERT_EQ(bdDrawFixedStreak(start, 3, 0, white, end, 3, 0, white, nullptr, nullptr, 0.0f), 1);
        expectCentre("a streak");
    }
}

// Sprites, streaks and boxes drawn into the frame.
TEST_F(Sprites, Picture)
{
    bdSetRenderState(BDRENDERSTATE_CULL, 1, 0);   // back faces culled: the box shows its front faces
    const float position[3] = {-60, -30, 300};
    const float orientation[4] = {0.2f, 0.4f, 0.1f, 0.8888f};
    const float min[3] = {-40, -25, -30}, max[3] = {40, 25, 30};
    bdDrawBox(position, orientation, min, max, 60, 160, 220, 255);

    float sprite[4] = {90, 50, 300, 1};
    bdDrawFixedFlatSprite(sprite, 40, 20, 0.5f, nullptr, 0, 0, 230, 120, 40, 255, nullptr, 0.0f);
    float worldSprite[4] = {40, 80, 600, 1};
    bdDrawFlatSprite(worldSprite, 30, 30, 0.0f, nullptr, 0, 0, 240, 240, 80, 255, nullptr, 0.0f);

    int hot[4] = {255, 80, 40, 255}, cold[4] = {40, 80, 255, 255};
    float a[4] = {-150, 100, 400, 1}, b[4] = {150, 140, 500, 1};
    bdDrawFixedStreak(a, 12, 20, hot, b, 4, 10, cold, nullptr, nullptr, 0.0f);
    float c[4] = {-40, -120, 250, 1}, d[4] = {160, -60, -50, 1};
    bdDrawStreakClipped(c, 6, 4, cold, d, 2, 2, hot, nullptr, nullptr, 0.0f);
    bCheckPicture("primitives/sprites.png", 2);
    // Worked out by hand: the turned sprite's centre projects to 256 + 90 *
    // 1.428148 / 300 * 256 = 365.7 across and 224 - 50 * 2.027833 / 300 * 224
    // = 148.3 down, where it shows its colour (kept in six bits a channel).
    uint8_t rgba[4];
    plGXReadEFB(365, 148, 1, 1, rgba);
    EXPECT_NEAR(rgba[0], 230, 4);
    EXPECT_NEAR(rgba[1], 120, 4);
    EXPECT_NEAR(rgba[2], 40, 4);
}

}   // namespace
