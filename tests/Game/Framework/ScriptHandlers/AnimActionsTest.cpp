// The animation actions on props whose actors the actor writer built and
// the package handler loaded: a queue actor plays the segment by name with
// the script's timing, the game's tree wrapper blends the segment in, the rate is
// set on the playing animation (a rate that truncates to 0 restores the
// segment's own), and a simple animated object plays and dies; an engine
// tree without the game's wrapper plays nothing; nothing
// happens without the actor, its animation slots or the class.
#include <gtest/gtest.h>

#include "Characters/CPropGulpo.h"
#include "Dialogue/CGulpoAttachmentManager.h"
#include "Framework/Props/CAnimTreeActorResource.h"
#include "Framework/Props/CPropAttachment.h"
#include "Framework/Props/CSimpleAnimObject.h"
#include "GameSchema/fEntityClasses.h"
#include "GameSchema/fScriptBlocks.h"
#include "GameSchema/fScriptHandlers.h"
#include "VuntoEngine/Common/Src/feCore/feActorTestEnv.h"
#include "bActor/bAnimation.h"
#include "frRuntime/CFActionListEntry.h"
#include "frRuntime/CFEntityClass.h"

namespace {

struct AnimActions : feActorTestEnv {
    std::vector<CFWorldNodeProp*> props;

    void SetUp() override
    {
        feActorTestEnv::SetUp();
        StandardPackages();
    }
    void TearDown() override
    {
        for (CFWorldNodeProp* prop : props)
            delete prop;
        feActorTestEnv::TearDown();
    }
    // A prop of the class showing the actor, with that many animation slots.
    template <class Prop = CFWorldNodeProp>
    Prop* PropOf(CFActorResource* actor, int slots)
    {
        auto* prop = new ("File", 0, BALLOC_GAME) Prop;
        prop->fActorResource = actor;
        actor->AddRef();
        prop->fAnimationCount = uint8_t(slots);
        props.push_back(prop);
        return prop;
    }
    static TFNodeReference Ref(CFWorldNode* node) { return {0, node}; }
    static CFPlayAnim Play(CFWorldNode* prop, const char* segment, int8_t loop)
    {
        CFPlayAnim block;
        block.fProp = Ref(prop);
        block.fAnimation = SegmentCrc(segment);
        block.fLoop = loop;
        return block;
    }
    void LoadAll()
    {
        Load("actors");
        Load("anims");
    }
};

TEST_F(AnimActions, AQueueActorPlaysTheSegmentAndATreeWrapperBlendsItIn)
{
    CFAnimatingActorResource* queue = AnimatingHero();
    auto* tree = Register(new ("File", 0, BALLOC_GAME) CAnimTreeActorResource(Crc("actors"), "hero.act", 8));
    tree->SetAnimationResource(Crc("anims"), "hero_anims.act", 1);
    auto* bare = Register(Make<CFAnimTreeActorResource>("hero.act", 8, FACTOR_OWNTRANSFORM));
    bare->SetAnimationResource(Crc("anims"), "hero_anims.act", 1);
    CFWorldNodeProp* queueProp = PropOf(queue, 2);
    CFWorldNodeProp* treeProp = PropOf(tree, 2);
    CFWorldNodeProp* bareProp = PropOf(bare, 2);

    CFPlayAnim wave = Play(queueProp, "wave", 1);
    PlayAnim(&wave);
    CFPlayAnim treeWave = Play(treeProp, "wave", 1);
    PlayAnim(&treeWave);
    EXPECT_EQ(queue->fPendingCount, 0) << "nothing before the actor is loaded";
    EXPECT_EQ(tree->m_pCurrentNode, nullptr);

    LoadAll();
    PlayAnim(&wave);
    EXPECT_EQ(Playing(queue), SegmentCrc("wave"));
    ASSERT_NE(Current(queue), nullptr);
    EXPECT_TRUE(Current(queue)->flags & BQUEUEFLAG_LOOP);
    CFPlayAnim point = Play(queueProp, "point", 0);
    PlayAnim(&point);
    EXPECT_EQ(Playing(queue), SegmentCrc("point"));
    EXPECT_FALSE(Current(queue)->flags & BQUEUEFLAG_LOOP);

    // The wrapper plays the segment looped, blending in by 0.12 a frame at speed 1.
    PlayAnim(&treeWave);
    ASSERT_NE(tree->m_pCurrentNode, nullptr);
    EXPECT_EQ(tree->IsAnimInTree(SegmentCrc("wave")), tree->m_pCurrentNode);
    EXPECT_TRUE(tree->m_pCurrentNode->plays & 0x80) << "looping";
    EXPECT_FLOAT_EQ(tree->m_pCurrentNode->rate, 0.12f);
    // Once: a fresh play of another segment, and the looped one fades out.
    _TBAnimTreeNode* looped = tree->m_pCurrentNode;
    CFPlayAnim treePoint = Play(treeProp, "point", 0);
    PlayAnim(&treePoint);
    EXPECT_EQ(tree->IsAnimInTree(SegmentCrc("point")), tree->m_pCurrentNode);
    EXPECT_EQ(tree->m_pCurrentNode->plays, 1) << "once";
    EXPECT_EQ(looped->target, 0.0f) << "the older animation fades";

    // An engine tree without the wrapper plays nothing.
    CFPlayAnim bareWave = Play(bareProp, "wave", 1);
    PlayAnim(&bareWave);
    EXPECT_EQ(bare->IsAnimPlaying(), 0);

    // A queue actor of a prop without animation slots plays nothing.
    CFWorldNodeProp* still = PropOf(queue, 0);
    CFPlayAnim idle = Play(still, "idle_a", 1);
    PlayAnim(&idle);
    EXPECT_EQ(Playing(queue), SegmentCrc("point"));
}

TEST_F(AnimActions, TheRateIsTheSpeedTimes1024TruncatedAndZeroRestoresTheSegmentsOwn)
{
    CFAnimatingActorResource* queue = AnimatingHero();
    CFWorldNodeProp* prop = PropOf(queue, 2);
    LoadAll();
    CFPlayAnim walk = Play(prop, "walk", 1);
    PlayAnim(&walk);
    ASSERT_NE(Current(queue), nullptr);
    struct Case {
        float speed;
        int32_t step;
    };
    const Case cases[] = {{0.5f, 512}, {2.0f, 2048}, {0.0009f, 1024}, {0.0001f, 1024}, {0.0f, 1024},
                          {1.99999f, 2047}, {-0.5f, -512}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        CFSetAnimRate rate;
        rate.fProp = Ref(prop);
        rate.fSpeed = c.speed;
        SetAnimRate(&rate);
        EXPECT_EQ(Current(queue)->step, c.step);
    }
    // Without animation slots nothing changes.
    CFWorldNodeProp* still = PropOf(queue, 0);
    CFSetAnimRate rate;
    rate.fProp = Ref(still);
    rate.fSpeed = 3.0f;
    SetAnimRate(&rate);
    EXPECT_EQ(Current(queue)->step, -512);
}

TEST_F(AnimActions, ASimpleAnimatedObjectPlaysThenDiesWithTheScriptsTiming)
{
    CFAnimatingActorResource* queue = AnimatingHero();
    auto* object = PropOf<CSimpleAnimObject>(queue, 2);
    CFEntityClass* simpleClass = EntityClassFactory_SimpleAnimObject();
    ASSERT_EQ(simpleClass->fId, FENTITYCLASSID_SIMPLEANIMOBJECT);
    object->fEntityClass = simpleClass;
    CFPlayAnimThenDie block;
    block.fObject = Ref(object);
    block.fAnimation = SegmentCrc("wave");
    block.fLoop = 3;
    block.fFadeTime = 1.5f;
    LoadAll();
    PlayAnimThenDie(&block);
    ASSERT_EQ(object->m_state, SIMPLEANIM_PLAYING);
    EXPECT_EQ(object->m_fadeWhenDone, 1);
    EXPECT_EQ(object->m_fadeDuration, 1.5f);
    EXPECT_EQ(object->m_fadeTimeLeft, 1.5f);
    EXPECT_EQ(Playing(queue), SegmentCrc("wave"));
    ASSERT_NE(Current(queue), nullptr);
    EXPECT_TRUE(Current(queue)->flags & BQUEUEFLAG_LOOP);
    object->m_state = SIMPLEANIM_IDLE;
    // Without slots, or without an actor, nothing is asked.
    object->fAnimationCount = 0;
    PlayAnimThenDie(&block);
    object->fAnimationCount = 2;
    CFActorResource* actor = object->fActorResource;
    object->fActorResource = nullptr;
    PlayAnimThenDie(&block);
    object->fActorResource = actor;
    EXPECT_EQ(object->m_state, SIMPLEANIM_IDLE);
}

// The head and the held dot play the body's current segment: the head from
// where the body is in it, and only on the hero whose list is running.
TEST_F(AnimActions, TheHeroHeadAndDotPlayTheBodysSegment)
{
    auto* body = Register(new ("File", 0, BALLOC_GAME) CAnimTreeActorResource(Crc("actors"), "hero.act", 8));
    body->SetAnimationResource(Crc("anims"), "hero_anims.act", 1);
    CFAnimatingActorResource* head = AnimatingHero();
    auto* gulpo = new ("File", 0, BALLOC_GAME) CPropGulpo;
    gulpo->fActorResource = body;
    body->AddRef();
    auto* face = new ("File", 0, BALLOC_GAME) CGulpoAttachmentManager;
    auto* headPart = PropOf<CPropAttachment>(head, 2);
    face->m_pParts[GULPOPART_HEAD] = headPart;
    gulpo->m_pAttachmentManager = face;
    LoadAll();
    ASSERT_EQ(body->PlayAnim(SegmentCrc("wave"), 1, 0, 0.0f, 1.0f, 0.0f), 1);

    fCurrentActionNode = headPart;   // not the hero: nothing
    AnimateGulpoHead(nullptr);
    EXPECT_EQ(gulpo->m_headAnimPlaying, 0);
    fCurrentActionNode = gulpo;
    AnimateGulpoDot(nullptr);   // no dot part: nothing
    EXPECT_EQ(gulpo->m_dotAnimPlaying, 0);
    AnimateGulpoHead(nullptr);
    EXPECT_EQ(gulpo->m_headAnimPlaying, 1);
    EXPECT_EQ(Playing(head), SegmentCrc("wave"));
    ASSERT_NE(Current(head), nullptr);
    EXPECT_FALSE(Current(head)->flags & BQUEUEFLAG_LOOP) << "once";

    fCurrentActionNode = nullptr;
    gulpo->m_pAttachmentManager = nullptr;
    delete face;
    delete gulpo;
}

}   // namespace
