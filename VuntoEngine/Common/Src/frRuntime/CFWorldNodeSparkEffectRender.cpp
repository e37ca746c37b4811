// The spark effect's drawing: every spark's history as a streak, all in one
// screen-space strip built in blocks and copied into the world's buffer.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "GameSchema/fEntityClasses.h"
#include "bDisplay/bPrimitive.h"
#include "bDisplay/bRenderState.h"
#include "bDisplay/bTexture.h"
#include "bDisplay/bView.h"
#include "feCore/CFSystem.h"
#include "frRuntime/CFMode_World.h"
#include "frRuntime/CFWorldNodeSparkEffect.h"
#include "frRuntime/frEffectDraw.h"
#include "frRuntime/frRenderStateBlock.h"

namespace {

// Draws the live sparks as one triangle strip. Render_Foreground locks the world's vertex buffer,
// walks each spark's ring from the newest point back, and adds two vertices per point, one on
// either side of the streak. TFSparkStrip gathers them in a local block and copies them on, so it
// must be flushed before the buffer is unlocked. Once the buffer is locked, each way out unlocks
// it.
constexpr uint32_t FWORLDNODE_KEEPRENDERSTATES = FWORLDNODE_PROPUSER;
// The vertices built before they are copied into the buffer.
constexpr int FSPARK_BLOCK = 340;
char EMPTY_TAG[] = "3D Verts";
char SPARKS_TAG[] = "Sparks";

// Builds vertices in a block and copies them on into the locked buffer.
class TFSparkStrip {
public:
    explicit TFSparkStrip(_TBPrimVertex* buffer) : fBuffer(buffer) {}
    // Adds a vertex; a full block is copied on first.
    void Add(const _TBPrimVertex& vertex)
    {
        if (fPending == FSPARK_BLOCK)
            Flush();
        fBlock[fPending++] = vertex;
        // Kept apart from the block, since a join may need it after a flush has emptied the block.
        fLast = vertex;
    }
    // Copies the waiting vertices into the buffer.
    void Flush()
    {
        std::memcpy(fBuffer + fCopied, fBlock, sizeof(_TBPrimVertex) * size_t(fPending));
        fCopied += fPending;
        fPending = 0;
    }
    int Pending() const { return fPending; }
    // A flush does not change this sum, so it can be compared with the buffer's room at any time.
    int Count() const { return fCopied + fPending; }
    const _TBPrimVertex& Last() const { return fLast; }

private:
    _TBPrimVertex* fBuffer;
    _TBPrimVertex fBlock[FSPARK_BLOCK];
    _TBPrimVertex fLast = {};
    int fPending = 0;
    int fCopied = 0;
};

// A vertex at the screen point with the texture coordinates and colour.
_TBPrimVertex fSparkVertex(float x, float y, float depth, float u, float v, const uint8_t colour[4])
{
    _TBPrimVertex vertex = {};
    vertex.position[0] = x;
    vertex.position[1] = y;
    vertex.position[2] = depth;
    std::memcpy(vertex.colour, colour, 4);
    vertex.u = u;
    vertex.v = v;
    return vertex;
}

}   // namespace

void CFWorldNodeSparkEffect::Render_Foreground(TFRoomViewInfo*)
{
    CFMode_World* const world = fGetWorld();
    const CECDefaultSparkEffect* e = fClass();
    if (!world || !e || !feSystem)
        return;
    bdSetTexture(0, frEffectTexture(e->fTexture));
    bdSetIdentityObjectMatrix();
    // The history already holds screen positions, so they must not be put through perspective
    // again.
    bdSetProjectionMode(BDPROJECTION_ORTHO, 0);
    int room = 0;
    auto* buffer = static_cast<_TBPrimVertex*>(world->Lock3DVertexBuffer(&room, 0));
    if (!buffer)
        return;
    const int H = fHistoryLength;
    // A full ring draws H - 1 points, so v runs from 0 to 1 in H - 2 steps: with H of 6, five
    // points at 0, 0.25, 0.5, 0.75 and 1. An H of 2 would divide by 0.
    const float vStep = H > 2 ? 1.0f / float(H - 2) : 1.0f;
    const float width = float(feSystem->fDisplayWidth), height = float(feSystem->fDisplayHeight);
    TFSparkStrip strip(buffer);
    for (int s = 0; s < fSparkCount && H >= 2; s++) {
        const TFSpark& spark = fSparks[s];
        if (spark.lifeLeft <= 0.0f)
            continue;
        // The most one spark can add: two vertices for each of H - 1 points, and two for the join.
        // The strip itself does not check the buffer's room.
        if (room - strip.Count() < 2 * H)
            break;
        if (strip.Pending() >= FSPARK_BLOCK - 2 * H)
            strip.Flush();
        // Fades over the last fFadeTime seconds in 256ths. With 0.5 of 2 seconds left, k is 64 and
        // an alpha of 255 becomes 63. A fade time of 0 never reaches the division, as a live spark
        // has more than 0 left.
        const int k = spark.lifeLeft < e->fFadeTime ? int(int64_t(spark.lifeLeft * 256.0f / e->fFadeTime)) : 256;
        const uint8_t colour[4] = {e->fColour[0], e->fColour[1], e->fColour[2], uint8_t((e->fColour[3] * k) >> 8)};
        bool first = true;
        float v = 0.0f;
        // Stops before the tail, which has no older point to take a direction from. The step in v
        // also runs for skipped points, so the texture keeps its place.
        for (int i = spark.historyHead; i != spark.historyTail; i = (i + H - 1) % H, v += vStep) {
            const TFSparkPoint& p = spark.history[i];
            const TFSparkPoint& q = spark.history[(i + H - 1) % H];
            if (p.depth < 0.0f || p.depth > 1.0f || q.depth < 0.0f || q.depth > 1.0f || std::fabs(p.x) > width ||
                std::fabs(p.y) > height)
                continue;
            float dx = p.x - q.x, dy = p.y - q.y;
            const float length = std::sqrt(dx * dx + dy * dy);
            // Two points in the same place have no direction; dx and dy stay 0 and the pair of
            // vertices collapses to no width.
            if (length > 0.0f)
                dx /= length, dy /= length;
            const float scale = e->fStreakWidth * 0.5f * p.unitSize;
            // The direction turned by a right angle. A streak width of 0.1 where one unit spans
            // 200 on the screen puts each edge 10 from the middle.
            const float ox = dy * scale, oy = -dx * scale;
            const _TBPrimVertex a = fSparkVertex(p.x + ox, p.y + oy, p.depth, 0.0f, v, colour);
            if (first && strip.Count()) {
                // A degenerate join from the spark before: its last vertex and this one's first, unseen.
                _TBPrimVertex last = strip.Last(), next = a;
                last.colour[3] = next.colour[3] = 0;
                strip.Add(last);
                strip.Add(next);
            }
            first = false;
            strip.Add(a);
            strip.Add(fSparkVertex(p.x - ox, p.y - oy, p.depth, 1.0f, v, colour));
        }
    }
    strip.Flush();
    // Too few for a triangle, but the locked buffer must still be given back.
    if (strip.Count() < 3) {
        world->UnlockAndDraw3DVertexBuffer(0, BDPRIMTYPE_TRIANGLESTRIP, EMPTY_TAG);
        return;
    }
    if (fRenderStateClass) {
        frSetRenderStateBlock(reinterpret_cast<CECBaseRenderStateBlock*>(fRenderStateClass));
    } else if (!(fFlags & FWORLDNODE_KEEPRENDERSTATES)) {
        bdSetRenderState(BDRENDERSTATE_ZWRITE, 0, 0);
        bdSetRenderState(BDRENDERSTATE_ZCOMPARE, 3, 0);
        bdSetRenderState(BDRENDERSTATE_LIGHTING, 0, 0);
        bdSetRenderState(BDRENDERSTATE_ALPHABLEND, 1, 0);
        bdSetRenderState(BDRENDERSTATE_CULL, 0, 0);
        bdSetRenderState(BDRENDERSTATE_BLENDMODE, 1, 0);
    }
    world->UnlockAndDraw3DVertexBuffer(strip.Count(), BDPRIMTYPE_TRIANGLESTRIP, SPARKS_TAG);
}

void CFWorldNodeSparkEffect::DebugRenderExtended()
{
    bdPushRenderState(BDRENDERSTATE_ALPHABLEND, 0, 0);
    // The lock keeps Render_Foreground's own state setting from turning blending on again; it is
    // undone before the pop restores the old value.
    bdLockRenderState(BDRENDERSTATE_ALPHABLEND);
    Render_Foreground(nullptr);
    bdUnlockRenderState(BDRENDERSTATE_ALPHABLEND);
    bdPopRenderState(BDRENDERSTATE_ALPHABLEND);
}
