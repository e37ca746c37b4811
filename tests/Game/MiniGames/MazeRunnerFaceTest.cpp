// The maze runner's face on actors built by the actor writer: a body on a
// tree actor with the face's nodes ("right_eye", "left_eye" and "nose" under
// the root) and a head whose "chomp" and "celebration" play once. A chomp or
// the cheer hangs a "Face" state node (value 200) off the body's root with
// the clip below it weighing the eyes and not the root, plays the clip on the head and
// hands the head's morphs to its animation; the end of each takes the face
// node away and gives the head's morphs back to code, the mouth closed.
#include <gtest/gtest.h>

#include "MiniGames/CPropMazeGulpo.h"
#include "Game/FaceActorEnv.h"

namespace {

struct MazeRunnerFace : FaceActorEnv {
    void SetUp() override
    {
        FaceActorEnv::SetUp();
        runner = new ("File", 0, BALLOC_GAME) CPropMazeGulpo;
        runner->fActorResource = body;
        runner->m_pFaceAttachments = face;
    }
    void TearDown() override
    {
        runner->fActorResource = nullptr;
        runner->m_pFaceAttachments = nullptr;
        delete runner;
        FaceActorEnv::TearDown();
    }

    CPropMazeGulpo* runner = nullptr;
};

TEST_F(MazeRunnerFace, TheChompAndTheCheerPlayOnTheFaceNodeAndTheHeadAndEndAtRest)
{
    ASSERT_NE(body->fInstance, nullptr);
    ASSERT_NE(headActor->fInstance, nullptr);
    const struct {
        const char* clip;
        void (CPropMazeGulpo::*start)();
        void (CPropMazeGulpo::*stop)();
    } cases[] = {
        {"chomp", &CPropMazeGulpo::Chomp, &CPropMazeGulpo::StopChomp},
        {"celebration", &CPropMazeGulpo::Celebrate, &CPropMazeGulpo::StopCelebrating},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.clip);
        (runner->*c.start)();
        EXPECT_EQ(Playing(headActor), SegmentCrc(c.clip)) << "the head plays it once";
        EXPECT_TRUE(HeadFlags() & BNODEINST_MORPHANIMATED) << "the mouth follows the animation";
        _TBAnimTreeNode* faceNode = runner->m_pFaceAnimNode;
        ASSERT_NE(faceNode, nullptr);
        EXPECT_EQ(faceNode->kind, BANIMTREE_STATE);
        EXPECT_EQ(faceNode->stateId, 200u);
        EXPECT_STREQ(faceNode->debugName, "Face");
        EXPECT_EQ(faceNode->weight, 1.0f);
        ASSERT_NE(faceNode->parent, nullptr);
        EXPECT_EQ(faceNode->parent->parent, nullptr) << "off the root";
        _TBAnimTreeNode* clip = faceNode->firstChild;
        ASSERT_NE(clip, nullptr);
        ASSERT_NE(clip->segment, nullptr);
        EXPECT_EQ(clip->segment->crc, SegmentCrc(c.clip));
        EXPECT_EQ(clip->plays, 1);
        for (const char* node : {"right_eye", "left_eye"})
            EXPECT_EQ(Weight(clip, node), 1.0f) << node;
        EXPECT_EQ(Weight(clip, "motion"), 0.0f);

        (runner->*c.stop)();
        EXPECT_EQ(runner->m_pFaceAnimNode, nullptr) << "flushed";
        EXPECT_FALSE(HeadFlags() & BNODEINST_MORPHANIMATED) << "the morphs back to code";
        EXPECT_EQ(face->m_mouthShape, 5) << "closed";
        EXPECT_EQ(runner->m_chomping, 0);
        EXPECT_EQ(runner->m_celebrating, 0);
    }
}

}   // namespace
