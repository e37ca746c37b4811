// The museum level "Museum" played over the static world "S1" with the
// museum's menus "MuseumMenus" beside it, as the game holds them in play, the
// pad driven by short pad scripts as each screen comes up (one run of the
// hall shared by every check): the card pick-up, the gallery collecting its
// card, the timeline scrolled to its end, the arcade's attract screen on the
// hall's wall, its game, the pause device's quit item back to the museum,
// and the exit quitting; then the exit of a game loaded from a card, asking
// to save.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <array>
#include <string>

#include "../../Platform/plTestFolder.h"
#include "Dialogue/CConversationManager.h"
#include "Framework/Modes/CMode_Overlays.h"
#include "Framework/Saves/CMemoryCard.h"
#include "FrontEnd/CComponent_LoadSave.h"
#include "Framework/Modes/LevelTable.h"
#include "Framework/Overlays/COverlaySet.h"
#include "FrontEnd/CComponent_CollectorsCards.h"
#include "FrontEnd/CComponent_Museum.h"
#include "FrontEnd/CComponent_Timeline.h"
#include "FrontEnd/CFrontEnd_Manager.h"
#include "FrontEnd/CGameMode_FrontEndWorld.h"
#include "Game/DemoLevelEnv.h"
#include "HostCardEnv.h"
#include "Korba/Common/Src/bDisplay/bPictureCheck.h"
#include "MiniGames/C2DMazeManager.h"
#include "MiniGames/C2DMazeScenes.h"
#include "Platform/plGraphics.h"
#include "Props/CCollectiblesManager.h"
#include "bKernel/bString.h"
#include "feCore/CFDisplayContext.h"
#include "feCore/CFFactoryClass.h"
#include "feCore/CFProperty.h"
#include "feCore/CFResource.h"
#include "feCore/CFSoundContext.h"
#include "feCore/fSystemVars.h"

namespace {

std::array<int, 3> Pixel(int x, int y)
{
    uint8_t rgba[4];
    plGXReadEFB(x, y, 1, 1, rgba);
    return {rgba[0], rgba[1], rgba[2]};
}

// The pixels of the drawn picture's rectangle (inclusive) whose red, green and blue pass the test.
template <class Test> int CountPixels(int x0, int y0, int x1, int y1, Test test)
{
    int count = 0;
    for (int y = y0; y <= y1; y++)
        for (int x = x0; x <= x1; x++) {
            const auto c = Pixel(x, y);
            count += test(c[0], c[1], c[2]);
        }
    return count;
}

struct MuseumLevel : DemoLevelEnv {
    void SetUp() override
    {
        DemoLevelEnv::SetUp();
        feRegisterClass("CFDisplayContext", ClassFactory_CFDisplayContext);
        feRegisterClass("CFSoundContext", ClassFactory_CFSoundContext);
        feSystem->fHalfWidth = 320.0f;
        feSystem->fHalfHeight = 240.0f;
        for (int row = 0; row < LEVEL_TABLE_ROWS; row++)
            if (g_levelInfo[row].m_levelId == LEVEL_MUSEUM) {
                game->m_currentLevel = row;
                game->m_currentLevelInfo = g_levelInfo[row];
            }
        ASSERT_EQ(game->m_currentLevelInfo.m_levelId, LEVEL_MUSEUM);
        game->m_gameFlags |= GAMEFLAG_MUSEUM | GAMEFLAG_INGAMEMENUS;
        ASSERT_NE(LoadMenus("MuseumMenus"), nullptr) << log;
        manager = game->m_pFrontEndManager;
        feModeStack->fRunActionQueue();
        level = LoadHeroLevel("Museum", "", "Hall", "MuseumCamera", &gulpo, &camera);
        ASSERT_NE(level, nullptr) << log;
        ASSERT_NE(gulpo, nullptr);
        ASSERT_NE(camera, nullptr);
        museum = dynamic_cast<CComponent_Museum*>(manager->GetComponent(FRONTEND_MUSEUM));
        cards = dynamic_cast<CComponent_CollectorsCards*>(manager->GetComponent(FRONTEND_COLLECTORCARDS));
        timeline = dynamic_cast<CComponent_Timeline*>(manager->GetComponent(FRONTEND_TIMELINE));
        maze = Get<C2DMazeManager>(level, "ClassicMaze");
        ASSERT_TRUE(museum && cards && timeline && maze);
    }
    void TearDown() override
    {
        game->m_pCurrentWorld = game->m_pLevelWorld = nullptr;
        DropMenus();
        game->m_pStaticWorld = nullptr;
        DemoLevelEnv::TearDown();
    }
    // Frames until the test holds (at most the count): whether it did.
    template <class Test> bool PlayUntil(int most, Test test)
    {
        for (int i = 0; i < most && !test(); i++)
            Play(1);
        return test();
    }
    // A press of the pad's button and its release, then frames enough for both.
    void Press(const char* button)
    {
        PlayPadText(std::string("0 0 buttons=") + button + "\n2 0 buttons=\n");
        Play(5);
    }
    CFCamera* View() const
    {
        CFWorldNodeCamera* current = level->fViewports[0].camera;
        return (current ? current : camera)->fCamera;
    }
    // Frames as the game plays them: the pads, the worlds through the view's camera, the menus (with "Start"),
    // the fade.
    void Play(int frames)
    {
        for (int i = 0; i < frames; i++) {
            biReadDevices(1.0f / 60.0f);
            game->m_controllers.Update();
            game->m_pCollectiblesManager->Update();
            FrameThrough(View());
            game->UpdateMenus();
            feModeStack->fRunActionQueue();
            feSystem->f3DVertexBuffer.Flip();
            game->m_pScreenFade->m_backdropAlpha.Update(1.0f);
            game->UpdateFade();
            played++;
        }
    }

    CGameMode_World* level = nullptr;
    CPropGulpo* gulpo = nullptr;
    CFWorldNodeCamera* camera = nullptr;
    CFrontEnd_Manager* manager = nullptr;
    CComponent_Museum* museum = nullptr;
    CComponent_CollectorsCards* cards = nullptr;
    CComponent_Timeline* timeline = nullptr;
    C2DMazeManager* maze = nullptr;
    int played = 0;
};

// The hero walks along the hall: the pick-up unlocks card 1; the gallery
// opens as he crosses its plane and the pad views card 1, which collects it;
// the timeline opens at the next plane and the stick scrolls it to its end;
// at the arcade's plane the game's camera takes the view, where the attract
// screen has played on the wall since the load, and Cross starts a game;
// at the exit the level is complete, which in the museum (no card game)
// quits.
TEST_F(MuseumLevel, TheHallsGalleryTimelineArcadeAndExit)
{
    EXPECT_EQ(game->m_pConversationManager->m_pStringTable,
              level->FindResourceClient(bkStringLwrCRC("museumcards", 0), 0, FRESOURCECLIENT_ALL))
        << "the level's table";
    EXPECT_EQ(maze->m_mode, 0) << "the attract screen runs from the load";
    ASSERT_NE(maze->m_pFrontend, nullptr);
    PlayPadText("0 0 stick=0,80\n");
    Play(12);
    DrawThrough(View());
    bCheckPicture("museum/hall.png", 2);
    // Through the hall's camera at (0, 250, -2200), 15 degrees down, 443.4 pixels a unit of tangent across
    // (60 degrees over 512 columns) and 517.3 up and down (448 rows over a 4:3 view): the card's middle
    // (0, -220, -1300), 990.9 deep and 221.1 below the view's axis, at (256, 339); the arcade's screen's middle
    // (0, 0, 0), 8.5 degrees above the axis, at (256, 147), black but for the attract screen's white texts,
    // on the blue-grey wall; the floor below.
    const auto card = Pixel(256, 339);
    EXPECT_TRUE(card[0] > 150 && card[1] > 150 && card[2] < card[0]) << card[0] << " " << card[1] << " " << card[2];
    const auto screen = Pixel(256, 147), wall = Pixel(150, 147), floor = Pixel(100, 300);
    EXPECT_LT(screen[0] + screen[1] + screen[2], 30);
    EXPECT_GT(wall[2], wall[0] + 15);
    EXPECT_TRUE(floor[0] > floor[1] && floor[1] > floor[2]);
    EXPECT_GT(CountPixels(200, 95, 312, 200, [](int r, int g, int b) { return r > 200 && g > 200 && b > 200; }), 3)
        << "the attract screen's texts";
    ASSERT_TRUE(PlayUntil(200, [&] { return manager->IsActive(FRONTEND_COLLECTORCARDS); }));
    EXPECT_LT(played, 120);
    EXPECT_GT(gulpo->fTransform->fPosition[2], -1150.0f) << "past the gallery's plane";
    EXPECT_TRUE(cards->IsUnlocked(1)) << "the pick-up on the way";
    EXPECT_FALSE(cards->IsCollected(1));
    PlayPadText("0 0 stick=0,0\n");
    Play(5);
    ASSERT_EQ(cards->GetState(), CARDS_BROWSING);
    PlayPadText("0 0 stick=72,0\n2 0 stick=0,0\n");
    Play(12);
    ASSERT_EQ(cards->m_selectedCard, 1);
    Press("A");
    EXPECT_EQ(cards->GetState(), CARDS_VIEWING);
    EXPECT_TRUE(cards->IsCollected(1));
    EXPECT_EQ(cards->m_newlyCollected, 1);
    Press("B");
    Press("B");
    ASSERT_TRUE(PlayUntil(30, [&] { return !manager->IsActive(FRONTEND_COLLECTORCARDS); }));

    PlayPadText("0 0 stick=0,80\n");
    ASSERT_TRUE(PlayUntil(200, [&] { return manager->IsActive(FRONTEND_TIMELINE); }));
    EXPECT_GT(gulpo->fTransform->fPosition[2], -900.0f);
    // Scrolled to its end: 3072 at 5 a frame (the hall stands still behind the screen meanwhile).
    PlayPadText("0 0 stick=0,0\n");   // let go of the walk first: the screen takes a stick pushed after it opened
    Play(5);
    const int scrollFrom = played;
    PlayPadText("0 0 stick=72,0\n");
    ASSERT_TRUE(PlayUntil(700, [&] { return timeline->m_position == -3072.0f; })) << timeline->m_position;
    EXPECT_GE(played - scrollFrom, 3072 / 5);
    EXPECT_EQ(timeline->m_position, -3072.0f);
    PlayPadText("0 0 stick=0,0\n");
    Play(3);
    Press("B");
    ASSERT_TRUE(PlayUntil(30, [&] { return !manager->IsActive(FRONTEND_TIMELINE); }));

    CFWorldNodeCamera* hall = level->fViewports[0].camera;
    PlayPadText("0 0 stick=0,80\n");
    ASSERT_TRUE(PlayUntil(200, [&] { return level->fViewports[0].camera != hall; }));
    EXPECT_STREQ(level->fViewports[0].camera->fName, "ClassicCamera");
    EXPECT_EQ(maze->m_mode, 0);
    EXPECT_EQ(maze->m_pFrontend->m_state, MAZEFRONTEND_ATTRACT);
    EXPECT_GT(maze->m_pFrontend->m_timer, 2.0f) << "running since the load";
    PlayPadText("0 0 stick=0,0\n");
    Press("A");
    ASSERT_TRUE(PlayUntil(10, [&] { return maze->m_mode == 1; })) << "a game";
    ASSERT_TRUE(PlayUntil(400, [&] { return maze->m_state == MAZE2D_PLAYING; }));
    Play(20);
    DrawThrough(View());
    bCheckPicture("museum/arcade.png", 2);
    // The game's camera, 500 before the screen, in the centred 90 % view (a border of 25.6 columns and 22.4
    // rows): the blue maze, the hero and his two lives in yellow, the red ghost; outside the view black.
    const auto black = [](std::array<int, 3> c) { return c[0] + c[1] + c[2] == 0; };
    EXPECT_TRUE(black(Pixel(10, 10)) && black(Pixel(500, 440)) && black(Pixel(20, 224)) && black(Pixel(256, 15)));
    EXPECT_FALSE(black(Pixel(30, 30))) << "inside the view";
    EXPECT_GT(CountPixels(26, 23, 485, 425, [](int r, int g, int b) { return b > 150 && r < 80 && g < 80; }), 3000);
    EXPECT_EQ(CountPixels(0, 0, 511, 21, [](int r, int g, int b) { return b > 150 && r < 80 && g < 80; }), 0);
    EXPECT_GT(CountPixels(26, 23, 485, 425, [](int r, int g, int b) { return r > 180 && g > 180 && b < 80; }), 100);
    EXPECT_GT(CountPixels(26, 23, 485, 425, [](int r, int g, int b) { return r > 180 && g < 60 && b < 60; }), 100);
    // "Start" opens the device; its quit item's "yes" goes back to the museum.
    Press("START");
    ASSERT_TRUE(PlayUntil(40, [&] { return museum->GetState() == MUSEUM_ACTIVE; })) << "once the device has risen";
    Press("A");
    ASSERT_EQ(museum->GetState(), MUSEUM_QUITQUESTION);
    PlayPadText("0 0 stick=72,0\n2 0 stick=0,0\n");
    Play(4);
    Press("A");
    ASSERT_TRUE(PlayUntil(20, [&] { return level->fViewports[0].camera == hall; })) << "back in the hall";
    EXPECT_EQ(maze->m_mode, 0);

    PlayPadText("0 0 stick=0,80\n");
    ASSERT_TRUE(PlayUntil(200, [&] { return game->m_gameState == 30; })) << "the exit quits";
    EXPECT_GT(gulpo->fTransform->fPosition[2], -400.0f);
    EXPECT_FALSE(manager->IsActive(FRONTEND_MUSEUM)) << "no save asked without a card game";
}

// The hall over a host-folder card, in a game loaded from the card (the
// game-loaded-or-saved flag).
struct MuseumLevelSave : MuseumLevel {
    void SetUp() override
    {
        MuseumLevel::SetUp();
        if (HasFatalFailure())
            return;
        StartHostCard(game, card.path(), [] { Frame(); });
        if (HasFatalFailure())
            return;
        loadSave = dynamic_cast<CComponent_LoadSave*>(manager->GetComponent(FRONTEND_LOADSAVE));
        ASSERT_NE(loadSave, nullptr);
        game->m_pMemoryCard->Init(loadSave);
        game->InitGameOptions();
        CMode_Overlays::m_pStringTable = game->m_pMemoryCard->m_pStringTable;
        game->m_gameFlags |= GAMEFLAG_MEMCARDGAME;
    }
    void TearDown() override
    {
        CMode_Overlays::m_pStringTable = nullptr;
        EndHostCard(game);
        MuseumLevel::TearDown();
    }

    plTestFolder card;
    CComponent_LoadSave* loadSave = nullptr;
};

// With a card newly collected, the hero crossing the exit's plane opens the
// museum's device asking to save; "yes" saves into the card folder through
// the load/save screen and the game quits.
TEST_F(MuseumLevelSave, TheExitAsksToSaveSavesIntoTheCardAndQuits)
{
    // Straight to the exit: the screens' conditions on the way are put aside, and he stands before the exit's
    // plane (z -400).
    for (const char* trigger : {"CardTrigger", "TimeLineTrigger", "ClassicTrigger"})
        level->FindNode(trigger, nullptr, 1)->EnableNode(0);
    PlaceStanding(gulpo, 0.0f, -520.0f, -260.0f);
    Play(2);
    cards->m_newlyCollected = 1;
    game->m_pMemoryCard->SetLevelName("Museum");
    PlayPadText("0 0 stick=0,80\n");
    ASSERT_TRUE(PlayUntil(120, [&] { return museum->GetState() == MUSEUM_SAVEQUESTION; }));
    EXPECT_GT(gulpo->fTransform->fPosition[2], -400.0f);
    EXPECT_TRUE(manager->IsActive(FRONTEND_MUSEUM));
    EXPECT_TRUE(manager->IsActive(FRONTEND_CONFIRM));
    EXPECT_EQ(game->m_gameState, 0) << "not quitting yet";
    PlayPadText("0 0 stick=0,0\n4 0 stick=72,0\n6 0 stick=0,0\n8 0 buttons=A\n10 0 buttons=\n");   // "yes"
    Play(14);
    ASSERT_EQ(museum->GetState(), MUSEUM_SAVING);
    ASSERT_TRUE(manager->IsActive(FRONTEND_LOADSAVE));
    // The card's prompts taken with Cross as they come.
    std::string presses;
    for (int k = 0; k < 400; k++)
        presses += std::to_string(4 * k + 2) + " 0 buttons=A\n" + std::to_string(4 * k + 3) + " 0 buttons=\n";
    PlayPadText(presses);
    ASSERT_TRUE(PlayUntil(1600, [&] { return museum->GetState() != MUSEUM_SAVING; }));
    EXPECT_EQ(loadSave->m_result, LOADSAVE_DONE);
    EXPECT_EQ(game->m_pMemoryCard->m_lastResult, 1);
    EXPECT_EQ(game->m_gameState, 30) << "quit";
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(card.path()))
        files += entry.is_regular_file() && entry.file_size() == 73728;
    EXPECT_EQ(files, 1u) << "one game file in the card folder";
}

}   // namespace
