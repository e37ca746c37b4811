// The colliding particle effects' simulated systems.
#include "frRuntime/frParticleSimulation.h"

#include "bCollision/bSimulation/bBody.h"
#include "bCollision/bSimulation/bSystem.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldNodeSimulation.h"

namespace {

// The body flag that keeps gravity off the simulated system's emitter.
constexpr uint32_t FPARTICLES_BODY_NOGRAVITY = 0x100;

}   // namespace

_TBSimulationSystem* frCreateParticleSimulation(CFWorldNode* node, int count)
{
    // Zeroed first, so a node without a transform gets a sphere about the origin.
    TBCollisionSphere sphere{};
    if (const CFTransform* transform = node->GetSafeTransform())
        bmVectorCopy(sphere.centre, transform->fPosition);
    // Set after the copy, so the fourth component is 1 with or without a transform.
    sphere.centre[3] = 1.0f;
    sphere.radius = node->fBoundingRadius;
    float emission[12] = {1.0f};
    _TBSimParticleSystem* const system =
        bcParticleSystemCreate(nullptr, 1, emission, count, 0.0f, 0, BBODYTYPE_SPHERE, &sphere, 0, nullptr);
    if (!system)
        return nullptr;
    // The flag goes on the system's first body, and only when the system has one.
    if (system->bodies && system->bodies[0])
        system->bodies[0]->flags |= FPARTICLES_BODY_NOGRAVITY;
    system->owner = node;
    // The search starts at the node's parent. When it finds no simulation, the system is still
    // returned, owned by the node but added to none.
    if (CFWorldNodeSimulation* simulation = frNearestSimulationNode(node->fParent, node))
        bcSimulationAddSystem(&simulation->fSimulation, system, nullptr, nullptr);
    return system;
}

_TBSimParticle* frEmitSimulatedParticle(_TBSimulationSystem* system, float life, const float* position,
                                        const float* velocity)
{
    if (!system)
        return nullptr;
    // The downcast holds only for a system created as a particle system, as
    // frCreateParticleSimulation does.
    _TBSimParticle* const particle = bParticleSystemEmitManual(static_cast<_TBSimParticleSystem*>(system), life);
    if (particle) {
        bmVectorCopy(particle->position, position);
        // Both positions start equal, so a new particle has no displacement between them.
        bmVectorCopy(particle->previousPosition, position);
        bmVectorCopy(particle->velocity, velocity);
    }
    return particle;
}
