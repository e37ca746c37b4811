// The explosion effect's class-wide set-up, fix-up, explosion and update.
#include "Effects/CExplosionEffect.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "Cameras/FP_CCameraManager.h"
#include "Effects/CFireEffect.h"
#include "Effects/EffectView.h"
#include "Framework/Main/GameNodeFactories.h"
#include "Framework/Modes/CGameMode_World.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Player/Rumble.h"
#include "Framework/Util/CLoopArray.h"
#include "Framework/Util/MoveObjectToSector.h"
#include "Framework/Util/UtilQueries.h"
#include "GameSchema/fEntityClasses.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsMatrix.h"
#include "bMaths/bMathsScalar.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"

CFWorldNode* NodeFactory_CExplosionEffect() { return new ("File", 0, BALLOC_GAME) CExplosionEffect; }

TBRenderStateBlock CExplosionEffect::ms_initialRenderStateBlock;
// Pointers to fire nodes found in the level. The class owns the array but not the fires.
CLoopArray* CExplosionEffect::ms_pFireEffects = nullptr;

namespace {

// A draw of the shared generator in [0, 32767].
float Draw() { return float(bmRand()); }

}   // namespace

// The particle arrays start null with counts of 0, so the loops over them do nothing until
// PostLoadFixup has read the settings and allocated them.
CExplosionEffect::CExplosionEffect()
    : m_boundsMin{}, m_boundsMax{}, m_pFireballs(nullptr), m_fresh(1), m_updated(0), m_riseSpeed(0.0f),
      m_pStreaks(nullptr), m_localCentre{0.0f, 0.0f, 0.0f, 1.0f}, m_worldCentre{}, m_scaleMatrix{},
      m_inverseScaleMatrix{}, m_effectPosition{0.0f, 0.0f, 0.0f, 1.0f}, m_firstFrame(0), m_ready(0),
      m_previousNear(0.0f), m_previousFar(0.0f), m_groundPoint{}, m_groundNormal{}, m_groundGlow(0),
      m_pFire(nullptr), m_viewPosition{}, m_timeScale(1.0f), m_boundsRadius(0.0f), m_time(0.0f), m_frameTime(0.0f),
      m_size(0.0f), m_streaksActive(0), m_projectedSize(0.0f), m_groundGlowQuad{}, m_fireballCount(0), m_streakCount(0),
      m_pVertices(nullptr), m_explodedAtReset(0)
{
    fEffectFlags |= FEFFECT_LINGER;
    fPollingFlags |= 0x08000000u;
    bmMatScale(m_scaleMatrix, 1.0f, 1.0f, 1.0f);
    bmMatScale(m_inverseScaleMatrix, 1.0f, 1.0f, 1.0f);
}

CExplosionEffect::~CExplosionEffect()
{
    delete[] m_pFireballs;
    delete[] m_pStreaks;
    delete[] m_pVertices;
}

// Null when the current class is of another kind. Callers test for that and fall back: no
// fireballs, no streaks and a radius of 500.
CECExplosionEffect* CExplosionEffect::Settings() const { return dynamic_cast<CECExplosionEffect*>(fCurrentClass); }

void CExplosionEffect::InitRenderStateBlock()
{
    bdInitRenderStateBlock(&ms_initialRenderStateBlock);
    bdSetRenderStateBlockState(&ms_initialRenderStateBlock, BDRENDERSTATE_TEXTUREWRAP, 12, 0);
    bdSetRenderStateBlockState(&ms_initialRenderStateBlock, BDRENDERSTATE_ZWRITE, 0, 0);
}

void CExplosionEffect::GlobalInit()
{
    InitRenderStateBlock();
    // Frees an array left by an earlier call, so a repeated set-up does not leak; deleting null
    // does nothing.
    delete ms_pFireEffects;
    ms_pFireEffects = new ("File", 0, BALLOC_GAME)
        CLoopArray(uint8_t(sizeof(CFireEffect*)), EXPLOSIONEFFECT_FIRES, "CExplosionEffect fires");
}

void CExplosionEffect::GlobalInitAtLevelStart()
{
    CGameMode_World* const level = CGameMode_World::Current();
    if (!level || !ms_pFireEffects)
        return;
    for (int i = 0; i < EXPLOSIONEFFECT_FIRES; i++) {
        char name[32];
        // Looks up gw_ExplosionFire_0, gw_ExplosionFire_1 and so on. A name the level lacks, or a
        // node of another type, is stored as null, and LightGroundFire skips it.
        std::snprintf(name, sizeof name, "gw_ExplosionFire_%d", i);
        auto* entry = static_cast<CFireEffect**>(ms_pFireEffects->GetNew(1));
        if (entry)
            *entry = dynamic_cast<CFireEffect*>(level->FindNode(name, nullptr, 0));
    }
}

void CExplosionEffect::GlobalShutdown()
{
    delete ms_pFireEffects;
    ms_pFireEffects = nullptr;
}

// Together with Reset this gives one burst per start. An enabled node explodes in Reset, and the
// callback then only clears the mark; a node disabled at that time leaves the mark at 0 and
// explodes here.
void CExplosionEffect::EffectCallback(CFWorldNodeEffect* node, void*, EFEffectCallbackReason reason)
{
    if (reason != FEFFECTCALLBACK_STARTED)
        return;
    // A start resets the node first, and that reset has exploded it already.
    auto* const effect = static_cast<CExplosionEffect*>(node);
    if (!effect->m_explodedAtReset)
        effect->Explode();
    effect->m_explodedAtReset = 0;
}

void CExplosionEffect::PostLoadFixup(CFMode_World* world, int pass)
{
    CFWorldNodeEffect::PostLoadFixup(world, pass);
    // The arrays are sized once, on the first fix-up pass; later passes would throw away particles
    // already drawn.
    if (pass != fFirstFixupPassNumber)
        return;
    fCallback = EffectCallback;
    fCallbackData = nullptr;
    CECExplosionEffect* const settings = Settings();
    // Missing settings or a negative count become 0, which keeps the array pointers null below.
    m_fireballCount = settings && settings->fFireballs > 0 ? settings->fFireballs : 0;
    m_streakCount = settings && settings->fStreakers > 0 ? settings->fStreakers : 0;
    delete[] m_pFireballs;
    delete[] m_pStreaks;
    delete[] m_pVertices;
    m_pFireballs = m_fireballCount ? new ("File", 0, BALLOC_GAME) SExplosionFireball[m_fireballCount]() : nullptr;
    m_pStreaks = m_streakCount ? new ("File", 0, BALLOC_GAME) SExplosionStreak[m_streakCount]() : nullptr;
    // Four vertices per fireball: 20 fireballs need 80.
    m_pVertices = m_fireballCount ? new ("File", 0, BALLOC_GAME) _TBPrimVertex[m_fireballCount * 4]() : nullptr;
    ProcessProperties();
}

// Turns the radius and the node's largest scale axis into one factor for both length and time.
// Radius 500 at scale 2 gives size 1000 and factor 2: the matrix doubles all distances, and Update
// halves the clock, so the burst lasts twice as long.
void CExplosionEffect::ProcessProperties()
{
    InitialiseParticles();
    CECExplosionEffect* const settings = Settings();
    float largest = 1.0f;
    if (fTransform)
        largest = std::fmax(fTransform->fScale[0], std::fmax(fTransform->fScale[1], fTransform->fScale[2]));
    m_size = largest * (settings ? settings->fRadius : 500.0f);
    m_timeScale = m_size / 500.0f;
    bmMatScale(m_scaleMatrix, m_timeScale, m_timeScale, m_timeScale);
    m_streaksActive = 0;
}

void CExplosionEffect::InitialiseParticles()
{
    for (int i = m_fireballCount - 1; i >= 0; i--) {
        SExplosionFireball& ball = m_pFireballs[i];
        // All four draws are taken in a fixed order. The last spreads the size by 30 percent
        // either way, from 315 to 585; the third delays a ball's appearance by up to 0.18.
        const float u1 = Draw(), u2 = Draw(), u3 = Draw(), u4 = Draw();
        ball.radialSpeed = 150.0f;
        ball.size = ball.targetSize = (1.0f + (u4 / 16383.5f - 1.0f) * 0.3f) * 450.0f;
        ball.textureAngle = u1 / 32767.0f * BM_TWOPI;
        ball.polarAngle = u2 / 32767.0f * BM_TWOPI;
        ball.startTime = u3 / 32767.0f * 0.18f;
    }
    // Marks the values as not yet used, so the next Explode takes them instead of drawing again.
    m_fresh = 1;
}

void CExplosionEffect::Reset()
{
    CFWorldNodeEffect::Reset();
    // The mark is set before Explode and read later by EffectCallback, so a start that comes
    // through here does not explode twice.
    m_explodedAtReset = (fFlags & FWORLDNODE_ENABLED) != 0;
    if (m_explodedAtReset)
        Explode();
}

// Begins a burst: renews the particles, looks for ground for glow and fire, sends rumble and
// shake, then fixes the burst's place in the matrices. The place is taken once here, so moving the
// node afterwards does not move the running burst.
void CExplosionEffect::Explode()
{
    CECExplosionEffect* const settings = Settings();
    if (!m_fresh)
        InitialiseParticles();
    for (int i = 0; i < m_fireballCount; i++) {
        SExplosionFireball& ball = m_pFireballs[i];
        ball.drift[0] = ball.drift[1] = ball.drift[2] = 0.0f;
        ball.drift[3] = 1.0f;
        ball.azimuth = bmRandf() * BM_TWOPI;
        // Rounding can bring the product up to a full turn; this keeps the angle below it.
        if (ball.azimuth >= BM_TWOPI)
            ball.azimuth = 0.0f;
        ball.spin = Draw() - Draw();   // spent as the draws are; never read
    }
    for (int i = 0; i < m_streakCount; i++) {
        SExplosionStreak& streak = m_pStreaks[i];
        // Elevation runs from level to straight up, so streaks leave over the upper half only. At
        // 30 degrees the vertical part of the direction is 0.5; the heading then turns it about
        // the vertical axis.
        const float elevation = bmRandf() * BM_PI * 0.5f;
        const float heading = bmRandf() * BM_TWOPI;
        const TBVector up = {0.0f, std::sin(elevation), std::cos(elevation), 0.0f};
        bmVectorRotateY(streak.direction, up, heading);
        streak.delay = (1.0f - bmRandf()) * 0.15f;
        streak.life = 1.0f;
        streak.lifetime = 1.0f + 0.4f * bmRandf();
        // From 600 to 960 units. At 5000 units a second the longest is out after 0.192, well
        // inside the shortest lifetime of 1, so there is time left to fade.
        streak.maxLength = (1.0f + 0.6f * bmRandf()) * 600.0f;
        streak.length = 0.0f;
        for (int axis = 0; axis < 4; axis++) {
            streak.velocity[axis] = streak.direction[axis] * 5000.0f;
            streak.streakDirection[axis] = streak.direction[axis];
            // A streak starts 75 units from the centre, not at it; its origin stays there while
            // the head runs out.
            streak.origin[axis] = streak.position[axis] = streak.head[axis] = streak.direction[axis] * 75.0f;
        }
    }
    m_groundGlow = 0;
    // Forgets the previous burst's fire without switching it off; that fire burns on for its own
    // duration.
    m_pFire = nullptr;
    const bool wantsFire = settings && settings->fLeavesFire;
    // The ground search runs only if glow or fire is wanted, and both are dropped when it finds no
    // ground.
    if (settings && (wantsFire || settings->fGroundGlow) && fTransform) {
        float from[4];
        std::memcpy(from, fTransform->fPosition, sizeof from);
        const int found = UtilFindGround(m_groundPoint, m_groundNormal, from, fSector);
        m_groundGlow = settings->fGroundGlow && found;
        if (m_groundGlow)
            PlotGroundGlow();
        if (found && wantsFire)
            LightGroundFire();
    }
    if (settings && settings->fRumble)
        AddRumble(0, settings->fRumbleStrength, settings->fRumbleTime, EBRumbleStyle(0));
    if (settings && settings->fShake) {
        CGameMode_World* const level = CGameMode_World::Current();
        if (level && level->m_pHintCameraManager)
            level->m_pHintCameraManager->StartCameraShake(settings->fShakeViolence, settings->fShakeTime, nullptr,
                                                          settings->fShakeRange);
    }
    m_localCentre[0] = m_localCentre[1] = m_localCentre[2] = 0.0f;
    m_localCentre[3] = 1.0f;
    if (fTransform)
        std::memcpy(m_effectPosition, fTransform->fPosition, sizeof m_effectPosition);
    m_effectPosition[3] = 1.0f;
    // ProcessProperties set the scale part; the fourth row adds the position, so the matrix takes
    // local points to the world. The inverse must be taken after this, or it would belong to the
    // old place.
    for (int axis = 0; axis < 3; axis++)
        m_scaleMatrix[3][axis] = m_effectPosition[axis];
    bmMatInverse(m_inverseScaleMatrix, m_scaleMatrix);
    m_firstFrame = 1;
    m_fresh = 0;
    // After an earlier update the fireballs still hold the last burst's offsets, so they are
    // placed anew at once. Before the first update this is skipped.
    if (m_updated)
        Update();
}

void CExplosionEffect::LightGroundFire()
{
    if (!ms_pFireEffects)
        return;
    // Goes from the youngest entry to the oldest and takes the first idle fire. When all are
    // burning none is taken over, and m_pFire stays null.
    for (int k = 0; k < ms_pFireEffects->m_count; k++) {
        auto* entry = static_cast<CFireEffect**>(ms_pFireEffects->GetYoungest(k));
        CFireEffect* const fire = entry ? *entry : nullptr;
        if (!fire || !(fire->fEffectFlags & FEFFECT_IDLE))
            continue;
        CFTransform place(m_groundPoint, 0);
        if (fire->fTransform)
            place.CopyValuesFrom(fire->fTransform);
        // CopyValuesFrom brought in the fire's old position along with its other values, so the
        // ground point has to be set again after it.
        place.SetPosition(m_groundPoint);
        MoveObjectToSector(fire, fSector, fRoom, &place);
        fire->UpdateObjectMatrix();
        // Settings cannot be null here, as Explode calls this only when they ask for a fire. The
        // duration is set before the fire is switched on.
        fire->fDuration = Settings()->fFireTime;
        fire->SwitchOn();
        fire->Pose();
        m_pFire = fire;
        return;
    }
}

// Each streak waits out its delay, grows to full length, then fades. A streak still waiting does
// not count as active.
void CExplosionEffect::UpdateStreakers()
{
    m_streaksActive = 0;
    for (int i = 0; i < m_streakCount; i++) {
        SExplosionStreak& streak = m_pStreaks[i];
        if (!(streak.life > 0.0f))
            continue;
        if (streak.delay > 0.0f) {
            streak.delay -= m_frameTime;
            continue;
        }
        m_streaksActive = 1;
        if (streak.length < streak.maxLength) {
            streak.length = std::fmin(streak.length + 5000.0f * m_frameTime, streak.maxLength);
        } else {
            // The fade takes what the growth left of the lifetime: length 600 at speed 5000 uses
            // 0.12, so with lifetime 1 the life falls from 1 to 0 over 0.88. Nothing left ends the
            // streak at once.
            const float fading = streak.lifetime - streak.maxLength / 5000.0f;
            streak.life = fading > 0.0f ? streak.life - m_frameTime / fading : 0.0f;
        }
        for (int axis = 0; axis < 3; axis++)
            streak.head[axis] = streak.origin[axis] + streak.direction[axis] * streak.length;
    }
}

void CExplosionEffect::Update()
{
    // An idle effect goes on only if it waits to repeat, and then only once the base update has
    // ended the wait.
    if (fEffectFlags & FEFFECT_IDLE) {
        if (!(fEffectFlags & FEFFECT_WAITINGTOREPEAT))
            return;
        CFWorldNodeEffect::Update();
        // The deleted flag is tested first, because the base update may have destroyed this node
        // and its members could then no longer be read.
        if (CFWorldNodeEffect::deleted || (fEffectFlags & FEFFECT_IDLE))
            return;
    }
    // Guards the divisions below against a size of 0.
    const float scale = m_timeScale > 0.0f ? m_timeScale : 1.0f;
    const float t = fEffectTimer / scale;
    const float dt = CFSystem::deltaTSeconds / scale;
    m_time = t;
    m_frameTime = dt;
    // Eases out from 0 at the start to 1 at the end of the life; halfway it is already 0.75, where
    // the rise speed is 0.25 * 700 + 0.75 * 150 = 287.5.
    const float f = 1.0f - (1.0f - t / EXPLOSIONEFFECT_LIFE) * (1.0f - t / EXPLOSIONEFFECT_LIFE);
    m_riseSpeed = (1.0f - f) * 700.0f + f * 150.0f;

    for (int axis = 0; axis < 3; axis++) {
        // The bounds start inside out, so the first fireball sets both ends.
        m_boundsMin[axis] = 1000000.0f;
        m_boundsMax[axis] = -1000000.0f;
    }
    const float forwardY = EffectCameraAxis(2)[1];
    const float settle = 1.0f - t / EXPLOSIONEFFECT_LIFE;
    for (int i = 0; i < m_fireballCount; i++) {
        SExplosionFireball& ball = m_pFireballs[i];
        const float d = ball.radialSpeed * (1.0f + t / 5.0f);
        const float p = ball.polarAngle, a = ball.azimuth;
        float offset[3] = {std::sin(a) * std::sin(p) * d, std::cos(p) * d, std::cos(a) * std::sin(p) * d};
        ball.size = ball.targetSize;
        // The latest start of 0.18 plus the 0.2 of growth makes 0.38; after that each ball has its
        // full size and the tests can be skipped.
        if (t < 0.38f) {
            if (t < ball.startTime) {
                ball.size = 0.0f;
            } else if (t - ball.startTime < 0.2f) {
                // Size and distance grow together on an ease-out: a ball that started at 0.1 has g
                // = 0.75 at time 0.2.
                const float g = 1.0f - (1.0f - (t - ball.startTime) / 0.2f) * (1.0f - (t - ball.startTime) / 0.2f);
                for (float& value : offset)
                    value *= g;
                ball.size *= g;
            }
        }
        for (int axis = 0; axis < 3; axis++) {
            // Uses the drift left by the previous update, which is zero on a burst's first one.
            // The drift for the next update is set below: sideways it is replaced each time,
            // upwards it adds up.
            ball.offset[axis] = offset[axis] + ball.drift[axis];
            m_boundsMin[axis] = std::fmin(m_boundsMin[axis], ball.offset[axis]);
            m_boundsMax[axis] = std::fmax(m_boundsMax[axis], ball.offset[axis]);
        }
        ball.offset[3] = 1.0f;
        ball.drift[0] = std::sin(a) * 200.0f;
        ball.drift[1] += m_riseSpeed * dt;
        ball.drift[2] = std::cos(a) * 200.0f;
        ball.polarAngle += dt * ((1.0f - f) * 4.5f + f);
        // The swirl dies with the fourth power of the remaining life, to a sixteenth at half time,
        // and vanishes when the camera axis points straight up or down.
        ball.azimuth += (1.0f - std::fabs(forwardY)) * dt * settle * settle * settle * settle * 5.0f;
    }

    m_boundsRadius = 0.0f;
    for (int axis = 0; axis < 3; axis++) {
        const bool any = m_fireballCount > 0;
        // The centre is the middle of the box and the radius half its longest side: from -100 to
        // 300 gives centre 100 and half side 200. Only the balls' centres count, not their sizes.
        m_localCentre[axis] = any ? (m_boundsMin[axis] + m_boundsMax[axis]) * 0.5f : 0.0f;
        if (any)
            m_boundsRadius = std::fmax(m_boundsRadius, (m_boundsMax[axis] - m_boundsMin[axis]) * 0.5f);
    }
    m_localCentre[3] = 1.0f;
    TBVector world;
    bmMatMultiplyVector2(world, m_scaleMatrix, m_localCentre);
    for (int axis = 0; axis < 3; axis++)
        m_worldCentre[axis] = world[axis];

    UpdateStreakers();
    // Measured on the scaled clock: with a time scale of 2 the glow lasts 2.6 seconds.
    if (t > 1.3f)
        m_groundGlow = 0;
    m_updated = 1;
    // Looks one step ahead and goes idle before the life is passed, since beyond it the easing
    // curve would turn back.
    if (t + dt > EXPLOSIONEFFECT_LIFE)
        fEffectFlags |= FEFFECT_IDLE;
    // Comes last because it may delete this node; m_ready is written only if the node is still
    // there.
    CFWorldNodeEffect::Update();
    if (!CFWorldNodeEffect::deleted)
        m_ready = 1;
}
