/*
 * Turns a sky about one axis in timed spells and draws it around the viewer. Update() advances the
 * angle and the orientation, while the position is set in DrawSky(), just before drawing. The
 * midground and foreground passes both go through DrawSky(), which sets the depth and blend states
 * around the prop's own pass, and the background pass draws nothing.
 */
#include "Props/CPropSimpleRotatingSkybox.h"

#include "Framework/Main/GameNodeFactories.h"
#include "GameSchema/fEntityClasses.h"
#include "Props/MovedTransform.h"
#include "bDisplay/bRenderState.h"
#include "bDisplay/bView.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"

namespace {
constexpr unsigned int kOpaqueBlend = BDBLEND_OPAQUE;   // cut out by the alpha test instead of blended
}   // namespace

CPropSimpleRotatingSkybox::CPropSimpleRotatingSkybox()
{
    // The sky gets its position while it is being drawn, so a visibility test before that would go
    // by where it was last drawn. It is marked visible and the test is turned off.
    fPollingFlags = (fPollingFlags & ~FNODEPOLL_TESTVISIBILITY) | FNODEPOLL_VISIBLE;
}

CPropSimpleRotatingSkybox::~CPropSimpleRotatingSkybox() = default;

const CECSimpleRotatingSkybox* CPropSimpleRotatingSkybox::Class() const
{
    return fEntityClass && fEntityClass->HasClass(FENTITYCLASSID_SIMPLEROTATINGSKYBOX)
               ? static_cast<const CECSimpleRotatingSkybox*>(fEntityClass)
               : nullptr;
}

// Works out the speed again from the class. All axes are cleared first, so a changed axis leaves
// no speed behind on the old one; the angle and the phase are kept.
void CPropSimpleRotatingSkybox::ReceiveZizidedoUpdate()
{
    bmVectorSet(m_angularSpeed, 0.0f, 0.0f, 0.0f, 1.0f);
    if (const CECSimpleRotatingSkybox* ec = Class())
        m_angularSpeed[SimpleTurnAxis(ec->fAxis)] = SimpleTurnRadians(ec->fSpeed);
}

void CPropSimpleRotatingSkybox::PostLoadFixup(CFMode_World* world, int pass)
{
    CFWorldNodeAdvanced::PostLoadFixup(world, pass);
    const CECSimpleRotatingSkybox* ec = Class();
    if (pass != 0 || !ec || !fTransform)
        return;
    // A sky whose radius times its x scale is under the limit is made three times as large on all
    // axes, so a scale of 2 becomes 6. The first-pass check above keeps this from being repeated
    // on later passes.
    if (fBoundingRadius * fTransform->fScale[0] < SKYBOX_TRIPLE_BELOW) {
        fTransform->fFlags |= FTRANSFORM_SCALED;
        CFTransform* display = MovedTransform(this);
        for (int i = 0; i < 3; i++)
            display->fScale[i] *= 3.0f;
        // Copies the new scale back when the moved transform is a separate one, so that both
        // agree.
        if (display != fTransform)
            bmVectorCopy(fTransform->fScale, display->fScale);
    }
    m_phase = SIMPLETURN_TURNING;
    m_direction = 0;
    m_phaseTimer = ec->fTurnTime;
    m_angle = 0.0f;
    bmVectorCopy(m_baseOrientation, fTransform->fOrientation);
    ReceiveZizidedoUpdate();
}

void CPropSimpleRotatingSkybox::Update()
{
    // Once stopped for good, the sky keeps its last orientation and the step is skipped.
    if (const CECSimpleRotatingSkybox* ec = Class(); ec && m_phase != SIMPLETURN_STOPPED) {
        const int axis = SimpleTurnAxis(ec->fAxis);
        const SSimpleTurnSettings settings = {ec->fSpeed, ec->fTurnTime, ec->fRestTime, ec->fReverse != 0,
                                              ec->fRepeat != 0};
        const SSimpleTurnState state = {m_angle, m_angularSpeed[axis], m_phaseTimer, m_direction, m_phase};
        SimpleTurnStep(state, settings, CFSystem::deltaTSeconds, true);
        if (MovedTransform(this)) {
            TBQuaternion pose;
            SimpleTurnPose(pose, axis, m_angle, m_baseOrientation);
            MovedTransform(this)->SetOrientation(pose);
        }
    }
    CFWorldNodeProp::Update();
}

void CPropSimpleRotatingSkybox::Render_Background(TFRoomViewInfo*) {}

void CPropSimpleRotatingSkybox::DrawSky(TFRoomViewInfo* view, bool foreground)
{
    if (MovedTransform(this)) {
        // Uses the position of the view being drawn, so the sky is centred on that view.
        MovedTransform(this)->SetPosition(bViewInfo.position);
        Teleport();
    }
    const CECSimpleRotatingSkybox* ec = Class();
    const unsigned int blend = ec ? ec->fBlendMode : 0;
    bdPushRenderState(BDRENDERSTATE_ZCOMPARE, 1, 0);
    // The lock holds the depth state against changes made by the prop's own pass. Each state is
    // therefore unlocked again before it is popped, in the reverse order.
    bdLockRenderState(BDRENDERSTATE_ZCOMPARE);
    bdPushRenderState(BDRENDERSTATE_ZWRITE, 0, 0);
    bdLockRenderState(BDRENDERSTATE_ZWRITE);
    bdSetRenderState(BDRENDERSTATE_BLENDMODE, blend, 0);
    if (foreground) {
        if (blend == kOpaqueBlend) {
            bdSetRenderState(BDRENDERSTATE_ALPHABLEND, 0, 0);
            bdSetRenderState(BDRENDERSTATE_ALPHATEST, 1, 0);
        } else {
            bdSetRenderState(BDRENDERSTATE_ALPHABLEND, 1, 0);
        }
        // The engine prop's pass itself: the simple prop's would set the blend mode back to 0.
        CFWorldNodeProp::Render_Foreground(view);
        bdSetRenderState(BDRENDERSTATE_ALPHATEST, 7, 0);
    } else {
        CPropBase::Render_Midground(view);
    }
    bdUnlockRenderState(BDRENDERSTATE_ZWRITE);
    bdPopRenderState(BDRENDERSTATE_ZWRITE);
    bdUnlockRenderState(BDRENDERSTATE_ZCOMPARE);
    bdPopRenderState(BDRENDERSTATE_ZCOMPARE);
}

void CPropSimpleRotatingSkybox::Render_Midground(TFRoomViewInfo* view) { DrawSky(view, false); }

void CPropSimpleRotatingSkybox::Render_Foreground(TFRoomViewInfo* view) { DrawSky(view, true); }

// Writes nothing, not even the base record, so the angle and phase are not part of a checkpoint.
int CPropSimpleRotatingSkybox::SaveNode(char**) { return 1; }

CFWorldNode* NodeFactory_CPropSimpleRotatingSkybox() { return new ("File", 0, BALLOC_GAME) CPropSimpleRotatingSkybox; }
