// The game-state machine on the mode stack over a scratch disc of small
// worlds: its roads as the states it passes (boot to the front end, a level
// from the menu, a saved game, quitting, the credits, the final movie), never
// more than one level, static and front-end world on the stack, the level
// world pointer cleared as its world goes, the requests' edge cases and bad
// input.
#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Cameras/FP_CCameraLookAtInfo.h"
#include "Cameras/FP_CHintCamera.h"
#include "Game/Characters/TestPlayableCharacter.h"
#include "Dialogue/CCutsceneManager.h"
#include "Framework/Main/GameNodeFactories.h"
#include "Framework/Managers/CCharacterManager.h"
#include "Framework/Modes/CDiskError.h"
#include "Framework/Modes/CGameMode_World.h"
#include "Framework/Modes/CLoadingScreen.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Modes/CMode_Overlays.h"
#include "Framework/Movies.h"
#include "Framework/Saves/CLoadSave.h"
#include "Framework/Saves/CMemoryCard.h"
#include "FrontEnd/CComponent_Hud.h"
#include "FrontEnd/CFrontEnd_Manager.h"
#include "FrontEnd/CGameMode_FrontEndWorld.h"
#include "FrontEnd/CGameCredits.h"
#include "GameSchema/fEntityClasses.h"
#include "MiniGames/CMazeManager.h"
#include "VuntoEngine/Common/Src/feCore/fePackageTestEnv.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldNode.h"
#include "frRuntime/CFWorldSector.h"
#include "frRuntime/frRegistries.h"
#include "frRuntime/frRuntime.h"
#include "worldscript/worldscriptSchema.h"
#include "worldscript/worldscriptSource.h"
#include "worldscript/worldscriptWorld.h"

namespace {

using States = std::vector<int>;

// Worlds of the game the tests load: the menus, the static world and levels.
const char* const kWorlds[] = {"FrontEndWorld", "InGameMenus", "MuseumMenus", "S1",
                               "ZRK5FrontEnd",  "Zarvos_Pit",  "CutsceneTest2", "Museum"};

constexpr int kZarvosPit = 1;
constexpr int kCutsceneLevel = 3;
constexpr int kFrontEndRow = 37;

class GameStates : public fePackageTestEnv {
protected:
    void SetUp() override
    {
        fePackageTestEnv::SetUp();
        ASSERT_EQ(frInitRuntimeEx(FENTITYCLASS_TABLESIZE), 1);
        CFSystem::deltaT60ths = 1.0f;
        CFSystem::deltaTSeconds = 1.0f / 60.0f;
        g_diskError = CDiskError{};
        g_videosPlayed = 0;
    }

    void TearDown() override
    {
        feModeStack->fFlushNow(1, nullptr);
        EXPECT_EQ(CMode_Game::Get(), nullptr);
        frShutdownRuntime();
        fePackageTestEnv::TearDown();
    }

    // A world of one sector, which needs the world's package; its source
    // when the test gave one.
    void AddWorld(const std::string& name)
    {
        WsWorld script;
        if (const auto found = sources.find(name); found != sources.end()) {
            WsWorldSource source;
            std::string error;
            ASSERT_TRUE(wsReadWorldSource(found->second, wsGameSchema, &source, &error)) << error;
            script = source.world;
        } else {
            script.sectors.resize(1);
            script.sectors[0].name = "World";
            script.sectors[0].packageNeeded = true;
        }
        script.label = name;
        WsTokens tokens;
        wsWorldScript(&tokens, script);
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(wsEncode(tokens, WsForm::Binary, &bytes, &error)) << error;
        // Packages and their entries are named in lower case, as the data tools name them.
        const std::string package = gcpLowerCase(name);
        AddPackage(package + "_fetm", {Entry(package + ".fetm", {}, bytes)});
        AddPackage(package, {Blob("ground.dat", 256)});
    }

    std::map<std::string, std::string> sources;   // world sources by world name

    // Pushes the overlay mode, which runs the fade, and the root mode over
    // the disc's worlds (all of them unless told otherwise).
    void Boot(bool withWorlds = true)
    {
        if (withWorlds) {
            for (const char* world : kWorlds)
                AddWorld(world);
            // And the level packages their rows name: a row whose package is missing cannot be played.
            std::set<std::string> levelPackages;
            for (const SLevelInfo& row : g_levelInfo)
                for (const char* world : kWorlds)
                    if (row.m_packageName[0] && std::strcmp(row.m_worldName, world) == 0)
                        levelPackages.insert(gcpLowerCase(row.m_packageName));
            for (const std::string& package : levelPackages)
                AddPackage(package, {Blob("level.dat", 64)});
        }
        AddPackage("s_generic", {Blob("shared.dat", 64)});
        // A roll of one line, which ends it.
        AddPackage("gamecredits", {StringTable("gamecreditsstringtable.str.us",
                                               "HEADER \"TEXTURE_HEADER\"\nCOUNT \"(0)\"\nEND \"The end\" \"e()\"\n")});
        Publish(PackageSource::Master);
        feModeStack->Push(new ("File", 0, BALLOC_GAME) CMode_Overlays, nullptr);
        game = new ("File", 0, BALLOC_GAME) CMode_Game;
        feModeStack->Push(game, nullptr);
        feModeStack->fRunActionQueue();
    }

    // Boots to the front end, idle once it has faded up and the main menu is free.
    void BootToFrontEnd()
    {
        Boot();
        RunUntil(25);
        SettleFrontEnd();
    }

    void SettleFrontEnd()
    {
        for (int i = 0; i < 100 && (game->m_gameFlags & GAMEFLAG_LOADINGFRONTEND); i++)
            Step();
        EXPECT_EQ(game->m_gameFlags & GAMEFLAG_LOADINGFRONTEND, 0u);
    }

    // Runs frames until the machine is in the state (at most `bound`); the
    // states passed from the current one, each once in a row, checking the
    // worlds on the stack every frame.
    States RunUntil(int state, int bound = 600)
    {
        States road = {game->m_gameState};
        for (int i = 0; i < bound && game->m_gameState != state; i++) {
            Step();
            if (road.back() != game->m_gameState)
                road.push_back(game->m_gameState);
        }
        EXPECT_EQ(game->m_gameState, state);
        return road;
    }

    void Step()
    {
        Frame();
        feModeStack->Poll(0);
        CheckWorlds();
    }

    // At most one level, one static and one front-end world on the stack.
    void CheckWorlds()
    {
        int levels = 0, statics = 0, frontEnds = 0;
        for (int i = 0; i < feModeStack->fModeCount; i++) {
            CFMode* mode = feModeStack->fModes[i];
            if (auto* world = dynamic_cast<CGameMode_World*>(mode))
                (world->IsStatic() ? statics : levels)++;
            frontEnds += dynamic_cast<CGameMode_FrontEndWorld*>(mode) != nullptr;
        }
        EXPECT_LE(levels, 1) << "frame " << frame;
        EXPECT_LE(statics, 1) << "frame " << frame;
        EXPECT_LE(frontEnds, 1) << "frame " << frame;
    }

    // Whether the mode is on the stack.
    static bool OnStack(const CFMode* mode)
    {
        for (int i = 0; i < feModeStack->fModeCount; i++)
            if (feModeStack->fModes[i] == mode)
                return true;
        return false;
    }

    // From the front end into play in the row.
    void PlayRow(int row)
    {
        game->SetPendingLevel(row);
        RunUntil(17);
    }

    CMode_Game* game = nullptr;
};

TEST_F(GameStates, BootsToTheFrontEndLevel)
{
    Boot();
    EXPECT_EQ(RunUntil(25), (States{1, 2, 5, 3, 4, 6, 9, 11, 12, 13, 14, 26, 25}));
    SettleFrontEnd();
    EXPECT_EQ(game->m_currentLevel, kFrontEndRow);
    EXPECT_STREQ(game->m_currentLevelInfo.m_worldName, "ZRK5FrontEnd");
    ASSERT_NE(game->m_pLevelWorld, nullptr);
    EXPECT_STREQ(game->m_pLevelWorld->fWorldName, "ZRK5FrontEnd");
    EXPECT_EQ(game->m_pLevelWorld->m_pStaticWorld, game->m_pStaticWorld);
    ASSERT_NE(game->m_pStaticWorld, nullptr);
    EXPECT_STREQ(game->m_pStaticWorld->fWorldName, "S1");
    ASSERT_NE(game->m_pFrontEndWorld, nullptr);
    EXPECT_STREQ(game->m_pFrontEndWorld->fWorldName, "FrontEndWorld");
    EXPECT_EQ(game->m_pFrontEndManager->GetResourceWorld(), game->m_pFrontEndWorld);
    for (CFMode_World* world : std::initializer_list<CFMode_World*>{game->m_pLevelWorld, game->m_pStaticWorld,
                                                                    game->m_pFrontEndWorld}) {
        EXPECT_TRUE(OnStack(world));
        EXPECT_EQ(world->GetState(), FWORLDSTATE_MAIN) << world->fWorldName;
    }
    EXPECT_EQ(game->m_gameFlags & (GAMEFLAG_BOOTCARDCHECKED | GAMEFLAG_LOADINGFRONTEND | GAMEFLAG_INGAMEMENUS),
              GAMEFLAG_BOOTCARDCHECKED) << "the front-end level has loaded";
    EXPECT_EQ(game->m_levelLoadRequested, 0);
    EXPECT_TRUE(game->m_pLoadingScreen->IsIdle());
    EXPECT_EQ(game->m_fadeState, 0) << "faded up";
    EXPECT_EQ(g_diskError.m_resetToMenuAllowed, 1);
    EXPECT_EQ(feModeStack->fModes[feModeStack->fModeCount - 1], game) << "the root mode on top";
}

// A card with an options file: the boot loads them before the front-end level.
TEST_F(GameStates, BootsThroughTheCardsOptions)
{
    Boot();
    game->m_pMemoryCard->m_lastResult = 1;
    EXPECT_EQ(RunUntil(25), (States{1, 2, 5, 3, 4, 6, 8, 9, 11, 12, 13, 14, 26, 25}));
}

// The HUD of play, made from its marker in the menus of play: shown with its
// panels as the level starts, taking input once in play.
TEST_F(GameStates, TheHudOfPlay)
{
    sources["InGameMenus"] = "sector World\n  packageneeded\n"
                             "  node refpoint Hud class FrontEnd_Component factory CFrontEndComponent\n"
                             "    set fValue1=9\n  end\nend\n";
    BootToFrontEnd();
    PlayRow(kZarvosPit);
    auto* hud = static_cast<CComponent_Hud*>(game->m_pFrontEndManager->GetComponent(FRONTEND_HUD));
    ASSERT_NE(hud, nullptr);
    EXPECT_EQ(game->m_pHud, hud);
    EXPECT_TRUE(game->m_pFrontEndManager->IsActive(FRONTEND_HUD));
    EXPECT_EQ(hud->m_renderEnabled, 1);
    EXPECT_EQ(hud->fPollFlags & 0xF0000000u, 0xC0000000u) << "updated as started, and taking input";
    game->QuitGame();
    Step();
    EXPECT_EQ(game->m_pHud, nullptr) << "gone with the menus of play";
}

// The screens of play the game keeps at hand (the pause screen, the shop,
// the load and save screen) go with the menus of play: a level loaded after
// them, whose tasks add their briefings to the pause screen, finds none of
// the old ones.
TEST_F(GameStates, TheScreensOfPlayGoWithTheirMenus)
{
    const struct {
        const char* name;
        int id;
    } screens[] = {{"Status", FRONTEND_STATUS}, {"Shop", FRONTEND_SHOP}, {"Hud", FRONTEND_HUD},
                   {"LoadSave", FRONTEND_LOADSAVE}};
    std::string menus = "sector World\n  packageneeded\n";
    for (const auto& screen : screens)
        menus += std::string("  node refpoint ") + screen.name +
                 " class FrontEnd_Component factory CFrontEndComponent\n    set fValue1=" + std::to_string(screen.id) +
                 "\n  end\n";
    sources["InGameMenus"] = menus + "end\n";
    BootToFrontEnd();
    PlayRow(kZarvosPit);
    CFrontEnd_Manager* frontEnd = game->m_pFrontEndManager;
    ASSERT_NE(frontEnd->GetComponent(FRONTEND_STATUS), nullptr);
    EXPECT_EQ(game->m_pStatusScreen, frontEnd->GetComponent(FRONTEND_STATUS));
    EXPECT_EQ(game->m_pShop, frontEnd->GetComponent(FRONTEND_SHOP));
    game->QuitGame();
    Step();
    ASSERT_EQ(frontEnd->GetComponent(FRONTEND_STATUS), nullptr) << "the menus of play are gone";
    EXPECT_EQ(game->m_pStatusScreen, nullptr);
    EXPECT_EQ(game->m_pShop, nullptr);
    EXPECT_EQ(game->m_pLoadSaveScreen, frontEnd->GetComponent(FRONTEND_LOADSAVE));
}

// The roads from the front end, each as the states it passes.
TEST_F(GameStates, TheRoadsFromTheFrontEnd)
{
    BootToFrontEnd();
    const States toPlay = {20, 21, 11, 12, 13, 14, 16, 17};
    EXPECT_EQ((game->SetPendingLevel(kZarvosPit), RunUntil(17)), toPlay) << "a level from the menu";
    EXPECT_STREQ(game->m_pLevelWorld->fWorldName, "Zarvos_Pit");
    EXPECT_STREQ(game->m_pFrontEndWorld->fWorldName, "InGameMenus");
    EXPECT_EQ(game->m_gameFlags & (GAMEFLAG_INGAMEMENUS | GAMEFLAG_MUSEUM), GAMEFLAG_INGAMEMENUS);
    // The menus, moved over the level, hide nothing of it.
    EXPECT_EQ(game->m_pFrontEndWorld->fOpaqueFlags & 0xD0000000u, 0u);
    EXPECT_TRUE(game->m_pLevelWorld->fVisibleNow & fFocusBit(FMODEFOCUS_RENDER));

    const States quit = {30, 20, 1, 9, 11, 12, 13, 14, 26, 25};
    EXPECT_EQ((game->QuitGame(), RunUntil(25)), quit) << "quitting";
    SettleFrontEnd();
    EXPECT_STREQ(game->m_pFrontEndWorld->fWorldName, "FrontEndWorld");
    EXPECT_STREQ(game->m_pLevelWorld->fWorldName, "ZRK5FrontEnd");

    const States saved = {20, 21, 11, 12, 13, 14, 15, 16, 17};
    EXPECT_EQ((game->LoadSaveGame("Zarvos_Pit", 0), RunUntil(17)), saved) << "a saved game";
    EXPECT_EQ(game->m_checkpointRequest, 0) << "its checkpoint loaded behind the fade";
    EXPECT_EQ(game->m_checkpointArgument, 0) << "the argument went with the load";
    EXPECT_EQ(std::memcmp(game->m_pLoadSave->m_pCurrent, game->m_pLoadSave->m_pLevelStart, CHECKPOINT_STREAM_END), 0)
        << "which became the level start";
    EXPECT_EQ(game->m_gameFlags & (GAMEFLAG_LOADINGSAVEDGAME | GAMEFLAG_LEVELSTARTCHECKPOINT),
              GAMEFLAG_LEVELSTARTCHECKPOINT);

    game->QuitGame();
    RunUntil(25);
    SettleFrontEnd();
    game->m_gameFlags |= GAMEFLAG_PLAYCREDITS;   // the main menu's extras page
    const States credits = {30, 20, 27, 28, 30, 20, 1, 9, 11, 12, 13, 14, 26, 25};
    EXPECT_EQ((game->QuitGame(), RunUntil(25)), credits) << "the credits";
    EXPECT_EQ(game->m_gameFlags & GAMEFLAG_PLAYCREDITS, 0u);
}

// The final level ends: the worlds go once, the movie plays, the credits
// roll and the end-of-level screen follows.
TEST_F(GameStates, TheFinalMovie)
{
    BootToFrontEnd();
    PlayRow(kZarvosPit);
    CGameMode_World* level = game->m_pLevelWorld;
    game->m_gameFlags |= GAMEFLAG_COMPLETED | GAMEFLAG_FINALLEVELENDED;   // the end-of-level screen
    game->EndGame();
    Step();
    EXPECT_EQ(game->m_pLevelWorld, nullptr) << "cleared as it went";
    EXPECT_EQ(game->m_pStaticWorld, nullptr);
    EXPECT_FALSE(OnStack(level));
    EXPECT_EQ(g_videosPlayed, 0) << "a frame of pause first";
    EXPECT_EQ(RunUntil(32), (States{29, 30, 20, 27, 28, 30, 20, 21, 31, 32}));
    EXPECT_EQ(g_videosPlayed, 1);
    EXPECT_EQ(game->m_unlockables.U32(UNLOCK_CARDS + 4) >> 6 & 1, 1u) << "card 38";
    EXPECT_EQ(game->m_pauseNFramesBeforePlayingFinalVideo, 2);
    EXPECT_STREQ(game->m_pFrontEndWorld->fWorldName, "InGameMenus");
    EXPECT_EQ(game->m_pLevelWorld, nullptr);
}

// The level world's pointer is cleared when its world leaves, and a second
// unload finds nothing to take off the stack again.
TEST_F(GameStates, UnloadingTwiceTouchesNoReleasedWorld)
{
    BootToFrontEnd();
    PlayRow(kZarvosPit);
    EXPECT_NE(game->m_pEffectManager, nullptr);
    const int modes = feModeStack->fModeCount;
    game->UnloadGameWorlds();
    EXPECT_EQ(game->m_pLevelWorld, nullptr);
    EXPECT_EQ(game->m_pStaticWorld, nullptr);
    EXPECT_EQ(game->m_pEffectManager, nullptr);
    feModeStack->fRunActionQueue();
    EXPECT_EQ(feModeStack->fModeCount, modes - 2);
    game->UnloadGameWorlds();
    EXPECT_EQ(feModeStack->fActionCount, 0) << "nothing queued";
    game->UnloadLevel();
    feModeStack->fRunActionQueue();
    EXPECT_EQ(feModeStack->fModeCount, modes - 3) << "only the front-end world went";
    EXPECT_EQ(game->m_gameState, 20);
}

// The front-end level's character stays still and unseen; without one the
// level loads all the same.
TEST_F(GameStates, TheFrontEndLevelsCharacterIsPutAway)
{
    Boot();
    RunUntil(14);
    CTestPlayableCharacter character;
    character.fFlags |= FWORLDNODE_SHOWN;
    CCharacterManager* characters = game->m_pLevelWorld->GetCharacterManager();
    characters->AddToList(&character);
    characters->SetCurrentCharacter(&character);
    const int deactivations = character.m_deactivations;
    RunUntil(25);
    EXPECT_EQ(character.m_deactivations, deactivations + 1);
    EXPECT_EQ(character.fFlags & FWORLDNODE_SHOWN, 0u);
    characters->RemoveFromList(&character);
}

TEST_F(GameStates, ARequestWhileAThreeDMazeRunsRestartsAMazeOfKindZero)
{
    BootToFrontEnd();
    CMazeManager& maze = *game->m_pMazeManager;
    game->m_gameFlags |= GAMEFLAG_MAZE3D;
    game->SetPendingLevel(kZarvosPit);
    EXPECT_EQ(maze.m_state, MAZESTATE_RESTART);
    EXPECT_EQ(maze.m_replayRequested, 1);
    EXPECT_EQ(game->m_gameState, 25) << "nothing else";
    EXPECT_EQ(game->m_levelLoadRequested, 0);
    maze.m_mazeType = MAZETYPE_LEVEL;
    game->SetPendingLevel(kZarvosPit);
    EXPECT_EQ(maze.m_state, MAZESTATE_UNLOADING);
    maze.m_replayRequested = 0;
    EXPECT_EQ(game->m_gameFlags & GAMEFLAG_MAZE3D, 0u);
    EXPECT_EQ(game->m_gameState, 20);
    EXPECT_EQ(game->m_pendingLevel, kZarvosPit);
}

TEST_F(GameStates, WhichRowAnIdOrASavedNameRequests)
{
    BootToFrontEnd();
    std::vector<char> unterminated(64, 'Z');   // no NUL within its 64 bytes
    const struct {
        const char* what;
        std::function<void()> request;
        int pendingRow;   // -1: nothing requested
        uint32_t flags;
    } cases[] = {
        {"an id", [&] { game->SetPendingLevelByID(LEVEL_GOEN_2); }, 14, 0},
        {"a heading's id is its first row", [&] { game->SetPendingLevelByID(LEVEL_SECTION_HEADING); }, 0, 0},
        {"an unknown id", [&] { game->SetPendingLevelByID(ELevelNames(99)); }, -1, 0},
        {"the unused rows' id", [&] { game->SetPendingLevelByID(LEVEL_UNUSED); }, -1, 0},
        {"a saved name", [&] { game->LoadSaveGame("Goen_1", 0); }, 13, GAMEFLAG_LOADINGSAVEDGAME},
        {"saved at its end", [&] { game->LoadSaveGame("Goen_1", 1); }, 14, GAMEFLAG_LOADINGSAVEDGAME},
        {"an unknown name", [&] { game->LoadSaveGame("Nowhere", 0); }, -1, 0},
        {"a name without its NUL", [&] { game->LoadSaveGame(unterminated.data(), 0); }, -1, 0},
        {"a row below the table", [&] { game->SetPendingLevel(-1); }, -1, 0},
        {"a row past the table", [&] { game->SetPendingLevel(LEVEL_TABLE_ROWS); }, -1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        game->m_pendingLevel = -1;
        game->m_levelLoadRequested = 0;
        game->m_gameFlags &= ~GAMEFLAG_LOADINGSAVEDGAME;
        c.request();
        EXPECT_EQ(game->m_pendingLevel, c.pendingRow);
        EXPECT_EQ(game->m_levelLoadRequested, c.pendingRow >= 0 ? 1 : 0);
        EXPECT_EQ(game->m_gameFlags & GAMEFLAG_LOADINGSAVEDGAME, c.flags);
    }
    EXPECT_NE(log.find("no level row 48"), std::string::npos) << log;
}

TEST_F(GameStates, AGameCompleteSaveQuitsToTheCredits)
{
    BootToFrontEnd();
    game->LoadSaveGame("GAMECOMPLETE", 0);
    EXPECT_EQ(game->m_gameFlags & (GAMEFLAG_COMPLETED | GAMEFLAG_PLAYCREDITS),
              GAMEFLAG_COMPLETED | GAMEFLAG_PLAYCREDITS);
    EXPECT_EQ(RunUntil(27), (States{30, 20, 27}));
}

// The cutscene level enters play without a fade-up and starts cutscene 3
// on its first frame of play; resumed, a level keeps its cutscene when it
// is the cutscene level, and plays none otherwise. Each level places a
// locator of the cutscene it starts, so the start is seen as the manager's
// current cutscene.
TEST_F(GameStates, LevelStartCutscenes)
{
    const auto locator = [](int id) {
        return "sector World\n  packageneeded\n  node refpoint Scene class CutsceneLocator\n    set fCutsceneValue=" +
               std::to_string(id) + "\n  end\nend\n";
    };
    sources["CutsceneTest2"] = locator(3);
    sources["Zarvos_Pit"] = locator(8);
    frRegisterNodeFactory("CCutsceneLocator", NodeFactory_CCutsceneLocator);
    BootToFrontEnd();
    CCutsceneManager* cutscenes = game->m_pCutsceneManager;
    game->SetPendingLevel(kCutsceneLevel);
    RunUntil(17);
    EXPECT_EQ(cutscenes->GetCurrentCutsceneID(), 0);
    Step();
    EXPECT_EQ(cutscenes->GetCurrentCutsceneID(), 3);
    EXPECT_EQ(game->m_fadeState, 7) << "still covered";

    const struct {
        const char* world;
        int cutscene;
    } resumed[] = {{"Zarvos_Pit", 0}, {"CutsceneTest2", 3}};
    for (const auto& c : resumed) {
        SCOPED_TRACE(c.world);
        game->LoadSaveGame(c.world, 0);
        RunUntil(17);
        for (int i = 0; i < 3; i++)
            Step();
        EXPECT_EQ(cutscenes->GetCurrentCutsceneID(), c.cutscene);
    }
    // A fresh first level plays its own.
    PlayRow(kZarvosPit);
    Step();
    EXPECT_EQ(cutscenes->GetCurrentCutsceneID(), 8);
}

// A restored checkpoint fades up again once the world is back: the level's
// hint camera, when it has one, is reset at that moment.
TEST_F(GameStates, TheFadeUpAfterARestoreResetsTheHintCamera)
{
    BootToFrontEnd();
    for (bool withHintCamera : {true, false}) {
        SCOPED_TRACE(withHintCamera);
        PlayRow(kZarvosPit);
        CFMovingTransform transform(0);
        FP_CCameraLookAtInfo hero(&transform);
        if (withHintCamera)
            game->m_pLevelWorld->CreateHintCamera(&hero);
        FP_CHintCamera* camera = game->m_pLevelWorld->m_pHintCamera;
        game->m_checkpointRequest = CHECKPOINT_LOADLEVELSTART;
        for (int i = 0; i < 200 && game->m_checkpointRequest != CHECKPOINT_NONE; i++)
            Step();
        ASSERT_EQ(game->m_checkpointRequest, CHECKPOINT_NONE);
        ASSERT_TRUE(game->m_gameFlags & GAMEFLAG_FADEUPWHENREADY);
        if (camera)
            camera->m_distanceModifier = 0.5f;   // a reset puts it back to 1
        for (int i = 0; i < 200 && (game->m_gameFlags & GAMEFLAG_FADEUPWHENREADY); i++)
            Step();
        EXPECT_FALSE(game->m_gameFlags & GAMEFLAG_FADEUPWHENREADY) << "faded up";
        for (int i = 0; i < 10; i++)
            Step();
        if (camera) {
            EXPECT_EQ(camera->m_distanceModifier, 1.0f);
        }
        EXPECT_EQ(game->m_gameState, 17);
        game->QuitGame();
        RunUntil(25);
        SettleFrontEnd();
    }
}

TEST_F(GameStates, TheSoakTestQuitsALevelAfterFortySecondsOfPlay)
{
    BootToFrontEnd();
    game->m_soak = 1;
    PlayRow(kZarvosPit);
    game->m_soakTimer = 39.0f;   // the last second of the forty
    int frames = 0;
    while (game->m_gameState == 17 && frames < 200) {
        Step();
        frames++;
    }
    EXPECT_EQ(game->m_gameState, 30);
    EXPECT_NEAR(frames, 60, 2);
    Step();
    EXPECT_EQ(game->m_soakTimer, 0.0f) << "counting again from the quit";
}

// Without any world on the disc every world loads empty, and the machine
// still reaches the front end; a level cannot be played there and goes back
// to it, saying why.
TEST_F(GameStates, MissingWorldsLoadEmpty)
{
    Boot(false);
    EXPECT_EQ(RunUntil(25), (States{1, 2, 5, 3, 4, 6, 9, 11, 12, 13, 14, 26, 25}));
    EXPECT_EQ(game->m_pLevelWorld->GetState(), FWORLDSTATE_SCRIPTPARSEFAILED);
    SettleFrontEnd();
    game->SetPendingLevel(kZarvosPit);
    RunUntil(14);
    const States back = RunUntil(25);
    EXPECT_EQ(std::count(back.begin(), back.end(), 17), 0);
    EXPECT_EQ(back.at(1), 30);
    EXPECT_NE(log.find("CMode_Game: level 'Bot Boneyard' (world 'Zarvos_Pit') cannot be loaded: package "
                       "'s_Zarvos_Pit' is not on the disc; back to the front end\n"),
              std::string::npos)
        << log;
    EXPECT_STREQ(game->m_currentLevelInfo.m_worldName, "ZRK5FrontEnd");
}

}   // namespace

// A movie played in a level: the script action's call (no unloading) leaves
// the sectors alone; a movie that gives them up waits until they have gone
// and, asked to, takes them back; a movie asked to give up sectors already given up takes nothing
// back.
TEST_F(GameStates, AMovieGivesTheLevelsSectorsUpAndTakesThemBack)
{
    BootToFrontEnd();
    PlayRow(kZarvosPit);
    CGameMode_World* level = game->m_pLevelWorld;
    ASSERT_NE(level, nullptr);
    ASSERT_EQ(CGameMode_World::Current(), level);
    ASSERT_EQ(level->GetState(), FWORLDSTATE_MAIN);
    const uint32_t flags = level->m_levelFlags;
    ASSERT_TRUE(flags & LEVELFLAG_GLOBALLOADED);

    PlayVideo("Media\\Test", true, false, 0, 1);
    EXPECT_EQ(level->m_levelFlags, flags);
    EXPECT_EQ(level->GetState(), FWORLDSTATE_MAIN);

    PlayVideo("Media\\Test", true, false, 1, 1);
    EXPECT_EQ(level->GetState(), FWORLDSTATE_MAIN) << "the sectors are back";
    EXPECT_EQ(level->m_levelFlags, flags);

    PlayVideo("Media\\Test", true, false, 1, 0);
    EXPECT_TRUE(level->m_levelFlags & LEVELFLAG_SECTORSGIVENUP);
    EXPECT_TRUE(level->SectorsUnloaded());
    PlayVideo("Media\\Test", true, false, 1, 1);
    EXPECT_TRUE(level->m_levelFlags & LEVELFLAG_SECTORSGIVENUP) << "not given up by this movie: not taken back";
    EXPECT_EQ(level->GetState(), FWORLDSTATE_WAITINGFORGLOBALPACKAGE);

    level->LoadAllNeededSectors();
    for (int i = 0; i < 100 && level->GetState() != FWORLDSTATE_MAIN; i++)
        Step();
    EXPECT_EQ(level->GetState(), FWORLDSTATE_MAIN);
}

// A sector package that another mode also holds never goes: the movie's wait
// for the sectors ends all the same, and they are taken back afterwards.
TEST_F(GameStates, AMovieDoesNotWaitForASectorPackageAnotherModeHolds)
{
    BootToFrontEnd();
    PlayRow(kZarvosPit);
    CGameMode_World* level = game->m_pLevelWorld;
    ASSERT_NE(level, nullptr);
    ASSERT_NE(level->fGlobalSector, nullptr);
    const uint32_t package = level->fGlobalSector->fPackageNameCRC;
    ASSERT_NE(package, 0u);
    fePackageHandler->SetPackagePriorityByCRC(package, FPACKAGEPRIORITY_TOP, game, 0);

    PlayVideo("Media\\Test", true, false, 1, 1);
    EXPECT_FALSE(level->SectorsUnloaded()) << "still held";
    EXPECT_EQ(level->GetState(), FWORLDSTATE_MAIN) << "taken back";
    EXPECT_EQ(level->m_levelFlags & LEVELFLAG_SECTORSGIVENUP, 0u);
    fePackageHandler->SetPackagePriorityByCRC(package, FPACKAGEPRIORITY_NONE, game, 0);
}
