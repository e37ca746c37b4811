// The particle system's drawing: camera-facing quads in the world's shared 3D buffer.
#include <cstring>

#include "GameSchema/fEntityClasses.h"
#include "bDisplay/bPrimitive.h"
#include "bDisplay/bRenderState.h"
#include "bDisplay/bTexture.h"
#include "bDisplay/bView.h"
#include "bMaths/bMathsScalar.h"
#include "feCore/CFCamera.h"
#include "feCore/CFResource.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFMode_World.h"
#include "frRuntime/CFWorldNodeParticleSystem.h"
#include "frRuntime/frRenderStateBlock.h"

namespace {

char FPARTICLES_EMPTY_TAG[] = "3D Verts";
char FPARTICLES_TAG[] = "Particles";
// Vertices are built here and copied to the buffer this many at a time.
constexpr int FPARTICLES_BLOCK = 256;

// The sheets of animation frames: frame count, columns, rows.
struct TFFrameGrid {
    int count;
    int columns;
    int rows;
};
// In each row the count is columns times rows, so a frame number below the count always falls
// inside the sheet. A count without a row, such as 3, gets no grid and its particles show the
// whole texture.
constexpr TFFrameGrid fFrameGrids[] = {{1, 1, 1}, {2, 2, 1}, {4, 2, 2}, {8, 4, 2}, {16, 4, 4}};

// The grid of the frame count; null for a count that has none.
const TFFrameGrid* fFrameGrid(int count)
{
    for (const TFFrameGrid& grid : fFrameGrids)
        if (grid.count == count)
            return &grid;
    return nullptr;
}

// A float colour channel truncated to a byte.
uint8_t fChannel(float value) { return uint8_t(int64_t(value)); }

}   // namespace

_TBTexture* CFWorldNodeParticleSystem::fClientTexture(CFResourceClient* client)
{
    // Two kinds of client can hold a texture. The general resource's pointer is cast only when its
    // type is 0, as the cast itself checks nothing. A null client fails both dynamic casts and so
    // gives null.
    if (auto* texture = dynamic_cast<CFTextureResource*>(client))
        return texture->fTexture;
    auto* resource = dynamic_cast<CFResource*>(client);
    return resource && resource->fType == 0 ? static_cast<_TBTexture*>(resource->fResource) : nullptr;
}

float CFWorldNodeParticleSystem::fFade(const TFParticle& particle, float fadeIn, float fadeOut)
{
    // Fading out is tested first, so it wins when a short life makes both fades overlap. With a
    // fade-out of 0.5 s and 0.25 s left the result is 0.5. A fade-out time of 0 never divides for
    // a live particle, whose life left is above 0.
    if (particle.lifeLeft < fadeOut)
        return particle.lifeLeft / fadeOut;
    if (particle.lifeLeft + fadeIn > particle.totalLife)
        return (particle.totalLife - particle.lifeLeft) / fadeIn;
    return 1.0f;
}

void CFWorldNodeParticleSystem::fParticleColour(const TFParticle& particle, const float start[4], const float end[4],
                                                float fadeIn, float fadeOut, uint8_t out[4])
{
    // The share of life left runs from 1 at birth to 0 at death, so it weights the start colour.
    // With a quarter of the life gone, a channel going from 200 to 100 gives 200 * 0.75 + 100 *
    // 0.25 = 175.
    const float f = particle.lifeLeft / particle.totalLife;
    float colour[4];
    for (int channel = 0; channel < 4; channel++)
        colour[channel] = start[channel] * f + end[channel] * (1.0f - f);
    // Only alpha takes the fade; red, green and blue keep their blend.
    colour[3] *= fFade(particle, fadeIn, fadeOut);
    for (int channel = 0; channel < 4; channel++)
        out[channel] = fChannel(colour[channel]);
}

// Builds the quads between the lock of the shared buffer and the unlock that draws them. Once the
// lock has succeeded, every way out must pass through UnlockAndDraw3DVertexBuffer.
void CFWorldNodeParticleSystem::Render_Foreground(TFRoomViewInfo*)
{
    const CECDefaultParticleSystem* const s = fSettings();
    CFMode_World* const world = fGetWorld();
    if (!fCurrentCamera || !s || !world)
        return;
    _TBTexture* const texture = fClientTexture(s->fTexture.client);
    // A texture with frames of its own is advanced by the effect's timer in milliseconds, the same
    // for the whole system. The sheet frames further down are chosen per particle instead.
    if (texture && texture->frames > 1)
        bdSetTextureFrameByTime(texture, int(int64_t(fEffectTimer * 1000.0f)));
    bdSetTexture(0, texture);
    bdSetIdentityObjectMatrix();
    int room = 0;
    auto* const out = static_cast<_TBPrimVertex*>(world->Lock3DVertexBuffer(&room, 0));
    if (!out)
        return;
    const CFTransform* const view = fCurrentCamera->GetTransform();
    TBVector forward;
    TBVector up;
    TBVector right;
    view->GetForwardVector(forward);
    view->GetUpVector(up);
    view->GetRightVector(right);
    const bool constant = fParticleFlags & FPARTICLES_CONSTANTCOLOUR;
    float start[4];
    float end[4];
    // With a constant colour these arrays stay unset; only the branch that calls fParticleColour
    // reads them.
    for (int channel = 0; channel < 4 && !constant; channel++) {
        start[channel] = float(s->fStartColour[channel]);
        end[channel] = float(s->fEndColour[channel]);
    }
    const TFFrameGrid* const grid = s->fFrameCount >= 2 ? fFrameGrid(s->fFrameCount) : nullptr;

    _TBPrimVertex block[FPARTICLES_BLOCK];
    int built = 0;
    int written = 0;
    // Room is counted in vertices, including those still waiting in the block. When fewer than 4
    // are left the remaining particles are not drawn this time.
    for (int i = 0; i < fParticleCount && room - written - built >= 4; i++) {
        TFParticle& particle = fParticles[i];
        if (particle.lifeLeft <= 0.0f)
            continue;
        // The angle is in turns, and the eighth of a turn taken off makes an unspun quad stand
        // square to the camera. At angle 0, p is about 0.707 of the size and q about -0.707, so
        // the corners lie at equal distances along up and right.
        const float phi = particle.angle * BM_TWOPI - BM_PI / 4.0f;
        const float p = bmCosApprox(phi) * particle.size;
        const float q = bmSinApprox(phi) * particle.size;
        const float corner[4][2] = {{q, p}, {p, -q}, {-p, q}, {-q, -p}};   // along up, along right
        // The whole texture, unless the count names a sheet of frames.
        float uv[4][2] = {{0.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}};
        if (grid) {
            // Without random frames the frame follows the age: with 8 frames and a quarter of the
            // life left it is 0.75 * 8 = 6. With them, the frame already stored in the slot is
            // kept.
            if (!s->fRandomFrame)
                particle.frame = uint8_t(int64_t((1.0f - particle.lifeLeft / particle.totalLife) * float(grid->count)));
            // The remainder keeps any stored frame on the sheet. Frame 6 of the 4 by 2 sheet is
            // column 2, row 1, so u runs from 0.5 to 0.75 and v from 0.5 to 1.
            const int frame = particle.frame % grid->count;
            const float left = float(frame % grid->columns) / float(grid->columns);
            const float top = float(frame / grid->columns) / float(grid->rows);
            const float rightU = left + 1.0f / float(grid->columns);
            const float bottom = top + 1.0f / float(grid->rows);
            const float rect[4][2] = {{rightU, top}, {rightU, bottom}, {left, top}, {left, bottom}};
            std::memcpy(uv, rect, sizeof uv);
        }
        uint8_t colour[4];
        if (constant) {
            std::memcpy(colour, s->fStartColour, sizeof colour);
            // The same fade as fFade in 256ths, tested in the same order. 256 leaves alpha as it
            // is; half faded, k is 128 and an alpha of 200 becomes 200 * 128 >> 8 = 100.
            int64_t k = 256;
            if (particle.lifeLeft < s->fFadeOutTime)
                k = int64_t(particle.lifeLeft * 256.0f / s->fFadeOutTime);
            else if (particle.lifeLeft + s->fFadeInTime > particle.totalLife)
                k = int64_t((particle.totalLife - particle.lifeLeft) * 256.0f / s->fFadeInTime);
            colour[3] = uint8_t((colour[3] * k) >> 8);
        } else {
            fParticleColour(particle, start, end, s->fFadeInTime, s->fFadeOutTime, colour);
        }
        // Corner and texture coordinate are paired by index, so the two tables must keep the same
        // order. All four vertices share the colour and take the camera's forward vector as their
        // normal.
        for (int c = 0; c < 4; c++) {
            _TBPrimVertex& vertex = block[built++];
            for (int axis = 0; axis < 3; axis++) {
                vertex.position[axis] = particle.position[axis] + corner[c][0] * up[axis] + corner[c][1] * right[axis];
                vertex.normal[axis] = forward[axis];
            }
            std::memcpy(vertex.colour, colour, sizeof colour);
            vertex.u = uv[c][0];
            vertex.v = uv[c][1];
        }
        // The block size is a multiple of 4, so it fills exactly at the end of a quad and this
        // equality cannot be stepped over.
        if (built == FPARTICLES_BLOCK) {
            std::memcpy(out + written, block, sizeof block);
            written += built;
            built = 0;
        }
    }
    // Copies the last, partly filled block; the size is 0 if the loop has just emptied it.
    std::memcpy(out + written, block, size_t(built) * sizeof block[0]);
    written += built;
    // No particle was live, but the buffer is still locked and has to be given back, here with 0
    // vertices and no render state touched.
    if (!written) {
        world->UnlockAndDraw3DVertexBuffer(0, BDPRIMTYPE_QUADLIST, FPARTICLES_EMPTY_TAG);
        return;
    }
    // The class's own state block comes first. Without one the defaults below apply, unless the
    // node carries the FWORLDNODE_PROPUSER flag, in which case the current states stay. Blend mode
    // 4 draws with alpha blending off.
    if (fRenderStateClass) {
        frSetRenderStateBlock(reinterpret_cast<CECBaseRenderStateBlock*>(fRenderStateClass));
    } else if (!(fFlags & FWORLDNODE_PROPUSER)) {
        bdSetRenderState(BDRENDERSTATE_CULL, 0, 0);
        bdSetRenderState(BDRENDERSTATE_ZWRITE, 0, 0);
        bdSetRenderState(BDRENDERSTATE_LIGHTING, 0, 0);
        bdSetRenderState(BDRENDERSTATE_ALPHABLEND, s->fBlendMode == 4 ? 0 : 1, 0);
        bdSetRenderState(BDRENDERSTATE_BLENDMODE, unsigned(s->fBlendMode), 0);
    }
    bdSetProjectionMode(BDPROJECTION_PERSPECTIVE, 0);
    world->UnlockAndDraw3DVertexBuffer(written, BDPRIMTYPE_QUADLIST, FPARTICLES_TAG);
}

void CFWorldNodeParticleSystem::DebugRenderExtended()
{
    // The lock is what holds blending off while Render_Foreground sets its own blend state. It is
    // undone before the pop, in the reverse order of the setup.
    bdPushRenderState(BDRENDERSTATE_ALPHABLEND, 0, 0);
    bdLockRenderState(BDRENDERSTATE_ALPHABLEND);
    Render_Foreground(nullptr);
    bdUnlockRenderState(BDRENDERSTATE_ALPHABLEND);
    bdPopRenderState(BDRENDERSTATE_ALPHABLEND);
}
