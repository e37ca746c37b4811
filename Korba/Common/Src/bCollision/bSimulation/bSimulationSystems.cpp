// The systems phase of a sub-step: attached systems follow their bodies, and
// each kind does its sub-step's work.
#include "bActor/bActorInstance.h"
#include "bCollision/bSimulation/bBuoyancy.h"
#include "bCollision/bSimulation/bJoint.h"
#include "bCollision/bSimulation/bSimulation.h"
#include "bCollision/bSimulation/bSimulationInternal.h"
#include "bCollision/bSimulation/bSystem.h"

namespace {

// The first body stands for the whole system: an empty system, or one whose first body is null or
// disabled, counts as asleep. bDampBodies relies on this test when it reads bodies[0] without a
// check.
bool bFirstBodyAwake(const _TBSimulationSystem* system)
{
    return system->bodyCount > 0 && system->bodies[0] && !(system->bodies[0]->state & BBODYSTATE_DISABLED);
}

void bFollowAttachedBody(_TBSimulationSystem* system)
{
    const _TBBody* body = system->attachedBody;
    TBVector position;
    // The offset is kept in the body's frame, so it is turned by the body's matrix before the
    // body's position is added.
    bmMatMultiply33Vector2(position, body->orientationMatrix, system->attachOffset);
    bmVectorAdd(position, body->position);
    position[3] = 1.0f;
    bcSystemSetPosition(system, position, BSYSTEMPOS_ORIGIN, 0, 0);
    TBQuaternion orientation;
    bmQuatMultiply(orientation, body->orientation, system->attachOrientation);
    bcSystemSetOrientation(system, orientation, BSYSTEMPOS_ORIGIN, 0);
}

void bUpdateBiped(_TBSimulationSystem* system, float length)
{
    // In the two follow modes the bodies are led by their nodes, so there are no joints to solve
    // and no get-up to time.
    if (system->animType == BSYSTEMANIM_FOLLOW || system->animType == BSYSTEMANIM_FOLLOWTORSO)
        return;
    // Joint 1 stands for the rest: fewer than two joints, or an inactive joint 1, skips the whole
    // update.
    if (system->jointCount < 2 || !system->joints[1] || !(system->joints[1]->flags & BJOINTFLAG_ACTIVE))
        return;
    // The joints are updated before the solver runs over them, and the actor is prepared only
    // after that.
    bBipedUpdateJoints(system, length);
    if (system->solver)
        bFastConstraintSolveConstraints(system->solver);
    if (system->actor)
        baFastPrepActorInstance(system->actor, 1);
    bBipedGetUpTimeoutCheck(system, length);
}

// Slows every body of a damped system by a force against its velocity.
void bDampBodies(_TBSimulation* sim, _TBDampedSystem* system)
{
    if (system->dampedFlags & 0x1)
        return;
    float drag = 1.0f;
    // The first body's material, paired with itself, gives one drag factor that is used for all
    // bodies of the system.
    bGetMaterialPairProperties(sim, system->bodies[0]->material, system->bodies[0]->material, nullptr, nullptr,
                               nullptr, &drag, nullptr, nullptr);
    // With damping 1000, drag 1 and the default viscosity 1.81e-5, c is 0.0181, so a body moving
    // at 10 gets a force of 0.181 against its motion.
    const float c = system->damping * drag * sim->airViscosity;
    for (int i = 0; i < system->bodyCount; ++i) {
        _TBBody* body = system->bodies[i];
        if (!body)
            continue;
        TBVector force = {0.0f, 0.0f, 0.0f, 1.0f};
        bmVectorCMul(force, body->velocity, -c);
        bcBodyApplyForce(body, force, nullptr, 255, 255, 255, 127);
    }
}

// Advances a particle system's clock and emits the particles due. Only an
// interval above 0 emits, and the emissions stop once adding the interval no
// longer moves the time on.
void bUpdateParticles(_TBSimParticleSystem* system, float length)
{
    system->time += length;
    const float interval = system->emitInterval;
    if (interval > 0.0f && system->activeParticles < system->maxParticles && length > 0.0f) {
        if (system->time >= system->lastEmitTime) {
            // With interval 0.5, last emission 1.0 and time 2.25, this emits for 1.5 and 2.0 and
            // leaves 2.5 for later. The comparison is strict, so an emission due exactly now waits
            // for a later sub-step.
            for (float t = system->lastEmitTime + interval; t < system->time && t > system->lastEmitTime;
                 t = system->lastEmitTime + interval) {
                system->lastEmitTime = t;
                bParticleSystemEmit(system);
            }
        } else {
            // The clock lies before the last emission, so the emission times start again from 0.
            system->lastEmitTime = 0.0f;
        }
    }
    // Stepping comes after emission, so new particles already move in this sub-step; it runs even
    // when nothing may be emitted.
    bParticleStep(system, length);
}

}   // namespace

// Walks the ring until it is back at the sentinel. The next link is read after a system's work, so
// that work must leave the system in the ring.
void bSimulationUpdateSystems(_TBSimulation* sim, float length)
{
    _TBSimulationSystem* sentinel = sim->systemSentinel;
    for (_TBSimulationSystem* system = sentinel->next; system != sentinel; system = system->next) {
        // Following comes before the awake test, so a sleeping system is still carried along with
        // its body.
        if (system->attachedBody)
            bFollowAttachedBody(system);
        const bool awake = bFirstBodyAwake(system);
        switch (system->kind) {
        case BSYSTEM_BIPED:
            if (awake)
                bUpdateBiped(system, length);
            break;
        case BSYSTEM_CLOTH:
            if (awake) {
                bClothUpdate(system);
                bClothApplyAirResistance(system);
            }
            break;
        case BSYSTEM_DAMPED:
            if (awake)
                bDampBodies(sim, static_cast<_TBDampedSystem*>(system));
            break;
        case BSYSTEM_PARTICLES:
            bUpdateParticles(static_cast<_TBSimParticleSystem*>(system), length);
            break;
        case BSYSTEM_BUOYANCY: {
            auto* fluid = static_cast<_TBBuoyancy*>(system);
            // The volume is gathered afresh in each sub-step, so the last sum must be cleared
            // first.
            fluid->displacedVolume = 0.0f;
            fluid->surfaceHeight = fluid->fluidLevel;
            bBuoyancyRefreshSurface(fluid);
            break;
        }
        case BSYSTEM_SOFTBODY:
            if (awake)
                bSoftBodyUpdate(system, length);
            break;
        default:
            break;
        }
        // Bipeds are left out because bUpdateBiped runs their solver between the joint update and
        // the actor's preparation. Other kinds are solved here, after their own work, even when
        // asleep.
        if (system->kind != BSYSTEM_BIPED && system->solver)
            bFastConstraintSolveConstraints(system->solver);
    }
}
