// The level-flow actions on the root game mode: unlocking levels and mazes
// through the console's shift, the card the maze word brings, completing a
// level from rows of the level table, in the last story level and in the
// museum, going back to the last checkpoint, and the starts, panels and
// texts without the managers, screens or HUD they need.
#include <gtest/gtest.h>

#include "FrontEnd/CComponent_Timeline.h"
#include "FrontEnd/CFrontEnd_Manager.h"
#include "FrontEnd/CComponent_CollectorsCards.h"
#include "FrontEnd/CComponent_Museum.h"
#include "Framework/Modes/LevelTable.h"
#include "Framework/ScriptHandlers/fLevelFlowActions.h"
#include "Framework/Managers/CCharacterManager.h"
#include "Framework/Player/CPlayer.h"
#include "Game/Characters/TestPlayableCharacter.h"
#include "Game/Framework/GameTestEnv.h"
#include "Game/Framework/Modes/LevelWorldTestEnv.h"
#include "GameSchema/fScriptBlocks.h"
#include "GameSchema/fScriptHandlers.h"
#include "MiniGames/C2DMazeManager.h"

namespace {

struct LevelFlow : GameModeTest {
    uint32_t Levels() const { return game->m_unlockables.U32(UNLOCK_LEVELMASK); }
    uint32_t Mazes() const { return game->m_unlockables.U32(UNLOCK_MAZEMASK); }
    uint32_t Cards(int word) const { return game->m_unlockables.U32(UNLOCK_CARDS + 4 * word); }
    void ClearMasks()
    {
        game->m_unlockables.SetU32(UNLOCK_LEVELMASK, 0);
        game->m_unlockables.SetU32(UNLOCK_MAZEMASK, 0);
        game->m_unlockables.SetU32(UNLOCK_CARDS, 0);
        game->m_unlockables.SetU32(UNLOCK_CARDS + 4, 0);
    }
    // Runs "LevelComplete" in the row; whether the end-of-level step ran (it clears the new-game flag).
    bool Complete(int row)
    {
        game->m_currentLevel = row;
        game->m_currentLevelInfo = GetCurrentLevelStructAt(uint8_t(row));
        game->m_gameFlags |= GAMEFLAG_NEWGAME;
        CFLevelComplete block;
        LevelComplete(&block);
        return !(game->m_gameFlags & GAMEFLAG_NEWGAME);
    }
};

TEST_F(LevelFlow, UnlockLevelTakesTheLowByteAndShiftsAsTheConsoleDoes)
{
    const struct {
        int32_t level;
        uint32_t levels, mazes;
    } rows[] = {
        {0, 1u, 0},          {16, 1u << 16, 0},    {17, 0, 1u << 1},   {300, 0, 1u << 28},   // 300 is 44
        {48, 0, 0},          {80, 0, 1u},          {47, 0, 1u << 31},  {-256 + 5, 1u << 5, 0},
        {0x1234510, 1u << 16, 0},
    };
    for (const auto& row : rows) {
        ClearMasks();
        CFUnlockLevel block;
        block.fLevelBit = row.level;
        UnlockLevel(&block);
        EXPECT_EQ(Levels(), row.levels) << row.level;
        EXPECT_EQ(Mazes(), row.mazes) << row.level;
        EXPECT_EQ(Cards(1), row.mazes > 0x3FFFEu ? 1u << 16 : 0u) << "card 48 once the maze word passes 0x3FFFE";
    }
}

TEST_F(LevelFlow, TheMazeWordPast0x3FFFEUnlocksCard48)
{
    ClearMasks();
    game->m_unlockables.SetU32(UNLOCK_MAZEMASK, 0x3FFFC);
    SetLevelUnlocked(17);   // bit 1: 0x3FFFE
    EXPECT_EQ(Mazes(), 0x3FFFEu);
    EXPECT_EQ(Cards(1), 0u) << "0x3FFFE unlocks no card";
    SetLevelUnlocked(16 + 0);   // the level word's bit 16, not the maze word
    EXPECT_EQ(Cards(1), 0u);
    SetLevelUnlocked(80);   // bit 0: 0x3FFFF
    EXPECT_EQ(Mazes(), 0x3FFFFu);
    EXPECT_EQ(Cards(1), 1u << 16) << "card 48";
    EXPECT_EQ(Cards(0), 0u);
}

TEST_F(LevelFlow, CollectorCardsUpTo59Unlock)
{
    ClearMasks();
    CFUnlockCollectorsCard block;
    block.fCard = 59;
    UnlockCollectorsCard(&block);
    EXPECT_EQ(Cards(1), 1u << 27);
    block.fCard = 60;
    UnlockCollectorsCard(&block);
    block.fCard = 255;
    UnlockCollectorsCard(&block);
    EXPECT_EQ(Cards(1), 1u << 27);
    EXPECT_EQ(Cards(0), 0u);
}

TEST_F(LevelFlow, CompletingALevelUnlocksTheRowBeforeTheNextSelectableOne)
{
    // Row 1 (id 2): row 2 has id 3, so n stays 2 and level 1 unlocks. Row 2
    // (id 3): row 3 has id 4, so n steps back to 2: level 1 again. Row 3 (id
    // 4): n 4 steps back to 3: level 2. Row 16 is the last story level (id
    // 17): nothing unlocks. From the test levels' heading (row 17, not
    // selectable) n steps back to 17 and on to 18: level 17, the maze word's
    // bit 1. From row 46 only unused rows follow to the table's end: nothing
    // unlocks; nor from the last row or one past the table. The level ends
    // every time.
    ASSERT_EQ(g_levelInfo[16].m_levelId, LEVEL_ANCIENT_TEMPLE);
    const struct {
        int row;
        uint32_t levels, mazes;
    } rows[] = {
        {1, 1u << 1, 0}, {2, 1u << 1, 0}, {3, 1u << 2, 0}, {15, 1u << 14, 0}, {16, 0, 0},
        {17, 0, 1u << 1}, {46, 0, 0},     {47, 0, 0},      {60, 0, 0},
    };
    for (const auto& row : rows) {
        ClearMasks();
        game->m_unlockables.SetU32(0, 0xA5A5A5A5u);
        game->m_unlockables.SetU32(4, 0x5A5A5A5Au);
        EXPECT_TRUE(Complete(row.row)) << "the end-of-level step runs: row " << row.row;
        EXPECT_EQ(Levels(), row.levels) << row.row;
        EXPECT_EQ(Mazes(), row.mazes) << row.row;
        EXPECT_EQ(game->m_unlockables.U32(0), 0xA5A5A5A5u) << "the collected-card bytes stay";
        EXPECT_EQ(game->m_unlockables.U32(4), 0x5A5A5A5Au);
        EXPECT_EQ(game->m_gameState, 0) << "no quit";
    }
}

TEST_F(LevelFlow, TheMuseumAsksForASaveOnlyWithANewCardInAMemoryCardGame)
{
    CComponent_Museum museum;
    CComponent_CollectorsCards cards;
    CFrontEnd_Manager& frontEnd = *game->m_pFrontEndManager;
    frontEnd.m_records[FRONTEND_MUSEUM].component = &museum;
    frontEnd.m_records[FRONTEND_COLLECTORCARDS].component = &cards;
    int museumRow = 0;
    while (g_levelInfo[museumRow].m_levelId != LEVEL_MUSEUM)
        museumRow++;
    const struct {
        uint8_t newCard;
        uint32_t flags;
        bool asks;
    } cases[] = {{1, GAMEFLAG_MEMCARDGAME, true}, {1, 0, false}, {0, GAMEFLAG_MEMCARDGAME, false}, {0, 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.newCard) << " " << c.flags);
        ClearMasks();
        frontEnd.m_records[FRONTEND_MUSEUM].active = 0;
        museum.m_saveQuestion = 0;
        cards.m_newlyCollected = c.newCard;
        game->m_gameState = 0;
        game->m_gameFlags = c.flags;
        Complete(museumRow);
        EXPECT_EQ(bool(game->m_gameFlags & GAMEFLAG_NEWGAME), c.asks) << "no end-of-level step; a quit clears it";
        EXPECT_EQ(frontEnd.IsActive(FRONTEND_MUSEUM), c.asks);
        EXPECT_EQ(museum.m_saveQuestion, c.asks ? 1 : 0);
        EXPECT_EQ(game->m_gameState, c.asks ? 0 : 30) << "quit to the menus";
        EXPECT_EQ(Levels() | Mazes(), 0u);
    }
    // Without the screens the museum quits.
    frontEnd.m_records[FRONTEND_MUSEUM].component = nullptr;
    frontEnd.m_records[FRONTEND_COLLECTORCARDS].component = nullptr;
    game->m_gameState = 0;
    game->m_gameFlags = GAMEFLAG_MEMCARDGAME;
    Complete(museumRow);
    EXPECT_EQ(game->m_gameState, 30);
}

TEST_F(LevelFlow, AResetWaitsForAPendingRequest)
{
    CFResetToLastCheckpoint block;
    game->m_checkpointRequest = CHECKPOINT_SAVE;
    ResetToLastCheckpoint(&block);
    EXPECT_EQ(game->m_checkpointRequest, CHECKPOINT_SAVE);
    game->m_checkpointRequest = CHECKPOINT_NONE;
    ResetToLastCheckpoint(&block);
    EXPECT_EQ(game->m_checkpointRequest, CHECKPOINT_LOADNOHEADER) << "no current character: back to the checkpoint";
}

// A playable character whose death the test decides.
class CDyingCharacter : public CTestPlayableCharacter {
public:
    int IsDead() override { return dead; }
    int dead = 0;
};

using LevelFlowReset = LevelWorldTest;

// A dead hero without a life left has lost the game: a reset must not undo
// it. Any other current character, or a hero alive or with lives, resets.
TEST_F(LevelFlowReset, ADeadHeroWithoutLivesIsNotReset)
{
    CECGulpo heroClass;
    CECDorran ghostClass;
    heroClass.fId = FENTITYCLASSID_GULPO;
    CPlayer player;
    const struct {
        CFEntityClass* entityClass;
        int dead, lives;
        bool resets;
    } rows[] = {{&heroClass, 1, 0, false}, {&heroClass, 1, 2, true}, {&heroClass, 0, 0, true},
                {&ghostClass, 1, 0, true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.dead << " " << row.lives << " " << row.entityClass->fId);
        CDyingCharacter character;
        character.fEntityClass = row.entityClass;
        character.m_pPlayer = &player;
        character.dead = row.dead;
        player.Lives(row.lives);
        level->m_pCharacterManager->m_pCurrentCharacter = &character;
        game->m_checkpointRequest = CHECKPOINT_NONE;
        CFResetToLastCheckpoint block;
        ResetToLastCheckpoint(&block);
        EXPECT_EQ(game->m_checkpointRequest, row.resets ? CHECKPOINT_LOADNOHEADER : CHECKPOINT_NONE);
        level->m_pCharacterManager->m_pCurrentCharacter = nullptr;
        character.m_pPlayer = nullptr;
        character.fEntityClass = nullptr;
    }
}

TEST_F(LevelFlow, StartsPanelsAndTextsWithoutWhatTheyNeedDoNothing)
{
    CFStartClassicMaze maze;
    StartClassicMaze(&maze);
    C2DMazeManager classic;
    C2DMazeManager::ms_pMazeManager = &classic;
    StartClassicMaze(&maze);   // a manager outside a world has no camera or view to take
    C2DMazeManager::ms_pMazeManager = nullptr;
    EXPECT_EQ(classic.m_state, MAZE2D_IDLE);

    CFStartMazeLevel level;
    level.fMazeType = 1;
    StartMazeLevel(&level);   // no cell array
    CFStartRaceManager race;
    StartRaceManager(&race);
    CFStartMekkoTargetManager targets;
    StartMekkoTargetManager(&targets);

    // No screens in the manager's table: the panels start nothing.
    CFStartCardPanel cardPanel;
    StartCardPanel(&cardPanel);
    CFStartTimelinePanel timeline;
    StartTimelinePanel(&timeline);
    EXPECT_FALSE(game->m_pFrontEndManager->IsActive(FRONTEND_COLLECTORCARDS));
    // No HUD, then no front-end manager: the texts show nowhere.
    CFStartHintPanel hint;
    hint.fText = 0x1234;
    hint.fTime = 3.0f;
    StartHintPanel(&hint);
    CFStartVudorChat chat;
    StartVudorChat(&chat);
    CFrontEnd_Manager* frontEnd = game->m_pFrontEndManager;
    game->m_pFrontEndManager = nullptr;
    StartCardPanel(&cardPanel);
    StartHintPanel(&hint);
    game->m_pFrontEndManager = frontEnd;
    CFSetBriefingTaskState briefing;
    SetBriefingTaskState(&briefing);
}

TEST_F(LevelFlow, TheCardAndTimelinePanelsOpenTheirScreens)
{
    CComponent_CollectorsCards cards;
    CComponent_Timeline timeline;
    CFrontEnd_Manager& frontEnd = *game->m_pFrontEndManager;
    frontEnd.m_records[FRONTEND_COLLECTORCARDS].component = &cards;
    frontEnd.m_records[FRONTEND_TIMELINE].component = &timeline;
    CFStartCardPanel cardPanel;
    StartCardPanel(&cardPanel);
    EXPECT_TRUE(frontEnd.IsActive(FRONTEND_COLLECTORCARDS));
    EXPECT_FALSE(frontEnd.IsActive(FRONTEND_TIMELINE));
    CFStartTimelinePanel timelinePanel;
    StartTimelinePanel(&timelinePanel);
    EXPECT_TRUE(frontEnd.IsActive(FRONTEND_TIMELINE));
    frontEnd.m_records[FRONTEND_COLLECTORCARDS].component = nullptr;
    frontEnd.m_records[FRONTEND_TIMELINE].component = nullptr;
}

}   // namespace
