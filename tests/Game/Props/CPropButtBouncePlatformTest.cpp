// The butt-bounce block: which touches move it (from above, by the hero, in
// a butt bounce or a stomp), its slide worked by hand, a stomp to the last
// stage, two blocks sharing a level counter, and a slide of no time.
#include <gtest/gtest.h>

#include "Framework/Nodes/LevelLogicNodes.h"
#include "Game/Props/PlatformTestEnv.h"
#include "GameSchema/fEntityClasses.h"
#include "Props/CPropButtBouncePlatform.h"
#include "bCollision/bSimulation/bBody.h"
#include "bCollision/bSimulation/bSimulation.h"
#include "bMaths/bMathsVector.h"

namespace {

struct ButtBounceBlocks : PlatformTest {
    void SetUp() override
    {
        PlatformTest::SetUp();
        CurrentCharacterOfClass(FENTITYCLASSID_GULPO);
    }
    // Three stages 30 down, a quarter second a stage, linked to the counter when given.
    CPropButtBouncePlatform* Block(float stageTime = 0.25f, CCounter* counter = nullptr)
    {
        auto* ec = NewClass<CECButtBouncePlatform>();
        bmVectorSet(ec->fTravel, 0.0f, -30.0f, 0.0f, 1.0f);
        ec->fStages = 3;
        ec->fDirection = 1;
        ec->fStageTime = stageTime;
        ec->fSetsStateBit30 = 1;
        CPropButtBouncePlatform* block = PlaceProp<CPropButtBouncePlatform>(ec);
        ec->fLinkedNode.node = counter;   // the fix-up looks names up; this one is made in code
        return block;
    }
    // The hero landing on the block with the attack cause; the normal's y and which body the block is.
    int Land(CPropButtBouncePlatform* block, int cause, float normalY = -1.0f, bool blockSecond = false)
    {
        hero->m_attackDamageKind = cause;
        _TBSimulationCollision c = {};
        c.collision.normal[1] = normalY;
        c.collision.normal[0] = normalY == 0.0f ? 1.0f : 0.0f;
        (blockSecond ? c.body2 : c.body1) = block->GetMainBody();
        return block->CollidedWith(FENTITYCLASSID_GULPO, hero, &c, 1);
    }
    static float Y(CPropButtBouncePlatform* p) { return p->fTransform->fPosition[1]; }
};

TEST_F(ButtBounceBlocks, OnlyTheHerosBounceFromAboveMovesTheBlock)
{
    struct Case {
        const char* name;
        int cause;
        float normalY;
        bool blockSecond, hero;
        int stage;
    } cases[] = {
        {"a first-stage bounce", 1, -1.0f, false, true, 1},
        {"seen from the other body", 2, 1.0f, true, true, 1},
        {"steep enough", 3, -0.8f, false, true, 1},
        {"from the side", 1, 0.0f, false, true, 0},
        {"not steep enough", 1, -0.79f, false, true, 0},
        {"no attack", 0, -1.0f, false, true, 0},
        {"a punch", 5, -1.0f, false, true, 0},
        {"another character", 1, -1.0f, false, false, 0},
    };
    for (const Case& c : cases) {
        CPropButtBouncePlatform* block = Block();
        EXPECT_TRUE(block->m_reportFlags & PROPREPORT_COLLISIONS);
        CurrentCharacterOfClass(c.hero ? FENTITYCLASSID_GULPO : EFEntityClassId(51));
        Land(block, c.cause, c.normalY, c.blockSecond);
        EXPECT_EQ(block->m_targetStage, c.stage) << c.name;
    }
}

TEST_F(ButtBounceBlocks, ABlockSlidesAStageInItsTimeAndAStompSendsItToTheLast)
{
    CPropButtBouncePlatform* block = Block();
    EXPECT_FALSE(block->GetMainBody()->flags & BBODYFLAG_MOVING);
    Land(block, 1);
    Run(block, 1, 0.125f);   // half the stage: 5 of 10 down, at 60 frames a second -300
    EXPECT_EQ(block->m_sliding, 1);
    EXPECT_TRUE(block->GetMainBody()->flags & BBODYFLAG_MOVING);
    EXPECT_FLOAT_EQ(Y(block), -5.0f);
    TBVector v;
    bcBodyGetVelocity(block->GetMainBody(), v, BBODYSPACE_WORLD);
    EXPECT_FLOAT_EQ(v[1], -300.0f);
    Run(block, 1, 0.125f);   // the slide ends: still, not dynamic
    EXPECT_EQ(block->m_sliding, 0);
    EXPECT_FLOAT_EQ(Y(block), -10.0f);
    bcBodyGetVelocity(block->GetMainBody(), v, BBODYSPACE_WORLD);
    EXPECT_EQ(v[1], 0.0f);
    EXPECT_FALSE(block->GetMainBody()->flags & BBODYFLAG_MOVING);

    Land(block, 4);   // a stomp: straight to stage 3
    EXPECT_EQ(block->m_targetStage, 3);
    Run(block, 2, 0.125f);
    EXPECT_FLOAT_EQ(Y(block), -30.0f);
    Land(block, 1);   // the last stage: nothing further
    EXPECT_EQ(block->m_targetStage, 3);
    Run(block, 1, 0.125f);
    EXPECT_EQ(block->m_sliding, 0);
}

TEST_F(ButtBounceBlocks, BlocksSharingACounterMoveTogetherAndASlideOfNoTimeTakesAFrame)
{
    auto* counter = new ("File", 0, BALLOC_GAME) CCounter;
    nodes.push_back(counter);
    CPropButtBouncePlatform* a = Block(0.0f, counter);
    CPropButtBouncePlatform* b = Block(0.0f, counter);
    Land(b, 1);
    EXPECT_EQ(counter->m_value, 1);
    Run(a, 1, 0.125f);
    Run(b, 1, 0.125f);
    EXPECT_FLOAT_EQ(Y(a), -10.0f);
    EXPECT_FLOAT_EQ(Y(b), -10.0f);
    EXPECT_EQ(a->m_sliding + b->m_sliding, 0);
}

}   // namespace
