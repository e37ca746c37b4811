// Frusta from a camera, without one and through a window; the outcode tests
// of boxes and quads and the sphere test; the shared vertex buffers' 64-byte
// rounding, room and flip, and their draws from the cursor.
#include <cmath>

#include "bDisplay/bPrimitive.h"
#include "Platform/plGraphics.h"
#include "bDisplay/bRenderState.h"
#include "bDisplay/bView.h"
#include "bMaths/bMathsMatrix.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsScalar.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFCamera.h"
#include "feCore/CFFrustum.h"
#include "feCore/CFSharedVertexBuffer.h"
#include "feModeTestEnv.h"

namespace {

using Frustum = feModeTestEnv;

_TFBoundingBox Box(float x0, float y0, float z0, float x1, float y1, float z1)
{
    return {{x0, y0, z0, 1.0f}, {x1, y1, z1, 1.0f}};
}

TEST_F(Frustum, BoxesAgainstTheFixedVolume)
{
    CFFrustum frustum;
    frustum.Setup(nullptr);
    EXPECT_EQ(frustum.fPlanes[0][0], 0.707f);
    EXPECT_EQ(frustum.fPlanes[4][3], -50000.0f);
    CFTransform at(0);
    const struct {
        _TFBoundingBox box;
        int expected;
        const char* what;
    } cases[] = {
        {Box(-30, -1, 10, -20, 1, 12), FFRUSTUM_OUTSIDE, "every corner left of the left plane"},
        {Box(-15, -1, 10, -5, 1, 12), FFRUSTUM_CROSSING, "straddling the left plane"},
        {Box(-1, -1, 10, 1, 1, 12), FFRUSTUM_INSIDE, "in the middle"},
        {Box(-1, -1, 90000, 1, 1, 90002), FFRUSTUM_INSIDE, "however far: the far plane is not tested"},
        {Box(-2, -2, -2, 2, 2, 2), FFRUSTUM_CROSSING, "around the apex: outside two planes at different corners"},
        {Box(-1, 20, 10, 1, 30, 12), FFRUSTUM_OUTSIDE, "above the top plane"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(frustum.TestBoundingBox(&c.box, &at), c.expected) << c.what;

    // The transform carries the box: moved right by 100 the middle box is outside.
    at.SetPosition(100.0f, 0.0f, 0.0f);
    EXPECT_EQ(frustum.TestBoundingBox(&cases[2].box, &at), FFRUSTUM_OUTSIDE);
    // Turned half round, a box behind the eye comes in front of it.
    CFTransform turned(FTRANSFORM_ORIENTED);
    bmQuatYRotation(turned.fOrientation, BM_PI);
    const _TFBoundingBox behind = Box(-1, -1, -12, 1, 1, -10);
    EXPECT_EQ(frustum.TestBoundingBox(&behind, &at), FFRUSTUM_OUTSIDE);
    EXPECT_EQ(frustum.TestBoundingBox(&behind, &turned), FFRUSTUM_INSIDE);
}

TEST_F(Frustum, TheBoxTestAgreesWithTestingEveryCarriedCorner)
{
    bdSetFOV(1.2f, 0.9f);
    CFCamera camera("CFCamera", FCAMERA_DEFAULTFLAGS);
    camera.fTransform->SetOrientation_YXZ(0.2f, -0.4f, 0.0f);
    CFFrustum frustum;
    frustum.Setup(&camera);
    bHoldRand = 99;
    int answers[3] = {};
    for (int i = 0; i < 500; i++) {
        CFTransform at(FTRANSFORM_ORIENTED | FTRANSFORM_SCALED);
        at.SetPosition(300.0f * bmRandfSigned(), 300.0f * bmRandfSigned(), 400.0f * bmRandfSigned());
        at.SetOrientation_YXZ(bmRandfSigned(), 3.0f * bmRandfSigned(), bmRandfSigned());
        at.SetScale(1.0f + bmRandf(), 1.0f, 0.5f + bmRandf());
        const _TFBoundingBox box = Box(-20.0f * bmRandf(), -5.0f, -30.0f * bmRandf(), 20.0f * bmRandf(), 15.0f,
                                       10.0f * bmRandf());
        TBMatrix m;
        at.GetMatrix(m);
        // Each corner carried through the matrix by itself, then outcoded.
        unsigned int all = 0x3F, any = 0;
        for (int c = 0; c < 8; c++) {
            TBVector corner = {c & 1 ? box.max[0] : box.min[0], c & 2 ? box.max[1] : box.min[1],
                               c & 4 ? box.max[2] : box.min[2], 1.0f};
            bmMatMultiplyVector(m, corner);
            unsigned int code = 0;
            for (int p = 0; p < 4; p++)
                if (frustum.fPlanes[p][3] > bmVectorDot(frustum.fPlanes[p], corner))
                    code |= 1u << p;
            all &= code;
            any |= code;
        }
        const int expected = all ? FFRUSTUM_OUTSIDE : any ? FFRUSTUM_CROSSING : FFRUSTUM_INSIDE;
        const int found = frustum.TestBoundingBox(&box, &at);
        ASSERT_EQ(found, expected) << "box " << i;
        answers[found]++;
    }
    for (int answer : answers)
        EXPECT_GT(answer, 10) << "every answer is met";
}

TEST_F(Frustum, QuadsAndSpheres)
{
    CFFrustum frustum;
    frustum.Setup(nullptr);
    const TBVector a = {-1, -1, 10, 1}, b = {1, -1, 10, 1}, c = {1, 1, 10, 1}, d = {-1, 1, 10, 1};
    const TBVector e = {-40, 1, 10, 1};
    EXPECT_EQ(frustum.TestQuad(a, b, c, d), FFRUSTUM_INSIDE);
    EXPECT_EQ(frustum.TestQuad(a, b, c, e), FFRUSTUM_CROSSING);
    const TBVector left = {-40, 0, 10, 1}, leftToo = {-45, 3, 12, 1};
    EXPECT_EQ(frustum.TestQuad(left, leftToo, left, leftToo), FFRUSTUM_OUTSIDE);

    // A centre 1 unit outside the left plane: within a radius of 2, not within 0.5.
    const TBVector centre = {-10.0f - 1.0f / 0.707f, 0.0f, 10.0f, 1.0f};
    EXPECT_NEAR(frustum.fPlanes[0][0] * centre[0] + frustum.fPlanes[0][2] * centre[2], -1.0f, 1e-4f);
    EXPECT_EQ(frustum.TestSphere(centre, 2.0f), 1);
    EXPECT_EQ(frustum.TestSphere(centre, 0.5f), 0);
}

TEST_F(Frustum, ACameraGivesTheViewsPlanesTurnedIntoTheWorld)
{
    bdSetFOV(BM_HALFPI, BM_HALFPI);
    bdSetViewClipPlanes(10.0f, 1000.0f);
    CFCamera camera("CFCamera", FCAMERA_DEFAULTFLAGS);
    camera.fTransform->SetPosition(5.0f, 0.0f, 0.0f);
    // Looking along +X: its right axis is world -Z, its forward axis +X.
    const TBQuaternion quarter = {0.0f, -0.70710677f, 0.0f, 0.70710677f};
    camera.fTransform->SetOrientation(quarter);
    CFFrustum frustum;
    frustum.Setup(&camera);
    const float h = std::sqrt(0.5f);
    // Left side: (cos 45, 0, sin 45) in the camera = right (0,0,-1) x cos + forward (1,0,0) x sin.
    const float expected[5][4] = {
        {h, 0, -h, 5 * h}, {h, 0, h, 5 * h}, {h, -h, 0, 5 * h}, {h, h, 0, 5 * h}, {-1, 0, 0, -5 - 1000}};
    for (int i = 0; i < 5; i++)
        for (int j = 0; j < 4; j++)
            EXPECT_NEAR(frustum.fPlanes[i][j], expected[i][j], 1e-4f) << "plane " << i << " [" << j << "]";
    CFTransform at(0);
    const _TFBoundingBox ahead = Box(50, -1, -1, 52, 1, 1), behind = Box(-52, -1, -1, -50, 1, 1);
    EXPECT_EQ(frustum.TestBoundingBox(&ahead, &at), FFRUSTUM_INSIDE);
    EXPECT_EQ(frustum.TestBoundingBox(&behind, &at), FFRUSTUM_OUTSIDE);
}

TEST_F(Frustum, AWindowGivesFourInwardPlanesAndAFarPlaneBeyondTheEye)
{
    // The eye looking along +Z through a window at z = 10: corners top left,
    // top right, bottom right, bottom left.
    const TBVector eye = {0, 0, 0, 1}, p1 = {-1, 1, 10, 1}, p2 = {1, 1, 10, 1}, p3 = {1, -1, 10, 1},
                   p4 = {-1, -1, 10, 1};
    CFFrustum frustum;
    frustum.Setup(eye, p1, p2, p3, p4, 300.0f);
    const TBVector through = {0.5f, 0.5f, 40.0f, 1}, beside = {30.0f, 0.0f, 40.0f, 1};
    EXPECT_EQ(frustum.TestSphere(through, 0.0f), 1);
    EXPECT_EQ(frustum.TestSphere(beside, 0.0f), 0);
    // Top plane through the eye, p2 and p1: normal (0, -20, 2) normalised.
    const float n = 1.0f / std::sqrt(404.0f);
    EXPECT_NEAR(frustum.fPlanes[0][1], -20.0f * n, 1e-6f);
    EXPECT_NEAR(frustum.fPlanes[0][2], 2.0f * n, 1e-6f);
    EXPECT_NEAR(frustum.fPlanes[0][3], 0.0f, 1e-6f);
    // Far plane: toward the eye from the window's middle, d = -farDistance at the eye.
    EXPECT_NEAR(frustum.fPlanes[4][2], -1.0f, 1e-6f);
    EXPECT_NEAR(frustum.fPlanes[4][3], -300.0f, 1e-4f);
}

using SharedVertexBuffer = feModeTestEnv;

TEST_F(SharedVertexBuffer, DrawsStartOn64ByteBoundaries)
{
    const struct {
        int type;
        int size;
        int usedAfterThree;
    } cases[] = {{BVERTTYPE_SINGLE2D, 24, 8}, {BVERTTYPE_SINGLE, 36, 16}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        CFSharedVertexBuffer buffer;
        ASSERT_EQ(buffer.Create(c.type, 200), 1);
        EXPECT_EQ(buffer.fVertexSize, c.size);
        int room = -1;
        auto* start = static_cast<uint8_t*>(buffer.Lock(&room, 3));
        ASSERT_NE(start, nullptr);
        EXPECT_EQ(room, 200);
        buffer.UnlockAndDraw(3, BDPRIMTYPE_TRIANGLELIST, "test");
        EXPECT_EQ(buffer.fUsed, c.usedAfterThree);
        EXPECT_EQ(buffer.fUsed * c.size % 64, 0);
        EXPECT_EQ(buffer.Lock(&room, 200 - c.usedAfterThree + 1), nullptr);
        EXPECT_EQ(static_cast<uint8_t*>(buffer.Lock(&room, 200 - c.usedAfterThree)),
                  start + c.usedAfterThree * c.size);
        EXPECT_EQ(room, 200 - c.usedAfterThree);
        buffer.Flip();
        EXPECT_EQ(buffer.Lock(&room, 1), start);
    }
}

TEST_F(SharedVertexBuffer, RoundingNeverPassesTheEnd)
{
    CFSharedVertexBuffer buffer;
    ASSERT_EQ(buffer.Create(BVERTTYPE_SINGLE, 200), 1);
    int room = 0;
    auto* start = static_cast<uint8_t*>(buffer.Lock(&room, 192));
    buffer.UnlockAndDraw(192, BDPRIMTYPE_POINTLIST, nullptr);
    EXPECT_EQ(buffer.fUsed, 192);
    buffer.Lock(&room, 5);
    buffer.UnlockAndDraw(5, BDPRIMTYPE_POINTLIST, nullptr);   // ends at 197, which would round to 208
    EXPECT_EQ(buffer.fUsed, 200);
    room = -1;
    EXPECT_EQ(buffer.Lock(&room, 0), start + 200 * 36) << "a full buffer: its end, with no room";
    EXPECT_EQ(room, 0);
    EXPECT_EQ(buffer.Lock(&room, 1), nullptr);
}

TEST_F(SharedVertexBuffer, NoBufferMeansNoRoom)
{
    CFSharedVertexBuffer none;
    EXPECT_EQ(none.Create(BVERTTYPE_SINGLE, 0), 0);
    int room = -1;
    EXPECT_EQ(none.Lock(&room, 0), nullptr);
    EXPECT_EQ(room, 0);
    none.UnlockAndDraw(3, BDPRIMTYPE_TRIANGLELIST, nullptr);
    EXPECT_EQ(none.fUsed, 0);
    none.Destroy();

    bdCloseDisplay();   // the renderer makes no buffer without a display
    CFSharedVertexBuffer closed;
    EXPECT_EQ(closed.Create(BVERTTYPE_SINGLE2D, 50), 0);
    EXPECT_EQ(closed.fCapacity, 0);
    EXPECT_EQ(closed.Lock(&room, 1), nullptr);
}

// From the cursor, the buffer staying locked: 5 vertices of 36 bytes from
// cursor 0 leave it at 16 (576 = 9 x 64) with advance, and on the first
// boundary at or after it without; 0 vertices draw nothing and move nothing.
TEST_F(SharedVertexBuffer, DrawingFromTheCursorAdvancesOnlyWhenAsked)
{
    CFSharedVertexBuffer buffer;
    ASSERT_EQ(buffer.Create(BVERTTYPE_SINGLE, 100), 1);
    int room = 0;
    ASSERT_NE(buffer.Lock(&room, 0), nullptr);
    buffer.DrawFromCursor(5, BDPRIMTYPE_POINTLIST, 1);
    EXPECT_EQ(buffer.fUsed, 16);
    buffer.DrawFromCursor(5, BDPRIMTYPE_POINTLIST, 0);
    EXPECT_EQ(buffer.fUsed, 16) << "already on a boundary";
    buffer.DrawFromCursor(0, BDPRIMTYPE_POINTLIST, 1);
    EXPECT_EQ(buffer.fUsed, 16);
    buffer.UnlockAndDraw(0, BDPRIMTYPE_POINTLIST, nullptr);
    EXPECT_EQ(buffer.fUsed, 16) << "only unlocked";
    buffer.fUsed = 17;   // off a boundary, as no draw leaves it
    buffer.DrawFromCursor(1, BDPRIMTYPE_POINTLIST, 0);
    EXPECT_EQ(buffer.fUsed, 32) << "rounded up though not advanced";

    CFSharedVertexBuffer none;
    none.DrawFromCursor(3, BDPRIMTYPE_POINTLIST, 1);
    EXPECT_EQ(none.fUsed, 0);
}

// A count above the vertices the lock left is cut to them: the triangle
// that is there is drawn.
TEST_F(SharedVertexBuffer, ACountAboveTheRoomLeftIsCutToIt)
{
    bdPushProjectionMode(BDPROJECTION_ORTHO);
    bdSetRenderState(BDRENDERSTATE_CULL, 0, 0);
    for (bool unlock : {true, false}) {
        SCOPED_TRACE(unlock ? "unlock and draw" : "draw from the cursor");
        CFSharedVertexBuffer buffer;
        ASSERT_EQ(buffer.Create(BVERTTYPE_SINGLE, 35), 1);
        int room = 0;
        buffer.fUsed = 32;
        auto* vertices = static_cast<_TBPrimVertex*>(buffer.Lock(&room, 0));
        ASSERT_NE(vertices, nullptr);
        EXPECT_EQ(room, 3);
        const float corners[3][2] = {{-50, -50}, {50, -50}, {0, 50}};
        for (int i = 0; i < 3; i++)
            vertices[i] = {{corners[i][0], corners[i][1], 0.5f}, {0, 0, 1}, {255, 255, 255, 255}, 0, 0};
        const uint64_t before = plGXGetCounters().triangles;
        if (unlock)
            buffer.UnlockAndDraw(9, BDPRIMTYPE_TRIANGLELIST, nullptr);
        else
            buffer.DrawFromCursor(9, BDPRIMTYPE_TRIANGLELIST, 1);
        EXPECT_EQ(plGXGetCounters().triangles, before + 1);
        EXPECT_EQ(buffer.fUsed, 35);
        if (!unlock)
            buffer.UnlockAndDraw(0, BDPRIMTYPE_TRIANGLELIST, nullptr);
    }
    bdPopProjectionMode();
}

}   // namespace
