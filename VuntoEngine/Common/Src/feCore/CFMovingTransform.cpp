// Moving transforms (velocity, acceleration and root motion) and tracking
// transforms (a source looking at a target).
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFTransform.h"

// The moving flag is forced on whatever flags the caller passes.
CFMovingTransform::CFMovingTransform(unsigned int flags)
    : CFTransform(flags | FTRANSFORM_MOVING), fVelocity{0.0f, 0.0f, 0.0f, 1.0f},
      fAcceleration{0.0f, 0.0f, 0.0f, 1.0f}, fDisplacement{0.0f, 0.0f, 0.0f, 1.0f}, fSpin{0.0f, 0.0f, 0.0f, 1.0f}
{
}

CFMovingTransform::~CFMovingTransform() = default;

// A given target must itself be a moving transform, because the result is cast to one; without a
// target a new one with the same flags is made and returned.
CFTransform* CFMovingTransform::ReplicateTransform(CFTransform* target)
{
    auto* copy = static_cast<CFMovingTransform*>(
        CFTransform::ReplicateTransform(target ? target : new ("File", 0, BALLOC_ENGINE) CFMovingTransform(fFlags)));
    bmVectorCopy(copy->fAcceleration, fAcceleration);
    bmVectorCopy(copy->fVelocity, fVelocity);
    bmVectorCopy(copy->fDisplacement, fDisplacement);
    bmQuatCopy(copy->fSpin, fSpin);
    return copy;
}

// Only the position goes to the target when there is one; velocity and orientation advance in this
// transform. An externally driven transform skips all of it, its velocity included.
void CFMovingTransform::fDoMovement(float dt, CFTransform* target)
{
    if (fFlags & FTRANSFORM_EXTERNAL)
        return;
    CFTransform* receiver = target ? target : this;
    // Position moves before velocity, because the half-square term already accounts for the
    // acceleration. With velocity 2, acceleration 4 and dt 0.5 it moves 1 + 0.5 = 1.5, and
    // velocity then becomes 4; updating velocity first would move it 2.5.
    bmVectorCMulAdd(receiver->fPosition, fVelocity, dt);
    bmVectorCMulAdd(receiver->fPosition, fAcceleration, dt * dt * 0.5f);
    bmVectorCMulAdd(fVelocity, fAcceleration, dt);
    if (fFlags & FTRANSFORM_ROOTMOTION) {
        // The displacement is added whole, not scaled by dt, so it has to be the movement for this
        // one step.
        bmVectorAdd(receiver->fPosition, fDisplacement);
        // The spin turns this transform, whoever receives the position.
        bmQuatMultiply(fOrientation, fSpin);
    }
}

// Both pointers start as null so that fHoldTransform is handed an initialised field.
CFTrackingTransform::CFTrackingTransform(CFTransform* source, CFTransform* target, unsigned int flags)
    : CFTransform(flags), fSource(nullptr), fTarget(nullptr), fRoll(0.0f)
{
    SetSource(source);
    SetTarget(target);
}

CFTrackingTransform::~CFTrackingTransform()
{
    SetSource(nullptr);
    SetTarget(nullptr);
}

CFTransform* CFTrackingTransform::ReplicateTransform(CFTransform* target)
{
    auto* copy = static_cast<CFTrackingTransform*>(CFTransform::ReplicateTransform(
        target ? target : new ("File", 0, BALLOC_ENGINE) CFTrackingTransform(nullptr, nullptr, FTRANSFORM_ORIENTED)));
    // The setters are used rather than plain assignment, so the copy's pointers go through
    // fHoldTransform just as its destructor's clearing does.
    copy->SetSource(fSource);
    copy->SetTarget(fTarget);
    copy->fRoll = fRoll;
    return copy;
}

void CFTrackingTransform::SetSource(CFTransform* source) { fHoldTransform(fSource, source); }

void CFTrackingTransform::SetTarget(CFTransform* target) { fHoldTransform(fTarget, target); }

void CFTrackingTransform::UpdateTracking()
{
    // Without a target the transform keeps its last values. Testing this first also means the
    // equality below cannot be two nulls.
    if (!fTarget)
        return;
    // A source looking at itself gives no direction, so the target's values are taken over
    // instead.
    if (fSource == fTarget)
        CopyValuesFrom(fTarget);
    else if (fSource)
        SetLookAt(fSource->fPosition, fTarget->fPosition, fRoll);
    else
        SetLookAt(fTarget->fPosition, fRoll);
}
