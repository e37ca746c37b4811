// The spectral portal's class-wide vortex, fix-up, opening and closing,
// vortex slots, tunnel queries and checkpoint record.
#include "Effects/CPortalEffect.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Characters/CPropGulpo.h"
#include "Enemies/CSpectralHunter.h"
#include "Framework/Main/GameNodeFactories.h"
#include "Framework/Managers/CCharacterManager.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Player/DebugMessage.h"
#include "Framework/Props/CPropCharacter.h"
#include "Framework/Util/UtilDraw.h"
#include "Framework/Util/UtilMaths.h"
#include "Framework/Util/UtilQueries.h"
#include "Framework/Util/UtilStream.h"
#include "GameSchema/fEntityClasses.h"
#include "bDisplay/bRenderTarget.h"
#include "bDisplay/bVertexBuffer.h"
#include "bKernel/bString.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsMatrix.h"
#include "bMaths/bMathsScalar.h"
#include "feCore/CFSoundResource.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldNodeSpline.h"

CFWorldNode* NodeFactory_CPortalEffect() { return new ("File", 0, BALLOC_GAME) CPortalEffect; }

// Filled by position, so the values must keep the order of the struct's fields.
const SPortalGlobalSettings CPortalEffect::ms_globalSettings = {
    0.0f, 11.0f, 5.22f, -0.66f, 1.5f, 0.18f, 0.21f, 0.0f, 1.0f, -0.84f, 127, 0.07f, 0.02f, 0, 0, 0, 1, 1, 0,
};
// x and y lie across the tunnel and z runs along it, with 0 at the mouth; the fourth float holds
// the bits of an integer weight, not a number to calculate with. The table is shared by all
// portals and stays zero until PrecalculateVortex runs.
float CPortalEffect::ms_sourceVertPositions[PORTAL_VORTEX_VERTICES][4];
float CPortalEffect::ms_sourceVertUs[PORTAL_VORTEX_PAIRS];
_TBRenderTarget* CPortalEffect::ms_pOffscreenRenderTarget = nullptr;
int32_t CPortalEffect::ms_offscreenRenderTargetInfo[4];
int32_t CPortalEffect::ms_viewportInfoCopy[4];

namespace {

constexpr float kPortalTwoPi = 6.2831855f;
// The opening's curve: the flash rises, then dies while the disc opens.
constexpr float kFlashRise = 0.15f;
// Tied to Ramp: the disc starts at 0.15 and opens at 4 per second, so (0.4 - 0.15) * 4 = 1 at this
// time. Changing one of the three numbers alone makes the disc jump at the end.
constexpr float kOpenTime = 0.4f;
constexpr float kPortalSoundNear = 300.0f;
constexpr float kPortalSoundFar = 4000.0f;
constexpr unsigned kLoopSoundFlags = 0xC8000000u;
constexpr unsigned kOneShotFlags = 0xC0000000u;
// The hum's pitch falls to half between these distances from the portal.
constexpr float kPitchNear = 200.0f;
constexpr float kPitchFar = 4000.0f;
constexpr uint32_t kFixingUp = 0x00100000u;
constexpr int kAvoidanceAreaSplineClass = 166;
// The weight of a vertex of the unit vortex: 1 at the far end, 0 at the mouth, in 16.16.
int32_t VortexWeight(float a)
{
    // An a of 0.5 gives 0.25 * 65536 = 16384.
    return std::clamp(int32_t(a * a * 65536.0f), 0, 65536);
}

// Copies the integer's bits into the float slot unconverted; VertexWeight must read them back the
// same way.
void StoreWeight(float* vertex, int32_t weight) { std::memcpy(&vertex[3], &weight, sizeof weight); }

}   // namespace

int32_t CPortalEffect::VertexWeight(int vertex)
{
    int32_t weight;
    std::memcpy(&weight, &CPortalEffect::ms_sourceVertPositions[vertex][3], sizeof weight);
    return weight;
}

CPortalEffect::CPortalEffect()
{
    fPollingFlags |= FNODEPOLL_FOREGROUND;
    fEffectFlags |= FEFFECT_LINGER;
    bmMatScale(m_portalMatrix, 1.0f, 1.0f, 1.0f);
}

CPortalEffect::~CPortalEffect()
{
    // The loop belongs to the level world's sound context it was made in: once that world has gone (an
    // effect of another world outliving it), the loop went with it.
    if (m_pLoopSound && m_pLoopSoundContext == CurrentWorldSoundContext())
        m_pLoopSound->Stop();
    if (m_pOpeningVB)
        bdVertexBufferDestroy(m_pOpeningVB);
}

CECPortalEffect* CPortalEffect::Settings() const { return dynamic_cast<CECPortalEffect*>(fCurrentClass); }

// Builds a spiral strip of six turns as vertex pairs, with t going from 0 at the tip to 1 at i =
// 126. The two vertices of a pair share an angle, but the second trails by 1/6 in t, which is one
// full turn.
void CPortalEffect::PrecalculateVortex()
{
    for (int i = 0; i < PORTAL_VORTEX_VERTICES; i += 2) {
        const float t = float(i) / 126.0f;
        const float angle = std::fmod(t * 6.0f * kPortalTwoPi, kPortalTwoPi);
        const float s = std::sin(angle), c = std::cos(angle);
        const float a = 1.0f - t;
        // z1 is 1 at the tip (a = 1) and 0 at a = 1/6. Past that it goes negative, down to -0.2 at
        // a = 0, so the radius grows to 1.2 while the stored z is held at 0: a flat rim around the
        // mouth.
        const float z1 = (a - 1.0f / 6.0f) / (5.0f / 6.0f);
        float* first = ms_sourceVertPositions[i];
        first[0] = s * (1.0f - z1);
        first[1] = c * (1.0f - z1);
        first[2] = std::max(z1, 0.0f);
        StoreWeight(first, VortexWeight(a));
        const float a2 = 1.0f - std::max(t - 1.0f / 6.0f, 0.0f);
        // The added 0.18333334 puts this edge 0.22 deeper than the first edge was one turn
        // earlier, so neighbouring turns overlap. At the tip z2 is 1.22, and r2 is held at 0
        // instead of going negative.
        const float z2 = (a2 - 1.0f / 6.0f + 0.18333334f) / (5.0f / 6.0f);
        const float r2 = std::max(1.0f - z2, 0.0f);
        float* second = ms_sourceVertPositions[i + 1];
        second[0] = s * r2;
        second[1] = c * r2;
        second[2] = z2;
        StoreWeight(second, VortexWeight(a2));
        const float rise = 1.0f - a * a, t2 = t * t;
        // Runs from 0 at the tip to the whole span at the mouth; at t = 0.5 it is 0.75 * 0.2 +
        // 0.0625 * 0.8 = 0.2 of the span.
        ms_sourceVertUs[i / 2] = (rise * 0.2f + t2 * t2 * 0.8f) * ms_globalSettings.vortexTextureSpan;
    }
}

void CPortalEffect::GlobalInit()
{
    PrecalculateVortex();
    if (!ms_pOffscreenRenderTarget)
        TakeRenderTarget(bdCreateRenderTarget(256, 256, 16, 16, BDRENDERTARGET_NOFILTER));
}

void CPortalEffect::TakeRenderTarget(_TBRenderTarget* target)
{
    ms_pOffscreenRenderTarget = target;
    std::memset(ms_offscreenRenderTargetInfo, 0, sizeof ms_offscreenRenderTargetInfo);
    if (!target) {
        FatalError("Spectral Portal Effect failed to create its render target");
        // Nothing to ask about: the info stays zero and the vortex is drawn directly.
        return;
    }
    int32_t* info = ms_offscreenRenderTargetInfo;
    bdGetRenderTargetInfo(target, &info[0], &info[1], &info[2], &info[3]);
}

void CPortalEffect::GlobalShutdown()
{
    if (ms_pOffscreenRenderTarget)
        bdDeleteRenderTarget(ms_pOffscreenRenderTarget);
    ms_pOffscreenRenderTarget = nullptr;
}

void CPortalEffect::PostLoadFixup(CFMode_World* world, int pass)
{
    CEffect::PostLoadFixup(world, pass);
    if (pass != 0)
        return;
    fFlags &= ~kFixingUp;
    fCallback = EffectCallback;
    fCallbackData = nullptr;
    if (fTransform)
        fTransform->GetMatrixNoScale(m_portalMatrix);
    m_openingRebuildCount = 1;
    // The portal's centre and the points one unit along its first two axes fix the plane of the
    // disc.
    float a[3], b[3];
    for (int axis = 0; axis < 3; axis++) {
        a[axis] = m_portalMatrix[3][axis] + m_portalMatrix[0][axis];
        b[axis] = m_portalMatrix[3][axis] + m_portalMatrix[1][axis];
    }
    UtilFindPlane(m_portalPlane, m_portalMatrix[3], a, b);

    // One draw a statement: the order of the draws is the node's look.
    const float u1 = float(bmRand()) / 32767.0f;
    m_openingTextureAngle = u1 * kPortalTwoPi;
    const float u2 = float(bmRand()) / 32767.0f;
    m_rimPhase = u2 * kPortalTwoPi;
    const float u3 = float(bmRand()) / 32767.0f;
    m_noiseOffsetX = u3 * 4.0f;
    const float u4 = float(bmRand()) / 32767.0f;
    m_noiseOffsetY = u4 * 4.0f;
    const float u5 = float(bmRand()) / 32767.0f;
    m_noisePhase = u5 * 4.0f;

    const CECPortalEffect* const settings = Settings();
    const float portalSize = settings ? settings->fPortalSize : 0.0f;
    float scale = 1.0f;
    if (fTransform) {
        // The larger scale is used on both axes to keep the disc round: scales of 1 and 1.5 both
        // become 1.5, and a portal size of 100 then gives an m_size of 150.
        scale = std::max(fTransform->fScale[0], fTransform->fScale[1]);
        fTransform->fScale[0] = fTransform->fScale[1] = scale;
    }
    m_size = portalSize * scale;
    fBounds.min[0] = fBounds.min[1] = -portalSize;
    fBounds.max[0] = fBounds.max[1] = portalSize;
    fBounds.min[2] = fBounds.max[2] = 0.0f;

    std::fill(std::begin(m_pVortexSlots), std::end(m_pVortexSlots), nullptr);
    m_occupiedSlots = 0;
    m_vortexScroll = float(bmRand()) / 32767.0f;

    if (fFlags & FWORLDNODE_ENABLED) {
        m_openness = 1.0f;
    } else {
        m_openness = 0.0f;
        fEffectFlags |= FEFFECT_IDLE;
    }
    m_opening = 0;
    m_flash = 0.0f;
    m_timer = 0.0f;

    CreateLoopSound();
    m_cameraInFront = 0;
    m_screenSize = 0.0f;
    ReceiveZizidedoUpdate();
    fFlags |= kFixingUp;
}

// Does nothing once a loop exists, so the fix-up and the end of an opening can both call it. The
// context is kept for the destructor, which stops the loop only while that context is still the
// current one.
void CPortalEffect::CreateLoopSound()
{
    if (!m_pLoopSound && fTransform) {
        m_pLoopSound = m_sound.CreateSoundPositional(bkStringCRC("ge_spectral_portal_loop.wav", 0), 0, fTransform,
                                                     kPortalSoundNear, kPortalSoundFar, 255, kLoopSoundFlags, unsigned(-1));
        m_pLoopSoundContext = CurrentWorldSoundContext();
    }
}

TFColour* CPortalEffect::ReceiveZizidedoUpdate()
{
    if (const CECPortalEffect* settings = Settings())
        m_mouthColour = {settings->fMouthColour[0], settings->fMouthColour[1], settings->fMouthColour[2],
                         settings->fMouthColour[3]};
    UtilDeWysiwygAdditiveColour(&m_mouthColour);
    return &m_mouthColour;
}

// Only sets the starting point of a change; Update then moves m_timer, and Ramp turns it into the
// flash and the openness. The hum is silenced for both changes, and Update starts it again when
// the opening is complete.
void CPortalEffect::EffectCallback(CFWorldNodeEffect* node, void*, EFEffectCallbackReason reason)
{
    auto* const portal = static_cast<CPortalEffect*>(node);
    float at[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    std::memcpy(at, portal->m_portalMatrix[3], 3 * sizeof(float));
    if (reason == FEFFECTCALLBACK_STARTED) {
        portal->m_opening = 1;
        portal->m_timer = 0.0f;
        if (portal->m_pLoopSound)
            portal->m_pLoopSound->Stop();
        portal->m_sound.PlaySoundPositional(bkStringCRC("s_ge_spect_port_start.wav", 0), at, kPortalSoundNear, kPortalSoundFar,
                                            255, kOneShotFlags);
    } else if (reason == FEFFECTCALLBACK_STOPPING) {
        // Switched off while still opening, it closes from fully open rather
        // than going on to open while it stops.
        portal->m_opening = 0;
        // Update counts down from here, so the closing runs the opening's curve backwards.
        portal->m_timer = kOpenTime;
        portal->m_sound.PlaySoundPositional(bkStringCRC("s_spect_port_end.wav", 0), at, kPortalSoundNear, kPortalSoundFar, 255,
                                            kOneShotFlags);
        if (portal->m_pLoopSound)
            portal->m_pLoopSound->Stop();
        CMode_Game* const game = CMode_Game::m_pModeGame;
        CCharacterManager* const characters = CCharacterManager::m_pCharacterManager;
        auto* const hero =
            game && game->m_pLevelWorld && characters ? dynamic_cast<CPropGulpo*>(characters->m_pMainCharacter) : nullptr;
        if (hero && hero->m_pillType == 0)
            hero->PillExpired();
    }
}

// Works in both directions, as it depends on m_timer alone. At 0.1 the flash is 0.67 and the disc
// closed; at 0.2 the flash is 0.67 again and the openness 0.2; at 0.3 the flash is gone and the
// openness is 0.6.
void CPortalEffect::Ramp()
{
    const float t = m_timer;
    if (t <= kFlashRise) {
        m_flash = t / kFlashRise;
        m_openness = 0.0f;
        return;
    }
    m_openness = (t - kFlashRise) * 4.0f;
    m_flash = t <= 2.0f * kFlashRise ? 1.0f - (t - kFlashRise) / kFlashRise : 0.0f;
}

void CPortalEffect::Update()
{
    const CECPortalEffect* const settings = Settings();
    const float dt = CFSystem::deltaTSeconds;
    const float d = dt * (settings ? settings->fAnimSpeed : 1.0f);
    const SPortalGlobalSettings& g = ms_globalSettings;

    m_openingTextureAngle += d * g.openingRotationSpeed;
    m_rimPhase += d * g.openingRotationSpeed * 0.5f;
    if (m_rimPhase > kPortalTwoPi)
        m_rimPhase -= kPortalTwoPi;
    else if (m_rimPhase < -kPortalTwoPi)
        m_rimPhase += kPortalTwoPi;
    m_rimTextureOffset = m_rimPhase / kPortalTwoPi * 3.0f;
    m_vortexScroll += d * g.vortexScrollSpeed;
    if (std::fabs(m_vortexScroll) > g.vortexTextureSpan)
        m_vortexScroll -= m_vortexScroll / g.vortexTextureSpan;
    m_noisePhase += d * g.noisePhaseSpeed;

    const bool stopping = fEffectFlags & FEFFECT_STOPPING;
    if (m_opening) {
        if (m_timer > kOpenTime) {
            m_opening = 0;
            m_openness = 1.0f;
            m_flash = 0.0f;
            // A level read before its sound context was current gets its hum now.
            CreateLoopSound();
            if (m_pLoopSound)
                m_pLoopSound->Start();
        } else {
            Ramp();
        }
    } else if (stopping) {
        if (m_timer < 0.0f) {
            m_flash = 0.0f;
            fEffectFlags |= FEFFECT_IDLE;
            m_openness = 0.0f;
            if (m_pLoopSound)
                m_pLoopSound->Stop();
        } else {
            Ramp();
        }
    }
    // The timer moves after Ramp has used it, so an opening shows its first frame at 0.
    if (m_opening)
        m_timer += dt;
    else if (stopping)
        m_timer -= dt;

    CEffect::Update();
    // The base update can delete this node, so no member may be touched before this test.
    if (CFWorldNodeEffect::deleted)
        return;

    CPropCharacter* const character = CCharacterManager::CurrentCharacter();
    if (!m_pLoopSound || !m_pLoopSound->IsActive() || m_pLoopSound->fVoice < 0 || !character ||
        !character->fTransform)
        return;
    float squared = 0.0f;
    for (int axis = 0; axis < 3; axis++) {
        const float delta = character->fTransform->fPosition[axis] - m_portalMatrix[3][axis];
        squared += delta * delta;
    }
    float factor = 1.0f;
    // Squared distances are enough for the outer cases. At 2100 units the factor is 1 - 1900 /
    // 3800 * 0.5 = 0.75.
    if (squared > kPitchFar * kPitchFar)
        factor = 0.5f;
    else if (squared >= kPitchNear * kPitchNear)
        factor = 1.0f - (std::sqrt(squared) - kPitchNear) / (kPitchFar - kPitchNear) * 0.5f;
    m_sound.SetPitch(m_pLoopSound, factor);
}

// Takes the free slot with the highest index and returns 0 when all are taken. m_occupiedSlots has
// to change together with the slots.
int CPortalEffect::AddEnemyToVortex(CSpectralHunter* hunter)
{
    for (int slot = PORTAL_SLOTS - 1; slot >= 0; slot--)
        if (!m_pVortexSlots[slot]) {
            m_pVortexSlots[slot] = hunter;
            m_occupiedSlots++;
            return 1;
        }
    return 0;
}

int CPortalEffect::RemoveEnemyFromVortex(CSpectralHunter* hunter)
{
    for (CSpectralHunter*& slot : m_pVortexSlots)
        if (slot && slot == hunter) {
            slot = nullptr;
            m_occupiedSlots--;
            return 1;
        }
    return 0;
}

// Bends a point given in the portal's own space. f is 0 at the mouth, where the amplitude is 0
// too, so the tunnel stays joined to the disc; at f = 0.5 the bracket gives 0.325 + 0.35 = 0.675.
// The length comes from the tip of the vortex table, so before PrecalculateVortex has run it is 0
// and the point is left alone.
void CPortalEffect::ApplyVortexCurve(float* p)
{
    const SPortalGlobalSettings& g = ms_globalSettings;
    const float length = ms_sourceVertPositions[0][2] * m_size * g.tunnelLengthFactor;
    if (length == 0.0f)
        return;
    const float f = p[2] / length;
    const float amplitude = (f * 0.65f + std::sin(f * BM_PI) * 0.35f) * g.curveAmplitude * m_size;
    const float n = f * g.noiseScale + m_noisePhase;
    CMode_Game* const game = CMode_Game::m_pModeGame;
    if (!game)
        return;
    p[0] += game->m_noise.Noise((n + m_noiseOffsetX) / g.noiseScale) * amplitude;
    p[1] += game->m_noise.Noise((n + m_noiseOffsetY) / g.noiseScale) * amplitude;
}

void CPortalEffect::TunnelPoint(float* out, float z)
{
    float p[4] = {0.0f, 0.0f, z, 1.0f};
    ApplyVortexCurve(p);
    // The bend is worked out in portal space and must come before the change to world space.
    bmMatMultiplyVector2(out, m_portalMatrix, p);
}

void CPortalEffect::GetSpawnPosition(float* out)
{
    TunnelPoint(out, ms_globalSettings.tunnelLengthFactor * m_size);
}

void CPortalEffect::GetTunnelPosition(float* out, float progress, float margin, int* inTunnel, int* throughMouth)
{
    // Progress 0 is the far end, 1 the mouth, and more than 1 lies outside. With a tunnel of 1000
    // and a margin of 50, progress 0.9 gives z 100, in the tunnel; 0.98 gives 20, neither; 1.1
    // gives -100, through the mouth.
    const float z = ms_globalSettings.tunnelLengthFactor * m_size * (1.0f - progress);
    *inTunnel = z >= margin;
    *throughMouth = !*inTunnel && z < -margin;
    TunnelPoint(out, z);
    if (!*throughMouth)
        return;
    // The nearest ancestor of that class decides, and the search ends there; with none, the result
    // taken from z stands.
    for (CFWorldNode* node = fParent; node; node = node->fParent) {
        CFEntityClass* const entityClass = node->fEntityClass;
        if (!entityClass || entityClass->fId != kAvoidanceAreaSplineClass)
            continue;
        // Out through the mouth only onto the ground the outline keeps.
        float ahead[4];
        TunnelPoint(ahead, z + 50.0f);
        if (auto* spline = dynamic_cast<CFWorldNodeSpline*>(node); spline && !IsPointWithinSpline2D_Fast(ahead, spline))
            *throughMouth = 0;
        return;
    }
}

int CPortalEffect::SaveNode(char** cursor)
{
    // A portal that is closing is saved as off, even if its enabled flag is still set.
    const int on = fEffectFlags & FEFFECT_STOPPING ? 0 : (fFlags & FWORLDNODE_ENABLED ? 1 : 0);
    UtilWriteInt(cursor, on);
    return 1;
}

void CPortalEffect::LoadNode(char** cursor)
{
    int on = 0;
    UtilReadInt(cursor, &on);
    if (on == 1) {
        fEffectFlags |= FEFFECT_IDLE;
        SwitchOn();
        return;
    }
    fEffectFlags &= ~(FEFFECT_STOPPING | FEFFECT_IDLE);
    SwitchOff();
    // The same pair of flags that a portal has once Update has finished closing it.
    fEffectFlags |= FEFFECT_STOPPING | FEFFECT_IDLE;
}
