// The proximity platform through frames of a quarter second with the
// current character moved in and out of its radius of 300: the one-frame
// hide at load, the fade in and out with their sounds, a reversal midway,
// the radius itself counting as outside, and the checkpoint record.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "Game/Props/PlatformTestEnv.h"
#include "GameSchema/fEntityClasses.h"
#include "Props/CPropProximityPlatform.h"
#include "feCore/CFActorResource.h"

namespace {

constexpr uint32_t kAppear = 0xA9909EA1, kFade = 0xFADE0001;

struct ProximityPlatforms : PlatformTest {
    void SetUp() override
    {
        PlatformTest::SetUp();
        CurrentCharacterOfClass(FENTITYCLASSID_GULPO);
        const float away[3] = {1000.0f, 0.0f, 0.0f};
        auto* at = new ("File", 0, BALLOC_GAME) CFTransform(away, FTRANSFORM_ORIENTED);
        hero->SetTransform(at);
        at->Release();
    }
    CPropProximityPlatform* Platform(uint32_t appear = kAppear, uint32_t fade = kFade)
    {
        auto* ec = NewClass<CECProximityPlatform>();
        ec->fRadius = 300.0f;
        ec->fAppearSound = appear;
        ec->fFadeSound = fade;
        return PlaceProp<CPropProximityPlatform>(ec, [](CPropProximityPlatform* p) {
            p->fActorResource = new ("File", 0, BALLOC_GAME) CFActorResource(0, "slab", 0, 0);
        });
    }
    void HeroAtX(float x) { hero->fTransform->SetPosition(x, 0.0f, 0.0f); }
    // How many one-shots of the name played at the node, at volume 255 over 50 to 5000.
    int Plays(uint32_t crc) const
    {
        const std::string played = "play at " + std::to_string(crc) + " 255 0 50 5000 " + std::to_string(0xC0000000u);
        return int(std::count(sounds->calls.begin(), sounds->calls.end(), played));
    }
};

TEST_F(ProximityPlatforms, ItHidesAFrameThenFadesInAndOutWithTheCharacter)
{
    CPropProximityPlatform* p = Platform();
    HeroAtX(100.0f);   // already near: the first update only hides it
    Run(p, 1, 0.25f);
    EXPECT_EQ(p->m_state, PROXIMITY_HIDDEN);
    EXPECT_EQ(p->Opacity(), 0.0f);
    EXPECT_EQ(p->fPollingFlags & PROPPOLL_PROXIMITY_SHOWN, 0u);
    Run(p, 1, 0.25f);
    EXPECT_EQ(p->m_state, PROXIMITY_FADING_IN);
    EXPECT_EQ(p->fPollingFlags & PROPPOLL_PROXIMITY_SHOWN, PROPPOLL_PROXIMITY_SHOWN);
    EXPECT_EQ(Plays(kAppear), 1);
    Run(p, 2, 0.25f);
    EXPECT_FLOAT_EQ(p->Opacity(), 0.5f);
    HeroAtX(300.0f);   // exactly at the radius counts as outside: fades out from half
    Run(p, 1, 0.25f);
    EXPECT_EQ(p->m_state, PROXIMITY_FADING_OUT);
    EXPECT_FLOAT_EQ(p->Opacity(), 0.75f);
    EXPECT_EQ(Plays(kFade), 1);
    Run(p, 3, 0.25f);   // at 0, not below it: still fading
    EXPECT_FLOAT_EQ(p->Opacity(), 0.0f);
    EXPECT_EQ(p->m_state, PROXIMITY_FADING_OUT);
    Run(p, 1, 0.25f);
    EXPECT_EQ(p->m_state, PROXIMITY_FADED_OUT);
    Run(p, 1, 0.25f);
    EXPECT_EQ(p->m_state, PROXIMITY_HIDDEN);
    HeroAtX(0.0f);
    Run(p, 6, 0.25f);   // in over four frames, then shown
    EXPECT_EQ(p->m_state, PROXIMITY_SHOWN);
    EXPECT_FLOAT_EQ(p->Opacity(), 1.0f);
    EXPECT_EQ(Plays(kAppear), 2);
}

TEST_F(ProximityPlatforms, SoundsOfNoNameAreSilentButTheFadesStillHappen)
{
    CPropProximityPlatform* p = Platform(0, 0);
    HeroAtX(0.0f);
    Run(p, 3, 0.25f);
    EXPECT_EQ(p->m_state, PROXIMITY_FADING_IN);
    EXPECT_TRUE(sounds->calls.empty());
}

TEST_F(ProximityPlatforms, TheCheckpointKeepsTheStateAndAMidFadeOpacity)
{
    struct Case {
        int state;
        float opacity, restored;
        uint32_t bits;
    } cases[] = {
        {PROXIMITY_HIDDEN, 0.3f, 0.0f, 0u},
        {PROXIMITY_FADING_IN, 0.3f, 0.3f, PROPPOLL_PROXIMITY_SHOWN},
        {PROXIMITY_FADING_OUT, 0.6f, 0.6f, PROPPOLL_PROXIMITY_SHOWN},
        {PROXIMITY_FADED_OUT, 0.3f, 1.0f, PROPPOLL_PROXIMITY_SHOWN},
        {PROXIMITY_SHOWN, 0.3f, 1.0f, PROPPOLL_PROXIMITY_SHOWN},
    };
    for (const Case& c : cases) {
        CPropProximityPlatform* saved = Platform();
        saved->m_state = c.state;
        saved->SetOpacity(c.opacity);
        CPropProximityPlatform* loaded = Platform();
        char buffer[64] = {};
        SaveAndLoad(saved, loaded, buffer);
        EXPECT_EQ(loaded->m_state, c.state);
        EXPECT_FLOAT_EQ(loaded->Opacity(), c.restored) << c.state;
        EXPECT_EQ(loaded->fPollingFlags & PROPPOLL_PROXIMITY_SHOWN, c.bits) << c.state;
    }

    // A state byte out of range leaves the state as constructed (the one-frame hide).
    CPropProximityPlatform* bad = Platform();
    alignas(4) char byte[4] = {9};   // a record starts on a word, as the byte-stream helpers align it
    char* cursor = byte;
    bad->LoadNode(&cursor);
    EXPECT_EQ(bad->m_state, PROXIMITY_FADED_OUT);
}

}   // namespace
