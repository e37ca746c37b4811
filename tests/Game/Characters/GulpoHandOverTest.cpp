// The hero's death, ghost call, celebration and ghost chomp on the hero in
// the ledge fixture (no actor, so every body animation has ended by the
// next frame): when the death asks for the checkpoint, what leaving it
// refills, the celebration's turn and its prize's scale at chosen times,
// and the flags the ghost call and the chomp leave behind.
#include <gtest/gtest.h>

#include <cmath>

#include "Characters/GulpoStatesHandOver.h"
#include "Characters/PlayerStateHelpers.h"
#include "Game/Characters/HeroWorld.h"
#include "Props/CCollectiblesManager.h"
#include "Props/CKeyCollectible.h"
#include "Props/CPropGhostCallerPoint.h"
#include "GameSchema/fEntityClasses.h"
#include "feCore/CFCamera.h"
#include "feCore/CFTransform.h"

namespace {

struct HandOver : HeroWorld {
    void Frame() { gulpo->m_pStateManager->Update(); }
    void Frames(int n)
    {
        for (int i = 0; i < n; i++)
            Frame();
    }
    CGulpoStateCelebrate* Celebration() { return static_cast<CGulpoStateCelebrate*>(gulpo->m_pStateCelebrate); }
};

// The death waits 60 sixtieths once the animation has ended (none here),
// unless the drop has started; then it asks for the checkpoint once and
// leaves a pending request of another kind alone.
TEST_F(HandOver, DeathAsksForTheCheckpointAfterSixtySixtiethsOrAtOnceAfterTheDrop)
{
    const struct {
        const char* what;
        int32_t dropStarted;
        int32_t pending;
        int waitUpdates;
        int32_t request;
    } cases[] = {
        {"standing", 0, CHECKPOINT_NONE, 60, CHECKPOINT_LOADNOHEADER},
        {"dropped", 1, CHECKPOINT_NONE, 0, CHECKPOINT_LOADNOHEADER},
        {"a save pending", 0, CHECKPOINT_SAVE, 60, CHECKPOINT_SAVE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        game->m_player.SetInitialStartLives(3);
        game->m_checkpointRequest = c.pending;
        gulpo->m_deathDropStarted = c.dropStarted;
        Force(gulpo->m_pBreatheState);
        ASSERT_TRUE(gulpo->RequestState(gulpo->m_pStateDie));
        EXPECT_EQ(game->m_player.Lives(), 2);
        Frames(c.waitUpdates);
        EXPECT_EQ(game->m_checkpointRequest, c.pending) << "still waiting";
        Frame();
        EXPECT_EQ(game->m_checkpointRequest, c.request);
        Frames(5);
        EXPECT_EQ(game->m_checkpointRequest, c.request);
        EXPECT_EQ(Current(), gulpo->m_pStateDie) << "the death never leaves by itself";
        EXPECT_EQ(game->m_player.Lives(), 2) << "one life taken, once";
    }
}

// Leaving the death refills the health only while a life is left.
TEST_F(HandOver, LeavingTheDeathRefillsTheHealthOnlyWithLivesLeft)
{
    for (int lives : {2, 1}) {
        SCOPED_TRACE(lives);
        game->m_player.SetInitialStartLives(lives);
        game->m_player.SetMaxHealth();
        game->m_player.DecHealth(10);
        ASSERT_EQ(game->m_player.Health(), -1);
        ASSERT_TRUE(gulpo->RequestState(gulpo->m_pStateDie));
        Force(gulpo->m_pBreatheState);
        EXPECT_EQ(game->m_player.Health(), lives > 1 ? game->m_player.MaxHealth() : -1);
    }
}

// The ghost call holds until another state comes; leaving dismisses the caller point's ghost: the point waits
// for its trigger again.
TEST_F(HandOver, LeavingTheGhostCallDismissesTheGhost)
{
    auto* point = new ("File", 0, BALLOC_GAME) CPropGhostCallerPoint;
    point->m_state = CALLERPOINT_CALLED;
    gulpo->CallGhost(point);
    ASSERT_EQ(Current(), gulpo->m_pStateCallGhost);
    Frames(100);
    EXPECT_EQ(Current(), gulpo->m_pStateCallGhost);
    EXPECT_EQ(point->m_state, CALLERPOINT_CALLED);
    Force(gulpo->m_pBreatheState);
    EXPECT_EQ(point->m_state, CALLERPOINT_WAITING);
    gulpo->m_pGhostCallerPoint = nullptr;
    delete point;
}

// Without a camera there is nothing to face: the cheer starts on the first
// update, the coin shows on the next, then grows for 0.5 s to 0.5, stays to
// 1.5 s and shrinks to 0 at 2.0 s; the hero then ends the cheer and breathes.
TEST_F(HandOver, ThePrizeGrowsStaysAndShrinksOverTwoSeconds)
{
    auto* coin = new ("File", 0, BALLOC_GAME) CFActorResource(0u, "coin", 0, FACTOR_OWNTRANSFORM);
    gulpo->m_pCoinActor = coin;
    CFCamera* const camera = fCurrentCamera;
    fCurrentCamera = nullptr;
    gulpo->Celebrate(1);
    CGulpoStateCelebrate* c = Celebration();
    ASSERT_EQ(Current(), gulpo->m_pStateCelebrate);
    EXPECT_EQ(c->m_pPrizeActor, coin);
    Frame();
    EXPECT_EQ(c->m_phase, CELEBRATE_STARTING);
    Frame();
    ASSERT_EQ(c->m_phase, CELEBRATE_SHOWING);
    EXPECT_EQ(coin->fTransform->fScale[0], 0.0f);
    EXPECT_EQ(coin->fTransform->fPosition[1], 525.0f) << "25 over the hand (the hero's middle without a hand)";
    EXPECT_TRUE(coin->fTransform->fFlags & FTRANSFORM_SCALED);
    // Hand-worked: after n updates the time is n / 60 s.
    const struct {
        int updates;
        float scale;
        int stage;
    } times[] = {{15, 0.25f, PRIZE_GROWING},  {45, 0.5f, PRIZE_SHOWN},     {75, 0.5f, PRIZE_SHOWN},
                 {105, 0.25f, PRIZE_SHRINKING}, {114, 0.1f, PRIZE_SHRINKING}};
    int done = 0;
    for (const auto& t : times) {
        Frames(t.updates - done);
        done = t.updates;
        EXPECT_NEAR(c->m_prizeScale, t.scale, 1e-4f) << t.updates;
        for (int axis = 0; axis < 3; axis++)
            EXPECT_NEAR(coin->fTransform->fScale[axis], t.scale, 1e-4f) << t.updates;
        EXPECT_EQ(c->m_prizeStage, t.stage) << t.updates;
        EXPECT_EQ(c->m_phase, CELEBRATE_SHOWING) << t.updates;
    }
    Frames(121 - done);
    EXPECT_EQ(c->m_phase, CELEBRATE_ENDING);
    EXPECT_EQ(c->m_prizeScale, 0.0f);
    EXPECT_FALSE(coin->fTransform->fFlags & FTRANSFORM_SCALED);
    Frame();
    EXPECT_EQ(Current(), gulpo->m_pBreatheState);
    fCurrentCamera = camera;
}

// A key's celebration shows the coin as a coin's does; other kinds show none.
TEST_F(HandOver, KeysAndCoinsBothShowTheCoin)
{
    auto* coin = new ("File", 0, BALLOC_GAME) CFActorResource(0u, "coin", 0, FACTOR_OWNTRANSFORM);
    gulpo->m_pCoinActor = coin;
    for (int kind : {0, 1, 2}) {
        Force(gulpo->m_pBreatheState);
        gulpo->Celebrate(kind);
        EXPECT_EQ(Celebration()->m_kind, kind);
        EXPECT_EQ(Celebration()->m_pPrizeActor, kind < 2 ? coin : nullptr) << kind;
    }
}

// With a camera to his right the hero turns (0.17 a frame) before he cheers,
// and cheers only once he faces it to within 0.005 radians.
TEST_F(HandOver, TheCheerWaitsUntilTheHeroFacesTheCamera)
{
    TurnAround();
    CFCamera camera("TestCamera", 0);
    camera.GetTransform()->SetPosition(1000.0f, 700.0f, 300.0f);
    CFCamera* const previous = fCurrentCamera;
    fCurrentCamera = &camera;
    gulpo->Celebrate(1);
    CGulpoStateCelebrate* c = Celebration();
    // A quarter turn takes ten steps of 0.17; the eleventh update sees it done.
    Frames(9);
    EXPECT_EQ(c->m_phase, CELEBRATE_TURNING);
    Frames(2);
    EXPECT_EQ(c->m_phase, CELEBRATE_STARTING);
    float facing[4];
    Facing(gulpo, facing);
    EXPECT_NEAR(facing[0], 1.0f, 1e-3f);
    EXPECT_NEAR(facing[2], 0.0f, 1e-2f);
    fCurrentCamera = previous;
}

// The chomp ends in Breathe once both animations have ended (none here);
// leaving, also early, always clears the chomping-ghost flag.
TEST_F(HandOver, LeavingTheGhostChompClearsTheChompingFlag)
{
    for (bool early : {false, true}) {
        SCOPED_TRACE(early);
        Force(gulpo->m_pBreatheState);
        ASSERT_TRUE(gulpo->RequestState(gulpo->m_pStateEatGhost));
        EXPECT_EQ(gulpo->m_pCurrentProperties, &gulpo->m_pStateProperties[GULPOSLOT_EATGHOST]);
        gulpo->SetChompingGhost(1);
        if (early)
            Force(gulpo->m_pStateDie);
        else
            Frame();
        EXPECT_EQ(Current(), early ? gulpo->m_pStateDie : gulpo->m_pBreatheState);
        EXPECT_EQ(gulpo->m_chompingGhost, 0);
    }
}

// The fifth key of a type has the hero celebrate with the key's kind (0);
// the first four do not, and with another character current (one that
// takes keys) nobody does.
TEST_F(HandOver, TheFifthKeyHasOnlyTheHeroCelebrate)
{
    CCollectiblesManager* pickUps = game->m_pCollectiblesManager;
    ASSERT_NE(pickUps, nullptr);
    for (bool heroCurrent : {true, false}) {
        SCOPED_TRACE(heroCurrent ? "the hero" : "another character");
        Force(gulpo->m_pBreatheState);
        pickUps->m_collected[COLLECTIBLETYPE_KEY] = 0;
        gulpo->fEntityClass->fId = heroCurrent ? FENTITYCLASSID_GULPO : FENTITYCLASSID_MAZEGULPO;
        for (int taken = 1; taken <= 5; taken++) {
            auto* key = new ("File", 0, BALLOC_GAME) CKeyCollectible;
            key->fEntityClass = new ("File", 0, BALLOC_GAME) CECKeyCollectible;
            key->fEntityClass->InitEntityClass();
            key->m_type = COLLECTIBLETYPE_KEY;
            key->Collected(0);
            delete key;
            ASSERT_EQ(pickUps->m_collected[COLLECTIBLETYPE_KEY], taken);
            EXPECT_EQ(Current() == gulpo->m_pStateCelebrate, heroCurrent && taken == 5) << taken;
        }
        if (heroCurrent) {
            EXPECT_EQ(Celebration()->m_kind, 0) << "the key's kind";
        }
    }
    gulpo->fEntityClass->fId = FENTITYCLASSID_GULPO;
    pickUps->m_collected[COLLECTIBLETYPE_KEY] = 0;
    Force(gulpo->m_pBreatheState);
}

}   // namespace
