// The hero's chomp on actors built by the actor writer: a body on a tree
// actor with the face's nodes ("right_eye", "left_eye", "nose" under the
// root) and a head whose "chomp" plays once. The chomp hangs a "Face" state
// node (value 200) off the root, and below it a "chomp" animation node that
// weighs only the face's nodes; the next chomp reuses the face node.
#include <gtest/gtest.h>

#include "Characters/CPropGulpo.h"
#include "Game/FaceActorEnv.h"

namespace {

struct HeroChomp : FaceActorEnv {
    void SetUp() override
    {
        FaceActorEnv::SetUp();
        gulpo = new ("File", 0, BALLOC_GAME) CPropGulpo;
        gulpo->fActorResource = body;
        gulpo->m_pAttachmentManager = face;
    }
    void TearDown() override
    {
        gulpo->fActorResource = nullptr;
        gulpo->m_pAttachmentManager = nullptr;
        delete gulpo;
        FaceActorEnv::TearDown();
    }

    CPropGulpo* gulpo = nullptr;
};

TEST_F(HeroChomp, TheChompWeighsOnlyTheFacesNodesUnderTheFaceStateNode)
{
    ASSERT_NE(body->fInstance, nullptr);
    gulpo->Chomp(0);
    EXPECT_EQ(gulpo->m_chomping, 1);
    EXPECT_EQ(Playing(headActor), SegmentCrc("chomp")) << "the head chomps once";
    _TBAnimTreeNode* faceNode = gulpo->m_pFaceAnimNode;
    ASSERT_NE(faceNode, nullptr);
    EXPECT_EQ(faceNode->kind, BANIMTREE_STATE);
    EXPECT_EQ(faceNode->stateId, 200u);
    EXPECT_STREQ(faceNode->debugName, "Face");
    EXPECT_EQ(faceNode->weight, 1.0f);
    ASSERT_NE(faceNode->parent, nullptr);
    EXPECT_EQ(faceNode->parent->parent, nullptr) << "off the root";
    _TBAnimTreeNode* chomp = faceNode->firstChild;
    ASSERT_NE(chomp, nullptr);
    EXPECT_EQ(chomp->kind, BANIMTREE_ANIMATION);
    ASSERT_NE(chomp->segment, nullptr);
    EXPECT_EQ(chomp->segment->crc, SegmentCrc("chomp"));
    EXPECT_EQ(chomp->plays, 1);
    EXPECT_EQ(Weight(chomp, "motion"), 0.0f);
    for (const char* node : {"right_eye", "left_eye", "nose"})
        EXPECT_EQ(Weight(chomp, node), 1.0f) << node;

    // The next chomp, once this one has ended, hangs a new node under the same face node.
    gulpo->m_chomping = 0;
    gulpo->Chomp(0);
    EXPECT_EQ(gulpo->m_pFaceAnimNode, faceNode);
    EXPECT_NE(faceNode->firstChild->next, faceNode->firstChild) << "two chomp nodes";
}

}   // namespace
