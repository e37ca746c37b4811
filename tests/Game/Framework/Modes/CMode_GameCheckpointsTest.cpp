// The root mode's checkpoint requests over a level world read from a script:
// the level-start reset point (nearest the current character, the first of
// equal ones, the first of all without a character), and the request word
// served frame by frame, a load behind the fade and a save at once.
#include <gtest/gtest.h>

#include <cstring>

#include "Cameras/CCameraManager.h"
#include "Cameras/FP_CCameraLookAtInfo.h"
#include "Cameras/FP_CHintCamera.h"
#include "Game/Characters/TestPlayableCharacter.h"
#include "Framework/Managers/CCharacterManager.h"
#include "Framework/Modes/CGameMode_World.h"
#include "Framework/Modes/CLoadingScreen.h"
#include "Framework/Overlays/COverlaySet.h"
#include "Framework/Saves/CLoadSave.h"
#include "Game/Framework/Modes/LevelWorldTestEnv.h"
#include "Game/Framework/Worlds/GameWorldTestEnv.h"
#include "Game/Generated/fGameClassesTestSupport.h"
#include "Framework/Modes/LevelTable.h"
#include "GameSchema/fEntityClasses.h"
#include "bKernel/bString.h"
#include "feCore/CFTransform.h"
#include "frRuntime/frRuntime.h"

namespace {

// Builds one placed node as the script's refpoint kind. Only x and z are given, so the height
// stays at the placement's default. The placement is first turned into tokens, which become the
// record's data, while the entity class travels beside them and decides whether the node counts as
// a reset point.
WsNodeRecord Marker(const std::string& name, const std::string& entityClass, float x, float z)
{
    WsAdvancedNode node;
    WsPlacement at;
    at.position[0] = x, at.position[2] = z;
    node.node.transform = at;
    WsTokens data;
    wsAdvancedNode(&data, node);
    return NodeRecord("refpoint", name, data, {}, entityClass);
}

// Sectors World, East and West; the reset points East1 (300, 0) and, in
// West, West1 (-300, 0) and West2 (0, 500); the counter Near at (10, 0),
// nearest of all but no reset point.
WsWorld ResetPointWorld(bool withResetPoints = true)
{
    WsWorld script;
    script.label = "test";
    // Sector order matters: East comes before West, which makes East1 the first reset point both
    // for equal distances and without a character.
    script.sectors.resize(3);
    script.sectors[0].name = "World";
    script.sectors[0].entityClass = ClassRecord("WorldSector");
    script.sectors[1].name = "East";
    script.sectors[2].name = "West";
    script.sectors[1].nodes = {Marker("Near", "Counter", 10.0f, 0.0f)};
    // Without reset points East holds only the counter and West is empty.
    if (withResetPoints) {
        script.sectors[1].nodes.push_back(Marker("East1", "Reset Point", 300.0f, 0.0f));
        script.sectors[2].nodes = {Marker("West1", "Reset Point", -300.0f, 0.0f),
                                   Marker("West2", "Reset Point", 0.0f, 500.0f)};
    }
    return script;
}

// Tests name a reset point as the script does and compare this CRC of the name, seeded with 0,
// with m_resetPointCRC.
uint32_t Crc(const char* name) { return bkStringLwrCRC(name, 0); }

// Puts the root mode straight into a loaded first level, without running its state machine.
// SetupCheckPointData then picks a reset point and posts a request, and Frame serves it.
struct Checkpoints : LevelWorldTest {
    // Made once the kernel has started.
    CTestPlayableCharacter* hero = nullptr;
    // Filled by Load. As a member it outlives that call and lasts until TearDown has freed the
    // level.
    std::vector<uint8_t> script;

    void SetUp() override
    {
        LevelWorldTest::SetUp();
        hero = new ("File", 0, BALLOC_GAME) CTestPlayableCharacter;
        level->SetWorld("testlevel", "", nullptr);
        game->m_pLevelWorld = level;
        game->m_currentLevel = 1;   // Zarvos_Pit
        game->m_currentLevelInfo = GetCurrentLevelStructAt(1);
        // While this is 1, the next save served is also written as the level start; serving it
        // clears the word to 0.
        game->m_levelStartCheckpoint = 1;
    }
    void TearDown() override
    {
        // The game lets go of the level before it is freed, and the hero leaves the level's
        // character list before being deleted. Some tests have no hero on the list by now, so
        // RemoveFromList has to accept one that isn't there.
        game->m_pLevelWorld = nullptr;
        level->GetCharacterManager()->RemoveFromList(hero);
        hero->SetTransform(nullptr);
        delete hero;
        level->Free();
        LevelWorldTest::TearDown();
    }

    void Load(const WsWorld& written)
    {
        // A failed ASSERT here returns from Load only; the calling test carries on with a level
        // still not marked as loaded.
        ASSERT_EQ(LoadWorldScript(level, written, &script), 1);
        // Set by hand because no frames run to bring the sectors in. With 0 here UpdateCheckpoints
        // would leave every request waiting.
        level->m_loaded = 1;
    }
    // The hero stands at (x, 0, z) and is the current character.
    void HeroAt(float x, float z)
    {
        const float position[3] = {x, 0.0f, z};
        auto* transform = new ("File", 0, BALLOC_GAME) CFTransform(position, FTRANSFORM_ORIENTED);
        hero->SetTransform(transform);
        // Gives up the test's own reference; from here on the hero's hold keeps the transform
        // alive, until TearDown sets it to null.
        transform->Release();
        CCharacterManager* characters = level->GetCharacterManager();
        characters->AddToList(hero);
        characters->SetCurrentCharacter(hero);
    }
    // One frame's fade and checkpoint steps, in the root mode's order.
    void Frame()
    {
        // The fade goes first so that the checkpoint step sees this frame's fade state: a load is
        // served in the same frame that the fade reaches 7.
        game->UpdateFade();
        game->UpdateCheckpoints();
    }
};

TEST_F(Checkpoints, TheLevelStartTakesTheResetPointNearestTheCurrentCharacter)
{
    Load(ResetPointWorld());
    // The first two cases are clear wins: from (250, 0) East1 is 50 away and West1 550; from
    // (-100, 0) West1 is 200 away and East1 400.
    const struct {
        float x, z;
        const char* chosen;
    } cases[] = {
        {250.0f, 0.0f, "East1"},
        {-100.0f, 0.0f, "West1"},
        {0.0f, 300.0f, "West2"},   // 300^2 + 300^2 from either side; 200^2 from West2
        {0.0f, 0.0f, "East1"},     // equal to East1 and West1: the first sector's
    };
    for (const auto& c : cases) {
        HeroAt(c.x, c.z);
        // SetupCheckPointData sets GAMEFLAG_LEVELSTARTCHECKPOINT and does nothing when it finds it
        // set, so without this reset only the first case would choose a point.
        game->m_gameFlags = 0;
        game->m_checkpointRequest = CHECKPOINT_NONE;
        game->SetupCheckPointData(false);
        EXPECT_EQ(game->m_checkpointRequest, CHECKPOINT_SAVE) << c.chosen;
        EXPECT_EQ(game->m_resetPointCRC, Crc(c.chosen)) << c.chosen << " for (" << c.x << ", " << c.z << ")";
        EXPECT_TRUE(game->m_gameFlags & GAMEFLAG_LEVELSTARTCHECKPOINT);
        // HeroAt adds the hero again for the next case, so he must be off the list first.
        level->GetCharacterManager()->RemoveFromList(hero);
    }
}

// Without a current character every reset point measures 0: the first is
// taken, and a level without its hero still saves its start.
TEST_F(Checkpoints, WithoutACharacterTheFirstResetPointIsTaken)
{
    // Near is the first node of all, so taking East1 also shows that the class is checked before
    // the order counts.
    Load(ResetPointWorld());
    ASSERT_EQ(level->GetCharacterManager()->m_pCurrentCharacter, nullptr);
    game->SetupCheckPointData(false);
    EXPECT_EQ(game->m_resetPointCRC, Crc("East1"));
    ASSERT_EQ(game->m_checkpointRequest, CHECKPOINT_SAVE);
    Frame();
    EXPECT_EQ(game->m_checkpointRequest, CHECKPOINT_NONE);
    EXPECT_EQ(std::strcmp(game->m_pLoadSave->m_pLevelStart + CHECKPOINT_LEVELNAME, "testlevel"), 0)
        << "the level start was saved";
}

TEST_F(Checkpoints, NothingIsRequestedWithoutAResetPointOrWhenNotWanted)
{
    Load(ResetPointWorld(false));
    game->SetupCheckPointData(false);
    EXPECT_EQ(game->m_checkpointRequest, CHECKPOINT_NONE) << "the counter is no reset point";
    EXPECT_FALSE(game->m_gameFlags & GAMEFLAG_LEVELSTARTCHECKPOINT);
}

TEST_F(Checkpoints, TheMuseumTheRivalsBattleASavedGameOrASecondRequestSetNothingUp)
{
    // Each case has a single reason to refuse; the plain case, row 1 with no flags and no saved
    // game, is the one that does post a save in the tests above.
    Load(ResetPointWorld());
    const struct {
        const char* what;
        uint32_t flags;
        int row;
        bool fromSavedGame;
    } cases[] = {
        {"museum", GAMEFLAG_MUSEUM, 1, false},
        {"the robot rival's battle", 0, 11, false},
        {"already requested", GAMEFLAG_LEVELSTARTCHECKPOINT, 1, false},
        {"a saved game", 0, 1, true},
    };
    for (const auto& c : cases) {
        game->m_gameFlags = c.flags;
        // Only the level info changes. m_currentLevel stays 1 from SetUp, so the rival's battle
        // has to be recognised through m_currentLevelInfo.
        game->m_currentLevelInfo = GetCurrentLevelStructAt(uint8_t(c.row));
        // Cleared so that a reset point chosen in spite of the refusal would show up, even with no
        // request posted.
        game->m_resetPointCRC = 0;
        game->SetupCheckPointData(c.fromSavedGame);
        EXPECT_EQ(game->m_checkpointRequest, CHECKPOINT_NONE) << c.what;
        EXPECT_EQ(game->m_resetPointCRC, 0u) << c.what;
    }
}

TEST_F(Checkpoints, ASaveIsWrittenOnTheFrameItIsSeenAndOnlyTheFirstIsTheLevelStart)
{
    Load(ResetPointWorld());
    Frame();
    EXPECT_EQ(game->m_levelStartCheckpoint, 1) << "kept until a request is served, as in the front-end level";
    // Score with an argument sets the value and doesn't add to it: the later Score(300) is saved
    // as 300, not 420.
    game->m_player.Score(120);
    game->m_checkpointRequest = CHECKPOINT_SAVE;
    Frame();
    EXPECT_EQ(game->m_checkpointRequest, CHECKPOINT_NONE);
    EXPECT_EQ(game->m_levelStartCheckpoint, 0);
    EXPECT_EQ(CheckpointHeaderWord(game->m_pLoadSave->m_pLevelStart, CHECKPOINT_LEVELSCORE), 120u);
    // The next save is the current checkpoint only.
    game->m_player.Score(300);
    game->m_checkpointRequest = CHECKPOINT_SAVE;
    Frame();
    EXPECT_EQ(CheckpointHeaderWord(game->m_pLoadSave->m_pCurrent, CHECKPOINT_LEVELSCORE), 300u);
    // Still 120, because the first save cleared m_levelStartCheckpoint and the second therefore
    // left this buffer alone.
    EXPECT_EQ(CheckpointHeaderWord(game->m_pLoadSave->m_pLevelStart, CHECKPOINT_LEVELSCORE), 120u);
}

TEST_F(Checkpoints, AMemoryCardGameNeverSavesTheLevelStart)
{
    Load(ResetPointWorld());
    // m_levelStartCheckpoint is still 1 from SetUp, so this flag alone keeps the save out of the
    // level-start buffer. The word is cleared all the same.
    game->m_gameFlags = GAMEFLAG_MEMCARDGAME;
    game->m_player.Score(120);
    game->m_checkpointRequest = CHECKPOINT_SAVE;
    Frame();
    EXPECT_EQ(CheckpointHeaderWord(game->m_pLoadSave->m_pCurrent, CHECKPOINT_LEVELSCORE), 120u);
    EXPECT_EQ(CheckpointHeaderWord(game->m_pLoadSave->m_pLevelStart, CHECKPOINT_LEVELSCORE), 0u);
    EXPECT_EQ(game->m_levelStartCheckpoint, 0);
}

// On a black screen the load comes three frames after the request is first
// served: the fade passes its states 3, 5, 6 and 7.
TEST_F(Checkpoints, ALoadWaitsBehindTheFadeAndRestoresTheCheckpoint)
{
    Load(ResetPointWorld());
    game->m_player.Score(120);
    game->m_checkpointRequest = CHECKPOINT_SAVE;
    Frame();
    // Differs from the saved 120, so the score tells on each frame whether the header has been
    // read back yet.
    game->m_player.Score(999);
    game->m_pScreenFade->m_backdropAlpha.m_value = 1.0f;
    game->m_pLoadingScreen->Start();
    CFMovingTransform transform(0);
    FP_CCameraLookAtInfo lookAt(&transform);
    level->CreateHintCamera(&lookAt);
    // A reset puts the distance modifier back to 1.
    level->m_pHintCamera->m_distanceModifier = 0.5f;
    game->m_checkpointRequest = CHECKPOINT_LOAD;
    // Non-zero only so that the test can see it cleared once the load is served.
    game->m_checkpointArgument = 1;
    const int fadeStates[] = {3, 5, 6, 7};
    for (int frame = 0; frame < 4; frame++) {
        Frame();
        EXPECT_EQ(game->m_fadeState, fadeStates[frame]) << "frame " << frame;
        // The fourth frame performs the load, so the checks that nothing has changed yet cover the
        // first three only.
        if (frame < 3) {
            EXPECT_EQ(game->m_checkpointRequest, CHECKPOINT_LOAD) << "frame " << frame;
            EXPECT_EQ(game->m_player.Score(), 999) << "frame " << frame;
            EXPECT_EQ(level->m_pHintCamera->m_distanceModifier, 0.5f) << "frame " << frame;
        }
    }
    EXPECT_EQ(game->m_checkpointRequest, CHECKPOINT_NONE);
    EXPECT_EQ(game->m_player.Score(), 120) << "the header was read";
    // By the camera manager's record in the checkpoint, and by the request.
    EXPECT_EQ(level->m_pHintCamera->m_distanceModifier, 1.0f);
    EXPECT_EQ(game->m_pCameraManager->TopCamera(), level->m_pHintCamera);
    EXPECT_EQ(game->m_checkpointFading, 0);
    EXPECT_EQ(game->m_checkpointArgument, 0);
    // The load doesn't fade up itself. It leaves this flag for later, since the world has just
    // been marked as not loaded.
    EXPECT_TRUE(game->m_gameFlags & GAMEFLAG_FADEUPWHENREADY);
    EXPECT_EQ(game->m_pLoadingScreen->m_state, LOADINGSCREEN_FADEOUT) << "the loading screen stops";
    EXPECT_EQ(level->m_loaded, 0) << "the world waits for its sectors again";
}

TEST_F(Checkpoints, ALoadWithoutTheHeaderKeepsThePlayersStatistics)
{
    Load(ResetPointWorld());
    game->m_gameFlags = GAMEFLAG_LOADINGSAVEDGAME;
    // Start leaves the screen in FADEIN and a Stop would turn that into FADEOUT, so the state at
    // the end shows whether the load stopped it.
    game->m_pLoadingScreen->Start();
    game->m_player.Score(120);
    game->m_checkpointRequest = CHECKPOINT_SAVE;
    Frame();
    game->m_player.Score(999);
    game->m_pScreenFade->m_backdropAlpha.m_value = 1.0f;
    game->m_checkpointRequest = CHECKPOINT_LOADNOHEADER;
    // Four frames, as for the load with a header: the fade passes 3, 5 and 6, and the load comes
    // at 7.
    for (int frame = 0; frame < 4; frame++)
        Frame();
    EXPECT_EQ(game->m_checkpointRequest, CHECKPOINT_NONE);
    EXPECT_EQ(game->m_player.Score(), 999);
    EXPECT_EQ(game->m_pLoadingScreen->m_state, LOADINGSCREEN_FADEIN) << "a saved game keeps its loading screen";
}

TEST_F(Checkpoints, ASaveDuringTheLoadsFadeFadesBackUp)
{
    Load(ResetPointWorld());
    game->m_checkpointRequest = CHECKPOINT_LOADLEVELSTART;
    Frame();
    ASSERT_EQ(game->m_checkpointFading, 1);
    // There is one request word, so the save replaces the load that was still waiting for its
    // fade. The save needs no dark screen, and the fade already begun has to be turned round or
    // the picture would stay covered.
    game->m_checkpointRequest = CHECKPOINT_SAVE;
    Frame();
    EXPECT_EQ(game->m_checkpointFading, 0);
    EXPECT_EQ(game->m_fadeState, 4) << "fading up";
    EXPECT_EQ(game->m_checkpointRequest, CHECKPOINT_NONE);
}

TEST_F(Checkpoints, ARequestWaitsInTheMuseumWhileLoadingOrWithoutALevel)
{
    Load(ResetPointWorld());
    // Posts a fresh save each time and reports whether it is still waiting after a frame. Both
    // words are checked because serving the save clears the request and also takes
    // m_levelStartCheckpoint from 1 to 0.
    const auto pending = [this] {
        game->m_checkpointRequest = CHECKPOINT_SAVE;
        Frame();
        return game->m_checkpointRequest == CHECKPOINT_SAVE && game->m_levelStartCheckpoint == 1;
    };
    game->m_gameFlags = GAMEFLAG_MUSEUM;
    EXPECT_TRUE(pending()) << "museum";
    game->m_gameFlags = 0;
    level->m_loaded = 0;
    EXPECT_TRUE(pending()) << "loading";
    // The request step has to test the pointer before it reads m_loaded through it.
    game->m_pLevelWorld = nullptr;
    EXPECT_TRUE(pending()) << "no level world";
    // Both conditions are put back, so the last call shows that it was they that held the save up.
    game->m_pLevelWorld = level;
    level->m_loaded = 1;
    EXPECT_FALSE(pending()) << "served once loaded";
}

}   // namespace
