/*
 * Draws lightning round the camera as quads on a sphere centred on it, each flickering through a
 * brightness pattern shared between skies. PostLoadFixup makes the flash slots and the shared
 * data; Update then ages the flashes, starts new ones in free slots and lets drawing begin by
 * setting m_updated. TestVisibility marks where each flash stands to the view, and Render reads
 * those marks. The background pass must come before the foreground pass, because it adds up the
 * brightness that the foreground turns into a screen wash. The patterns and full-screen buffers
 * are static and last until the final instance is destroyed.
 */
#include "Effects/CLightningSkyEffect.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Effects/CEffectManager.h"
#include "Effects/EffectRandom.h"
#include "Effects/EffectView.h"
#include "Framework/Main/GameNodeFactories.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Util/UtilDraw.h"
#include "GameSchema/fEntityClasses.h"
#include "bDisplay/bDisplay.h"
#include "bDisplay/bPrimitive.h"
#include "bDisplay/bTexture.h"
#include "bDisplay/bVertexBuffer.h"
#include "bDisplay/bView.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsMatrix.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFCamera.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"
#include "frRuntime/frEffectDraw.h"

CFWorldNode* NodeFactory_CLightningSkyEffect() { return new ("File", 0, BALLOC_GAME) CLightningSkyEffect; }

CLightningSkyEffect* CLightningSkyEffect::ms_pSoleInstance = nullptr;
SFlickerPattern* CLightningSkyEffect::s_pFlickerPatterns = nullptr;
_TBVertexBuffer* CLightningSkyEffect::s_pFullScreenVertexBuffers[3] = {};
// How many more Updates must fill the buffers: PostLoadFixup sets 1 when it has made one, and the
// next Update of any sky fills them and counts down.
int CLightningSkyEffect::s_initFullScreenVertexBuffers = 0;
TBRenderStateBlock CLightningSkyEffect::ms_renderStateBlock;
int CLightningSkyEffect::s_instances = 0;

namespace {

constexpr float kSkyRadius = 500.0f;
constexpr float kSixtieth = 0.016666668f;
constexpr float kSpawnInterval = 0.21f;
constexpr float kDegreesToRadians = 0.017453292f;
// How far a flash's cone reaches beyond the view's half field of view.
constexpr float kFlashConeMargin = 0.483055f;
// A visible flash this close to the view's heading lights the middle.
constexpr float kCentreDot = 0.85f;
// An unseen flash within this angle of the heading lights the sides.
constexpr float kSideAngle = 0.4f;
// Three central flashes at the full level of 255 add up to 765, just under this cap.
constexpr int kWashCap = 768;

// A draw of -1 to 1 from the shared generator.
float SkyRandSigned() { return float(bmRand()) * 6.103702e-05f - 1.0f; }

// The number of vertices of one full-screen strip.
int ScreenCoverVertices() { return (bDisplayInfo.width / 32 + 1) * 2; }


}   // namespace

// Each stroke climbs in a straight line, 1 per 0.025 s, to its height at its start time, then
// falls along a square curve for half its height in seconds. Overlapping strokes add up, and the
// sum is cut to 1 only when the levels are stored.
void LightningSkyEffect_PatternFromStrokes(const SFlickerStroke* strokes, int count, SFlickerPattern* pattern)
{
    float sums[LIGHTNINGSKY_PATTERN_FRAMES] = {};
    for (int k = 0; k < count; k++) {
        const float s = strokes[k].start, hgt = strokes[k].height;
        // A stroke at 0.205 s of height 0.5 rises from 0.1925 s and ends at 0.455 s, so it covers
        // frames 12 to 27. A height of 0 puts the last frame below the first, which keeps the loop
        // from dividing by it.
        const int first = int(std::floor((s - hgt * 0.025f) / kSixtieth)) + 1;
        const int last = int(std::floor((s + hgt * 0.5f) / kSixtieth));
        for (int f = std::max(first, 0); f <= last; f++) {
            // A stroke can reach past the buffer's last sixtieth: that part is dropped.
            if (f >= LIGHTNINGSKY_PATTERN_FRAMES)
                break;
            const float t = float(f) * kSixtieth;
            float value;
            if (t < s) {
                // Frame 12 of that stroke is at 0.2 s, 0.005 s early: 0.5 - 0.005 / 0.025 = 0.3.
                value = hgt - (s - t) / 0.025f;
            } else {
                // Frame 18, at 0.3 s, is 0.095 s late: fall is 0.62 and the value 0.62 * 0.62 *
                // 0.5, about 0.19.
                const float fall = (hgt - 2.0f * (t - s)) / hgt;
                value = fall * fall * hgt;
            }
            sums[f] += value;
        }
    }
    std::memset(pattern, 0, sizeof *pattern);
    // Dark frames before the first light are skipped, so that a flash does not wait unseen after
    // its spawn. With no light at all, start runs to the buffer's end and the length stays 0.
    int start = 0;
    while (start < LIGHTNINGSKY_PATTERN_FRAMES && !(sums[start] > 0.0f))
        start++;
    int length = 0;
    for (int f = start; f < LIGHTNINGSKY_PATTERN_FRAMES; f++) {
        const float value = std::min(sums[f], 1.0f);
        // 0.5 gives 128; a full 1 gives 256, which would wrap to 0 in a byte without the clamp to
        // 255.
        pattern->levels[f - start] = uint8_t(std::clamp(int(value * 256.0f), 0, 255));
        length++;
    }
    // Only the dark tail goes. Dark frames between strokes stay, as they are part of the flicker.
    while (length > 0 && pattern->levels[length - 1] == 0)
        length--;
    pattern->length = length;
}

void LightningSkyEffect_PrecalculateFlickerPatterns()
{
    SFlickerPattern* const patterns = CLightningSkyEffect::s_pFlickerPatterns;
    if (!patterns)
        return;
    for (int p = 0; p < LIGHTNINGSKY_PATTERNS; p++) {
        // The span is 0.4 to 0.8 s, which gives 3 to 7 strokes (3.6 and 7.2 rounded down), within
        // the array of 16. The latest start, 0.825 s, with the longest decay of 0.5 s ends at
        // 1.325 s, in frame 79, one past the last that is kept.
        const float span = EffectRand01() * 0.4000001f + 0.92499995f - 0.525f;
        const int count = int(std::floor(span * 9.0f));
        SFlickerStroke strokes[16];
        for (int k = 0; k < count; k++) {
            strokes[k].start = EffectRand01() * span + 0.025f;
            strokes[k].height = EffectRand01();
        }
        LightningSkyEffect_PatternFromStrokes(strokes, count, &patterns[p]);
    }
}

CLightningSkyEffect::CLightningSkyEffect()
{
    fEffectFlags |= FEFFECT_LINGER;
    fPollingFlags |= 0x2c000000u;
    ms_pSoleInstance = this;
    s_instances++;
}

CLightningSkyEffect::~CLightningSkyEffect()
{
    delete[] m_pFlashes;
    // A later sky may have taken the pointer over, and then it is left alone.
    if (ms_pSoleInstance == this)
        ms_pSoleInstance = nullptr;
    if (--s_instances > 0)
        return;
    delete[] s_pFlickerPatterns;
    // The shared pointers must go back to null, because PostLoadFixup of a later sky makes only
    // what it finds null.
    s_pFlickerPatterns = nullptr;
    for (_TBVertexBuffer*& buffer : s_pFullScreenVertexBuffers) {
        if (buffer)
            bdVertexBufferDestroy(buffer);
        buffer = nullptr;
    }
    s_initFullScreenVertexBuffers = 0;
}

void CLightningSkyEffect::GlobalInit() { InitRenderStateBlocks(); }

void CLightningSkyEffect::InitRenderStateBlocks()
{
    bdInitRenderStateBlock(&ms_renderStateBlock);
    bdSetRenderStateBlockState(&ms_renderStateBlock, BDRENDERSTATE_ALPHABLEND, 1, 0);
    bdSetRenderStateBlockState(&ms_renderStateBlock, BDRENDERSTATE_BLENDMODE, 6, 0);
    bdSetRenderStateBlockState(&ms_renderStateBlock, BDRENDERSTATE_TEXTUREWRAP, 3, 0);
    bdSetRenderStateBlockState(&ms_renderStateBlock, BDRENDERSTATE_ZWRITE, 0, 0);
    bdSetRenderStateBlockState(&ms_renderStateBlock, BDRENDERSTATE_WRITEMASK, 14, 0);
    bdSetRenderStateBlockState(&ms_renderStateBlock, BDRENDERSTATE_ALPHATEST, 1, 0);
}

void CLightningSkyEffect::PostLoadFixup(CFMode_World* world, int pass)
{
    CFWorldNodeEffect::PostLoadFixup(world, pass);
    const auto* const settings = dynamic_cast<const CECLightningSkyEffect*>(fCurrentClass);
    // Slots that already exist end the call, so a repeated first pass neither leaks them nor
    // restarts the spawn timer.
    if (pass != fFirstFixupPassNumber || !settings || m_pFlashes)
        return;
    std::memcpy(m_skyMatrix, bIdentityMatrix, sizeof m_skyMatrix);
    m_flashCount = std::max(settings->fBolts, 0);
    m_pFlashes = m_flashCount > 0 ? new ("File", 0, BALLOC_GAME) SFlash[m_flashCount]() : nullptr;
    if (!m_pFlashes)
        m_flashCount = 0;
    // Fresh slots have done at 0 and would pass for running flashes without a pattern; 1 makes
    // them free for the first spawn.
    for (int i = 0; i < m_flashCount; i++)
        m_pFlashes[i].done = 1;
    // The angles count from straight up, since SpawnFlash takes the cosine as the height: 0 is
    // overhead and 90 the horizon, so 30 to 80 is a band from 60 down to 10 degrees above it.
    m_minPolar = settings->fMinElevation * kDegreesToRadians;
    m_polarRange = (settings->fMaxElevation - settings->fMinElevation) * kDegreesToRadians;
    fFlags |= 0x100000u;
    m_spawnTimer = settings->fFirstCountdown;
    if (!s_pFlickerPatterns) {
        s_pFlickerPatterns = new ("File", 0, BALLOC_GAME) SFlickerPattern[LIGHTNINGSKY_PATTERNS]();
        LightningSkyEffect_PrecalculateFlickerPatterns();
    }
    bool made = false;
    for (_TBVertexBuffer*& buffer : s_pFullScreenVertexBuffers) {
        if (buffer)
            continue;
        // A buffer that could not be made stays null and is passed over when filling and drawing;
        // the next sky to load tries again.
        if (!bdVertexBufferCreate(&buffer, ScreenCoverVertices(), BVERTTYPE_SINGLE, 0, 0))
            buffer = nullptr;
        made = made || buffer;
    }
    if (made)
        s_initFullScreenVertexBuffers = 1;
    m_updated = 0;
}

void CLightningSkyEffect::SpawnFlash(SFlash& flash) const
{
    // The marks are cleared so that the slot's former flash does not decide how the new one is
    // drawn before TestVisibility has judged its direction.
    flash.frame = 0;
    flash.visible = flash.done = flash.centre = flash.side = 0;
    flash.pattern = s_pFlickerPatterns ? &s_pFlickerPatterns[bmRand() % LIGHTNINGSKY_PATTERNS] : nullptr;
    const float e = EffectRand01() * m_polarRange + m_minPolar;
    const float a = EffectRand01() * BM_TWOPI;
    float* const dir = flash.direction;
    bmVectorSet(dir, std::sin(e) * std::cos(a), std::cos(e), std::sin(e) * std::sin(a), 1.0f);
    // Corner order for the quad's strip: top left, top right, bottom left, bottom right.
    const float signs[4][2] = {{-1.0f, 1.0f}, {1.0f, 1.0f}, {-1.0f, -1.0f}, {1.0f, -1.0f}};
    for (auto& shape : flash.shapes) {
        // side is level and at right angles to dir, and up completes the axes, so the quad faces
        // the sphere's centre, where the camera is.
        TBVector side = {-dir[2], 0.0f, dir[0], 0.0f}, up;
        bmVectorNorm(side, side);
        bmVectorCross(up, dir, side);
        // Half the quad's size on the unit sphere, 0.45 give or take 35 percent: 0.2925 to 0.6075,
        // which Render's scale of 500 makes about 146 to 304 units.
        const float k = (SkyRandSigned() * 0.35f + 1.0f) * 0.45f;
        for (int c = 0; c < 4; c++) {
            float offset[3];
            for (int axis = 0; axis < 3; axis++)
                offset[axis] = (signs[c][0] * side[axis] + signs[c][1] * up[axis]) * k;
            // The height is squeezed to three quarters, then each corner shifts on its own in x
            // and z by up to 0.4 of k, which makes the outline ragged. Each shape draws its own
            // size and shifts, and Render morphs through that difference.
            offset[1] *= 0.75f;
            offset[0] += SkyRandSigned() * 0.4f * k;
            offset[2] += SkyRandSigned() * 0.4f * k;
            for (int axis = 0; axis < 3; axis++)
                shape[c][axis] = dir[axis] + offset[axis];
            shape[c][3] = 1.0f;
        }
    }
}

void CLightningSkyEffect::Update()
{
    if (s_initFullScreenVertexBuffers != 0) {
        for (_TBVertexBuffer* buffer : s_pFullScreenVertexBuffers) {
            auto* const vertices = buffer ? static_cast<_TBPrimVertex*>(bdVertexBufferLock(buffer, 0)) : nullptr;
            if (!vertices)
                continue;
            UtilInitScreenCover3D(vertices);
            bdVertexBufferUnlock(buffer);
        }
        s_initFullScreenVertexBuffers--;
    }
    // Ageing comes before spawning, so a flash started in this Update still has frame 0 when it is
    // next drawn. Frames count Updates, not seconds, and a pattern of length 0 ends at the first
    // one.
    for (int i = 0; i < m_flashCount; i++) {
        SFlash& flash = m_pFlashes[i];
        if (flash.done)
            continue;
        flash.frame++;
        if (!flash.pattern || flash.frame >= flash.pattern->length) {
            flash.visible = 0;
            flash.done = 1;
        }
    }
    // One flash at most starts per interval. With no slot free the turn is lost, since the timer
    // restarts either way. In steps of 1/60 s, 0.21 drops below 0 after 13 subtractions, so
    // flashes start 13 Updates apart.
    if (m_spawnTimer < 0.0f) {
        for (int i = m_flashCount - 1; i >= 0; i--) {
            if (m_pFlashes[i].done) {
                SpawnFlash(m_pFlashes[i]);
                break;
            }
        }
        m_spawnTimer = kSpawnInterval;
    }
    m_spawnTimer -= CFSystem::deltaTSeconds;
    CFWorldNodeEffect::Update();
    m_updated = 1;
}

int CLightningSkyEffect::TestVisibility(CFFrustum* frustum, TFRoomViewInfo* view)
{
    if (fCurrentCamera && fCurrentCamera->fTransform) {
        float forward[4];
        fCurrentCamera->fTransform->GetForwardVector(forward);
        // The cosine of the widest angle from the heading at which a flash counts as seen. With
        // fovX at 1.2 the angle is 0.6 + 0.483, so a dot product above about 0.469 is inside.
        const float limit = std::cos(bViewInfo.fovX * 0.5f + kFlashConeMargin);
        const float heading = std::atan2(forward[0], -forward[2]);
        for (int i = 0; i < m_flashCount; i++) {
            SFlash& flash = m_pFlashes[i];
            if (flash.done) {
                flash.visible = 0;
                continue;
            }
            const float* const dir = flash.direction;
            const float d = forward[0] * dir[0] + forward[1] * dir[1] + forward[2] * dir[2];
            if (d > limit) {
                // centre goes stale while a flash is unseen, and side while it is seen. Render
                // reads each mark only in its own case, and that split must be kept.
                flash.visible = 1;
                flash.centre = d > kCentreDot ? 1 : 0;
            } else {
                flash.visible = 0;
                flash.side = EffectAngleBetween(heading, std::atan2(dir[0], dir[2])) < kSideAngle ? 1 : 0;
            }
        }
    }
    // The marks have no say in whether the node is drawn; the base class decides that.
    return CFWorldNodeEffect::TestVisibility(frustum, view);
}

void CLightningSkyEffect::Render(int flashPass)
{
    const auto* const settings = dynamic_cast<const CECLightningSkyEffect*>(fCurrentClass);
    CMode_Game* const game = CMode_Game::Get();
    CEffectManager* const manager = game ? game->m_pEffectManager : nullptr;
    if (!settings || !manager || !fCurrentCamera || !fCurrentCamera->fTransform)
        return;
    bdSetProjectionMode(BDPROJECTION_PERSPECTIVE, 0);
    bdSetRenderStateBlock(&ms_renderStateBlock);
    bdSetTexture(0, frEffectTexture(settings->fBoltTexture));
    // Scales the unit sphere and moves it with the camera, so that flashes keep their place in the
    // sky however far the camera travels.
    std::memcpy(m_skyMatrix, bIdentityMatrix, sizeof m_skyMatrix);
    for (int axis = 0; axis < 3; axis++) {
        m_skyMatrix[axis][axis] = kSkyRadius;
        m_skyMatrix[3][axis] = fCurrentCamera->fTransform->fPosition[axis];
    }
    bdSetObjectMatrix(m_skyMatrix);
    int free = 0;
    _TBPrimVertex* const first = manager->LockEffectsBuffer3D(&free);
    if (!first)
        return;
    // Only the background pass clears and fills the sums; the foreground pass must find them
    // untouched.
    if (flashPass == 0)
        m_centreSum = m_sideSum = 0;
    _TBPrimVertex* vertex = first;
    const float uv[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}};
    // A flash takes four vertices. Once fewer are free, the remaining flashes are neither drawn
    // nor summed.
    for (int i = m_flashCount - 1; i >= 0 && free >= 4; i--) {
        const SFlash& flash = m_pFlashes[i];
        if (flash.done || !flash.pattern)
            continue;
        const int length = flash.pattern->length;
        const int level = flash.frame < length ? flash.pattern->levels[flash.frame] : 0;
        if (!flash.visible) {
            if (flashPass == 0 && flash.side)
                m_sideSum += level;
            continue;
        }
        if (flashPass == 0 && flash.centre)
            m_centreSum += level;
        uint8_t colour[4];
        if (flashPass == 0) {
            colour[0] = colour[1] = colour[2] = uint8_t(level);
            colour[3] = 127;
        } else {
            // The shift divides by 256: a channel of 200 at level 128 gives 100.
            for (int c = 0; c < 3; c++)
                colour[c] = uint8_t((settings->fBoltColour[c] * level) >> 8);
            colour[3] = settings->fBoltColour[3];
        }
        // A pattern of one frame keeps its first shape.
        const float t = length > 1 ? float(flash.frame) / float(length - 1) : 0.0f;
        // The corners travel from the first shape to the second over the pattern's life: at frame
        // 15 of a 31-frame pattern t is 0.5.
        for (int c = 0; c < 4; c++, vertex++) {
            TBVector corner;
            bmVectorLerp(corner, flash.shapes[0][c], flash.shapes[1][c], t);
            std::memcpy(vertex->position, corner, sizeof vertex->position);
            vertex->normal[0] = vertex->normal[1] = vertex->normal[2] = 0.0f;
            std::memcpy(vertex->colour, colour, sizeof colour);
            vertex->u = uv[c][0];
            vertex->v = uv[c][1];
        }
        free -= 4;
    }
    // The lock needs its unlock even when no flash was drawn and the count is 0.
    manager->UnlockAndDrawEffectsBuffer3D(int(vertex - first), BDPRIMTYPE_QUADLIST, 1);
    if (flashPass == 0 && m_centreSum != 0) {
        bdSetRenderState(BDRENDERSTATE_WRITEMASK, 1, 0);
        bdSetRenderState(BDRENDERSTATE_BLENDMODE, 0, 0);
        bdSetRenderState(BDRENDERSTATE_ALPHABLEND, 0, 0);
    }
    bdSetRenderState(BDRENDERSTATE_FOG, 1, 0);
    bdSetRenderState(BDRENDERSTATE_WRITEMASK, 1, 0);
}

void CLightningSkyEffect::Render_Background(TFRoomViewInfo*)
{
    if (m_updated)
        Render(0);
}

uint8_t CLightningSkyEffect::WashChannel(uint8_t channel, int sum)
{
    // Half the cap, 384, gives a fraction of 32768, which takes a channel of 200 to 100. From 768
    // on the fraction is 65536 and the channel comes through whole.
    const int64_t fraction = (int64_t(std::min(sum, kWashCap)) << 16) / kWashCap;
    return uint8_t((channel * fraction) >> 16);
}

void CLightningSkyEffect::Render_Foreground(TFRoomViewInfo*)
{
    if (!m_updated)
        return;
    Render(1);
    const auto* const settings = dynamic_cast<const CECLightningSkyEffect*>(fCurrentClass);
    if ((m_centreSum == 0 && m_sideSum == 0) || !settings || !fCurrentCamera || !fCurrentCamera->fTransform)
        return;
    fCurrentCamera->fTransform->GetMatrix(m_screenMatrix);
    const float depth = float(bDisplayInfo.width) * bPerspMatrix[0][0];
    for (int axis = 0; axis < 3; axis++)
        m_screenMatrix[2][axis] *= depth;
    for (int axis = 0; axis < 3; axis++)
        m_screenMatrix[3][axis] = fCurrentCamera->fTransform->fPosition[axis];
    bdSetObjectMatrix(m_screenMatrix);
    _TBVertexBuffer* const wash = s_pFullScreenVertexBuffers[0];
    if (m_centreSum != 0 && wash) {
        auto* const vertices = static_cast<_TBPrimVertex*>(bdVertexBufferLock(wash, 0));
        if (vertices) {
            const int count = ScreenCoverVertices();
            // Only the colours are rewritten; the positions are those Update put in, which is one
            // reason to wait for m_updated.
            for (int i = 0; i < count; i++) {
                for (int c = 0; c < 3; c++)
                    vertices[i].colour[c] = WashChannel(settings->fFlashColour[c], m_centreSum);
                vertices[i].colour[3] = 127;
            }
            bdVertexBufferUnlock(wash);
            bdSetRenderState(BDRENDERSTATE_ALPHABLEND, 1, 0);
            bdSetRenderState(BDRENDERSTATE_BLENDMODE, 1, 0);
            bdSetTexture(0, nullptr);
            bdDrawPrimitiveVB(BDPRIMTYPE_TRIANGLESTRIP, wash, 0, count);
            bdSetRenderState(BDRENDERSTATE_BLENDMODE, 0, 0);
            bdSetRenderState(BDRENDERSTATE_ALPHABLEND, 0, 0);
        }
    }
    // A side flash alone gets here too: it brings no wash, but a nonzero m_sideSum is enough for
    // the clear and the write mask.
    bdClear(0, 0, 0, 0, 0.0f, 0, 8);
    bdSetRenderState(BDRENDERSTATE_WRITEMASK, 30, 0);
}

void CLightningSkyEffect::Render_Extra(TFRoomViewInfo*) {}
