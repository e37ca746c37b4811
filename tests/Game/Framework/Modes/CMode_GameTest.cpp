// The root game mode on its own: options, unlockables, the fade, the aspect
// ratio, the order of its frame and the reset to the menu.
#include <vector>

#include "../GameTestEnv.h"
#include "Dialogue/CCutsceneManager.h"
#include "Framework/Modes/CDiskError.h"
#include "Framework/Modes/CLoadingScreen.h"
#include "Framework/Saves/CLoadSave.h"
#include "Framework/Overlays/COverlaySet.h"
#include "FrontEnd/CComponent_Hud.h"
#include "FrontEnd/CFrontEnd_Manager.h"
#include "FrontEnd/CGameCredits.h"
#include "FrontEnd/CComponent_Shop.h"
#include "FrontEnd/CComponent_Zovudezorez.h"
#include "FrontEnd/CComponent_Museum.h"
#include "Props/CCollectiblesManager.h"
#include "bInput/bInput.h"
#include "bKernel/bEvent.h"
#include "bSound/bSoundSystem.h"
#include "feCore/CFCamera.h"
#include "feCore/CFSystem.h"

namespace {

struct RootMode : GameModeTest {
    void SetUp() override
    {
        GameModeTest::SetUp();
        CFSystem::deltaT60ths = 1.0f;
        CFSystem::deltaTSeconds = 1.0f / 60.0f;
        g_diskError = CDiskError{};
    }
    // One frame of the fade: the overlay layer homes the fill, then the mode runs the states.
    void FadeFrame()
    {
        game->m_pScreenFade->Update();
        game->UpdateFade();
    }
    float Fill() const { return game->m_pScreenFade->m_backdropAlpha.m_value; }
};

// The options and unlockables as the options file holds them, written out by hand.
TEST_F(RootMode, TheDefaultOptionsByte)
{
    bsSetSoundMode(BSOUNDMODE_MONO);
    std::fill(std::begin(game->m_options.bytes), std::end(game->m_options.bytes), uint8_t(0xEE));
    std::fill(std::begin(game->m_unlockables.bytes), std::end(game->m_unlockables.bytes), uint8_t(0xEE));
    game->InitGameOptions();
    const uint8_t options[32] = {
        0, 0, 0, 0,  0, 0, 0, 0,                // the screen offsets
        0, 85, 127, 153,                        // a byte, then the three volumes
        0, 1, 1, 0xEE,                          // mono here; 1; rumble on; untouched
        0x3F, 0x80, 0x00, 0x00,                 // rumble strength 1.0
        0, 0, 0xEE, 0xEE,                       // two bytes
        0, 0, 0, 1,                             // a word of 1
        1, 0, 0, 0,                             // subtitles on: one byte, then three 0
    };
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(game->m_options.bytes[i], options[i]) << "offset " << i;
    EXPECT_EQ(game->m_options.U32(GAMEOPTION_WORD3644), 0u);
    EXPECT_EQ(game->m_options.bytes[32], 0xEE) << "the high scores are not the options'";
    const uint8_t unlockables[40] = {
        0, 0, 0, 0,  0, 0, 0, 0,  0, 0, 0, 0,  0, 0, 0, 0,  0, 0, 0, 0,   // bytes 0 to 19
        0, 0, 0, 1,                                                      // the word at 20
        0, 0, 0, 0,                                                      // the word at 24
        0, 0, 0, 0,  0, 0xEE, 0xEE, 0xEE,                                // bytes 28 to 32
        0, 0, 0, 0,  // the word at 36
    };
    for (int i = 0; i < 36; ++i)
        EXPECT_EQ(game->m_unlockables.bytes[i], unlockables[i]) << "offset " << i;
    EXPECT_EQ(game->m_unlockables.U32(UNLOCK_TOKENS), 0u);
    EXPECT_EQ(game->m_unlockables.bytes[40], 0xEE);
    EXPECT_EQ(0, std::memcmp(game->m_unlockables.bytes, game->m_unlockablesBackup.bytes, UNLOCKABLES_SIZE));
    EXPECT_EQ(game->m_options.F32(GAMEOPTION_RUMBLESTRENGTH), 1.0f);
    bsSetSoundMode(BSOUNDMODE_STEREO);
    game->InitGameOptions();
    EXPECT_EQ(game->m_options.U8(GAMEOPTION_SOUNDMODE), 1) << "stereo";
}

TEST_F(RootMode, CardsAndTheBackup)
{
    game->InitGameOptions();
    const struct {
        unsigned char card;
        uint32_t first, second;
    } cases[] = {{0, 1, 0}, {31, 0x80000001u, 0}, {32, 0x80000001u, 1}, {59, 0x80000001u, 0x08000001u},
                 {60, 0x80000001u, 0x08000001u}, {255, 0x80000001u, 0x08000001u}};
    for (const auto& c : cases) {
        game->UnlockCard(c.card);
        EXPECT_EQ(game->m_unlockables.U32(UNLOCK_CARDS), c.first) << int(c.card);
        EXPECT_EQ(game->m_unlockables.U32(UNLOCK_CARDS + 4), c.second) << int(c.card);
    }
    game->RestoreUnlockablesBackup();
    EXPECT_EQ(game->m_unlockables.U32(UNLOCK_CARDS), 0u);
    game->UnlockCard(3);
    game->UpdateUnlockablesBackup();
    game->m_unlockables.SetU32(UNLOCK_CARDS, 0);
    game->RestoreUnlockablesBackup();
    EXPECT_EQ(game->m_unlockables.U32(UNLOCK_CARDS), 8u);
}

// Covered at once, finished two updates after the fade first sees it covered.
TEST_F(RootMode, AFadeDownOfNoTimeFinishesTwoFramesLate)
{
    game->FadeDown(0.0f, 10, 20, 30);
    EXPECT_EQ(game->m_pScreenFade->m_flags, OVERLAYSET_SHOWN);
    EXPECT_EQ(game->m_pScreenFade->m_backdropColour[2], 30);
    EXPECT_FALSE(game->FadeFinished());
    std::vector<int> states;
    std::vector<bool> finished;
    for (int frame = 0; frame < 4; ++frame) {
        FadeFrame();
        states.push_back(game->m_fadeState);
        finished.push_back(game->FadeFinished());
    }
    EXPECT_EQ(Fill(), 1.0f);
    EXPECT_EQ(states, (std::vector<int>{5, 6, 7, 7}));
    EXPECT_EQ(finished, (std::vector<bool>{false, false, true, true}));
}

TEST_F(RootMode, AFadeUpWaitsForACutsceneUnlessForced)
{
    game->FadeDown(0.0f, 0, 0, 0);
    FadeFrame();
    game->m_pCutsceneManager->m_state = 4;
    game->FadeUp(1.0f, 0);
    EXPECT_EQ(game->m_fadeState, 5) << "refused";
    game->m_pCutsceneManager->m_state = 9;
    game->FadeUp(1.0f, 0);
    EXPECT_EQ(game->m_fadeState, 4);
    game->m_pCutsceneManager->m_state = 4;
    game->FadeUp(1.0f, 1);
    EXPECT_EQ(game->m_fadeState, 4);
    int frames = 0;
    while (game->m_fadeState != 0 && frames < 100) {
        FadeFrame();
        ++frames;
    }
    EXPECT_NEAR(frames, 61, 1) << "a second of sixtieths";
    EXPECT_TRUE(game->FadeFinished());
}

// Half a second to cover, a second held, half a second to clear.
TEST_F(RootMode, AQuickFadeCoversHoldsAndClears)
{
    game->QuickFade(0.5f, 1.0f);
    EXPECT_EQ(game->m_fadeState, 1);
    int covered = -1, clearing = -1, done = -1;
    for (int frame = 1; frame <= 200 && done < 0; ++frame) {
        FadeFrame();
        if (covered < 0 && Fill() >= 1.0f)
            covered = frame;
        if (clearing < 0 && game->m_fadeState == 2)
            clearing = frame;
        if (game->m_fadeState == 0)
            done = frame;
    }
    EXPECT_NEAR(covered, 30, 1);
    EXPECT_NEAR(clearing - covered, 61, 1);
    EXPECT_NEAR(done - clearing, 31, 1);
    EXPECT_EQ(Fill(), 0.0f);
}

int g_aspectEvents;

TEST_F(RootMode, TheAspectRatioChangesOnlyWhenItDiffers)
{
    // The event exists once something wants to hear it.
    ASSERT_TRUE(bkCreateEvent("SetAspectRatio"));
    _TBEventClient* client = bkTrapEventCallback("SetAspectRatio", [](char*, char*, void*, void*) { ++g_aspectEvents; },
                                                 nullptr);
    g_aspectEvents = 0;
    EXPECT_EQ(game->m_aspectRatio, ASPECTRATIO_4_3);
    game->AspectRatio(ASPECTRATIO_16_9);
    game->AspectRatio(ASPECTRATIO_16_9);
    EXPECT_EQ(g_aspectEvents, 1);
    game->AspectRatio(ASPECTRATIO_4_3);
    EXPECT_EQ(g_aspectEvents, 2);
    bkDeleteEventClient(client);
    // The current camera's field of view: 70 degrees across, at once.
    CFCamera* camera = new ("File", 0, BALLOC_ENGINE) CFCamera("CFCamera", 0);
    camera->fFov[0] = 40.0f;
    fCurrentCamera = camera;
    game->AspectRatio(ASPECTRATIO_16_9);
    EXPECT_EQ(camera->fFov[0], 70.0f);
    EXPECT_GT(camera->fFov[1], 0.0f) << "derived from the aspect";
    fCurrentCamera = nullptr;
    camera->Release();
}

// A stand-in for the collectibles manager that notes what the frame had done
// by the time the managers ran.
struct SSeen {
    float diskTimer;
    int32_t fadeState;
    int32_t cheatIndex;
    float soakTimer;
};
std::vector<SSeen> g_seen;

class CRecordingCollectibles : public CCollectiblesManager {
public:
    void Update() override
    {
        const CMode_Game* game = CMode_Game::Get();
        g_seen.push_back({g_diskError.m_timer, game->m_fadeState, game->m_cheatIndex, game->m_soakTimer});
    }
};

// Steps 3 (the disc timer), 5 (the cheat ring), 6 (the game state: the soak
// timer here) come before the managers (7); the fade (8) after them.
TEST_F(RootMode, TheFrameRunsItsStepsInOrder)
{
    delete game->m_pCollectiblesManager;
    game->m_pCollectiblesManager = new ("File", 0, BALLOC_GAME) CRecordingCollectibles;
    g_seen.clear();
    game->m_soak = 1;
    game->FadeDown(0.0f, 0, 0, 0);
    game->m_pScreenFade->Update();
    for (int frame = 0; frame < 61; ++frame)
        game->Update();
    ASSERT_EQ(g_seen.size(), 61u);
    EXPECT_NEAR(g_seen[0].diskTimer, 1.0f / 60.0f, 1e-6f);
    EXPECT_NEAR(g_seen[0].soakTimer, 1.0f / 60.0f, 1e-6f);
    EXPECT_EQ(g_seen[0].fadeState, 3) << "the fade runs after the managers";
    EXPECT_EQ(g_seen[1].fadeState, 5);
    EXPECT_EQ(g_seen[0].cheatIndex, 0);
    EXPECT_EQ(g_seen[60].cheatIndex, 1) << "a second without input wrote an empty slot first";
    EXPECT_EQ(game->m_cheatRing[0], -1);
}

// A reset to the menu is served when the loading screen is idle, waits while
// it is busy in the in-game menus, and is dropped while it is busy elsewhere.
TEST_F(RootMode, ResetToTheMenuWithTheLoadingScreenBusyOrIdle)
{
    const struct {
        bool busy;
        uint32_t flags;
        int32_t requestAfter;
        uint32_t flagsAfter;
        int32_t creditsAfter;
    } cases[] = {
        {false, GAMEFLAG_FINALLEVELENDED | GAMEFLAG_COMPLETED, 0, GAMEFLAG_COMPLETED, CREDITS_RELEASING},
        {true, GAMEFLAG_INGAMEMENUS, 1, GAMEFLAG_INGAMEMENUS, CREDITS_READY},
        {true, 0, 0, 0, CREDITS_READY},
    };
    for (const auto& c : cases) {
        game->m_pLoadingScreen->m_state = c.busy ? LOADINGSCREEN_RUNNING : LOADINGSCREEN_IDLE;
        game->m_gameFlags = c.flags;
        game->m_levelLoadRequested = 1;
        game->m_pCredits->m_creditsState = CREDITS_READY;
        g_diskError.m_resetToMenuRequested = 1;
        game->Update();
        EXPECT_EQ(g_diskError.m_resetToMenuRequested, c.requestAfter) << c.busy << " " << c.flags;
        EXPECT_EQ(game->m_gameFlags, c.flagsAfter) << c.busy << " " << c.flags;
        EXPECT_EQ(game->m_pCredits->m_creditsState, c.creditsAfter) << c.busy << " " << c.flags;
        EXPECT_EQ(game->m_levelLoadRequested, c.busy ? 1 : 0);
    }
    game->m_pLoadingScreen->m_state = LOADINGSCREEN_IDLE;
}

// Quitting keeps the session's unlockables or drops them back to the
// backup, restores the level-start checkpoint unless the game ended or the
// museum was left, and starts the loading screen for the credits.
TEST_F(RootMode, QuittingKeepsOrDropsWhatTheSessionUnlocked)
{
    const struct {
        uint32_t flags;
        uint8_t blockAfter, backupAfter;   // the first byte of each, 1 in the block and 2 in the backup before
        bool checkpointRestored, loadingScreen;
    } cases[] = {
        {0, 2, 2, true, false},
        {GAMEFLAG_KEEPUNLOCKABLES, 1, 1, false, false},
        {GAMEFLAG_FINALLEVELENDED, 1, 2, false, false},
        {GAMEFLAG_PLAYCREDITS, 2, 2, false, true},
        {GAMEFLAG_MUSEUM, 2, 2, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        game->m_pLoadingScreen->m_state = LOADINGSCREEN_IDLE;
        game->m_unlockables.bytes[0] = 1;
        game->m_unlockablesBackup.bytes[0] = 2;
        game->m_pLoadSave->m_pCurrent[0] = 'c';
        game->m_pLoadSave->m_pLevelStart[0] = 's';
        game->m_gameFlags = c.flags | GAMEFLAG_NEWGAME;
        game->m_checkpointRequest = 4;
        game->QuitGame();
        EXPECT_EQ(game->m_unlockables.bytes[0], c.blockAfter);
        EXPECT_EQ(game->m_unlockablesBackup.bytes[0], c.backupAfter);
        EXPECT_EQ(game->m_pLoadSave->m_pCurrent[0], c.checkpointRestored ? 's' : 'c');
        EXPECT_EQ(game->m_pLoadingScreen->IsIdle(), !c.loadingScreen);
        EXPECT_EQ(game->m_gameFlags, c.flags & ~GAMEFLAG_KEEPUNLOCKABLES);
        EXPECT_EQ(game->m_gameState, 30);
        EXPECT_EQ(game->m_checkpointRequest, 0);
    }
}

TEST_F(RootMode, TheLoadingTextWaitsForTheResidentPackage)
{
    game->SetLoadingTextVisible(1);
    game->Update();
    EXPECT_EQ(game->m_pLoadingText, nullptr) << "no package handler, no resident package";
    EXPECT_EQ(game->m_pScreenFade->m_flags, 0u);
    EXPECT_EQ(std::string(game->m_pScreenFade->m_name), "ScreenFade");
}

}   // namespace

namespace {

// Start opens the status screen in play unless a screen, a fade or a
// cutscene holds it, or the museum in museum mode; Select brings the HUD back.
TEST_F(RootMode, StartAndSelectInPlay)
{
    CComponent_Zovudezorez status;
    CComponent_Shop shop;
    CComponent_Museum museum;
    CFrontEnd_Manager& frontEnd = *game->m_pFrontEndManager;
    frontEnd.m_records[FRONTEND_STATUS].component = &status;
    frontEnd.m_records[FRONTEND_SHOP].component = &shop;
    frontEnd.m_records[FRONTEND_MUSEUM].component = &museum;
    _TBIInputChannel* start = game->m_controllers.m_controller.fChannels[CONTROLLERCHANNEL_START];
    const struct {
        bool shopActive;
        int32_t fadeState;
        int32_t cutscene;
        uint32_t flags;
        bool statusOpens, museumOpens;
    } cases[] = {
        {false, 0, 0, 0, true, false},  {true, 0, 0, 0, false, false},
        {false, 3, 0, 0, false, false}, {false, 0, 4, 0, false, false},
        {false, 0, 9, 0, true, false},  {false, 0, 4, GAMEFLAG_MUSEUM, false, true},
    };
    for (const auto& c : cases) {
        frontEnd.m_records[FRONTEND_STATUS].active = frontEnd.m_records[FRONTEND_MUSEUM].active = 0;
        frontEnd.m_records[FRONTEND_SHOP].active = c.shopActive;
        game->m_fadeState = c.fadeState;
        game->m_pCutsceneManager->m_state = c.cutscene;
        game->m_gameFlags = c.flags;
        start->pressed = 1;
        game->UpdateMenus();
        EXPECT_EQ(frontEnd.IsActive(FRONTEND_STATUS), c.statusOpens) << c.shopActive << c.fadeState << c.cutscene << c.flags;
        EXPECT_EQ(frontEnd.IsActive(FRONTEND_MUSEUM), c.museumOpens) << c.shopActive << c.fadeState << c.cutscene << c.flags;
    }
    start->pressed = 0;
    CComponent_Hud hud;
    game->m_pHud = &hud;
    game->m_pCutsceneManager->m_state = 0;
    game->m_controllers.m_controller.fChannels[CONTROLLERCHANNEL_SELECT]->pressed = 1;
    game->m_gameFlags = 0;
    game->UpdateMenus();
    EXPECT_EQ(hud.m_renderEnabled, 1) << "\"Select\" brings the HUD back";
    game->m_controllers.m_controller.fChannels[CONTROLLERCHANNEL_SELECT]->pressed = 0;
    game->m_pHud = nullptr;
    game->m_fadeState = 0;
}

}   // namespace
