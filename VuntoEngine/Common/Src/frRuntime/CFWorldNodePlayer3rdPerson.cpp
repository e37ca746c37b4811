// The third-person player: an animated character turned and walked by a stick.
#include "GameSchema/fEntityClasses.h"
#include "bActor/bActorTypes.h"
#include "bActor/bAnimTree.h"
#include "bCollision/bSimulation/bBody.h"
#include "bCollision/bSimulation/bSimulation.h"
#include "bKernel/bString.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsScalar.h"
#include "feCore/CFAnimTreeActorResource.h"
#include "feCore/CFController.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"
#include "feCore/fControllerChannel.h"
#include "frRuntime/CFWorldNodePlayers.h"

namespace {

// The coupling of the body to the actor's root while the animation moves the node.
constexpr int FPLAYER_ACTORCOUPLING = 0x313;
constexpr float FPLAYER_VELOCITY_LERP = 0.3f;
constexpr float FPLAYER_IDLE_BLEND_SECONDS = 0.1f;
constexpr float FPLAYER_MOVE_BLEND_SECONDS = 0.2f;

// Blends a clip's node towards the weight; a clip the actor lacks is skipped.
void fBlend(_TBAnimTreeNode* node, float weight, float seconds)
{
    if (node)
        baAnimTreeSetNodeBlend(node, weight, seconds, -1.0f);
}

// The turn about y of the orientation, as Euler YZX angles give it.
float fHeading(const TBQuaternion orientation)
{
    float heading = 0.0f;
    bmQuatToEulerYZX(orientation, nullptr, &heading, nullptr);
    return heading;
}

}   // namespace

CFWorldNodePlayer3rdPerson::CFWorldNodePlayer3rdPerson() { SetPollingFlags(FNODEPOLL_UPDATE, FNODEPOLL_UPDATE); }

// The callback was registered with this node as its data, so it has to be cleared before the
// node's memory goes.
CFWorldNodePlayer3rdPerson::~CFWorldNodePlayer3rdPerson()
{
    // The actor client may outlive the node while a copy shares it.
    if (fActorResource)
        fActorResource->SetCallback(nullptr, nullptr);
}

// Registers the callback as soon as the client exists, with this node as its data, so that the
// animations' arrival and departure reach ActorResourceCallback.
CFActorResource* CFWorldNodePlayer3rdPerson::CreateActorResource(unsigned int packageCrc, char* name)
{
    CFActorResource* actor = CFWorldNodeSimulationObject::CreateActorResource(packageCrc, name);
    actor->SetCallback(ActorResourceCallback, this);
    return actor;
}

void CFWorldNodePlayer3rdPerson::ActorResourceCallback(EFResourceClientReason reason, CFResourceClient* client,
                                                       CFResourceClient*, void* node)
{
    auto* self = static_cast<CFWorldNodePlayer3rdPerson*>(node);
    // A client of another kind has no animation tree to attach to, so its notices are ignored.
    auto* actor = dynamic_cast<CFAnimTreeActorResource*>(client);
    if (!self || !actor)
        return;
    _TBBody* body = frPlayerMovingBody(self);
    // The body is tied to the actor only under root motion. Otherwise Update drives the body's
    // velocity from the stick.
    const bool coupled = body && (self->GetSafeTransform()->fFlags & FTRANSFORM_ROOTMOTION);
    if (reason == FRESOURCEREASON_REQUIREMENTLOADED) {
        _TBActorInstance* instance = actor->fInstance;
        // A state node that is already set means the tree has been built, so a repeated notice
        // does not attach a second set of clips.
        if (!instance || self->fStateNode)
            return;
        if (coupled)
            bcBodySetActorData(body, instance, FPLAYER_ACTORCOUPLING, instance->nodes, nullptr);
        // The state node is the parent of the three clips and is identified by the CRC of its
        // name. Update does nothing until it exists.
        self->fStateNode = actor->AttachStateNode(nullptr, int(bkStringCRC("move", 0)), 0);
        const auto* e = dynamic_cast<const CECDefaultVuntoPlayer3rdPerson*>(self->fEntityClass);
        if (!self->fStateNode || !e)
            return;
        // Entries 1, 5 and 7 of the class's animation list serve as idle, walk and run. If the
        // class is of another type these pointers stay null and fBlend passes over them.
        self->fIdleNode = actor->AttachAnimationNodeOfType(self->fStateNode, e->fAnimations[1], 1.0f, 0.0f, 0, -1);
        self->fWalkNode = actor->AttachAnimationNodeOfType(self->fStateNode, e->fAnimations[5], 1.0f, 0.0f, 0, -1);
        self->fRunNode = actor->AttachAnimationNodeOfType(self->fStateNode, e->fAnimations[7], 1.0f, 0.0f, 0, -1);
    } else if (reason == FRESOURCEREASON_REQUIREMENTUNLOADING) {
        if (coupled)
            bcBodySetActorData(body, nullptr, 0, nullptr, nullptr);
        // Clearing the state node stops Update from using the tree and lets the next load notice
        // build it again.
        self->fStateNode = self->fIdleNode = self->fWalkNode = self->fRunNode = nullptr;
    }
}

// Works in a fixed order: the actor's root rotation, the stick's turn, the walk along the new
// heading, then the clip weights. Each later step relies on the orientation or the stick value f
// left by the earlier ones.
void CFWorldNodePlayer3rdPerson::Update()
{
    CFWorldNodeSimulationObject::Update();
    const auto* e = dynamic_cast<const CECDefaultVuntoPlayer3rdPerson*>(fEntityClass);
    CFController* controller = e ? frPlayerController(e->fController) : nullptr;
    if (!controller || !fStateNode || !fNextTransform)
        return;
    CFTransform* next = fNextTransform;
    // The turn the animation gave the root is added to the next orientation first, so the headings
    // read below already include it.
    if (_TBActorInstance* instance = fActorResource ? fActorResource->fInstance : nullptr) {
        TBQuaternion turned;
        bmQuatMultiply(turned, next->fOrientation, instance->rootRotation);
        bmQuatCopy(next->fOrientation, turned);
    }
    const TFInputStick& stick = controller->fSticks[FINPUTSTICK_0];
    float f = 0.0f;
    if (e->fInputFlag == 0) {
        // Tank turning: the stick's x turns, its y walks.
        f = -feChannelFraction(controller, stick.yChannel);
        // The turn speed is in turns per second here. At 0.5 and a stick fraction of 1 the heading
        // changes by pi radians a second, about 0.052 in a sixtieth of a second.
        const float heading = fHeading(next->fOrientation) - feChannelFraction(controller, stick.xChannel) *
                                                                  e->fTurnSpeed * 2.0f * BM_PI *
                                                                  CFSystem::deltaTSeconds;
        // Only the heading is kept; pitch and roll go back to 0, which holds the character
        // upright.
        next->SetOrientation_XYZ(0.0f, heading, 0.0f);
    } else {
        // Towards the stick's direction as the camera sees it.
        f = stick.strength;
        float camera = 0.0f;
        // With the stick at rest the camera is not asked and the character keeps its heading.
        // Without a camera it does not turn either, but f still walks it.
        if (f > 0.0f && frPlayerCameraHeading(this, &camera)) {
            const float target = bmAngularLimit(camera + stick.angle);
            // Here the turn speed is the share of the remaining angle closed per sixtieth of a
            // second, compounded so that the frame rate does not matter. At 0.1, one sixtieth
            // closes 0.1 and two close 1 - 0.9 * 0.9 = 0.19.
            const float share = 1.0f - bmPow(1.0f - e->fTurnSpeed, CFSystem::deltaT60ths);
            next->SetOrientation_XYZ(0.0f, bmAngleSlerp(fHeading(next->fOrientation), target, share), 0.0f);
        }
    }

    CFTransform* current = GetSafeTransform();
    // Under root motion the animation moves the node, so the stick sets no velocity and only turns
    // the character and blends its clips.
    if (!(current->fFlags & FTRANSFORM_ROOTMOTION)) {
        if (!fGetSimulation()) {
            // The moving flag is what makes the cast to CFMovingTransform valid, so it must be
            // tested first.
            if (current->fFlags & FTRANSFORM_MOVING)
                frPlayerBackward(static_cast<CFMovingTransform*>(current)->fVelocity, next->fOrientation,
                                 e->fMoveSpeed * f);
        } else if (_TBBody* body = frPlayerMovingBody(this)) {
            TBVector v;
            frPlayerBackward(v, next->fOrientation, e->fMoveSpeed * f);
            // The stick steers only the horizontal motion; the body's own vertical speed is kept
            // so that it goes on falling. A rise without contact is cut to 0, so the body does not
            // fly off a slope.
            v[1] = body->velocity[1];
            if (v[1] > 0.0f && !(body->state & BBODYSTATE_CONTACT))
                v[1] = 0.0f;
            bcBodyLerpToVelocity(body, v, FPLAYER_VELOCITY_LERP);
        }
    }

    // The upper half of the stick's range mixes walk and run, the lower half idle and walk. At
    // 0.75 walk and run get 0.5 each; at 0.25 idle and walk do. Both formulas give walk the full
    // weight at 0.5, so there is no jump between them.
    if (f >= 0.5f) {
        const float b = (f - 0.5f) * 2.0f;
        fBlend(fIdleNode, 0.0f, FPLAYER_IDLE_BLEND_SECONDS);
        fBlend(fWalkNode, 1.0f - b, FPLAYER_MOVE_BLEND_SECONDS);
        fBlend(fRunNode, b, FPLAYER_MOVE_BLEND_SECONDS);
    } else {
        const float b = 2.0f * f;
        fBlend(fRunNode, 0.0f, FPLAYER_MOVE_BLEND_SECONDS);
        fBlend(fWalkNode, b, FPLAYER_MOVE_BLEND_SECONDS);
        fBlend(fIdleNode, 1.0f - b, FPLAYER_IDLE_BLEND_SECONDS);
    }
}
