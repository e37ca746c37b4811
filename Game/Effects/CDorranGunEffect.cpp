/*
 * Draws a gun's shot and its muzzle flash as two world-node effects, each advanced by Update and
 * drawn by Render_Foreground. The shot is a single length that Update grows or shrinks and turns
 * into a tail point for drawing. The flash runs on a timer and a scale, and drawing places fixed
 * geometry with matrices built from them. That geometry is written once during fix-up, so without
 * the vertex buffer the quads and cones are left out. Reset puts the timer, scale and slide back
 * for another flash.
 */
#include "Effects/CDorranGunEffect.h"

#include <algorithm>
#include <cstring>

#include "Effects/EffectBlocks.h"
#include "Framework/Main/GameNodeFactories.h"
#include "GameSchema/fEntityClasses.h"
#include "bDisplay/bPrimitive.h"
#include "bDisplay/bSprite.h"
#include "bDisplay/bTexture.h"
#include "bDisplay/bVertexBuffer.h"
#include "bDisplay/bView.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsMatrix.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"
#include "frRuntime/frEffectDraw.h"

CFWorldNode* NodeFactory_CDorranGunBulletEffect() { return new ("File", 0, BALLOC_GAME) CDorranGunBulletEffect; }
CFWorldNode* NodeFactory_CDorranGunMuzzleEffect() { return new ("File", 0, BALLOC_GAME) CDorranGunMuzzleEffect; }

// Both blocks are static, so the instances of a class share one, and each constructor fills it
// again.
TBRenderStateBlock CDorranGunBulletEffect::ms_RenderStateBlock_Bullet;
TBRenderStateBlock CDorranGunMuzzleEffect::ms_RenderStateBlock_Muzzle;

namespace {

constexpr float kGunTwoPi = 6.2831855f;
constexpr float kGunQuarterTurn = 1.5707964f;   // the flash quads' turn per second
constexpr float kGunConeStep = 1.7853982f;      // between the cones' spokes, as the flash was tuned
constexpr float kGunCoreSize = 15.000001f;
constexpr int kGunStreakTailAlpha = 16;

// One streak from the node to the tail: the head colour, its RGB at alpha 16 at the tail.
void DrawBulletStreak(float* head, float* tail, const uint8_t* colour, float headWidth, float tailWidth,
                      _TBTexture* texture)
{
    // The streak call takes its colours as int arrays, so the four bytes are widened here.
    int headColour[4] = {colour[0], colour[1], colour[2], colour[3]};
    int tailColour[4] = {colour[0], colour[1], colour[2], kGunStreakTailAlpha};
    bdDrawStreakClipped(head, headWidth, headWidth, headColour, tail, tailWidth, tailWidth, tailColour, texture,
                        nullptr, 0.0f);
}

void SetMuzzleVertex(_TBPrimVertex& vertex, float x, float y, float z, const uint8_t* colour, float u, float v)
{
    // Clearing the whole vertex first gives the fields not set below, such as the normal, a known
    // zero, because locked buffer memory may hold anything.
    vertex = _TBPrimVertex{};
    vertex.position[0] = x;
    vertex.position[1] = y;
    vertex.position[2] = z;
    for (int channel = 0; channel < 4; channel++)
        vertex.colour[channel] = colour[channel];
    vertex.u = u;
    vertex.v = v;
}

}   // namespace

CDorranGunBulletEffect::CDorranGunBulletEffect()
{
    fPollingFlags |= 0x88000000u;
    // The shot shrinks away after a stop: the effect goes idle only once it has.
    fEffectFlags |= FEFFECT_LINGER;
    InitAdditiveEffectBlock(ms_RenderStateBlock_Bullet, false);
}

CDorranGunBulletEffect::~CDorranGunBulletEffect() = default;

const CECDorranGunBulletEffect* CDorranGunBulletEffect::Settings() const
{
    // The cast gives null when the node has no class or one of another type, so callers test the
    // result before reading it.
    return dynamic_cast<const CECDorranGunBulletEffect*>(fCurrentClass);
}

void CDorranGunBulletEffect::Update()
{
    const float dt = CFSystem::deltaTSeconds;
    if (fEffectFlags & FEFFECT_STOPPING) {
        // At 500 units a second the full 100 units take 0.2 s to appear or to vanish. A shot
        // stopped at length 40 is gone after 0.08 s, and only then is the idle flag set.
        m_length -= kGrowth * dt;
        if (m_length <= 0.0f) {
            m_length = 0.0f;
            fEffectFlags |= FEFFECT_IDLE;
        }
    } else if (m_length < kFullLength) {
        m_length = std::min(m_length + kGrowth * dt, kFullLength);
    }
    if (fTransform) {
        fTransform->fPosition[3] = 1.0f;
        if (fNextTransform)
            fNextTransform->fPosition[3] = 1.0f;
        // At zero length the tail keeps its last value. Render_Foreground tests the same length,
        // so a stale tail is not drawn.
        if (m_length > 0.0f) {
            TBVector facing;
            bmQuatToDirection(facing, fTransform->fOrientation, nullptr);
            for (int axis = 0; axis < 3; axis++)
                m_tail[axis] = fTransform->fPosition[axis] - facing[axis] * m_length;
            m_tail[3] = 1.0f;
        }
    }
    CFWorldNodeEffect::Update();
}

void CDorranGunBulletEffect::Render_Foreground(TFRoomViewInfo*)
{
    const CECDorranGunBulletEffect* const settings = Settings();
    // Written as a negated comparison so that a length that is not a number is turned away as
    // well.
    if (!(m_length > 0.0f) || !settings || !fTransform)
        return;
    bdSetRenderStateBlock(&ms_RenderStateBlock_Bullet);
    // Head and tail are already world positions, so the object matrix has to be the identity or
    // they would be moved twice.
    bdSetIdentityObjectMatrix();
    _TBTexture* const texture = frEffectTexture(settings->fBulletTexture);
    TBVector head = {fTransform->fPosition[0], fTransform->fPosition[1], fTransform->fPosition[2], 1.0f};
    // The wide outer streak goes first and the narrower inner one is drawn over it, both between
    // the same two points.
    DrawBulletStreak(head, m_tail, settings->fBulletOuterColour, 10.0f, 8.0f, texture);
    DrawBulletStreak(head, m_tail, settings->fBulletInnerColour, 8.0f, 4.0f, texture);
    bdSetRenderState(BDRENDERSTATE_FOG, 1, 0);
}

CDorranGunMuzzleEffect::CDorranGunMuzzleEffect()
{
    fPollingFlags |= 0x88000000u;
    InitAdditiveEffectBlock(ms_RenderStateBlock_Muzzle, true);
}

CDorranGunMuzzleEffect::~CDorranGunMuzzleEffect() { DestroyBuffer(); }

const CECDorranGunMuzzleEffect* CDorranGunMuzzleEffect::Settings() const
{
    return dynamic_cast<const CECDorranGunMuzzleEffect*>(fCurrentClass);
}

void CDorranGunMuzzleEffect::DestroyBuffer()
{
    // The pointer is cleared after the destroy, so the destructor can call this again after
    // PreShutdown without freeing the buffer twice.
    if (m_pVertexBuffer)
        bdVertexBufferDestroy(m_pVertexBuffer);
    m_pVertexBuffer = nullptr;
}

void CDorranGunMuzzleEffect::FillVertices(const CECDorranGunMuzzleEffect& settings, _TBPrimVertex* vertices)
{
    // The class gives sizes in units a hundred times larger than the world's: a flash size of 0.5
    // becomes a half-width of 50.
    const float flash = settings.fFlashSize * 100.0f;
    const float inner = settings.fConeInnerRadius * 100.0f;
    const float outer = settings.fConeOuterRadius * 100.0f;
    const float length = settings.fMuzzleConeLength * 100.0f;
    // The corners are in triangle-strip order, and the same table gives the texture coordinates:
    // -1 maps to 0 and 1 maps to 1.
    static const float quad[4][2] = {{-1.0f, -1.0f}, {-1.0f, 1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}};
    for (int q = 0; q < 2; q++)
        for (int i = 0; i < 4; i++)
            SetMuzzleVertex(vertices[q * 4 + i], quad[i][0] * flash, quad[i][1] * flash, 0.0f,
                            q == 0 ? settings.fMuzzleColourA : settings.fMuzzleColourB, (quad[i][0] + 1.0f) / 2.0f,
                            (quad[i][1] + 1.0f) / 2.0f);
    for (int cone = 0; cone < 2; cone++) {
        // The second cone is a little narrower, in the second colour.
        const float shrink = cone == 0 ? 1.0f : 0.9f;
        const uint8_t* const colour = cone == 0 ? settings.fMuzzleColourA : settings.fMuzzleColourB;
        // The layout is fixed: quads at 0 and 4, cones at 8 and 24, each cone 16 long, which makes
        // 40. Render_Foreground draws by these same offsets, so both places must change together.
        _TBPrimVertex* const first = vertices + 8 + cone * 16;
        for (int k = 0; k < 8; k++) {
            const float angle = float(k) * kGunConeStep;
            const float v = float(k) / 7.0f;
            // Each spoke gives two vertices, one on the inner ring at the node and one on the
            // outer ring a cone's length down negative Z. Alternating them makes one strip around
            // the cone.
            TBVector ring[2] = {{0.0f, -shrink * inner, 0.0f, 0.0f}, {0.0f, -shrink * outer, -length, 0.0f}};
            for (int end = 0; end < 2; end++) {
                bmVectorRotateZ(ring[end], angle);
                SetMuzzleVertex(first[2 * k + end], ring[end][0], ring[end][1], ring[end][2], colour,
                                end == 0 ? 1.0f : 0.0f, v);
            }
        }
    }
}

void CDorranGunMuzzleEffect::PostLoadFixup(CFMode_World* world, int pass)
{
    CFWorldNodeEffect::PostLoadFixup(world, pass);
    const CECDorranGunMuzzleEffect* const settings = Settings();
    // The buffer test keeps a repeated first pass from making a second buffer and losing the
    // first.
    if (pass != fFirstFixupPassNumber || !settings || m_pVertexBuffer)
        return;
    // A buffer that cannot be made or locked leaves the quads and cones out.
    if (!bdVertexBufferCreate(&m_pVertexBuffer, kVertices, BVERTTYPE_SINGLE, 16, 1) || !m_pVertexBuffer) {
        m_pVertexBuffer = nullptr;
        return;
    }
    auto* const vertices = static_cast<_TBPrimVertex*>(bdVertexBufferLock(m_pVertexBuffer, 0));
    if (!vertices) {
        DestroyBuffer();
        return;
    }
    FillVertices(*settings, vertices);
    bdVertexBufferUnlock(m_pVertexBuffer);
}

void CDorranGunMuzzleEffect::PreShutdown(int pass)
{
    CFWorldNodeEffect::PreShutdown(pass);
    if (pass == fLastShutdownPassNumber)
        DestroyBuffer();
}

void CDorranGunMuzzleEffect::Reset()
{
    CFWorldNodeEffect::Reset();
    // The two spin angles are left alone, so a repeated flash starts with its quads wherever they
    // had turned to.
    m_timer = 0.0f;
    m_scale = 0.0f;
    m_blastOffset[0] = m_blastOffset[1] = m_blastOffset[2] = 0.0f;
}

void CDorranGunMuzzleEffect::Update()
{
    const CECDorranGunMuzzleEffect* const settings = Settings();
    if (!settings) {
        CFWorldNodeEffect::Update();
        return;
    }
    const float dt = CFSystem::deltaTSeconds;
    m_timer += dt;
    // The scale is the fraction of the flash time gone by: 0.03 s into a 0.1 s flash gives 0.3.
    // With 0.03 s steps the last value set here is 0.9, and the shrinking starts from there rather
    // than from 1.
    if (m_timer <= settings->fMuzzleFlashTime) {
        m_scale = m_timer / settings->fMuzzleFlashTime;
    } else {
        if (m_scale > 0.0f) {
            // The rate is added, so it has to be negative for the scale to fall and the effect to
            // reach idle. The slide runs only while some scale is left.
            m_scale += settings->fShrinkRate * dt;
            m_blastOffset[2] -= settings->fBlastSpeed * 100.0f * dt;
        }
        if (m_scale <= 0.0f)
            fEffectFlags |= FEFFECT_IDLE;
    }
    m_spin1 += kGunQuarterTurn * dt;
    // One subtraction is enough to wrap the angle as long as a step is under four seconds, since
    // the turn is a quarter per second.
    if (m_spin1 >= kGunTwoPi)
        m_spin1 -= kGunTwoPi;
    m_spin2 -= kGunQuarterTurn * dt;
    if (m_spin2 < 0.0f)
        m_spin2 += kGunTwoPi;
    CFWorldNodeEffect::Update();
}

void CDorranGunMuzzleEffect::NodeFrame(TBMatrix m) const
{
    if (fTransform)
        fTransform->GetMatrixNoScale(m);
    else
        std::memcpy(m, bIdentityMatrix, sizeof(TBMatrix));
}

void CDorranGunMuzzleEffect::Render_Foreground(TFRoomViewInfo*)
{
    const CECDorranGunMuzzleEffect* const settings = Settings();
    if (!settings)
        return;
    bdSetRenderStateBlock(&ms_RenderStateBlock_Muzzle);
    const bool flashing = m_timer < settings->fMuzzleFlashTime;
    TBMatrix frame, local, matrix;
    NodeFrame(frame);
    if (m_pVertexBuffer) {
        if (flashing) {
            bdSetTexture(0, frEffectTexture(settings->fFlashTexture));
            const float spins[2] = {m_spin1, m_spin2};
            for (int quad = 0; quad < 2; quad++) {
                TBMatrix scale;
                bmMatScale(scale, m_scale, m_scale, 1.0f);
                bmMatZRotation(local, spins[quad]);
                // The right-hand matrix acts on the vertices first. The frame is multiplied on
                // last, which carries the finished quad to the node's place and facing.
                bmMatMultiply(local, local, scale);   // scaled, then turned
                bmMatMultiply(matrix, frame, local);
                bdSetObjectMatrix(matrix);
                bdDrawPrimitiveVB(BDPRIMTYPE_TRIANGLESTRIP, m_pVertexBuffer, quad * 4, 4);
            }
        }
        // The cones: flattened along the barrel by the scale, then slid back by the offset.
        bdSetTexture(0, frEffectTexture(settings->fBlastTexture));
        bmMatScale(local, 1.0f, 1.0f, m_scale);
        TBMatrix moved;
        bmMatPostApplyTrans(moved, local, m_blastOffset);
        bmMatMultiply(matrix, frame, moved);
        bdSetObjectMatrix(matrix);
        bdDrawPrimitiveVB(BDPRIMTYPE_TRIANGLESTRIP, m_pVertexBuffer, 8, 16);
        TBMatrix halfTurn;
        bmMatZRotation(halfTurn, 3.1415927f);
        // The second cone builds on the first one's matrix, so it takes over the same flattening,
        // slide and node frame.
        bmMatMultiply(matrix, matrix, halfTurn);   // half a turn first
        bdSetObjectMatrix(matrix);
        bdDrawPrimitiveVB(BDPRIMTYPE_TRIANGLESTRIP, m_pVertexBuffer, 24, 16);
    }
    if (flashing && fTransform) {
        // The sprite is placed by world position, so the cone's object matrix must be cleared
        // first.
        bdSetIdentityObjectMatrix();
        TBVector at = {fTransform->fPosition[0], fTransform->fPosition[1], fTransform->fPosition[2], 1.0f};
        const uint8_t* const core = settings->fMuzzleColourC;
        bdDrawFlatSprite(at, kGunCoreSize, kGunCoreSize, 0.0f, frEffectTexture(settings->fCoreTexture), 0, 0, core[0],
                         core[1], core[2], core[3], nullptr, 0.0f);
    }
    bdSetRenderState(BDRENDERSTATE_FOG, 1, 0);
}
