// The single sprite: the blend modes (4 without blending, anything past 6
// taken as 0), the spin in degrees a second kept within a turn, the start
// angle, a draw that leaves the render states as it found them, and the
// finish as soon as it is stopped.
#include <gtest/gtest.h>

#include <cmath>

#include "Effects/CSingleSpriteEffect.h"
#include "Framework/Main/GameNodeFactories.h"
#include "Game/Effects/ParticleTestEnv.h"
#include "bDisplay/bRenderState.h"
#include "feCore/CFSystem.h"
#include "frRuntime/frRegistries.h"

namespace {

struct SingleSprite : ParticleTest {
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ParticleTest::SetUp());
        frRegisterNodeFactory("CSingleSpriteEffect", NodeFactory_CSingleSpriteEffect);
    }
};

TEST(SingleSpriteModes, BlendModesAndSpin)
{
    const uint32_t modes[] = {0, 1, 3, 4, 6, 7, 100, 0xFFFFFFFFu};
    const int expected[] = {0, 1, 3, 4, 6, 0, 0, 0};
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(CSingleSpriteEffect::BlendMode(modes[i]), expected[i]) << modes[i];
    // 90 degrees a second for half a second: a quarter of pi on.
    EXPECT_NEAR(CSingleSpriteEffect::Spin(0.0f, 90.0f, 0.5f), 0.7853982f, 1e-6f);
    // Past a whole turn it wraps; backwards it stays positive.
    EXPECT_NEAR(CSingleSpriteEffect::Spin(6.0f, 90.0f, 1.0f), 6.0f + 1.5707964f - 6.2831855f, 1e-5f);
    EXPECT_NEAR(CSingleSpriteEffect::Spin(0.5f, -90.0f, 1.0f), 0.5f - 1.5707964f + 6.2831855f, 1e-5f);
}

TEST_F(SingleSprite, SpinsFromItsStartAngleDrawsInEachModeAndFinishesWhenStopped)
{
    const float at[4] = {0.0f, 0.0f, 500.0f, 1.0f};
    for (const int mode : {0, 1, 4, 9}) {
        SCOPED_TRACE(mode);
        CSingleSpriteEffect* sprite = LoadNodes<CSingleSpriteEffect>({Record(
            "Sprite", "CSingleSpriteEffect", "SingleSpriteEffect",
            {{"fDrawMode", mode}, {"fStartAngle", 1.0}, {"fSpin", 180.0}}, at)});
        ASSERT_NE(sprite, nullptr);
        EXPECT_EQ(sprite->fPollingFlags & 0x88000000u, 0x88000000u);
        EXPECT_FLOAT_EQ(sprite->m_angle, 1.0f);
        EXPECT_EQ(sprite->m_frameCount, 1);
        CFSystem::deltaTSeconds = 0.25f;
        sprite->Update();
        EXPECT_NEAR(sprite->m_angle, 1.0f + 0.7853982f, 1e-5f);
        const _TBRenderStatePair blend = bRenderState.current[BDRENDERSTATE_ALPHABLEND];
        const _TBRenderStatePair mix = bRenderState.current[BDRENDERSTATE_BLENDMODE];
        const _TBRenderStatePair zwrite = bRenderState.current[BDRENDERSTATE_ZWRITE];
        sprite->Render_Foreground(nullptr);
        EXPECT_EQ(bRenderState.current[BDRENDERSTATE_ALPHABLEND].value, blend.value);
        EXPECT_EQ(bRenderState.current[BDRENDERSTATE_BLENDMODE].value, mix.value);
        EXPECT_EQ(bRenderState.current[BDRENDERSTATE_ZWRITE].value, zwrite.value);
        // Stopped: finished at the next update, without turning further.
        sprite->SwitchOff();
        const float angle = sprite->m_angle;
        sprite->Update();
        EXPECT_TRUE(sprite->fEffectFlags & FEFFECT_IDLE);
        EXPECT_EQ(sprite->m_angle, angle);
        level->Free();
    }
}

}   // namespace
