// The playable-character base: breathe, walk and run by the stick, combo
// scores (capped at 127, types past the table scoring nothing), recoil,
// one restart per death drop, the hero only when the node is one, the
// checkpoint record, the blend table against powf and the one prompt a frame.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "Cameras/FP_CCameraLookAtInfo.h"
#include "Characters/CPropGulpo.h"
#include "FrontEnd/CComponent_Hud.h"
#include "Framework/Managers/CCharacterManager.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Nodes/CTriggerBoxes.h"
#include "Framework/Player/CControllers.h"
#include "Framework/Util/Homers.h"
#include "Game/Characters/TestPlayableCharacter.h"
#include "Game/Framework/GameTestEnv.h"
#include "Game/FrontEnd/HudPopUps.h"
#include "Dialogue/CPropNPC.h"
#include "Props/PromptProps.h"
#include "MiniGames/CMazeCellArray.h"
#include "MiniGames/CMazeManager.h"
#include "bInput/bInput.h"
#include "bKernel/bString.h"
#include "feCore/CFSystem.h"
#include "frRuntime/CFEntityClass.h"
#include "GameSchema/fEntityClasses.h"

namespace {

// Fixture for the tests below: one test character with its states made, the current one of its own
// manager, reading a pad that the tests write directly. A HUD is left to the tests that need one,
// so code run without it meets a null m_pHud.
struct PlayableBase : GameModeTest {
    void SetUp() override
    {
        GameModeTest::SetUp();
        // CoveredFraction reads its powers from these tables, so they are filled before a test can
        // ask for a blend.
        InitPowLookUpTables();
        hero = new ("File", 0, BALLOC_GAME) CTestPlayableCharacter;
        hero->InitNode();
        hero->GetSafeTransform();
        hero->MakeStates();
        manager = new ("File", 0, BALLOC_GAME) CCharacterManager;
        manager->AddToList(hero);
        // The static attack events are given no character and Update reads the pad just for the
        // current one, so without this line both would pass the hero by.
        manager->SetCurrentCharacter(hero);
        controllers = new ("File", 0, BALLOC_GAME) CControllers;
        hero->m_pController = controllers;
    }
    void TearDown() override
    {
        delete controllers;
        delete manager;
        delete hero;
        // Made by single tests, so often null here, which delete accepts. The pointer is cleared
        // before the base's TearDown runs on the game mode.
        delete game->m_pHud;
        game->m_pHud = nullptr;
        GameModeTest::TearDown();
    }
    // Sets only how far the stick is pushed, not where to; the value stays until the next call.
    void Stick(float magnitude) { controllers->m_controller.fSticks[0].strength = magnitude; }
    CState* Current() const { return hero->m_pStateManager->CurrentState(); }

    CTestPlayableCharacter* hero = nullptr;
    CCharacterManager* manager = nullptr;
    CControllers* controllers = nullptr;
};

// Both comparisons are strict on either side, so a stick exactly on a threshold keeps the state he
// is in: 0.95 leaves a walk a walk and a run a run, and 0.3 holds both breathe and walk. A run at
// 0.3 drops only to the walk, since breathe needs less than 0.3.
TEST_F(PlayableBase, BreatheWalkAndRunFollowTheStickWithBothThresholdsExact)
{
    const struct {
        const char* from;
        float stick;
        const char* to;   // null: no request
    } cases[] = {
        {"breathe", 0.5f, "walk"}, {"breathe", 0.96f, "run"}, {"breathe", 0.3f, nullptr}, {"breathe", 0.95f, "walk"},
        {"walk", 0.95f, nullptr},  {"walk", 0.3f, nullptr},   {"walk", 0.29f, "breathe"}, {"walk", 0.96f, "run"},
        {"run", 0.95f, nullptr},   {"run", 0.3f, "walk"},     {"run", 0.2f, "breathe"},   {"run", 0.5f, "walk"},
    };
    // Any name but the first two gives the run state, so a misspelt row would test the run.
    auto state = [&](const char* name) -> CState* {
        return !std::strcmp(name, "breathe") ? hero->m_pBreatheState
               : !std::strcmp(name, "walk")  ? hero->m_pWalkState
                                             : hero->m_pRunState;
    };
    for (const auto& c : cases) {
        // Each row enters its state with the stick centred, so the push left by the row before
        // plays no part in the entry.
        Stick(0.0f);
        hero->Enter(state(c.from));
        // A row that expects no request would also pass if the start state had never been entered,
        // so that is checked first.
        ASSERT_EQ(Current(), state(c.from)) << c.from;
        Stick(c.stick);
        // The return value tells whether a change was asked for. The new state is current as soon
        // as the call returns, with no frame run between.
        EXPECT_EQ(hero->CheckBreatheWalkRun(), c.to ? 1 : 0) << c.from << " at " << c.stick;
        EXPECT_EQ(Current(), c.to ? state(c.to) : state(c.from)) << c.from << " at " << c.stick;
    }
    Stick(0.0f);
    hero->Enter(hero->m_pLandingState);
    ASSERT_EQ(Current(), hero->m_pLandingState);
    Stick(1.0f);
    EXPECT_EQ(hero->CheckBreatheWalkRun(), 0) << "any other state: nothing";
}

// The same push of 0.5 that starts a walk in the table above is refused while the wobble is 0.5;
// only the step to the walk looks at it.
TEST_F(PlayableBase, ABreatheWobbleHoldsTheWalkBack)
{
    hero->Enter(hero->m_pBreatheState);
    static_cast<CPlayerStateBreathe*>(hero->m_pBreatheState)->m_wobble = 0.5f;
    Stick(0.5f);
    EXPECT_EQ(hero->CheckBreatheWalkRun(), 0);
    Stick(0.99f);
    EXPECT_EQ(hero->CheckBreatheWalkRun(), 1) << "the run is not held back";
}

// Each score is the type's points times the combo count after this enemy is counted: 100 x 1, then
// 400 x 2 = 800, which makes 900 in all.
TEST_F(PlayableBase, TwoEnemiesScoreOnceThenTwiceAndTheSecondShowsTheCombo)
{
    game->m_pHud = new ("File", 0, BALLOC_GAME) CComponent_Hud;
    // Declared after the HUD is made and destroyed at the end of the test body, so it is gone
    // before TearDown deletes the HUD.
    const HudStringNodes nodes(game->m_pHud);
    float at[4] = {0, 0, 0, 1};
    hero->AddEnemyScoreType(5, at);   // 100 points
    EXPECT_EQ(game->m_player.Score(), 100);
    EXPECT_EQ(game->m_player.GameScore(), 100);
    EXPECT_EQ(game->m_pHud->m_comboTimer, 0.0f) << "a single enemy shows no combo";
    EXPECT_EQ(game->m_pHud->m_chainTimer, 5.0f) << "a chain started";
    EXPECT_EQ(hero->m_lastEnemyType, 5);
    // Moved off its starting value of 5, so that a restart of the chain by the second enemy would
    // show.
    game->m_pHud->m_chainTimer = 2.0f;
    hero->AddEnemyScoreType(8, at);   // 400 points, x 2
    EXPECT_EQ(game->m_player.Score(), 900);
    EXPECT_EQ(game->m_pHud->m_comboTimer, 3.0f);
    EXPECT_EQ(HudTextOf(game->m_pHud->m_pComboNode).substr(7), u"2 ");
    EXPECT_EQ(game->m_pHud->m_chainTimer, 2.0f) << "the running chain is not extended";
    EXPECT_EQ(HudStringsInFlight(game->m_pHud), 2);
    // The floating string shows the points after the multiplication, not the type's own 400.
    EXPECT_EQ(HudLatestString(game->m_pHud), u"800");
    hero->ResetEnemyScore();
    EXPECT_EQ(hero->m_comboCount, 0);
    EXPECT_EQ(hero->m_lastEnemyType, ENEMYTYPE_NONE);
}

// Covers types with no points of their own as well as numbers outside the table on both sides, 99
// and -1. They must leave the count and the last type alone too, or a worthless enemy would raise
// the factor for the next one.
TEST_F(PlayableBase, TypesWithoutPointsChangeNothing)
{
    game->m_pHud = new ("File", 0, BALLOC_GAME) CComponent_Hud;
    const HudStringNodes nodes(game->m_pHud);
    for (int type : {1, 13, 23, 24, 99, -1}) {
        hero->AddEnemyScoreType(type, nullptr);
        EXPECT_EQ(game->m_player.Score(), 0) << type;
        EXPECT_EQ(hero->m_comboCount, 0) << type;
        EXPECT_EQ(hero->m_lastEnemyType, ENEMYTYPE_NONE) << type;
    }
    EXPECT_EQ(HudStringsInFlight(game->m_pHud), 0);
}

// Past the cap an enemy still scores, at the factor 127. The first 127 give 50 x 8128 = 406400 and
// the last three 19050, together 425450. It runs with no HUD and a null position, so scoring may
// depend on neither.
TEST_F(PlayableBase, TheComboCountStopsAt127InsteadOfTakingPointsAway)
{
    for (int i = 0; i < 130; i++)
        hero->AddEnemyScoreType(0, nullptr);   // 50 points each
    EXPECT_EQ(hero->m_comboCount, 127);
    // 50 x (1 + ... + 127) + 3 x 50 x 127.
    EXPECT_EQ(game->m_player.Score(), 50 * (127 * 128 / 2) + 3 * 50 * 127);
}

TEST_F(PlayableBase, ARecoilNeedsALivePlayerAndRefusesASecondRecoil)
{
    // A quaternion of length 2, so that the normalising shows: its last part must come out as 1,
    // in the state and in the caller's own record.
    SRecoilInfo info = {{0, 0, 0, 2}, 3.0f, 4.0f, 1};
    hero->Enter(hero->m_pBreatheState);
    hero->Recoil(&info);
    EXPECT_EQ(Current(), hero->m_pBreatheState) << "no player record";
    hero->m_pPlayer = &game->m_player;
    game->m_player.m_health = -1;
    hero->Recoil(&info);
    EXPECT_EQ(Current(), hero->m_pBreatheState) << "health below 0";
    // Zero still counts as alive for a recoil; only a health below 0 refuses it.
    game->m_player.m_health = 0;
    hero->Recoil(&info);
    ASSERT_EQ(Current(), hero->m_pRecoilState);
    auto* recoil = static_cast<CPlayerStateRecoil*>(hero->m_pRecoilState);
    EXPECT_FLOAT_EQ(recoil->m_targetOrientation[3], 1.0f) << "normalised in place";
    EXPECT_FLOAT_EQ(info.orientation[3], 1.0f);
    EXPECT_EQ(recoil->m_speed, 3.0f);
    // A marker: entering the state again would start its time afresh, so a 5 left standing shows
    // that the second call never reached it.
    recoil->m_time = 5.0f;
    hero->Recoil(&info);
    EXPECT_EQ(recoil->m_time, 5.0f) << "the second recoil is refused: the first goes on";
}

// Entering with null must not read a description. The speed stays what the state held before, here
// the 0 it was made with, while the recoil's properties are still selected.
TEST_F(PlayableBase, ARecoilEnteredWithoutItsDescriptionKeepsTheLastOne)
{
    auto* recoil = static_cast<CPlayerStateRecoil*>(hero->m_pRecoilState);
    hero->Enter(hero->m_pRecoilState, nullptr);
    EXPECT_EQ(recoil->m_speed, 0.0f) << "zeros at first";
    EXPECT_EQ(hero->m_pCurrentProperties, &hero->m_pStateProperties[PLAYERSLOT_RECOIL]);
}

// The started flag, not the request alone, limits the restart to one. It is set only when the
// request is really made, so a drop held back by another request can try again on a later frame.
TEST_F(PlayableBase, TheDeathDropStartsOneRestartHoweverOftenItRuns)
{
    game->m_pHud = new ("File", 0, BALLOC_GAME) CComponent_Hud;
    game->m_pHud->m_countdownActive = 1;   // the HUD's reset ends the countdown
    for (int i = 0; i < 5; i++)
        hero->DeathDrop();
    EXPECT_EQ(game->m_checkpointRequest, CHECKPOINT_LOADNOHEADER);
    EXPECT_EQ(hero->m_deathDropStarted, 1);
    EXPECT_EQ(game->m_pHud->m_countdownActive, 0) << "the HUD was reset";
    // A pending request of another kind holds it back; game over stops it.
    hero->m_deathDropStarted = 0;
    game->m_checkpointRequest = CHECKPOINT_SAVE;
    hero->DeathDrop();
    EXPECT_EQ(game->m_checkpointRequest, CHECKPOINT_SAVE);
    EXPECT_EQ(hero->m_deathDropStarted, 0);
    game->m_checkpointRequest = CHECKPOINT_NONE;
    // Health below 0 with no lives left is game over. The flag and the request are both clear at
    // this point, so nothing else can be what stops the restart.
    game->m_player.m_health = -1;
    game->m_player.m_lives = 0;
    hero->DeathDrop();
    EXPECT_EQ(game->m_checkpointRequest, CHECKPOINT_NONE) << "game over";
}

// Save, load and save again must give the same bytes. The load must also move the cursor exactly
// as far as the save did, or whatever is read after this record would start at the wrong place.
TEST_F(PlayableBase, ACheckpointReadsBackTheBaseRecordAndClearsTheDeathDrop)
{
    char buffer[256] = {};
    char* cursor = buffer;
    hero->fFlags |= FWORLDNODE_SHOWN;
    ASSERT_EQ(hero->SaveNode(&cursor), 1);
    const long size = cursor - buffer;
    char copy[256];
    // Kept aside because the second save writes over the same buffer.
    std::memcpy(copy, buffer, sizeof copy);
    hero->m_deathDropStarted = 1;
    cursor = buffer;
    hero->LoadNode(&cursor);
    EXPECT_EQ(cursor - buffer, size) << "only the base's record";
    EXPECT_EQ(hero->m_deathDropStarted, 0);
    cursor = buffer;
    hero->SaveNode(&cursor);
    EXPECT_EQ(std::memcmp(buffer, copy, size_t(size)), 0) << "byte for byte";
}

// Put at a spot while the game holds him (a conversation or a cutscene), the
// character is placed: his look-at target tells the camera the jump was no
// movement. The snap that ends one of his own moves, in play, is movement.
TEST_F(PlayableBase, APlacementWhileHeldIsMarkedForTheCameraAndAnOwnSnapIsNot)
{
    hero->m_pLookAtInfo = new ("File", 0, BALLOC_GAME) FP_CCameraLookAtInfo(nullptr);
    // The jump in play comes first, while the mark is still 0; the test itself never clears it.
    hero->Teleport();
    EXPECT_EQ(hero->m_pLookAtInfo->m_placed, 0) << "in play";
    hero->EnterCutScene(nullptr, nullptr, 1);
    hero->Teleport();
    EXPECT_EQ(hero->m_pLookAtInfo->m_placed, 1) << "held";
    hero->ExitCutScene(nullptr);
}

// The events get a null argument and find their character through the manager. The second
// character is never added to it, so it must stay unmarked.
TEST_F(PlayableBase, TheAttackEventsMarkOnlyTheCurrentCharacter)
{
    CTestPlayableCharacter other;
    CPropPlayableCharacter::EventAttackStart(nullptr);
    EXPECT_EQ(hero->m_attackActive, 1);
    EXPECT_EQ(other.m_attackActive, 0);
    CPropPlayableCharacter::EventAttackEnd(nullptr);
    EXPECT_EQ(hero->m_attackActive, 0);
}

// Two things are needed together: the node must be the hero's own type and its entity class must
// carry the hero's id. Each is tried alone before both.
TEST_F(PlayableBase, TheHeroIsTheHerosNodeNotAnyNodeOfTheHerosClass)
{
    CFEntityClass heroClass;
    heroClass.fId = FENTITYCLASSID_GULPO;
    hero->fEntityClass = &heroClass;
    EXPECT_FALSE(hero->IsHero()) << "a test character carrying the hero's class";
    CPropGulpo gulpo;
    EXPECT_FALSE(gulpo.IsHero()) << "the hero's node without the class";
    gulpo.fEntityClass = &heroClass;
    EXPECT_TRUE(gulpo.IsHero());
    // The class is a local of this test while the hero lives on until TearDown, so his pointer to
    // it is cleared before it goes.
    gulpo.fEntityClass = nullptr;
    hero->fEntityClass = nullptr;
}

TEST_F(PlayableBase, TheBlendFractionFollowsPowfWithinTheTablesPrecision)
{
    // By hand: k 0.16 and d 1 read column 210 (0.84 x 250) of row 2 (int(0.85 / 0.3)), whose
    // power is 0.9: 1 - 0.84^0.9 = 1 - 0.854774.
    EXPECT_NEAR(CoveredFraction(0.16f, 1.0f), 1.0f - 0.854774f, 1e-5f);
    // d 6.2 is past the last row (int(6.05 / 0.3) = 20): powf, 1 - 0.84^6.2 = 1 - 0.339259.
    EXPECT_NEAR(CoveredFraction(0.16f, 6.2f), 1.0f - 0.339259f, 1e-5f);
    // Within the table: powf of the row's exponent, within the column's step.
    for (float d : {0.5f, 1.0f, 2.0f, 3.0f, 6.0f})
        for (float k : {0.0f, 0.16f, 0.26f, 0.5f, 0.95f, 1.0f}) {
            // A row serves the distances around its exponent, a multiple of 0.3: d 0.5 gives
            // int(0.35 / 0.3) = 1 and so 0.6, d 2 gives row 6 and 2.1. The expected power uses
            // that exponent, not d itself.
            const float exponent = 0.3f * float(int((d - 0.15f) / 0.3f) + 1);
            // A column is 1/250 = 0.004 wide and the steepest curve, the power 6 near 1, has a
            // slope of 6, so being one column off costs up to 0.024.
            EXPECT_NEAR(1.0f - CoveredFraction(k, d), std::pow(1.0f - k, exponent), 0.03f) << k << " " << d;
        }
    // The base is 1 - 1.5 = -0.5, for which the table has no column. A power of exactly 1 keeps
    // the result a number, 1.5; a fractional power of a negative base would give NaN.
    EXPECT_EQ(CoveredFraction(1.5f, 1.0f), 1.0f - std::pow(-0.5f, 1.0f)) << "k outside 0..1: powf";
}

// The update's prompts: the first pending one is served, the others wait.
struct PlayablePrompts : PlayableBase {
    void SetUp() override
    {
        PlayableBase::SetUp();
        game->m_gameFlags |= GAMEFLAG_INGAMEMENUS;
        game->m_pMazeManager = new ("File", 0, BALLOC_GAME) CMazeManager;
        box = new ("File", 0, BALLOC_GAME) CPromptAndTriggerBox;
        npc = new ("File", 0, BALLOC_GAME) CPropNPC;   // without a task: it starts no conversation
        // Both clocks are set to the same frame, one sixtieth of a second, since the tests call
        // Update without a system that advances them.
        CFSystem::deltaT60ths = 1.0f;
        CFSystem::deltaTSeconds = 1.0f / 60.0f;
    }
    void TearDown() override
    {
        delete npc;
        delete box;
        delete game->m_pMazeManager;
        game->m_pMazeManager = nullptr;
        PlayableBase::TearDown();
    }
    // The press is written into the channel and stays until Cross(0), so a single Cross(1) answers
    // the prompts of several updates in a row.
    void Cross(int pressed)
    {
        if (_TBIInputChannel* cross = controllers->m_controller.fChannels[CONTROLLERCHANNEL_BUTTONBOTTOM])
            cross->pressed = pressed;
    }
    // Makes all three prompts pending at once, without walking into their triggers. The talk is
    // pending by its pointer alone; the maze and the box each have a flag beside theirs.
    void OfferAll()
    {
        hero->m_pTalkNPC = npc;
        hero->m_mazeEntryPending = 1;
        hero->m_pMazeEntry = &entry;
        hero->m_promptPending = 1;
        hero->m_pPromptBox = box;
    }

    CPropNPC* npc = nullptr;
    CPropSyphonControlPoint entry;
    CPromptAndTriggerBox* box = nullptr;
};

// Three updates serve three prompts: the talk, then the maze, both with the button down, then the
// box with it up. A served prompt is cleared whether answered or not, so an ignored one cannot
// come back later by itself.
TEST_F(PlayablePrompts, OnePromptAFrameInItsOrderAndUnansweredOnesAreDropped)
{
    hero->Enter(hero->m_pBreatheState);
    CMazeCellArray cells;
    auto* mazeClass = new ("File", 0, BALLOC_GAME) CECMazeCellArray;
    mazeClass->InitEntityClass();
    cells.fEntityClass = mazeClass;
    SMazeTile tile{{0.0f, 0.0f, 0.0f, 1.0f}, MAZETILE_PATH, -1, 0};
    // Borrowed from the stack, and the tile is destroyed before the array that points to it, so
    // the pointer is taken back once the maze has ended.
    cells.m_pTiles = &tile;
    cells.m_width = cells.m_height = 1;
    auto* syphonClass = new ("File", 0, BALLOC_GAME) CECSyphonControl;
    syphonClass->InitEntityClass();
    syphonClass->fNode2.node = &cells;
    // The value that must arrive as the manager's maze type, which proves that the maze was
    // started from this entry's class.
    syphonClass->fValue1 = 3;
    entry.fEntityClass = syphonClass;
    OfferAll();
    Cross(1);
    hero->Update();
    EXPECT_EQ(hero->m_pTalkNPC, nullptr) << "the talk first";
    EXPECT_EQ(hero->m_mazeEntryPending, 1) << "the maze waits";
    EXPECT_EQ(hero->m_promptPending, 1);
    hero->Update();
    EXPECT_EQ(game->m_pMazeManager->m_mazeType, 3) << "then the maze";
    game->m_pMazeManager->EndMunMaze(1);
    cells.m_pTiles = nullptr;
    EXPECT_EQ(hero->m_promptPending, 1);
    Cross(0);
    hero->Update();
    EXPECT_EQ(hero->m_promptPending, 0) << "not answered: dropped, not deferred";
    EXPECT_EQ(hero->m_pPromptBox, nullptr);
}

// Three ways for the talk to stay pending though the button is down: he is not the current
// character, he is not current but is always updated, and he is current with his state machine
// held.
TEST_F(PlayablePrompts, AnotherCharacterOrAHeldMachineReadsNoPad)
{
    CTestPlayableCharacter other;
    other.MakeStates();
    manager->AddToList(&other);
    manager->SetCurrentCharacter(&other);
    hero->m_pTalkNPC = npc;
    Cross(1);
    hero->Update();
    EXPECT_EQ(hero->m_pTalkNPC, npc) << "not the current one: only the state machine";
    hero->m_alwaysUpdate = 1;
    // A leftover direction, which the update must clear, or a character without the pad would keep
    // walking the way he was last pushed.
    hero->m_stickDirection[0] = 0.5f;
    hero->Update();
    EXPECT_EQ(hero->m_stickDirection[0], 0.0f) << "moved but without the stick";
    EXPECT_EQ(hero->m_pTalkNPC, npc);
    // The hero is made current before the other one leaves the list. That one is a local and the
    // manager outlives it, so the manager may not keep a pointer to it.
    manager->SetCurrentCharacter(hero);
    manager->RemoveFromList(&other);
    hero->m_stateMachineHeld = 1;
    hero->Update();
    EXPECT_EQ(hero->m_pTalkNPC, npc) << "held: the prompts wait";
}

}   // namespace
