/*
 * Runs and draws a teleport made of up to three textured quads: a column, a glow on the ground and
 * a flash. PostLoadFixup reads the class settings and picks the first state; after that Update
 * moves m_state and m_timer on, and Render_Foreground turns the two into sizes and alphas. A start
 * goes through EffectCallback, which calls FadeIn or Flash by the class's fMode. The quads have
 * fixed slots in m_verts: the ground search lays the glow, the draw fills in the rest, so
 * ProcessProperties must have set the atlas rectangles before the glow that is drawn gets laid.
 */
#include "Effects/CTeleportEffect.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Effects/EffectView.h"
#include "Framework/Main/GameNodeFactories.h"
#include "Framework/Managers/CCharacterManager.h"
#include "Framework/Player/SDamage.h"
#include "Framework/Props/CPropCharacter.h"
#include "Framework/Util/UtilQueries.h"
#include "GameSchema/fEntityClasses.h"
#include "bDisplay/bTexture.h"
#include "bDisplay/bView.h"
#include "bKernel/bString.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsMatrix.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsScalar.h"
#include "feCore/CFSoundResource.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"
#include "frRuntime/frEffectDraw.h"

CFWorldNode* NodeFactory_CTeleportEffect() { return new ("File", 0, BALLOC_GAME) CTeleportEffect; }

TBRenderStateBlock CTeleportEffect::ms_renderStateBlock;

namespace {

// Lengths of the states in seconds. With a flash time of 0.5 one fade-in round lasts 0.2 + 1.5 +
// 0.2 + 0.5 + 1.5 + 0.8 = 4.7 seconds, and a little more in practice, as each change of state sets
// the timer to 0 and drops the overshoot.
constexpr float kStartDelay = 2.1f;
constexpr float kRiseTime = 0.2f;
constexpr float kBuildTime = 1.5f;
constexpr float kEbbTime = 0.2f;
constexpr float kAfterGlowTime = 1.5f;
constexpr float kPauseTime = 0.8f;
constexpr float kRiseGlow = 0.15f;
constexpr float kBuildGlow = 0.225f;
// Only the default look (this radius, the grey below) makes the teleport sound.
constexpr float kSoundRadius = 300.0f;
constexpr uint8_t kSoundGrey = 127;
constexpr float kSoundNear = 50.0f;
constexpr float kSoundFar = 2000.0f;
constexpr unsigned kSoundFlags = 0xC0000000u;

void Scale(float* out, const float* v, float s)
{
    for (int axis = 0; axis < 3; axis++)
        out[axis] = v[axis] * s;
}

void Cross(float* out, const float* a, const float* b)
{
    // Worked out in locals first, so that out may be the same array as a or b.
    const float x = a[1] * b[2] - a[2] * b[1];
    const float y = a[2] * b[0] - a[0] * b[2];
    const float z = a[0] * b[1] - a[1] * b[0];
    out[0] = x, out[1] = y, out[2] = z;
}

// The vector at the length; a vector of no length stays as it is.
void SetLength(float* v, float length)
{
    // The root is the library's approximation, so the result is only close to the length asked
    // for. The test prevents a division by zero when Cross was given parallel vectors.
    const float squared = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
    if (squared > 0.0f)
        Scale(v, v, length / bmSqrtApprox(squared));
}

// Alpha times a 16.16 multiplier, kept to a byte.
uint8_t ScaledAlpha(int alpha, uint32_t scale)
{
    // 65536 stands for 1: alpha 127 at 32768 gives 63, and 200 at 131072 gives 400, cut to 255.
    // The product needs 64 bits, as a large multiplier would overflow 32.
    const int64_t scaled = (int64_t(std::max(alpha, 0)) * scale) >> 16;
    return uint8_t(std::min<int64_t>(scaled, 255));
}

void SetColour(_TBPrimVertex* quad, const uint8_t* rgb, uint8_t alpha)
{
    for (int i = 0; i < 4; i++) {
        quad[i].colour[0] = rgb[0];
        quad[i].colour[1] = rgb[1];
        quad[i].colour[2] = rgb[2];
        quad[i].colour[3] = alpha;
    }
}

// A camera-facing quad: centre + (up - right), + (up + right), - (up + right),
// - (up - right), with the rectangle's corners; with `half` the first and
// third corners lie on the centre line.
void LayQuad(_TBPrimVertex* quad, const float* centre, const float* up, const float* right, const STeleportRect& rect,
             bool half = false)
{
    const float signsUp[4] = {1.0f, 1.0f, -1.0f, -1.0f};
    const float signsRight[4] = {-1.0f, 1.0f, -1.0f, 1.0f};
    for (int i = 0; i < 4; i++) {
        // With half set, the corners on the minus-right side move to the centre line, so the quad
        // covers one half only. The whole rectangle is still mapped onto it, which is why
        // ProcessProperties halves the flash's width.
        const float r = half && (i == 0 || i == 2) ? 0.0f : signsRight[i];
        for (int axis = 0; axis < 3; axis++)
            quad[i].position[axis] = centre[axis] + signsUp[i] * up[axis] + r * right[axis];
        quad[i].u = i & 1 ? rect.ub : rect.ua;
        quad[i].v = i & 2 ? rect.vb : rect.va;
    }
}

STeleportRect AtlasRect(float u, float v, float w, float h, float width, float height)
{
    // An atlas of no size maps nothing.
    const float x = width > 0.0f ? 1.0f / width : 0.0f, y = height > 0.0f ? 1.0f / height : 0.0f;
    // Texels become fractions of the atlas: u 64 and w 64 in a width of 256 give ua 0.25 and ub
    // 0.5.
    return {u * x, (u + w) * x, v * y, (v + h) * y};
}

}   // namespace

CTeleportEffect::CTeleportEffect()
{
    fEffectFlags |= FEFFECT_LINGER | FEFFECT_IDLE;
    fPollingFlags |= FNODEPOLL_FOREGROUND;
}

CTeleportEffect::~CTeleportEffect()
{
    // The loop belongs to the level world's sound context it was made in: once that world has gone (an
    // effect of another world outliving it), the loop went with it.
    if (m_pLoopSound && m_pLoopSoundContext == CurrentWorldSoundContext())
        m_pLoopSound->Stop();
}

// Null when the node has no class or one of another type, so callers test the result before
// reading a setting.
CECTeleportEffect* CTeleportEffect::Settings() const { return dynamic_cast<CECTeleportEffect*>(fCurrentClass); }

// Has to run before the first Render_Foreground, which binds the shared block.
void CTeleportEffect::GlobalInit() { InitRenderStateBlock(); }

void CTeleportEffect::InitRenderStateBlock()
{
    // The defaults go in first; filled in later they would wipe the three states set below.
    bdInitRenderStateBlock(&ms_renderStateBlock);
    bdSetRenderStateBlockState(&ms_renderStateBlock, BDRENDERSTATE_TEXTUREWRAP, 12, 0);
    bdSetRenderStateBlockState(&ms_renderStateBlock, BDRENDERSTATE_ZWRITE, 0, 0);
    bdSetRenderStateBlockState(&ms_renderStateBlock, BDRENDERSTATE_BLENDMODE, 1, 0);
}

void CTeleportEffect::ProcessProperties()
{
    CECTeleportEffect* const settings = Settings();
    if (!settings)
        return;
    m_colour = uint32_t(settings->fColour[0]) << 24 | uint32_t(settings->fColour[1]) << 16 |
               uint32_t(settings->fColour[2]) << 8 | settings->fColour[3];
    const float width = settings->fTimeline1, height = settings->fTimeline2;
    m_column = AtlasRect(settings->fWindow1Start1, settings->fWindow1Start2, settings->fWindow1Length1,
                         settings->fWindow1Length2, width, height);
    // A flash of no width is as wide as it is high. The class is shared with every node of the same
    // settings (and the shared instance of its kind): the width is the node's, in its flash rectangle.
    const float width2 = float(settings->fWindow2Length1 ? settings->fWindow2Length1 : settings->fWindow2Length2);
    // A flash of 0 by 128 takes a width of 128, and with the half window only 64 of it is mapped.
    const float flashWidth = settings->fHalfWindow ? width2 * 0.5f : width2;
    m_flash = AtlasRect(settings->fWindow2Start1, settings->fWindow2Start2, flashWidth, settings->fWindow2Length2,
                        width, height);
    m_glow = AtlasRect(settings->fWindow3Start1, settings->fWindow3Start2, settings->fWindow3Length,
                       settings->fWindow3Length, width, height);
    // The offset counts in half column widths because the draw multiplies it by the quad's
    // half-width vector. A column of no width gets 0, not a division by zero.
    const float halfColumn = settings->fWindow1Length1 * 0.5f;
    m_anchorOffset = settings->fWindow1Extra && halfColumn > 0.0f
                         ? (float(settings->fWindow1Point) - float(settings->fWindow1Start1)) / halfColumn
                         : 0.0f;
    m_startDelay = settings->fDelayed ? kStartDelay : 0.0f;
}

void CTeleportEffect::PostLoadFixup(CFMode_World* world, int pass)
{
    CFWorldNodeEffect::PostLoadFixup(world, pass);
    if (pass != 0)
        return;
    fCallback = EffectCallback;
    fCallbackData = this;
    FindGround();
    // Forgetting the ground makes the FadeIn or Flash below search again, even for a static node.
    // The search above laid the glow quad before ProcessProperties had filled m_glow; the second
    // one gives it the right texture coordinates.
    m_groundFound = 0;
    m_timer = 0.0f;
    ProcessProperties();
    const CECTeleportEffect* const settings = Settings();
    if (settings && settings->fLoopSound && fTransform) {
        m_pLoopSound = m_sound.CreateSoundPositional(settings->fLoopSound, 0, fTransform, kSoundNear, kSoundFar, 255,
                                                     kSoundFlags, unsigned(-1));
        // Noted together with the sound, because the destructor stops the loop only while this
        // same context is the current one.
        m_pLoopSoundContext = CurrentWorldSoundContext();
    }
    // Only the state: the start that follows (the effect's own at the end of
    // loading, or a copy's) flashes again, and that flash is the one that hurts.
    if (settings && settings->fMode)
        FadeIn();
    else
        Flash(false);
}

void CTeleportEffect::PreShutdown(int pass)
{
    if (m_pLoopSound)
        m_pLoopSound->Stop();
    // Cleared so that neither a further pass nor the destructor touches the sound again.
    m_pLoopSound = nullptr;
    CFWorldNodeEffect::PreShutdown(pass);
}

void CTeleportEffect::Reset()
{
    CFWorldNodeEffect::Reset();
    FindGroundIfMoved();
}

int CTeleportEffect::CalculateBounds()
{
    const CECTeleportEffect* const settings = Settings();
    // A radius of 300 gives -180 to 180 on each axis; without settings the bounds shrink to a
    // point.
    const float h = settings ? 0.6f * settings->fRadius : 0.0f;
    for (int axis = 0; axis < 3; axis++) {
        fBounds.min[axis] = -h;
        fBounds.max[axis] = h;
    }
    fBoundingRadius = h;
    return 1;
}

void CTeleportEffect::FindGroundIfMoved()
{
    // A moving node searches at each call; a static one does so only until a search succeeds.
    if (!m_groundFound || !(fFlags & FWORLDNODE_STATIC))
        FindGround();
}

int CTeleportEffect::FindGround()
{
    if (!fTransform)
        return m_groundResult = 0;
    float from[4];
    std::memcpy(from, fTransform->fPosition, sizeof from);
    m_groundResult = UtilFindGround(m_groundPoint, m_groundNormal, from, fSector);
    if (!m_groundResult)
        return 0;
    // Lifted by one unit, so that the glow does not share a plane with the floor and flicker
    // against it.
    m_groundPoint[1] += 1.0f;
    const CECTeleportEffect* const settings = Settings();
    // Despite its name the flag does not remove the glow: when it is set, Render_Foreground lays
    // the quad itself, along the node's forward direction.
    if (settings && !settings->fNoGroundGlow) {
        const float z[3] = {0.0f, 0.0f, 1.0f};
        float a[3], b[3];
        // Two directions lying in the ground: a normal of (0, 1, 0) gives a = (1, 0, 0) and b =
        // (0, 0, 1). With a radius of 100 each becomes 110 long, a quad 220 on a side. A normal
        // along z makes both zero, and the quad collapses to a point.
        Cross(a, m_groundNormal, z);
        Cross(b, a, m_groundNormal);
        SetLength(a, settings->fRadius * 1.1f);
        SetLength(b, settings->fRadius * 1.1f);
        PlotGroundGlow(b, a);
    }
    // Set on success and not cleared by a later miss, unlike m_groundResult, which holds the
    // latest search. The draw goes by this flag.
    m_groundFound = 1;
    return m_groundResult;
}

void CTeleportEffect::PlotGroundGlow(const float* b, const float* a)
{
    const CECTeleportEffect* const settings = Settings();
    // The shift counts in lengths of b: at 0 the quad spans -b to +b, at 1 it spans 0 to 2b. Only
    // positions and texture coordinates are written here; the colour is set at each draw.
    const float shift = settings ? settings->fGlowCornerOffset : 0.0f;
    const float signsB[4] = {1.0f, 1.0f, -1.0f, -1.0f};
    const float signsA[4] = {-1.0f, 1.0f, -1.0f, 1.0f};
    _TBPrimVertex* const quad = &m_verts[4];
    for (int i = 0; i < 4; i++) {
        for (int axis = 0; axis < 3; axis++)
            quad[i].position[axis] = m_groundPoint[axis] + (signsB[i] + shift) * b[axis] + signsA[i] * a[axis];
        quad[i].u = i < 2 ? m_glow.ub : m_glow.ua;
        quad[i].v = i & 1 ? m_glow.vb : m_glow.va;
    }
}

void CTeleportEffect::FadeIn()
{
    FindGroundIfMoved();
    if (m_pLoopSound) {
        // Stopped before it is started, so that the loop begins afresh with each round.
        m_pLoopSound->Stop();
        m_pLoopSound->Start();
    }
    m_state = TELEPORT_RISING;
    m_glowLevel = 0.0f;
    m_timer = 0.0f;
}

// Taken by the started callback and at the end of the ebb; only the call made while loading passes
// false.
void CTeleportEffect::Flash() { Flash(true); }

void CTeleportEffect::Flash(bool hurt)
{
    // State and timer are set before the transform is tested, so a node without one still goes
    // through its flash.
    m_state = TELEPORT_FLASH;
    m_timer = 0.0f;
    FindGroundIfMoved();
    if (!fTransform)
        return;
    // Read once per flash: if the node turns afterwards, the quads aligned to it keep this
    // direction until the next flash.
    bmQuatToForwardVector(m_forward, fTransform->fOrientation);
    // Only the first dependant is looked at. Its node type is tested first, as the cast below
    // holds only for effects.
    if (CFWorldNodeAdvanced* first = fFirstDependant; first && first->fType == FWORLDNODETYPE_EFFECT) {
        CFEntityClass* entityClass = first->fEntityClass;
        if (entityClass && (entityClass->fId == FENTITYCLASSID_DEFAULTPARTICLESYSTEM ||
                            entityClass->HasParentClass(FENTITYCLASSID_DEFAULTPARTICLESYSTEM)))
            static_cast<CFWorldNodeEffect*>(first)->Restart();
    }
    const CECTeleportEffect* const settings = Settings();
    CCharacterManager* const characters = CCharacterManager::m_pCharacterManager;
    CPropCharacter* const hero = characters ? characters->m_pMainCharacter : nullptr;
    if (!hurt || !settings || !settings->fFlashFlag || !hero || !hero->fTransform)
        return;
    float toHero[3], squared = 0.0f;
    for (int axis = 0; axis < 3; axis++) {
        toHero[axis] = hero->fTransform->fPosition[axis] - fTransform->fPosition[axis];
        squared += toHero[axis] * toHero[axis];
    }
    // Compared as squares, which spares a root. A radius of 300 reaches 330: a hero 329 away is
    // hurt, one at exactly 330 is not.
    const float reach = settings->fRadius * 1.1f;
    if (!(squared < reach * reach))
        return;
    SDamage damage = SDamage::Of(DAMAGEDBY_GAS, fTransform->fPosition, toHero);
    // An effect is no prop: the damage names no source.
    hero->Damage(&damage);
}

void CTeleportEffect::EffectCallback(CFWorldNodeEffect*, void* data, EFEffectCallbackReason reason)
{
    if (reason != FEFFECTCALLBACK_STARTED)
        return;
    auto* const teleport = static_cast<CTeleportEffect*>(data);
    teleport->FindGroundIfMoved();
    const CECTeleportEffect* const settings = teleport->Settings();
    if (!settings)
        return;
    // The match is exact: a radius of 301, or one channel at 128, starts without the sound.
    if (settings->fRadius == kSoundRadius && settings->fColour[0] == kSoundGrey && settings->fColour[1] == kSoundGrey &&
        settings->fColour[2] == kSoundGrey && teleport->fTransform) {
        float at[4];
        std::memcpy(at, teleport->fTransform->fPosition, sizeof at);
        teleport->m_sound.PlaySoundPositional(bkStringCRC("s_ge_teleport.wav", 0), at, kSoundNear, kSoundFar, 255,
                                              kSoundFlags);
    }
    if (settings->fMode)
        teleport->FadeIn();
    else
        teleport->Flash();
}

// Maps a draw of 0 to -1 and one of 32767 to 1.
void CTeleportEffect::Jitter() { m_jitter = float(bmRand()) * 6.103702e-5f - 1.0f; }

void CTeleportEffect::Update()
{
    const float dt = CFSystem::deltaTSeconds;
    if (m_startDelay > 0.0f) {
        // While the delay runs the base Update is not called either. The frame that ends it makes
        // the start itself, then carries on with the normal update.
        m_startDelay -= dt;
        if (m_startDelay > 0.0f)
            return;
        EffectCallback(this, this, FEFFECTCALLBACK_STARTED);
    }
    const CECTeleportEffect* const settings = Settings();
    if ((fEffectFlags & FEFFECT_IDLE) || !settings) {
        CFWorldNodeEffect::Update();
        return;
    }
    const bool fadeIn = settings->fMode != 0;
    // A fade-in teleport needs its own clock, since each state counts from 0. A flash teleport
    // stays in one state and copies the effect's timer every update, so a value written to m_timer
    // elsewhere does not last.
    m_timer = fadeIn ? m_timer + dt : fEffectTimer;
    // Tested ahead of the switch, so the after-glow's first frame already sets its level, at t =
    // 0, before it is drawn.
    if (m_state == TELEPORT_FLASH && m_timer > settings->fFlashTime) {
        if (fadeIn) {
            m_state = TELEPORT_AFTERGLOW;
            m_timer = 0.0f;
        } else {
            fEffectFlags |= FEFFECT_IDLE;
        }
    }
    if (m_state != TELEPORT_AFTERGLOW)
        Jitter();
    const float t = m_timer;
    switch (m_state) {
    case TELEPORT_RISING:
        if (t <= kRiseTime) {
            // Climbs in a straight line: 0.1 seconds in, the level is 0.075.
            m_glowLevel = t / kRiseTime * kRiseGlow;
        } else {
            m_state = TELEPORT_BUILDING;
            m_timer = 0.0f;
        }
        break;
    case TELEPORT_BUILDING:
        if (t <= kBuildTime) {
            const float f = t / kRiseTime;
            m_glowLevel = (1.0f - f) * kRiseGlow + f * kBuildGlow;
        } else {
            m_state = TELEPORT_EBBING;
            m_timer = 0.0f;
        }
        break;
    case TELEPORT_EBBING:
        // Falls in a straight line to 0, passing 0.1125 at 0.1 seconds. Flash then sets both the
        // state and the timer, so nothing else is needed here.
        if (t <= kEbbTime)
            m_glowLevel = (1.0f - t / kEbbTime) * kBuildGlow;
        else
            Flash();
        break;
    case TELEPORT_AFTERGLOW:
        if (t <= kAfterGlowTime) {
            // Eases the level from 1 down to 0.75: halfway, at 0.75 seconds, f is 0.5 and the
            // level 0.8125. The draw scales the flash by it.
            const float f = 1.0f - t / kAfterGlowTime;
            m_glowLevel = 1.0f - (1.0f - f * f) * 0.25f;
        } else {
            m_state = TELEPORT_PAUSE;
            m_timer = 0.0f;
            // Nothing is drawn in the pause. The flag must come back when it ends, or the next
            // round would run unseen.
            fPollingFlags &= ~FNODEPOLL_FOREGROUND;
        }
        break;
    case TELEPORT_PAUSE:
        if (t > kPauseTime) {
            FadeIn();
            fPollingFlags |= FNODEPOLL_FOREGROUND;
        }
        break;
    default:
        break;
    }
    CFWorldNodeEffect::Update();
}

void CTeleportEffect::Render_Foreground(TFRoomViewInfo*)
{
    const CECTeleportEffect* const settings = Settings();
    if ((fEffectFlags & FEFFECT_IDLE) || !settings || !fTransform)
        return;
    const int alpha = settings->fColour[3];
    const float radius = settings->fRadius;
    const float timer = m_timer;
    const bool mirror = settings->fPulseSizing != 0;
    const float* const position = fTransform->fPosition;

    // The phase of the state, and of the flash within it.
    float t = 1.0f, phase;
    // Outside the flash t keeps its 1, so in the after-glow a mirrored flash still passes the t >
    // 0.5 test below and stays at its full phase.
    if (m_state == TELEPORT_FLASH) {
        t = settings->fFlashTime > 0.0f ? timer / settings->fFlashTime : 1.0f;
        phase = mirror && t > 0.5f ? 1.0f - 2.0f * (t - 0.5f) : t;
    } else if (m_state == TELEPORT_AFTERGLOW) {
        phase = 1.0f;
    } else {
        // The jitter makes the column flicker by a fifth either way: at a level of 0.15 the phase
        // lies between 0.036 and 0.054.
        phase = (m_jitter * 0.2f + 1.0f) * 0.3f * m_glowLevel;
    }
    float size = radius * phase;
    int columnAlpha = alpha;
    if (!mirror) {
        // Unmirrored, the column starts at full size and shrinks as the phase grows: a phase of
        // 0.5 leaves a quarter of the radius and three quarters of the alpha.
        const float q = 1.0f - phase;
        size = radius * q * q;
        columnAlpha = int(float(alpha) * (1.0f - phase * phase));
    }

    // The pull along the line of sight, kept in front of the near clip.
    float pull[3] = {}, toNode[3] = {};
    float pullFactor = 1.0f;
    const float pullDistance = settings->fCameraOffset;
    if (pullDistance != 0.0f || settings->fNoGroundGlow) {
        float distance = 0.0f;
        for (int axis = 0; axis < 3; axis++) {
            toNode[axis] = position[axis] - bViewInfo.position[axis];
            distance += toNode[axis] * toNode[axis];
        }
        distance = std::sqrt(distance);
        if (distance > 0.0f)
            Scale(toNode, toNode, 1.0f / distance);
        if (pullDistance != 0.0f && distance > 0.0f) {
            // A negative distance pulls towards the camera, and the limit keeps the centre 10
            // units beyond the near clip. With the node 100 away, nearZ 10 and a setting of -95, c
            // becomes -80 and the centre ends 20 from the camera.
            const float c = std::max(pullDistance, -distance + bViewInfo.nearZ + 10.0f);
            Scale(pull, toNode, c);
            // The new distance over the old one. Sizes multiplied by it look the same on screen:
            // pulled from 200 to 150, a quad is drawn at 0.75 of its size.
            pullFactor = c / distance + 1.0f;
        }
    }
    size *= pullFactor;

    // Unit axes of the quads: the camera's, or turned with the node's forward direction.
    float up[3], right[3];
    std::memcpy(right, EffectCameraAxis(0), sizeof right);
    std::memcpy(up, EffectCameraAxis(1), sizeof up);
    if (settings->fNoGroundGlow) {
        // The up axis stands square to both the line of sight and the node's forward direction,
        // which leaves right as the forward direction seen on screen. Looking straight along it
        // gives zero axes, and the quads vanish.
        Cross(up, toNode, m_forward);
        SetLength(up, 1.0f);
        Cross(right, up, toNode);
        if (m_groundFound) {
            float a[3], b[3];
            // Here b is the forward direction laid flat on the ground, so the shift in
            // PlotGroundGlow slides the glow along it.
            Cross(a, m_groundNormal, m_forward);
            SetLength(a, radius);
            Cross(b, a, m_groundNormal);
            SetLength(b, radius);
            PlotGroundGlow(b, a);
        }
    }
    float centre[3];
    for (int axis = 0; axis < 3; axis++)
        centre[axis] = position[axis] + pull[axis];
    const uint8_t rgb[3] = {settings->fColour[0], settings->fColour[1], settings->fColour[2]};

    // The setting named for the ground glow switches the column; the glow itself depends on
    // m_groundFound.
    const bool columnDrawn = settings->fGroundGlow && m_state != TELEPORT_AFTERGLOW;
    if (columnDrawn) {
        float columnUp[3], columnRight[3], columnCentre[3];
        Scale(columnUp, up, size);
        Scale(columnRight, right, size);
        for (int axis = 0; axis < 3; axis++)
            columnCentre[axis] = centre[axis] + (settings->fWindow1Extra ? columnRight[axis] * m_anchorOffset : 0.0f);
        LayQuad(&m_verts[0], columnCentre, columnUp, columnRight, m_column);
        SetColour(&m_verts[0], rgb, uint8_t(std::clamp(columnAlpha, 0, 255)));
    }

    const bool flashing = m_state == TELEPORT_FLASH || m_state == TELEPORT_AFTERGLOW;
    // A mirrored teleport shows its flash only in the second half, and flashPhase stretches that
    // half to 0 to 1.
    const bool flashDrawn = flashing && settings->fAllLayers && (!mirror || t > 0.5f);
    if (flashDrawn) {
        const float flashPhase = mirror ? 2.0f * (t - 0.5f) : (m_state == TELEPORT_FLASH ? t : 1.0f);
        // Fast at first, slow at the end: a phase of 0.5 already gives 0.75.
        const float e = 1.0f - (1.0f - flashPhase) * (1.0f - flashPhase);
        float k;
        int flashAlpha;
        if (!settings->fMode) {
            // Without fMode the flash grows to 1.6 times the radius while its alpha falls to 0, so
            // it is gone when the effect goes idle.
            k = pullFactor * e * radius * 1.6f;
            flashAlpha = alpha - int(float(alpha) * (mirror ? e : flashPhase));
        } else {
            // With fMode the size stops at the radius and the alpha holds at 127 until the
            // after-glow, where it falls with the square: halfway through, 31 is left.
            k = std::min(radius, pullFactor * e * radius);
            if (m_state == TELEPORT_AFTERGLOW) {
                const float fade = 1.0f - timer / kAfterGlowTime;
                k *= m_glowLevel;
                flashAlpha = int(fade * fade * 127.0f);
            } else {
                flashAlpha = 127;
            }
        }
        float flashUp[3], flashRight[3];
        Scale(flashUp, up, k);
        Scale(flashRight, right, k);
        LayQuad(&m_verts[8], centre, flashUp, flashRight, m_flash, settings->fHalfWindow != 0);
        SetColour(&m_verts[8], rgb, ScaledAlpha(flashAlpha, settings->fAlphaFactor2));
    }

    const bool glowSent = m_groundFound || flashDrawn;
    if (m_groundFound) {
        float glowAlpha;
        if (m_state == TELEPORT_AFTERGLOW) {
            const float fade = 1.0f - timer / kAfterGlowTime;
            glowAlpha = float(alpha) * fade * fade;
        } else {
            glowAlpha = float(alpha) * (mirror ? phase : 1.0f - phase);
        }
        SetColour(&m_verts[4], rgb, ScaledAlpha(int(glowAlpha), settings->fAlphaFactor1));
    } else if (flashDrawn) {
        // Sent all clear, so that the quads drawn stay one run.
        const uint8_t none[3] = {};
        SetColour(&m_verts[4], none, 0);
    }

    // One draw call needs neighbouring vertices. Column and flash together send 0 to 12, with the
    // glow's slot between them; the glow alone sends 4 to 8. With nothing to draw, first is 8 and
    // end 0, and the test below returns.
    const int first = columnDrawn ? 0 : glowSent ? 4 : 8;
    const int end = flashDrawn ? 12 : glowSent ? 8 : columnDrawn ? 4 : 0;
    if (end <= first)
        return;
    bdSetProjectionMode(BDPROJECTION_PERSPECTIVE, 0);
    // The vertices are in world space already, so no object transform may be added.
    bdSetObjectMatrix(bIdentityMatrix);
    bdSetTexture(0, frEffectTexture(settings->fTexture));
    bdSetRenderStateBlock(&ms_renderStateBlock);
    bdDrawPrimitive(BDPRIMTYPE_QUADLIST, &m_verts[first], end - first);
    // Set back to 0, so that the block's blend mode does not carry over to later drawing.
    bdSetRenderState(BDRENDERSTATE_BLENDMODE, 0, 0);
    bdSetRenderState(BDRENDERSTATE_ZCOMPARE, 3, 0);
}
