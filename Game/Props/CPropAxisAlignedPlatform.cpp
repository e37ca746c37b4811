/*
 * Moves a platform between two points fixed at load, using a clock (m_time) that runs over one leg
 * and a direction that swaps the two ends. Pass 0 of PostLoadFixup has to come first, since it
 * sets the ends, the distance and the profile that the travel reads. Update advances the clock,
 * lets EndPass stop, wrap or turn the platform once the leg is over, and has Place write the
 * position and derive the body's velocity from the step. PostUpdate then adds a parent's motion to
 * that velocity. A pause is held in m_state, while m_active at 0 ends the travel.
 */
#include "Props/CPropAxisAlignedPlatform.h"

#include "Framework/Main/GameNodeFactories.h"
#include "GameSchema/fEntityClasses.h"
#include "Props/PlatformBody.h"
#include "Props/PlatformRecordReader.h"
#include "bCollision/bSimulation/bBody.h"
#include "bKernel/bDebug.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"
#include "feCore/CFSoundResource.h"

namespace {

constexpr int kAxisPlatformMaterial = 4;

}   // namespace

CPropAxisAlignedPlatform::~CPropAxisAlignedPlatform() { m_sounds.StopAll(); }

const CECAxisAlignedPlatform* CPropAxisAlignedPlatform::Class() const
{
    return IsClass(FENTITYCLASSID_AXISALIGNEDPLATFORM) ? static_cast<const CECAxisAlignedPlatform*>(fEntityClass)
                                                       : nullptr;
}

// Prefers the next transform when the node has one. The result can be null, so callers test it
// before writing a position.
CFTransform* CPropAxisAlignedPlatform::Target() const { return fNextTransform ? fNextTransform : fTransform; }

void CPropAxisAlignedPlatform::PostLoadFixup(CFMode_World* world, int pass)
{
    CPropObjectBase::PostLoadFixup(world, pass);
    const CECAxisAlignedPlatform* ec = Class();
    if (pass != 0 || !ec)
        return;
    _TBBody* body = GetMainBody();
    if (body)
        body->material = kAxisPlatformMaterial;
    const float total = ec->fTripTime;
    const float accel = ec->fSpeedUpPercent / 100.0f * total;
    const float decel = ec->fSlowDownPercent / 100.0f * total;
    // Only a message: the load goes on with the percentages as given. For a trip of 10 s, 70 and
    // 50 percent make 7 + 5 = 12 s, which sets it off.
    if (accel + decel > total)
        bkPrintf("Platform %s has a combined fadein percentage and fadeout percentage greater than its totaltime\n",
                 fName);
    float offset = ec->fStartPercent;
    // Back and forth, the start percentage covers the round trip: up to 50 is the way out, above
    // it the way back. 30 becomes 60 percent of the way out; 75 becomes 50 percent of the way
    // back.
    if (ec->fBackAndForth) {
        if (offset > 50.0f) {
            m_direction = 1;
            offset = (offset - 50.0f) * 2.0f;
        } else {
            offset *= 2.0f;
        }
    }
    m_time = offset / 100.0f * total;
    if (fTransform) {
        bmVectorCopy(m_startPos, fTransform->fPosition);
        m_startPos[3] = 1.0f;
        // The last position starts at the platform's place so that the first step's velocity is
        // measured from a real point.
        bmVectorCopy(m_lastPos, m_startPos);
    }
    if (ec->fUseOffset) {
        for (int i = 0; i < 3; i++)
            m_endPos[i] = m_startPos[i] + ec->fOffset[i];
        m_distance = bmVectorLen(ec->fOffset);
    } else {
        // The class distance is scaled by 100, so 3 gives a travel of 300 units. The offset branch
        // takes its vector unscaled.
        m_distance = ec->fDistance * 100.0f;
        static const TBQuaternion unturned = {0.0f, 0.0f, 0.0f, 1.0f};
        TBMatrix rotation;
        bmQuatToMatrix(rotation, fTransform ? fTransform->fOrientation : unturned);
        // An axis number above 2 is held at 2, which keeps the row index within the rotation's
        // three axes.
        const int axis = ec->fAxis <= 2 ? int(ec->fAxis) : 2;
        for (int i = 0; i < 3; i++)
            m_endPos[i] = m_startPos[i] + rotation[axis][i] * m_distance;
    }
    m_endPos[3] = 1.0f;
    PlatformMarkBody(body, -1);
    m_profile.SetTimes(total, accel, decel);
    // Needs the distance from either branch above as well as the times just set, so it cannot move
    // further up.
    m_profile.CalculateAccelerations(m_distance);
    m_sounds.Create(fName, dynamic_cast<CMovingPlatformAudio*>(ec->fAudio.node), fTransform);
    const bool enabled = fFlags & FWORLDNODE_ENABLED;
    if (enabled)
        m_sounds.StartStartSound();
    // A disabled platform starts with a body that is not dynamic; EnableNode turns it dynamic
    // later if the platform is then moving and active.
    if (!enabled)
        PlatformSetBodyDynamic(body, false);
}

// The profile is always asked for forward travel, and the way back comes from swapping the ends.
// With direction 1, a share of 0.25 is a quarter of the way from m_endPos to m_startPos. A leg of
// no time or a distance of zero gives share 0, the end the leg starts from.
void CPropAxisAlignedPlatform::PositionAtTime(float time, float* position) const
{
    const float legTime = m_profile.m_legTime;
    const float fraction = legTime > 0.0f ? time / legTime : 0.0f;
    const float distance = m_profile.HowFarIsPlatformThroughMovement(fraction, PLATFORM_FORWARD, m_distance, nullptr);
    const float share = m_distance > 0.0f ? distance / m_distance : 0.0f;
    const float* from = m_direction ? m_endPos : m_startPos;
    const float* to = m_direction ? m_startPos : m_endPos;
    bmVectorLerp(position, from, to, share);
    position[3] = 1.0f;
}

bool CPropAxisAlignedPlatform::EndPass(int pingPong, int loop)
{
    const CECAxisAlignedPlatform* ec = Class();
    // Without repeat, the platform stops at the end of a leg unless it goes back and forth and has
    // just finished the way out. So a back-and-forth platform without repeat makes one round trip
    // and stops at its start.
    if (!loop && !(pingPong && m_direction == 0)) {
        m_active = 0;
        // The clock is set to exactly one leg, so the position Update asks for next is the end
        // itself and not a point past it.
        m_time = m_profile.m_legTime;
        PlatformSetBodyVelocity(GetMainBody(), nullptr, nullptr);
        PlayStopSound();
        PlatformSetBodyDynamic(GetMainBody(), false);
        return false;
    }
    // Keeps the overshoot, so no time is lost at the turn: 4.03 s on a leg of 4 s leaves 0.03 s of
    // the next leg.
    m_time -= m_profile.m_legTime;
    if (!pingPong)
        return true;   // a looping platform jumps back to the start
    m_direction ^= 1;
    // The direction has already been flipped, so 0 here means the platform has just come back to
    // its start.
    const float pause = !ec ? 0.0f : m_direction == 0 ? ec->fStartPause : ec->fFarPause;
    if (pause > 0.0f) {
        // PausePlatform plays the stop sound itself. The timer is set beside it because
        // PausePlatform leaves the timer alone.
        PausePlatform();
        m_pauseTimer = pause;
    } else {
        PlayStopSound();
        PlayStartSound();
    }
    return true;
}

void CPropAxisAlignedPlatform::Place(float dt)
{
    TBVector position;
    PositionAtTime(m_time, position);
    if (CFTransform* target = Target())
        target->SetPosition(position);
    // A frame of no time gives the body no velocity: it keeps its last.
    if (m_state == 0 && dt > 0.0f) {
        TBVector velocity;
        // The velocity is the step over the frame's time: 5 units in 0.05 s give 100 units a
        // second.
        for (int i = 0; i < 3; i++)
            velocity[i] = (position[i] - m_lastPos[i]) / dt;
        velocity[3] = 1.0f;
        if (_TBBody* body = GetMainBody())   // a platform of the world's without a body of its own
            bcBodySetVelocity(body, velocity, BBODYSPACE_WORLD);
        m_sounds.StartMiddle();
    } else if (m_state != 0) {
        // Reached when EndPass has just begun a pause in this same frame: the position is still
        // written, but the body is held still.
        PlatformSetBodyVelocity(GetMainBody(), nullptr, nullptr);
    }
    // Has to follow the velocity, which is the difference from the previous position.
    bmVectorCopy(m_lastPos, position);
}

void CPropAxisAlignedPlatform::Update()
{
    CPropObjectBase::Update();
    const CECAxisAlignedPlatform* ec = Class();
    // A pass of no time leaves the platform where it stands.
    if (!m_active || !ec || m_profile.m_legTime <= 0.0f)
        return;
    const float dt = CFSystem::deltaTSeconds;
    if (m_state == 0) {
        m_time += dt;
        // When EndPass stops the platform for good it has already stilled the body, so only the
        // final position is written and Place is skipped.
        if (m_time > m_profile.m_legTime && !EndPass(ec->fBackAndForth, ec->fRepeat)) {
            TBVector end;
            PositionAtTime(m_time, end);
            if (CFTransform* target = Target())
                target->SetPosition(end);
            bmVectorCopy(m_lastPos, end);
            return;
        }
        Place(dt);
        return;
    }
    // Only a timer above zero runs down. A pause entered with the timer at zero lasts until
    // StartPlatform is called.
    if (m_pauseTimer > 0.0f) {
        m_pauseTimer -= dt;
        if (m_pauseTimer <= 0.0f) {
            m_state = 0;
            PlayStartSound();
            PlatformSetBodyDynamic(GetMainBody(), true);
        }
    }
}

void CPropAxisAlignedPlatform::StartPlatform()
{
    // A platform that is moving, or that stopped for good while in the moving state, is left
    // alone; m_active is not touched here.
    if (m_state != 1)
        return;
    m_state = 0;
    PlatformSetBodyDynamic(GetMainBody(), true);
    if (m_sounds.m_pAudio && m_sounds.m_pStartSound)
        PlayStartSound();
}

void CPropAxisAlignedPlatform::PausePlatform()
{
    PlayStopSound();
    m_state = 1;
    PlatformSetBodyVelocity(GetMainBody(), nullptr, nullptr);
    PlatformSetBodyDynamic(GetMainBody(), false);
}

void CPropAxisAlignedPlatform::ChangeDirection()
{
    // On a leg of 4 s, a platform 1 s in becomes one 3 s into the opposite leg, with 1 s left to
    // reach the end it came from.
    m_time = m_profile.m_legTime - m_time;
    m_direction ^= 1;
    PlayStopSound();
    PlayStartSound();
}

void CPropAxisAlignedPlatform::EnableNode(int enable)
{
    CPropObjectBase::EnableNode(enable);
    // A paused or finished platform keeps its body as it is when enabled; only one under way is
    // made dynamic.
    if (enable && m_state == 0 && m_active)
        PlatformSetBodyDynamic(GetMainBody(), true);
    if (m_sounds.m_pMiddleSound && m_sounds.m_pMiddleSound->IsActive())
        PlayStopSound();
}

void CPropAxisAlignedPlatform::PlayStartSound()
{
    if (m_sounds.m_pAudio)
        m_sounds.PlayStartAfterOthers();
}

void CPropAxisAlignedPlatform::PlayStopSound()
{
    if (m_sounds.m_pAudio)
        m_sounds.PlayStop();
}

void CPropAxisAlignedPlatform::PostUpdate()
{
    CPropObjectBase::PostUpdate();
    auto* parent = dynamic_cast<CPropObjectBase*>(fParent);
    _TBBody* body = GetMainBody();
    // A parent that is not of the prop body class, or has no body, leaves the platform's velocity
    // as Place or a pause set it.
    _TBBody* parentBody = parent && parent->IsClass(FENTITYCLASSID_PROPBODYBASE) ? parent->GetMainBody() : nullptr;
    if (!body || !parentBody)
        return;
    TBVector parentVelocity, omega, parentPos, pos, velocity, angular;
    bcBodyGetVelocity(parentBody, parentVelocity, BBODYSPACE_WORLD);
    bcBodyGetAngularVelocity(parentBody, omega, BBODYSPACE_WORLD);
    bcBodyGetPosition(parentBody, parentPos, BBODYPOSREF_ROTATION);
    bcBodyGetPosition(body, pos, BBODYPOSREF_ROTATION);
    bcBodyGetVelocity(body, velocity, BBODYSPACE_WORLD);
    bcBodyGetAngularVelocity(body, angular, BBODYSPACE_WORLD);
    const float r[3] = {pos[0] - parentPos[0], pos[1] - parentPos[1], pos[2] - parentPos[2]};
    // The parent's spin crossed with the arm from parent to platform gives the speed at the
    // platform's place. A spin of 1 about y with an arm of (2, 0, 0) gives (0, 0, -2).
    const float carried[3] = {omega[1] * r[2] - omega[2] * r[1], omega[2] * r[0] - omega[0] * r[2],
                              omega[0] * r[1] - omega[1] * r[0]};
    for (int i = 0; i < 3; i++) {
        velocity[i] += parentVelocity[i] + carried[i];
        angular[i] += omega[i];
    }
    velocity[3] = angular[3] = 1.0f;
    bcBodySetVelocity(body, velocity, BBODYSPACE_WORLD);
    bcBodySetAngularVelocity(body, angular, BBODYSPACE_WORLD);
}

int CPropAxisAlignedPlatform::SaveNode(char** cursor)
{
    CPropObjectBase::SaveNode(cursor);
    UtilWriteFloat(cursor, m_time);
    UtilWriteChar(cursor, char(m_state));
    // The pause timer is written only while paused. LoadNode reads it under the same test, so both
    // must change together or the fields after it shift.
    if (m_state == 1)
        UtilWriteFloat(cursor, m_pauseTimer);
    UtilWriteChar(cursor, char(m_direction));
    UtilWriteInt(cursor, m_active);
    UtilWriteUint32(cursor, fParent ? fParent->fNameCRC : 0u);
    return 1;
}

void CPropAxisAlignedPlatform::LoadNode(char** cursor)
{
    CPropObjectBase::LoadNode(cursor);
    CPlatformRecordReader in(cursor);
    in.Float(m_time);
    in.Char(m_state);
    if (in.ok && m_state == 1)
        in.Float(m_pauseTimer);
    in.Char(m_direction);
    // The direction must be read before this, since PositionAtTime picks its ends by it. The ends
    // are not in the record; they come from PostLoadFixup.
    if (in.ok) {
        TBVector position;
        PositionAtTime(m_time, position);
        if (fTransform)
            fTransform->SetPosition(position);
        if (fNextTransform)
            fNextTransform->SetPosition(position);
        UpdatePositionInSimulation(1, 0);
        // Moving the last position along keeps the jump to the restored place out of the next
        // velocity.
        bmVectorCopy(m_lastPos, position);
        if (m_state == 1)
            PlatformSetBodyVelocity(GetMainBody(), nullptr, nullptr);
    }
    in.Int(m_active);
    uint32_t parentCrc = fParent ? fParent->fNameCRC : 0u;
    in.Uint(parentCrc);
    // A parent name of 0 is passed when none was saved or the record could not be read through.
    PlatformReattach(this, in.ok ? parentCrc : 0u);
}

CFWorldNode* NodeFactory_CPropAxisAlignedPlatform()
{
    return new ("File", 0, BALLOC_GAME) CPropAxisAlignedPlatform;
}
