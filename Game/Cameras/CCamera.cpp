// The game camera base: view updates, transitions and resets.
#include "Cameras/CCamera.h"

#include <cstring>

#include "bKernel/bEvent.h"
#include "bKernel/bString.h"
#include "bKernel/heap/bHeap.h"
#include "frRuntime/CFWorldNode.h"

namespace {

constexpr float CAMERA_NEAR_CLIP = 15.000001f;
constexpr float CAMERA_FAR_CLIP = 100000.0f;
// The step of the updates around a reset: too short to move anything.
constexpr float CAMERA_RESET_STEP = 0.00001f;

}   // namespace

CCamera::CCamera(const char* name, CFWorldNode* node, unsigned int flags)
    : CFCamera(name, flags), m_nameCRC(node ? bkStringCRC(node->fName, 0) : 0), m_kind(CAMERAKIND_PLAIN),
      m_pTransition(nullptr), m_pNode(node), m_pAttachedTransform(nullptr)
{
    // Virtual calls do not reach a derived class during construction, so a derived camera's own
    // Initialise does not run from here.
    CCamera::Initialise();
}

CCamera::~CCamera() { delete m_pTransition; }

void CCamera::Initialise()
{
    // Until another transform is attached this is the camera's own one, and UpdateView simply
    // writes the same pose to it twice.
    m_pAttachedTransform = fTransform;
    m_currentState.Initialise();
    m_wantedState = m_currentState;
    m_resetState = m_wantedState;
    SetClipPlanes(CAMERA_NEAR_CLIP, CAMERA_FAR_CLIP);
    UpdateView();
}

void CCamera::Activate()
{
    CFCamera::Activate();
    UpdateView();
}

void CCamera::Deactivate() { CFCamera::Deactivate(); }

void CCamera::Input(float) {}

void CCamera::Update(float step)
{
    // The view is written before the transition advances, so it shows the blend as the previous
    // update left it; the engine camera then updates last, on the pose already written.
    UpdateView();
    if (m_pTransition)
        m_pTransition->Update(step);
    CFCamera::Update(step);
}

void CCamera::ResetCamera()
{
    Update(CAMERA_RESET_STEP);
    m_currentState = m_resetState;
    Update(CAMERA_RESET_STEP);
}

void CCamera::LoadNode(char**) {}

int CCamera::SaveNode(char**) { return 0; }

void CCamera::GetFinalState(float* position, float* orientation, float* fov)
{
    // The transition object stays allocated after its blend ends, so the pointer alone does not
    // tell whether one is running.
    if (m_pTransition && m_pTransition->IsActive())
        m_pTransition->GetFinalState(position, orientation, fov);
    else
        m_currentState.GetFinalState(position, orientation, fov);
}

void CCamera::UpdateView(bool)
{
    // Whatever was written to the current state alone is lost here; a change that must last has to
    // be in the wanted state too.
    m_currentState = m_wantedState;
    float position[4], orientation[4], fov;
    GetFinalState(position, orientation, &fov);
    fTransform->SetPosition(position);
    fTransform->SetOrientation(orientation);
    if (m_pAttachedTransform) {
        m_pAttachedTransform->SetPosition(position);
        m_pAttachedTransform->SetOrientation(orientation);
    }
    fFlags |= FCAMERA_SETSFOV;
    SetFov(fov, -1.0f, FCHANGE_ATONCE, 1.0f);
    bkGenerateEvent("SetAspectRatio", nullptr, nullptr, 1);
}

CCameraTransition* CCamera::Transition()
{
    if (!m_pTransition)
        m_pTransition = new ("File", 0, BALLOC_GAME) CCameraTransition;
    return m_pTransition;
}

void CCamera::TransitionFromCamera(CCamera* from, EPSECameraTransitionType type, float time, float gain)
{
    if (!from)
        return;
    // The blend starts before the view update, so the first view written already goes through it.
    Transition()->Start(from, this, type, time, gain);
    UpdateView();
}

void CCamera::StartTransitionTo(float* position, float* orientation, EPSECameraTransitionType type, float time,
                                float gain)
{
    // Start comes before the copies below, while the current state still holds the old pose.
    Transition()->Start(position, orientation, this, type, time, gain);
    if (position)
        std::memcpy(m_currentState.m_position, position, sizeof m_currentState.m_position);
    if (orientation) {
        // In this mode the target field holds an orientation rather than a point to look at, so
        // the mode and the field must change together.
        m_currentState.m_mode = CAMERASTATE_ORIENTATION;
        std::memcpy(m_currentState.m_target, orientation, sizeof m_currentState.m_target);
    }
    // UpdateView copies the wanted state over the current one, so without this line the new pose
    // would be overwritten at once.
    m_wantedState = m_currentState;
    UpdateView();
}
