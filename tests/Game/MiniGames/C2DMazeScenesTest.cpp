// The 2D maze's attract screen and intermission on the arcade level: the
// reveal of its overlays, the chase and the demo; Cross and Circle with the
// exit question and the save through recording confirm and load/save
// screens; the intermission's phases over two plays of its tune.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "ClassicMazeEnv.h"
#include "Game/FrontEnd/RecordingScreens.h"
#include "Korba/Common/Src/bDisplay/bPictureCheck.h"
#include "Framework/Modes/CMode_Overlays.h"
#include "Framework/Modes/GameResourceClients.h"
#include "FrontEnd/CComponent_Confirm.h"
#include "FrontEnd/CComponent_LoadSave.h"
#include "FrontEnd/CFrontEnd_Manager.h"
#include "MiniGames/C2DGhost.h"
#include "MiniGames/C2DGulpo.h"
#include "MiniGames/C2DMazeScenes.h"
#include "bKernel/bString.h"
#include "bKernel/heap/bHeap.h"
#include "feCore/CFPackageHandler.h"
#include "feCore/CFResource.h"
#include "frRuntime/CFWorldNodeStringOverlay.h"

namespace {

constexpr float kSceneStep = 1.0f / 60.0f;

// The package "resident" loaded for the game (frames run until it is in, at most 200) and its master strings
// made the overlay layer's table, as the overlay mode makes them; all given back at the end.
struct ResidentStrings {
    template <class Frame>
    ResidentStrings(CMode_Game* owner, Frame frame) : game(owner)
    {
        const char* name = CMode_Overlays::s_pResidentPackageName;
        fePackageHandler->SetPackagePriority(name, FPACKAGEPRIORITY_TOP, game, 0);
        for (int n = 0; n < 200 && !fePackageHandler->IsPackageLoaded(name, 0); n++)
            frame();
        table = RegisterGameClient(new ("File", 0, BALLOC_GAME)
                                       CFStringTableResource(bkStringCRC(name, 0), "strings\\masterstrings.str"),
                                   game);
        if (table && table->fTable)
            CMode_Overlays::m_pStringTable = table;
    }
    ~ResidentStrings()
    {
        CMode_Overlays::m_pStringTable = nullptr;
        ReleaseGameClient(table);
        fePackageHandler->SetPackagePriority(CMode_Overlays::s_pResidentPackageName, FPACKAGEPRIORITY_NONE, game, 0);
    }
    CMode_Game* game;
    CFStringTableResource* table = nullptr;
};

// A string overlay's text; empty for none.
std::u16string Text(const CFWorldNodeStringOverlay* text)
{
    return text && text->fText ? std::u16string(text->fText) : std::u16string();
}

struct MazeScenes : ClassicMazeLevel, RecordingScreens {
    void SetUp() override
    {
        ClassicMazeLevel::SetUp();
        ASSERT_TRUE(maze && maze->m_assetsMade);
        level->SetViewportCamera(arcade, 0);
        front = maze->m_pFrontend;
        // The level's loading frames may have run the attract screen: it starts again.
        front->m_state = MAZEFRONTEND_SETUP;
        ASSERT_NE(game->m_pFrontEndManager, nullptr);
        Install(game->m_pFrontEndManager);
    }
    void TearDown() override
    {
        Remove();
        ClassicMazeLevel::TearDown();
    }
    _TBIInputChannel* Channel(int channel) const { return game->m_controllers.m_controller.fChannels[channel]; }
    // A frame with the buttons held.
    void Press(std::initializer_list<int> channels)
    {
        for (int channel : channels)
            Channel(channel)->pressed = 1;
        Frames(1);
        for (int channel : channels)
            Channel(channel)->pressed = 0;
    }
    static bool Shown(const CFWorldNode* node) { return node && (node->fFlags & FWORLDNODE_SHOWN); }
    CFWorldNodeOverlay* Attract(int i) const { return front->m_pOverlays[i]; }

    C2DGulpoFrontend* front = nullptr;
};

// Frames from the set-up to the demo: each overlay first shows on the first
// update whose timer is past its reveal time; the chase starts at 12.5 s, its
// hero eats the pill and then the four ghosts; the demo starts past 24 s.
TEST_F(MazeScenes, TheAttractScreenRevealsItsOverlaysPlaysTheChaseAndStartsTheDemo)
{
    maze->m_highScore = 4321;
    game->m_options.SetU32(GAMEOPTION_WORD3644, 4321);
    for (int i = 0; i < MAZE2D_ATTRACT_OVERLAYS; i++)
        ASSERT_NE(Attract(i), nullptr) << C2DGulpoFrontend::s_OverlayNames[i];
    Frames(1);   // the set-up
    EXPECT_EQ(front->m_state, MAZEFRONTEND_ATTRACT);
    EXPECT_TRUE(Shown(maze->m_pBackdrop));
    EXPECT_FALSE(Shown(maze->m_pGulpo->m_pOverlay)) << "the maze's children, the movers among them, hidden";
    EXPECT_FALSE(Shown(maze->m_pLivesIcons[0]));
    auto* value = dynamic_cast<CFWorldNodeStringOverlay*>(Attract(ATTRACT_HIGHSCOREVALUE));
    ASSERT_NE(value, nullptr);
    ASSERT_NE(value->fText, nullptr);
    EXPECT_EQ(std::u16string(value->fText), u"4321");
    for (int i = 0; i < MAZE2D_ATTRACT_OVERLAYS; i++) {
        EXPECT_FALSE(Shown(Attract(i))) << i;
        EXPECT_FLOAT_EQ(Attract(i)->fProperties[FOVERLAYPROP_SCALEX].value,
                        C2DGulpoFrontend::s_OverlayScaled[i] ? 1.5f : 1.0f) << i;
    }
    float sx = 0.0f, sy = 0.0f;
    maze->MazeToScreen(4.0f, 20.0f, &sx, &sy);
    EXPECT_FLOAT_EQ(Attract(ATTRACT_POWERPILL2)->fProperties[FOVERLAYPROP_X].value, sx);
    EXPECT_FLOAT_EQ(Attract(ATTRACT_POWERPILL2)->fProperties[FOVERLAYPROP_Y].value, sy);

    // The frame each reveal is due: the first update whose summed timer is past the time.
    std::vector<int> due(MAZE2D_ATTRACT_OVERLAYS, -1), first(MAZE2D_ATTRACT_OVERLAYS, -1);
    float timer = 0.0f;
    int chaseDue = -1, demoDue = -1;
    for (int update = 1; demoDue < 0; update++) {
        const float before = timer;
        timer += kSceneStep;
        for (int i = 0; i < MAZE2D_ATTRACT_OVERLAYS; i++)
            if (due[i] < 0 && timer > C2DGulpoFrontend::s_revealTime[i])
                due[i] = update;
        if (before < 12.5f && timer >= 12.5f)
            chaseDue = update;
        if (timer > 24.0f)
            demoDue = update;
    }
    EXPECT_EQ(due[0], 1);                      // the titles on the first attract update
    EXPECT_EQ(due[17], due[20]);               // the legend together
    int pillAt = -1, toggles = 0, eatenCount = 0;
    bool pill2WhileFleeing = false;
    for (int update = 1; update <= demoDue; update++) {
        const bool pill1Before = Shown(Attract(ATTRACT_POWERPILL1));
        if (update == chaseDue + 300) {
            // This update drawn: the roster and the legend over the backdrop, the hero after the ghosts.
            DrawThrough(level->fViewports[0].camera->fCamera);
            bCheckPicture("classicmaze/attract.png", 2);
            // The whole screen: x 256 + 0.8 vx, y 224 - 0.9333 vy. The backdrop covers the board's left wall
            // (-191, 126); the heading (20, 152), the high score "4321" (0, 196), the red ghost's sprite
            // (-150, 110) and its red name (-60, 110) show.
            EXPECT_LT(Whitest(101, 100, 105, 112), 10);
            EXPECT_GT(Whitest(200, 74, 340, 90), 200);
            EXPECT_GT(Whitest(236, 32, 276, 50), 200);
            const auto red = [](int r, int g, int b) { return r > 180 && g < 100 && b < 100; };
            EXPECT_GT(Count(130, 114, 142, 128, red), 20);
            EXPECT_GT(Count(180, 114, 236, 128, red), 20);
        } else {
            Frames(1);
        }
        for (int i = 0; i < MAZE2D_ATTRACT_OVERLAYS; i++)
            if (first[i] < 0 && Shown(Attract(i)))
                first[i] = update;
        if (update == chaseDue) {
            EXPECT_EQ(maze->m_scene, 1);
            EXPECT_TRUE(Shown(maze->m_pGulpo->m_pOverlay));
            EXPECT_NEAR(maze->m_pGulpo->m_position[0], 33.0f - 7.5f * kSceneStep, 1e-4f);
            EXPECT_NEAR(maze->m_pGhosts[3]->m_position[0], 43.0f - 7.96875f * kSceneStep, 1e-4f);
        }
        if (pillAt < 0 && front->m_introPhase == 1) {
            pillAt = update;
            for (C2DGhost* ghost : maze->m_pGhosts)
                EXPECT_EQ(ghost->m_frightened, 1);
            EXPECT_FALSE(Shown(Attract(ATTRACT_POWERPILL2)));
        }
        if (update > chaseDue && Shown(Attract(ATTRACT_POWERPILL1)) != pill1Before)
            toggles++;
        pill2WhileFleeing = pill2WhileFleeing || (pillAt > 0 && Shown(Attract(ATTRACT_POWERPILL2)));
        eatenCount = maze->m_ghostsEaten;
        if (update == demoDue - 1) {
            EXPECT_EQ(maze->m_mode, 0);
            EXPECT_EQ(log.find("**** DEMO ****"), std::string::npos);
        }
    }
    EXPECT_EQ(first, due);
    // The hero leaves x 33 at 7.5 cells a second: below 4 after 29 / 0.125 = 232 updates of the chase.
    EXPECT_NEAR(pillAt - chaseDue, 232, 1);
    EXPECT_GT(toggles, 25);   // a blink every 0.35 s over 11.5 s
    EXPECT_FALSE(pill2WhileFleeing) << "the eaten pill stays off while the hero runs right";
    EXPECT_EQ(eatenCount, 4);
    EXPECT_EQ(maze->m_score, 200 + 400 + 800 + 1600);
    for (C2DGhost* ghost : maze->m_pGhosts)
        EXPECT_FALSE(Shown(ghost->m_pOverlay));
    // Past 24 s: the demo, and on the next update the game.
    EXPECT_NE(log.find("**** DEMO ****\n"), std::string::npos);
    EXPECT_EQ(maze->m_demo, 1);
    Frames(1);
    EXPECT_EQ(maze->m_mode, 1);
    EXPECT_EQ(maze->m_scene, 0);
    EXPECT_EQ(maze->m_score, 0);
    EXPECT_FALSE(Shown(maze->m_pBackdrop));
    EXPECT_TRUE(Shown(maze->m_pGulpo->m_pOverlay));
    EXPECT_EQ(front->m_state, MAZEFRONTEND_SETUP);
}

// Cross before Circle; Circle without a new high score leaves at once; with
// one the options block takes it and the question is asked: no returns to
// the museum unsaved, yes saves, a failed save asks again.
TEST_F(MazeScenes, CrossCircleAndTheExitQuestion)
{
    enum Step { CROSS_AND_CIRCLE, CIRCLE, NO, YES_SAVED, YES_FAILED_THEN_NO };
    const struct {
        Step step;
        int high, stored;
    } cases[] = {
        {CROSS_AND_CIRCLE, 500, 0}, {CIRCLE, 500, 500}, {NO, 900, 500}, {YES_SAVED, 900, 500},
        {YES_FAILED_THEN_NO, 900, 500},
    };
    CFWorldNode* trigger = maze->m_pTrigger;
    ASSERT_NE(trigger, nullptr);
    // The question's text comes from the overlay layer's table, the resident master strings of the disc.
    ResidentStrings strings(game, [this] { Frames(1); });
    ASSERT_NE(CMode_Overlays::m_pStringTable, nullptr);
    std::unique_ptr<CFWorldNodeStringOverlay> question(new ("File", 0, BALLOC_GAME) CFWorldNodeStringOverlay);
    confirmScreen->m_pQuestionText = question.get();
    for (const auto& c : cases) {
        question->SetString(u"");
        SCOPED_TRACE(int(c.step));
        maze->m_mode = 0;
        front->m_state = MAZEFRONTEND_SETUP;
        maze->m_highScore = c.high;
        game->m_options.SetU32(GAMEOPTION_WORD3644, uint32_t(c.stored));
        confirmScreen->starts = loadSaveScreen->starts = loadSaveScreen->stops = 0;
        loadSaveScreen->m_operation = LOADSAVE_NONE;
        trigger->ShowNode(0);
        Frames(30);
        if (c.step == CROSS_AND_CIRCLE) {
            Press({CONTROLLERCHANNEL_BUTTONBOTTOM, CONTROLLERCHANNEL_BUTTONRIGHT});
            Frames(1);
            EXPECT_EQ(maze->m_mode, 1);
            EXPECT_EQ(confirmScreen->starts, 0);
            continue;
        }
        Press({CONTROLLERCHANNEL_BUTTONRIGHT});
        EXPECT_EQ(game->m_options.U32(GAMEOPTION_WORD3644), uint32_t(std::max(c.high, c.stored)));
        EXPECT_FALSE(Shown(maze->m_pBackdrop));
        EXPECT_EQ(maze->m_scene, 0);
        if (c.step == CIRCLE) {
            EXPECT_EQ(confirmScreen->starts, 0);
            EXPECT_EQ(front->m_state, MAZEFRONTEND_SETUP);
            EXPECT_EQ(maze->m_state, MAZE2D_IDLE);
            EXPECT_TRUE(Shown(trigger)) << "back in the museum";
            continue;
        }
        EXPECT_EQ(confirmScreen->starts, 1);
        EXPECT_EQ(front->m_state, MAZEFRONTEND_ASKING);
        EXPECT_EQ(Text(question.get()), u"New high score! Save it?");
        C2DGulpo* hero = maze->m_pGulpo;
        EXPECT_FALSE(Shown(hero->m_pOverlay));
        EXPECT_EQ(hero->m_pOverlay->fOwningSet, nullptr) << "out of drawing";
        Frames(5);   // the question waits
        EXPECT_EQ(front->m_state, MAZEFRONTEND_ASKING);
        if (c.step != NO) {
            Answer(1);
            Frames(1);
            EXPECT_EQ(front->m_state, MAZEFRONTEND_SAVING);
            EXPECT_EQ(loadSaveScreen->starts, 1);
            EXPECT_EQ(loadSaveScreen->m_operation, LOADSAVE_SAVEOPTIONS);
            Frames(3);
            SaveEnds(c.step == YES_SAVED ? LOADSAVE_DONE : LOADSAVE_FAILED);
            Frames(1);
            if (c.step == YES_FAILED_THEN_NO) {
                EXPECT_EQ(front->m_state, MAZEFRONTEND_ASKING) << "asked again";
                EXPECT_EQ(confirmScreen->starts, 2);
                EXPECT_EQ(Text(question.get()), u"New high score! Save it?");
            }
        }
        if (c.step != YES_SAVED) {
            Answer(2);
            Frames(1);
            EXPECT_EQ(loadSaveScreen->stops, 1) << "the load/save screen closed";
        }
        EXPECT_EQ(front->m_state, MAZEFRONTEND_SETUP);
        EXPECT_EQ(maze->m_state, MAZE2D_IDLE);
        EXPECT_TRUE(Shown(trigger));
        EXPECT_EQ(game->m_options.U32(GAMEOPTION_WORD3644), 900u) << "kept in memory whatever the answer";
        // A game started at once, before the chase would put the movers back, still draws them.
        Frames(2);
        Press({CONTROLLERCHANNEL_BUTTONBOTTOM});
        Frames(1);
        EXPECT_EQ(maze->m_mode, 1);
        EXPECT_NE(hero->m_pOverlay->fOwningSet, nullptr);
        EXPECT_TRUE(Shown(hero->m_pOverlay));
        EXPECT_TRUE(Shown(maze->m_pGhosts[0]->m_pOverlay));
    }
}

// The intermission: the ghost chases the hero off the left edge, the hero
// comes back big behind the frightened ghost once the tune's first play ends,
// and the scene ends when he is past x 25 and the second play has ended.
TEST_F(MazeScenes, TheIntermissionRunsItsPhasesOverTwoPlaysOfTheTune)
{
    // As after level 1's end: playing shown over, the lives icons as they stand.
    maze->m_mode = 1;
    maze->m_level = 1;
    maze->m_pReady->ShowNode(0);
    maze->m_shownLives = maze->m_lives;
    C2DGulpoCoffeeBreak* scene = maze->m_pCoffeeBreak;
    scene->InitCoffeeBreak(0);
    maze->m_state = MAZE2D_INTERMISSION;
    C2DGulpo* hero = maze->m_pGulpo;
    C2DGhost* ghost = maze->m_pGhosts[0];
    EXPECT_EQ(maze->m_scene, 1);
    EXPECT_GE(scene->m_tuneChannel, 0) << "the tune plays";
    EXPECT_FALSE(Shown(maze->m_cells[1][1].sprite)) << "the dots hidden";
    EXPECT_TRUE(Shown(hero->m_pOverlay));
    EXPECT_TRUE(Shown(ghost->m_pOverlay));
    EXPECT_FALSE(Shown(maze->m_pGhosts[1]->m_pOverlay));
    int phase1 = -1, phase2 = -1, end = -1, heroRuns = -1;
    bool white = false, caught = false;
    for (int update = 1; update < 1200 && end < 0; update++) {
        if (phase2 > 0 && update == phase2 + 180) {
            // This update drawn: the ghost 180 updates from -2 at 5.625 is at x 14.875, the big hero 89 updates
            // from -6 at 7.5 at x 5.125, both on row 17. The whole screen: x 256 + 0.8 (-186 + 12 x),
            // y 224 - 0.9333 (186.024 - 11.9516 y): the ghost near (250, 240), the hero near (156, 240).
            DrawThrough(level->fViewports[0].camera->fCamera);
            bCheckPicture("classicmaze/intermission.png", 2);
            EXPECT_GT(Count(236, 228, 264, 252, [](int r, int g, int b) { return b > 150 && r < 100 && g < 150; }), 40);
            EXPECT_GT(Count(136, 220, 176, 260, [](int r, int g, int b) { return r > 200 && g > 200 && b < 100; }), 100);
            EXPECT_EQ(Count(176, 200, 236, 280, [](int r, int g, int b) { return r > 200 && g > 200 && b < 100; }), 0)
                << "nothing yellow between them";
        } else {
            Frames(1);
        }
        if (phase1 < 0 && scene->m_phase == 1) {
            phase1 = update;
            EXPECT_EQ(ghost->m_frightened, 1);
            EXPECT_FLOAT_EQ(maze->m_frightTimer, 10.0f);
            EXPECT_EQ(hero->m_bigHead, 1);
            EXPECT_FLOAT_EQ(hero->m_pOverlay->fProperties[FOVERLAYPROP_SCALEX].value, 2.0f);
            EXPECT_FLOAT_EQ(hero->m_position[0], -6.0f);
            EXPECT_FLOAT_EQ(ghost->m_position[0], -2.0f);
        }
        if (phase2 < 0 && scene->m_phase == 2)
            phase2 = update;
        if (heroRuns < 0 && hero->m_speed == 7.5f)
            heroRuns = update;
        white = white || ghost->m_look == 2;
        caught = caught || maze->m_pauseReason == MAZE2DPAUSE_CAUGHT;
        if (maze->m_state == MAZE2D_READY)
            end = update;
    }
    // Off the left edge at 7.96875 cells a second: 31 / 0.1328125 = 233.4, so update 234.
    EXPECT_EQ(phase1, 234);
    // The tune lasts 6 s: the first play ends near update 360, the second near 720.
    EXPECT_NEAR(phase2, 360, 4);
    // The ghost from x -2 at 5.625: past 6.5 after 8.5 / 0.09375 = 90.7 updates.
    EXPECT_EQ(heroRuns - phase2, 91);
    // The hero from -6 at 7.5 needs 31 / 0.125 = 248 more updates (near 699): the tune ends later.
    EXPECT_NEAR(end, 720, 6);
    EXPECT_TRUE(white) << "the fright blinks white below 2 s";
    EXPECT_FALSE(caught);
    EXPECT_EQ(maze->m_scene, 0);
    EXPECT_EQ(hero->m_bigHead, 0);
    EXPECT_FLOAT_EQ(hero->m_pOverlay->fProperties[FOVERLAYPROP_SCALEX].value, 1.0f);
    EXPECT_EQ(maze->m_level, 2);
    EXPECT_TRUE(Shown(maze->m_cells[1][1].sprite));
}

}   // namespace
