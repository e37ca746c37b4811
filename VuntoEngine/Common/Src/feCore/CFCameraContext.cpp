// The camera context: its ring of cameras, the active camera and its blend,
// input and updates, and the wobble.
#include "feCore/CFCameraContext.h"

#include <cmath>

#include "bDisplay/bView.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsScalar.h"
#include "feCore/CFSystem.h"
#include "feCore/fRing.h"

// The field of view set for an active camera that leaves it alone: 70 degrees.
constexpr float FCAMERACONTEXT_DEFAULT_FOV = 1.2217305f;

// The head is linked to itself by CFCamera's constructor, so the ring starts empty and insertion
// needs no null checks.
CFCameraContext::CFCameraContext(const char* className)
    : CFFactoryClass(className), fCameras("CFCamera", FCAMERA_DEFAULTFLAGS), fActiveCamera(nullptr),
      fWobbleAmplitude(0.0f), fWobbleDecay(0.0f), fWobbleFrequency(0.0f), fWobbleTime(0.0f),
      fWobbleType(FWOBBLE_NONE), fWobbleOffset{0.0f, 0.0f, 0.0f, 0.0f}
{
}

CFCameraContext::~CFCameraContext()
{
    // A camera that someone else still holds must not be left pointing at
    // this context or linked into its ring.
    SetActiveCamera(nullptr, FCHANGE_NONE, 1.0f);
    while (fCameras.fNext != &fCameras) {
        CFCamera* camera = fCameras.fNext;
        fRingUnlink(camera);
        // Cleared before Release: if this was the last reference, the camera's destructor must not
        // call back into a context that is being destroyed.
        camera->fContext = nullptr;
        camera->Release();
    }
}

void CFCameraContext::AddCamera(CFCamera* camera)
{
    if (!camera || camera->fContext == this)
        return;
    // Taken before the old context lets go, since its reference may be the last one. Adding a
    // camera that is already here returns above, so the ring holds one reference for each camera.
    camera->AddRef();
    if (camera->fContext)
        camera->fContext->RemoveCamera(camera);
    // The head's fPrev is the last camera, so the new one goes to the end of the ring.
    fRingInsertAfter(camera, fCameras.fPrev);
    camera->fContext = this;
}

void CFCameraContext::RemoveCamera(CFCamera* camera)
{
    if (!camera || camera->fContext != this)
        return;
    // fActiveCamera holds no reference of its own, so it has to be cleared before the Release
    // below can destroy the camera.
    if (camera == fActiveCamera)
        SetActiveCamera(nullptr, FCHANGE_NONE, 1.0f);
    fRingUnlink(camera);
    camera->fContext = nullptr;
    camera->Release();
}

void CFCameraContext::SetActiveCamera(CFCamera* camera, EFChangeType type, float duration)
{
    if (camera == fActiveCamera)
        return;
    // Must come before the old camera's blend is ended: an at-once change copies the old camera's
    // GetTransform, which is the blended view only while that blend still runs.
    if (type != FCHANGE_NONE && camera && fActiveCamera)
        camera->fBlendFrom(fActiveCamera, type, duration);
    if (CFCamera* old = fActiveCamera) {
        old->UnsetAsCurrentCamera();
        old->Deactivate();
        // Keeps blends from chaining. When A blends from B and the view switches back to B, B now
        // holds A; without this A would still hold B, and neither could be freed.
        old->fEndBlend();
    }
    fActiveCamera = camera;
    if (!camera)
        return;
    camera->Activate();
    camera->SetAsCurrentCamera();
    camera->ResetCamera();
    // Such a camera leaves the field of view alone in SetupView, so the renderer would keep the
    // one set by the camera before it.
    if (!(camera->fFlags & FCAMERA_SETSFOV))
        bdSetFOV(FCAMERACONTEXT_DEFAULT_FOV, 0.0f);
}

void CFCameraContext::SetupView()
{
    // Without an active camera the renderer's view and fCurrentCamera both stay as they were.
    if (!fActiveCamera)
        return;
    fActiveCamera->SetupView(this);
    fCurrentCamera = fActiveCamera;
}

void CFCameraContext::fInput(float dt)
{
    fRingForEach(fCameras, [this, dt](CFCamera* camera) {
        if ((camera->fFlags & FCAMERA_UPDATEALWAYS) ||
            (camera == fActiveCamera && (camera->fFlags & FCAMERA_UPDATEACTIVE)))
            camera->Input(dt);
    });
}

void CFCameraContext::fUpdate(float dt)
{
    if (fWobbleType != FWOBBLE_NONE) {
        const float seconds = CFSystem::deltaTSeconds;
        fWobbleTime += seconds;
        fWobbleAmplitude -= fWobbleDecay * seconds;
        // The frame that ends the wobble also clears the offset: it is zeroed below and
        // FWOBBLE_NONE matches no case.
        if (fWobbleAmplitude < 0.0f) {
            fWobbleAmplitude = 0.0f;
            fWobbleType = FWOBBLE_NONE;
        }
        fWobbleOffset[0] = fWobbleOffset[1] = fWobbleOffset[2] = 0.0f;
        // At 2 cycles a second and 0.125 seconds the sine is at a quarter turn, so the swing
        // equals the full amplitude.
        const float swing = std::sin(fWobbleFrequency * fWobbleTime * BM_TWOPI) * fWobbleAmplitude;
        switch (fWobbleType) {
        case FWOBBLE_SIDEWAYS:
            fWobbleOffset[0] = swing;
            break;
        case FWOBBLE_UPDOWN:
            fWobbleOffset[1] = swing;
            break;
        case FWOBBLE_SHAKE:
            // The shake uses the amplitude alone; frequency has no effect on it.
            fWobbleOffset[0] = bmRandfSigned() * fWobbleAmplitude;
            fWobbleOffset[1] = bmRandfSigned() * fWobbleAmplitude;
            break;
        }
    }
    fRingForEach(fCameras, [dt](CFCamera* camera) {
        // A blending camera is updated even without FCAMERA_UPDATEACTIVE, or its blend time would
        // stand still and its source would stay held.
        const bool takesUpdates = camera->fIsBlending() || (camera->fFlags & FCAMERA_UPDATEACTIVE);
        if ((camera->fFlags & FCAMERA_UPDATEALWAYS) || (takesUpdates && camera->fActiveCount != 0))
            camera->Update(dt);
    });
}

void CFCameraContext::Wobble(float amplitude, float duration, int type, float frequency)
{
    fWobbleTime = 0.0f;
    fWobbleFrequency = frequency;
    // A wobble of no duration is over before it starts.
    if (!(duration > 0.0f)) {
        fWobbleType = FWOBBLE_NONE;
        fWobbleAmplitude = 0.0f;
        fWobbleDecay = 0.0f;
        fWobbleOffset[0] = fWobbleOffset[1] = fWobbleOffset[2] = 0.0f;
        return;
    }
    fWobbleType = type;
    // A negative amplitude would count as died away at the first update.
    fWobbleAmplitude = std::fabs(amplitude);
    // An amplitude of 10 over 4 seconds loses 2.5 a second.
    fWobbleDecay = fWobbleAmplitude / duration;
}

CFFactoryClass* ClassFactory_CFCameraContext()
{
    return new ("File", 0, BALLOC_ENGINE) CFCameraContext("CFCameraContext");
}
