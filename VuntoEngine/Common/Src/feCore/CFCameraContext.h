// A mode's cameras: a ring of cameras (each referenced while in it), the one
// the mode looks through, switches between them with an optional blend, the
// input and updates they take, and a decaying wobble added to the view.
#pragma once
#include <cstdint>

#include "feCore/CFCamera.h"
#include "feCore/CFFactoryClass.h"
#include "feCore/fChangeCurves.h"

enum EFCameraWobbleType : int32_t {
    FWOBBLE_NONE = 0,
    FWOBBLE_SIDEWAYS = 1,   // a sine along the camera's x
    FWOBBLE_UPDOWN = 2,     // a sine along its y
    FWOBBLE_SHAKE = 3,      // random x and y every frame
};

class CFCameraContext : public CFFactoryClass {
public:
    explicit CFCameraContext(const char* className);
    // Lets every camera of the ring go.
    ~CFCameraContext() override;

    // Input to the cameras that take it (always, or while active).
    virtual void fInput(float dt);
    // Advances the wobble, then updates the cameras that take updates.
    virtual void fUpdate(float dt);
    // Makes the camera active (none when null), blending from the active one
    // over the duration in seconds unless the type is 0.
    virtual void SetActiveCamera(CFCamera* camera, EFChangeType type, float duration);
    // Sets the renderer's view from the active camera, which becomes fCurrentCamera.
    virtual void SetupView();
    // Swings the view by the amplitude, dying away over the duration (seconds),
    // at the frequency (cycles a second).
    virtual void Wobble(float amplitude, float duration, int type, float frequency);

    // Appends the camera to the ring, holding a reference.
    void AddCamera(CFCamera* camera);
    // Takes the camera out of the ring (and out of use) and releases it.
    void RemoveCamera(CFCamera* camera);

    CFCamera fCameras;   // heads the ring
    CFCamera* fActiveCamera;
    float fWobbleAmplitude;
    float fWobbleDecay;       // amplitude a second
    float fWobbleFrequency;   // cycles a second
    float fWobbleTime;        // seconds
    int32_t fWobbleType;
    float fWobbleOffset[4];   // camera space
};

CFFactoryClass* ClassFactory_CFCameraContext();
