// The pick-up base: who may take it (the hero, the rival only health, the
// ghosts nothing), pills of types 6 and 11 to 13 counted every time without
// the collected flag, a fade out that ends within a frame, respawns after
// the class's delay or 15 s for a helium pellet, the ghosted look not
// restarted, a pick-up without a body kept out of play, and the checkpoint
// record: a coin restored at a restart, a fruit only from a saved game.
#include <gtest/gtest.h>

#include "Game/Props/PickUpTestEnv.h"
#include "feCore/CFSystem.h"

namespace {

using Collectible = PickUpTest;

// The class handed to CollidedWith is FENTITYCLASSID_GULPO in all six cases and the toucher is the
// same hero; what varies is the class of the current character and the type of the pick-up. So the
// right to take is expected to follow the current character: as FENTITYCLASSID_MEKKOPLAYABLE it
// takes type 2 but leaves types 3 and 10 where they are.
TEST_F(Collectible, OnlyTheHeroTakesEverythingTheRivalOnlyHealthAndTheGhostsNothing)
{
    // taken is 0 or 1 and serves twice: as the expected collected flag and as the expected growth
    // of the manager's count.
    const struct {
        EFEntityClassId taker;
        int type;
        int taken;
    } cases[] = {{FENTITYCLASSID_GULPO, 10, 1},         {FENTITYCLASSID_MEKKOPLAYABLE, 2, 1},
                 {FENTITYCLASSID_MEKKOPLAYABLE, 3, 0}, {FENTITYCLASSID_MEKKOPLAYABLE, 10, 0},
                 {FENTITYCLASSID_GHOST, 10, 0},        {FENTITYCLASSID_MAZEGULPO, 10, 1}};
    for (const auto& c : cases) {
        CurrentCharacterOfClass(c.taker);
        CCollectible* p = PickUp(c.type);
        p->m_state = COLLECTIBLE_COLLECTIBLE;
        p->m_enabled = 1;
        // The manager is shared by the cases and type 10 comes up in four of them, so the growth
        // is compared and not the count itself: the GULPO case has already added one by the time
        // the MAZEGULPO case runs.
        const int before = manager->m_collected[c.type];
        p->CollidedWith(FENTITYCLASSID_GULPO, hero, nullptr, 0);
        EXPECT_EQ(p->m_collected, c.taken) << c.taker << " " << c.type;
        EXPECT_EQ(manager->m_collected[c.type] - before, c.taken) << c.taker << " " << c.type;
        EXPECT_EQ(p->m_state, c.taken ? COLLECTIBLE_COLLECTED : COLLECTIBLE_COLLECTIBLE);
    }
}

// The current character may take type 10, as the test above shows, so a refusal here can come only
// from the pick-up's state or from what touches it.
TEST_F(Collectible, TouchesOutsideStateTwoOrByAnotherObjectDoNothing)
{
    CurrentCharacterOfClass(FENTITYCLASSID_GULPO);
    CCollectible* p = PickUp(10);
    p->m_enabled = 1;
    for (ECollectibleState state : {COLLECTIBLE_SPAWNING, COLLECTIBLE_UNCOLLECTIBLE, COLLECTIBLE_HIDDEN}) {
        p->m_state = state;
        // The call returns 1 although nothing is taken, so its result must not be read as "taken";
        // the flag tells.
        EXPECT_EQ(p->CollidedWith(FENTITYCLASSID_GULPO, hero, nullptr, 0), 1);
        EXPECT_EQ(p->m_collected, 0) << state;
    }
    // Back in the state in which the hero's touch would take it, so that the other object is the
    // one reason left for a refusal.
    p->m_state = COLLECTIBLE_COLLECTIBLE;
    CCollectible* other = PickUp(10);
    p->CollidedWith(FENTITYCLASSID_COLLECTIBLE, other, nullptr, 0);
    EXPECT_EQ(p->m_collected, 0);
}

// These types are counted per taking and not per pill: one pill taken twice gives 2, and its flag
// stays 0.
TEST_F(Collectible, PillsOfTheRepeatableTypesCountEveryTimeWithoutTheCollectedFlag)
{
    CurrentCharacterOfClass(FENTITYCLASSID_GULPO);
    for (int type : {6, 11, 12, 13}) {
        CCollectible* pill = PickUp(type);
        for (int i = 0; i < 2; i++) {
            // Set before both calls, so that the second taking starts from the same state whatever
            // the first one left.
            pill->m_state = COLLECTIBLE_COLLECTIBLE;
            pill->Collected(0);
        }
        EXPECT_EQ(pill->m_collected, 0) << type;
        EXPECT_EQ(manager->m_collected[type], 2) << type;
    }
}

// Time passes only through deltaTSeconds and the Update calls. The coin's steps each overshoot a
// limit by 0.01 s: 3.01 past its delay of 3, then 0.36 past its fade in of 0.35.
TEST_F(Collectible, ATakenPickUpFadesOutInAFrameAndRespawnsAfterItsDelayOrFifteenSecondsForHelium)
{
    CurrentCharacterOfClass(FENTITYCLASSID_GULPO);
    CFSystem::deltaTSeconds = 1.0f / 60.0f;
    CCollectible* coin = PickUp(10, true, 1);
    CCollectible* helium = PickUp(5, true, 1);
    // The id has to be in place before Collected and Update, because the delay is settled within
    // those two calls.
    helium->fEntityClass->fId = FENTITYCLASSID_HELIUMPOWERPELLET;
    for (CCollectible* p : {coin, helium}) {
        p->m_enabled = 1;
        p->m_state = COLLECTIBLE_COLLECTIBLE;
        p->Collected(1);
        // A fade timer already at 0 is why a single update of 1/60 s is enough to reach the
        // waiting state.
        EXPECT_EQ(p->m_fadeTimer, 0.0f);
        p->Update();
        EXPECT_EQ(p->m_state, COLLECTIBLE_WAITING);
    }
    // The full 3 s are still there: the update that ends the fade does not take its own 1/60 s off
    // the delay.
    EXPECT_EQ(coin->m_respawnTimer, 3.0f);
    EXPECT_EQ(helium->m_respawnTimer, 15.0f);
    CFSystem::deltaTSeconds = 3.01f;
    coin->Update();
    // The long step pays for the wait alone. Were its 3.01 s also charged to the 0.35 s fade in,
    // the coin would be collectible already.
    EXPECT_EQ(coin->m_state, COLLECTIBLE_SPAWNING);
    EXPECT_EQ(coin->m_fadeLength, 0.35f);
    CFSystem::deltaTSeconds = 0.36f;
    coin->Update();
    EXPECT_EQ(coin->m_state, COLLECTIBLE_COLLECTIBLE);
    // The flag is cleared on the way back, so the coin can be taken again.
    EXPECT_EQ(coin->m_collected, 0);
    // deltaTSeconds is a static and outlives the test, so the long step is not left in it for
    // whatever runs next.
    CFSystem::deltaTSeconds = 1.0f / 60.0f;
}

// A helium pellet's class holds no collectible fields, yet it comes back;
// a class of another kind gives the collectible defaults: gone for good.
TEST_F(Collectible, AHeliumPelletsOwnClassReturnsAfterFifteenSecondsAnotherKindStaysGone)
{
    CurrentCharacterOfClass(FENTITYCLASSID_GULPO);
    CFSystem::deltaTSeconds = 1.0f / 60.0f;
    // Both pick-ups get type 5 and go through the same calls, which leaves their entity classes as
    // the one difference between them.
    CCollectible* helium = MakeProp<CCollectible>(NewClass<CECHeliumPowerPellet>(), true);
    CCollectible* other = MakeProp<CCollectible>(NewClass<CECScenic>(), true);
    for (CCollectible* p : {helium, other}) {
        // These two are made by MakeProp and not by PickUp, so they are entered by hand in the
        // fixture's list of pick-ups.
        pickUps.push_back(p);
        p->m_type = 5;
        p->m_enabled = 1;
        p->m_state = COLLECTIBLE_COLLECTIBLE;
        p->Collected(1);
        p->Update();
    }
    EXPECT_EQ(helium->m_state, COLLECTIBLE_WAITING);
    EXPECT_EQ(helium->m_respawnTimer, 15.0f);
    EXPECT_EQ(other->m_state, COLLECTIBLE_HIDDEN);
    // Longer than the helium delay, so a timer running for the other pick-up as well would show
    // here as a change of state.
    CFSystem::deltaTSeconds = 15.01f;
    helium->Update();
    other->Update();
    EXPECT_EQ(helium->m_state, COLLECTIBLE_SPAWNING);
    EXPECT_EQ(other->m_state, COLLECTIBLE_HIDDEN);
    CFSystem::deltaTSeconds = 1.0f / 60.0f;
}

TEST_F(Collectible, TheGhostedLookIsNotRestartedAndShowingNeedsIt)
{
    CCollectible* p = PickUp(2);
    p->m_state = COLLECTIBLE_COLLECTIBLE;
    p->ShowCollectible();
    EXPECT_EQ(p->m_state, COLLECTIBLE_COLLECTIBLE) << "not ghosted: nothing";
    p->ShowUncollectible(0.2f);
    EXPECT_EQ(p->m_state, COLLECTIBLE_UNCOLLECTIBLE);
    EXPECT_EQ(p->m_ghostFadeOutTimer, 0.25f);
    // Put part of the way through the fade by hand: a restart by the second call would bring the
    // timer back to 0.25. That call still has an effect, as the new opacity of 0.3 is taken over.
    p->m_ghostFadeOutTimer = 0.1f;
    p->ShowUncollectible(0.3f);
    EXPECT_EQ(p->m_ghostFadeOutTimer, 0.1f) << "the fade goes on";
    EXPECT_EQ(p->m_ghostOpacity, 0.3f);
    p->ShowCollectible();
    EXPECT_EQ(p->m_fadeBackInTimer, 0.25f);
    // -1 stands for no fade out running; showing the pick-up ends that fade as it starts the 0.25
    // s fade back in.
    EXPECT_EQ(p->m_ghostFadeOutTimer, -1.0f);
}

TEST_F(Collectible, APickUpWithoutABodyStaysOutOfPlay)
{
    // Three ways into play are tried in turn, the load's fix-up passes, EnableAndReset and Reset,
    // and the pick-up has to stay hidden after each.
    CCollectible* p = PickUp(10, false);
    p->PostLoadFixup(level, 0);
    p->PostLoadFixup(level, fLastFixupPassNumber);
    EXPECT_EQ(p->m_state, COLLECTIBLE_HIDDEN);
    EXPECT_EQ(p->m_enabled, 0);
    p->EnableAndReset(0.0f);
    EXPECT_EQ(p->m_state, COLLECTIBLE_HIDDEN);
    p->Reset();
    EXPECT_EQ(p->m_state, COLLECTIBLE_HIDDEN);
}

TEST_F(Collectible, ACheckpointRestoresACoinButAFruitOnlyFromASavedGame)
{
    CCollectible* coin = PickUp(10);
    CCollectible* fruit = PickUp<CECFruitCollectible>(9);
    for (CCollectible* p : {coin, fruit}) {
        char buffer[256] = {};
        char* cursor = buffer;
        p->m_state = COLLECTIBLE_COLLECTIBLE;
        EXPECT_EQ(p->SaveNode(&cursor), 1);
        const ptrdiff_t written = cursor - buffer;
        // The pick-up is made to look taken after the checkpoint, so that a restored state can be
        // told from one left alone.
        p->m_state = COLLECTIBLE_HIDDEN;
        p->m_collected = 1;
        cursor = buffer;
        p->LoadNode(&cursor);
        // The reading must move the cursor as far as the writing did, even for the fruit, whose
        // record is not applied; otherwise the next reader of the same buffer would start in the
        // wrong place.
        EXPECT_EQ(cursor - buffer, written);
    }
    EXPECT_EQ(coin->m_state, COLLECTIBLE_COLLECTIBLE) << "a coin comes back at a restart";
    EXPECT_EQ(coin->m_collected, 0);
    EXPECT_EQ(fruit->m_state, COLLECTIBLE_HIDDEN) << "a taken fruit stays taken";
    game->m_gameFlags |= GAMEFLAG_LOADINGSAVEDGAME;
    char buffer[256] = {};
    char* cursor = buffer;
    fruit->m_state = COLLECTIBLE_COLLECTIBLE;
    fruit->m_collected = 0;
    // The fruit is saved afresh while collectible, then hidden; the loading flag is what differs
    // from its round in the loop above.
    fruit->SaveNode(&cursor);
    fruit->m_state = COLLECTIBLE_HIDDEN;
    cursor = buffer;
    fruit->LoadNode(&cursor);
    EXPECT_EQ(fruit->m_state, COLLECTIBLE_COLLECTIBLE) << "a saved game restores it";
    game->m_gameFlags &= ~GAMEFLAG_LOADINGSAVEDGAME;
}

}   // namespace
