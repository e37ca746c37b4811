// The fixed camera: activation and the frame update, tracking the focus or not.
#include "Cameras/CFixedCamera.h"

#include "Cameras/CCameraManager.h"
#include "Cameras/CWorldNodeCamera.h"
#include "GameSchema/fEntityClasses.h"
#include "bDisplay/bView.h"
#include "bMaths/bMathsVector.h"

// Runs a camera that stays at its node's placed position, with a fixed orientation or with its
// look eased towards the focus. This lookup gives the class settings, and TracksFocus reads the
// choice from them on each activation and update. Activate fills the states from the node; Update
// then recomputes the goal and the wanted state only while tracking, and hands over to the base
// camera in both cases.
const CECFixedCamera* FixedCameraClass(CFWorldNode* node)
{
    CFEntityClass* entityClass = node ? node->fEntityClass : nullptr;
    if (!entityClass ||
        (entityClass->fId != FENTITYCLASSID_FIXEDCAMERA && !entityClass->HasParentClass(FENTITYCLASSID_FIXEDCAMERA)))
        return nullptr;
    return static_cast<const CECFixedCamera*>(entityClass);
}

CFixedCamera::CFixedCamera(const char* name, CWorldNodeCamera* node) : CCamera(name, node, FCAMERA_DEFAULTFLAGS)
{
    m_kind = CAMERAKIND_FIXED;
}

bool CFixedCamera::TracksFocus() const
{
    const CECFixedCamera* settings = FixedCameraClass(m_pNode);
    return settings && settings->fTrackFocus;
}

void CFixedCamera::Activate()
{
    if (auto* node = static_cast<CWorldNodeCamera*>(m_pNode)) {
        if (TracksFocus()) {
            bmVectorCopy(m_resetState.m_position, node->m_placedPosition);
            m_resetState.m_mode = CAMERASTATE_LOOKAT;
            TopCameraFocusPoint(m_resetState.m_target);
        } else {
            // All three states get the same pose, so nothing is left to ease.
            for (CCameraState* state : {&m_resetState, &m_currentState, &m_wantedState}) {
                bmVectorCopy(state->m_position, node->m_placedPosition);
                state->m_mode = CAMERASTATE_ORIENTATION;
                bmVectorCopy(state->m_target, node->m_placedOrientation);
            }
        }
        for (CCameraState* state : {&m_resetState, &m_wantedState, &m_currentState})
            state->m_fov = node->m_fov;
    }
    m_wantedState = m_resetState;
    // The limits skip orientation mode, so only a tracking camera's eye can be moved here.
    m_limits.ApplyToState(m_wantedState);
    CCamera::Activate();
}

void CFixedCamera::Update(float step)
{
    auto* node = static_cast<CWorldNodeCamera*>(m_pNode);
    if (node && TracksFocus()) {
        // With the eye equal in all three states, MoveTo eases only the look, not the position. It
        // writes nothing unless the current state is in look-at mode too.
        for (CCameraState* state : {&m_resetState, &m_currentState, &m_wantedState})
            bmVectorCopy(state->m_position, node->m_placedPosition);
        m_resetState.m_mode = CAMERASTATE_LOOKAT;
        TopCameraFocusPoint(m_resetState.m_target);
        m_wantedState.MoveTo(m_currentState, m_resetState, m_rates, step);
        m_limits.ApplyToState(m_wantedState);
    }
    CCamera::Update(step);
    // No vertices are passed; the call comes after the base update so that it works from the new
    // view.
    bdProjectVertices(nullptr, nullptr, 0);
}
