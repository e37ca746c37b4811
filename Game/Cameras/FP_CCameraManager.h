// The level's camera context: hint boxes and camera shake.
//
// The level world mode makes one beside its gameplay hint camera. The
// hint-camera boxes of the level join its list as they are fixed up; each
// frame the hint camera hands it the target's position (CheckHintBoxes),
// and the box that holds the target turns its designer settings into
// hints: a spline or heading hint once, on entry, or a target hint every
// frame the target stays inside. The first enabled box in list order wins
// where several overlap, and a box stays active until the target leaves it.
//
// The game's camera shake (StartCameraShake) falls off with the distance
// from the active camera and runs as the wobble of the camera context the
// level world looks through (the camera manager's), not this one's. The
// context overrides (input, active camera, view set-up) serve where this
// object is a mode's camera context; input and view set-up hold while the
// view is suspended.
#pragma once
#include <cstdint>

#include "Framework/Util/CNewList.h"
#include "feCore/CFCameraContext.h"

class CFCamera;
class CFWorldNode;
class CWorldNodeSpline;
class FP_CCameraManager;
class FP_CHintCamera;
class FP_CTriggerBoxBase;

// One member of the hint-box list. The box and the list each let go of the
// entry when they go first: the box's slot is cleared when the entry goes,
// and the manager forgets an active entry that goes.
class FP_CHintBoxEntry : public CListEntry {
public:
    FP_CHintBoxEntry(FP_CCameraManager* owner, FP_CTriggerBoxBase* box, FP_CHintBoxEntry** holder);
    // Clears the holder's slot and, when it is the active entry, the manager's.
    ~FP_CHintBoxEntry() override;

    FP_CTriggerBoxBase* m_pBox;
    FP_CCameraManager* m_pOwner;
    FP_CHintBoxEntry** m_pHolder;   // the box's slot that names this entry, or null
};

class FP_CCameraManager : public CFCameraContext {
public:
    FP_CCameraManager();
    // Destroys the hint-box list, then the context.
    ~FP_CCameraManager() override;

    // Appends the box to the list; the entry, or null for a box without a
    // class or whose class names both a hint spline and a hint target. The
    // holder slot, when given, names the entry while it lives.
    FP_CHintBoxEntry* AddHintBox(FP_CTriggerBoxBase* box, FP_CHintBoxEntry** holder = nullptr);
    // Keeps the active box while it is enabled and holds the point, else
    // enters the first enabled box of a visible sector that holds it; turns
    // the active box's settings into hints on the default camera.
    void CheckHintBoxes(const float* point);
    // Takes the previous default camera out of this context, then keeps the new one.
    void SetDefaultCamera(FP_CHintCamera* camera);
    // Shakes the level world's view: the violence falls off linearly to 0 at
    // the range from the position (none at or beyond it); duration in sixtieths.
    void StartCameraShake(float violence, float duration, const float* position, float range);

    // Unless the view is suspended, the cameras' input.
    void fInput(float step) override;
    // Leaves first person, keeps the active camera as the previous one, switches, clears the forced yaw.
    void SetActiveCamera(CFCamera* camera, EFChangeType type, float time) override;
    // Unless the view is suspended, the context's view set-up.
    void SetupView() override;
    // Input to the cameras that always take it (other than the active one), then to the active one.
    void InputCameraList(float step);

    CNewList m_hintBoxes;   // FP_CHintBoxEntry, in the order added
    FP_CHintBoxEntry* m_pActiveHintBox = nullptr;
    FP_CHintCamera* m_pDefaultCamera = nullptr;
    int32_t m_viewSuspended = 0;
    CFCamera* m_pPreviousCamera = nullptr;
    float m_forcedYaw = 0.0f;   // radians
    int32_t m_forcedYawSet = 0;
};
