// Copies of the mesh emitter, the drip, the gas emitter and the smoke started
// through the effect manager, run, and stopped in either order, or left to
// go with their world.
#include <gtest/gtest.h>

#include <vector>

#include "Effects/CDripEffect.h"
#include "Effects/CGasEmitter.h"
#include "Effects/CParticleMeshEmitter.h"
#include "Effects/CSmokeEffect.h"
#include "Framework/Main/GameNodeFactories.h"
#include "Game/Effects/ParticleTestEnv.h"
#include "frRuntime/frRegistries.h"

namespace {

// Loads a world with one template of each of four effects, starts a copy of each through the
// manager, and runs them side by side. The test calls StartCopies three times and ends each round
// differently: stopped in starting order, stopped in reverse, or not stopped at all. SetUp
// registers the four factories first, because the records name their classes by string.
struct ParticleEffectCopies : ParticleTest {
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ParticleTest::SetUp());
        frRegisterNodeFactory("CParticleMeshEmitter", NodeFactory_CParticleMeshEmitter);
        frRegisterNodeFactory("CDripEffect", NodeFactory_CDripEffect);
        frRegisterNodeFactory("CGasEmitter", NodeFactory_CGasEmitter);
        frRegisterNodeFactory("CSmokeEffect", NodeFactory_CSmokeEffect);
    }
    // The four templates' copies, each run a few frames.
    std::vector<CFWorldNodeEffect*> StartCopies()
    {
        LoadLevel({Record("Pebbles", "CParticleMeshEmitter", "Particle Mesh Emitter", {}),
                   Record("Drip", "CDripEffect", "DripEffect", {}), Record("Vent", "CGasEmitter", "GasEmitter", {}),
                   Record("Smoke", "CSmokeEffect", "SmokeEffect", {})});
        std::vector<CFWorldNodeEffect*> copies;
        const float at[4] = {0.0f, 0.0f, 300.0f, 1.0f};
        for (const char* name : {"Pebbles", "Drip", "Vent", "Smoke"}) {
            auto* effect = dynamic_cast<CFWorldNodeEffect*>(Find(name));
            EXPECT_NE(effect, nullptr) << name;
            CFWorldNodeEffect* copy = manager->StartEffect(effect, at, nullptr, nullptr, LevelSector());
            // An ASSERT can't be used in a function that returns a value, so a failed start is
            // recorded and skipped here, and the caller's size check stops the test.
            EXPECT_NE(copy, nullptr) << name;
            if (copy)
                copies.push_back(copy);
        }
        // All copies advance together, frame by frame: three steps of 1/60 s, 0.05 s in all.
        for (int frame = 0; frame < 3; frame++)
            for (CFWorldNodeEffect* copy : copies) {
                Step(copy, 1.0f / 60.0f);
                // Only advanced nodes have the two render passes; another effect is just stepped.
                if (auto* advanced = dynamic_cast<CFWorldNodeAdvanced*>(copy)) {
                    advanced->Render_Midground(nullptr);
                    advanced->Render_Foreground(nullptr);
                }
            }
        return copies;
    }
};

TEST_F(ParticleEffectCopies, StoppedInEitherOrderOrLeftToTheWorld)
{
    std::vector<CFWorldNodeEffect*> copies = StartCopies();
    ASSERT_EQ(copies.size(), 4u);
    // Copies keep the order of the names, so index 3 is Smoke; the size check above makes the
    // index valid.
    EXPECT_NE(dynamic_cast<CSmokeEffect*>(copies[3]), nullptr);
    for (CFWorldNodeEffect* copy : copies)
        manager->StopEffect(copy);
    // The next round loads the same four names again, so this world goes first.
    level->Free();
    copies = StartCopies();
    ASSERT_EQ(copies.size(), 4u);
    // Backwards: Smoke, Vent, Drip, Pebbles.
    for (auto copy = copies.rbegin(); copy != copies.rend(); ++copy)
        manager->StopEffect(*copy);
    level->Free();
    // Left running: they go with the world.
    EXPECT_EQ(StartCopies().size(), 4u);
}

}   // namespace
