/*
 * Turns a platform through timed phases, with m_timer counting down what is left of the current
 * one. Update() steps the phase, which sets the speed in m_spin and adds to the angle in m_angles,
 * then passes the speed to the sounds and the body and writes the pose. PostLoadFixup() has to run
 * first, since it converts the class values and stores the loaded rotation that each pose is built
 * on. The script calls mostly change the state and timer and leave the next Update() to act on
 * them.
 */
#include "Props/CPropRotatingPlatform.h"

#include <cmath>

#include "Framework/Main/GameNodeFactories.h"
#include "Framework/Modes/CMode_Game.h"
#include "GameSchema/fEntityClasses.h"
#include "Props/PlatformBody.h"
#include "Props/PlatformTravel.h"
#include "Props/PlatformRecordReader.h"
#include "bCollision/bSimulation/bBody.h"
#include "bKernel/bDebug.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFSoundResource.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldNodeAdvanced.h"

// One static shared by all platforms: Update() sets it before UpdateSounds() reads it, so it means
// nothing outside that one call.
float CPropRotatingPlatform::startSpeed = 0.0f;

namespace {

constexpr int kLevelWithStillRotatingBodies = 15;   // the bodies' linear velocity held at zero
constexpr int kLevelPosingEveryFrame = 11;

// Without a game mode the result is -1, which matches neither of the level constants.
int CurrentLevel()
{
    const CMode_Game* game = CMode_Game::Get();
    return game ? int(game->m_currentLevelInfo.m_levelId) : -1;
}

}   // namespace

CPropRotatingPlatform::CPropRotatingPlatform() { m_reportFlags |= PROPREPORT_CONTACTS; }

CPropRotatingPlatform::~CPropRotatingPlatform() { m_sounds.StopAll(); }

const CECRotatingPlatform* CPropRotatingPlatform::Class() const
{
    return IsClass(FENTITYCLASSID_ROTATINGPLATFORM) ? static_cast<const CECRotatingPlatform*>(fEntityClass) : nullptr;
}

// Reads 0 without a class of the right type; -1 marks a turn that goes on for ever.
float CPropRotatingPlatform::TurnTime() const { return Class() ? Class()->fRotateTime : 0.0f; }

// A negative pause lasts until the platform is resumed.
float CPropRotatingPlatform::PauseTime() const { return Class() ? Class()->fWaitTime : 0.0f; }

bool CPropRotatingPlatform::Reverses() const { return Class() && Class()->fAlternate; }

bool CPropRotatingPlatform::AttachedWithRotation() const
{
    return fAttachedTo && (fAttachmentFlags & FATTACHMENT_ORIENTATION);
}

// With a speed of 2 and an ease-in of 0.5 seconds, t = 0.25 gives 1. An ease time of 0 skips its
// branch, which also avoids dividing by zero.
float CPropRotatingPlatform::CalcNonInfinitePlatformSpeedAtTime(float t) const
{
    const float v = m_speed, a = m_easeInTime, d = m_easeOutTime;
    if (a != 0.0f && t < a)
        return v * t / a;
    if (d != 0.0f && t > TurnTime() - d)
        return v * m_timer / d;
    return v;
}

void CPropRotatingPlatform::CalculatePlatformSpeedAtTime()
{
    const float T = TurnTime();
    float omega;
    // A for-ever turn uses m_timer just for its ease-in: with 2 seconds of ease-in and 0.5 left,
    // the speed is 0.75 of full. After that the timer is held at 0 so that it doesn't run further
    // down each frame.
    if (T < 0.0f) {
        if (m_timer > 0.0f) {
            omega = m_easeInTime != 0.0f ? m_speed * (1.0f - m_timer / m_easeInTime) : m_speed;
        } else {
            omega = m_speed;
            m_timer = 0.0f;
        }
    } else {
        omega = CalcNonInfinitePlatformSpeedAtTime(T - m_timer);
    }
    Omega() = m_reversed ? -omega : omega;
}

// The angle is the area under the speed curve: a ramp up, a flat stretch and a ramp down. With v =
// 1, a = d = 2 and T = 10 these give 1, 6 and 1 radians; at t = 9 the sum is 1 + 6 + 1 - 0.25 =
// 7.75, before wrapping. An ease-in of 0 never reaches the division, as t is not negative here.
float CPropRotatingPlatform::FindRotationAtTime(float t) const
{
    const float v = m_speed, a = m_easeInTime, d = m_easeOutTime, T = TurnTime();
    float theta;
    if (t < a) {
        theta = v / a * 0.5f * t * t;
    } else if (t > T - d) {
        const float u = t - (T - d);
        theta = 0.5f * v * a + v * (T - (a + d)) + v * u - (d != 0.0f ? v / d * 0.5f * u * u : 0.0f);
    } else {
        theta = 0.5f * v * a + v * (t - a);
    }
    // A reversed turn starts from the far end, so its angle is the whole turn less the part done:
    // 8 - 7.75 = 0.25 in the example above.
    if (m_reversed)
        theta = (0.5f * v * a + 0.5f * v * d + v * (T - (a + d))) - theta;
    return PlatformWrapAngle(theta);
}

void CPropRotatingPlatform::SetPlatformOffset(float fraction)
{
    const CECRotatingPlatform* ec = Class();
    const float T = TurnTime(), P = PauseTime(), v = m_speed, a = m_easeInTime, d = m_easeOutTime;
    // An endless pause has no cycle length to take a fraction of, and a platform that starts
    // waiting keeps its full pause.
    if (!ec || P < 0.0f || ec->fStartsWaiting)
        return;
    const float phaseAngle = std::fabs(v * (T - (a + d)) + 0.5f * a * v + 0.5f * d * v);
    // A reversing cycle is out, pause, back, pause. With T = 4 and P = 1 it lasts 10 seconds, so a
    // fraction of 0.7 gives s = 7, which is 2 seconds into the turn back.
    const float cycle = Reverses() ? 2.0f * (T + P) : T + P;
    const float s = cycle * fraction;
    bool turning;
    if (s < T) {
        turning = true;
        m_timer = s;
    } else if (!Reverses() || s < T + P) {
        turning = false;
        m_timer = s - T;
    } else if (s < 2.0f * T + P) {
        turning = true;
        m_reversed ^= 1;
        m_timer = s - (T + P);
    } else {
        turning = false;
        m_reversed ^= 1;
        m_timer = s - (2.0f * T + P);
    }
    if (turning) {
        m_state = ROTATING_TURNING;
        Theta() = FindRotationAtTime(m_timer);
        const float omega = CalcNonInfinitePlatformSpeedAtTime(m_timer);
        Omega() = m_reversed ? -omega : omega;
        // Up to here m_timer held the time gone by in the phase; Update() counts down, so it
        // becomes the time left.
        m_timer = T - m_timer;
    } else {
        m_state = ROTATING_PAUSING;
        Theta() = phaseAngle;
        m_timer = P - m_timer;
    }
}

void CPropRotatingPlatform::PostLoadFixup(CFMode_World* world, int pass)
{
    CPropObjectBase::PostLoadFixup(world, pass);
    const CECRotatingPlatform* ec = Class();
    if (pass != 0 || !ec)
        return;
    const float T = ec->fRotateTime, P = ec->fWaitTime;
    bmVectorSet(m_spin, 0.0f, 0.0f, 0.0f, 1.0f);
    m_reversed = 0;
    // An axis number above 2 falls back to y, which keeps m_axis a valid index into m_spin and
    // m_angles.
    m_axis = ec->fAxis <= 2 ? EPSEAxes(ec->fAxis) : PSEAXIS_Y;
    m_easeInTime = ec->fSpinUpTime;
    m_easeOutTime = ec->fSpinDownTime;
    if (ec->fStartsWaiting) {
        m_state = ROTATING_PAUSING;
        m_timer = P < 0.0f ? ROTATING_ENDLESS_PAUSE : P;
        // The end of a pause flips the direction, so it is flipped once beforehand to make the
        // first turn go forwards.
        if (ec->fAlternate)
            m_reversed ^= 1;
    } else {
        m_state = ROTATING_TURNING;
        // A for-ever turn has no length to count down, so its timer starts with the ease-in
        // instead.
        m_timer = T < 0.0f ? m_easeInTime : T;
    }
    m_spare = 0.0f;
    bmVectorSet(m_angles, 0.0f, 0.0f, 0.0f, 1.0f);
    // The class gives degrees per second: 90 becomes about 1.57 radians per second.
    m_speed = ec->fSpeed * BM_PI / 180.0f;
    if (m_easeInTime + m_easeOutTime > T && T != -1.0f)
        bkPrintf("Advanced moving platform %s has a total fadein and fadeout time greater than its actual rotating "
                 "time\n",
                 fName);
    if (fTransform) {
        // When the parent's rotation is followed, the base is kept relative to the parent, because
        // the pose is later written as an attachment offset.
        if (AttachedWithRotation() && fAttachedTo->fTransform) {
            TBQuaternion inverse;
            bmQuatInverse(inverse, fAttachedTo->fTransform->fOrientation);
            bmQuatMultiply(m_baseRotation, inverse, fTransform->fOrientation);
        } else {
            bmVectorCopy(m_baseRotation, fTransform->fOrientation);
        }
        bmVectorCopy(m_loadPos, fTransform->fPosition);
        m_loadPos[3] = 1.0f;
    }
    m_sounds.Create(fName, dynamic_cast<CMovingPlatformAudio*>(ec->fAudio.node), fTransform);
    // Comes after the speed, ease times and phase are set, since the offset is worked out from
    // them and overwrites the phase. The class holds a percentage, so 25 becomes 0.25.
    if (ec->fStartPercent != 0.0f)
        SetPlatformOffset(ec->fStartPercent * 0.01f);
    PlatformMarkBody(GetMainBody(), -1);
}

void CPropRotatingPlatform::PoseRotation(float* quaternion) const
{
    TBQuaternion turn;
    bmEulerToQuatXYZ(turn, m_angles[0], m_angles[1], m_angles[2]);
    bmQuatMultiply(quaternion, turn, m_baseRotation);
}

// Start and stop sounds play on the frame where the speed leaves or reaches zero, found by
// comparing it with the speed at the start of the update.
void CPropRotatingPlatform::UpdateSounds()
{
    if (!m_sounds.m_pAudio)
        return;
    const float omega = m_spin[m_axis];
    if (startSpeed == 0.0f && omega != 0.0f)
        m_sounds.PlayStart();
    else if (startSpeed != 0.0f && omega == 0.0f)
        m_sounds.PlayStop();
    if (omega != 0.0f)
        m_sounds.PlayMiddleAtSpeed(std::fabs(omega), 0.0f, m_speed);
}

void CPropRotatingPlatform::Update()
{
    const float dt = CFSystem::deltaTSeconds;
    const float T = TurnTime(), P = PauseTime();
    startSpeed = Omega();
    bool changed = false;
    switch (m_state) {
    case ROTATING_TURNING:
        m_timer -= dt;
        if (m_timer >= 0.0f || T == -1.0f) {
            CalculatePlatformSpeedAtTime();
            Theta() = PlatformWrapAngle(Theta() + Omega() * dt);
        } else {
            // m_timer is negative here, so dt + m_timer is the part of the frame that still
            // belonged to the turn: with 0.01 left and a frame of 0.03, it turns for 0.01 seconds.
            Theta() = PlatformWrapAngle(Theta() + Omega() * (dt + m_timer));
            bmVectorSet(m_spin, 0.0f, 0.0f, 0.0f, 1.0f);
            if (Class() && Class()->fRepeat) {
                m_state = ROTATING_PAUSING;
                // Adding rather than assigning carries the overshoot into the pause, so a pause of
                // 2 seconds starts at 1.98 and the cycle doesn't drift with the frame rate.
                m_timer += P < 0.0f ? ROTATING_ENDLESS_PAUSE : P;
            } else {
                m_state = ROTATING_STOPPED;
            }
        }
        changed = true;
        break;
    case ROTATING_PAUSING:
        // An endless pause is not counted down. ResumeRotatingPlatform() ends it by setting the
        // timer to 0, which gets it past this test.
        if (m_timer < ROTATING_ENDLESS_PAUSE) {
            m_timer -= dt;
            if (m_timer < 0.0f) {
                m_state = ROTATING_TURNING;
                if (Reverses())
                    m_reversed ^= 1;
                // The time by which the pause was overrun is spent on the new turn at once, and
                // then taken off its length through the negative timer.
                const float omega = CalcNonInfinitePlatformSpeedAtTime(-m_timer);
                Omega() = m_reversed ? -omega : omega;
                Theta() = PlatformWrapAngle(Theta() + Omega() * -m_timer);
                m_timer += T < 0.0f ? m_easeInTime : T;
                changed = true;
            }
        }
        break;
    case ROTATING_CHANGING_DIRECTION:
        m_timer -= dt;
        if (m_timer >= 0.0f) {
            // The speed falls in a straight line to zero over half of m_turnTime: for a time of 4,
            // with 1 second left on the timer, it is half of m_turnSpeed.
            const float half = m_turnTime * 0.5f;
            const float omega = half != 0.0f ? m_turnSpeed * m_timer / half : 0.0f;
            Omega() = m_reversed ? -omega : omega;
            Theta() = PlatformWrapAngle(Theta() + Omega() * dt);
        } else {
            m_state = ROTATING_TURNING;
            m_reversed ^= 1;
            Theta() = PlatformWrapAngle(Theta() - Omega() * m_timer);
        }
        changed = true;
        break;
    case ROTATING_PAUSED_BY_SCRIPT:
        // The hold lasts as long as the turn had left: paused with 1.5 seconds to go, it waits 1.5
        // seconds and then turns for the remaining 1.5, unless resumed sooner.
        if (m_timer >= 0.0f)
            m_timer -= dt;
        if (m_timer < 0.0f) {
            m_state = ROTATING_TURNING;
            m_timer = m_pausedTimer;
        }
        break;
    default:
        break;
    }
    UpdateSounds();
    _TBBody* body = GetMainBody();
    // Done in every state, so a platform that has stopped or paused hands its zero spin to the
    // body too.
    if (body) {
        TBVector spin;
        bmQuatRotateVector2(spin, m_baseRotation, m_spin);
        bcBodySetAngularVelocity(body, spin, BBODYSPACE_WORLD);
        if (CurrentLevel() == kLevelWithStillRotatingBodies) {
            static const TBVector still = {0.0f, 0.0f, 0.0f, 1.0f};
            bcBodySetVelocity(body, still, BBODYSPACE_WORLD);
        }
    }
    // A platform attached with rotation is posed even when its own angle hasn't changed.
    if (changed || CurrentLevel() == kLevelPosingEveryFrame || AttachedWithRotation()) {
        TBQuaternion pose;
        PoseRotation(pose);
        if (fAttachedTo && fAttachmentOffset) {
            fAttachmentOffset->SetOrientation(pose);
        } else if (CFTransform* target = fNextTransform ? fNextTransform : fTransform) {
            target->SetOrientation(pose);
            // Puts the platform back at its loaded position, so that only the rotation differs
            // from frame to frame.
            target->SetPosition(m_loadPos);
        }
    }
    CPropObjectBase::Update();
}

// The argument is ignored. The stop sound is played here because the speed is zeroed between
// updates, so UpdateSounds() sees no change from moving to still.
void CPropRotatingPlatform::PausePlatform(float)
{
    if (m_state != ROTATING_TURNING)
        return;
    m_pausedTimer = m_timer;
    bmVectorSet(m_spin, 0.0f, 0.0f, 0.0f, 1.0f);
    m_state = ROTATING_PAUSED_BY_SCRIPT;
    if (m_sounds.m_pAudio)
        m_sounds.PlayStop();
}

void CPropRotatingPlatform::ResumeRotatingPlatform()
{
    if (m_state == ROTATING_PAUSING) {
        m_timer = 0.0f;
    } else if (m_state == ROTATING_PAUSED_BY_SCRIPT) {
        m_state = ROTATING_TURNING;
        m_timer = m_pausedTimer;
    }
}

// Limited to pauses, when the speed is zero; in mid-turn the old axis would keep its speed in
// m_spin. The angle reached on the old axis stays in the pose.
void CPropRotatingPlatform::SetRotationAxis(EPSEAxes axis)
{
    if (m_state == ROTATING_PAUSING && axis >= PSEAXIS_X && axis <= PSEAXIS_Z)
        m_axis = axis;
}

void CPropRotatingPlatform::ChangeDirection(float time)
{
    if (m_state != ROTATING_TURNING || TurnTime() != -1.0f)
        return;
    m_state = ROTATING_CHANGING_DIRECTION;
    m_timer = m_easeInTime = time / 2.0f;
    m_turnTime = time;
    // Taken from the current speed, not m_speed, so a platform still easing in slows from where it
    // is without a jump.
    m_turnSpeed = std::fabs(Omega());
}

int CPropRotatingPlatform::SaveNode(char** cursor)
{
    CPropObjectBase::SaveNode(cursor);
    UtilWriteQuaternion(cursor, m_baseRotation);
    UtilWriteFloat(cursor, m_spin[m_axis]);
    UtilWriteVector(cursor, m_angles, 0);
    UtilWriteFloat(cursor, m_spare);
    UtilWriteFloat(cursor, m_timer);
    UtilWriteChar(cursor, char(m_reversed));
    UtilWriteChar(cursor, char(m_state));
    UtilWriteChar(cursor, char(m_axis));
    // These three are written for this one state, so LoadNode() must know the state before it can
    // tell whether to read them.
    if (m_state == ROTATING_CHANGING_DIRECTION) {
        UtilWriteFloat(cursor, m_easeInTime);
        UtilWriteFloat(cursor, m_turnSpeed);
        UtilWriteFloat(cursor, m_turnTime);
    }
    return 1;
}

void CPropRotatingPlatform::LoadNode(char** cursor)
{
    CPropObjectBase::LoadNode(cursor);
    CPlatformRecordReader in(cursor);
    in.Quaternion(m_baseRotation);
    in.Float(m_spin[m_axis]);   // into the axis held before the axis byte is read
    in.Vector(m_angles);
    in.Float(m_spare);
    in.Float(m_timer);
    in.Char(m_reversed);
    // State and axis go through locals and are range-checked before use, because m_axis indexes
    // the spin and angle vectors.
    int32_t state = m_state, axis = m_axis;
    in.Char(state);
    in.Char(axis);
    if (in.ok && state >= ROTATING_TURNING && state <= ROTATING_PAUSED_BY_SCRIPT)
        m_state = state;
    if (in.ok && axis >= PSEAXIS_X && axis <= PSEAXIS_Z)
        m_axis = EPSEAxes(axis);
    if (in.ok && m_state == ROTATING_CHANGING_DIRECTION) {
        in.Float(m_easeInTime);
        in.Float(m_turnSpeed);
        in.Float(m_turnTime);
    }
    TBQuaternion pose;
    PoseRotation(pose);
    if (fTransform)
        fTransform->SetOrientation(pose);
    if (fNextTransform)
        fNextTransform->SetOrientation(pose);
}

CFWorldNode* NodeFactory_CPropRotatingPlatform() { return new ("File", 0, BALLOC_GAME) CPropRotatingPlatform; }
