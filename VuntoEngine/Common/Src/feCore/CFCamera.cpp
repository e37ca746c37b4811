// The camera: field of view and its changes, clip planes, blends from the
// previous camera and setting up the renderer's view.
#include "feCore/CFCamera.h"

#include <cstring>

#include "bDisplay/bView.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsMatrix.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFCameraContext.h"
#include "feCore/CFSystem.h"
#include "feCore/fRing.h"

// Update advances two separate clocks, one for the blend and one for the field-of-view change, and
// SetupView turns their state into what the renderer gets. fBlendFrom starts both at once and
// keeps a reference on the source camera until fEndBlend drops it. The blended view is computed in
// SetupView, so between two calls GetTransform on the blending current camera reports the view of
// the last one. fCurrentCamera is a plain pointer without a reference, which is why the destructor
// has to clear it.
CFCamera* fCurrentCamera;
CFTransform CFCamera::tempTransform(FTRANSFORM_ORIENTED);

constexpr float FDEGREES_TO_RADIANS = BM_PI / 180.0f;

// The camera starts as a ring of one, linked to itself. fTransform starts null so that the hold
// taken in the body finds no earlier transform to let go.
CFCamera::CFCamera(const char* className, unsigned int flags)
    : CFFactoryClass(className), fCameraType(FCAMERATYPE_PLAIN), fActiveCount(0), fContext(nullptr), fNext(this),
      fPrev(this), fBlendSource(nullptr), fBlendType(FCHANGE_NONE), fBlendDuration(0.0f), fBlendElapsed(0.0f),
      fFov{FCAMERA_DEFAULT_FOV, 0.0f}, fTargetFov{FCAMERA_DEFAULT_FOV, 0.0f}, fStartFov{FCAMERA_DEFAULT_FOV, 0.0f},
      fChangeDuration(0.0f), fChangeElapsed(0.0f), fChangeType(FCHANGE_NONE), fNearClip(FCAMERA_DEFAULT_NEAR),
      fFarClip(FCAMERA_DEFAULT_FAR), fFlags(flags), fOwnTransform(FTRANSFORM_ORIENTED), fTransform(nullptr)
{
    fHoldTransform(fTransform, &fOwnTransform);
}

CFCamera::~CFCamera()
{
    CFCamera::Deactivate();
    fEndBlend();
    if (fCurrentCamera == this)
        fCurrentCamera = nullptr;
    fHoldTransform(fTransform, nullptr);
    // The context's pointer holds no reference either, so it must be cleared here. SetActiveCamera
    // calls back into this object, where virtual calls now reach the CFCamera versions; with
    // FCHANGE_NONE it does not touch the transform already let go above.
    if (fContext && fContext->fActiveCamera == this)
        fContext->SetActiveCamera(nullptr, FCHANGE_NONE, 1.0f);
    fRingUnlink(this);
}

void CFCamera::Activate() { fActiveCount++; }
void CFCamera::Deactivate() { fActiveCount--; }
void CFCamera::SetAsCurrentCamera() {}
void CFCamera::UnsetAsCurrentCamera() {}
void CFCamera::Input(float) {}
void CFCamera::ResetCamera() {}

void CFCamera::GetName(char* buffer) { std::strcpy(buffer, "Default Camera"); }

CFTransform* CFCamera::GetTransform()
{
    // tempTransform holds the view of whichever camera blended last, so only the current camera
    // may hand it out. A camera that blends without being current answers with its own transform.
    return fCurrentCamera == this && fIsBlending() ? &tempTransform : fTransform;
}

void CFCamera::SetTransform(CFTransform* transform) { fHoldTransform(fTransform, transform); }

void CFCamera::SetClipPlanes(float nearClip, float farClip)
{
    fNearClip = nearClip;
    fFarClip = farClip;
}

// Degrees are kept in the fields, while bdCalcVerticalFOV works in radians, hence the conversion
// both ways. A vertical value of 0 is not negative and is stored as it is.
void CFCamera::SetFov(float horizontal, float vertical, EFChangeType type, float duration)
{
    if (type == FCHANGE_NONE)
        return;
    if (vertical < 0.0f)
        vertical = bdCalcVerticalFOV(horizontal * FDEGREES_TO_RADIANS, 0.0f, 0.0f) / FDEGREES_TO_RADIANS;
    fTargetFov[0] = horizontal;
    fTargetFov[1] = vertical;
    if (type == FCHANGE_ATONCE) {
        fFov[0] = horizontal;
        fFov[1] = vertical;
        // Also cancels a change in progress, which would otherwise overwrite the new value at the
        // next Update.
        fChangeType = FCHANGE_NONE;
        return;
    }
    // Starting from the present value keeps an interrupted change free of jumps: a change from 70
    // to 50 that is redirected to 90 when it has reached 60 goes on from 60.
    fStartFov[0] = fFov[0];
    fStartFov[1] = fFov[1];
    fChangeElapsed = 0.0f;
    fChangeDuration = duration;
    fChangeType = type;
}

// May be called when nothing blends, and calling it twice releases the source once. A
// field-of-view change started with the blend is left running.
void CFCamera::fEndBlend()
{
    fBlendType = FCHANGE_NONE;
    if (fBlendSource) {
        CFCamera* source = fBlendSource;
        // Cleared before Release, which may destroy the source, so the field never points at a
        // dead camera.
        fBlendSource = nullptr;
        source->Release();
    }
}

void CFCamera::fBlendFrom(CFCamera* previous, EFChangeType type, float duration)
{
    fEndBlend();
    if (type == FCHANGE_NONE || !previous)
        return;
    if (type == FCHANGE_ATONCE) {
        // Writes into the transform this camera looks through, including one given by SetTransform
        // that others may share.
        fTransform->CopyValuesFrom(previous->GetTransform());
        return;
    }
    previous->AddRef();
    fBlendSource = previous;
    fBlendDuration = duration;
    fBlendType = type;
    fBlendElapsed = 0.0f;
    // SetFov takes the present fFov as its start, so this camera's own value is saved as the
    // target and replaced by the previous camera's. Going from a camera at 50 to this one at 70
    // gives start 50 and target 70.
    const float target[2] = {fFov[0], fFov[1]};
    fFov[0] = previous->fFov[0];
    fFov[1] = previous->fFov[1];
    SetFov(target[0], target[1], type, duration);
}

// Needs a blend source, so it is for a blending camera only. With f at 0.25 the position is a
// quarter this camera's and three quarters the source's; the slerp starts from this camera, so it
// takes 1 - f.
void CFCamera::Blend(CFTransform* out, float f)
{
    // Read directly, since GetTransform may return tempTransform, the object SetupView passes as
    // out.
    const CFTransform* source = fBlendSource->fTransform;
    out->fFlags = FTRANSFORM_ORIENTED | FTRANSFORM_SCALED;
    bmVectorCombine(out->fPosition, fTransform->fPosition, f, source->fPosition, 1.0f - f);
    out->fPosition[3] = 1.0f;
    bmQuatSlerp(out->fOrientation, fTransform->fOrientation, source->fOrientation, 1.0f - f);
}

void CFCamera::Update(float dt)
{
    if (fIsBlending()) {
        fBlendElapsed += CFSystem::deltaTSeconds;
        if (fBlendElapsed > fBlendDuration)
            fEndBlend();
    }
    if (!(fFlags & FCAMERA_SETSFOV) || fChangeType == FCHANGE_NONE)
        return;
    fChangeElapsed += dt;
    // A change of no duration stays at its start.
    const float t = fChangeDuration != 0.0f ? fChangeElapsed / fChangeDuration : 0.0f;
    const float f = fuGetChangeFactor(fChangeType, t);
    // Landing on the stored target avoids a rounding remainder and any overshoot of the curve.
    if (f >= 1.0f) {
        fFov[0] = fTargetFov[0];
        fFov[1] = fTargetFov[1];
        fChangeType = FCHANGE_NONE;
        return;
    }
    // From 70 to 50 at f = 0.25 this gives 50 * 0.25 + 70 * 0.75 = 65.
    for (int i = 0; i < 2; i++)
        fFov[i] = fTargetFov[i] * f + fStartFov[i] * (1.0f - f);
}

void CFCamera::SetupView(CFCameraContext* context)
{
    // A blend of no duration has nothing to show between the two views: it is
    // over, and this camera's own view and field of view show at once.
    if (fIsBlending() && !(fBlendDuration > 0.0f)) {
        // Ending the blend here also keeps the division by fBlendDuration below from dividing by
        // zero.
        fEndBlend();
        fFov[0] = fTargetFov[0];
        fFov[1] = fTargetFov[1];
        fChangeType = FCHANGE_NONE;
    }
    CFTransform* view = fTransform;
    if (fIsBlending()) {
        Blend(&tempTransform, fuGetChangeFactor(fBlendType, fBlendElapsed / fBlendDuration));
        view = &tempTransform;
    }
    TBMatrix rotation;
    TBVector position;
    if (context && context->fWobbleType != FWOBBLE_NONE) {
        TBMatrix orientation;
        view->GetOrientationMatrix(orientation);
        // The view matrix needs the inverse orientation, and for a pure rotation that is the
        // transpose. The untransposed matrix is kept to turn the wobble offset from camera space
        // into world space before the position is added.
        bmMatTranspose(rotation, orientation);
        bmMatMultiplyVector2(position, orientation, context->fWobbleOffset);
        bmVectorAdd(position, view->fPosition);
    } else {
        view->GetInverseOrientationMatrix(rotation);
        bmVectorCopy(position, view->fPosition);
    }
    bdSetViewPosition(position[0], position[1], position[2]);
    bdSetViewMatrix(rotation);
    if (fFlags & FCAMERA_SETSCLIPPLANES)
        bdSetViewClipPlanes(fNearClip, fFarClip);
    if (fFlags & FCAMERA_SETSFOV)
        bdSetFOV(fFov[0] * FDEGREES_TO_RADIANS, fFov[1] * FDEGREES_TO_RADIANS);
    bdSetupView();
}

CFCamera* CFCamera::ReplicateCamera(CFCamera* target)
{
    if (!target)
        target = new ("File", 0, BALLOC_ENGINE) CFCamera("CFCamera", FCAMERA_DEFAULTFLAGS);
    target->fFlags = fFlags;
    target->fCameraType = fCameraType;
    for (int i = 0; i < 2; i++) {
        target->fFov[i] = fFov[i];
        target->fTargetFov[i] = fTargetFov[i];
        target->fStartFov[i] = fStartFov[i];   // a running change goes on from where it began
    }
    target->fChangeDuration = fChangeDuration;
    target->fChangeType = fChangeType;
    target->fChangeElapsed = fChangeElapsed;
    target->fNearClip = fNearClip;
    target->fFarClip = fFarClip;
    // A camera on its own transform passes on only the values, so the two move independently
    // afterwards; one on a given transform shares it with the target. Context, activation count
    // and a running blend are not copied.
    if (fTransform == &fOwnTransform)
        target->fTransform->CopyValuesFrom(fTransform);
    else
        target->SetTransform(fTransform);
    return target;
}

CFFactoryClass* ClassFactory_CFCamera()
{
    return new ("File", 0, BALLOC_ENGINE) CFCamera("CFCamera", FCAMERA_DEFAULTFLAGS);
}
