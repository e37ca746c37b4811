// The arcade token taken by the hero: the bonus maze it starts, the level's
// bits of the token mask and the arcade maze it unlocks, worked by hand for
// rows and level ids either side of the rules' limits, and the cards the
// full masks unlock.
#include <gtest/gtest.h>

#include <string>

#include "Game/Props/PickUpTestEnv.h"
#include "GameSchema/fEntityClasses.h"
#include "MiniGames/CMazeCellArray.h"
#include "MiniGames/CMazeManager.h"
#include "Props/CPropStarwispCollectible.h"
#include "Props/CardPickUps.h"
#include "bKernel/bString.h"

namespace {

struct ArcadeTokens : PickUpTest {
    void SetUp() override
    {
        PickUpTest::SetUp();
        CurrentCharacterOfClass(FENTITYCLASSID_GULPO);
        game->m_unlockables = {};
        kept = game->m_pMazeManager;
        game->m_pMazeManager = &maze;
    }
    void TearDown() override
    {
        game->m_pMazeManager = kept;
        PickUpTest::TearDown();
    }
    CPropStarwispCollectible* Token()
    {
        auto* token = MakeProp<CPropStarwispCollectible>(NewClass<CECStarwispCollectible>(), false);
        token->m_type = 15;
        pickUps.push_back(token);
        return token;
    }
    // A token taken at the row of the level id, the masks set before.
    void Take(int row, int levelId, uint32_t tokens = 0, uint32_t arcades = 0)
    {
        game->m_unlockables = {};
        game->m_unlockables.SetU32(UNLOCK_TOKENS, tokens);
        game->m_unlockables.SetU32(UNLOCK_MAZEMASK, arcades);
        game->m_currentLevel = row;
        game->m_currentLevelInfo.m_levelId = ELevelNames(levelId);
        Token()->Collected(0);
    }
    uint32_t Tokens() const { return game->m_unlockables.U32(UNLOCK_TOKENS); }
    uint32_t Arcades() const { return game->m_unlockables.U32(UNLOCK_MAZEMASK); }

    CMazeManager maze;
    CMazeManager* kept = nullptr;   // the game's own
};

TEST_F(ArcadeTokens, ATokenStartsTheBonusMazeAndCountsAsFruitOfKindFive)
{
    auto* cells = new ("File", 0, BALLOC_GAME) CMazeCellArray;
    cells->fEntityClass = NewClass<CECMazeCellArray>();
    SMazeTile tile{{0.0f, 0.0f, 0.0f, 1.0f}, MAZETILE_PATH, -1, 0};
    cells->m_pTiles = &tile;
    cells->m_width = cells->m_height = 1;
    CPropStarwispCollectible* token = Token();
    static_cast<CECStarwispCollectible*>(token->fEntityClass)->fMazeCellArray.node = cells;
    token->PostLoadFixup(level, 0);
    EXPECT_EQ(manager->m_fruitTotals[5], 1);
    static_cast<CECStarwispCollectible*>(token->fEntityClass)->fMazeCellArray.node = cells;
    token->Collected(0);
    EXPECT_EQ(maze.m_pCells, cells);
    EXPECT_EQ(maze.m_mazeType, MAZETYPE_BONUS);
    EXPECT_EQ(maze.m_state, MAZESTATE_LOADING);
    EXPECT_TRUE(game->m_gameFlags & GAMEFLAG_MAZE3D);
    maze.EndMunMaze(1);
    EXPECT_EQ(game->m_gameFlags & GAMEFLAG_MAZE3D, 0u);
    EXPECT_EQ(manager->m_collected[15], 1);
    const std::string use = "play " + std::to_string(bkStringCRC("s_ge_starwisp_use.wav", 0)) + " 255 0";
    bool played = false;
    for (const std::string& call : sounds->calls)
        played = played || call == use;
    EXPECT_TRUE(played) << "through the current character, at 255";
    cells->m_pTiles = nullptr;
    maze.m_pCells = nullptr;
    delete cells;
}

TEST_F(ArcadeTokens, TheLevelsTokenBitsAndArcadeBitFollowItsRowAndId)
{
    struct Case {
        const char* name;
        int row, levelId;
        uint32_t tokens, arcades;
    } cases[] = {
        {"id 3: bit row - 1; arcade 1", 5, 3, 1u << 4, 1u << 1},
        {"id 4 has no arcade: only the token mask", 5, 4, 1u << 4, 0u},
        {"id 7: bit row - 2; arcade 5", 8, 7, 1u << 6, 1u << 5},
        {"id 13: bits row - 3 and row - 2; arcade 12", 15, 13, (1u << 12) | (1u << 13), 1u << 12},
        {"row 2, id 13: row - 3 is no bit", 2, 13, 1u << 0, 1u << 12},
        {"row 37, id 13: shifts of 32 or more set nothing", 37, 13, 0u, 1u << 12},
        {"an id past the table has no arcade", 20, 18, (1u << 17) | (1u << 18), 0u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Take(c.row, c.levelId);
        EXPECT_EQ(Tokens(), c.tokens);
        EXPECT_EQ(Arcades(), c.arcades);
        EXPECT_FALSE(CardUnlocked(54));
        EXPECT_FALSE(CardUnlocked(48));
    }
    EXPECT_EQ(StarwispUnlockOfLevel(-1), -1);
}

TEST_F(ArcadeTokens, FullMasksUnlockCards54And48)
{
    // The last level's token: the mask is 0x1FFF.
    Take(5, 3, 0x1FFFu & ~(1u << 4));
    EXPECT_TRUE(CardUnlocked(54));
    Take(5, 3, 0x3FFFu & ~(1u << 4));
    EXPECT_FALSE(CardUnlocked(54)) << "exactly 0x1FFF";
    // Arcade 1 of id 3 makes 0x3FFFF, above 0x3FFFE; making 0x3FFFE itself is not enough.
    Take(5, 3, 0, 0x3FFFDu);
    EXPECT_TRUE(CardUnlocked(48));
    Take(5, 3, 0, 0x3FFFCu);
    EXPECT_EQ(Arcades(), 0x3FFFEu);
    EXPECT_FALSE(CardUnlocked(48));
}

}   // namespace
