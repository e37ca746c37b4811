/*
 * Turns a prop about one axis from its loaded rotation and moves it to the current camera every
 * frame. PostLoadFixup() sets up the first spell and stores the base rotation; Update() hands the
 * turn's state to SimpleTurnStep() and builds the pose from the angle. Both do no turning work
 * when the class is of another type, but the centring still happens.
 */
#include "Props/CPropSimpleRotatingPlatform.h"

#include "Framework/Main/GameNodeFactories.h"
#include "GameSchema/fEntityClasses.h"
#include "Props/MovedTransform.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFCamera.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"

CPropSimpleRotatingPlatform::~CPropSimpleRotatingPlatform() = default;

const CECSimpleRotatingObject* CPropSimpleRotatingPlatform::Class() const
{
    return fEntityClass && fEntityClass->HasClass(FENTITYCLASSID_SIMPLEROTATINGOBJECT)
               ? static_cast<const CECSimpleRotatingObject*>(fEntityClass)
               : nullptr;
}

void CPropSimpleRotatingPlatform::PostLoadFixup(CFMode_World* world, int pass)
{
    CFWorldNodeAdvanced::PostLoadFixup(world, pass);
    const CECSimpleRotatingObject* ec = Class();
    if (pass != 0 || !ec)
        return;
    m_state = SIMPLETURN_TURNING;
    m_timer = ec->fTurnTime;
    m_reversed = 0;
    m_angle = 0.0f;
    bmVectorSet(m_spin, 0.0f, 0.0f, 0.0f, 1.0f);
    // Degrees per second become radians: 90 gives about 1.57.
    m_spin[SimpleTurnAxis(ec->fAxis)] = ec->fSpeed * BM_PI / 180.0f;
    // Kept from before any turning, so each pose is built afresh from the angle and rounding
    // errors don't pile up in the orientation.
    if (fTransform)
        bmVectorCopy(m_baseRotation, fTransform->fOrientation);
}

void CPropSimpleRotatingPlatform::Update()
{
    if (const CECSimpleRotatingObject* ec = Class()) {
        const int axis = SimpleTurnAxis(ec->fAxis);
        const SSimpleTurnSettings settings = {ec->fSpeed, ec->fTurnTime, ec->fRestTime, ec->fReverse != 0,
                                              ec->fRepeat != 0};
        const SSimpleTurnState state = {m_angle, m_spin[axis], m_timer, m_reversed, m_state};
        if (SimpleTurnStep(state, settings, CFSystem::deltaTSeconds, false) && MovedTransform(this)) {
            TBQuaternion pose;
            SimpleTurnPose(pose, axis, m_angle, m_baseRotation);
            MovedTransform(this)->SetOrientation(pose);
        }
    }
    // Outside the turn's test, so the prop follows the camera while resting or stopped as well;
    // without a camera it stays where it was.
    if (fCurrentCamera && fCurrentCamera->fTransform && MovedTransform(this))
        MovedTransform(this)->SetPosition(fCurrentCamera->fTransform->fPosition);
    CFWorldNodeProp::Update();
}

void CPropSimpleRotatingPlatform::Render_Background(TFRoomViewInfo*) {}

CFWorldNode* NodeFactory_CPropSimpleRotatingPlatform()
{
    return new ("File", 0, BALLOC_GAME) CPropSimpleRotatingPlatform;
}
