// The rev roll (charge, roll, slide, jump) and the rev kick.
#include <cmath>

#include "Audio/CAudioManager.h"
#include "Cameras/FP_CHintCamera.h"
#include "Characters/CPropGulpo.h"
#include "Characters/GulpoStateCommon.h"
#include "Characters/GulpoStates.h"
#include "Characters/PlayerStateHelpers.h"
#include "Effects/CEffectManager.h"
#include "Effects/CMunTrail.h"
#include "Framework/Props/CAnimTreeActorResource.h"
#include "bCollision/bSimulation/bBody.h"
#include "bKernel/bString.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsVector.h"
#include "bSound/bSample.h"
#include "feCore/CFSoundResource.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldNodeEffect.h"

// Drives a charged roll and the kick that cancels its charge. The roll state goes from charging to
// rolling, and from there to sliding or jumping, with Update calling one method per phase. m_timer
// counts up as charge time, then StartRolling turns it into the remaining roll time, which Roll
// and Jump count down. StopRolling is the shared way out of rolling and jumping, and picks a
// slide, the skid roll or breathing from the ground below. Because the state changes the physics
// record, camera, sounds and blur as it goes, LeaveState cleans up whichever phase it was in.
float g_MINREVTIME = 20.0f;
float g_MAXREVTIME = 60.0f;
float g_MINROLLTIME = 24.0f;
float g_MAXROLLTIME = 110.0f;
float g_MAXREVROLLVELOCITY = 14.0f;
float g_MAXREVROLLINITIALVELOCITY = 5.0f;
float g_MAXREVROLLACC = 24.0f;
int g_REVROLLFREEZECONTROLSTIME = 5;
float g_GULPO_REVROLLACC_XY = 0.9f;
// In seconds, unlike the rev and roll times above, because Slide adds up deltaTSeconds.
float g_REV_ROLL_SKID_TIME = 0.5f;
int g_useMaxRevEffect = 1;
int g_endRevRollInAir = 0;
int REVROLL_MOTION_BLUR = 70;
int g_REVROLL_MOUTH = 4;

namespace {

constexpr uint32_t kRevModeBits = 0x300;
constexpr int kRevSlowPill = 2;
constexpr float kRevSkidEffectDrop = 25.0f;
constexpr float kRevRollLerp = 0.2f;
// The first driven update of a roll uses this strong pull to get up to speed, after which Roll
// drops to the gentler 0.2.
constexpr float kRevRollStartLerp = 0.9f;
constexpr float kRevRollFastFall = 0.00001f;
constexpr float kRevJumpFastFall = 0.0000001f;
constexpr float kRevRollFov = 110.0f;
constexpr float kRevNormalFov = 70.0f;
constexpr float kRevSlowestSlide = 10000.0f;   // squared: 100 units a second
// Limits on the upward part of the surface vector: for a unit vector, 0.8 is about 37 degrees from
// level and 0.2 about 78.
constexpr float kRevSlopeLow = 0.2f, kRevSlopeHigh = 0.8f;
constexpr float kRevJumpBoostTime = 10.0f;
constexpr int kRevAttackRevRoll = 8;
constexpr int kRevMouthOoo = 3, kRevMouthO = 2, kRevMouthClosed = 10;
constexpr int kRevEyesOpen = 1, kRevEyesBlink = 2;
constexpr float kRevKickRise = 400.0f;
constexpr uint32_t kRevLoopFlagsRev = 0xC0000000, kRevLoopFlagsRoll = 0xC8000000;

uint32_t Crc(const char* name) { return bkStringLwrCRC(name, 0); }

void StopSound(CFSoundResource* sound)
{
    if (sound)
        sound->Stop();
}

void SetSoundVolume(CFSoundResource* sound, int volume)
{
    if (sound)
        sound->SetVolume(volume);
}

bool SlowPill(CPropGulpo* hero) { return hero->m_pillType == kRevSlowPill; }

void DefaultMotionBlur(CPropGulpo* hero)
{
    if (CEffectManager* effects = GameEffects(); effects && !SlowPill(hero))
        effects->MotionBlur_Default();
}

// The hint camera's field of view eases to the angle.
void HintFov(FP_CHintCamera* camera, float fov, EFChangeType type, float duration)
{
    // The flag goes on together with the angle, so the camera is marked as one that sets its own
    // field of view.
    camera->fFlags |= FCAMERA_SETSFOV;
    camera->SetFov(fov, -1.0f, type, duration);
}

void HintCharging(int on)
{
    if (FP_CHintCamera* camera = LevelHintCamera())
        camera->SetIsRevRollCharging(on);
}

// The effect node found by name becomes the hero's dust (or grit) effect.
void TakeRevEffects(CPropGulpo* hero, const char* dust, const char* grit)
{
    hero->m_pRevDustEffect = FindWorldEffect(dust);
    hero->InitRevDustEffect();
    hero->m_pRevGritEffect = FindWorldEffect(grit);
    hero->InitRevGritEffect();
}

// Fills v with the world velocity and returns its vertical part. Without a body v is zero with w
// at 1, so callers need no check of their own.
float BodyVelocity(CPropGulpo* hero, float* v)
{
    v[0] = v[1] = v[2] = 0.0f, v[3] = 1.0f;
    if (_TBBody* body = hero->GetMainBody())
        bcBodyGetVelocity(body, v, BBODYSPACE_WORLD);
    return v[1];
}

// A missing system or a scale of zero or less counts as 1, because callers divide by the result.
float TimeScale() { return feSystem && feSystem->fTimeScale > 0.0f ? feSystem->fTimeScale : 1.0f; }

}   // namespace

CGulpoStateRevRoll::CGulpoStateRevRoll(CPropGulpo* hero) : CState("GulpoRevRoll")
{
    m_pRevLoopSound = RevLoopSound(hero, "s_ge_gulpo_rev_loop.wav", kRevLoopFlagsRev);
    m_pRollLoopSound = RevLoopSound(hero, "s_ge_rev_rolling_loop.wav", kRevLoopFlagsRoll);
}

// data may be null or point to a 32-bit integer; a nonzero value skips the charge and launches the
// roll during entry.
void CGulpoStateRevRoll::EnterState(void* owner, void* data)
{
    auto* hero = static_cast<CPropGulpo*>(owner);
    const bool skipCharge = data && *static_cast<const int32_t*>(data) != 0;
    hero->m_attackActive = 1;
    UseSlot(hero, GULPOSLOT_REVROLL);
    if (!skipCharge)
        SetDefaultAnim(hero, Crc("revrollstart"), 1, 0.2f);
    hero->SetMouthShape(g_REVROLL_MOUTH);
    m_revAnimSpeed = REV_ANIM_SPEED_START;
    m_timer = 0.0f;
    // Must be set again on each entry, since the previous roll leaves the factor at 0.2.
    m_lerpFactor = kRevRollStartLerp;
    TakeRevEffects(hero, "FX_RevDust", "FX_RevGrit");
    FaceHeading(hero);
    m_revPitch = REV_PITCH_START;
    if (m_pRevLoopSound)
        m_pRevLoopSound->Start();
    m_maxRevEffectsOn = 0;
    m_pSkidEffect = FindWorldEffect("FX_RevRollSkid");
    SetNodeFlags(m_pSkidEffect, FWORLDNODE_ENABLED, true);
    m_phase = REVROLL_CHARGING;
    if (FP_CHintCamera* camera = LevelHintCamera()) {
        // These mode bits stay on for the charge; StartRolling clears them, and LeaveState does so
        // too in case the roll never began.
        camera->m_flags |= kRevModeBits;
        camera->SetIsRevRollCharging(1);
    }
    // An earlier roll may have left inertia at 0 in this record, so the tunable value is written
    // back before charging.
    if (hero->m_pCurrentProperties)
        hero->m_pCurrentProperties->inertia = GulpoTunable(GULPOSLOT_REVROLL).inertia;
    if (skipCharge) {
        HintCharging(0);
        // An uncharged launch counts as the shortest charge, so the roll does start.
        m_timer = g_MINREVTIME;
        StartRolling(hero);
    }
}

int CGulpoStateRevRoll::Update(void* owner)
{
    auto* hero = static_cast<CPropGulpo*>(owner);
    hero->SetLookAtHeight();
    switch (m_phase) {
    case REVROLL_CHARGING: Charge(hero); break;
    case REVROLL_ROLLING: Roll(hero); break;
    case REVROLL_SLIDING: Slide(hero); break;
    case REVROLL_JUMPING: Jump(hero); break;
    default: break;
    }
    return 0;
}

// Holding the control builds up charge and releasing it launches. StartRolling decides whether the
// charge was long enough, so a release is handed on without a check here.
void CGulpoStateRevRoll::Charge(CPropGulpo* hero)
{
    if (!ControlHeld(hero, GULPOCONTROL_REVROLL)) {
        HintCharging(0);
        StartRolling(hero);
        return;
    }
    SteerRevRoll(hero);
    hero->PlaceRevEffects();
    RevUpAnim(hero, &m_revAnimSpeed);
    // The stronger effects replace the normal ones once, guarded by m_maxRevEffectsOn. The old
    // pair has to be let go first, because TakeRevEffects overwrites the hero's pointers.
    if (m_timer >= g_MAXREVTIME && g_useMaxRevEffect && !m_maxRevEffectsOn) {
        hero->UninitRevDustEffect();
        hero->UninitRevGritEffect();
        TakeRevEffects(hero, "FX_MaxRevDust", "FX_MaxRevGrit");
        // The timer stops growing once it has reached the maximum, but the last step may
        // overshoot: from 56 a step of 7 leaves it at 63.
        m_maxRevEffectsOn = 1;
    } else if (m_timer < g_MAXREVTIME)
        m_timer += CFSystem::deltaT60ths;
    RaiseRevPitch(&m_revPitch, m_pRevLoopSound, nullptr);
    // The kick gives up the charge, so dust, grit and the camera's charging mode are ended here
    // and no roll starts.
    if (ControlPressed(hero, GULPOCONTROL_REVKICK)) {
        hero->RequestState(hero->m_pStateRevKick);
        hero->UninitRevDustEffect();
        hero->UninitRevGritEffect();
        HintCharging(0);
    }
}

// Turns the stored charge into a roll length and a speed ramp, then switches sound, blur, trail
// and camera over to rolling. A charge under 20 sixtieths goes back to breathing, and nothing
// below has been touched by then.
void CGulpoStateRevRoll::StartRolling(CPropGulpo* hero)
{
    if (m_timer < g_MINREVTIME) {
        hero->RequestState(hero->m_pBreatheState);
        return;
    }
    m_phase = REVROLL_ROLLING;
    hero->m_heading = HeadingOfFacing(hero);
    if (m_pRollLoopSound)
        m_pRollLoopSound->Start();
    // Steering by the normal turn is blocked and inertia removed while the roll drives the body.
    // Jump lifts the turn block, StopRolling restores inertia for the slide, and LeaveState
    // restores the flags.
    if (SStatePhysicsProperties* record = hero->m_pCurrentProperties) {
        record->flags |= PSF_NO_TURN;
        record->inertia = 0.0f;
    }
    hero->m_attackDamageKind = kRevAttackRevRoll;
    float v[4];
    BodyVelocity(hero, v);
    // The tunables are in hundreds of units a second, hence the factor 100: from rest the start
    // speed is 500, and a hero already moving at 300 starts at 800.
    m_startSpeed = g_MAXREVROLLINITIALVELOCITY * 100.0f + std::sqrt(v[0] * v[0] + v[2] * v[2]);
    // Sixtieths needed to reach top speed: from rest (14 - 5) / 24 * 60 = 22.5. With 900 or more
    // of horizontal speed beforehand this is zero or negative, and Jump then takes the top speed
    // without dividing by it.
    m_accelTime = (g_MAXREVROLLVELOCITY - m_startSpeed * 0.01f) / g_MAXREVROLLACC * 60.0f;
    // Charge maps linearly to roll time: 20 gives 24 sixtieths, 40 gives 24 + 0.5 * 86 = 67, and
    // 60 gives 110. An overshot charge rolls slightly longer, as nothing clamps it.
    m_rollDuration = g_MINROLLTIME + (m_timer - g_MINREVTIME) / (g_MAXREVTIME - g_MINREVTIME) *
                                         (g_MAXROLLTIME - g_MINROLLTIME);
    // From here on the timer means time left, and m_rollDuration keeps the full length so that
    // Jump can work out the time elapsed.
    m_timer = m_rollDuration;
    hero->UninitRevDustEffect();
    hero->UninitRevGritEffect();
    hero->TrailActivate();
    PlayAnim(hero, Crc("revroll"), 1, 0, 0.05f, 2.0f, 0.3f);
    StopSound(m_pRevLoopSound);
    const uint32_t activate = Crc("s_ge_gulpo_revactivate.wav");
    // Stopping the sound first keeps a quick second launch from layering it over the first.
    hero->m_soundUser.StopSound(activate);
    if (hero->fTransform)
        hero->m_soundUser.PlaySoundPositional(activate, hero->fTransform->fPosition, PLAYER_SOUND_NEAR,
                                              PLAYER_SOUND_FAR, PLAYER_SOUND_VOLUME, kRevLoopFlagsRoll);
    if (CEffectManager* effects = GameEffects(); effects && !SlowPill(hero))
        effects->MotionBlur_SetValue(REVROLL_MOTION_BLUR);
    if (FP_CHintCamera* camera = LevelHintCamera()) {
        HintFov(camera, kRevRollFov, FCHANGE_EASEIN, 20.0f);
        camera->m_flags &= ~kRevModeBits;
        camera->PushCameraSettings(HINTCAM_REVROLLING);
        camera->SetIsRevRolling(1);
    }
}

// Pulls the body toward the target velocity and returns true. When he falls faster than the limit,
// it uses a target without horizontal speed and the caller's fastFallAmount instead, and returns
// false so that Roll keeps its starting factor.
bool CGulpoStateRevRoll::Drive(CPropGulpo* hero, const float* target, float fastFallAmount, float t)
{
    float v[4];
    // Dividing by the time scale moves the limit with it: at a scale of 0.5 the fall must be twice
    // as fast to count.
    if (BodyVelocity(hero, v) < MAX_FALL_SPEED / TimeScale()) {
        const float down[4] = {0.0f, target[1], 0.0f, 1.0f};
        if (_TBBody* body = hero->GetMainBody())
            bcBodyLerpToVelocity(body, down, fastFallAmount);
        return false;
    }
    LerpBodyVelocity(hero, target, t);
    return true;
}

void CGulpoStateRevRoll::Roll(CPropGulpo* hero)
{
    m_timer -= CFSystem::deltaT60ths;
    // The loop keeps running but is muted while the hero has no fresh contact, so it can come back
    // without a restart.
    SetSoundVolume(m_pRollLoopSound, hero->m_contactCountdown == PROP_CONTACT_COUNTDOWN ? 255 : 0);
    _TBBody* body = hero->GetMainBody();
    // A jump needs ground underfoot. The phase changes here, yet the rest of this method still
    // runs for the current update, and Jump takes over on the next.
    if (ControlPressed(hero, GULPOCONTROL_BUTTBOUNCE) && hero->m_standingTime != 0.0f) {
        m_airTime = 0.0f;
        m_phase = REVROLL_JUMPING;
        SetSoundVolume(m_pRollLoopSound, 0);
        if (body) {
            float v[4];
            BodyVelocity(hero, v);
            // Just the vertical speed is replaced, so the roll's horizontal speed carries into the
            // jump.
            v[1] = hero->MaxVerticalSpeedAfterJump(CFSystem::deltaT60ths / 60.0f, hero->m_jumpVelocity);
            bcBodySetVelocity(body, v, BBODYSPACE_WORLD);
        }
        PlayCharacterSound(hero, hero->m_jumpSoundCRC);
        // Marks him as off the ground at once; if the roll also ends in this update, StopRolling
        // sees him airborne and sends him to breathing.
        hero->m_standingTime = 0.0f;
    }
    // The roll ends when its time is used up or when circle is pressed. The return matters,
    // because driving the body on would work against the slide just begun.
    if (m_timer < 0.0f || ChannelPressed(hero, GULPOCHANNEL_CIRCLE)) {
        StopRolling(hero);
        hero->CheckActions();
        return;
    }
    float target[4];
    Facing(hero, target);
    const float top = g_MAXREVROLLVELOCITY * 100.0f;
    target[0] *= top, target[1] *= top, target[2] *= top;
    SteerRevRoll(hero);
    // Speeds are raised to make up for slowed time: at a scale of 0.5 the target of 1400 becomes
    // 2800.
    if (hero->m_ignoreTimeScale)
        target[0] /= TimeScale(), target[2] /= TimeScale();
    float v[4];
    // The velocity is read afresh so that a jump started above is part of it.
    BodyVelocity(hero, v);
    // Goes nine tenths of the way to the target on x and z, from 500 toward 1400 giving 1310, and
    // keeps the body's own vertical speed so gravity still acts. Drive then blends toward this
    // result once more.
    const float want[4] = {v[0] + (target[0] - v[0]) * g_GULPO_REVROLLACC_XY, v[1],
                           v[2] + (target[2] - v[2]) * g_GULPO_REVROLLACC_XY, 1.0f};
    if (Drive(hero, want, kRevRollFastFall, m_lerpFactor))
        m_lerpFactor = kRevRollLerp;
    hero->CheckActions();
}

// Called from Roll when time is up and from Jump on landing. Sound, blur and camera are ended
// before the ground is looked at, because all three outcomes need that.
void CGulpoStateRevRoll::StopRolling(CPropGulpo* hero)
{
    StopSound(m_pRollLoopSound);
    DefaultMotionBlur(hero);
    if (FP_CHintCamera* camera = LevelHintCamera()) {
        HintFov(camera, kRevNormalFov, FCHANGE_EASEIN, 60.0f);
        camera->SetIsRevRolling(0);
    }
    const bool grounded = hero->m_standingTime != 0.0f;
    const float up = hero->m_surfaceVector[1];
    // Both limits are exclusive, and a slope between them hands over to the skid roll. Flatter or
    // steeper ground falls through to the slide below.
    if (grounded && up > kRevSlopeLow && up < kRevSlopeHigh) {
        hero->RequestState(hero->m_pStateSkidRoll);
        return;
    }
    if (!grounded) {
        hero->RequestState(hero->m_pBreatheState);
        return;
    }
    PlayAnim(hero, Crc("revrollslide"), 1, 0, 0.12f, 1.0f, 0.3f);
    m_slideTime = 0.0f;
    m_phase = REVROLL_SLIDING;
    // StartRolling set inertia to 0, so the slide needs the tunable value back.
    if (hero->m_pCurrentProperties)
        hero->m_pCurrentProperties->inertia = GulpoTunable(GULPOSLOT_REVROLL).inertia;
    if (CPropGulpo* face = FreeFace(hero))
        face->SetMouthShape(kRevMouthOoo);
    PlayCharacterSound(hero, Crc("s_ge_gulpo_skid.wav"));
    StartFollowingEffect(m_pSkidEffect, hero);
}

// The slide gives way to a jump first, then to breathing once horizontal speed is under 100 or
// half a second has passed. Until then it keeps the skid effect under the body.
void CGulpoStateRevRoll::Slide(CPropGulpo* hero)
{
    float v[4];
    BodyVelocity(hero, v);
    m_slideTime += CFSystem::deltaTSeconds;
    if (ControlPressed(hero, GULPOCONTROL_JUMP)) {
        hero->RequestState(hero->m_pStateGenericJump);
        return;
    }
    if (v[0] * v[0] + v[2] * v[2] < kRevSlowestSlide || m_slideTime >= g_REV_ROLL_SKID_TIME) {
        hero->RequestState(hero->m_pBreatheState);
        return;
    }
    _TBBody* body = hero->GetMainBody();
    if (m_pSkidEffect && m_pSkidEffect->fNextTransform && body && hero->fTransform) {
        float at[4] = {body->position[0], body->position[1] - kRevSkidEffectDrop, body->position[2], 1.0f};
        m_pSkidEffect->fNextTransform->SetPosition(at);
        m_pSkidEffect->fNextTransform->SetOrientation(hero->fTransform->fOrientation);
    }
    hero->CheckActions();
}

// The roll's clock keeps running in the air, so speed goes on rising along the same ramp. Landing
// does not resume the roll but ends it through StopRolling.
void CGulpoStateRevRoll::Jump(CPropGulpo* hero)
{
    m_timer -= CFSystem::deltaT60ths;
    m_airTime += CFSystem::deltaT60ths;
    const float elapsed = m_rollDuration - m_timer;
    const float top = g_MAXREVROLLVELOCITY * 100.0f;
    // From rest, with 500 at the start and a ramp of 22.5, nine elapsed sixtieths give 500 + 0.4 *
    // 900 = 860.
    const float speed = elapsed >= m_accelTime ? top : m_startSpeed + elapsed / m_accelTime * (top - m_startSpeed);
    // Elapsed time counts from the start of the roll and not of the jump, so a jump made late in a
    // roll can turn straight away. The cast drops fractions, so turning returns at 6 sixtieths.
    if (int(elapsed) > g_REVROLLFREEZECONTROLSTIME && hero->m_pCurrentProperties)
        hero->m_pCurrentProperties->flags &= ~PSF_NO_TURN;
    float v[4], target[4];
    BodyVelocity(hero, v);
    Facing(hero, target);
    target[0] *= speed, target[2] *= speed;
    // For the first ten sixtieths the jump curve sets the vertical speed; after that the body's
    // own is passed through, leaving the arc to gravity.
    target[1] = m_airTime < kRevJumpBoostTime ? hero->MaxVerticalSpeedAfterJump(m_airTime / 60.0f, hero->m_jumpVelocity)
                                       : v[1];
    Drive(hero, target, kRevJumpFastFall, m_lerpFactor);
    // While he still rises in the boost, ground contact from the take-off must not count as a
    // landing.
    if (v[1] > 0.0f && m_airTime < kRevJumpBoostTime)
        hero->m_standingTime = 0.0f;
    // A landing needs both ground contact and downward speed, the latter as read before this
    // update's Drive.
    if (hero->m_standingTime != 0.0f && v[1] < 0.0f)
        StopRolling(hero);
    // With g_endRevRollInAir at 0, running out of roll time in the air does not end the jump; he
    // keeps going until he lands or bounces.
    if (g_endRevRollInAir && m_timer < 0.0f)
        hero->RequestState(hero->m_pBreatheState);
    else if (ControlPressed(hero, GULPOCONTROL_BUTTBOUNCE))
        hero->RequestState(hero->m_pStateButtBounce);
}

// Can be reached from any phase, so it undoes things that StartRolling or StopRolling may already
// have ended, such as the loops, effects and blur.
void CGulpoStateRevRoll::LeaveState(void* owner)
{
    auto* hero = static_cast<CPropGulpo*>(owner);
    if (CAudioManager::m_audioManager)
        CAudioManager::m_audioManager->SetTempReverb(BREVERB_NONE, 127, 127, 127);
    hero->TrailOff();
    DefaultMotionBlur(hero);
    StopSound(m_pRevLoopSound);
    StopSound(m_pRollLoopSound);
    hero->m_attackActive = 0;
    hero->UninitRevDustEffect();
    hero->UninitRevGritEffect();
    if (CPropGulpo* face = FreeFace(hero))
        face->SetMouthShape(kRevMouthClosed);
    EndFollowingEffect(m_pSkidEffect);
    // The roll steers by facing, so the heading is matched to it to keep the next state from
    // turning him back.
    hero->m_heading = HeadingOfFacing(hero);
    bmVectorSet(hero->m_upVector, 0.0f, 1.0f, 0.0f, 1.0f);
    hero->m_attackDamageKind = 0;
    // Restoring the full set of tunable flags also drops PSF_NO_TURN when the roll ended without
    // Jump clearing it.
    if (hero->m_pCurrentProperties)
        hero->m_pCurrentProperties->flags = GulpoTunable(GULPOSLOT_REVROLL).flags;
    if (FP_CHintCamera* camera = LevelHintCamera()) {
        HintFov(camera, kRevNormalFov, FCHANGE_EASEOUT, 20.0f);
        camera->m_flags &= ~kRevModeBits;
        camera->SetIsRevRolling(0);
    }
}

// Cancels a charge with a hop: the animation plays once and its end, not a landing, finishes the
// state.
void CGulpoStateRevKick::EnterState(void* owner, void*)
{
    auto* hero = static_cast<CPropGulpo*>(owner);
    UseSlot(hero, GULPOSLOT_REVKICK);
    if (CPropGulpo* face = FreeFace(hero)) {
        face->SetEyeShapes(kRevEyesBlink);
        face->SetMouthShape(kRevMouthO);
    }
    PlayAnim(hero, Crc("revrollcancel"), 0, 0, 0.12f, 1.0f, 0.3f);
    PlayCharacterSound(hero, Crc("s_ge_gulpo_rev_cancel.wav"));
    if (_TBBody* body = hero->GetMainBody()) {
        // The whole velocity is replaced, so sideways motion is dropped and he goes straight up at
        // 400.
        const float up[4] = {0.0f, kRevKickRise, 0.0f, 1.0f};
        bcBodySetVelocity(body, up, BBODYSPACE_WORLD);
    }
}

int CGulpoStateRevKick::Update(void* owner)
{
    auto* hero = static_cast<CPropGulpo*>(owner);
    if (!IsAnimPlaying(hero))
        hero->RequestState(hero->m_pBreatheState);
    return 0;
}

void CGulpoStateRevKick::LeaveState(void* owner)
{
    auto* hero = static_cast<CPropGulpo*>(owner);
    if (CPropGulpo* face = FreeFace(hero)) {
        face->SetEyeShapes(kRevEyesOpen);
        face->SetMouthShape(kRevMouthClosed);
    }
    bmVectorSet(hero->m_upVector, 0.0f, 1.0f, 0.0f, 1.0f);
}
