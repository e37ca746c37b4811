// The moving platform's checkpoint record, after the simulated prop's
// (the byte-stream helpers; the short unaligned, every other value aligned):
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
// A record cut short is read as far as it holds; what it does not hold keeps its value.
#include "Framework/Modes/CGameMode_World.h"
#include "Framework/Util/UtilStream.h"
#include "Props/CPropMovingPlatform.h"
#include "Props/CWorldNodeSpline.h"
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
    SAVEDPLATFORM_NEWREVERSE = 0x100,
    SAVEDPLATFORM_SNAPPED = 0x200,
    SAVEDPLATFORM_KEEPSTART = 0x400,
    SAVEDPLATFORM_KEEPEND = 0x800,
};

// Reads that stop at the end of the record: each value is read only while
// every read before it was, and the record holds it.
class CPlatformRecordReader {
public:
    explicit CPlatformRecordReader(char** cursor) : m_cursor(cursor) {}
    void Short(uint16_t& v)
    {
        short s = 0;
        Read([](CStreamExtent& e) { e.Short(); }, [&] { UtilReadShort(m_cursor, &s), v = uint16_t(s); });
    }
    void Char(int32_t& v)
    {
        char c = 0;
        Read([](CStreamExtent& e) { e.Char(); }, [&] { UtilReadChar(m_cursor, &c), v = c; });
    }
    void Int(int32_t& v)
    {
        Read([](CStreamExtent& e) { e.Word(); }, [&] { UtilReadInt(m_cursor, &v); });
    }
    void Uint(uint32_t& v)
    {
        Read([](CStreamExtent& e) { e.Word(); }, [&] { UtilReadUint32(m_cursor, &v); });
    }
    void Float(float& v)
    {
        Read([](CStreamExtent& e) { e.Word(); }, [&] { UtilReadFloat(m_cursor, &v); });
    }
    void Vector(float* v)
    {
        Read([](CStreamExtent& e) { e.Word(), e.Word(), e.Word(); }, [&] { UtilReadVector(m_cursor, v, 0); });
    }
    void Quaternion(float* q)
    {
        Read([](CStreamExtent& e) { e.Short(), e.Short(), e.Short(); }, [&] { UtilReadQuaternion(m_cursor, q); });
    }
    bool ok = true;

private:
    template <class Count, class Do>
    void Read(Count count, Do read)
    {
        ok = ok && RecordHolds(*m_cursor, count);
        if (ok)
            read();
    }
    char** m_cursor;
};

uint32_t NameCrc(const CFWorldNode* node) { return node ? node->fNameCRC : 0; }

CWorldNodeSpline* SplineNamed(uint32_t crc)
{
    CGameMode_World* world = CGameMode_World::Current();
    return crc && world ? PlatformSpline(world->FindNodeByCrc(crc, nullptr, 1)) : nullptr;
}

}   // namespace

int CPropMovingPlatform::SaveNode(char** cursor)
{
    CPropObjectBase::SaveNode(cursor);
    uint16_t flags = 0;
    const auto set = [&flags](bool on, uint16_t bit) { flags |= on ? bit : 0; };
    set(m_pingPong, SAVEDPLATFORM_PINGPONG);
    set(m_loop, SAVEDPLATFORM_LOOP);
    set(m_orientToSpline, SAVEDPLATFORM_ORIENT);
    set(m_reverseRotation, SAVEDPLATFORM_REVERSE);
    set(m_newInfoPending, SAVEDPLATFORM_PENDING);
    if (m_newInfoPending) {
        set(m_newPingPong, SAVEDPLATFORM_NEWPINGPONG);
        set(m_newLoop, SAVEDPLATFORM_NEWLOOP);
        set(m_newOrientToSpline, SAVEDPLATFORM_NEWORIENT);
        set(m_newReverseRotation, SAVEDPLATFORM_NEWREVERSE);
    }
    set(m_snappedToKnot, SAVEDPLATFORM_SNAPPED);
    set(m_keepYawAtStart, SAVEDPLATFORM_KEEPSTART);
    set(m_keepYawAtEnd, SAVEDPLATFORM_KEEPEND);
    UtilWriteShort(cursor, short(flags));
    for (float v : {m_profile.m_legTime, m_profile.m_accelTime, m_profile.m_decelTime, m_rotationSpeed})
        UtilWriteFloat(cursor, v);
    if (m_newInfoPending) {
        UtilWriteChar(cursor, char(m_newInfoTime));
        for (float v : {m_newLegTime, m_newAccelTime, m_newDecelTime, m_newRotationSpeed})
            UtilWriteFloat(cursor, v);
    }
    UtilWriteChar(cursor, char(m_state));
    UtilWriteInt(cursor, m_pauseKnot);
    UtilWriteFloat(cursor, m_pauseTimer);
    if (m_pauseKnot != -1)
        UtilWriteFloat(cursor, m_pauseDistance);
    UtilWriteVector(cursor, m_startPos, 0);
    for (float v : {m_baseYaw, m_yawAtSplineChange, m_yaw})
        UtilWriteFloat(cursor, v);
    if (m_orientToSpline) {
        UtilWriteFloat(cursor, m_splineStartYaw);
        UtilWriteFloat(cursor, m_splineEndYaw);
    }
    UtilWriteInt(cursor, m_legIndex);
    for (float v : {m_time, m_timeInLeg, m_legFraction})
        UtilWriteFloat(cursor, v);
    UtilWriteChar(cursor, char(m_direction));
    UtilWriteUint32(cursor, NameCrc(m_pSpline));
    UtilWriteUint32(cursor, NameCrc(m_pNewSpline));
    static const TBQuaternion unturned = {0.0f, 0.0f, 0.0f, 1.0f};
    static const TBVector origin = {0.0f, 0.0f, 0.0f, 1.0f};
    // A spline the record cannot name is one a load would not find.
    const bool named = NameCrc(m_pSpline) != 0;
    if (!named || m_state == 1)
        UtilWriteQuaternion(cursor, fTransform ? fTransform->fOrientation : unturned);
    if (!named)
        UtilWriteVector(cursor, fTransform ? fTransform->fPosition : origin, 0);
    UtilWriteUint32(cursor, NameCrc(fParent));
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
    m_pingPong = (flags & SAVEDPLATFORM_PINGPONG) != 0;
    m_loop = (flags & SAVEDPLATFORM_LOOP) != 0;
    m_orientToSpline = (flags & SAVEDPLATFORM_ORIENT) != 0;
    m_reverseRotation = (flags & SAVEDPLATFORM_REVERSE) != 0;
    m_newInfoPending = (flags & SAVEDPLATFORM_PENDING) != 0;
    if (m_newInfoPending) {
        m_newPingPong = (flags & SAVEDPLATFORM_NEWPINGPONG) != 0;
        m_newLoop = (flags & SAVEDPLATFORM_NEWLOOP) != 0;
        m_newOrientToSpline = (flags & SAVEDPLATFORM_NEWORIENT) != 0;
        m_newReverseRotation = (flags & SAVEDPLATFORM_NEWREVERSE) != 0;
    }
    m_snappedToKnot = (flags & SAVEDPLATFORM_SNAPPED) != 0;
    m_keepYawAtStart = (flags & SAVEDPLATFORM_KEEPSTART) != 0;
    m_keepYawAtEnd = (flags & SAVEDPLATFORM_KEEPEND) != 0;
    for (float* v : {&m_profile.m_legTime, &m_profile.m_accelTime, &m_profile.m_decelTime, &m_rotationSpeed})
        in.Float(*v);
    if (m_newInfoPending) {
        int32_t when = m_newInfoTime;
        in.Char(when);
        m_newInfoTime = EPSEMovingPlatformChangeInfoTimes(when);
        for (float* v : {&m_newLegTime, &m_newAccelTime, &m_newDecelTime, &m_newRotationSpeed})
            in.Float(*v);
    }
    in.Char(m_state);
    in.Int(m_pauseKnot);
    in.Float(m_pauseTimer);
    if (m_pauseKnot != -1)
        in.Float(m_pauseDistance);
    in.Vector(m_startPos);
    for (float* v : {&m_baseYaw, &m_yawAtSplineChange, &m_yaw})
        in.Float(*v);
    if (m_orientToSpline) {
        in.Float(m_splineStartYaw);
        in.Float(m_splineEndYaw);
    }
    in.Int(m_legIndex);
    for (float* v : {&m_time, &m_timeInLeg, &m_legFraction})
        in.Float(*v);
    int32_t direction = m_direction;
    in.Char(direction);
    m_direction = EPlatformDirections(direction);
    uint32_t splineCrc = NameCrc(m_pSpline), newSplineCrc = NameCrc(m_pNewSpline);
    in.Uint(splineCrc);
    in.Uint(newSplineCrc);
    if (!in.ok)
        return;
    m_pSpline = SplineNamed(splineCrc);
    m_pNewSpline = SplineNamed(newSplineCrc);
    // The record's layout follows the spline it names, found or not.
    const bool hadSpline = splineCrc != 0;
    CFTransform* target = fNextTransform ? fNextTransform : fTransform;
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
    uint32_t parentCrc = NameCrc(fParent);
    in.Uint(parentCrc);
    CGameMode_World* world = CGameMode_World::Current();
    CFWorldNode* parent = in.ok && world && parentCrc ? world->FindNodeByCrc(parentCrc, nullptr, 1) : nullptr;
    if (parent && parent != fParent)
        ReattachNode(parent, nullptr);
    if (!m_orientToSpline) {
        const bool back = m_direction == PLATFORM_BACKWARD && m_pingPong && m_reverseRotation;
        bmVectorSet(m_angularVelocity, 0.0f, back ? SpinRate() : -SpinRate(), 0.0f, 1.0f);
    }
    m_profile.SetTimes(m_profile.m_legTime, m_profile.m_accelTime, m_profile.m_decelTime);
    m_profile.CalculateAccelerations(Length());
    UpdatePositionInSimulation(1, 1);
}
