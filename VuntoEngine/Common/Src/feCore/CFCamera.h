// Cameras: what a mode looks through.
//
// A camera looks through a transform (its own, or one it is given), with a
// field of view that can change over time along a change curve and near and
// far clip planes. When a camera context makes it active it may blend from
// the camera that was active: for the blend's duration the view moves from
// the old camera's transform to the new one's, written into the one
// transform all cameras share (tempTransform), while the field of view runs
// a change of the same duration. The camera whose view was set up last is
// fCurrentCamera, which visibility tests, lights and camera-distance
// queries read; while it blends, GetTransform reports the blended view.
//
// Field-of-view changes count in the update's time unit (sixtieths of a
// second from the mode); blends count seconds of the system's frame time.
#pragma once
#include <cstdint>

#include "feCore/CFController.h"
#include "feCore/CFFactoryClass.h"
#include "feCore/CFTransform.h"
#include "feCore/fChangeCurves.h"

class CFCameraContext;

// Camera flags.
enum : uint32_t {
    FCAMERA_SETSFOV = 0x80000000,        // sets the renderer's field of view and runs its changes
    FCAMERA_SETSCLIPPLANES = 0x40000000,
    FCAMERA_UPDATEACTIVE = 0x20000000,   // input and updates while active
    FCAMERA_UPDATEALWAYS = 0x10000000,   // input and updates always
    FCAMERA_DEFAULTFLAGS = 0xE0000000,
};

enum EFCameraType : int32_t {
    FCAMERATYPE_PLAIN = 0,
    FCAMERATYPE_FLYAROUND = 1,
    FCAMERATYPE_PIVOT = 2,
};

constexpr float FCAMERA_DEFAULT_FOV = 70.0f;   // degrees
constexpr float FCAMERA_DEFAULT_NEAR = 50.0f;
constexpr float FCAMERA_DEFAULT_FAR = 50000.0f;

class CFCamera : public CFFactoryClass {
public:
    CFCamera(const char* className, unsigned int flags);
    ~CFCamera() override;

    // Counts the context's activations; the last Deactivate leaves it unused.
    virtual void Activate();
    virtual void Deactivate();
    // Told when the context makes it the camera it looks through, and when no longer.
    virtual void SetAsCurrentCamera();
    virtual void UnsetAsCurrentCamera();
    // Takes the pad's input for the frame; nothing here.
    virtual void Input(float dt);
    // Advances the blend (by the frame's seconds) and the field-of-view change (by dt).
    virtual void Update(float dt);
    // Puts a camera that has just become active back to its start; nothing here.
    virtual void ResetCamera();
    // Writes the view f of the way from the blend source to this camera into out.
    virtual void Blend(CFTransform* out, float f);
    // Copies the camera's display name into the buffer.
    virtual void GetName(char* buffer);
    // Copies the camera's settings into the target (a new plain camera when null); the target.
    virtual CFCamera* ReplicateCamera(CFCamera* target);

    // The view: the blended one while this is the current camera and blends, else its transform.
    CFTransform* GetTransform();
    // Looks through the transform from now on, holding a reference.
    void SetTransform(CFTransform* transform);
    // The near and far clip distances it sets (with FCAMERA_SETSCLIPPLANES).
    void SetClipPlanes(float nearClip, float farClip);
    // Degrees; a negative vertical value is derived from the horizontal one.
    // Type 0 ignores it, type 5 sets it at once, others change over the duration.
    void SetFov(float horizontal, float vertical, EFChangeType type, float duration);
    // Starts a blend from the previous camera (type 5: jumps to its view).
    void fBlendFrom(CFCamera* previous, EFChangeType type, float duration);
    // Sets the renderer's view from this camera (and the context's wobble).
    void SetupView(CFCameraContext* context);
    bool fIsBlending() const { return fBlendType != FCHANGE_NONE; }
    // Ends a running blend and lets its source go.
    void fEndBlend();

    int32_t fCameraType;
    int32_t fActiveCount;
    CFCameraContext* fContext;
    CFCamera* fNext;   // the context's ring
    CFCamera* fPrev;
    CFCamera* fBlendSource;
    EFChangeType fBlendType;
    float fBlendDuration;   // seconds
    float fBlendElapsed;
    float fFov[2];          // degrees: horizontal, vertical (0: derived)
    float fTargetFov[2];
    float fStartFov[2];
    float fChangeDuration;   // update time units
    float fChangeElapsed;
    EFChangeType fChangeType;
    float fNearClip;
    float fFarClip;
    uint32_t fFlags;
    CFTransform fOwnTransform;
    CFTransform* fTransform;

    // Receives the blended view of whichever camera blends.
    static CFTransform tempTransform;
};

// Debug cameras, steered with one pad through a controller of their own:
// the fly-around camera turns and moves like a first-person view, the pivot
// camera orbits a point at a variable distance. Three settings read at
// construction invert their axes and swap the sticks' roles; a button
// switches their inputs off and on so that the pad can drive the game.
class CFFlyAroundCamera : public CFCamera {
public:
    explicit CFFlyAroundCamera(int pad);
    ~CFFlyAroundCamera() override;
    void Activate() override;
    void Deactivate() override;
    // Reads the pad: turns (pitch clamped, yaw wrapped) and moves the transform.
    void Input(float dt) override;
    void GetName(char* buffer) override;
    // Copies the speeds and the switches into the target (a new camera for the same pad when null).
    CFCamera* ReplicateCamera(CFCamera* target) override;
    // Maps the pad's controls to the camera's channels; the controller stays disabled.
    virtual void SetupBindings(int pad);

    CFController fController;
    float fPitch, fYaw, fRoll;   // radians
    float fMoveSpeed;
    float fTurnSpeed;
    int32_t fInvertY;
    int32_t fSwapSticks;
    int32_t fInputsOn;
    int32_t fPad;
};

class CFPivotCamera : public CFCamera {
public:
    explicit CFPivotCamera(int pad);
    ~CFPivotCamera() override;
    void Activate() override;
    void Deactivate() override;
    // Reads the pad: turns about the pivot, slides it, and changes the distance.
    void Input(float dt) override;
    void GetName(char* buffer) override;
    CFCamera* ReplicateCamera(CFCamera* target) override;
    virtual void SetupBindings(int pad);

    CFController fController;
    float fMoveSpeed;
    float fSecondSpeed;   // copied, not otherwise used
    int32_t fInvertX;
    int32_t fInvertY;
    int32_t fSwapSticks;
    int32_t fInputsOn;
    float fDistance, fMinDistance, fMaxDistance;
    float fPitch, fYaw, fRoll;   // radians
    int32_t fPad;
};

// The camera whose view was set up last; null before any.
extern CFCamera* fCurrentCamera;

CFFactoryClass* ClassFactory_CFCamera();
CFFactoryClass* ClassFactory_CFFlyAroundCamera();
CFFactoryClass* ClassFactory_CFPivotCamera();
