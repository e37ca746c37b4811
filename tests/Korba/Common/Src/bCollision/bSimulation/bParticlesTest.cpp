// Simulated particle systems: the pool and emitter the creator lays out,
// the parameter block by emitter mode and manual emission into free slots
// (stepping and collisions: bParticleStepTest).
#include <cstdint>
#include <vector>

#include "bCollision/bSimulation/bParticles.h"
#include "bSimulationTestEnv.h"

namespace {

class ParticleSystems : public SimTest {
protected:
    void TearDown() override
    {
        DeleteSystems(systems);
        SimTest::TearDown();
    }

    // A system of the pool size emitting from a sphere of radius 2 at (1, 2, 3).
    _TBSimParticleSystem* Make(int count, int mode = 1, void* block = nullptr, int material = 3)
    {
        _TBCollisionSphere sphere = {{1, 2, 3, 1}, 2};
        _TBSimParticleSystem* system =
            bcParticleSystemCreate(nullptr, mode, block, count, 0.5f, material, BBODYTYPE_SPHERE, &sphere, 0x40, nullptr);
        EXPECT_NE(system, nullptr);
        if (system)
            systems.push_back(system);
        return system;
    }

    std::vector<_TBSimulationSystem*> systems;
};

TEST_F(ParticleSystems, TheCreatorLaysOutThePoolAndTheEmitter)
{
    float block[12] = {2, 3, 0, 0, 10, 20, 30, 1, 4, 5, 6, 0};
    _TBSimParticleSystem* system = Make(4, 0, block);
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->kind, BSYSTEM_PARTICLES);
    EXPECT_EQ(system->particleFlags, 0x40);
    EXPECT_EQ(system->maxParticles, 4);
    EXPECT_EQ(system->activeParticles, 0);
    EXPECT_EQ(system->emitInterval, 0.5f);
    EXPECT_EQ(system->maxTriangles, 32);
    for (int i = 0; i < 12; i++)
        EXPECT_EQ(system->emitParameters[i], block[i]) << "mode 0 copies the block, word " << i;
    // The kind area: the pool of 112-byte particles, 2,048 and 1,024 bytes, then the lifetimes.
    auto* area = static_cast<uint8_t*>(system->kindArea);
    EXPECT_EQ(static_cast<void*>(system->particles), area);
    EXPECT_EQ(system->triangleBuffer, area + 4 * 112);
    EXPECT_EQ(system->triangleBoundsBuffer, area + 4 * 112 + 2048);
    EXPECT_EQ(static_cast<void*>(system->lifetimes), area + 4 * 112 + 3072);
    ASSERT_EQ(system->bodyCount, 1);
    const _TBBody* emitter = system->bodies[0];
    EXPECT_EQ(emitter->geometry->type, BBODYTYPE_SPHERE);
    EXPECT_EQ(emitter->geometry->mass, 1.0f);
    EXPECT_EQ(emitter->material, 3);
    EXPECT_EQ(emitter->flags & 0x4998001u, 0x4998001u);
    EXPECT_TRUE(emitter->methodFlags & BBODYMETHOD_CALLBACKSONLY);
    EXPECT_EQ(emitter->collisionCallback, bParticleSystemCollisionCallback);
    EXPECT_EQ(emitter->system, system);
    for (int i = 0; i < 4; i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(system->lifetimes[i], 0.0f) << "free";
        const _TBSimParticle& p = system->particles[i];
        for (int k = 0; k < 3; k++) {
            EXPECT_EQ(p.position[k], emitter->position[k]);
            EXPECT_EQ(p.previousPosition[k], emitter->position[k]);
            EXPECT_EQ(p.velocity[k], 0.0f);
        }
        EXPECT_EQ(p.velocity[3], 1.0f);
        EXPECT_EQ(p.state, 1u);
    }
    EXPECT_NEAR(emitter->position[1], 2.0f, 1e-5f) << "the sphere's centre";

    // Mode 1 leaves the block unread; mode 0 without one takes zeros.
    for (_TBSimParticleSystem* other : {Make(2, 1, block), Make(2, 0, nullptr)})
        for (float word : other->emitParameters)
            EXPECT_EQ(word, 0.0f);
}

TEST_F(ParticleSystems, ManualEmissionTakesTheFirstFreeSlot)
{
    _TBSimParticleSystem* system = Make(2);
    _TBSimParticle* first = bParticleSystemEmitManual(system, 1.5f);
    _TBSimParticle* second = bParticleSystemEmitManual(system, 2.5f);
    EXPECT_EQ(first, &system->particles[0]);
    EXPECT_EQ(second, &system->particles[1]);
    EXPECT_EQ(system->lifetimes[0], 1.5f);
    EXPECT_EQ(system->lifetimes[1], 2.5f);
    EXPECT_EQ(system->activeParticles, 2);
    // A full pool gives nothing and counts nothing.
    EXPECT_EQ(bParticleSystemEmitManual(system, 1.0f), nullptr);
    EXPECT_EQ(system->activeParticles, 2);
    // A slot set free is taken again, its particle back at the emitter.
    first->position[0] = 500;
    first->state = 0;
    system->lifetimes[0] = 0.0f;
    system->activeParticles--;
    EXPECT_EQ(bParticleSystemEmitManual(system, 4.0f), first);
    EXPECT_EQ(first->position[0], system->bodies[0]->position[0]);
    EXPECT_EQ(first->state, 1u);
    // A lifetime of 0 would leave the slot free yet counted: nothing is emitted.
    system->lifetimes[1] = 0.0f;
    system->activeParticles--;
    EXPECT_EQ(bParticleSystemEmitManual(system, 0.0f), nullptr);
    EXPECT_EQ(system->activeParticles, 1);
    EXPECT_EQ(bParticleSystemEmitManual(system, 1.0f), second);
    // Pools below one particle emit nothing.
    for (int count : {0, -3}) {
        _TBSimParticleSystem* empty = Make(count);
        ASSERT_NE(empty, nullptr);
        EXPECT_EQ(empty->maxParticles, 0);
        EXPECT_EQ(bParticleSystemEmitManual(empty, 1.0f), nullptr) << count;
        EXPECT_EQ(empty->activeParticles, 0);
    }
}

}   // namespace
