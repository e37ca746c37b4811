// The simple animated object over an actor the actor writer built: it plays
// only when idle, fades out (at once with fade 0) on the first update after
// its animation ends and is hidden and disabled, and its one-value record
// as a table of states.
#include <gtest/gtest.h>

#include "Framework/Props/CSimpleAnimObject.h"
#include "VuntoEngine/Common/Src/feCore/feActorTestEnv.h"
#include "feCore/CFSystem.h"

namespace {

struct SimpleAnimObject : feActorTestEnv {
    CSimpleAnimObject* object = nullptr;
    CFAnimatingActorResource* actor = nullptr;

    void SetUp() override
    {
        feActorTestEnv::SetUp();
        StandardPackages();
        actor = AnimatingHero();
        object = new ("File", 0, BALLOC_GAME) CSimpleAnimObject;
        object->fActorResource = actor;
        // The pointer is stored straight into the field, so the object's hold on the actor is
        // counted by hand here.
        actor->AddRef();
        object->fAnimationCount = 2;
        object->fFlags |= FWORLDNODE_SHOWN | FWORLDNODE_ENABLED;
        Load("actors");
        Load("anims");
    }
    void TearDown() override
    {
        delete object;
        // The frame time is a static shared by every test, and the fade test sets it to a quarter
        // second; putting a sixtieth back keeps that from leaking into later tests.
        CFSystem::deltaTSeconds = 1.0f / 60.0f;
        feActorTestEnv::TearDown();
    }
    bool Shown() const { return object->fFlags & FWORLDNODE_SHOWN; }
};

TEST_F(SimpleAnimObject, FadeZeroHidesItOnTheFirstUpdateAfterTheAnimationEnds)
{
    object->Update();
    EXPECT_EQ(object->m_state, SIMPLEANIM_IDLE);
    object->PlayAnimThenDie(0.0f, SegmentCrc("wave"), FANIMLOOP_ONCE, 0, 0.0f, 1.0f);
    ASSERT_EQ(object->m_state, SIMPLEANIM_PLAYING);
    EXPECT_EQ(object->PlayAnim(1.0f, SegmentCrc("point"), FANIMLOOP_LOOP, 0, 0.0f, 1.0f), 0);
    EXPECT_EQ(object->m_fadeWhenDone, 1) << "a second request changes nothing";
    // This call returns nothing, so its refusal is read from the fade time: still 0 from the first
    // request, not 2.
    object->PlayAnimThenDie(2.0f, SegmentCrc("point"), FANIMLOOP_LOOP, 0, 0.0f, 1.0f);
    EXPECT_EQ(object->m_fadeDuration, 0.0f);
    int frames = 0;
    for (; frames < 120 && object->m_state != SIMPLEANIM_GONE; frames++) {
        // Sampled before the update, since the state follows whether the animation was still
        // running when the update began. The frame on which it ends therefore still reads as
        // playing, and the next one as gone.
        const bool playing = actor->IsAnimPlaying();
        object->Update();
        EXPECT_EQ(object->m_state, playing ? SIMPLEANIM_PLAYING : SIMPLEANIM_GONE) << frames;
    }
    EXPECT_GT(frames, 5) << "the ten frames of the segment play first";
    EXPECT_EQ(object->m_state, SIMPLEANIM_GONE);
    EXPECT_FALSE(object->fFlags & (FWORLDNODE_SHOWN | FWORLDNODE_ENABLED));
    EXPECT_EQ(actor->fAlpha, 0.0f);
}

TEST_F(SimpleAnimObject, AFadeRunsDownTheOpacity)
{
    object->m_state = SIMPLEANIM_FADING;
    // One second left of a one-second fade: a step of 0.25 leaves 0.75 of it, which is the opacity
    // expected below.
    object->m_fadeDuration = object->m_fadeTimeLeft = 1.0f;
    CFSystem::deltaTSeconds = 0.25f;
    object->Update();
    EXPECT_FLOAT_EQ(actor->fAlpha, 0.75f);
    EXPECT_TRUE(Shown());
}

TEST_F(SimpleAnimObject, TheRecordKeepsIdlePlayingOrGone)
{
    // Idle is saved as 1 and playing as 2. Playing with a fade due, fading and gone all become 3,
    // so a load never resumes a fade: the object comes back hidden.
    const struct {
        int state, fade;
        short saved;
        int restored;
        bool shown;
    } cases[] = {{0, 0, 1, 0, true}, {1, 0, 2, 1, true}, {1, 1, 3, 3, false}, {2, 1, 3, 3, false}, {3, 1, 3, 3, false}};
    for (const auto& c : cases) {
        object->m_state = c.state;
        object->m_fadeWhenDone = c.fade;
        // A case that loads as gone hides the object, so the flags are set again for the next one.
        object->fFlags |= FWORLDNODE_SHOWN | FWORLDNODE_ENABLED;
        alignas(4) char record[8] = {};
        char* cursor = record;
        EXPECT_EQ(object->SaveNode(&cursor), 1);
        EXPECT_EQ(cursor - record, 2);
        const short saved = short(uint8_t(record[0]) << 8 | uint8_t(record[1]));   // big-endian
        EXPECT_EQ(saved, c.saved) << c.state;
        // A state outside the table, so a load that left the field alone would fail the check.
        object->m_state = 7;
        char* reader = record;
        object->LoadNode(&reader);
        EXPECT_EQ(reader, cursor);
        EXPECT_EQ(object->m_state, c.restored) << c.state;
        EXPECT_EQ(Shown(), c.shown) << c.state;
        EXPECT_EQ(actor->fAlpha, c.shown ? 1.0f : 0.0f) << c.state;
    }
}

}   // namespace
