// The look-at target: its homers and the heading behind it.
#include "Cameras/FP_CCameraLookAtInfo.h"

#include <cfloat>

#include "Framework/Util/UtilMaths.h"
#include "bMaths/bMathsTypes.h"
#include "feCore/CFTransform.h"

// Sets up a look-at target on a moving transform, advances its three homers by each step, and
// works out the heading behind it in radians. The first source that applies gives the heading: the
// direction, then the velocity, then the orientation. The last velocity heading is held once for
// all targets, so a target that slows down reads the latest one stored, even by another target.
float FP_CCameraLookAtInfo::s_lastVelocityHeading = 0.0f;

namespace {

// A new target's m_pDirection points here until it is set elsewhere, so a write through it would
// change the shared default.
float s_zeroVector[4] = {0.0f, 0.0f, 0.0f, 1.0f};
constexpr float LOOKAT_HOMER_FACTOR = 0.1f;
constexpr float LOOKAT_HOMER_SPEED = 10000.0f;

}   // namespace

FP_CCameraLookAtInfo::FP_CCameraLookAtInfo(CFMovingTransform* transform)
    : m_pTransform(transform), m_pPositionTransform(transform), m_pVelocityTransform(transform),
      m_pOrientation(nullptr), m_pCarry(nullptr), m_pOffsetA(nullptr), m_pOffsetB(nullptr),
      m_pDirection(s_zeroVector), m_lookAheadFactors{0.045f, 0.01f, 0.12f, 1.0f},
      m_minimum{-FLT_MAX, -FLT_MAX, -FLT_MAX, 1.0f}, m_maximum{FLT_MAX, 0.0f, 0.0f, 1.0f}, m_movementRadius(0.0f),
      m_spare(0.0f), m_pNode(nullptr), m_flags(0x04000000), m_placed(0)
{
    m_localPoint.Init(s_zeroVector, s_zeroVector, LOOKAT_HOMER_FACTOR, LOOKAT_HOMER_SPEED);
    m_offset.Init(s_zeroVector, s_zeroVector, LOOKAT_HOMER_FACTOR, LOOKAT_HOMER_SPEED);
    m_altitude.Init(0.0f, 0.0f, LOOKAT_HOMER_FACTOR, LOOKAT_HOMER_SPEED);
}

void FP_CCameraLookAtInfo::Update(float step)
{
    m_altitude.Update(step);
    m_offset.Update(step);
    m_localPoint.Update(step);
}

float FP_CCameraLookAtInfo::GetYAngleBehind()
{
    if (m_flags & LOOKAT_HEADINGFROMDIRECTION)
        return -utilGetAngleAroundYFromVector(m_pDirection);
    if (m_flags & LOOKAT_HEADINGFROMVELOCITY) {
        float* velocity = m_pTransform->fVelocity;
        // Compares the squared speed, so the heading is refreshed only above a speed of about
        // 2.24.
        if (velocity[0] * velocity[0] + velocity[1] * velocity[1] + velocity[2] * velocity[2] > LOOKAT_MINVELLEN)
            s_lastVelocityHeading = Aabs(BM_PI - utilGetAngleAroundYFromVector(velocity));
        return s_lastVelocityHeading;
    }
    return Aabs(2.0f * BM_PI - GetAngleAroundYFromQuat(m_pTransform->fOrientation));
}
