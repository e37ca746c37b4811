// The hero's trail: its points, their frames and the tube drawn round them.
#include "Effects/CMunTrail.h"

#include <cmath>
#include <cstdint>

#include "bDisplay/bPrimitive.h"
#include "bDisplay/bTexture.h"
#include "bDisplay/bVertexBuffer.h"
#include "bDisplay/bView.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsTypes.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFSystem.h"

namespace {

// UpdateTrail adds one point a call, so a full trail covers the last 16 calls, however far apart
// the points lie.
constexpr int MUNTRAIL_POINTS = 16;
constexpr int MUNTRAIL_SEGMENTS = 8;
constexpr float MUNTRAIL_MIN_RADIUS = 0.01f;
// Below this squared length a vector is too short to give a direction.
constexpr float MUNTRAIL_SHORT = 0.001f;
// The fade's fall per second once the trail is switched off.
constexpr float MUNTRAIL_FADE_RATE = 2.0f;
// The overlay range of each channel: red is scaled to 117, not 127.
constexpr float MUNTRAIL_CHANNEL_SCALE[4] = {117.0f, 127.0f, 127.0f, 127.0f};

float Clamp01(float value) { return value < 0.0f ? 0.0f : value > 1.0f ? 1.0f : value; }

// The vertex at a point of the trail, on facet edge k, in the ring's colour.
void TubeVertex(_TBPrimVertex* vertex, const SMunTrailPoint& point, float cosine, float sine, const uint8_t colour[4])
{
    for (int axis = 0; axis < 3; axis++) {
        // The cosine and sine passed in already carry the radius, so side and up must be unit
        // vectors for the tube to keep its width.
        vertex->position[axis] = point.position[axis] + cosine * point.side[axis] + sine * point.up[axis];
        vertex->normal[axis] = 0.0f;
    }
    for (int channel = 0; channel < 4; channel++)
        vertex->colour[channel] = colour[channel];
    vertex->u = 0.0f;
    vertex->v = 0.0f;
}

}   // namespace

TBRenderStateBlock CMunTrail::ms_RenderStateBlock_Trail;

CMunTrail::CMunTrail()
    : m_pPoints(new ("File", 0, BALLOC_GAME) SMunTrailPoint[MUNTRAIL_POINTS]), m_maxPoints(MUNTRAIL_POINTS),
      m_segments(MUNTRAIL_SEGMENTS),
      m_radius(PARM_BALLTRAIL_RADIUS < MUNTRAIL_MIN_RADIUS ? MUNTRAIL_MIN_RADIUS : PARM_BALLTRAIL_RADIUS),
      m_pointCount(0), m_pVertexBuffer(nullptr),
      m_pSinTable(new ("File", 0, BALLOC_GAME) float[MUNTRAIL_SEGMENTS + 1]),
      m_pCosTable(new ("File", 0, BALLOC_GAME) float[MUNTRAIL_SEGMENTS + 1]), m_invPointCount(0.0f),
      m_invSegments(1.0f / float(MUNTRAIL_SEGMENTS)), m_scroll{0.0f, 0.0f}, m_fade(1.0f), m_active(0),
      m_headColour{1.0f, 1.0f, 0.0f, 0.5f}, m_tailColour{1.0f, 1.0f, 1.0f, 0.0f}
{
    bdInitRenderStateBlock(&ms_RenderStateBlock_Trail);
    bdSetRenderStateBlockState(&ms_RenderStateBlock_Trail, BDRENDERSTATE_BLENDMODE, BDBLEND_ADDITIVE, 0);
    bdSetRenderStateBlockState(&ms_RenderStateBlock_Trail, BDRENDERSTATE_ZWRITE, 0, 0);
    bdSetRenderStateBlockState(&ms_RenderStateBlock_Trail, BDRENDERSTATE_CULL, 1, 0);
    // Two neighbouring points take 9 edges of two vertices and 2 more for the join, so 16 points
    // need (8 * 2 + 4) * 15 = 300. Draw fills the buffer to the last vertex, so its loop and this
    // sum must change together.
    const int vertices = (m_segments * 2 + 4) * (m_maxPoints - 1);
    if (!bdVertexBufferCreate(&m_pVertexBuffer, vertices, BVERTTYPE_SINGLE, 0, 0))
        m_pVertexBuffer = nullptr;
    for (int i = 0; m_pSinTable && m_pCosTable && i <= m_segments; i++) {
        // The entry at m_segments is a full turn and repeats the first edge to close the ring,
        // hence the extra element in each table.
        const float angle = float(i) * BM_TWOPI / float(m_segments);
        m_pSinTable[i] = std::sin(angle) * m_radius;
        m_pCosTable[i] = std::cos(angle) * m_radius;
    }
    if (m_pPoints) {
        // The first UpdateTrail shifts this point to place 1 and reads its axes as the last ones,
        // so they must be set before any position is known.
        SMunTrailPoint& seed = m_pPoints[0];
        bmVectorSet(seed.position, 0.0f, 0.0f, 0.0f, 1.0f);
        bmVectorSet(seed.direction, 0.0f, 0.0f, 1.0f, 1.0f);
        bmVectorSet(seed.side, 1.0f, 0.0f, 0.0f, 1.0f);
        bmVectorSet(seed.up, 0.0f, 1.0f, 0.0f, 1.0f);
    }
}

CMunTrail::~CMunTrail()
{
    if (m_pVertexBuffer)
        bdVertexBufferDestroy(m_pVertexBuffer);
    delete[] m_pPoints;
    delete[] m_pSinTable;
    delete[] m_pCosTable;
}

void CMunTrail::Activate()
{
    // A count of 0 hides the former trail, but its points stay in the array, and the first new
    // point still takes its axes from the newest of them.
    m_active = 1;
    m_pointCount = 0;
    m_fade = 1.0f;
}

void CMunTrail::SetHeadAndTailColours(const float* head, const float* tail)
{
    for (int channel = 0; channel < 4; channel++) {
        m_headColour[channel] = head[channel];
        m_tailColour[channel] = tail[channel];
    }
}

void CMunTrail::Update(const float* position)
{
    if (m_active) {
        UpdateTrail(position);
    } else if (m_fade > 0.0f) {
        UpdateTrail(position);
        // At 2 per second a full fade lasts half a second, during which the trail goes on
        // following the position. The last step may end below 0, which Draw treats as gone.
        m_fade -= MUNTRAIL_FADE_RATE * CFSystem::deltaTSeconds;
    }
}

void CMunTrail::UpdateTrail(const float* position)
{
    if (!m_pPoints)
        return;
    if (m_pointCount < m_maxPoints) {
        m_pointCount++;
        m_invPointCount = 1.0f / float(m_pointCount);
    }
    // Works from the back, so that each point is copied before it is overwritten. The whole array
    // moves; m_pointCount tells how much of it belongs to the present trail.
    for (int i = m_maxPoints - 1; i > 0; i--)
        m_pPoints[i] = m_pPoints[i - 1];
    m_scroll[0] += CFSystem::deltaT60ths;
    for (float& scroll : m_scroll)
        scroll -= std::floor(scroll);

    SMunTrailPoint& head = m_pPoints[0];
    const SMunTrailPoint& last = m_pPoints[1];
    bmVectorCopy(head.position, position);
    // A point where the last one was keeps the last direction.
    bmVectorSub(head.direction, head.position, last.position);
    // The limit is on the squared length, so a move of less than about 0.032 counts as standing
    // still.
    if (bmVectorSquaredLen(head.direction) < MUNTRAIL_SHORT)
        bmVectorCopy(head.direction, last.direction);
    bmVectorNorm(head.direction, head.direction);
    // The last up vector carries the frame along the path. When the path runs within about 1.8
    // degrees of that vector, the product is too short to use and the last side stands in.
    bmVectorCross(head.side, last.up, head.direction);
    if (bmVectorSquaredLen(head.side) < MUNTRAIL_SHORT)
        bmVectorCopy(head.side, last.side);
    bmVectorCross(head.up, head.direction, head.side);
    // Working side out again from up and the direction squares it to the path, even where it was
    // copied from the last point.
    bmVectorCross(head.side, head.up, head.direction);
    // The frame turns with the path, never over.
    if (bmVectorDot(head.side, last.side) < 0.0f)
        bmVectorNegate(head.side);
    // An axis left pointing the other way would join opposite edges of two rings and pinch the
    // tube between them.
    if (bmVectorDot(head.up, last.up) < 0.0f)
        bmVectorNegate(head.up);
    // A cross product of vectors that are not at right angles comes out short, which would thin
    // the tube at this ring.
    bmVectorNorm(head.side, head.side);
    bmVectorNorm(head.up, head.up);
}

void CMunTrail::Draw()
{
    if (m_pointCount < 2 || !(m_active || m_fade > 0.0f) || !m_pVertexBuffer || !m_pSinTable || !m_pCosTable)
        return;
    auto* const start = static_cast<_TBPrimVertex*>(bdVertexBufferLock(m_pVertexBuffer, 0));
    if (!start)
        return;
    // Each channel scaled to the overlay range, alpha by the fade too; the
    // colours are kept in 0 to 1 so that no channel spills into the next.
    float head[4], tail[4];
    for (int channel = 0; channel < 4; channel++) {
        // The fade acts on alpha alone: a head alpha of 0.5 gives 63.5 at full fade and 31.75 at
        // half.
        const float scale = MUNTRAIL_CHANNEL_SCALE[channel] * (channel == 3 ? Clamp01(m_fade) : 1.0f);
        head[channel] = Clamp01(m_headColour[channel]) * scale;
        tail[channel] = Clamp01(m_tailColour[channel]) * scale;
    }
    const auto ringColour = [&](int ring, uint8_t colour[4]) {
        // Ring 0 has the head colour, but the last ring stops short of the tail's: with 16 points
        // it is 15/16 of the way, so an alpha going from 63.5 towards 0 ends at 3.
        const float along = float(ring) * m_invPointCount;
        for (int channel = 0; channel < 4; channel++)
            colour[channel] = uint8_t(int64_t(head[channel] + (tail[channel] - head[channel]) * along));
    };

    bdSetProjectionMode(BDPROJECTION_PERSPECTIVE, 0);
    bdSetIdentityObjectMatrix();
    bdSetRenderStateBlock(&ms_RenderStateBlock_Trail);
    bdSetTexture(0, nullptr);
    _TBPrimVertex* vertex = start;
    uint8_t nearColour[4], farColour[4];
    // Each ring's colour is worked out once: it is the far colour of one pair and then the near
    // colour of the next.
    ringColour(0, nearColour);
    for (int i = 0; i + 1 < m_pointCount; i++) {
        ringColour(i + 1, farColour);
        for (int k = 0; k <= m_segments; k++) {
            // Near and far vertices alternate, so the strip winds once round the tube between the
            // two rings.
            TubeVertex(vertex++, m_pPoints[i], m_pCosTable[k], m_pSinTable[k], nearColour);
            TubeVertex(vertex++, m_pPoints[i + 1], m_pCosTable[k], m_pSinTable[k], farColour);
        }
        // Two more of the last vertex join the next pair by degenerate triangles.
        vertex[0] = vertex[-1];
        // The next pair begins at the same place, because the last edge of ring i + 1 is its first
        // edge again. That is why the triangles across the join have no area, apart from rounding.
        vertex[1] = vertex[-1];
        vertex += 2;
        for (int channel = 0; channel < 4; channel++)
            nearColour[channel] = farColour[channel];
    }
    bdVertexBufferUnlock(m_pVertexBuffer);
    bdDrawPrimitiveVB(BDPRIMTYPE_TRIANGLESTRIP, m_pVertexBuffer, 0, int(vertex - start));
    bdSetRenderState(BDRENDERSTATE_FOG, 1, 0);
    bdSetRenderState(BDRENDERSTATE_CULL, 0, 0);
}
