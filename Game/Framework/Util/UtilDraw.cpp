// Draw helpers.
#include "Framework/Util/UtilDraw.h"

#include <cmath>
#include <cstring>

#include "Framework/Modes/CMode_Game.h"
#include "bDisplay/bDisplay.h"
#include "bDisplay/bVertexBuffer.h"
#include "bDisplay/bView.h"
#include "bMaths/bMathsMatrix.h"
#include "bMaths/bMathsTypes.h"
#include "bMaths/bMathsVector.h"
#include "frRuntime/frLightingRig.h"

_TBPrimVertex utilDrawSphereVerts[UTIL_SPHERE_VERTS];
int utilNoofDrawSphereVerts;

namespace {

constexpr float UTIL_SPHERE_STEP = 0.31415927f;   // a tenth of a turn per vertex
constexpr int UTIL_COVER_LINES = 6;
constexpr float UTIL_COVER_X[UTIL_COVER_LINES] = {-1.0f, -0.6f, -0.2f, 0.2f, 0.6f, 1.0f};
constexpr uint8_t UTIL_COVER_ALPHA = 63;
constexpr float UTIL_SQRT_HALF = 0.70710677f;

void SetColour(_TBPrimVertex& vertex, int r, int g, int b, int a)
{
    // Each channel keeps only its low eight bits, so 256 turns into 0; callers pass 0 to 255.
    vertex.colour[0] = uint8_t(r);
    vertex.colour[1] = uint8_t(g);
    vertex.colour[2] = uint8_t(b);
    vertex.colour[3] = uint8_t(a);
}

void SetVertex(_TBPrimVertex& vertex, const float* position, float u, float v)
{
    std::memcpy(vertex.position, position, sizeof vertex.position);
    vertex.u = u;
    vertex.v = v;
}

}   // namespace

void InitUtilDrawShapes()
{
    float angle = 0.0f;
    int n = 0;
    for (int k = UTIL_SPHERE_VERTS - 1; k >= 0; k--, n++) {
        // The height falls evenly from 0.975 (k = 79) to -1 (k = 0), and ring is the radius of the
        // unit sphere at that height. The angle grows by pi/10 per vertex, so 80 vertices make the
        // four turns.
        const float y = 2.0f * float(k) / float(UTIL_SPHERE_VERTS) - 1.0f;
        const float ring = std::sqrt(1.0f - y * y);
        const float position[3] = {ring * std::sin(angle), y, ring * std::cos(angle)};
        SetVertex(utilDrawSphereVerts[n], position, 0.0f, 0.0f);
        angle += UTIL_SPHERE_STEP;
    }
    // Until this is set the count is 0, and UtilDrawSphere has no vertices to draw.
    utilNoofDrawSphereVerts = n;
}

void UtilDrawSphere(float* centre, float radius, int r, int g, int b, int a)
{
    TBMatrix matrix;
    bmMatScale(matrix, radius, radius, radius);
    // The translation sits in the fourth row. The object matrix is replaced, and nothing here puts
    // the earlier one back.
    matrix[3][0] = centre[0];
    matrix[3][1] = centre[1];
    matrix[3][2] = centre[2];
    bdSetObjectMatrix(matrix);
    UtilDrawSphere(r, g, b, a);
}

void UtilDrawSphere(int r, int g, int b, int a)
{
    // The colour is written into the one shared vertex array, so each call recolours the whole
    // sphere before drawing it.
    for (int i = 0; i < utilNoofDrawSphereVerts; i++)
        SetColour(utilDrawSphereVerts[i], r, g, b, a);
    bdDrawPrimitive(BDPRIMTYPE_LINESTRIP, utilDrawSphereVerts, utilNoofDrawSphereVerts);
}

void DrawDecal(const float* pos, const float* normal, float size, int r, int g, int b, int a, _TBPrimVertex* out,
               float u0, float uSpan)
{
    // This tangent is horizontal and perpendicular to the normal, since nx * nz - nz * nx = 0. For
    // a vertical normal it would be zero, so the x axis takes its place.
    TBVector t = {normal[2], 0.0f, -normal[0], 1.0f};
    if (normal[0] == 0.0f && normal[2] == 0.0f)
        t[0] = 1.0f, t[2] = 0.0f;
    bmVectorNorm(t, t);
    TBVector c;
    // The second tangent gets its length from the normal, so the normal must have unit length for
    // the quad to come out square.
    bmVectorCross(c, t, normal);
    bmVectorCMul(t, size);
    bmVectorCMul(c, size);
    // The corners zigzag, as a strip needs: the two triangles share the edge between the second
    // and third corner. u runs along the first tangent and v along the second, so u0 = 0.25 with
    // uSpan = 0.25 shows the second quarter of the texture's width.
    const float sides[4][2] = {{1.0f, 1.0f}, {1.0f, -1.0f}, {-1.0f, 1.0f}, {-1.0f, -1.0f}};
    const float us[4] = {u0, u0, u0 + uSpan, u0 + uSpan};
    const float vs[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    for (int i = 0; i < 4; i++) {
        float corner[3];
        for (int axis = 0; axis < 3; axis++)
            corner[axis] = pos[axis] + sides[i][0] * t[axis] + sides[i][1] * c[axis];
        SetVertex(out[i], corner, us[i], vs[i]);
        SetColour(out[i], r, g, b, a);
    }
}

void UtilRotateTexture(_TBPrimVertex* quad, float angle)
{
    // The factor is half the diagonal of the unit square, the distance of its corners from the
    // centre (0.5, 0.5). The plain square therefore appears at an angle of pi/4, where s = c = 0.5
    // gives (0, 0), (1, 0), (0, 1), (1, 1); at angle 0 the window stands on a corner.
    const float s = std::sin(angle) * UTIL_SQRT_HALF;
    const float c = std::cos(angle) * UTIL_SQRT_HALF;
    const float uv[4][2] = {{0.5f - s, 0.5f - c}, {0.5f + c, 0.5f - s}, {0.5f - c, 0.5f + s}, {0.5f + s, 0.5f + c}};
    for (int i = 0; i < 4; i++) {
        quad[i].u = uv[i][0];
        quad[i].v = uv[i][1];
    }
}

void UtilDeWysiwygAdditiveColour(TFColour* colour)
{
    // Additive drawing takes no alpha: the colour carries it, on the 0 to 127 scale.
    const unsigned alpha = colour->alpha;
    // The products are formed at full width before the shift, so nothing overflows: 255 at alpha
    // 127 gives 32385 >> 9 = 63.
    colour->red = uint8_t((colour->red * alpha) >> 9);
    colour->green = uint8_t((colour->green * alpha) >> 9);
    colour->blue = uint8_t((colour->blue * alpha) >> 9);
    colour->alpha = 127;
}

_TBVertexBuffer* UtilInitBoundsCover(unsigned int flags)
{
    _TBVertexBuffer* buffer = nullptr;
    if (!bdVertexBufferCreate(&buffer, 2 * UTIL_COVER_LINES, BVERTTYPE_SINGLE, flags, 0) || !buffer)
        return nullptr;
    auto* vertices = static_cast<_TBPrimVertex*>(bdVertexBufferLock(buffer, 0));
    for (int line = 0; line < UTIL_COVER_LINES; line++) {
        for (int end = 0; end < 2; end++) {
            _TBPrimVertex& vertex = vertices[2 * line + end];
            // Clears the fields that SetVertex and SetColour leave alone, so no stale buffer
            // memory is drawn.
            std::memset(&vertex, 0, sizeof vertex);
            const float position[3] = {UTIL_COVER_X[line], end ? 1.0f : -1.0f, 0.0f};
            SetVertex(vertex, position, 0.0f, 0.0f);
            SetColour(vertex, 255, 255, 255, UTIL_COVER_ALPHA);
        }
    }
    bdVertexBufferUnlock(buffer);
    return buffer;
}

void UtilInitScreenCover3D(_TBPrimVertex* vertices)
{
    const int width = bDisplayInfo.width;
    // A perspective matrix with no y factor yet gives a ratio of 1 instead of a division by zero.
    const float ratio = bPerspMatrix[1][1] != 0.0f ? bPerspMatrix[0][0] / bPerspMatrix[1][1] : 1.0f;
    const float h = float(width) * ratio;
    // The caller's array must hold a pair for every step: a width of 640 fills 21 pairs, 42
    // vertices, with x from -640 to 640. The colour stays zero and is left to the caller.
    for (int i = 0; i <= width / 32; i++) {
        for (int end = 0; end < 2; end++) {
            _TBPrimVertex& vertex = vertices[2 * i + end];
            std::memset(&vertex, 0, sizeof vertex);
            const float position[3] = {float(-width + 64 * i), end ? h : -h, 1.0f};
            SetVertex(vertex, position, 0.0f, 0.0f);
        }
    }
}

void UtilTransformBoundsCover(const float* centre, float scale)
{
    const CMode_Game* game = CMode_Game::m_pModeGame;
    // Without a running game the cover keeps the world's axes.
    const float(*view)[4] = game ? game->m_viewMatrixTransposed : bIdentityMatrix;
    TBMatrix matrix;
    for (int column = 0; column < 4; column++) {
        matrix[0][column] = view[0][column] * scale;
        matrix[1][column] = view[1][column] * scale;
        // The z row needs no scale because the cover's vertices all have z = 0; a scale of 2
        // spreads its lines from -2 to 2 in x and y.
        matrix[2][column] = view[2][column];
    }
    matrix[3][0] = centre[0];
    matrix[3][1] = centre[1];
    matrix[3][2] = centre[2];
    matrix[3][3] = 1.0f;
    bdSetObjectMatrix(matrix);
}
