// The platforms' checkpoint records (the byte-stream helpers; the short
// unaligned, every other value aligned). A record cut short is read as far
// as it holds; what it does not hold keeps its value.
//
// The moving platform's, after the simulated prop's:
//
//     u16  flags: bit 0 ping-pong, 1 loop, 2 orient, 3 reverse rotation,
//          4 settings pending, with bit 4 bits 5-8 the pending ping-pong,
//          loop, orient and reverse rotation; 9 snapped to its knot,
//          10 and 11 the yaws kept at the start and the end
//     f32  leg, acceleration and deceleration times, rotation speed
//     pending: u8 when they apply; f32 their leg, acceleration and
//          deceleration times and rotation speed
//     u8 state, i32 pause knot, f32 pause timer, with a knot f32 its distance
//     start position (three floats); f32 base yaw, yaw at the spline
//          change, yaw; orienting: f32 the spline's start and end yaws
//     i32 leg index; f32 time, time in leg, leg fraction; u8 direction
//     u32 name CRCs of the spline and of the waiting one (0: none)
//     without a spline: the rotation (packed) and the position; paused on
//          a spline: the rotation
//     u32 the parent's name CRC
//
// The advanced platform's, alone (no prop record before it):
//
//     u16  flags: as the moving platform's, but bit 8 the pending spare flag
//     f32  leg, acceleration and deceleration times; the angular velocity
//          and the spin speeds (three floats each)
//     pending: u8 when they apply; f32 their leg, acceleration and
//          deceleration times and the spare value
//     u8 state, i32 pause knot, f32 pause timer, with a knot f32 its distance
//     start position (three floats); the start, end, last and spline
//          orientations (packed)
//     i32 leg index; f32 time, time in leg, leg fraction; u8 direction
//     u32 name CRCs of the spline and of the waiting one (0: none)
//     spin angles and timers (three floats each), i32 x3 reversed, spin
//          rates and pause times (three floats each), i32 x3 pausing,
//          i32 x3 stopped
//     the node's position (three floats) and rotation (packed)
#include "Framework/Modes/CGameMode_World.h"
#include "Framework/Util/UtilStream.h"
#include "Props/CPropAdvancedMovingPlatform.h"
#include "Props/CPropMovingPlatform.h"
#include "Props/CWorldNodeSpline.h"
#include "Props/PlatformBody.h"
#include "Props/PlatformRecordReader.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFTransform.h"

namespace {

enum : uint16_t {
    SAVEDPLATFORM_PINGPONG = 0x1,
    SAVEDPLATFORM_LOOP = 0x2,
    SAVEDPLATFORM_ORIENT = 0x4,
    SAVEDPLATFORM_REVERSE = 0x8,
    SAVEDPLATFORM_PENDING = 0x10,
    SAVEDPLATFORM_NEWPINGPONG = 0x20,
    SAVEDPLATFORM_NEWLOOP = 0x40,
    SAVEDPLATFORM_NEWORIENT = 0x80,
    SAVEDPLATFORM_NEWREVERSE = 0x100,   // the advanced platform's pending spare flag
    SAVEDPLATFORM_SNAPPED = 0x200,
    SAVEDPLATFORM_KEEPSTART = 0x400,
    SAVEDPLATFORM_KEEPEND = 0x800,
};

CWorldNodeSpline* SplineNamed(uint32_t crc)
{
    CGameMode_World* world = CGameMode_World::Current();
    return crc && world ? PlatformSpline(world->FindNodeByCrc(crc, nullptr, 1)) : nullptr;
}

// The flag bits both platforms write alike (all but bit 8, and the keep
// flags only when keep is set).
uint16_t SharedFlags(const CPropSplinePlatform& p)
{
    uint16_t flags = 0;
    const auto set = [&flags](bool on, uint16_t bit) { flags |= on ? bit : 0; };
    set(p.m_pingPong, SAVEDPLATFORM_PINGPONG);
    set(p.m_loop, SAVEDPLATFORM_LOOP);
    set(p.m_orientToSpline, SAVEDPLATFORM_ORIENT);
    set(p.m_reverseRotation, SAVEDPLATFORM_REVERSE);
    set(p.m_newInfoPending, SAVEDPLATFORM_PENDING);
    if (p.m_newInfoPending) {
        set(p.m_newPingPong, SAVEDPLATFORM_NEWPINGPONG);
        set(p.m_newLoop, SAVEDPLATFORM_NEWLOOP);
        set(p.m_newOrientToSpline, SAVEDPLATFORM_NEWORIENT);
    }
    set(p.m_snappedToKnot, SAVEDPLATFORM_SNAPPED);
    set(p.m_keepYawAtStart, SAVEDPLATFORM_KEEPSTART);
    set(p.m_keepYawAtEnd, SAVEDPLATFORM_KEEPEND);
    return flags;
}

// Restores what SharedFlags wrote; the keep flags only with keep.
void RestoreSharedFlags(CPropSplinePlatform& p, uint16_t flags, bool keep)
{
    p.m_pingPong = (flags & SAVEDPLATFORM_PINGPONG) != 0;
    p.m_loop = (flags & SAVEDPLATFORM_LOOP) != 0;
    p.m_orientToSpline = (flags & SAVEDPLATFORM_ORIENT) != 0;
    p.m_reverseRotation = (flags & SAVEDPLATFORM_REVERSE) != 0;
    p.m_newInfoPending = (flags & SAVEDPLATFORM_PENDING) != 0;
    if (p.m_newInfoPending) {
        p.m_newPingPong = (flags & SAVEDPLATFORM_NEWPINGPONG) != 0;
        p.m_newLoop = (flags & SAVEDPLATFORM_NEWLOOP) != 0;
        p.m_newOrientToSpline = (flags & SAVEDPLATFORM_NEWORIENT) != 0;
    }
    p.m_snappedToKnot = (flags & SAVEDPLATFORM_SNAPPED) != 0;
    if (keep) {
        p.m_keepYawAtStart = (flags & SAVEDPLATFORM_KEEPSTART) != 0;
        p.m_keepYawAtEnd = (flags & SAVEDPLATFORM_KEEPEND) != 0;
    }
}

// The leg's three times, or the pending settings' (with their time) and the fourth value given.
void WriteTimes(char** cursor, const CPropSplinePlatform& p, bool pending, float fourth)
{
    if (pending)
        UtilWriteChar(cursor, char(p.m_newInfoTime));
    const SPlatformProfile& profile = p.m_profile;
    const float times[3] = {pending ? p.m_newLegTime : profile.m_legTime, pending ? p.m_newAccelTime : profile.m_accelTime,
                            pending ? p.m_newDecelTime : profile.m_decelTime};
    for (float v : times)
        UtilWriteFloat(cursor, v);
    UtilWriteFloat(cursor, fourth);
}

void ReadTimes(CPlatformRecordReader& in, CPropSplinePlatform& p, bool pending, float* fourth)
{
    if (pending) {
        int32_t when = p.m_newInfoTime;
        in.Char(when);
        p.m_newInfoTime = EPSEMovingPlatformChangeInfoTimes(when);
    }
    SPlatformProfile& profile = p.m_profile;
    for (float* v : {pending ? &p.m_newLegTime : &profile.m_legTime, pending ? &p.m_newAccelTime : &profile.m_accelTime,
                     pending ? &p.m_newDecelTime : &profile.m_decelTime})
        in.Float(*v);
    if (fourth)
        in.Float(*fourth);
}

// The state, the pause knot and timer, and with a knot its distance.
void WritePause(char** cursor, const CPropSplinePlatform& p)
{
    UtilWriteChar(cursor, char(p.m_state));
    UtilWriteInt(cursor, p.m_pauseKnot);
    UtilWriteFloat(cursor, p.m_pauseTimer);
    if (p.m_pauseKnot != -1)
        UtilWriteFloat(cursor, p.m_pauseDistance);
}

void ReadPause(CPlatformRecordReader& in, CPropSplinePlatform& p)
{
    in.Char(p.m_state);
    in.Int(p.m_pauseKnot);
    in.Float(p.m_pauseTimer);
    if (p.m_pauseKnot != -1)
        in.Float(p.m_pauseDistance);
}

// The leg index, the three times of the leg, the direction and the two splines' name CRCs.
void WriteLeg(char** cursor, const CPropSplinePlatform& p)
{
    UtilWriteInt(cursor, p.m_legIndex);
    for (float v : {p.m_time, p.m_timeInLeg, p.m_legFraction})
        UtilWriteFloat(cursor, v);
    UtilWriteChar(cursor, char(p.m_direction));
    UtilWriteUint32(cursor, PlatformNameCrc(p.m_pSpline));
    UtilWriteUint32(cursor, PlatformNameCrc(p.m_pNewSpline));
}

// Reads what WriteLeg wrote; the splines found by name (none for a name
// not found) once the record held both names. The spline CRC read.
uint32_t ReadLeg(CPlatformRecordReader& in, CPropSplinePlatform& p)
{
    in.Int(p.m_legIndex);
    for (float* v : {&p.m_time, &p.m_timeInLeg, &p.m_legFraction})
        in.Float(*v);
    int32_t direction = p.m_direction;
    in.Char(direction);
    p.m_direction = EPlatformDirections(direction);
    uint32_t splineCrc = PlatformNameCrc(p.m_pSpline), newSplineCrc = PlatformNameCrc(p.m_pNewSpline);
    in.Uint(splineCrc);
    in.Uint(newSplineCrc);
    if (in.ok) {
        p.m_pSpline = SplineNamed(splineCrc);
        p.m_pNewSpline = SplineNamed(newSplineCrc);
    }
    return splineCrc;
}

}   // namespace

int CPropMovingPlatform::SaveNode(char** cursor)
{
    CPropObjectBase::SaveNode(cursor);
    uint16_t flags = SharedFlags(*this);
    if (m_newInfoPending && m_newReverseRotation)
        flags |= SAVEDPLATFORM_NEWREVERSE;
    UtilWriteShort(cursor, short(flags));
    WriteTimes(cursor, *this, false, m_rotationSpeed);
    if (m_newInfoPending)
        WriteTimes(cursor, *this, true, m_newRotationSpeed);
    WritePause(cursor, *this);
    UtilWriteVector(cursor, m_startPos, 0);
    for (float v : {m_baseYaw, m_yawAtSplineChange, m_yaw})
        UtilWriteFloat(cursor, v);
    if (m_orientToSpline) {
        UtilWriteFloat(cursor, m_splineStartYaw);
        UtilWriteFloat(cursor, m_splineEndYaw);
    }
    WriteLeg(cursor, *this);
    static const TBQuaternion unturned = {0.0f, 0.0f, 0.0f, 1.0f};
    static const TBVector origin = {0.0f, 0.0f, 0.0f, 1.0f};
    // A spline the record cannot name is one a load would not find.
    const bool named = PlatformNameCrc(m_pSpline) != 0;
    if (!named || m_state == 1)
        UtilWriteQuaternion(cursor, fTransform ? fTransform->fOrientation : unturned);
    if (!named)
        UtilWriteVector(cursor, fTransform ? fTransform->fPosition : origin, 0);
    UtilWriteUint32(cursor, PlatformNameCrc(fParent));
    return 1;
}

void CPropMovingPlatform::LoadNode(char** cursor)
{
    CPropObjectBase::LoadNode(cursor);
    CPlatformRecordReader in(cursor);
    uint16_t flags = 0;
    in.Short(flags);
    if (!in.ok)
        return;
    RestoreSharedFlags(*this, flags, true);
    if (m_newInfoPending)
        m_newReverseRotation = (flags & SAVEDPLATFORM_NEWREVERSE) != 0;
    ReadTimes(in, *this, false, &m_rotationSpeed);
    if (m_newInfoPending)
        ReadTimes(in, *this, true, &m_newRotationSpeed);
    ReadPause(in, *this);
    in.Vector(m_startPos);
    for (float* v : {&m_baseYaw, &m_yawAtSplineChange, &m_yaw})
        in.Float(*v);
    if (m_orientToSpline) {
        in.Float(m_splineStartYaw);
        in.Float(m_splineEndYaw);
    }
    const uint32_t splineCrc = ReadLeg(in, *this);
    if (!in.ok)
        return;
    // The record's layout follows the spline it names, found or not.
    const bool hadSpline = splineCrc != 0;
    CFTransform* target = Target();
    TBVector pos;
    TBQuaternion turn;
    float speed;
    const auto place = [&](const float* at) {
        if (fTransform)
            fTransform->SetPosition(at);
        if (target)
            target->SetPosition(at);
    };
    if (hadSpline && m_state == 0) {
        if (m_pSpline) {
            FindPosSpeedDirectionAtTime(m_legFraction, pos, &speed, m_direction, nullptr);
            place(pos);
        }
    } else if (hadSpline) {
        if (m_pSpline && m_pauseKnot >= 0 && m_pauseKnot < m_pSpline->knotCount) {
            const float* knot = m_pSpline->knots[m_pauseKnot].position;
            bmVectorSet(pos, knot[0], knot[1], knot[2], 1.0f);
            place(pos);
        } else if (m_pSpline) {
            FindPosSpeedDirectionAtTime(m_legFraction, pos, &speed, m_direction, nullptr);
            place(pos);
        }
        in.Quaternion(turn);
        if (in.ok && target)
            target->SetOrientation(turn);
        m_sounds.StopAll();
    } else {
        in.Quaternion(turn);
        in.Vector(pos);
        if (in.ok) {
            if (target)
                target->SetOrientation(turn);
            place(pos);
        }
    }
    uint32_t parentCrc = PlatformNameCrc(fParent);
    in.Uint(parentCrc);
    PlatformReattach(this, in.ok ? parentCrc : 0u);
    if (!m_orientToSpline) {
        const bool back = m_direction == PLATFORM_BACKWARD && m_pingPong && m_reverseRotation;
        bmVectorSet(m_angularVelocity, 0.0f, back ? SpinRate() : -SpinRate(), 0.0f, 1.0f);
    }
    m_profile.SetTimes(m_profile.m_legTime, m_profile.m_accelTime, m_profile.m_decelTime);
    m_profile.CalculateAccelerations(Length());
    UpdatePositionInSimulation(1, 1);
}

int CPropAdvancedMovingPlatform::SaveNode(char** cursor)
{
    uint16_t flags = SharedFlags(*this);
    if (m_newInfoPending && m_newSpareFlag)
        flags |= SAVEDPLATFORM_NEWREVERSE;
    UtilWriteShort(cursor, short(flags));
    for (float v : {m_profile.m_legTime, m_profile.m_accelTime, m_profile.m_decelTime})
        UtilWriteFloat(cursor, v);
    UtilWriteVector(cursor, m_angularVelocity, 0);
    UtilWriteVector(cursor, m_spinSpeed, 0);
    if (m_newInfoPending)
        WriteTimes(cursor, *this, true, m_newSpare);
    WritePause(cursor, *this);
    UtilWriteVector(cursor, m_startPos, 0);
    for (const float* q : {m_startOrientation, m_endOrientation, m_lastOrientation, m_splineOrientation})
        UtilWriteQuaternion(cursor, q);
    WriteLeg(cursor, *this);
    UtilWriteVector(cursor, m_spinAngle, 0);
    UtilWriteVector(cursor, m_spinTimer, 0);
    for (int32_t v : m_spinReversed)
        UtilWriteInt(cursor, v);
    UtilWriteVector(cursor, m_spinRate, 0);
    UtilWriteVector(cursor, m_spinPauseTime, 0);
    for (const int32_t* ints : {m_spinPausing, m_spinStopped})
        for (int i = 0; i < 3; i++)
            UtilWriteInt(cursor, ints[i]);
    static const TBQuaternion unturned = {0.0f, 0.0f, 0.0f, 1.0f};
    static const TBVector origin = {0.0f, 0.0f, 0.0f, 1.0f};
    UtilWriteVector(cursor, fTransform ? fTransform->fPosition : origin, 0);
    UtilWriteQuaternion(cursor, fTransform ? fTransform->fOrientation : unturned);
    return 1;
}

void CPropAdvancedMovingPlatform::LoadNode(char** cursor)
{
    CPlatformRecordReader in(cursor);
    uint16_t flags = 0;
    in.Short(flags);
    if (!in.ok)
        return;
    // The keep flags matter only to a platform that orients to the spline.
    RestoreSharedFlags(*this, flags, (flags & SAVEDPLATFORM_ORIENT) != 0);
    if (m_newInfoPending)
        m_newSpareFlag = (flags & SAVEDPLATFORM_NEWREVERSE) != 0;
    ReadTimes(in, *this, false, nullptr);
    in.Vector(m_angularVelocity);
    in.Triple(m_spinSpeed);
    if (m_newInfoPending)
        ReadTimes(in, *this, true, &m_newSpare);
    ReadPause(in, *this);
    in.Vector(m_startPos);
    for (float* q : {m_startOrientation, m_endOrientation, m_lastOrientation, m_splineOrientation})
        in.Quaternion(q);
    ReadLeg(in, *this);
    in.Triple(m_spinAngle);
    in.Triple(m_spinTimer);
    in.Ints(m_spinReversed);
    in.Vector(m_spinRate);
    in.Triple(m_spinPauseTime);
    in.Ints(m_spinPausing);
    in.Ints(m_spinStopped);
    TBVector pos;
    TBQuaternion turn;
    in.Vector(pos);
    in.Quaternion(turn);
    m_profile.SetTimes(m_profile.m_legTime, m_profile.m_accelTime, m_profile.m_decelTime);
    m_profile.CalculateAccelerations(Length());
    if (!in.ok)
        return;
    CFTransform* target = Target();
    for (CFTransform* t : {fTransform, target}) {
        if (t) {
            t->SetPosition(pos);
            t->SetOrientation(turn);
        }
    }
    UpdatePositionInSimulation(1, 1);
}
