// Views, projections, visibility and points to and from the screen.
#include <cmath>

#include "bDisplay/bRenderTarget.h"
#include "bDisplay/bView.h"
#include "bDisplayTestEnv.h"
#include "bMaths/bMathsMatrix.h"

namespace {

// Checks the view half of the display library by setting global view state and comparing the
// matrices, projected points and visibility answers with hand-worked numbers. The fixture opens
// the display and sets up an identity view before each test, so the expectations rest on a 512 by
// 448 screen, a near plane at 10 and a far plane at 10000. Most tests change one piece of state,
// such as the viewport, zoom, projection mode or object matrix, then read the result from
// bViewInfo, the matrices or the current render target. Points go through Project, which shares
// that same global state.
struct View : DisplayTest {
    void SetUp() override
    {
        DisplayTest::SetUp();
        Open();
        // The camera at the origin looking along +z.
        bdSetViewIdentity();
        bdSetupView();
    }
};

// Projects one world point with the current matrices. As the tests below show, out[0] and out[1]
// are pixels from the viewport's centre with y upwards, and out[3] is 1/w, the reciprocal of the
// view depth.
void Project(float x, float y, float z, float out[4])
{
    const float in[4] = {x, y, z, 1.0f};
    bdProjectVertices(out, in, 1);
}

TEST_F(View, VerticalFieldOfViewFromTheAspectRatio)
{
    // A vertical angle of zero asks for one derived from the 4:3 aspect. The tangents are scaled,
    // not the angles: tan(0.6109) is 0.7002, times 3/4 is 0.5252, and twice its arctangent is
    // 0.9672.
    bdSetFOV(1.2217305f, 0.0f);
    EXPECT_NEAR(bViewInfo.fovY, 2.0 * std::atan(std::tan(0.61086525) * 3.0 / 4.0), 1e-6);
    EXPECT_NEAR(bViewInfo.fovY, 0.9672, 1e-4);
    EXPECT_NEAR(bdCalcVerticalFOV(1.2217305f, 16.0f, 9.0f), 2.0 * std::atan(std::tan(0.61086525) * 9.0 / 16.0), 1e-6);
}

TEST_F(View, PerspectiveMatrixOfTheFullScreen)
{
    EXPECT_NEAR(bPerspMatrix[0][0], 1.0 / std::tan(1.2217305 / 2), 1e-5);
    // The opened display has a vertical angle of 0.9163, which is 3/4 of the horizontal angle
    // itself, so it differs from the 0.9672 that bdSetFOV derives.
    EXPECT_NEAR(bPerspMatrix[1][1], 1.0 / std::tan(0.9162979 / 2), 1e-5);
    EXPECT_NEAR(bPerspMatrix[2][0], 0.0, 1e-7);
    // With near 10 and far 10000, this entry and [3][2] put depth -1 at the near plane and 0 at
    // the far plane. At distance 10, z is 100/9990 - 100000/9990 = -10 and w is 10, giving -1.
    EXPECT_NEAR(bPerspMatrix[2][2], -10.0 / 9990.0, 1e-7);
    EXPECT_EQ(bPerspMatrix[2][3], -1.0f);
    EXPECT_NEAR(bPerspMatrix[3][2], -100000.0 / 9990.0, 1e-4);
    EXPECT_NEAR(bOrthoMatrix[0][0], 1.0 / 256.0, 1e-9);
    EXPECT_NEAR(bOrthoMatrix[3][2], -1.0, 1e-9);
}

TEST_F(View, FullScreenViewportAndThePointStraightAhead)
{
    bdSetViewport(0, 0, 512, 448);
    EXPECT_EQ(bViewInfo.screenMatrix[0][0], 256.0f);
    // Negative because device y runs up while pixel y runs down: device 1 lands on row 0 and
    // device -1 on row 448.
    EXPECT_EQ(bViewInfo.screenMatrix[1][1], -224.0f);
    EXPECT_EQ(bViewInfo.screenMatrix[3][0], 256.0f);
    EXPECT_EQ(bViewInfo.screenMatrix[3][1], 224.0f);
    float p[4];
    Project(0.0f, 0.0f, 100.0f, p);
    EXPECT_NEAR(p[0], 0.0f, 1e-4);
    EXPECT_NEAR(p[1], 0.0f, 1e-4);
    EXPECT_NEAR(p[3], 1.0f / 100.0f, 1e-6);
    // Up and right stay up and right.
    Project(10.0f, 10.0f, 100.0f, p);
    EXPECT_GT(p[0], 0.0f);
    EXPECT_GT(p[1], 0.0f);
}

// Viewports smaller than the screen: a projected point reports the pixel
// where it is drawn, its clip codes are taken against the viewport there, and
// the screen point goes back to the world point.
TEST_F(View, PointsInAViewportReportThePixelWhereTheyAreDrawn)
{
    struct Case {
        const char* what;
        int x, y, w, h;
    };
    const Case cases[] = {{"full screen", 0, 0, 512, 448}, {"half width", 0, 0, 256, 448}, {"offset", 100, 60, 300, 200}};
    for (const Case& c : cases) {
        bdSetViewport(c.x, c.y, c.w, c.h);
        bdSetViewIdentity();
        // The view is set up again after each viewport change, before anything is projected
        // through it.
        bdSetupView();
        // Straight ahead is drawn at the viewport's centre.
        float p[4];
        Project(0.0f, 0.0f, 100.0f, p);
        EXPECT_NEAR(p[0], 0.0f, 1e-3) << c.what;
        EXPECT_NEAR(p[1], 0.0f, 1e-3) << c.what;

        // A point off the axis: where the hardware draws it, from the
        // projection matrix and the whole-screen device range.
        const float world[4] = {20.0f, -15.0f, 100.0f, 1.0f};
        float clip[4];
        bmMatMultiplyVector2(clip, bViewInfo.objectToClip, world);
        // Device -1 to 1 spans the whole 512 by 448 screen whatever the viewport, so any offset
        // must already be in the projection matrix. On the full screen, x = 20 at depth 100 gives
        // device 0.2856 and pixel 329.1.
        const float pixelX = (clip[0] / clip[3] + 1.0f) * 256.0f, pixelY = (1.0f - clip[1] / clip[3]) * 224.0f;
        Project(world[0], world[1], world[2], p);
        EXPECT_NEAR(p[0] + bViewInfo.viewportCentreX, pixelX, 1e-3) << c.what;
        // Subtracted, not added, because p[1] grows upwards and pixel rows grow downwards.
        EXPECT_NEAR(bViewInfo.viewportCentreY - p[1], pixelY, 1e-3) << c.what;

        float back[4];
        // The offset counts from the near plane, so 90 plus 10 reaches the point's depth of 100.
        bdScreenToWorldPointOffset(p[0], p[1], 90.0f, back, BSCREENTOWORLD_SCALEDFROMNEAR);
        EXPECT_NEAR(back[0], 20.0f, 0.01f) << c.what;
        EXPECT_NEAR(back[1], -15.0f, 0.01f) << c.what;
        EXPECT_NEAR(back[2], 100.0f, 0.01f) << c.what;
    }
    // Half width: straight ahead is drawn at pixel 128, the viewport's centre.
    bdSetViewport(0, 0, 256, 448);
    bdSetupView();
    float p[4];
    Project(0.0f, 0.0f, 100.0f, p);
    EXPECT_NEAR(p[0] + bViewInfo.viewportCentreX, 128.0f, 1e-3);

    // Offset viewport (100, 60, 300, 200): the world x drawn just inside and
    // just beyond its right edge at pixel 400.
    bdSetViewport(100, 60, 300, 200);
    bdSetupView();
    // Inverts the projection for one pixel column. Clip x is x * [0][0] - 100 * [2][0], and
    // dividing by w = 100 gives the device value. It reads bPerspMatrix when called, so the
    // viewport and view must be set up first.
    const auto worldX = [](float pixel) {
        const float device = pixel / 256.0f - 1.0f;   // at depth 100: view z -100, w 100
        return (device * 100.0f + 100.0f * bPerspMatrix[2][0]) / bPerspMatrix[0][0];
    };
    const float in[8] = {worldX(398.0f), 0, 100, 1, worldX(402.0f), 0, 100, 1};
    float out[8];
    int andCodes, orCodes;
    bdProjectClipVertices(out, in, 1, &andCodes, &orCodes);
    // One point is passed, so both codes describe it alone. Pixel 398 is inside and sets no bits,
    // while 402 is past the right edge and sets 0x2.
    EXPECT_EQ(orCodes, 0);
    bdProjectClipVertices(out, in + 4, 1, &andCodes, &orCodes);
    EXPECT_EQ(andCodes, 0x2);

    // A clip rectangle inside the viewport cuts the drawing, not the frame
    // points are reported in.
    float before[4], after[4];
    Project(20.0f, -15.0f, 100.0f, before);
    bdSetClipRectangle(150, 80, 50, 40);
    Project(20.0f, -15.0f, 100.0f, after);
    EXPECT_EQ(after[0], before[0]);
    EXPECT_EQ(after[1], before[1]);
}

TEST_F(View, ViewportOffTheTargetBecomesOnePixel)
{
    // The left edge, 600, is beyond the 512-pixel target, so the rectangle is replaced by one
    // pixel at column 0.
    bdSetViewport(600, 0, 100, 100);
    EXPECT_EQ(bDisplayInfo.currentRenderTarget->viewport[0], 0);
    EXPECT_EQ(bDisplayInfo.currentRenderTarget->viewport[2], 1);
    EXPECT_EQ(bDisplayInfo.currentRenderTarget->viewport[3], 1);
}

// On a target of its own size, a viewport is checked against the target while
// its ratios stay in the display's pixels, the sprites' screen units.
TEST_F(View, ViewportOnASmallerTarget)
{
    struct Case {
        int x, y, w, h;
        int stored[4];
        float ratioX, ratioY;
    };
    // Ratios divide by 512 and 448, not by the target's size: 128/512 is 0.25. The second case
    // reaches column 320 on a 256-wide target and is still stored uncut, because its origin is on
    // the target.
    const Case cases[] = {
        {0, 0, 128, 112, {0, 0, 128, 112}, 0.25f, 0.25f},
        {64, 56, 256, 224, {64, 56, 256, 224}, 0.5f, 0.5f},
        {300, 0, 100, 100, {0, 0, 1, 1}, 1.0f / 512.0f, 1.0f / 448.0f},   // off the 256-wide target
    };
    _TBRenderTarget target{};
    target.width = 256;
    target.height = 224;
    bDisplayInfo.currentRenderTarget = &target;
    for (const Case& c : cases) {
        bdSetViewport(c.x, c.y, c.w, c.h);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(target.viewport[i], c.stored[i]) << c.x << " " << i;
        EXPECT_EQ(bViewInfo.viewportRatioX, c.ratioX) << c.x;
        EXPECT_EQ(bViewInfo.viewportRatioY, c.ratioY) << c.x;
        EXPECT_FLOAT_EQ(bViewInfo.screenRatioX, 1.0f / c.ratioX) << c.x;
        EXPECT_FLOAT_EQ(bViewInfo.screenRatioY, 1.0f / c.ratioY) << c.x;
    }
    // The target is a local variable, so the global pointer must be put back before it goes out of
    // scope.
    bDisplayInfo.currentRenderTarget = &bRenderTargetList;
}

// A zoom scales a viewport about the zoom centre once, truncating, and its
// clip rectangle is that same rectangle.
TEST_F(View, ZoomScalesTheViewportOnce)
{
    struct Case {
        int rectangle[4];
        int zoomed[4];
    };
    // Scaling is about (256, 224). For the second case, (1 - 256) * 0.5 + 256 = 128.5 becomes 128
    // and 511 * 0.5 = 255.5 becomes 255. Zooming the first case twice would put its left edge at
    // 192.
    const Case cases[] = {
        {{0, 0, 512, 448}, {128, 112, 256, 224}},
        {{1, 1, 511, 447}, {128, 112, 255, 223}},
    };
    bViewInfo.zoom = 0.5f;
    const int* viewport = bDisplayInfo.currentRenderTarget->viewport;
    const int* clip = bDisplayInfo.currentRenderTarget->clip;
    for (const Case& c : cases) {
        const int* r = c.rectangle;
        bdSetViewport(r[0], r[1], r[2], r[3]);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(viewport[i], c.zoomed[i]) << r[0] << " " << i;
            EXPECT_EQ(clip[i], c.zoomed[i]) << r[0] << " " << i;
        }
        // The clip rectangle is also given in unzoomed coordinates, so passing the same numbers
        // must reproduce the zoomed viewport.
        bdSetClipRectangle(r[0], r[1], r[2], r[3]);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(clip[i], c.zoomed[i]) << r[0] << " " << i;
    }
    // Zoom is global state and would scale later viewports if left at 0.5.
    bViewInfo.zoom = 1.0f;
}

TEST_F(View, ClipRectangleIsCutToTheViewport)
{
    bdSetViewport(100, 50, 200, 100);
    // The viewport covers columns 100 to 300 and rows 50 to 150, the request columns 50 to 150 and
    // rows 60 to 260. The overlap starts at (100, 60) and is 50 wide and 90 high.
    bdSetClipRectangle(50, 60, 100, 200);
    const int* clip = bDisplayInfo.currentRenderTarget->clip;
    EXPECT_EQ(clip[0], 100);
    EXPECT_EQ(clip[1], 60);
    EXPECT_EQ(clip[2], 50);
    EXPECT_EQ(clip[3], 90);
    bdSetClipRectangle(400, 60, 10, 10);   // empty after the cut: nothing changes
    EXPECT_EQ(clip[0], 100);
}

TEST_F(View, BoxVisibility)
{
    struct Case {
        float minZ, maxZ;
        int expected;
    };
    // The cases straddle the near plane at 10, lie behind the camera, lie wholly in view, and lie
    // beyond the far plane at 10000.
    for (const Case& c : {Case{5, 20, BDBOX_PARTIAL}, Case{-30, -20, BDBOX_OUTSIDE}, Case{50, 60, BDBOX_INSIDE},
                          Case{20000, 30000, BDBOX_OUTSIDE}}) {
        EXPECT_EQ(bdTestBBVisibility(bIdentityMatrix, -1, 1, -1, 1, c.minZ, c.maxZ), c.expected) << c.minZ;
    }
    // Depth is fine here, but at depth 60 the view reaches only about 42 to each side, so x = 500
    // is outside.
    const float min[3] = {500, -1, 50}, max[3] = {510, 1, 60};
    EXPECT_EQ(bdTestBBVisibility(bIdentityMatrix, min, max), BDBOX_OUTSIDE);
}

TEST_F(View, SphereVisibility)
{
    float centre[4] = {0, 0, 8, 0};
    EXPECT_EQ(bdTestSphereVisibility(centre, 5.0f), 1);   // 8 >= 10 - 5
    // The test writes 1 into the fourth element of the caller's centre, so the array cannot be
    // const.
    EXPECT_EQ(centre[3], 1.0f);
    // With radius 1 the sphere reaches only to depth 9, short of the near plane.
    EXPECT_EQ(bdTestSphereVisibility(centre, 1.0f), 0);
    float side[4] = {1000, 0, 100, 1};
    // The centre is about 762 outside the right side plane (1000 * cos 35° - 100 * sin 35°), so
    // radius 10 misses the view and 900 reaches into it.
    EXPECT_EQ(bdTestSphereVisibility(side, 10.0f), 0);
    EXPECT_EQ(bdTestSphereVisibility(side, 900.0f), 1);
}

TEST_F(View, ProjectionModeStack)
{
    bdSetProjectionMode(BDPROJECTION_PERSPECTIVE, 0);
    bdPushProjectionMode(BDPROJECTION_ORTHO);
    bdPushProjectionMode(BDPROJECTION_SPRITE);
    bdPushProjectionMode(BDPROJECTION_ORTHO);
    // Each pop restores the mode that was current before the matching push, so the three pops give
    // sprite, ortho and then perspective.
    bdPopProjectionMode();
    EXPECT_EQ(bViewInfo.projectionMode, BDPROJECTION_SPRITE);
    bdPopProjectionMode();
    bdPopProjectionMode();
    EXPECT_EQ(bViewInfo.projectionMode, BDPROJECTION_PERSPECTIVE);
    bdPopProjectionMode();   // nothing pushed
    EXPECT_EQ(bViewInfo.projectionMode, BDPROJECTION_PERSPECTIVE);
    bdPushProjectionMode(BDPROJECTION_ORTHO);   // back to depth 0, nothing saved
    EXPECT_EQ(bViewInfo.projectionMode, BDPROJECTION_ORTHO);
}

TEST_F(View, DepthBiasComesBack)
{
    const float ortho = bOrthoMatrix[3][2], persp = bPerspMatrix[3][2];
    bdSetZBias(0.001f);
    EXPECT_NEAR(bOrthoMatrix[3][2], ortho + 0.001f, 1e-6);
    // The bias replaces the previous one instead of adding to it, so zero restores both matrices.
    bdSetZBias(0.0f);
    EXPECT_NEAR(bOrthoMatrix[3][2], ortho, 1e-6);
    EXPECT_NEAR(bPerspMatrix[3][2], persp, 1e-3);
}

TEST_F(View, ScreenSizeBehindTheNearPlaneIsZero)
{
    // A sentinel: a point nearer than the near plane returns 0 and must leave the output
    // untouched.
    float out = 123.0f;
    const float behind[4] = {0, 0, 5, 1};
    EXPECT_EQ(bdWorldToScreenSizeX(behind, 10.0f, &out), 0.0f);
    EXPECT_EQ(out, 123.0f);
    const float ahead[4] = {0, 0, 100, 1};
    // For a visible point the return value is its depth, and the size in pixels goes to the
    // output: 10 * 1.428 / 100 * 256 is about 36.6.
    EXPECT_EQ(bdWorldToScreenSizeX(ahead, 10.0f, &out), 100.0f);
    EXPECT_NEAR(out, 10.0 * bPerspMatrix[0][0] / 100.0 * 256.0, 1e-3);
}

TEST_F(View, ClipCodesOfProjectedPoints)
{
    const float in[8] = {0, 0, 100, 1, -1000, 0, 100, 1};
    float out[8];
    int andCodes, orCodes;
    bdProjectClipVertices(out, in, 2, &andCodes, &orCodes);
    // The AND keeps bits shared by every point, the OR bits set by at least one. The first point
    // is inside, so the left bit 0x1 of the second appears only in the OR.
    EXPECT_EQ(andCodes, 0);
    EXPECT_EQ(orCodes, 0x1);
    const float far[4] = {0, 0, 20000, 1};
    bdProjectClipVertices(out, far, 1, &andCodes, &orCodes);
    // Depth 20000 is past the far plane, which has its own bit.
    EXPECT_EQ(andCodes, 0x10);
}

TEST_F(View, ScreenToWorldFindsThePointUnderTheScreenPoint)
{
    float p[4];
    bdScreenToWorldPoint(0.0f, 0.0f, p);
    EXPECT_NEAR(p[0], 0.0f, 1e-4);
    EXPECT_NEAR(p[1], 0.0f, 1e-4);
    EXPECT_NEAR(p[2], 10.0f, 1e-3);   // on the near plane
    float screen[4];
    Project(30.0f, 20.0f, 100.0f, screen);
    float world[4];
    bdScreenToWorldPointOffset(screen[0], screen[1], 90.0f, world, BSCREENTOWORLD_SCALEDFROMNEAR);
    EXPECT_NEAR(world[0], 30.0f, 0.01f);
    EXPECT_NEAR(world[1], 20.0f, 0.01f);
    EXPECT_NEAR(world[2], 100.0f, 0.01f);
    // In this mode too the offset is added to the near distance: 10 + 40 = 50.
    bdScreenToWorldPointOffset(0.0f, 0.0f, 40.0f, world, BSCREENTOWORLD_VIEWZ);
    EXPECT_NEAR(world[2], 50.0f, 1e-3);
}

TEST_F(View, LookAtPointsTheViewAtTheTarget)
{
    const float eye[3] = {0, 0, 0};
    // To the side, straight behind the fixture's starting view, and off every axis.
    const float targets[3][3] = {{100, 0, 0}, {0, 0, -100}, {30, 40, 50}};
    for (const float* target : targets) {
        bdSetViewLookAt(eye, target, 0.0f);
        bdSetupView();
        float p[4];
        Project(target[0], target[1], target[2], p);
        EXPECT_NEAR(p[0], 0.0f, 1e-3) << target[0] << " " << target[2];
        EXPECT_NEAR(p[1], 0.0f, 1e-3) << target[0] << " " << target[2];
        // A point directly behind the camera would also project to the centre, so the sign of 1/w
        // is what proves the target is in front.
        EXPECT_GT(p[3], 0.0f);
    }
}

TEST_F(View, IdentityObjectMatrixIsNotReloaded)
{
    bdSetObjectMatrix(bIdentityMatrix);
    // Recomputing the total matrix clears the dirty flag, so the next check can tell whether
    // setting the identity again raises it.
    bCalcTotalMatrix();
    EXPECT_EQ(bViewInfo.totalDirty, 0);
    bdSetObjectMatrix(bIdentityMatrix);   // already the identity: nothing happens
    EXPECT_EQ(bViewInfo.totalDirty, 0);
    TBMatrix moved;
    bmMatTranslate(moved, 1, 2, 3);
    bdSetObjectMatrix(moved);
    EXPECT_EQ(bViewInfo.totalDirty, 1);
    EXPECT_EQ(bViewInfo.objectIsIdentity, 0);
    float back[4][4];
    bdGetObjectMatrix(back);
    // The translation sits in the fourth row, so its z component is at [3][2].
    EXPECT_EQ(back[3][2], 3.0f);
}

}   // namespace
