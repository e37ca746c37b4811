// The collectibles manager: counting in the first pass and filing in the
// last, a second world after counting closed, removal in any order (the
// removed pick-up deleted at once, as the maze's clean-up does), bad types,
// dots and their sounds, the setters that add, reset and ghosting, and the
// checkpoint record's saved-game rule.
#include <gtest/gtest.h>

#include <string>

#include "Game/Props/PickUpTestEnv.h"
#include "bKernel/bString.h"

namespace {

using CollectiblesManager = PickUpTest;

// Builds the text the recording sound system is expected to hold for a sound without a position:
// the name's CRC, the volume and the flags. Sounds played at a place are recorded as "play at"
// with more numbers, and their text is written out where it is needed.
std::string Played(const char* name, int volume, unsigned flags)
{
    return "play " + std::to_string(bkStringCRC(name, 0)) + " " + std::to_string(volume) + " " +
           std::to_string(flags);
}

TEST_F(CollectiblesManager, CountsInTheFirstPassAndFilesByTypeInTheLast)
{
    CCollectible* coins[] = {PickUp(10), PickUp(10)};
    CCollectible* dot = PickUp(0);
    // The first argument is the fix-up pass: 0 raises the type's total, 1 files the pick-up. Each
    // pick-up has to go through both, and all of them through pass 0 before the first goes through
    // pass 1.
    manager->AddCollectible(0, coins[0]);
    manager->AddCollectible(0, coins[1]);
    manager->AddCollectible(0, dot);
    EXPECT_EQ(manager->m_totals[10], 2);
    EXPECT_EQ(manager->m_totals[0], 1) << "dots are counted";
    // Nothing is filed yet, although the total already stands at 2.
    EXPECT_EQ(manager->Filed(10), 0);
    for (CCollectible* c : {coins[0], coins[1], dot})
        manager->AddCollectible(1, c);
    EXPECT_EQ(manager->Filed(10), 2);
    // The files keep the order in which the pick-ups were added.
    EXPECT_EQ(manager->FiledAt(10, 0), coins[0]);
    EXPECT_EQ(manager->FiledAt(10, 1), coins[1]);
    EXPECT_EQ(manager->Filed(0), 0) << "but never filed";
    EXPECT_EQ(manager->m_arrays[2], nullptr) << "no array for a type the level lacks";
}

TEST_F(CollectiblesManager, AWorldLoadedAfterCountingClosedFilesOnlyWhileItsTypesArrayHasRoom)
{
    CCollectible* first = PickUp(10);
    // Leaves type 10 with a total of 1 and its one place taken, and closes the counting.
    Register({first});
    // The second world: its coin and its health pick-up are not counted, and find no room.
    CCollectible* coin = PickUp(10);
    CCollectible* health = PickUp(2);
    manager->AddCollectible(0, coin);
    manager->AddCollectible(0, health);
    // Both late pick-ups came through pass 0 without raising a total, so pass 1 finds the coin's
    // array full and no place at all for type 2.
    EXPECT_EQ(manager->m_totals[10], 1);
    EXPECT_EQ(manager->m_totals[2], 0);
    manager->AddCollectible(1, coin);
    manager->AddCollectible(1, health);
    EXPECT_EQ(manager->Filed(10), 1);
    EXPECT_EQ(manager->FiledAt(10, 0), first);
    EXPECT_EQ(manager->Filed(2), 0);
    // After the clean-up counting starts again.
    manager->CleanUp();
    // The same two pick-ups that were turned away above are now counted and filed. The first coin
    // is not registered again, so the single entry for type 10 also shows that the clean-up
    // emptied the files.
    Register({coin, health});
    EXPECT_EQ(manager->Filed(10), 1);
    EXPECT_EQ(manager->Filed(2), 1);
}

TEST_F(CollectiblesManager, RemovalInAnyOrderLeavesOnlyTheOthersFiled)
{
    // Each row lists indices into coins in the order of their removal. The first removals cover
    // the front, the middle and the back of the files, where closing the gap works differently.
    const int orders[][3] = {{0, 1, 2}, {1, 0, 2}, {2, 1, 0}, {1, 2, 0}};
    for (const auto& order : orders) {
        std::vector<CCollectible*> coins;
        for (int i = 0; i < 3; i++)
            coins.push_back(PickUp(10));
        Register(coins);
        for (int step = 0; step < 3; step++) {
            CCollectible* gone = coins[order[step]];
            // Has to come while the pick-up is still alive, as the manager is handed the object
            // itself.
            manager->RemoveCollectible(gone);
            // Deleted at once, as the maze deletes a power pill right after removing it.
            pickUps.erase(std::find(pickUps.begin(), pickUps.end(), gone));
            delete gone;
            // Cleared so that the search below compares the filed pick-ups with the coins still
            // alive and not with a stale address.
            coins[order[step]] = nullptr;
            // Of three coins, 2, 1 and then 0 are left. The check is fatal because the loop below
            // reads as many entries as the manager reports.
            ASSERT_EQ(manager->Filed(10), 2 - step);
            for (int i = 0; i < manager->Filed(10); i++)
                EXPECT_NE(std::find(coins.begin(), coins.end(), manager->FiledAt(10, i)), coins.end());
            // Reset and HideCollectibles both reach into the filed pick-ups, so an entry left
            // behind for the deleted coin would be used here.
            manager->Reset();
            manager->HideCollectibles();
        }
        // Counting is closed by Register, so without the clean-up the next order's coins would not
        // be counted and would find no room.
        manager->CleanUp();
    }
}

// A pick-up deleted with its world (a maze's sector let go when the maze
// ends) leaves the files, so that a checkpoint loaded afterwards, which shows
// every filed pick-up again, meets only the living.
TEST_F(CollectiblesManager, APickUpDeletedLeavesTheFilesBeforeTheCheckpointShowsThemAgain)
{
    CCollectible* gone = PickUp(10);
    CCollectible* kept = PickUp(10);
    Register({gone, kept});
    // Taken out of the fixture's list first, since that list would otherwise keep a pointer to a
    // deleted pick-up.
    pickUps.erase(std::find(pickUps.begin(), pickUps.end(), gone));
    // RemoveCollectible is deliberately not called: the deletion alone has to take the pick-up out
    // of the files.
    delete gone;
    ASSERT_EQ(manager->Filed(10), 1);
    EXPECT_EQ(manager->FiledAt(10, 0), kept);
    // No check follows because the call is itself the test: it reaches every filed pick-up, and
    // one already deleted would be used after its end.
    manager->ShowCollectibles();
}

TEST_F(CollectiblesManager, RemovingAPickUpNeverFiledChangesNothing)
{
    CCollectible* filed = PickUp(10);
    Register({filed});
    // Of the same type as the filed coin, so the removal has to look for this very pick-up and not
    // just drop one entry of type 10.
    CCollectible* stranger = PickUp(10);
    manager->RemoveCollectible(stranger);
    EXPECT_EQ(manager->Filed(10), 1);
    EXPECT_EQ(manager->FiledAt(10, 0), filed);
    // No pick-up of type 14 was registered, so here the removal meets a type without an array; the
    // null after it must be harmless too.
    CCollectible* otherType = PickUp(14);
    manager->RemoveCollectible(otherType);
    manager->RemoveCollectible(nullptr);
    EXPECT_EQ(manager->Filed(10), 1);
}

TEST_F(CollectiblesManager, ATypeOutsideTheTableOrAFruitKindOutsideItIsNeitherCountedFiledNorSounded)
{
    for (int type : {-1, 32, 1000}) {
        CCollectible* odd = PickUp(type);
        // Takes the bad type through counting and filing, so that all three ways into the manager
        // meet it: the two passes here and the collecting below.
        Register({odd});
        manager->CollectibleCollected(odd, 1);
    }
    // Type 9 is a good type; the kinds 7 and -1 lie just outside the range, whose last kind, 6, is
    // accepted further down. A bad kind drops the whole call: the count for type 9 stays 0 as
    // well, not just the fruit's.
    manager->CollectibleCollected(9, 1, 7, nullptr, 1);
    manager->CollectibleCollected(9, 1, -1, nullptr, 1);
    for (int count : manager->m_collected)
        EXPECT_EQ(count, 0);
    for (int count : manager->m_totals)
        EXPECT_EQ(count, 0);
    // The calls above asked for a sound with their last argument, so the empty list means that a
    // refused pick-up is silent too.
    EXPECT_TRUE(sounds->calls.empty());
    manager->CollectibleCollected(9, 1, 6, nullptr, 1);
    EXPECT_EQ(manager->m_fruitCollected[6], 1);
}

TEST_F(CollectiblesManager, SoundsAtThePickUpOrInTwoDimensionsAtFullVolume)
{
    float at[4] = {120.0f, 0.0f, 0.0f, 1.0f};
    // Three takings of type 2: with a position, without one, and with the sound switched off by
    // the last argument. All three are counted, but two are heard.
    manager->CollectibleCollected(2, 1, 3, at, 1);
    manager->CollectibleCollected(2, 1, 3, nullptr, 1);
    manager->CollectibleCollected(2, 1, 3, at, 0);
    // The dot without a position: full volume, not the count modulo 4.
    manager->MunDotCollected(nullptr, 1);
    manager->MunDotCollected(at, 1);
    const unsigned health = bkStringCRC("s_ge_health_pickup.wav", 0);
    const unsigned eat = bkStringCRC("s_ge_gulpo_eat.wav", 0);
    // The whole list is compared, so order and number matter: five calls leave four sounds. In the
    // "play at" texts 120 is the x of the position.
    const std::vector<std::string> expected = {
        "play at " + std::to_string(health) + " 255 120 50 5000 3221225472",
        Played("s_ge_health_pickup.wav", 255, 0),
        Played("s_ge_gulpo_eat.wav", 255, 0),
        "play at " + std::to_string(eat) + " 255 120 50 5000 3221225472",
    };
    EXPECT_EQ(sounds->calls, expected);
    EXPECT_EQ(manager->m_collected[2], 3);
    EXPECT_EQ(manager->m_collected[0], 2);
}

TEST_F(CollectiblesManager, ACoinRefreshesTheHudEvenWithoutASound)
{
    manager->CollectibleCollected(10, 1, 3, nullptr, 1);
    EXPECT_EQ(manager->m_collected[10], 1);
    // Compared as a whole list, so exactly one call to the sound system is allowed, in its form
    // without a position.
    EXPECT_EQ(sounds->calls, std::vector<std::string>{Played("", 255, 0)}) << "the coin's name is empty";
}

TEST_F(CollectiblesManager, EveryDotChompsAndScoresTenForTheHeroOnly)
{
    CurrentCharacterOfClass(FENTITYCLASSID_GULPO);
    // The score is kept by the player and not by the hero, so the hero needs one before a dot can
    // score.
    hero->m_pPlayer = &game->m_player;
    game->m_player.Score(0);
    EXPECT_EQ(hero->m_chomping, 0);
    manager->MunDotCollected(nullptr, 0);
    EXPECT_EQ(hero->m_chomping, 1);
    // With the dot before it this makes 100 dots, at 10 each 1000 points.
    for (int i = 0; i < 99; i++)
        manager->MunDotCollected(nullptr, 0);
    EXPECT_EQ(game->m_player.Score(), 1000);
    // The hero and his player stay as they were; the changed class of the current character is
    // what withholds the points.
    CurrentCharacterOfClass(FENTITYCLASSID_GHOST);
    manager->MunDotCollected(nullptr, 0);
    EXPECT_EQ(game->m_player.Score(), 1000) << "a ghost's dot scores nothing";
    EXPECT_EQ(manager->m_collected[0], 101) << "but is counted";
}

TEST_F(CollectiblesManager, TheSettersNamedSetAddToTheCounts)
{
    // The collected counts add up, 2 + 3 to 5 and for the fruit 2 + 2 to 4, while the total takes
    // the last value, 4 and not 7 + 4. A caller who wants a collected count replaced must zero it
    // first, as Reset does.
    manager->SetNoCollected(5, 2);
    manager->SetNoCollected(5, 3);
    manager->SetNoFruitCollected(1, 2);
    manager->SetNoFruitCollected(1, 2);
    manager->SetNoOfCollectibles(5, 7);
    manager->SetNoOfCollectibles(5, 4);
    EXPECT_EQ(manager->m_collected[5], 5);
    EXPECT_EQ(manager->m_fruitCollected[1], 4);
    EXPECT_EQ(manager->m_totals[5], 4) << "the total is set";
}

TEST_F(CollectiblesManager, GhostingSkipsHiddenPickUpsAndResetZeroesTheCounts)
{
    CCollectible* shown = PickUp(2);
    CCollectible* hidden = PickUp(2);
    Register({shown, hidden});
    // The states are set after Register, so that its passes cannot change them before the manager
    // ghosts the two.
    shown->m_state = COLLECTIBLE_COLLECTIBLE;
    hidden->m_state = COLLECTIBLE_HIDDEN;
    manager->HideCollectibles();
    EXPECT_EQ(shown->m_state, COLLECTIBLE_UNCOLLECTIBLE);
    // A pick-up out of play must not be ghosted, or one already taken would come back into sight.
    EXPECT_EQ(hidden->m_state, COLLECTIBLE_HIDDEN);
    manager->ShowCollectibles();
    EXPECT_EQ(shown->m_fadeBackInTimer, 0.25f);
    manager->m_collected[2] = 4;
    manager->m_fruitCollected[3] = 2;
    // Reset does two things: it zeroes the counts of types and fruits, and it resets each filed
    // pick-up.
    manager->Reset();
    EXPECT_EQ(manager->m_collected[2], 0);
    EXPECT_EQ(manager->m_fruitCollected[3], 0);
    EXPECT_EQ(shown->m_state, COLLECTIBLE_HIDDEN) << "reset, and without a body out of play";
}

TEST_F(CollectiblesManager, TheRecordKeepsItsCountsOnlyWhenASavedGameLoads)
{
    manager->m_collected[10] = 7;
    manager->m_fruitCollected[2] = 3;
    char buffer[256] = {};
    char* cursor = buffer;
    EXPECT_EQ(manager->SaveNode(&cursor), 1);
    // The record is 39 words of four bytes, 156 bytes, whatever the counts are.
    EXPECT_EQ(cursor - buffer, 39 * 4);
    // Differs from the saved 7, so that the check after loading can tell a kept count from a
    // restored one.
    manager->m_collected[10] = 9;
    cursor = buffer;
    manager->LoadNode(&cursor);
    // The record is passed over in full even when its counts are not taken, so the next one in the
    // buffer is read from its proper start.
    EXPECT_EQ(cursor - buffer, 39 * 4);
    EXPECT_EQ(manager->m_collected[10], 9) << "a checkpoint restart keeps the counts of the moment";
    game->m_gameFlags |= GAMEFLAG_LOADINGSAVEDGAME;
    // The same record is read a second time from its start; only the flag has changed since.
    cursor = buffer;
    manager->LoadNode(&cursor);
    EXPECT_EQ(manager->m_collected[10], 7);
    EXPECT_EQ(manager->m_fruitCollected[2], 3);
    game->m_gameFlags &= ~GAMEFLAG_LOADINGSAVEDGAME;
}

}   // namespace
