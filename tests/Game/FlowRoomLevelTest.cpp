// The demo disc's play level "levels\demo\flowroom", loaded over the static
// world "S1" and played headless with the hero walked by the pad while the
// level's scripts drive the cameras and the level's flow: the intro camera
// on the rig's "flyover" at load, then the follow camera at yaw 90; the
// camera box pushing the fixed camera with the focus on the statue, showing
// the hint, humming and rumbling, popped on leaving; the cutscene box
// playing cutscene 3 through its camera to its own end, then the sage's
// conversation with its task, chained into the movie (the stand-in has
// none), a fade and the set-piece stream; last, the hero walks north over
// the floor's edge into the fall box and is reset to the checkpoint. After
// the conversation the follow camera swings round him, so the stick's
// forward is no fixed way there: each frame the test pushes the stick the
// way north lies as the camera shows it. One run serves every check; chosen
// frames match stored pictures under flowroom/.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "Audio/CAudioManager.h"
#include "Audio/CMusicManager.h"
#include "Cameras/CCameraManager.h"
#include "Cameras/CIntroCamera.h"
#include "Cameras/CWorldNodeCamera.h"
#include "Cameras/FP_CHintCamera.h"
#include "Dialogue/CConversationManager.h"
#include "Dialogue/CCutsceneManager.h"
#include "Dialogue/CPropNPC.h"
#include "Dialogue/CSpeechManager.h"
#include "Framework/Movies.h"
#include "Framework/Props/CSimpleAnimObject.h"
#include "FrontEnd/CComponent_Hud.h"
#include "Game/Cameras/CameraViewEnv.h"
#include "Game/DemoLevelEnv.h"
#include "Game/Framework/Overlays/PixelCheck.h"
#include "bInput/bRumble.h"
#include "bMaths/bMathsQuat.h"
#include "feCore/CFSoundContext.h"

namespace {

struct FlowRoom : DemoLevelEnv, CameraView {
    void SetUp() override
    {
        DemoLevelEnv::SetUp();
        StartViews(game);
        music = game->m_pMusicManager;
        ASSERT_EQ(music->LoadMusicPackage("music\\cutscenes"), 1) << log;
        ASSERT_EQ(music->LoadMusicPackage("music\\flowroom"), 1) << log;
        music->Initialise();
        game->InitGameOptions();   // the rumble option on
        game->m_pHud = hud = new ("File", 0, BALLOC_GAME) CComponent_Hud;   // bare: its items' states only
        // The level has a sound context of its own, as in the program, for the hum.
        feRegisterClass("CFSoundContext", ClassFactory_CFSoundContext);
        level = LoadHeroLevel("flowroom", "levels\\demo", "Hall", "FixedCam", &hero, &fixedNode);
        ASSERT_NE(level, nullptr) << log;
        ASSERT_NE(hero, nullptr);
        ASSERT_NE(fixedNode, nullptr);
        ASSERT_NE(level->fSoundContext, nullptr);
        game->m_controllers.Enable(true);
    }
    void TearDown() override
    {
        game->m_controllers.Enable(false);
        game->m_pCurrentWorld = nullptr;
        music->UnloadMusicPackage("music\\flowroom");
        music->UnloadMusicPackage("music\\cutscenes");
        music->Shutdown();
        cameras->Shutdown();
        game->m_pHud = nullptr;
        delete hud;
        EndGame();
        StopStreams();
        DemoDiscEnv::TearDown();
    }
    // Frames as the game runs them (see GameFrame), with the speech and conversations, the checkpoints and
    // the play state's step after a checkpoint's load: the fade up once the screen is down.
    void Frames(int frames)
    {
        for (int i = 0; i < frames; i++)
            GameFrame(game, [this] {
                game->m_pSpeechManager->Update();
                game->m_pConversationManager->Update();
                game->UpdateCheckpoints();
                if ((game->m_gameFlags & GAMEFLAG_FADEUPWHENREADY) && game->m_fadeState == 7) {
                    game->FadeUp(1.0f, 0);
                    game->m_gameFlags &= ~GAMEFLAG_FADEUPWHENREADY;
                    level->m_pHintCamera->ResetCamera();
                }
            });
    }
    void Shoot(const char* stored) { CameraView::Shoot(std::string("flowroom/") + stored); }
    const float* At() const { return hero->fTransform->fPosition; }
    // The stick pushed full (72) the way the world's direction (x, z) lies on the screen (let go for none): the
    // view's right its x axis laid flat, its forward square to that on the far side from the eye. Set again
    // only when it changes.
    void SteerToward(float x, float z)
    {
        float view[4][4];
        bmQuatToMatrix(view, Active()->fTransform->fOrientation);
        const float across = std::hypot(view[0][0], view[0][2]), length = std::hypot(x, z);
        if (across == 0.0f)
            return;
        const float right[2] = {view[0][0] / across, view[0][2] / across};
        float forward[2] = {right[1], -right[0]};
        if (forward[0] * (At()[0] - Eye()[0]) + forward[1] * (At()[2] - Eye()[2]) < 0.0f)
            forward[0] = -forward[0], forward[1] = -forward[1];
        const float full = length > 0.0f ? 72.0f / length : 0.0f;
        const int sx = int(std::lround(full * (x * right[0] + z * right[1])));
        const int sy = int(std::lround(full * (x * forward[0] + z * forward[1])));
        if (sx == stick[0] && sy == stick[1])
            return;
        stick[0] = sx, stick[1] = sy;
        PlayPadText("0 0 stick=" + std::to_string(sx) + "," + std::to_string(sy) + "\n");
    }

    CComponent_Hud* hud = nullptr;
    CMusicManager* music = nullptr;
    CFWorldNodeCamera* fixedNode = nullptr;
    int stick[2] = {0, 0};   // SteerToward's last push
};

// The colours as the ambient of 60 alone lights them, each channel x 60 / 128 rounded: the floor (90, 150, 80)
// and the statue (40, 200, 60); black where nothing is drawn.
constexpr int kFloor[3] = {42, 70, 38}, kStatue[3] = {19, 94, 28}, kBlack[3] = {};
void ExpectSeen(int x, int y, const int* colour) { ExpectPixelByHand(x, y, colour[0], colour[1], colour[2]); }

TEST_F(FlowRoom, TheScriptsDriveTheCamerasAndTheLevelsFlow)
{
    FP_CHintCamera* follow = level->m_pHintCamera;
    auto* intro = CameraOf<CIntroCamera>("IntroCam");
    CCamera* fixed = CameraOf("FixedCam");
    auto* flyover = Get<CSimpleAnimObject>(level, "Flyover");
    CFWorldNode* statue = level->FindNode("Statue", nullptr, 1);
    CAudioManager* audio = CAudioManager::m_audioManager;
    ASSERT_TRUE(follow && intro && fixed && flyover && statue && audio);
    PlayPadFile("flowroom/walk.pad");
    int frame = 0;
    const auto run = [&](int frames) {
        Frames(frames);
        frame += frames;
    };
    const auto humming = [&] {
        for (CFSoundResource* sound : audio->m_rampSound)
            if (sound)
                return true;
        return false;
    };
    CCutsceneManager* cutscenes = game->m_pCutsceneManager;
    CConversationManager* talk = game->m_pConversationManager;
    auto* sage = Get<CPropNPC>(level, "Sage");
    auto* task = Get<CNPCTask>(level, "SageTask");
    ASSERT_TRUE(sage && task);
    EXPECT_NE(talk->m_pStringTable, nullptr) << "the level's string table, from its sector class";
    const int videos = g_videosPlayed;
    const uint32_t setPiece = bkStringLwrCRC("mu_flow_setpiece.wav", 0);
    FirstFrame followed, pushed, popped, hummed, rumbled, reset, back;
    FirstFrame cutStarted, cutPlaying, cutFinished, talking, talked, filmed, fadedDown, fadedUp, setPiecePlaying;
    FirstFrame overEdge;
    bool placed = false, setPieceStopped = false, crossInCutscene = false, followAfterCutscene = false;
    int speechEndedAtStop = -1;
    int cutsceneFrames = 0, otherCameraFrames = 0;
    float farthestAfterTalk = 0.0f;   // the eye from the hero, from the conversation's start till he falls
    float fellTo[3] = {};
    const CFCamera* sceneCamera = Get<CWorldNodeCamera>(level, "CutsceneCamera")->m_pCamera;
    const CFController& pad = game->m_controllers.m_controller;
    ASSERT_TRUE(pad.fChannels && CONTROLLERCHANNEL_BUTTONBOTTOM < pad.fChannelCount);
    const _TBIInputChannel* cross = pad.fChannels[CONTROLLERCHANNEL_BUTTONBOTTOM];
    int completedAfterTalk = -1, stateAfterTalk = -1;
    float hint = 0.0f, yaw = 0.0f, enteredAt = 0.0f, leftAt = 0.0f;
    int focusInside = 0, stackInside = 0;
    run(1);
    // The intro at load: the stack emptied for the intro camera, which follows the rig's camera box (the rig
    // at (1000, 0, -1200), the box 300 up, turned to look along +z) and hides the rig; the level-start
    // checkpoint asked for at StartPoint.
    EXPECT_EQ(cameras->m_cameraStack.m_count, 1);
    EXPECT_EQ(cameras->TopCamera(), intro);
    EXPECT_EQ(intro->m_pObject, flyover);
    EXPECT_EQ(flyover->fFlags & FWORLDNODE_SHOWN, 0u);
    EXPECT_EQ(game->m_resetPointCRC, level->FindNode("StartPoint", nullptr, 1)->fNameCRC);
    // To the reset and half a second on.
    while (frame < 1500 && (back.frame < 0 || frame < back.frame + 30)) {
        run(1);
        followed.Note(cameras->TopCamera() == follow, frame);
        const bool fixedOnTop = cameras->TopCamera() == fixed;
        if (fixedOnTop && pushed.frame < 0) {
            enteredAt = At()[0];
            focusInside = cameras->m_focusStack.m_count;
            stackInside = cameras->m_cameraStack.m_count;
            hint = hud->m_items[HUDITEM_SUBTITLE].stayTime;
            // The hum in the first bend slot, from six semitones down up to the sample's own rate over 2 s;
            // the rumble on pad 0's motor at half strength (0.5 x 32767) for 250 ms.
            EXPECT_NE(audio->m_rampSound[0], nullptr);
            EXPECT_NEAR(audio->m_rampStartFrequency[0] / audio->m_rampEndFrequency[0], 0.7071f, 0.001f);
            EXPECT_NEAR(audio->m_rampDuration[0], 2.0f, 1e-6f);
            EXPECT_EQ(bRumbleControllers[0].effects[0].strength, 16383);
            EXPECT_EQ(bRumbleControllers[0].effects[0].length, bkMillisecondsToTimer(250.0f));
        }
        pushed.Note(fixedOnTop, frame);
        if (pushed.frame > 0 && !fixedOnTop && popped.frame < 0)
            leftAt = At()[2];
        popped.Note(pushed.frame > 0 && !fixedOnTop, frame);
        hummed.Note(humming(), frame);
        rumbled.Note(bRumbleControllers[0].effectCount > 0, frame);
        const int cut = cutscenes->GetCurrentCutsceneID() == 3 ? cutscenes->GetCurrentState() : -1;
        cutStarted.Note(cut > 0, frame);
        if (cut == CUTSCENESTATE_PLAYING) {
            cutsceneFrames++;
            otherCameraFrames += Active() != sceneCamera;
        }
        if (cut > 0)
            crossInCutscene = crossInCutscene || cross->value != 0;
        if (cut == CUTSCENESTATE_STOPPED && speechEndedAtStop < 0)
            speechEndedAtStop = CMusicManager::m_finished;
        cutPlaying.Note(cut == CUTSCENESTATE_PLAYING, frame);
        cutFinished.Note(cutPlaying.frame > 0 && (cut == CUTSCENESTATE_IDLE || cut == CUTSCENESTATE_FINISHED), frame);
        if (cutFinished.frame == frame)
            followAfterCutscene = cameras->TopCamera() == follow;
        const bool playing = (talk->m_flags & CONVERSATION_PLAYING) != 0;
        if (playing && talking.frame < 0) {
            EXPECT_EQ(talk->m_conversationCRC, bkStringLwrCRC("flow_meet", 0));
            placed = std::fabs(At()[0] - 450.0f) < 1.0f && std::fabs(At()[2] - 1000.0f) < 1.0f;
        }
        talking.Note(playing, frame);
        if (talking.frame > 0 && overEdge.frame < 0)
            farthestAfterTalk = std::max(farthestAfterTalk, std::hypot(Eye()[0] - At()[0], Eye()[1] - At()[1],
                                                                       Eye()[2] - At()[2]));
        if (talking.frame > 0 && !playing && talked.frame < 0) {
            completedAfterTalk = task->m_completed;
            stateAfterTalk = sage->m_taskState;
        }
        talked.Note(talking.frame > 0 && !playing, frame);
        filmed.Note(g_videosPlayed > videos, frame);
        fadedDown.Note(filmed.frame > 0 && game->m_fadeState == 1, frame);
        fadedUp.Note(fadedDown.frame > 0 && game->m_fadeState == 0, frame);
        setPiecePlaying.Note(music->m_pSetpieceStream && music->m_streamCRC[MUSICGROUP_SETPIECE] == setPiece, frame);
        if (setPiecePlaying.frame > 0 && !music->m_pSetpieceStream)
            setPieceStopped = true;
        overEdge.Note(fadedUp.frame > 0 && At()[2] > 1400.0f, frame);
        if (game->m_checkpointRequest == CHECKPOINT_LOADNOHEADER && reset.frame < 0)
            std::copy(At(), At() + 3, fellTo);
        reset.Note(game->m_checkpointRequest == CHECKPOINT_LOADNOHEADER, frame);
        back.Note(reset.frame > 0 && game->m_checkpointRequest == CHECKPOINT_NONE, frame);
        if (frame == 60) {
            // A second into the flyover: the box risen to 350 and 300 on, (1000, 350, -900) looking north
            // along the floor's middle line x = 1000. Shot from there.
            EXPECT_EQ(Active(), intro);
            EXPECT_NEAR(Eye()[0], 1000.4f, 0.5f);
            EXPECT_NEAR(Eye()[1], 347.2f, 1.0f);
            EXPECT_NEAR(Eye()[2], -916.7f, 1.0f);
            Shoot("intro.png");
            ExpectSeen(100, 440, kFloor);
            ExpectSeen(256, 40, kBlack);
        }
        if (frame == 170) {
            EXPECT_EQ(Active(), follow);
            // The follow camera east of the hero (yaw 90 degrees), looking west at him.
            yaw = Bearing();
            Shoot("follow.png");
            ExpectSeen(60, 440, kFloor);
        }
        if (frame == 280) {
            // The fixed camera at (500, 600, -1400) looking at the statue (500, 0, 600) straight ahead.
            EXPECT_EQ(Active(), fixed);
            Shoot("fixed.png");
            ExpectSeen(256, 224, kStatue);
            ExpectSeen(40, 440, kFloor);
        }
        // Once the screen is back up after the movie: north, as the camera shows it, till he falls; then let go.
        if (fadedUp.frame > 0)
            reset.frame < 0 ? SteerToward(0.0f, 1.0f) : SteerToward(0.0f, 0.0f);
    }

    // The intro's flyover, then the follow camera at yaw 90 (looking along -x) from 2.5 s on.
    EXPECT_NEAR(followed.frame, 150, 2);
    EXPECT_NEAR(yaw, 1.5708f, 0.02f);
    // The camera box: walking west he enters it at x 700, which pushes the fixed camera over the follow
    // camera with the focus on the statue, shows the hint for 3 s, hums and rumbles; the fixed camera turns
    // the stick's forward north, and leaving the box at z 250 pops both.
    ASSERT_GT(pushed.frame, followed.frame);
    EXPECT_NEAR(enteredAt, 700.0f, 40.0f);
    EXPECT_EQ(stackInside, 2);
    EXPECT_EQ(focusInside, 2);
    EXPECT_EQ(hint, 3.0f);
    EXPECT_EQ(hummed.frame, pushed.frame);
    EXPECT_EQ(rumbled.frame, pushed.frame);
    ASSERT_GT(popped.frame, pushed.frame);
    EXPECT_NEAR(leftAt, 250.0f, 10.0f);
    EXPECT_EQ(cameras->TopCamera(), follow);
    EXPECT_EQ(cameras->m_cameraStack.m_count, 1);
    EXPECT_EQ(cameras->m_focusStack.m_count, 1);
    // The cutscene box, where he is let go: cutscene 3 fades down and plays through the cutscene camera, every
    // frame of it, with no button down, until its speech stream reports its end and stops it: past the speech's
    // 2 s (the stream ends once its ring has played out) and before the rig's 10 s clip would; it fades and
    // leaves the follow camera on top. Once it has finished, the sage's first meeting starts with the hero put at the
    // talk spot (the first meeting, as the task was not completed yet), the task marked completed beside it.
    ASSERT_GT(cutStarted.frame, popped.frame);
    ASSERT_GT(cutPlaying.frame, cutStarted.frame);
    ASSERT_GT(cutFinished.frame, cutPlaying.frame);
    EXPECT_FALSE(crossInCutscene);
    EXPECT_EQ(speechEndedAtStop, 1);
    EXPECT_GE(cutsceneFrames, 120);
    EXPECT_LT(cutsceneFrames, 600);
    EXPECT_EQ(otherCameraFrames, 0);
    EXPECT_TRUE(followAfterCutscene);
    ASSERT_GE(talking.frame, cutFinished.frame);
    EXPECT_TRUE(placed);
    // Put there, 373 from where he stood, he did not move: the follow camera, behind him before, eases after
    // him and stays at its distance as he walks on (it kept the jump as his last movement and led its look-at
    // point by it, some 21,000 up).
    EXPECT_LT(farthestAfterTalk, 1200.0f);
    EXPECT_EQ(completedAfterTalk, 1);
    EXPECT_EQ(stateAfterTalk, NPCTASK_GIVEN);
    // "Cross" ends the conversation; in the frame it ends the movie is asked for by name (the stand-in has
    // none and returns at once), the screen fades down and up, and the set-piece stream plays.
    ASSERT_GT(talked.frame, talking.frame);
    EXPECT_EQ(filmed.frame, talked.frame);
    EXPECT_EQ(g_videosPlayed, videos + 1);
    EXPECT_EQ(g_lastVideo, "flowroom");
    ASSERT_GE(fadedDown.frame, filmed.frame);
    ASSERT_GT(fadedUp.frame, fadedDown.frame);
    EXPECT_EQ(setPiecePlaying.frame, talked.frame);
    // Walked north over the floor's edge (z 1400) from the talk spot, he falls into the fall box: reset to the
    // checkpoint, the hero back at StartPoint; the fall stops the set piece.
    ASSERT_GT(overEdge.frame, fadedUp.frame);
    ASSERT_GT(reset.frame, overEdge.frame);
    EXPECT_GT(fellTo[0], -800.0f);
    EXPECT_LT(fellTo[0], 2000.0f);
    EXPECT_LT(fellTo[1], -20.0f);
    EXPECT_GT(fellTo[2], 1400.0f);
    EXPECT_TRUE(setPieceStopped);
    ASSERT_GT(back.frame, reset.frame);
    EXPECT_NEAR(At()[0], 1000.0f, 1.0f);
    EXPECT_NEAR(At()[2], 0.0f, 1.0f);
}

}   // namespace
