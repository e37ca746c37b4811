// The static rev roll on the hero in the ledge fixture, frame by frame with
// the fixture's pad: the rev speed the plate reads and the loops' pitch
// climbing to their tops, the exits to breathe (Square let go, 50 from the
// plate or from where he began) and to the rev kick (jump, told to stop).
#include <gtest/gtest.h>

#include "Characters/GulpoStates.h"
#include "Game/Characters/HeroWorld.h"
#include "Props/CPropRevRollPlate.h"
#include "feCore/CFSoundResource.h"

namespace {

struct StaticRevRoll : HeroWorld {
    void SetUp() override
    {
        HeroWorld::SetUp();
        rev = static_cast<CGulpoStateStaticRevRoll*>(gulpo->m_pStateStaticRevRoll);
        Hold(true);
    }
    void TearDown() override
    {
        Hold(false);
        ReleaseAll();
        HeroWorld::TearDown();
    }
    void Hold(bool on) { controllers->m_controller.fChannels[CONTROLLERCHANNEL_BUTTONLEFT]->value = on ? 1 : 0; }
    void Frame() { gulpo->m_pStateManager->Update(); }
    void Frames(int n)
    {
        for (int i = 0; i < n; i++)
            Frame();
    }
    void Start()
    {
        Force(gulpo->m_pBreatheState);
        Hold(true);
        ASSERT_TRUE(gulpo->RequestState(rev));
        ASSERT_TRUE(gulpo->IsStaticRevRolling());
    }
    // The hero moved by the offset across the ground.
    void Move(float dx, float dz)
    {
        const float* at = gulpo->fTransform->fPosition;
        gulpo->fTransform->SetPosition(at[0] + dx, at[1], at[2] + dz);
    }

    CGulpoStateStaticRevRoll* rev = nullptr;
};

TEST_F(StaticRevRoll, TheRevSpeedClimbsBy32ATo3072AndThePitchBy400PastItsTop)
{
    Start();
    EXPECT_EQ(gulpo->GetStaticRevRollSpeed(), 1024);
    EXPECT_EQ(rev->m_revPitch, 32000);
    CFSoundResource* made = rev->m_pRevLoopSound;   // none without a sound context: the pitch stays
    Frame();
    EXPECT_EQ(rev->m_revPitch, made ? 32400 : 32000);
    CFSoundResource unloaded(0u, 0u);
    rev->m_pRevLoopSound = &unloaded;
    // The first frame raised the pitch only with a sound of its own.
    const int missed = made ? 0 : 1;
    const struct {
        int frames, speed, pitch;
    } steps[] = {{20, 1024 + 20 * 32, 32000 + (20 - missed) * 400},
                 {63, 3040, 44400},   // the last step starts below 44100
                 {64, 3072, 44400},
                 {100, 3072, 44400}};
    int done = 1;
    for (const auto& s : steps) {
        Frames(s.frames - done);
        done = s.frames;
        EXPECT_EQ(gulpo->GetStaticRevRollSpeed(), s.speed) << s.frames;
        EXPECT_EQ(rev->m_revPitch, s.pitch) << s.frames;
    }
    rev->m_pRevLoopSound = made;
}

TEST_F(StaticRevRoll, LettingGoOrStraying50EndsInBreatheAndJumpOrAStopRequestInTheRevKick)
{
    CPropRevRollPlate plate;
    plate.InitNode();
    plate.GetSafeTransform()->SetPosition(0.0f, 500.0f, 300.0f);
    const struct {
        const char* name;
        bool onPlate;
        void (*act)(StaticRevRoll*, CGulpoStateStaticRevRoll*);
        bool breathes, kicks;
    } cases[] = {
        {"still revving", false, [](StaticRevRoll*, CGulpoStateStaticRevRoll*) {}, false, false},
        {"Square let go", false, [](StaticRevRoll* t, CGulpoStateStaticRevRoll*) { t->Hold(false); }, true, false},
        {"49 from where he began", false, [](StaticRevRoll* t, CGulpoStateStaticRevRoll*) { t->Move(49.0f, 0.0f); },
         false, false},
        {"50 from where he began", false, [](StaticRevRoll* t, CGulpoStateStaticRevRoll*) { t->Move(30.0f, 40.0f); },
         true, false},
        {"50 from the plate, which moved", true,
         [](StaticRevRoll* t, CGulpoStateStaticRevRoll*) {
             t->gulpo->m_pRevRollPlate->fTransform->SetPosition(0.0f, 500.0f, 250.0f);
         },
         true, false},
        {"jump", false, [](StaticRevRoll* t, CGulpoStateStaticRevRoll*) { t->Press(CONTROLLERCHANNEL_BUTTONBOTTOM); },
         false, true},
        {"told to stop", false, [](StaticRevRoll* t, CGulpoStateStaticRevRoll*) { t->gulpo->ExitStaticRevRoll(); },
         false, true},
    };
    for (const auto& c : cases) {
        gulpo->fTransform->SetPosition(0.0f, 500.0f, 300.0f);
        gulpo->m_pRevRollPlate = c.onPlate ? &plate : nullptr;
        plate.fTransform->SetPosition(0.0f, 500.0f, 300.0f);
        Start();
        EXPECT_EQ(rev->m_exitRequested, 0) << c.name;
        c.act(this, rev);
        Frame();
        ReleaseAll();
        EXPECT_EQ(Current() == gulpo->m_pBreatheState, c.breathes) << c.name;
        EXPECT_EQ(Current() == gulpo->m_pStateRevKick, c.kicks) << c.name;
    }
    gulpo->m_pRevRollPlate = nullptr;
}

}   // namespace
