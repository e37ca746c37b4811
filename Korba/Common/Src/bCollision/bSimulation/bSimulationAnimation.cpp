// Where actors and bodies meet in a sub-step: the animation update of the
// actors that drive bodies and meshes (a root body taking its root motion as
// a velocity), the velocities of an actor-driven mesh's parts, and the
// phases that place or pull bodies to their nodes and move the nodes that
// follow bodies.
#include "bActor/bActorInstance.h"
#include "bActor/bActorTypes.h"
#include "bActor/bAnimation.h"
#include "bCollision/bCollisionMesh.h"
#include "bCollision/bSimulation/bJoint.h"
#include "bCollision/bSimulation/bRenderGeometry.h"
#include "bCollision/bSimulation/bSimulation.h"
#include "bCollision/bSimulation/bSimulationInternal.h"
#include "bCollision/bSimulation/bSystem.h"
#include "bDisplay/bDisplay.h"

float bSimActorImpulseFraction = 0.2f;

namespace {

// Visits the animated bodies at the front of a ring, asleep ones too for
// the ring of all bodies.
template <typename Visit> void bForEachAnimated(_TBBody* sentinel, const TBBodyRing& ring, Visit visit)
{
    for (_TBBody* body = sentinel->*ring.next; body != sentinel && (body->flags & BBODYFLAG_ANIMATED);) {
        _TBBody* next = body->*ring.next;
        visit(body);
        body = next;
    }
}

// Advances the instance, adds its root motion to what it accumulated and
// prepares it.
void bAdvance(_TBActorInstance* instance, float time)
{
    TBVector motion = {0.0f, 0.0f, 0.0f, 1.0f};
    baUpdateNodes(instance, time, motion, nullptr);
    bmVectorAdd(instance->rootMotion, motion);
    baPrepActorInstance(instance, 1);
}

// The actor instance that moves the body's mesh, when one does.
_TBActorInstance* bMeshActor(const _TBBody* body)
{
    const _TBCollisionGeometry* geom = body->geometry;
    if (!geom || geom->type != BBODYTYPE_MESH || (geom->flags & BCOLGEOMFLAG_NOTANIMATED) || !geom->data.mesh)
        return nullptr;
    return geom->data.mesh->actorInstance;
}

// The mesh of an actor-driven hierarchy whose parts have velocities.
_TBCollisionMesh* bPartsMesh(const _TBBody* body)
{
    if (!bIsMeshOfKind(body->geometry, BCOLLMESH_HIERARCHY) || (body->flags & BBODYFLAG_NOTHIERARCHY))
        return nullptr;
    return body->geometry->data.mesh;
}

// A root body's root motion as an impulse towards the velocity it asks for:
// across only, and never into a body it must not push.
void bRootImpulse(_TBSimulation* sim, _TBBody* body, _TBActorInstance* instance, float time)
{
    const uint32_t flags = body->actorData->flags;
    const float length = sim->currentSubStepLength;
    TBVector motion = {0.0f, 0.0f, 0.0f, 1.0f};
    if (flags & BACTORFLAG_STOREDRATE) {
        if (instance->rootMotionDuration != 0.0f)
            bmVectorCMul(motion, instance->rootMotionRate, time / instance->rootMotionDuration);
    } else {
        baUpdateNodes(instance, time, motion, nullptr);
    }
    TBVector change = {0.0f, 0.0f, 0.0f, 1.0f};
    if (length != 0.0f)
        bmVectorCMul(change, motion, 1.0f / length);
    bmVectorSub(change, body->velocity);
    change[1] = 0.0f;
    for (const _TBBodyContactSlot& slot : body->contacts) {
        if (!slot.other || !(slot.other->flags & BBODYFLAG_NOROOTPUSH) || !sim->contacts || slot.contact < 0 ||
            slot.contact >= sim->collisionCapacity)
            continue;
        const _TBSimulationContact& contact = sim->contacts[slot.contact];
        const float* n = contact.collision.normal;
        const float d = bmVectorDot(n, change);
        if ((contact.body1 == body && d < 0.0f) || (contact.body2 == body && d > 0.0f))
            bmVectorCMulAdd(change, n, -d);
    }
    const _TBSimulationSystem* system = body->system;
    const float fraction =
        system && system->actorImpulseFraction >= 0.0f ? system->actorImpulseFraction : bSimActorImpulseFraction;
    if (fraction != 0.0f)
        bBodyApplyImpulse(body, body->geometry->mass * fraction, change, nullptr);
}

// Step 3 and 4 of the animation update for a body tied to its actor as the
// root body.
void bAnimateRoot(_TBSimulation* sim, _TBBody* body, _TBActorInstance* instance, float time)
{
    const uint32_t flags = body->actorData->flags;
    if (flags & (BACTORFLAG_FOLLOW | BACTORFLAG_PULL)) {
        if (flags & BACTORFLAG_ROOTVELOCITY) {
            bRootImpulse(sim, body, instance, time);
        } else if (!(flags & BACTORFLAG_STOREDRATE)) {
            TBVector motion = {0.0f, 0.0f, 0.0f, 1.0f};
            baUpdateNodes(instance, time, motion, nullptr);
            bmVectorAdd(instance->rootMotion, motion);
        }
    }
    if (flags & BACTORFLAG_PULL) {
        baSetActorInstanceFrame(instance, instance->actor, uint32_t(instance->currentFrame));
        baPrepActorInstance(instance, 1);
    } else if ((flags & (BACTORFLAG_FOLLOW | BACTORFLAG_STOREDRATE)) == BACTORFLAG_FOLLOW) {
        baPrepActorInstance(instance, 1);
    }
}

}   // namespace

int bUpdateAnimation(_TBSimulation* sim)
{
    const float time = sim->currentSubStepLength * 60.0f * (60.0f / float(bGetDisplayFrequency()));
    _TBActorInstance* last = nullptr;
    bForEachAnimated(sim->bodySentinel, BBODYRING_ALL, [&](_TBBody* body) {
        if (_TBActorInstance* instance = bMeshActor(body)) {
            bAdvance(instance, time);
            last = instance;
        }
        const _TBRenderGeometry* render = body->renderGeometry;
        auto* actor = render && render->type == BRENDERTYPE_ACTOR ? static_cast<_TBActorInstance*>(render->data)
                                                                  : nullptr;
        if (actor && actor != last) {
            last = actor;
            if (!(render->flags & BRENDERGEOMFLAG_NOTANIMATED))
                bAdvance(actor, time);
        }
        const _TBBodyActorData* data = body->actorData;
        if (data && (data->flags & BACTORFLAG_ROOT) && data->instance && data->instance != last) {
            last = data->instance;
            bAnimateRoot(sim, body, last, time);
        }
    });
    return 1;
}

int bUpdateAnimationVelocity(_TBSimulation*, _TBBody* body, void* frameTime)
{
    _TBCollisionMesh* mesh = bPartsMesh(body);
    const float time = *static_cast<const float*>(frameTime);
    float rate = time > 0.0f ? 1.0f / time : 0.0f;
    if (mesh)
        bTraverseCollisionHierarchy(mesh, mesh->actorInstance, collisionMeshCalcVelocities, &rate);
    return 1;
}

int bRecordLastAnimation(_TBSimulation*, _TBBody* body, void*)
{
    if (_TBCollisionMesh* mesh = bPartsMesh(body))
        bTraverseCollisionHierarchy(mesh, mesh->actorInstance, collisionMeshRecordLastMatrices, nullptr);
    return 1;
}

void bSimulationActorForces(_TBSimulation* sim, float length)
{
    bForEachAnimated(sim->bodySentinel, BBODYRING_ALL, [length](_TBBody* body) {
        const _TBBodyActorData* data = body->actorData;
        if (!data)
            return;
        if (data->flags & BACTORFLAG_FOLLOW)
            bBodyUpdateFromActorNodes(body, length);
        else if (data->flags & BACTORFLAG_PULL)
            bBodyForceFromActorNodes(body, length);
    });
    _TBJoint* joints = sim->jointSentinel;
    for (_TBJoint* joint = joints->next; joint != joints; joint = joint->next)
        if (joint->flags & BJOINTFLAG_ACTORFORCES)
            bJointForceFromActorNodes(joint);
}

void bSimulationActorUpdates(_TBSimulation* sim, float length)
{
    _TBJoint* joints = sim->jointSentinel;
    for (_TBJoint* joint = joints->next; joint != joints; joint = joint->next)
        if ((joint->flags & (BJOINTFLAG_STRETCHACTOR | BJOINTFLAG_SYSTEMJOINT)) == BJOINTFLAG_STRETCHACTOR)
            bJointUpdateActorNodes(joint, length);
    const bool lastSubStep = sim->stepFlags & BSIMSTEP_LASTSUBSTEP;
    bForEachAnimated(sim->activeSentinel, BBODYRING_AWAKE, [length, lastSubStep](_TBBody* body) {
        const _TBBodyActorData* data = body->actorData;
        constexpr uint32_t driving = BACTORFLAG_DRIVEACTOR | BACTORFLAG_ROOT;
        if (!data || (data->flags & driving) != driving)
            return;
        bBodyUpdateActorNodes(body, length);
        _TBActorInstance* instance = data->instance;
        if (instance && (instance->flags & BACTORINST_PREPARELAST) && lastSubStep) {
            baPrepActorInstance(instance, 1);
            instance->flags &= ~BACTORINST_PREPARELAST;
        }
    });
    bSimulationBodyTraverseEnabledWithFlagCheck(sim, bRecordLastAnimation, nullptr, BBODYFLAG_NOTHIERARCHY, 0, 0);
}
