// The hero's own frame in the ledge fixture: the frame time while slow
// motion runs and eases back (divided once inside, the engine's own after
// Update and PostUpdate), the pill icon's flash, the shadow's colour
// changes and the tilt, with values worked by hand.
#include <gtest/gtest.h>

#include "Game/Characters/HeroWorld.h"
#include "bCollision/bSimulation/bBody.h"
#include "feCore/CFSystem.h"

namespace {

struct HeroFrame : HeroWorld {
    void SetUp() override
    {
        HeroWorld::SetUp();
        kept = feSystem;
        feSystem = &system;
        system.fTimeScale = 1.0f;
    }
    void TearDown() override
    {
        feSystem = kept;
        CFSystem::deltaT60ths = 1.0f;
        HeroWorld::TearDown();
    }
    CFSystem* kept = nullptr;
    CFSystem system;
};

// Easing back from 0.5 by 0.01 a frame, with the slow pill's flag still set:
// the hero's frame runs on 1 / 0.51 sixtieths (not 1 / 0.51^2), and the
// engine's frame is 1 again after each of his updates.
TEST_F(HeroFrame, SlowMotionDividesTheFrameOnceAndPutsItBack)
{
    const struct {
        const char* what;
        int ignore, restoring;
        float scaleAfter;
    } cases[] = {
        {"slow pill running", 1, 0, 0.5f},
        {"easing back after the pill", 1, 1, 0.51f},
        {"easing back", 0, 1, 0.51f},
        {"normal time", 0, 0, 1.0f},
    };
    for (const auto& c : cases) {
        system.fTimeScale = c.ignore || c.restoring ? 0.5f : 1.0f;
        gulpo->m_ignoreTimeScale = c.ignore;
        gulpo->m_timeScaleRestoring = c.restoring;
        gulpo->m_timeScaleTarget = 1.0f;
        gulpo->m_timeScaleRate = 0.01f;
        gulpo->m_hurtTimer = 10.0f;
        CFSystem::deltaT60ths = 1.0f;
        gulpo->Update();
        EXPECT_FLOAT_EQ(system.fTimeScale, c.scaleAfter) << c.what;
        EXPECT_NEAR(gulpo->m_hurtTimer, 10.0f - 1.0f / c.scaleAfter, 1e-4f) << c.what;
        EXPECT_EQ(CFSystem::deltaT60ths, 1.0f) << c.what;
        gulpo->PostUpdate();
        EXPECT_EQ(CFSystem::deltaT60ths, 1.0f) << c.what;
        const float gravity = c.ignore || c.restoring ? 1.0f / (c.scaleAfter * c.scaleAfter) : 1.0f;
        EXPECT_NEAR(body->gravityScale, gravity, 1e-4f) << c.what;
    }
    gulpo->m_hurtTimer = 0.0f;
    gulpo->m_ignoreTimeScale = gulpo->m_timeScaleRestoring = 0;
}

// No pill (-232323.23, type -1) never reaches the flash; a running pill of
// type 1 flashes on when (int)timer mod 12 >= 6.
TEST_F(HeroFrame, ThePillIconFlashesInItsLastTwoSecondsOnlyWhileAPillRuns)
{
    gulpo->Update();
    EXPECT_EQ(gulpo->m_pillTimer, -232323.23f);
    EXPECT_EQ(gulpo->m_pillFlashOn, 0);
    const struct {
        int type;
        float timer;
        int flash;
    } cases[] = {{1, 120.0f, 0}, {1, 119.0f, 1}, {1, 114.0f, 1}, {1, 113.0f, 0}, {1, 108.0f, 0}, {1, 103.0f, 1},
                 {0, 103.0f, 0}, {5, 6.0f, 1}, {5, 5.0f, 0}};
    for (const auto& c : cases) {
        gulpo->m_pillType = c.type;
        gulpo->m_pillTimer = c.timer + 1.0f;   // the frame takes one
        gulpo->m_pillFlashOn = 0;
        gulpo->Update();
        EXPECT_EQ(gulpo->m_pillTimer, c.timer) << c.type << " " << c.timer;
        EXPECT_EQ(gulpo->m_pillFlashOn, c.flash) << c.type << " " << c.timer;
    }
    gulpo->PillExpired();
}

// Over 0.3 s (18 frames): the same type blends in 16.16 fixed point; between
// types the colour goes through black and the type and size switch at the half.
TEST_F(HeroFrame, TheShadowBlendsOrPassesThroughBlack)
{
    CFSystem::deltaTSeconds = 1.0f / 60.0f;
    gulpo->m_shadowColour[0] = 80;
    gulpo->m_shadowBlend = 3;
    gulpo->m_shadowSize = 100.0f;
    gulpo->StartShadowTransition(200, 0, 0, 50.0f, 3);
    for (int i = 0; i < 6; i++)
        gulpo->UpdateShadowTransition();
    // t = 6 / 18 = 1/3: T = 21845; (200 x 21845 + 80 x 43691) >> 16 = 7864280 >> 16 = 119.
    EXPECT_EQ(gulpo->m_shadowColour[0], 119u);
    EXPECT_NEAR(gulpo->m_shadowSize, 100.0f - 50.0f / 3.0f, 1e-3f);
    for (int i = 0; i < 13; i++)
        gulpo->UpdateShadowTransition();
    EXPECT_EQ(gulpo->m_shadowColour[0], 200u) << "past the end: the end values";
    EXPECT_EQ(gulpo->m_shadowSize, 50.0f);

    gulpo->StartShadowTransition(90, 0, 0, 80.0f, 5);
    for (int i = 0; i < 6; i++)
        gulpo->UpdateShadowTransition();
    // t = 1/3: T = 65536 - 43690 = 21846; 200 x 21846 >> 16 = 66; the type holds.
    EXPECT_EQ(gulpo->m_shadowColour[0], 66u);
    EXPECT_EQ(gulpo->m_shadowBlend, 3u);
    for (int i = 0; i < 6; i++)
        gulpo->UpdateShadowTransition();
    // t = 2/3: T = 87381 - 65536 = 21845; 90 x 21845 >> 16 = 29; the type and size switched.
    EXPECT_EQ(gulpo->m_shadowColour[0], 29u);
    EXPECT_EQ(gulpo->m_shadowBlend, 5u);
    EXPECT_EQ(gulpo->m_shadowSize, 80.0f);
    gulpo->m_shadowTransitionActive = 0;
}

}   // namespace
