// The sky box's drawing: the faces about the camera, and the sun's sprite,
// ring and glare on the screen.
#include <cmath>
#include <cstring>

#include "bDisplay/bPrimitive.h"
#include "bDisplay/bRenderState.h"
#include "bDisplay/bTexture.h"
#include "bDisplay/bVertexBuffer.h"
#include "bDisplay/bView.h"
#include "bMaths/bMathsMatrix.h"
#include "feCore/CFCamera.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFMode_World.h"
#include "frRuntime/CFWorldNodeSkyBox.h"
#include "frRuntime/frRenderStateBlock.h"

namespace {

constexpr float PI = 3.14159265f;
// With this bit set and no render state block, both passes skip their default render states and
// draw with those already in force.
constexpr uint32_t FWORLDNODE_KEEPRENDERSTATES = FWORLDNODE_PROPUSER;
// The sun's point is this far from the camera along its direction.
constexpr float FSKYBOX_SUN_DISTANCE = 100.0f;

// The outward normal of each face.
constexpr float fFaceNormals[FSKYBOX_FACES][3] = {{0, 1, 0}, {0, -1, 0}, {-1, 0, 0},
                                                  {1, 0, 0}, {0, 0, 1},  {0, 0, -1}};

// The ring's elements: half size and place along the line through the screen's centre.
struct TFRingElement {
    float halfSize;
    // A factor on the sun's screen position: 1 is on the sun, 0 at the screen's centre, and a
    // negative value on the opposite side.
    float along;
};
constexpr TFRingElement fRingElements[] = {{30, 1.5f}, {60, 1.2f}, {50, 0.4f}, {40, 0.1f},
                                           {70, -0.7f}, {90, -1.0f}, {40, -1.3f}};
// Derived from the table, so the vertex room, the loop and the draw count follow when an element
// is added.
constexpr int FSKYBOX_RING_ELEMENTS = int(sizeof fRingElements / sizeof fRingElements[0]);

char RING_TAG[] = "Sun ring";

// A screen quad about (x, y) of the half sizes, corners (-, -), (-, +),
// (+, -), (+, +), over the texture rectangle from (u, v) of the span.
void fScreenQuad(_TBPrimVertex* out, float x, float y, float halfWidth, float halfHeight, float u, float v, float span,
                 const uint8_t colour[4])
{
    for (int k = 0; k < 4; k++) {
        _TBPrimVertex& vertex = out[k];
        // The high bit of k picks left or right and the low bit down or up. With x = 10 and a half
        // width of 5, the four x values are 5, 5, 15, 15.
        const float right = k / 2 ? 1.0f : 0.0f, up = k % 2 ? 1.0f : 0.0f;
        vertex.position[0] = x + (right * 2.0f - 1.0f) * halfWidth;
        vertex.position[1] = y + (up * 2.0f - 1.0f) * halfHeight;
        vertex.position[2] = 0.0f;
        vertex.normal[0] = vertex.normal[1] = vertex.normal[2] = 0.0f;
        std::memcpy(vertex.colour, colour, 4);
        vertex.u = u + right * span;
        vertex.v = v + up * span;
    }
}

}   // namespace

// Places the box around the camera, works out which faces lie ahead and draws those from the
// buffer made by SetupBoxVerts, with fog switched back to the world's setting at the end.
void CFWorldNodeSkyBox::Render_Background(TFRoomViewInfo*)
{
    CFMode_World* const world = fGetWorld();
    if (!fCurrentCamera || !world || !fVertexBuffer)
        return;
    TBMatrix object;
    std::memcpy(object, bIdentityMatrix, sizeof object);
    // A full turn is made each time fModeTime advances by fSpinPeriod * 60, so a period of 10
    // takes 600. The test for 0 avoids the division and leaves the identity matrix.
    if (fSpinPeriod != 0.0f)
        bmMatYRotation(object, world->fModeTime / (fSpinPeriod * 60.0f) * 2.0f * PI);
    const float* const eye = fCurrentCamera->GetTransform()->fPosition;
    // The translation is written after the rotation, so the box turns about its own centre. Using
    // the camera's position keeps the faces at a constant distance however far it travels.
    object[3][0] = eye[0];
    object[3][1] = eye[1];
    object[3][2] = eye[2];
    bdSetObjectMatrix(object);
    // Minus the view's Z axis in the box's space: where the camera looks.
    TBMatrix toView;
    bmMatMultiply(toView, bViewInfo.viewMatrix, object);
    // As the spin is part of toView, this direction can be compared with the face normals as they
    // stand in the table.
    const float e[3] = {-toView[0][2], -toView[1][2], -toView[2][2]};

    // A render state block takes the place of the defaults altogether; the flag is looked at only
    // when there is no block.
    if (fRenderStateClass) {
        frSetRenderStateBlock(reinterpret_cast<CECBaseRenderStateBlock*>(fRenderStateClass));
    } else if (!(CFWorldNode::fFlags & FWORLDNODE_KEEPRENDERSTATES)) {
        bdSetRenderState(BDRENDERSTATE_ZWRITE, 0, 0);
        bdSetRenderState(BDRENDERSTATE_LIGHTING, 0, 0);
        bdSetRenderState(BDRENDERSTATE_ALPHABLEND, 1, 0);
        bdSetRenderState(BDRENDERSTATE_BLENDMODE, 0, 0);
        bdSetRenderState(BDRENDERSTATE_FOG, 0, 0);
    }
    for (int face = 0; face < FSKYBOX_FACES; face++) {
        const float* n = fFaceNormals[face];
        // Faces at right angles to the view or behind it are skipped. A direction of (0.6, 0, 0.8)
        // leaves +X and +Z. Opposite faces can't both pass, so at most three are drawn.
        if (n[0] * e[0] + n[1] * e[1] + n[2] * e[2] <= 0.0f)
            continue;
        bdSetTexture(0, fFaceTexture[face]);
        bdDrawPrimitiveVB(BDPRIMTYPE_TRIANGLESTRIP, fVertexBuffer, 4 * face, 4);
    }
    // Done whichever branch was taken above, so later drawing gets the world's fog setting and not
    // the sky's.
    bdSetRenderState(BDRENDERSTATE_FOG, unsigned(world->GetFogEnable()), 0);
}

// Finds where the sun direction lands on the screen and gives up if that is out of range;
// otherwise glare, sun and ring are drawn in that order, each under its own flag.
void CFWorldNodeSkyBox::Render_Foreground(TFRoomViewInfo*)
{
    CFMode_World* const world = fGetWorld();
    if (!fCurrentCamera || !fSkyFlags || !world || !feSystem)
        return;
    TBMatrix turn;
    bmMatYXRotation(turn, fSunAngleX * PI / 180.0f, fSunAngleY * PI / 180.0f);
    // The two angles turn a vector that starts along -Z, so with both at 0 the sun lies in that
    // direction.
    TBVector direction = {0.0f, 0.0f, -1.0f, 0.0f};
    bmMatMultiply33Vector(turn, direction);
    const float* const eye = fCurrentCamera->GetTransform()->fPosition;
    // Measured from the eye, so the sun shows no parallax: moving the camera without turning it
    // leaves the sun where it was on the screen.
    TBVector sun = {eye[0] + direction[0] * FSKYBOX_SUN_DISTANCE, eye[1] + direction[1] * FSKYBOX_SUN_DISTANCE,
                    eye[2] + direction[2] * FSKYBOX_SUN_DISTANCE, 1.0f};
    // The sun's point is in world space, so the object matrix left by earlier drawing has to be
    // cleared before the projection.
    bdSetIdentityObjectMatrix();
    TBVector screen;
    bdProjectVertices(screen, sun, 1);
    const float sx = screen[0], sy = screen[1];
    const float width = float(feSystem->fDisplayWidth), height = float(feSystem->fDisplayHeight);
    // A depth outside 0 to 1 or a position past the limits ends the pass, so glare and ring vanish
    // together with the sun. The sun's size widens the limits for a sprite whose centre is already
    // outside.
    if (screen[2] < 0.0f || screen[2] > 1.0f || std::fabs(sx) > width + fSunSize || std::fabs(sy) > height + fSunSize)
        return;

    if (fRenderStateClass) {
        frSetRenderStateBlock(reinterpret_cast<CECBaseRenderStateBlock*>(fRenderStateClass));
    } else if (!(CFWorldNode::fFlags & FWORLDNODE_KEEPRENDERSTATES)) {
        bdSetRenderState(BDRENDERSTATE_ZWRITE, 0, 0);
        bdSetRenderState(BDRENDERSTATE_ZCOMPARE, 1, 0);
        bdSetRenderState(BDRENDERSTATE_LIGHTING, 0, 0);
        bdSetRenderState(BDRENDERSTATE_ALPHABLEND, 1, 0);
        bdSetRenderState(BDRENDERSTATE_BLENDMODE, 1, 0);
    }
    // 1 at the screen's centre, 0 a third of the way to width + height.
    const float f = 1.0f - 3.0f * std::sqrt(sx * sx + sy * sy) / (width + height);
    _TBPrimVertex quad[4];
    if ((fSkyFlags & FSKYBOX_GLARE) && f > 0.0f) {
        bdSetProjectionMode(BDPROJECTION_ORTHO, 0);
        bdSetTexture(0, nullptr);
        // Alpha follows both f and the strength: 1 and 1 give 127, and half of either gives 63. A
        // strength from 0 to 2 keeps the value within a byte.
        const uint8_t colour[4] = {127, 127, 127, uint8_t(int64_t(f * fGlareStrength * 127.99f))};
        fScreenQuad(quad, 0.0f, 0.0f, feSystem->fHalfWidth, feSystem->fHalfHeight, 0.0f, 0.0f, 1.0f, colour);
        bdDrawPrimitive(BDPRIMTYPE_TRIANGLESTRIP, quad, 4, BVERTTYPE_SINGLE);
    }
    if (fSkyFlags & FSKYBOX_SUN) {
        bdSetProjectionMode(BDPROJECTION_ORTHO, 0);
        bdSetTexture(0, fSunTexture);
        // The sprite's alpha does not depend on f, so the sun stays equally strong out to the edge
        // while glare and ring fade.
        const uint8_t colour[4] = {255, 255, 255, 127};
        fScreenQuad(quad, sx, sy, fSunSize, fSunSize, 0.0f, 0.0f, 1.0f, colour);
        bdDrawPrimitive(BDPRIMTYPE_TRIANGLESTRIP, quad, 4, BVERTTYPE_SINGLE);
    }
    if ((fSkyFlags & FSKYBOX_RING) && f > 0.0f) {
        bdSetProjectionMode(BDPROJECTION_ORTHO, 0);
        bdSetTexture(0, fRingTexture);
        int room = 0;
        // Room for the whole ring is asked for at once. If the lock fails the pass can simply end,
        // as the ring is the last thing drawn.
        auto* vertices = static_cast<_TBPrimVertex*>(world->Lock3DVertexBuffer(&room, 4 * FSKYBOX_RING_ELEMENTS));
        if (!vertices)
            return;
        int alpha = int(uint8_t(int64_t(f * 127.99f)));
        for (int i = 0; i < FSKYBOX_RING_ELEMENTS; i++) {
            // Halved before use, so each element is about half as strong as the one before: with f
            // = 1 the alphas are 63, 31, 15, 7, 3, 1, 0.
            alpha >>= 1;
            const TFRingElement& element = fRingElements[i];
            const uint8_t colour[4] = {127, 127, 127, uint8_t(alpha)};
            // With the sun at (200, 100) the first element lands at (300, 150) and the sixth at
            // (-200, -100). The texture is used as four quarters: i = 0 to 3 start at (0, 0),
            // (0.5, 0), (0, 0.5), (0.5, 0.5), and then the cycle repeats.
            fScreenQuad(vertices + 4 * i, sx * element.along, sy * element.along, element.halfSize,
                        element.halfSize, float(i & 1) * 0.5f, float(i & 2) * 0.25f, 0.5f, colour);
        }
        world->UnlockAndDraw3DVertexBuffer(4 * FSKYBOX_RING_ELEMENTS, BDPRIMTYPE_QUADLIST, RING_TAG);
    }
}
