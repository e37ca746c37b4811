// The game-state conditions as tables, each with and without what it reads:
// the level world and the loading screen, the current camera, the
// conversation, cutscene and maze managers, the status screen and the
// target manager.
#include <gtest/gtest.h>

#include "Cameras/CCamera.h"
#include "Dialogue/CCutsceneLocator.h"
#include "Dialogue/CCutsceneManager.h"
#include "Dialogue/CConversationManager.h"
#include "Framework/Nodes/CMekkoTargetManager.h"
#include "Framework/Modes/CLoadingScreen.h"
#include "Game/Framework/ScriptHandlers/ScriptHandlerTestEnv.h"
#include "GameSchema/fScriptBlocks.h"
#include "GameSchema/fScriptHandlers.h"
#include "MiniGames/CMazeManager.h"

namespace {

using GameStateConditions = ScriptHandlerTest;

// Runs the check with the pointer set to null, then puts it back.
template <class T, class Check>
void Without(T*& pointer, Check check)
{
    // The pointer is taken by reference, so the game's own member is cleared and the handler under
    // test sees null. The object it pointed to is not freed, only out of reach until the last line
    // puts it back, which needs the check to return normally.
    T* kept = pointer;
    pointer = nullptr;
    check();
    pointer = kept;
}

TEST_F(GameStateConditions, TheLevelIsLoadedOnceItsWorldIsAndTheLoadingScreenIsAbsentOrIdle)
{
    struct Case {
        int32_t loaded;
        int32_t screen;   // -1: no loading screen
        unsigned int answer;
    };
    // Only the value 1 counts as loaded: 2 with an idle screen answers 0. A screen that is running
    // or fading in holds the answer at 0, while having no screen at all is as good as an idle one.
    const Case cases[] = {
        {1, LOADINGSCREEN_IDLE, 1}, {1, LOADINGSCREEN_RUNNING, 0}, {1, LOADINGSCREEN_FADEIN, 0},
        {0, LOADINGSCREEN_IDLE, 0}, {2, LOADINGSCREEN_IDLE, 0},    {1, -1, 1},
        {0, -1, 0},
    };
    CFIsLevelLoaded block;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.loaded) + ", screen " + std::to_string(c.screen));
        level->m_loaded = c.loaded;
        if (c.screen < 0) {
            Without(game->m_pLoadingScreen, [&] { EXPECT_EQ(IsLevelLoaded(&block), c.answer); });
        } else {
            game->m_pLoadingScreen->m_state = c.screen;
            EXPECT_EQ(IsLevelLoaded(&block), c.answer);
        }
    }
    // Both other inputs are set to the values that answer 1, so the 0 expected next can come only
    // from the missing level world.
    game->m_pLoadingScreen->m_state = LOADINGSCREEN_IDLE;
    level->m_loaded = 1;
    Without(game->m_pLevelWorld, [&] { EXPECT_EQ(IsLevelLoaded(&block), 0u) << "no level world"; });
}

TEST_F(GameStateConditions, TheFollowCamIsAGameCameraOfTheHintCamerasKind)
{
    CFIsCurrentCamFollowCam block;
    fCurrentCamera = nullptr;
    EXPECT_EQ(IsCurrentCamFollowCam(&block), 0u) << "no camera";
    // The engine camera carries the hint value in fCameraType, while the game cameras below carry
    // theirs in m_kind. It must answer 0 even so, which shows the class is checked and not just a
    // number.
    CFCamera plain("CFCamera", FCAMERA_DEFAULTFLAGS);
    plain.fCameraType = CAMERAKIND_HINT;
    fCurrentCamera = &plain;
    EXPECT_EQ(IsCurrentCamFollowCam(&block), 0u) << "an engine camera is no game camera, whatever its type";
    CCamera follow("CCamera", nullptr, FCAMERA_DEFAULTFLAGS);
    // Despite the condition's name, a camera of kind CAMERAKIND_FOLLOW answers 0, and
    // CAMERAKIND_HINT is the kind that answers 1.
    follow.m_kind = CAMERAKIND_FOLLOW;
    fCurrentCamera = &follow;
    EXPECT_EQ(IsCurrentCamFollowCam(&block), 0u);
    CCamera hint("CCamera", nullptr, FCAMERA_DEFAULTFLAGS);
    hint.m_kind = CAMERAKIND_HINT;
    fCurrentCamera = &hint;
    EXPECT_EQ(IsCurrentCamFollowCam(&block), 1u);
    // The global has pointed at cameras local to this test, so it is cleared before they are
    // destroyed.
    fCurrentCamera = nullptr;
}

TEST_F(GameStateConditions, ConversationsByTheirStateWordAndCrc)
{
    struct Case {
        // The two states are separate bits: with both set, both conditions answer 1. The last row,
        // 0x7EFFFFFF, sets every bit but 31 and 24 and both answer 0, so the other bits do not
        // count.
        uint32_t state;
        uint32_t asked;
        unsigned int playing, finished;
    };
    // The manager's conversation is 0x1111, playing or just finished.
    const Case cases[] = {
        {CONVERSATION_PLAYING, 0, 1, 0},
        {CONVERSATION_PLAYING, 0x1111, 1, 0},
        {CONVERSATION_PLAYING, 0x2222, 0, 0},
        {CONVERSATION_JUSTFINISHED, 0, 0, 1},
        {CONVERSATION_JUSTFINISHED, 0x1111, 0, 1},
        {CONVERSATION_JUSTFINISHED, 0x2222, 0, 0},
        {CONVERSATION_PLAYING | CONVERSATION_JUSTFINISHED, 0, 1, 1},
        {0x7EFFFFFF, 0, 0, 0},
    };
    CConversationManager* manager = game->m_pConversationManager;
    // An asked CRC of 0 stands for whichever conversation the manager holds. Otherwise it must
    // match: 0x1111 gets the state's answer, and 0x2222 gets 0 from both conditions even while the
    // state bit is set.
    manager->m_conversationCRC = 0x1111;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.state) + ", asked " + std::to_string(c.asked));
        manager->m_flags = c.state;
        CFIsConversationPlaying playing;
        CFHasConversationJustFinished finished;
        playing.fConversationTable = finished.fConversationTable = 0xDEADBEEF;   // not read
        playing.fConversation = finished.fConversation = c.asked;
        EXPECT_EQ(IsConversationPlaying(&playing), c.playing);
        EXPECT_EQ(HasConversationJustFinished(&finished), c.finished);
        Without(game->m_pConversationManager, [&] {
            EXPECT_EQ(IsConversationPlaying(&playing), 0u);
            EXPECT_EQ(HasConversationJustFinished(&finished), 0u);
        });
    }
    manager->m_flags = 0;
}

TEST_F(GameStateConditions, ACutsceneIsFinishedWhenItsIdIsCurrentAndTheManagerIdleOrDoneOrItsLocatorIsMissing)
{
    auto* locator = Get<CCutsceneLocator>("Locator");
    ASSERT_NE(locator, nullptr);
    // The block names the locator, and the condition compares this id with the manager's current
    // one.
    locator->m_id = 4;
    struct Case {
        int32_t current, state;
        unsigned int answer;
    };
    // With id 4 current, states 0 and 9 answer 1 and state 3 answers 0. With 5 or -1 current the
    // answer is 0 even in a state that would count as finished.
    const Case cases[] = {{4, 0, 1}, {4, 9, 1}, {4, 3, 0}, {5, 0, 0}, {5, 9, 0}, {-1, 0, 0}};
    CFIsCutsceneFinished block;
    block.fLocator = Ref("Locator");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.current) + " in state " + std::to_string(c.state));
        game->m_pCutsceneManager->m_currentID = c.current;
        game->m_pCutsceneManager->m_state = c.state;
        EXPECT_EQ(IsCutsceneFinished(&block), c.answer);
    }
    Without(game->m_pCutsceneManager, [&] { EXPECT_EQ(IsCutsceneFinished(&block), 0u); });
    // The manager still holds the last row, current -1 in state 0, which answered 0 for the
    // locator that exists. The 1 here therefore comes from the locator not being found.
    block.fLocator = Ref("NoSuchLocator");
    EXPECT_EQ(IsCutsceneFinished(&block), 1u) << "a missing locator has finished";
}

TEST_F(GameStateConditions, ABriefingTaskIsInStateZeroOnly)
{
    // The task makes no difference to the answer. The largest unsigned value is included so that a
    // state of -1 is not taken for 0.
    for (uint32_t state : {0u, 1u, 2u, 0xFFFFFFFFu}) {
        for (uint32_t task : {0u, 0x1234u}) {
            CFIsBriefingTaskInState block;
            block.fTask = task;
            block.fState = state;
            EXPECT_EQ(IsBriefingTaskInState(&block), state == 0 ? 1u : 0u) << state << " " << task;
        }
    }
}

TEST_F(GameStateConditions, TheMazeAndTheTargetGameByTheirWords)
{
    CFHasSyphonMazeBeenWon won;
    CFIsSyphonMazeRunning running;
    CMazeManager* maze = game->m_pMazeManager;
    // Any nonzero word counts, and the answer is brought to 1, so -2 answers 1 and not -2. All six
    // pairs of words are tried to show that neither condition reads the other's.
    for (int32_t wonWord : {0, 1, -2}) {
        for (int32_t runningWord : {0, 1}) {
            maze->m_won = wonWord;
            maze->m_running = runningWord;
            EXPECT_EQ(HasSyphonMazeBeenWon(&won), wonWord ? 1u : 0u);
            EXPECT_EQ(IsSyphonMazeRunning(&running), runningWord ? 1u : 0u);
            Without(game->m_pMazeManager, [&] {
                EXPECT_EQ(HasSyphonMazeBeenWon(&won), 0u);
                EXPECT_EQ(IsSyphonMazeRunning(&running), 0u);
            });
        }
    }
    // Unlike the maze, which is reached through the game, this manager is a node found through the
    // block's reference.
    auto* targets = Get<CMekkoTargetManager>("Targets");
    ASSERT_NE(targets, nullptr);
    CFHasMekkoTargetManagerBeenWon block;
    block.fTargetManager = Ref("Targets");
    EXPECT_EQ(HasMekkoTargetManagerBeenWon(&block), 0u);
    targets->m_won = 1;
    EXPECT_EQ(HasMekkoTargetManagerBeenWon(&block), 1u);
    // Targets is still marked as won here, so the 0 shows that a name not found does not fall back
    // on another manager.
    block.fTargetManager = Ref("NoSuchManager");
    EXPECT_EQ(HasMekkoTargetManagerBeenWon(&block), 0u);
}

}   // namespace
