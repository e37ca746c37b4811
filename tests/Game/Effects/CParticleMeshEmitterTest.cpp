// The mesh emitter: its three meshes of the shared world package, each
// particle's mesh chosen once, the fade by age, landed particles brought to
// rest, and the hold while every slot is live.
#include <gtest/gtest.h>

#include "Effects/CParticleMeshEmitter.h"
#include "Framework/Main/GameNodeFactories.h"
#include "Game/Effects/ParticleTestEnv.h"
#include "bKernel/bString.h"
#include "bMaths/bMathsScalar.h"
#include "feCore/CFActorResource.h"
#include "frRuntime/frRegistries.h"

namespace {

// Shared setup for the mesh emitter tests: the factory is registered under the class name that
// LoadEmitter puts in its record, so loading that record can build the node.
struct ParticleMeshEmitter : ParticleTest {
    void SetUp() override
    {
        // A fatal failure inside the base SetUp only leaves that function; the macro ends this one
        // as well, so nothing is registered on a half-built world.
        ASSERT_NO_FATAL_FAILURE(ParticleTest::SetUp());
        frRegisterNodeFactory("CParticleMeshEmitter", NodeFactory_CParticleMeshEmitter);
        // A fixed seed makes the random draws repeat from run to run; the check that twelve draws
        // hit all three meshes relies on it.
        bHoldRand = 4321;
    }
    CParticleMeshEmitter* LoadEmitter(const WsValues& values)
    {
        return LoadNodes<CParticleMeshEmitter>(
            {Record("Pebbles", "CParticleMeshEmitter", "Particle Mesh Emitter", values)});
    }
};

TEST_F(ParticleMeshEmitter, MeshesOfTheSharedPackageAndAChoicePerParticle)
{
    // The first number of each mesh pair is the name CRC expected back from the loaded mesh below.
    CParticleMeshEmitter* emitter = LoadEmitter({{"fMaxParticles", 12},
                                                 {"fMesh1", {double(0x11), 4}},
                                                 {"fMesh2", {double(0x22), 4}},
                                                 {"fMesh3", {double(0x33), 4}},
                                                 {"fBlendMode", 2}});
    ASSERT_NE(emitter, nullptr);
    EXPECT_TRUE(emitter->fPollingFlags & FNODEPOLL_MIDGROUND);
    EXPECT_EQ(emitter->m_blendMode, 2);
    EXPECT_EQ(emitter->m_holdWhenFull, 1);
    const unsigned int names[] = {0x11, 0x22, 0x33};
    for (int m = 0; m < PARTICLEMESH_MESHES; m++) {
        ASSERT_NE(emitter->m_pMeshes[m], nullptr);
        EXPECT_EQ(emitter->m_pMeshes[m]->fNameCRC, names[m]);
        EXPECT_EQ(emitter->m_pMeshes[m]->GetPackageCRC(), bkStringCRC("s1_world", 0));
    }
    ASSERT_NE(emitter->m_pChoices, nullptr);
    bool seen[PARTICLEMESH_MESHES] = {};
    // The range is asserted before the choice is used as an index, so a bad choice ends the test
    // instead of writing past seen.
    for (int i = 0; i < emitter->fParticleCount; i++) {
        ASSERT_LT(emitter->m_pChoices[i], PARTICLEMESH_MESHES);
        seen[emitter->m_pChoices[i]] = true;
    }
    EXPECT_TRUE(seen[0] && seen[1] && seen[2]) << "twelve draws modulo 3 hit every mesh";
    // Drawn without any loaded mesh: nothing, and nothing left pushed.
    Place(emitter, 0, {0, 0, 500}, 10.0f, 1.0f, 2.0f);
    emitter->Render_Midground(nullptr);
    emitter->Render_Foreground(nullptr);
}

TEST_F(ParticleMeshEmitter, TheMeshFadesInAndOutByAge)
{
    CParticleMeshEmitter* emitter = LoadEmitter({{"fFadeInTime", 0.5}, {"fFadeOutTime", 0.25}});
    ASSERT_NE(emitter, nullptr);
    const struct {
        float age, lifetime, alpha;
    } cases[] = {
        {0.0f, 2.0f, 0.0f},  {0.125f, 2.0f, 0.25f}, {0.5f, 2.0f, 1.0f},
        {1.0f, 2.0f, 1.0f},  {1.875f, 2.0f, 0.5f},  {2.0f, 2.0f, 0.0f},
        // Shorter than both fades: fading in wins.
        {0.25f, 0.5f, 0.5f},
    };
    // Fading in is age / 0.5, so 0.125 gives 0.25; fading out is time left / 0.25, so 1.875 of 2
    // gives 0.125 / 0.25 = 0.5. In the short life, age 0.25 of 0.5 gives 0.5 fading in, where
    // fading out would still give 1.
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(emitter->MeshAlpha(c.age, c.lifetime), c.alpha) << c.age << " of " << c.lifetime;
}

TEST_F(ParticleMeshEmitter, ALandedParticleRestsUntilItDies)
{
    // With gravity and drag off, only coming to rest can change a velocity, so each half-second
    // tick moves a particle by exactly 60 x 0.5 = 30.
    CParticleMeshEmitter* emitter =
        LoadEmitter({{"fMaxParticles", 2}, {"fGravityOn", 0}, {"fDrag", 0.0}, {"fEmitInterval", 100.0}});
    ASSERT_NE(emitter, nullptr);
    emitter->fEmissionTimer = 50.0f;
    TFParticle& sliding = Place(emitter, 0, {0, 40, 0}, 10.0f, 5.0f, 5.0f);
    sliding.velocity[0] = 60.0f;
    TFParticle& falling = Place(emitter, 1, {0, 40, 0}, 10.0f, 5.0f, 5.0f);
    falling.velocity[1] = -60.0f;
    Tick(emitter, 0.5f);   // heights recorded at 40; then x and y move by 30
    EXPECT_EQ(emitter->m_liveCount, 2);
    EXPECT_FLOAT_EQ(sliding.position[0], 30.0f);
    EXPECT_FLOAT_EQ(falling.position[1], 10.0f);
    // Heights are compared before the move: the slider is at 40 as recorded, so it stops and x
    // stays 30, while the faller is at 10 against 40 and keeps falling to -20.
    Tick(emitter, 0.5f);   // the slider's height is unchanged: at rest
    EXPECT_FLOAT_EQ(sliding.velocity[0], 0.0f);
    EXPECT_FLOAT_EQ(sliding.position[0], 30.0f);
    EXPECT_FLOAT_EQ(falling.velocity[1], -60.0f);
    EXPECT_FLOAT_EQ(falling.position[1], -20.0f);
    // A further tick shows that rest lasts: the slider drifts on neither axis.
    Tick(emitter, 0.5f);
    EXPECT_FLOAT_EQ(sliding.position[0], 30.0f);
    EXPECT_FLOAT_EQ(sliding.position[1], 40.0f);
}

TEST_F(ParticleMeshEmitter, AFullEmitterHoldsItsEmission)
{
    const struct {
        int hold;
        int live;
        float timer;
    } cases[] = {
        // Full and holding: the timer is the effect's duration (1 second), less the frame.
        {1, 2, 1.0f - 0.25f},
        {1, 1, 0.5f - 0.25f},
        {0, 2, 0.5f - 0.25f},
    };
    for (const auto& c : cases) {
        // The level is emptied first so that each case runs on a newly loaded emitter.
        level->Free();
        CParticleMeshEmitter* emitter = LoadEmitter({{"fMaxParticles", 2}, {"fHoldWhenFull", c.hold},
                                                     {"fEmitInterval", 100.0}, {"fGravityOn", 0}});
        ASSERT_NE(emitter, nullptr);
        // Starting at 0.5, not the duration of 1, tells the outcomes apart: a held timer ends at
        // 0.75, one merely counted down at 0.25.
        emitter->fEmissionTimer = 0.5f;
        for (int i = 0; i < c.live; i++)
            Place(emitter, i, {0, float(i), 0}, 10.0f, 5.0f, 5.0f);
        Tick(emitter, 0.25f);
        EXPECT_FLOAT_EQ(emitter->fEmissionTimer, c.timer) << c.hold << " " << c.live;
        // The timer is still above zero in every case, so the live count stays as placed.
        EXPECT_EQ(emitter->m_liveCount, c.live);
    }
}

}   // namespace
