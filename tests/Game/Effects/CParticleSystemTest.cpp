// The checkpointed particle system: through a real checkpoint of the level
// world, an enabled system runs again from its reset state and a disabled
// one is switched off.
#include <gtest/gtest.h>

#include "Effects/CParticleSystem.h"
#include "Framework/Main/GameNodeFactories.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Saves/CLoadSave.h"
#include "Game/Effects/ParticleTestEnv.h"
#include "frRuntime/frRegistries.h"

namespace {

struct ParticleSystemCheckpoint : ParticleTest {
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ParticleTest::SetUp());
        frRegisterNodeFactory("CParticleSystem", NodeFactory_CParticleSystem);
    }
};

TEST_F(ParticleSystemCheckpoint, EnabledRunsAgainFromResetAndDisabledIsSwitchedOff)
{
    const WsValues values = {{"fMaxParticles", 4}};
    LoadLevel({Record("Sparks", "CParticleSystem", "ParticleSystem", values),
               Record("Drizzle", "CParticleSystem", "ParticleSystem", values)});
    auto* sparks = dynamic_cast<CParticleSystem*>(Find("Sparks"));
    auto* drizzle = dynamic_cast<CParticleSystem*>(Find("Drizzle"));
    ASSERT_NE(sparks, nullptr);
    ASSERT_NE(drizzle, nullptr);
    ASSERT_EQ(sparks->fCurrentClass->fId, FENTITYCLASSID_PARTICLESYSTEM);
    drizzle->EnableNode(0);

    CLoadSave* saves = game->m_pLoadSave;
    saves->SaveCheckpoint(level, 0, false, 0);

    // Both change after the checkpoint: the sparks stop with a live particle,
    // the drizzle is enabled and running.
    sparks->SwitchOff();
    Place(sparks, 0, {0, 0, 0}, 10.0f, 1.0f, 2.0f);
    sparks->fEmissionTimer = 5.0f;
    drizzle->EnableNode(1);
    drizzle->SwitchOn();
    Place(drizzle, 1, {0, 0, 0}, 10.0f, 1.0f, 2.0f);

    saves->LoadCheckpoint(level, 0, 0, 0);
    EXPECT_TRUE(sparks->fFlags & FWORLDNODE_ENABLED);
    EXPECT_EQ(sparks->fEffectFlags & (FEFFECT_STOPPING | FEFFECT_IDLE), 0u);
    EXPECT_EQ(Live(sparks), 0) << "reset";
    EXPECT_EQ(sparks->fEmissionTimer, 0.0f);
    EXPECT_FALSE(drizzle->fFlags & FWORLDNODE_ENABLED);
    EXPECT_TRUE(drizzle->fEffectFlags & FEFFECT_STOPPING);
    EXPECT_EQ(Live(drizzle), 0) << "reset";
}

}   // namespace
