// The game camera base: an engine camera with three camera states.
//
// Each update a derived camera computes its wanted state; the view update
// copies it into the current state and writes the final view (the blended
// one while a transition runs) into the camera's transform and, when
// another is attached, into that one as well. The reset state is the
// state the camera returns to on ResetCamera, and the goal of a
// transition to a fixed pose.
#pragma once
#include <cstdint>

#include "Cameras/CCameraState.h"
#include "Cameras/CCameraTransition.h"
#include "feCore/CFCamera.h"

class CFWorldNode;

enum ECameraKind : int32_t {
    CAMERAKIND_PLAIN = 0,   // the intro camera
    CAMERAKIND_FOLLOW = 1,
    CAMERAKIND_SPLINE = 2,
    CAMERAKIND_FIXED = 3,
    CAMERAKIND_SLIDE = 5,
    CAMERAKIND_HINT = 6,
};

// Engine camera flags of the hint camera: updates and input while active only.
constexpr unsigned int CAMERA_HINTFLAGS = FCAMERA_UPDATEACTIVE;

class CCamera : public CFCamera {
public:
    // An engine camera of that name and flags for the node (or none), initialised.
    CCamera(const char* name, CFWorldNode* node, unsigned int flags);
    // Deletes the transition.
    ~CCamera() override;

    // Counts the activation, then updates the view.
    void Activate() override;
    void Deactivate() override;
    void Input(float dt) override;
    // Updates the view, advances the transition, then the engine camera.
    void Update(float step) override;
    // Updates around a return to the reset state.
    void ResetCamera() override;

    // Looks through its own transform, from default states, with clip planes 15 and 100000.
    virtual void Initialise();
    // Cameras keep nothing in checkpoints.
    virtual void LoadNode(char** cursor);
    // Nothing to save: 0.
    virtual int SaveNode(char** cursor);
    // The transition's blended view while it runs, else the current state's final view.
    virtual void GetFinalState(float* position, float* orientation, float* fov);

    // The wanted state becomes the current one and its final view is written out.
    void UpdateView(bool unused = false);
    // Blends from the from camera's view (this one's own for a refocus); nothing for null.
    void TransitionFromCamera(CCamera* from, EPSECameraTransitionType type, float time, float gain);
    // Blends to a fixed pose; a given position or orientation replaces the current one at once.
    void StartTransitionTo(float* position, float* orientation, EPSECameraTransitionType type, float time,
                           float gain);
    // The transition, made on first use.
    CCameraTransition* Transition();

    uint32_t m_nameCRC;
    int32_t m_kind;
    CCameraStateInfo m_rates;
    CCameraStateConstraints m_limits;
    CCameraState m_currentState;
    CCameraState m_wantedState;
    CCameraState m_resetState;
    CCameraTransition* m_pTransition;
    CFWorldNode* m_pNode;
    CFTransform* m_pAttachedTransform;
};
