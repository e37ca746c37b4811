/*
 * Turns a platform about one local axis, from its placed orientation out to a set angle, while the
 * hero drives its plate. Update changes the speed, directly when driven and through Coast when
 * not, adds it to the angle, handles both ends, and then sets the body's spin and the pose. The
 * speed is signed for the outward turn even on the way back, where the angle takes it with the
 * sign reversed. The first fix-up pass must run first, since it takes the base rotation on which
 * WritePose builds.
 */
#include "Props/CPropRevRollRotatingPlatform.h"

#include <algorithm>
#include <cmath>

#include "Framework/Main/GameNodeFactories.h"
#include "Framework/Util/UtilStream.h"
#include "GameSchema/fEntityClasses.h"
#include "Props/CPropRevRollPlate.h"
#include "Props/PlatformBody.h"
#include "Props/PlatformRecordReader.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"

namespace {

constexpr float kDegrees = BM_PI / 180.0f;
constexpr float kClassUnset = -1.0f;

// Saved as they stand; LoadNode accepts no other direction.
enum : int32_t { TURNING_OUT = 0, TURNING_BACK = 1 };

}   // namespace

CPropRevRollRotatingPlatform::~CPropRevRollRotatingPlatform() { m_sounds.StopAll(); }

const CECRevRollRotatingPlatform* CPropRevRollRotatingPlatform::Class() const
{
    return IsClass(FENTITYCLASSID_REVROLLROTATINGPLATFORM) ? static_cast<const CECRevRollRotatingPlatform*>(fEntityClass)
                                                           : nullptr;
}

// Asks the class and not m_rollBackAccel, because that member is already in radians and perhaps
// negated, so an unset -1 could not be recognised in it.
bool CPropRevRollRotatingPlatform::HasRollBackAccel() const
{
    const CECRevRollRotatingPlatform* ec = Class();
    return ec && ec->fReturnAcceleration != kClassUnset;
}

bool CPropRevRollRotatingPlatform::HasRollBackMaxSpeed() const
{
    const CECRevRollRotatingPlatform* ec = Class();
    return ec && ec->fReturnMaxSpeed != kClassUnset;
}

void CPropRevRollRotatingPlatform::PostLoadFixup(CFMode_World* world, int pass)
{
    CPropObjectBase::PostLoadFixup(world, pass);
    const CECRevRollRotatingPlatform* ec = Class();
    if (pass != fFirstFixupPassNumber || !ec)
        return;
    m_pPlate = dynamic_cast<CPropRevRollPlate*>(ec->fPlate.node);
    m_negative = ec->fDirection != 0;
    // Clamped because it indexes the angles and the angular velocity.
    m_axis = std::clamp(int32_t(ec->fAxis), 0, 2);
    m_range = ec->fAngleRange * kDegrees;
    m_bounce = ec->fEndMode1;
    m_loop = ec->fEndMode2;
    m_returnMode = ec->fReturnMode;
    m_waitTime = ec->fWaitTime;
    m_accel = ec->fAcceleration * kDegrees;
    m_maxSpeed = ec->fMaxSpeed * kDegrees;
    m_decel = ec->fDeceleration * kDegrees;
    // Each pose is the turn applied to this placed orientation, so the angles count from 0 here.
    if (fTransform)
        bmQuatCopy(m_baseRotation, fTransform->fOrientation);
    PlatformMarkBody(GetMainBody(), -1);
    if (auto* audio = dynamic_cast<CMovingPlatformAudio*>(ec->fAudio.node))
        m_sounds.Create(fName, audio, fTransform);
    m_rollBackAccel = ec->fReturnAcceleration * kDegrees;
    m_rollBackMaxSpeed = ec->fReturnMaxSpeed * kDegrees;
    // A negative platform runs from 0 down to minus its range with mirrored accelerations. The top
    // speeds keep their sign, as they are used only through fabs.
    if (m_negative) {
        m_rollBackAccel = -m_rollBackAccel;
        m_accel = -m_accel;
        m_decel = -m_decel;
    }
    bmVectorSet(m_angularVelocity, 0.0f, 0.0f, 0.0f, 1.0f);
}

// Without return mode the speed just runs down to zero. In return mode it runs down, waits, and
// then grows again with the direction set to back.
void CPropRevRollRotatingPlatform::Coast(float dt)
{
    const bool back = m_direction == TURNING_BACK;
    if (!m_returnMode)
        m_speed -= m_decel * dt;
    else if (m_waiting) {
        m_waitTimer -= dt;
        if (m_waitTimer < 0.0f)
            m_waiting = 0;
    } else if (!back)
        m_speed -= m_decel * dt;
    else
        m_speed += (HasRollBackAccel() ? m_rollBackAccel : m_accel) * dt;
    const float limit = m_returnMode && back && HasRollBackMaxSpeed() ? m_rollBackMaxSpeed : m_maxSpeed;
    m_speed = std::clamp(m_speed, -std::fabs(limit), std::fabs(limit));
    if (!m_returnMode && WrongWay(m_speed))
        m_speed = 0.0f;
    // The outward turn has run out of speed. Only here does the direction turn back and the wait
    // time get loaded, also for a platform that was halted at its end.
    if (m_returnMode && !back && WrongWay(m_speed)) {
        m_waiting = 1;
        m_waitTimer = m_waitTime;
        m_speed = 0.0f;
        m_direction = TURNING_BACK;
    }
}

// Built afresh from the angles and the base rotation, so no rounding error piles up over the
// frames. With both false and a next transform present, the current one is left alone.
void CPropRevRollRotatingPlatform::WritePose(bool both)
{
    TBQuaternion turn, pose;
    bmEulerToQuatXYZ(turn, m_angles[0], m_angles[1], m_angles[2]);
    bmQuatMultiply(pose, turn, m_baseRotation);
    if (fNextTransform)
        fNextTransform->SetOrientation(pose);
    if (fTransform && (both || !fNextTransform))
        fTransform->SetOrientation(pose);
}

// Sets the exact end angle and writes the pose itself, because Update returns right after it. Once
// disabled, the platform is skipped by later updates.
void CPropRevRollRotatingPlatform::StopAt(float angle)
{
    m_angles[m_axis] = angle;
    WritePose(false);
    m_speed = 0.0f;
    m_enabled = 0;
    PlatformSetBodyVelocity(GetMainBody(), nullptr, nullptr);
    PlayStopSound();
}

void CPropRevRollRotatingPlatform::Update()
{
    CPropObjectBase::Update();
    if (!m_pPlate || !m_enabled)
        return;
    const float dt = CFSystem::deltaTSeconds;
    // A reference, so each change to it below goes straight into m_angles, which WritePose reads.
    float& a = m_angles[m_axis];
    const float oldSpeed = m_speed;
    const int32_t oldDirection = m_direction;
    // 1-2. The speed, and the angle it turns.
    if (!m_pPlate->m_driven) {
        Coast(dt);
        // On the way back a speed of 0.5 with dt at 0.02 takes 0.01 off the angle.
        a += m_direction == TURNING_BACK ? -m_speed * dt : m_speed * dt;
    } else {
        m_waiting = 0;
        const bool braking = m_returnMode && m_direction == TURNING_BACK;
        m_speed = std::clamp(m_speed + (braking ? -m_decel : m_accel) * dt, -std::fabs(m_maxSpeed),
                             std::fabs(m_maxSpeed));
        // Braking has passed zero, so the turn goes outward again. Changing the direction and the
        // sign together keeps the motion the same: -0.03 on the way back moves the angle just as
        // 0.03 on the way out.
        if (WrongWay(m_speed) && m_direction == TURNING_BACK) {
            m_direction = TURNING_OUT;
            m_speed = -m_speed;
            a += m_speed * dt;
        } else if (WrongWay(m_speed)) {
            a += m_speed * dt;
        } else {
            a += m_direction == TURNING_BACK ? -m_speed * dt : m_speed * dt;
        }
    }
    const float end = m_negative ? -m_range : m_range;
    // 3. Past the start.
    if (m_negative ? a > 0.0f : a < 0.0f) {
        m_atStart = 1;
        if (m_returnMode) {
            a = m_speed = 0.0f;
        } else if (m_bounce && m_loop) {
            m_direction = TURNING_OUT;
            a = -a;
        } else {
            StopAt(0.0f);
            return;
        }
    }
    // 4. Past the range.
    if (std::fabs(a) > m_range) {
        m_atEnd = 1;
        if (m_returnMode) {
            a = end;
            m_waiting = 1;
            m_speed = 0.0f;
        } else if (m_bounce) {
            m_direction = TURNING_BACK;
            // Folds the overshoot back on either side: with a range of 1.5, 1.6 becomes 1.4 and
            // -1.6 becomes -1.4.
            a = a > 0.0f ? m_range - (a - m_range) : -m_range - (a + m_range);
        } else if (m_loop) {
            // A wrap drops both the overshoot and the speed, so the next turn starts from rest.
            a = 0.0f;
            m_atStart = 1;
            m_speed = 0.0f;
            PlayStartSound();
        } else {
            StopAt(end);
            return;
        }
    }
    // 5. Where it stands.
    m_atStart = a == 0.0f;
    m_atEnd = a == end;
    // 6. Sounds.
    if (oldSpeed == 0.0f && m_speed != 0.0f)
        PlayStartSound();
    if (m_returnMode && oldDirection == TURNING_BACK && m_direction == TURNING_OUT)
        PlayStartSound();
    // In return mode with no wait time, a platform that runs out of speed between its ends turns
    // back without a pause, so it gets no stop sound.
    if (oldSpeed != 0.0f && m_speed == 0.0f && !(m_returnMode && m_waitTime == 0.0f && !m_atStart && !m_atEnd))
        PlayStopSound();
    if (m_speed != 0.0f)
        m_sounds.StartMiddle();
    if (!m_returnMode && oldDirection != m_direction)
        PlayStartSound();
    // 7. The spin in the world and the pose.
    m_angularVelocity[m_axis] = m_speed;
    TBVector spin;
    // The other components stay at the zeros set in fix-up, so this is a spin about one local
    // axis, which the base rotation takes into the world.
    bmQuatRotateVector2(spin, m_baseRotation, m_angularVelocity);
    if (_TBBody* body = GetMainBody())
        PlatformSetBodyVelocity(body, nullptr, spin);
    WritePose(false);
    CPropObjectBase::Update();
}

int CPropRevRollRotatingPlatform::IsPlatformAtEnd(EPSEMovingPlatformChangeInfoTimes when) const
{
    if (when == PLATFORMINFO_LEGSTART)
        return m_atStart;
    if (when == PLATFORMINFO_LEGEND)
        return m_atEnd;
    return 0;
}

void CPropRevRollRotatingPlatform::PlayStartSound() { m_sounds.PlayStartAfterOthers(); }

void CPropRevRollRotatingPlatform::PlayStopSound() { m_sounds.PlayStop(); }

// Unlike the spline platform, this writes no base record, so LoadNode must not read one. The two
// must keep the same order.
int CPropRevRollRotatingPlatform::SaveNode(char** cursor)
{
    UtilWriteVector(cursor, m_angles, 0);
    UtilWriteChar(cursor, char(m_direction));
    UtilWriteChar(cursor, char(m_waiting));
    UtilWriteFloat(cursor, m_waitTimer);
    UtilWriteChar(cursor, char(m_enabled));
    return 1;
}

void CPropRevRollRotatingPlatform::LoadNode(char** cursor)
{
    CPlatformRecordReader in(cursor);
    in.Vector(m_angles);
    int32_t direction = m_direction;
    in.Char(direction);
    if (in.ok && (direction == TURNING_OUT || direction == TURNING_BACK))
        m_direction = direction;
    in.Char(m_waiting);
    in.Float(m_waitTimer);
    in.Char(m_enabled);
    m_angles[3] = 1.0f;
    // The base rotation is not in the record, so this relies on fix-up having taken it. Both
    // transforms are written so that neither keeps the old pose.
    WritePose(true);
    UpdatePositionInSimulation(0, 1);
}

CFWorldNode* NodeFactory_CPropRevRollRotatingPlatform()
{
    return new ("File", 0, BALLOC_GAME) CPropRevRollRotatingPlatform;
}
