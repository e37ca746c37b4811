// The crumbling platform with a plain actor (no animations, so each
// animation has ended as soon as it is asked for): who sets it off, the
// delays of 0 and a collision delay outlasting the crumble, reassembly held
// off by a player character in its space, a platform that never
// reassembles, and its one-byte checkpoint record.
#include <gtest/gtest.h>

#include "Game/Props/PlatformTestEnv.h"
#include "GameSchema/fEntityClasses.h"
#include "Props/CPropCrumblingPlatform.h"
#include "bCollision/bSimulation/bBody.h"
#include "bCollision/bSimulation/bSimulation.h"
#include "feCore/CFActorResource.h"
#include "frRuntime/CFWorldNodeSimulation.h"

namespace {

struct CrumblingPlatforms : PlatformTest {
    CPropCrumblingPlatform* Platform(float delay, float collisionTime, float reassemble, uint32_t filter = 0)
    {
        auto* ec = NewClass<CECCrumblingObject>();
        ec->fDelay = delay;
        ec->fCollisionTime = collisionTime;
        ec->fReassembleTime = reassemble;
        ec->fRumble = 1;
        ec->fCharacterFilter = filter;
        return PlaceProp<CPropCrumblingPlatform>(ec);
    }
    // A player character of the kind (1 the hero, 2 a ghost) with a body at the height.
    CPropObjectBase* Player(uint32_t kind, float y = 500.0f)
    {
        auto* ec = NewClass<CECPlayableCharacter>();
        ec->fPlayableCharacterType = kind;
        auto* player = MakeProp<CPropObjectBase>(ec, true, y);
        player->fMainBody = reinterpret_cast<_TBBody**>(&player->fBody);
        platforms.push_back(player);
        nodes.push_back(player);
        return player;
    }
    static void Touch(CPropCrumblingPlatform* p, CPropObjectBase* other)
    {
        _TBSimulationCollision c = {};
        c.body1 = p->GetMainBody();
        EXPECT_EQ(p->CollidedWith(other->fEntityClass->fId, other, &c, 1), 1);
    }
    static bool Colliding(CPropCrumblingPlatform* p) { return !(p->GetMainBody()->flags & BBODYFLAG_NOCOLLISION); }
    static bool Shown(CPropCrumblingPlatform* p) { return p->fFlags & FWORLDNODE_SHOWN; }
};

TEST_F(CrumblingPlatforms, OnlyAPlayerCharacterOfItsKindSetsItOffAndOnlyWhenWhole)
{
    auto* stranger = MakeProp<CPropObjectBase>(NewClass<CECPropBodyBase>(), false);
    nodes.push_back(stranger);
    CPropCrumblingPlatform* p = Platform(1.0f, 0.0f, -1.0f, 2);
    Touch(p, stranger);
    EXPECT_EQ(p->m_state, CRUMBLING_WHOLE);
    Touch(p, Player(1));
    EXPECT_EQ(p->m_state, CRUMBLING_WHOLE);
    Touch(p, Player(2));
    EXPECT_EQ(p->m_state, CRUMBLING_TOUCHED);
    EXPECT_FLOAT_EQ(p->m_crumbleTimer, 1.0f);
    EXPECT_NE(log.find("Crumbling platform"), std::string::npos) << "no rumble animation to play";
    Run(p, 1, 0.25f);
    Touch(p, Player(2));   // a second touch changes nothing
    EXPECT_FLOAT_EQ(p->m_crumbleTimer, 0.75f);
}

TEST_F(CrumblingPlatforms, DelaysOfNoTimeCrumbleAtOnceAndAStuckCollisionIsTurnedOffWithTheEnd)
{
    CPropCrumblingPlatform* p = Platform(0.0f, 0.0f, -1.0f);
    p->ShowNode(1);
    Touch(p, Player(1));
    Run(p, 1, 0.25f);   // the delay of 0 is over: crumbling
    EXPECT_EQ(p->m_state, CRUMBLING_CRUMBLING);
    EXPECT_TRUE(Colliding(p));
    Run(p, 1, 0.25f);   // collisions off at once; the (absent) animation has ended: crumbled and hidden
    EXPECT_FALSE(Colliding(p));
    EXPECT_EQ(p->m_state, CRUMBLING_CRUMBLED);
    EXPECT_FALSE(Shown(p));
    Run(p, 40, 0.25f);   // a reassembly delay of -1: crumbled for good
    EXPECT_EQ(p->m_state, CRUMBLING_CRUMBLED);

    CPropCrumblingPlatform* q = Platform(0.0f, 5.0f, -1.0f);
    Touch(q, Player(1));
    Run(q, 2, 0.25f);
    EXPECT_NE(log.find("finished its crumbing anim before the delay elapsed"), std::string::npos);
    EXPECT_FALSE(Colliding(q));
}

TEST_F(CrumblingPlatforms, APlayerInItsSpaceHoldsOffReassembly)
{
    auto* node = new ("File", 0, BALLOC_GAME) CFWorldNodeSimulation;
    ASSERT_NE(bcSimulationCreate(&node->fSimulation, 100, 0, nullptr, 0, 8, 20, nullptr, -1, 64), nullptr);
    CPropCrumblingPlatform* p = Platform(0.0f, 0.0f, -0.5f);
    CPropObjectBase* player = Player(1, 60.0f);   // boxes of half-size 50: overlapping by 40
    bcSimulationAddBody(&node->fSimulation, p->GetMainBody(), nullptr, nullptr);
    bcSimulationAddBody(&node->fSimulation, player->GetMainBody(), nullptr, nullptr);
    ASSERT_TRUE(p->GetMainBody()->flags & BBODYFLAG_AABOUNDINGBOX);
    Touch(p, player);
    Run(p, 2, 0.25f);
    EXPECT_EQ(p->m_state, CRUMBLING_CRUMBLED);
    EXPECT_TRUE(p->SpaceOccupied());
    Run(p, 3, 0.25f);   // any other negative delay has run out at once, but the space is taken
    EXPECT_EQ(p->m_state, CRUMBLING_CRUMBLED);
    bcSimulationRemoveBody(&node->fSimulation, player->GetMainBody());   // the player has gone
    EXPECT_FALSE(p->SpaceOccupied());
    Run(p, 1, 0.25f);   // free: reassembling, colliding and shown
    EXPECT_EQ(p->m_state, CRUMBLING_REASSEMBLING);
    EXPECT_TRUE(Colliding(p));
    EXPECT_TRUE(Shown(p));
    Run(p, 1, 0.25f);
    EXPECT_EQ(p->m_state, CRUMBLING_WHOLE);
    bcSimulationRemoveBody(&node->fSimulation, p->GetMainBody());
    bcSimulationDelete(&node->fSimulation);
    delete node;
}

TEST_F(CrumblingPlatforms, OnlyAPlatformCrumbledForGoodIsSavedCrumbled)
{
    struct Case {
        float reassemble;
        int stateBefore, saved;
        bool colliding;
    } cases[] = {
        {-1.0f, CRUMBLING_CRUMBLED, CRUMBLING_CRUMBLED, false},
        {2.0f, CRUMBLING_CRUMBLED, CRUMBLING_WHOLE, true},
        {-1.0f, CRUMBLING_TOUCHED, CRUMBLING_WHOLE, true},
        {-1.0f, CRUMBLING_CRUMBLING, CRUMBLING_WHOLE, true},
    };
    for (const Case& c : cases) {
        CPropCrumblingPlatform* saved = Platform(0.0f, 0.0f, c.reassemble);
        saved->m_state = c.stateBefore;
        CPropCrumblingPlatform* loaded = Platform(0.0f, 0.0f, c.reassemble);
        char buffer[16] = {};
        char* cursor = buffer;
        EXPECT_EQ(saved->SaveNode(&cursor), 1);
        EXPECT_EQ(cursor - buffer, 1);
        cursor = buffer;
        loaded->LoadNode(&cursor);
        EXPECT_EQ(loaded->m_state, c.saved) << c.stateBefore;
        EXPECT_EQ(Colliding(loaded), c.colliding) << c.stateBefore;
        EXPECT_EQ(loaded->m_framePending, 1) << "no actor yet: the frame waits for it";
    }
}

}   // namespace
