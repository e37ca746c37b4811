/*
 * Runs a platform round a four-phase cycle on one clock, m_time, which counts from the start of
 * the retraction. PostLoadFixup sets the cycle length, the phase and the two end positions; Update
 * advances the clock, picks the frame's target and turns the distance from the body's old position
 * into a velocity. In Update only the two moving phases place the body; the resting ones steer it
 * by velocity alone.
 */
#include "Props/CPropRetractingPlatform.h"

#include "Framework/Main/GameNodeFactories.h"
#include "GameSchema/fEntityClasses.h"
#include "Props/PlatformBody.h"
#include "bCollision/bSimulation/bBody.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"

namespace {

// How far into a motion of the length the time is; a motion of no length is over at once.
float Share(float time, float length) { return length > 0.0f ? time / length : 1.0f; }

}   // namespace

const CECRetractingPlatform* CPropRetractingPlatform::Class() const
{
    return IsClass(FENTITYCLASSID_RETRACTINGPLATFORM) ? static_cast<const CECRetractingPlatform*>(fEntityClass)
                                                      : nullptr;
}

void CPropRetractingPlatform::FindTimeThroughLifeCycle()
{
    const CECRetractingPlatform* ec = Class();
    if (!ec)
        return;
    const float r = ec->fOutTime, h = ec->fRetractedTime, e = ec->fReturnTime;
    // With times of 2, 3, 2 and 3 seconds the cycle is 10, and a start percent of 45 gives 4.5:
    // past the retraction (2) but short of 5, so the platform starts retracted.
    m_time = m_cycleTime * 0.01f * ec->fStartPercent;
    if (m_time < r) {
        m_state = RETRACTING_IN;
    } else if (m_time < r + h) {
        m_state = RETRACTING_RETRACTED;
        PlatformPlaceBody(GetMainBody(), m_retractedPos);
    } else if (m_time < r + h + e) {
        m_state = RETRACTING_OUT;
    } else {
        m_state = RETRACTING_EXTENDED;
        PlatformPlaceBody(GetMainBody(), m_extendedPos);
    }
}

void CPropRetractingPlatform::PostLoadFixup(CFMode_World* world, int pass)
{
    CPropObjectBase::PostLoadFixup(world, pass);
    const CECRetractingPlatform* ec = Class();
    if (!ec)
        return;
    m_cycleTime = ec->fOutTime + ec->fRetractedTime + ec->fReturnTime + ec->fOutAgainTime;
    // The placement comes before the positions are known, so the first pass places the body at
    // the positions of construction and the next pass places it where it belongs.
    FindTimeThroughLifeCycle();
    if (fTransform) {
        bmVectorCopy(m_extendedPos, fTransform->fPosition);
        TBMatrix rotation;
        bmQuatToMatrix(rotation, fTransform->fOrientation);
        // The travel is the z extent of the bounds: bounds from -50 to 50 give 100, so the
        // retracted place lies 100 units back along the platform's z axis.
        const float depth = fBounds.max[2] - fBounds.min[2];
        for (int i = 0; i < 3; i++)
            m_retractedPos[i] = m_extendedPos[i] - rotation[2][i] * depth;
    }
    PlatformMarkBody(GetMainBody(), -1);
    m_retractTime = ec->fOutTime;
    m_retractedTime = ec->fRetractedTime;
    m_extendTime = ec->fReturnTime;
}

void CPropRetractingPlatform::Update()
{
    CPropObjectBase::Update();
    _TBBody* body = GetMainBody();
    const float dt = CFSystem::deltaTSeconds;
    // Read before any placing below, because the velocity is measured from here to the target;
    // read afterwards, the step would already be lost.
    if (body)
        bcBodyGetPosition(body, m_bodyPos, BBODYPOSREF_ROTATION);
    m_time += dt;
    TBVector target = {0.0f, 0.0f, 0.0f, 1.0f};
    switch (m_state) {
    case RETRACTING_IN:
        if (m_time > m_retractTime) {
            m_state = RETRACTING_RETRACTED;
            bmVectorCopy(target, m_retractedPos);
        } else {
            bmVectorLerp(target, m_extendedPos, m_retractedPos, Share(m_time, m_retractTime));
        }
        PlatformPlaceBody(body, target);
        break;
    case RETRACTING_RETRACTED:
        if (m_time > m_retractTime + m_retractedTime)
            m_state = RETRACTING_OUT;
        bmVectorCopy(target, m_retractedPos);
        break;
    case RETRACTING_OUT: {
        // The clock is not reset between phases, so the time before this one is taken off: after 2
        // seconds of retraction and 3 of rest, 5.5 is 0.5 seconds in, a quarter of a 2 second
        // return.
        const float s = m_retractTime + m_retractedTime;
        if (m_time > s + m_extendTime) {
            m_state = RETRACTING_EXTENDED;
            bmVectorCopy(target, m_extendedPos);
        } else {
            bmVectorLerp(target, m_retractedPos, m_extendedPos, Share(m_time - s, m_extendTime));
        }
        PlatformPlaceBody(body, target);
        break;
    }
    default:
        if (m_time > m_cycleTime) {
            m_state = RETRACTING_IN;
            // Subtracting keeps the overshoot, so the cycle does not drift: 10.01 in a 10 second
            // cycle goes on from 0.01.
            m_time -= m_cycleTime;
        }
        bmVectorCopy(target, m_extendedPos);
        break;
    }
    target[3] = 1.0f;
    // A frame of no time moves nothing and gives no velocity: the body keeps its last.
    if (body && dt > 0.0f) {
        TBVector velocity;
        // A step of 1 unit in 0.02 seconds gives 50 units a second; a body already resting at its
        // target gets 0.
        for (int i = 0; i < 3; i++)
            velocity[i] = (target[i] - m_bodyPos[i]) * (1.0f / dt);
        velocity[3] = 1.0f;
        bcBodySetVelocity(body, velocity, BBODYSPACE_WORLD);
    }
}

CFWorldNode* NodeFactory_CPropRetractingPlatform()
{
    return new ("File", 0, BALLOC_GAME) CPropRetractingPlatform;
}
