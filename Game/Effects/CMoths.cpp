/*
 * Moves a swarm of sprites over a sphere and draws them in runs that share a texture frame.
 * PostLoadFixup scatters the moths and makes the vertex buffer; Update moves them and calls
 * MakeReady once the texture is there, which lets drawing begin. MakeReady hands out start frames
 * in rising order, so neighbours in the array can share a frame, and Render_Midground relies on
 * that to keep its batches few. Free releases the arrays and the buffer for both shutdown and
 * destruction.
 */
#include "Effects/CMoths.h"

#include <cmath>
#include <cstring>

#include "Effects/EffectRandom.h"
#include "Framework/Main/GameNodeFactories.h"
#include "GameSchema/fEntityClasses.h"
#include "bDisplay/bPrimitive.h"
#include "bDisplay/bSprite.h"
#include "bDisplay/bTexture.h"
#include "bDisplay/bVertexBuffer.h"
#include "bDisplay/bView.h"
#include "bKernel/bDebug.h"
#include "bKernel/heap/bHeap.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"
#include "frRuntime/frEffectDraw.h"

CFWorldNode* NodeFactory_CMoths() { return new ("File", 0, BALLOC_GAME) CMoths; }

namespace {

// A velocity longer than this (squared) is halved.
constexpr float kFastestSquared = 4.0f;

// A vector of components in -0.5 to 0.5, w 1.
void RandomVector(float* v)
{
    for (int axis = 0; axis < 3; axis++)
        v[axis] = EffectRand01() - 0.5f;
    v[3] = 1.0f;
}

// Scales the vector's x, y and z to the length; a zero vector stays as it is.
void ScaleTo(float* v, float length)
{
    const float now = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // The test avoids a division by zero. Scaled to length 10, (3, 4, 0) becomes (6, 8, 0).
    if (now > 0.0f)
        for (int axis = 0; axis < 3; axis++)
            v[axis] *= length / now;
}

}   // namespace

int TextureTime(_TBTexture* texture)
{
    if (!texture || !texture->frameDurations)
        return 0;
    int total = 0;
    for (int i = 0; i < texture->frames; i++)
        total += texture->frameDurations[i];
    return total;
}

CMoths::CMoths() { fPollingFlags = (fPollingFlags | 0x90000000u) & ~0x08000000u; }

CMoths::~CMoths() { Free(); }

void CMoths::Free()
{
    // Each pointer is nulled after its release, since the last PreShutdown pass and later the
    // destructor both come here.
    delete[] m_pMoths;
    m_pMoths = nullptr;
    delete[] m_pBatches;
    m_pBatches = nullptr;
    if (m_pVertexBuffer)
        bdVertexBufferDestroy(m_pVertexBuffer);
    m_pVertexBuffer = nullptr;
    m_pTexture = nullptr;
    m_ready = 0;
}

void CMoths::PostLoadFixup(CFMode_World* world, int pass)
{
    CFWorldNodeEffect::PostLoadFixup(world, pass);
    const auto* const settings = dynamic_cast<const CECMothsEffect*>(fCurrentClass);
    if (pass != fFirstFixupPassNumber || !settings || m_pMoths)
        return;
    m_count = settings->fMoths < 0 ? 0 : settings->fMoths;
    m_radius = settings->fSwarmRadius;
    m_size = settings->fMothSize;
    m_pTexture = frEffectTexture(settings->fTexture);
    m_pBatches = nullptr;
    m_frameCount = 1;
    m_ready = 0;
    // Update keeps pulling the moths back to m_radius, so a box of that radius plus one sprite
    // size goes on holding the swarm and needs no later change.
    fBounds.min[0] = fBounds.min[1] = fBounds.min[2] = -(m_radius + m_size);
    fBounds.max[0] = fBounds.max[1] = fBounds.max[2] = m_radius + m_size;
    fBounds.min[3] = fBounds.max[3] = 0.0f;
    fBoundingRadius = m_radius + m_size;
    if (m_count < 1)
        return;
    m_pMoths = new ("File", 0, BALLOC_GAME) SMoth[m_count]();
    if (!m_pMoths) {
        m_count = 0;
        return;
    }
    // Four vertices a moth. Without the buffer the moths still move, and Render_Midground returns
    // early.
    if (!bdVertexBufferCreate(&m_pVertexBuffer, m_count * 4, BVERTTYPE_SINGLE2D, 4, 2) || !m_pVertexBuffer) {
        bkPrintf("CMoths::PostLoadFixups - Could not create render buffer for moths vertices\n");
        m_pVertexBuffer = nullptr;
    }
    for (int i = 0; i < m_count; i++) {
        SMoth& moth = m_pMoths[i];
        RandomVector(moth.offset);
        ScaleTo(moth.offset, m_radius);
        // A velocity is in units per sixtieth of a second, because Update multiplies it by f.
        RandomVector(moth.velocity);
        ScaleTo(moth.velocity, 1.0f);
    }
}

void CMoths::PreShutdown(int pass)
{
    CFWorldNodeEffect::PreShutdown(pass);
    if (pass == fLastShutdownPassNumber)
        Free();
}

void CMoths::MakeReady(_TBTexture* texture, int frames, float length)
{
    m_pTexture = texture;
    m_length = length;
    m_frameCount = frames < 1 ? 1 : frames;
    // Integer division spreads the starts in rising order: with 8 frames and 20 moths, moths 0 to
    // 2 start at frame 0, moths 3 and 4 at frame 1, moth 5 at frame 2.
    for (int i = 0; i < m_count; i++)
        m_pMoths[i].startFrame = m_frameCount * i / m_count;
    // A run starts at every change of frame: as many runs as moths at most.
    delete[] m_pBatches;
    m_pBatches = m_count > 0 ? new ("File", 0, BALLOC_GAME) SBatch[m_count]() : nullptr;
    m_ready = 1;
}

int CMoths::FrameOffset(float time, int frames, float length)
{
    if (frames < 2 || !(length > 0.0f))
        return 0;
    // Each frame gets an equal share of the length, whatever its own duration. At 2.5 s, 8 frames
    // over 2 s give 10, which wraps to frame 2.
    return int(time * float(frames) / length) % frames;
}

void CMoths::Update()
{
    const float f = CFSystem::deltaTSeconds * 60.0f;
    CFWorldNodeEffect::Update();
    if (CFWorldNodeEffect::deleted)
        return;
    m_time += CFSystem::deltaTSeconds;
    const auto* const settings = dynamic_cast<const CECMothsEffect*>(fCurrentClass);
    // Tried again in each Update until the texture arrives; m_ready then ends the polling. Frame
    // times are in milliseconds, the length in seconds.
    if (!m_ready && settings && m_pMoths) {
        if (_TBTexture* const texture = frEffectTexture(settings->fTexture)) {
            int frames = 1;
            bdGetTextureInfo(texture, nullptr, nullptr, nullptr, &frames, nullptr);
            MakeReady(texture, frames, float(TextureTime(texture)) / 1000.0f);
        }
    }
    const int offset = FrameOffset(m_time, m_frameCount, m_length);
    for (int i = 0; i < m_count; i++) {
        SMoth& moth = m_pMoths[i];
        for (int axis = 0; axis < 3; axis++)
            moth.offset[axis] += moth.velocity[axis] * f;
        // A straight step leaves the sphere. Scaling the offset back removes the part that led in
        // or out and keeps the sideways motion.
        ScaleTo(moth.offset, m_radius);
        float steer[4];
        RandomVector(steer);
        for (int axis = 0; axis < 3; axis++)
            moth.velocity[axis] += steer[axis] * f;
        const float* const v = moth.velocity;
        // Random steering can build up speed without limit, so anything above 2 is halved: 2.2
        // becomes 1.1.
        if (v[0] * v[0] + v[1] * v[1] + v[2] * v[2] > kFastestSquared)
            for (int axis = 0; axis < 3; axis++)
                moth.velocity[axis] *= 0.5f;
        // Before MakeReady m_frameCount is 1, so the remainder is 0 and there is no division by
        // zero.
        moth.frame = (moth.startFrame + offset) % m_frameCount;
    }
}

void CMoths::Render_Midground(TFRoomViewInfo*)
{
    if (!m_pMoths || !m_ready || !m_pBatches || !m_pVertexBuffer || !fTransform)
        return;
    auto* const vertices = static_cast<_TBPrimVertex2D*>(bdVertexBufferLock(m_pVertexBuffer, 0));
    if (!vertices) {
        bkPrintf("CMoths::Render_Midground - Could not lock moth vertex buffer\n");
        return;
    }
    bdPushProjectionMode(BDPROJECTION_PERSPECTIVE);
    // The sprites are placed in world space, so the object matrix must add nothing. Only the
    // node's position is used: turning the node does not turn the swarm.
    bdSetIdentityObjectMatrix();
    m_batchCount = 0;
    int written = 0;
    for (int i = 0; i < m_count; i++) {
        const SMoth& moth = m_pMoths[i];
        // A batch opens when the frame differs from the previous moth's, so there is at most one a
        // moth, which is the size of m_pBatches.
        if (m_batchCount == 0 || m_pBatches[m_batchCount - 1].frame != moth.frame)
            m_pBatches[m_batchCount++] = SBatch{written, 0, moth.frame};
        float at[4] = {fTransform->fPosition[0] + moth.offset[0], fTransform->fPosition[1] + moth.offset[1],
                       fTransform->fPosition[2] + moth.offset[2], 1.0f};
        if (bdDrawFlatSprite(at, m_size, m_size, 0.0f, nullptr, 0, 0, 127, 127, 127, 127, vertices + written,
                             0.0f) == 1) {
            // Moves on only when a sprite was made. Otherwise the next moth takes the same four
            // vertices, which leaves no gap inside a batch.
            written += 4;
            m_pBatches[m_batchCount - 1].vertexCount += 4;
        }
    }
    bdVertexBufferUnlock(m_pVertexBuffer);
    if (written > 3) {
        bdPushProjectionMode(BDPROJECTION_SPRITE);
        bool bound = false;
        for (int b = 0; b < m_batchCount; b++) {
            const SBatch& batch = m_pBatches[b];
            // A batch is opened before its sprites are tried, so it can end up with no vertices.
            if (batch.vertexCount <= 3)
                continue;
            if (m_pTexture)
                bdSetTextureFrame(m_pTexture, batch.frame);
            // The texture is bound with the first batch drawn; later batches only switch its
            // frame.
            if (!bound) {
                bdSetTexture(0, m_pTexture);
                bound = true;
            }
            bdDrawPrimitiveVB(BDPRIMTYPE_QUADLIST, m_pVertexBuffer, batch.firstVertex, batch.vertexCount);
        }
        bdPopProjectionMode();
    }
    bdPopProjectionMode();
}
