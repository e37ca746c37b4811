// Three level-logic nodes: the wind's phase at its start offset (a boundary
// going to the later phase), its push every frame in a wind box but not in
// a shelter, finite pushes and its sound's pitch with phases of no length;
// the challenge manager idle as built, and its rules once a test sets it
// running; the merge light's blend of sub-lights and its default light.
#include <gtest/gtest.h>

#include <cmath>

#include "Framework/Nodes/CChallengeManager.h"
#include "Framework/Nodes/CDirMergeLight.h"
#include "Framework/Nodes/CWind.h"
#include "Game/Audio/TestSamples.h"
#include "Game/Props/PlatformTestEnv.h"
#include "GameSchema/fEntityClasses.h"
#include "Props/CPropSwitch.h"
#include "bCollision/bSimulation/bBody.h"
#include "bKernel/bString.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldNodeTrigger.h"

namespace {

struct LogicNodes : PlatformTest {
    void SetUp() override
    {
        PlatformTest::SetUp();
        CurrentCharacterOfClass(FENTITYCLASSID_GULPO);
        const float at[3] = {0.0f, 0.0f, 0.0f};
        auto* transform = new ("File", 0, BALLOC_GAME) CFTransform(at, FTRANSFORM_ORIENTED);
        hero->SetTransform(transform);
        transform->Release();
    }
    void TearDown() override
    {
        // The children are the fixture's to free, not their parents'.
        for (CFWorldNode* node : nodes)
            node->fFirstChild = node->fParent = node->fNextSibling = node->fPrevSibling = nullptr;
        PlatformTest::TearDown();
    }
    // Links the children into the parent's ring.
    static void Adopt(CFWorldNode* parent, std::vector<CFWorldNode*> children)
    {
        parent->fFirstChild = children[0];
        for (size_t i = 0; i < children.size(); i++) {
            children[i]->fParent = parent;
            children[i]->fNextSibling = children[(i + 1) % children.size()];
            children[(i + 1) % children.size()]->fPrevSibling = children[i];
        }
    }
    CFWorldNodeTriggerBox* Box(float x, float half)
    {
        auto* box = At<CFWorldNodeTriggerBox>(x, 0.0f, 0.0f);
        for (int i = 0; i < 3; i++)
            box->boxMin[i] = -half, box->boxMax[i] = half;
        return box;
    }
    CWind* Wind(float calm, float rising, float blowing, float falling, float pause, float start = 0.0f)
    {
        auto* ec = NewClass<CECWind>();
        ec->fCalm = calm, ec->fRising = rising, ec->fBlowing = blowing, ec->fFalling = falling, ec->fPause = pause;
        ec->fStartPercent = start;
        ec->fForce = 2.0f;
        auto* wind = At<CWind>(0.0f, 0.0f, 0.0f);
        wind->fEntityClass = ec;
        wind->PostLoadFixup(level, 0);
        return wind;
    }
};

TEST_F(LogicNodes, TheWindStartsInThePhaseItsOffsetFallsIn)
{
    const struct {
        float start;
        int state;
        float cycleTime;
    } cases[] = {{50.0f, WIND_BLOWING, 5.0f}, {30.0f, WIND_BLOWING, 3.0f}, {0.0f, WIND_CALM, 0.0f},
                 {-20.0f, WIND_CALM, 0.0f},   {65.0f, WIND_FALLING, 6.5f}, {250.0f, WIND_PAUSE, 10.0f}};
    for (const auto& c : cases) {
        CWind* wind = Wind(2.0f, 1.0f, 3.0f, 1.0f, 3.0f, c.start);
        EXPECT_EQ(wind->m_cycleLength, 10.0f);
        EXPECT_FLOAT_EQ(wind->m_cycleTime, c.cycleTime) << c.start;
        EXPECT_EQ(wind->m_state, c.state) << c.start;
    }
}

TEST_F(LogicNodes, TheWindPushesEveryFrameInItsBoxButNotInAShelter)
{
    CWind* wind = Wind(2.0f, 1.0f, 3.0f, 1.0f, 3.0f, 50.0f);
    CFWorldNodeTriggerBox* box = Box(0.0f, 500.0f);
    CFWorldNodeTriggerBox* shelter = Box(0.0f, 50.0f);
    Adopt(wind, {box});
    Adopt(box, {shelter});
    CFSystem::deltaTSeconds = 0.1f;
    hero->fTransform->SetPosition(200.0f, 0.0f, 0.0f);
    wind->Update();
    wind->Update();
    EXPECT_FLOAT_EQ(hero->m_extraVelocity[2], 400.0f) << "force 2 x 100 along +z, added on each update";
    EXPECT_EQ(hero->m_extraVelocity[0], 0.0f);
    hero->m_extraVelocity[2] = 0.0f;
    hero->fTransform->SetPosition(0.0f, 0.0f, 0.0f);
    wind->Update();
    EXPECT_EQ(hero->m_extraVelocity[2], 0.0f) << "sheltered";
    hero->fTransform->SetPosition(900.0f, 0.0f, 0.0f);
    wind->Update();
    EXPECT_EQ(hero->m_extraVelocity[2], 0.0f) << "outside the wind";
}

TEST_F(LogicNodes, PhasesOfNoLengthGiveFinitePushesAndTheCycleGoesRound)
{
    const struct {
        float calm, rising, falling;
    } cases[] = {{1.0f, 0.0f, 1.0f}, {1.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
    for (const auto& c : cases) {
        CWind* wind = Wind(c.calm, c.rising, 1.0f, c.falling, 1.0f);
        Adopt(wind, {Box(0.0f, 500.0f)});
        CFSystem::deltaTSeconds = 0.05f;
        bool wentRound = false;
        for (int i = 0; i < 200; i++) {
            const int before = wind->m_state;
            wind->Update();
            wentRound |= before == WIND_PAUSE && wind->m_state == WIND_CALM;
            ASSERT_TRUE(std::isfinite(hero->m_extraVelocity[2])) << c.calm << " " << c.rising << " " << c.falling;
        }
        EXPECT_TRUE(wentRound);
        EXPECT_GT(hero->m_extraVelocity[2], 0.0f);
        hero->m_extraVelocity[2] = 0.0f;
    }
}

TEST_F(LogicNodes, PhasesOfNoLengthGiveTheSoundAPitchWithinItsRange)
{
    // The wind's sound plays a sample of 22050 Hz on channel 3; the wind sets its pitch from half to the full rate.
    _TBSample sample;
    MakeTestSample(sample, "wind.wav", 0, 22050);
    ASSERT_EQ(bsPlaySampleOnChannel(3, &sample, 255, 0, 0, 0), 3);
    sounds->sound.fNameCRC = sample.info.crc;
    sounds->sound.fVoice = 3;
    const auto ratio = [](int frequency) {
        return uint32_t((uint64_t(frequency) << 16) / uint64_t(bSoundInfo.outputRate));
    };
    const auto channelRatio = [] { return bSoundChannel[3].voice->ratio; };
    CFSystem::deltaTSeconds = 0.05f;
    const auto runUntil = [&](CWind* wind, int state) {
        for (int i = 0; i < 200 && wind->m_state != state; i++)
            wind->Update();
        return wind->m_state == state;
    };

    // No falling time: the rising takes the pitch to about the full rate, the falling to half at once.
    CWind* wind = Wind(1.0f, 1.0f, 1.0f, 0.0f, 1.0f);
    wind->m_pSound = &sounds->sound;
    ASSERT_TRUE(runUntil(wind, WIND_BLOWING));
    EXPECT_GT(channelRatio(), ratio(21000));
    ASSERT_TRUE(runUntil(wind, WIND_PAUSE));
    EXPECT_EQ(channelRatio(), ratio(11025));

    // No calm or rising time: the wind starts blowing, and the pitch its falling left holds through the next
    // cycle's start until it falls again.
    wind = Wind(0.0f, 0.0f, 1.0f, 1.0f, 1.0f);
    wind->m_pSound = &sounds->sound;
    ASSERT_EQ(wind->m_state, WIND_BLOWING);
    ASSERT_TRUE(runUntil(wind, WIND_PAUSE));
    const uint32_t fallen = channelRatio();
    EXPECT_LT(fallen, ratio(12000));
    ASSERT_TRUE(runUntil(wind, WIND_CALM));
    ASSERT_TRUE(runUntil(wind, WIND_BLOWING));
    EXPECT_EQ(channelRatio(), fallen);
    FreeTestSample(sample);
}

struct Challenges : LogicNodes {
    CPropSwitch* Switch()
    {
        auto* ec = NewClass<CECSwitch>();
        ec->fLatching = 1;
        return PlaceProp<CPropSwitch>(ec);
    }
};

TEST_F(Challenges, IdleAsPlacedAndItsRulesOnceRunning)
{
    auto* manager = At<CChallengeManager>(0.0f, 0.0f, 0.0f);
    CPropSwitch* a = Switch();
    CPropSwitch* b = Switch();
    Adopt(manager, {a, b});
    a->m_state = b->m_state = SWITCH_PRESSED;
    manager->Update();
    EXPECT_EQ(manager->m_state, CHALLENGE_WAITING) << "nothing starts it";
    // Running, one switch up and the challenge time at -1: back to waiting, the switches released.
    manager->m_state = CHALLENGE_RUNNING;
    b->m_state = SWITCH_UP;
    manager->Update();
    EXPECT_EQ(manager->m_state, CHALLENGE_WAITING);
    EXPECT_EQ(a->m_state, SWITCH_RISING);
    // Running with both pressed: completed, the switches deaf to contacts, the sound played.
    manager->m_state = CHALLENGE_RUNNING;
    a->m_state = b->m_state = SWITCH_PRESSED;
    a->GetMainBody()->collisionCallback = b->GetMainBody()->collisionCallback =
        [](_TBSimulation*, _TBBody*, _TBBody*, _TBSimulationCollision*, int) { return 1; };
    manager->Update();
    EXPECT_EQ(manager->m_state, CHALLENGE_COMPLETED);
    EXPECT_EQ(a->GetMainBody()->collisionCallback, nullptr);
    EXPECT_EQ(b->GetMainBody()->collisionCallback, nullptr);
    const std::string played = "play " + std::to_string(bkStringCRC("complete_puzzle.wav", 0)) + " -1 0";
    EXPECT_EQ(std::count(sounds->calls.begin(), sounds->calls.end(), played), 1);
}

struct MergeLights : LogicNodes {
    CDirMergeLight* merge = nullptr;
    void SetUp() override
    {
        LogicNodes::SetUp();
        auto* ec = NewClass<CECDirMergeLight>();
        ec->fColour[0] = 200, ec->fColour[1] = 100, ec->fColour[2] = 50;
        merge = At<CDirMergeLight>(0.0f, 0.0f, 0.0f);
        merge->fEntityClass = ec;
    }
    CFWorldNode* SubLight(float x, uint8_t r, uint8_t g, uint8_t b, float inner, float outer)
    {
        auto* ec = NewClass<CECDirMergeSubLight>();
        ec->fColour[0] = r, ec->fColour[1] = g, ec->fColour[2] = b;
        ec->fInnerRadius = inner, ec->fOuterRadius = outer;
        auto* sub = At<CFWorldNodeRefPoint>(x, 0.0f, 0.0f);
        sub->fEntityClass = ec;
        return sub;
    }
};

TEST_F(MergeLights, TheSubLightsInReachBlendWithTheDefaultLight)
{
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    int colour[3];
    float direction[3];
    // No sub-light in reach: the default light at full weight, halved, along the node's forward.
    Adopt(merge, {SubLight(1000.0f, 10, 10, 10, 100.0f, 500.0f)});
    merge->Blend(origin, colour, direction);
    EXPECT_EQ(colour[0], 100);
    EXPECT_EQ(colour[1], 50);
    EXPECT_EQ(colour[2], 25);
    EXPECT_FLOAT_EQ(direction[2], 1.0f);
    // Inside its inner radius a sub-light weighs 1 and the default light drops out.
    Adopt(merge, {SubLight(50.0f, 40, 80, 120, 100.0f, 500.0f)});
    merge->Blend(origin, colour, direction);
    EXPECT_EQ(colour[0], 20);
    EXPECT_EQ(colour[2], 60);
    EXPECT_FLOAT_EQ(direction[0], 1.0f);
    // Weights 1 and 0.5 (half-way through the second's band): (c1 + 0.5 c2) / 1.5, halved.
    Adopt(merge, {SubLight(50.0f, 90, 0, 0, 100.0f, 500.0f), SubLight(-300.0f, 0, 90, 0, 100.0f, 500.0f)});
    merge->Blend(origin, colour, direction);
    EXPECT_EQ(colour[0], 30);
    EXPECT_EQ(colour[1], 15);
    EXPECT_NEAR(direction[0], 1.0f, 1e-6f) << "(1 - 0.5) along +x, normalised";
    // An outer radius not above the inner weighs 1 inside it; directions that cancel keep the forward.
    Adopt(merge, {SubLight(200.0f, 60, 0, 0, 300.0f, 300.0f), SubLight(-200.0f, 60, 0, 0, 300.0f, 300.0f)});
    merge->Blend(origin, colour, direction);
    EXPECT_EQ(colour[0], 30);
    EXPECT_FLOAT_EQ(direction[2], 1.0f);
    merge->SetUpDirLight(origin, 0);   // no lights in the world: nothing to change
    merge->RestoreDirLight();
}

}   // namespace
