// The slide camera: activation and the six-step update.
#include "Cameras/CSlideCamera.h"

#include "Cameras/CCameraManager.h"
#include "Cameras/CWorldNodeCamera.h"
#include "GameSchema/fEntityClasses.h"
#include "bMaths/bMathsVector.h"

namespace {

// Moves eye and look-at point in parallel by a fraction of the focus's travel, then adds an arm
// that reaches towards the focus. Activation fixes the anchor that travel is measured from, so it
// has to come before the updates. Each update builds the goal from the anchor and the node's
// placed position, eases from the current state and hands the result to the base.
constexpr float SLIDECAMERA_ARM_RATE = 0.01f;

// The exact id guards the static cast: no node, no class or a class of another id gives null, and
// callers then use 0 for the fraction or rate.
const CECSlideCamera* SlideClass(const CFWorldNode* node)
{
    const CFEntityClass* entityClass = node ? node->fEntityClass : nullptr;
    return entityClass && entityClass->fId == FENTITYCLASSID_SLIDECAMERA ? static_cast<const CECSlideCamera*>(entityClass)
                                                                          : nullptr;
}

}   // namespace

CSlideCamera::CSlideCamera(const char* name, CWorldNodeCamera* node) : CCamera(name, node, FCAMERA_DEFAULTFLAGS)
{
    m_kind = CAMERAKIND_SLIDE;
    CSlideCamera::Initialise();
}

void CSlideCamera::Initialise()
{
    CCamera::Initialise();
    bmVectorZero(m_anchor);
    bmVectorZero(m_offset);
    bmVectorZero(m_arm);
    m_armLength = 0.0f;
    // A share of the remaining way per update, not per second: at 0.01 the arm has covered about
    // 63 percent after 100 updates.
    m_armRate = SLIDECAMERA_ARM_RATE;
    m_slideFraction = 0.0f;
    m_snap = 0;
}

void CSlideCamera::Activate()
{
    TopCameraFocusPoint(m_anchor);
    if (const auto* node = static_cast<const CWorldNodeCamera*>(m_pNode))
        bmVectorCopy(m_resetState.m_position, node->m_placedPosition);
    bmVectorCopy(m_resetState.m_target, m_anchor);
    m_resetState.m_mode = CAMERASTATE_LOOKAT;
    const CECSlideCamera* settings = SlideClass(m_pNode);
    // Read once here, while the follow rate is read afresh in each update. At 0 the goal does not
    // slide with the focus.
    m_slideFraction = settings ? settings->fSlideFraction : 0.0f;
    m_wantedState = m_resetState;
    CCamera::Activate();
}

void CSlideCamera::Update(float step)
{
    const auto* node = static_cast<const CWorldNodeCamera*>(m_pNode);
    const CECSlideCamera* settings = SlideClass(m_pNode);
    float f[4];
    if (node && TopCameraFocusPoint(f)) {
        // Without class settings the rate is 0, so the eased points equal the current ones and the
        // camera holds still.
        const float follow = m_snap ? 1.0f : settings ? settings->fFollowRate : 0.0f;
        const float armRate = m_snap ? 1.0f : m_armRate;
        float g[4], c[4], reach[4];
        for (int axis = 0; axis < 3; axis++) {
            // With the anchor at 0, the focus at 100 and a fraction of 0.25, g is 25 and c is the
            // placed position plus 25. Both shift alike, so the view keeps its direction.
            g[axis] = m_anchor[axis] + (f[axis] - m_anchor[axis]) * m_slideFraction;
            c[axis] = node->m_placedPosition[axis] + (g[axis] - m_anchor[axis]);
            reach[axis] = f[axis] - c[axis];
        }
        reach[3] = g[3] = c[3] = 1.0f;
        // A focus at the eye gives no direction: the arm aims at zero length.
        bmVectorScaleToLength(reach, m_armLength);
        const float* eye = m_currentState.m_position;
        const float* looked = m_currentState.m_mode == CAMERASTATE_LOOKAT ? m_currentState.m_target : eye;
        float easedEye[4] = {0.0f, 0.0f, 0.0f, 1.0f}, easedLook[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        for (int axis = 0; axis < 3; axis++) {
            m_arm[axis] += (reach[axis] - m_arm[axis]) * armRate;
            const float goalEye = c[axis] + m_arm[axis] + m_offset[axis];
            const float goalLook = g[axis] + m_arm[axis] + m_offset[axis];
            easedEye[axis] = eye[axis] + (goalEye - eye[axis]) * follow;
            easedLook[axis] = looked[axis] + (goalLook - looked[axis]) * follow;
        }
        // Both states get the same eased points, so MoveTo finds no difference in position or
        // target to ease a second time.
        for (CCameraState* state : {&m_resetState, &m_currentState}) {
            state->m_mode = CAMERASTATE_LOOKAT;
            bmVectorCopy(state->m_position, easedEye);
            bmVectorCopy(state->m_target, easedLook);
        }
        m_wantedState.MoveTo(m_currentState, m_resetState, m_rates, step);
    }
    CCamera::Update(step);
}
