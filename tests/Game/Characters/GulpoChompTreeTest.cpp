// The hero's chomp on actors built by the actor writer: a body on a tree
// actor with the face's nodes ("right_eye", "left_eye", "nose" under the
// root) and a head whose "chomp" plays once. The chomp hangs a "Face" state
// node (value 200) off the root, and below it a "chomp" animation node that
// weighs only the face's nodes; the next chomp reuses the face node.
#include <gtest/gtest.h>

#include "Characters/CPropGulpo.h"
#include "Dialogue/CGulpoAttachmentManager.h"
#include "Framework/Props/CAnimTreeActorResource.h"
#include "Framework/Props/CPropAttachment.h"
#include "VuntoEngine/Common/Src/feCore/feActorTestEnv.h"
#include "bActor/bActorInstance.h"

namespace {

struct HeroChomp : feActorTestEnv {
    // The face's nodes below the root, and a set whose "chomp" runs ten frames.
    static ActrSource FaceActor(bool withKeys)
    {
        ActrSource source;
        source.nodes.push_back(Node("motion", -1));
        for (const char* name : {"right_eye", "left_eye", "nose"})
            source.nodes.push_back(Node(name, 0));
        if (!withKeys)
            return source;
        for (int f = 0; f < 10; f++)
            source.nodes[1].position.push_back({uint16_t(f), {float(f), 0.0f, 0.0f}});
        source.segments.push_back({"chomp", 0, 9 * 1024, 1024, "chomp"});
        return source;
    }
    void SetUp() override
    {
        feActorTestEnv::SetUp();
        AddPackage("actors", {Actor("gulpo.act", FaceActor(false))});
        AddPackage("anims", {Actor("face_anims.act", FaceActor(true))});
        Publish(PackageSource::Loose);
        body = Register(new ("File", 0, BALLOC_GAME) CAnimTreeActorResource(Crc("actors"), "gulpo.act", 8));
        body->SetAnimationResource(Crc("anims"), "face_anims.act", 1);
        headActor = Register(Make<CFAnimatingActorResource>("gulpo.act", 4, FACTOR_OWNTRANSFORM));
        headActor->SetAnimationResource(Crc("anims"), "face_anims.act", 1);
        Load("actors");
        Load("anims");
        gulpo = new ("File", 0, BALLOC_GAME) CPropGulpo;
        gulpo->fActorResource = body;
        face = new ("File", 0, BALLOC_GAME) CGulpoAttachmentManager;
        head = new ("File", 0, BALLOC_GAME) CPropAttachment;
        head->fActorResource = headActor;
        face->m_pParts[GULPOPART_HEAD] = head;
        gulpo->m_pAttachmentManager = face;
    }
    void TearDown() override
    {
        gulpo->fActorResource = nullptr;
        gulpo->m_pAttachmentManager = nullptr;
        delete gulpo;
        head->fActorResource = nullptr;
        delete head;
        delete face;
        feActorTestEnv::TearDown();
    }
    float Weight(_TBAnimTreeNode* node, const char* actorNode) const
    {
        _TBActorNodeInstance* found = baFindNode(body->fInstance->nodes, actorNode);
        return found ? float(node->blend[found->index]) / 254.0f : -1.0f;
    }

    CAnimTreeActorResource* body = nullptr;
    CFAnimatingActorResource* headActor = nullptr;
    CPropGulpo* gulpo = nullptr;
    CGulpoAttachmentManager* face = nullptr;
    CPropAttachment* head = nullptr;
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
