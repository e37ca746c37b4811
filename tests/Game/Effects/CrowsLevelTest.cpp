// The effects world's crows' yard played as a level over the static world
// "S1": the five crows perch breathing on the floor of one of the three
// perch boxes; the hero, walked by a pad script into their box, makes them
// caw once, take off one after another within a quarter second, flap and
// land breathing in one of the other two boxes. One run serves every check.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Effects/CBirdAreaEffect.h"
#include "Effects/CEffectManager.h"
#include "Game/Audio/TestSamples.h"
#include "Game/DemoLevelEnv.h"
#include "bKernel/bString.h"
#include "feCore/CFAnimationResource.h"
#include "feCore/CFSoundContext.h"
#include "frRuntime/frRegistries.h"

namespace {

constexpr const char* kCaw = "crows_fly_off.wav";

struct CrowsLevel : DemoLevelEnv {
    void SetUp() override
    {
        DemoLevelEnv::SetUp();
        feRegisterClass("CFSoundContext", ClassFactory_CFSoundContext);   // a level sound context, as in the program
        game->m_pEffectManager = new ("File", 0, BALLOC_GAME) CEffectManager;
        level = LoadHeroLevel("effects", "levels\\demo", "Yard", "YardCamera", &hero, &camera);
        ASSERT_NE(level, nullptr) << log;
        ASSERT_NE(hero, nullptr);
        ASSERT_NE(camera, nullptr);
        game->m_controllers.Enable(true);
        crows = Get<CBirdAreaEffect>(level, "Crows");
        ASSERT_NE(crows, nullptr);
    }
    void TearDown() override
    {
        game->m_controllers.Enable(false);
        game->m_pCurrentWorld = nullptr;
        DemoLevelEnv::TearDown();
    }
    template <class F>
    void EachBird(F&& use)
    {
        for (CLinkedList* link = crows->m_birds.m_pNext; link != &crows->m_birds; link = link->m_pNext)
            use(static_cast<CBirdList*>(link)->m_bird);
    }
    // Whether every bird is in the state, stands on the floor inside the box and plays the clip.
    bool AllPerchedIn(int box, const char* clip)
    {
        bool all = true;
        EachBird([&](CBird& bird) {
            all = all && bird.m_state == CBird::PERCHED && crows->m_pBoxes[box]->ContainsPoint(bird.m_position) &&
                  std::fabs(bird.m_position[1]) < 1.0f && bird.m_pActor &&
                  bird.m_pActor->IsAnimPlaying(bkStringCRC(clip, 0));
        });
        return all;
    }

    CGameMode_World* level = nullptr;
    CPropGulpo* hero = nullptr;
    CFWorldNodeCamera* camera = nullptr;
    CBirdAreaEffect* crows = nullptr;
};

TEST_F(CrowsLevel, TheHeroWalksIntoTheCrowsBoxTheyCawOnceFlyOffOneAfterAnotherAndLandInAnotherBox)
{
    // The crow actor comes in with the level; the birds are made in the first update that finds it.
    for (int frame = 0; frame < 60 && !(crows->m_state == CBirdAreaEffect::RUNNING && SampleLoaded(kCaw)); frame++)
        PadFramesThrough(camera->fCamera, 1);
    ASSERT_EQ(crows->m_state, CBirdAreaEffect::RUNNING);
    ASSERT_TRUE(SampleLoaded(kCaw)) << "the level's own sound package";
    ASSERT_EQ(crows->m_birds.m_count, 5);
    const int first = crows->m_currentBox;
    ASSERT_TRUE(crows->m_pBoxes[0] && crows->m_pBoxes[1] && crows->m_pBoxes[2]);
    EXPECT_TRUE(AllPerchedIn(first, "breathe")) << "box " << first;
    EXPECT_FALSE(crows->m_pBoxes[first]->ContainsPoint(hero->fTransform->fPosition));

    // The camera looks along -z, its right towards -x: the stick up walks the hero towards PerchAhead (-z),
    // right towards PerchWest (-x), left towards PerchEast (+x), each 600 away; 110 frames of a full push (a
    // run of some 6 a frame) leave him inside it.
    const char* const sticks[3] = {"0,127", "127,0", "-127,0"};
    PlayPadText(std::string("1 0 stick=") + sticks[first] + "\n" + "110 0 stick=0,0\n");

    int entered = -1;
    std::vector<int> takeOffs;
    int cawChannels = 0;
    int flapping = 0;   // birds seen flapping in flight
    unsigned seenFlapping = 0;
    for (int frame = 0; frame < 300 && !(entered >= 0 && AllPerchedIn(crows->m_currentBox, "breathe")); frame++) {
        // A bird whose delay is shorter than a frame takes off in the frame of the scatter, straight from its perch.
        std::vector<int> waiting;
        EachBird([&](CBird& bird) {
            waiting.push_back(bird.m_state == CBird::WAITING || bird.m_state == CBird::PERCHED);
        });
        PadFramesThrough(camera->fCamera, 1);
        if (entered < 0 && crows->m_currentBox != first)
            entered = frame;
        size_t b = 0;
        EachBird([&](CBird& bird) {
            if (waiting[b] && bird.m_state == CBird::CLIMBING)
                takeOffs.push_back(frame);
            if (bird.m_state == CBird::DESCENDING && bird.m_pActor &&
                bird.m_pActor->IsAnimPlaying(bkStringCRC("flap", 0)) && !(seenFlapping & (1u << b))) {
                seenFlapping |= 1u << b;
                flapping++;
            }
            b++;
        });
        cawChannels = std::max(cawChannels, int(ChannelsNamed(kCaw).size()));
    }
    ASSERT_GE(entered, 0) << "the hero reached their box";
    const int next = crows->m_currentBox;
    EXPECT_NE(next, first);

    // Each took off once, one after another (not all in one frame), within a quarter second of the hero's step.
    ASSERT_EQ(takeOffs.size(), 5u);
    std::sort(takeOffs.begin(), takeOffs.end());
    EXPECT_LT(takeOffs.front(), takeOffs.back());
    EXPECT_GE(takeOffs.front(), entered);
    EXPECT_LE(takeOffs.back(), entered + 16);
    EXPECT_EQ(flapping, 5) << "each flaps on its way down";
    EXPECT_EQ(cawChannels, 1) << "one caw for the flock";
    EXPECT_EQ(crows->m_soundPlayed, 1);

    EXPECT_TRUE(AllPerchedIn(next, "breathe")) << "landed in box " << next;
    EXPECT_TRUE(crows->m_pBoxes[first]->ContainsPoint(hero->fTransform->fPosition)) << "he stays where they were";
}

}   // namespace
