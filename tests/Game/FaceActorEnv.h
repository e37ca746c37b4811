// A face on actors built by the actor writer, shared by the tests of the
// hero's chomp and the maze runner's face: a body on a tree actor with the
// face's nodes ("right_eye", "left_eye" and "nose" under the root) and a head
// whose "chomp" (frames 0-9) and "celebration" (10-19) play once. A test
// makes its own character and hands it the body and the face's parts.
#pragma once
#include <gtest/gtest.h>

#include "Dialogue/CGulpoAttachmentManager.h"
#include "Framework/Props/CAnimTreeActorResource.h"
#include "Framework/Props/CPropAttachment.h"
#include "VuntoEngine/Common/Src/feCore/feActorTestEnv.h"
#include "bActor/bActorInstance.h"

struct FaceActorEnv : feActorTestEnv {
    // The face's nodes below the root, and a set whose clips run ten frames each.
    static ActrSource FaceActor(bool withKeys)
    {
        ActrSource source;
        source.nodes.push_back(Node("motion", -1));
        for (const char* name : {"right_eye", "left_eye", "nose"})
            source.nodes.push_back(Node(name, 0));
        if (!withKeys)
            return source;
        for (int f = 0; f < 20; f++)
            source.nodes[1].position.push_back({uint16_t(f), {float(f), 0.0f, 0.0f}});
        source.segments.push_back({"chomp", 0, 9 * 1024, 1024, "chomp"});
        source.segments.push_back({"celebration", 10 * 1024, 19 * 1024, 1024, "celebration"});
        return source;
    }
    void SetUp() override
    {
        feActorTestEnv::SetUp();
        AddPackage("actors", {Actor("face.act", FaceActor(false))});
        AddPackage("anims", {Actor("face_anims.act", FaceActor(true))});
        Publish(PackageSource::Loose);
        body = Register(new ("File", 0, BALLOC_GAME) CAnimTreeActorResource(Crc("actors"), "face.act", 8));
        body->SetAnimationResource(Crc("anims"), "face_anims.act", 1);
        headActor = Register(Make<CFAnimatingActorResource>("face.act", 4, FACTOR_OWNTRANSFORM));
        headActor->SetAnimationResource(Crc("anims"), "face_anims.act", 1);
        Load("actors");
        Load("anims");
        face = new ("File", 0, BALLOC_GAME) CGulpoAttachmentManager;
        head = new ("File", 0, BALLOC_GAME) CPropAttachment;
        head->fActorResource = headActor;
        face->m_pParts[GULPOPART_HEAD] = head;
    }
    void TearDown() override
    {
        head->fActorResource = nullptr;
        delete head;
        delete face;
        feActorTestEnv::TearDown();
    }
    // The share of the node's clip that the actor node takes, or -1 where the body has no such node.
    float Weight(_TBAnimTreeNode* node, const char* actorNode) const
    {
        _TBActorNodeInstance* found = baFindNode(body->fInstance->nodes, actorNode);
        return found ? float(node->blend[found->index]) / 254.0f : -1.0f;
    }
    // The flags of the head's root node (the mouth's among them).
    uint32_t HeadFlags() const { return headActor->fInstance->nodes[0].flags; }

    CAnimTreeActorResource* body = nullptr;
    CFAnimatingActorResource* headActor = nullptr;
    CGulpoAttachmentManager* face = nullptr;
    CPropAttachment* head = nullptr;
};
