// Zarvos Pit's bonus maze, headless, with its pad script (data/bonusmaze.pads)
// on an empty card folder: a probe mode notes each frame the maze manager's
// state, score and lives, the game's 3D-maze flag, the current character,
// where the face is worn, the player's score and lives, the sound channels
// playing and paused, the reverb level, the two music streams (the maze's and
// the Pit's) and the HUD's subtitle line.
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "../Framework/GameBootEnv.h"
#include "../Framework/GameProbe.h"
#include "Characters/CPropGulpo.h"
#include "Dialogue/CGulpoAttachmentManager.h"
#include "Framework/Managers/CCharacterManager.h"
#include "Framework/Modes/CMode_Game.h"
#include "MiniGames/CMazeManager.h"
#include "MiniGames/CPropMazeGulpo.h"
#include "Audio/CMusicManager.h"
#include "Audio/CSoundUser.h"
#include "Effects/CPortalEffect.h"
#include "frRuntime/frLightingRig.h"
#include "Framework/Props/CAnimTreeActorResource.h"
#include "frRuntime/CFWorldNodeLight.h"
#include "feCore/CFSoundContext.h"
#include "feCore/CFSoundResource.h"
#include "Cameras/CCameraManager.h"
#include "Cameras/CCamera.h"
#include "bActor/bActorInstance.h"
#include "FrontEnd/CComponent_Hud.h"
#include "FrontEnd/CHudBase.h"
#include "bKernel/bString.h"
#include "bKernel/heap/bHeap.h"
#include "bSound/bSample.h"
#include "bSound/bSoundSystem.h"
#include "feCore/CFFactoryClass.h"
#include "feCore/CFModeStack.h"
#include "feCore/CFResource.h"
#include "feCore/CFStreamHandler.h"
#include "frRuntime/CFWorldNodeStringOverlay.h"
#include "frRuntime/CFWorldNode.h"
#include "TestPaths.h"

namespace {

constexpr int kFrames = 3600;      // the frames the probe sees
constexpr int kBonusRetraces = 4241;    // the run's length: the start-up's and the movies' retraces besides

struct SMazeFrame {
    int state = -1;            // the maze manager's, -1 without one
    bool mazeFlag = false;     // the game's 3D-maze flag
    int running = 0;
    int mazeScore = 0, mazeLives = 0;
    std::string current;       // the current character's node name
    std::string faceOn;        // the node the face is worn by
    int score = 0, lives = 0;  // the player's
    uint32_t mazeMask = 0;     // the mazes level select offers
    int playing = 0, paused = 0;   // sample channels
    int reverb = -1;               // the global reverb level
    int mazeMusic = -1, pitMusic = -1;   // the streams' states, -1 when not there
    std::u16string subtitle;       // the HUD's subtitle line while its item is on screen
    float camera[3] = {};          // where the camera on top of the stack stands
    float runner[3] = {};          // where the maze hero stands
    float armR[4] = {};            // the turns of the maze hero's right arm and leg
    float legR[4] = {};
};
std::vector<SMazeFrame> g_maze;

// Ten frames into play: the maze hero's own lighting rig and shine, and a home portal's hum as the pause screen
// holds and lets go of the maze's sound. The bonus maze has no home portal, so a portal effect humming one of the
// maze package's samples (the runner's death cry, which this road never plays) is put in for the moment.
struct SMazeSoundCheck {
    bool done = false;
    bool ownRig = false;
    bool shine = false;        // the actor's environment map switched on, with the hero's map loaded
    std::string rigLights;   // the names of the rig's lights, most influential first
    int before = -1, paused = -1, resumed = -1;   // the hum's channel status
};
SMazeSoundCheck g_soundCheck;
int g_activeFrames;

void CheckMazeSoundAndLook(CMazeManager* maze, CPropMazeGulpo* runner)
{
    SMazeSoundCheck& check = g_soundCheck;
    check.done = true;
    check.ownRig = runner->fLightingRig != nullptr;
    const auto* tree = dynamic_cast<const CAnimTreeActorResource*>(runner->fActorResource);
    check.shine = tree && tree->m_specularLighting == 1 && runner->m_pEnvRenderParms &&
                  runner->m_pEnvMapTexture && runner->m_pEnvMapTexture->fTexture;
    for (int i = 0; runner->fLightingRig && i < runner->fLightingRig->count; i++) {
        const CFWorldNodeLight* light = runner->fLightingRig->lights[i].light;
        check.rigLights += std::string(light ? light->fName : "?") + " ";
    }
    CFSoundContext* context = CurrentWorldSoundContext();
    const unsigned int name = bkStringCRC("s_ge_gulpo_die.wav", 0);
    CFSoundResource* hum = context ? context->CreateSound(unsigned(-1), name, name, 255, 0) : nullptr;
    if (!hum)
        return;
    hum->Start();
    auto* portal = new ("File", 0, BALLOC_GAME) CPortalEffect;
    portal->m_pLoopSound = hum;
    CFWorldNodeEffect* home = maze->m_pHomePortalEffect;
    maze->m_pHomePortalEffect = portal;
    const int channel = hum->fVoice;
    check.before = bsGetChannelStatus(channel);
    maze->PauseMazeSound();
    check.paused = bsGetChannelStatus(channel);
    maze->UnpauseMazeSound();
    check.resumed = bsGetChannelStatus(channel);
    maze->m_pHomePortalEffect = home;
    portal->m_pLoopSound = nullptr;
    delete portal;
    context->StopSound(name);
}

// The state of the stream of the name in the music manager's group (any group for -1), or -1.
int StreamState(const CMusicManager* music, const char* name, int group)
{
    if (!music)
        return -1;
    const unsigned int groupCrc = group < 0 ? 0 : music->m_groupCRC[group];
    const _TFStreamHandle* stream = feStreamHandler ? feStreamHandler->FindStream(bkStringCRC(name, 0), groupCrc) : nullptr;
    return stream ? stream->state : -1;
}

// The level's reverb, which the probe sets as a level's script would ("faSetReverbGeneric") once play begins:
// the Pit has none of its own.
constexpr int kLevelReverb = 100;
bool g_reverbSet;

class BonusMazeProbe : public CProbeMode {
public:
    BonusMazeProbe() : CProbeMode("BonusMazeProbe") {}
    void Update() override
    {
        SMazeFrame frame;
        if (CMode_Game* game = CMode_Game::Get()) {
            if (CMazeManager* maze = game->m_pMazeManager) {
                frame.state = maze->m_state;
                frame.running = maze->m_running;
                frame.mazeScore = maze->m_score;
                frame.mazeLives = maze->m_lives;
                if (maze->m_pMazeGulpo && maze->m_pMazeGulpo->m_pFaceAttachments &&
                    maze->m_pMazeGulpo->m_pFaceAttachments->m_pCharacter)
                    frame.faceOn = maze->m_pMazeGulpo->m_pFaceAttachments->m_pCharacter->fName;
                if (CPropMazeGulpo* runner = maze->m_pMazeGulpo) {
                    if (maze->m_state == MAZESTATE_ACTIVE && ++g_activeFrames == 10)
                        CheckMazeSoundAndLook(maze, runner);
                    if (runner->fTransform)
                        std::memcpy(frame.runner, runner->fTransform->fPosition, sizeof frame.runner);
                    _TBActorInstance* instance = runner->fActorResource ? runner->fActorResource->fInstance : nullptr;
                    if (_TBActorNodeInstance* arm = instance ? baFindNode(instance->nodes, "armR") : nullptr)
                        std::memcpy(frame.armR, arm->rotation, sizeof frame.armR);
                    if (_TBActorNodeInstance* leg = instance ? baFindNode(instance->nodes, "legR") : nullptr)
                        std::memcpy(frame.legR, leg->rotation, sizeof frame.legR);
                }
            }
            if (CCamera* camera = game->m_pCameraManager ? game->m_pCameraManager->TopCamera() : nullptr;
                camera && camera->fTransform)
                std::memcpy(frame.camera, camera->fTransform->fPosition, sizeof frame.camera);
            frame.mazeFlag = game->m_gameFlags & GAMEFLAG_MAZE3D;
            frame.score = game->m_player.Score();
            frame.lives = game->m_player.Lives();
            frame.mazeMask = game->m_unlockables.U32(UNLOCK_MAZEMASK);
            if (!g_reverbSet && game->m_gameState == 17) {
                const TBGlobalReverbSetting reverb = {1, kLevelReverb, {20, 20}};
                bsEnableGlobalReverb(&reverb);
                g_reverbSet = true;
            }
            frame.mazeMusic = StreamState(game->m_pMusicManager, "mu_vr_maze.wav", MUSICGROUP_MUSIC);
            frame.pitMusic = StreamState(game->m_pMusicManager, "mu_zarvos_pit.wav", -1);
            if (CComponent_Hud* hud = game->m_pHud; hud && hud->m_items[HUDITEM_SUBTITLE].state == HUDSLIDE_ON) {
                auto* line = static_cast<CHud_Subtitle*>(hud->m_items[HUDITEM_SUBTITLE].controller);
                if (line && line->m_pText && line->m_pText->fText)
                    frame.subtitle = line->m_pText->fText;
            }
        }
        for (int channel = 0; channel < noofSampleChannels; channel++) {
            frame.playing += bsGetChannelStatus(channel) == BCHANNEL_PLAYING;
            frame.paused += bsGetChannelStatus(channel) == BCHANNEL_PAUSED;
        }
        TBGlobalReverbSetting reverb{};
        bsGetGlobalReverb(&reverb);
        frame.reverb = reverb.level;
        if (CPropCharacter* current = CCharacterManager::CurrentCharacter())
            frame.current = current->fName;
        g_maze.push_back(frame);
    }
};

struct ZarvosBonusMaze : GameBoot {
    void SetUp() override
    {
        GameBoot::SetUp();
        g_maze.clear();
        g_reverbSet = false;
        g_soundCheck = {};
        g_activeFrames = 0;
        noofRegisteredClasses = 0;
        feRegisterClass("BonusMazeProbe",
                        [] { return static_cast<CFFactoryClass*>(new ("File", 0, BALLOC_GAME) BonusMazeProbe); });
        disc = DEMO_DISC_PATH;
        cardFolder = testing::TempDir() + "bonusmaze-card-" + std::to_string(getpid());
        std::filesystem::remove_all(cardFolder);
        std::filesystem::create_directories(cardFolder);
    }
    void TearDown() override
    {
        std::filesystem::remove_all(cardFolder);
        GameBoot::TearDown();
    }
};

// The manager's states in order: loading behind the fade, the countdown,
// play, complete, the restart's fade out (a bonus maze is left, not
// replayed) and the unloading that gives the level back. All the while the
// 3D-maze flag is up; in play and complete the maze hero, wearing the face,
// is the current character; at the end the flag is down, nothing runs, the level's hero is
// current again and wears his face, the maze's score is the player's, with
// a life more, and all three maze lives were kept. The level's sound is held
// and its reverb off while the maze runs, the maze's own music plays and its
// win shows "Maze complete!"; the level's sound, reverb and music come back.
// Through the win the camera glides from over the whole maze down to its
// close view above the runner (600 up, 400 towards -Z) at the maze camera's
// rate, 2 % of the way a frame, and the runner cheers.
TEST_F(ZarvosBonusMaze, TheMazesStatesRunInTurnAndTheLevelComesBackWithTheScoreAndALife)
{
    Run({"mode=BonusMazeProbe"}, kBonusRetraces, BONUSMAZE_PAD_SCRIPT);
    EXPECT_EQ(plExitStatus(), 0);
    EXPECT_EQ(log.find("Memory leaks detected"), std::string::npos) << log;
    EXPECT_NE(log.find("Resource list is clean"), std::string::npos) << log;
    ASSERT_EQ(g_maze.size(), size_t(kFrames));

    size_t started = 0;
    while (started < g_maze.size() && !g_maze[started].mazeFlag)
        started++;
    ASSERT_LT(started, g_maze.size()) << "the token never started the maze";
    std::vector<int> states;
    for (size_t i = started; i < g_maze.size(); i++)
        if (states.empty() || states.back() != g_maze[i].state)
            states.push_back(g_maze[i].state);
    EXPECT_EQ(states, (std::vector<int>{MAZESTATE_LOADING, MAZESTATE_ENTRY, MAZESTATE_ACTIVE, MAZESTATE_COMPLETE,
                                        MAZESTATE_RESTART, MAZESTATE_UNLOADING}));

    const SMazeFrame before = g_maze[started - 1];
    EXPECT_EQ(before.current, "Gulpo");
    // The Pit's token opens the first of level select's mazes.
    EXPECT_EQ(before.mazeMask, 0u);
    EXPECT_EQ(g_maze[started].mazeMask, 1u);
    size_t ended = started;
    while (ended < g_maze.size() && g_maze[ended].mazeFlag)
        ended++;
    ASSERT_LT(ended + 60, g_maze.size()) << "the level never came back";
    size_t active = started;
    while (g_maze[active].state != MAZESTATE_ACTIVE)
        active++;
    for (size_t i = active; g_maze[i].state == MAZESTATE_ACTIVE || g_maze[i].state == MAZESTATE_COMPLETE; i++) {
        ASSERT_EQ(g_maze[i].current, "BonusGulpo") << i;
        ASSERT_EQ(g_maze[i].faceOn, "BonusGulpo") << i;
        ASSERT_EQ(g_maze[i].mazeLives, 3) << i;
    }
    // The level's sound held as the token starts the maze: the sample channels playing the frame before are
    // paused (the token's own sound starts after them), and the reverb (the level's) is 0 until the maze ends.
    // The Pit's music plays on until the maze's takes over as the countdown begins: queued, faded in over a
    // second, then playing to the maze's end.
    const SMazeFrame& starting = g_maze[started];
    EXPECT_GT(before.playing, 0);
    EXPECT_EQ(starting.paused, before.playing);
    EXPECT_EQ(before.reverb, kLevelReverb);
    EXPECT_EQ(before.pitMusic, FSTREAMSTATE_PLAYING);
    EXPECT_EQ(before.mazeMusic, -1);
    size_t entry = started, unloading = started;
    while (g_maze[entry].state != MAZESTATE_ENTRY)
        entry++;
    while (unloading < g_maze.size() && g_maze[unloading].state != MAZESTATE_UNLOADING)
        unloading++;
    for (size_t i = started; i < unloading; i++)
        ASSERT_EQ(g_maze[i].reverb, 0) << i;
    EXPECT_EQ(g_maze[entry - 1].mazeMusic, -1);
    EXPECT_NE(g_maze[entry].mazeMusic, -1);
    EXPECT_EQ(g_maze[entry + 30].mazeMusic, FSTREAMSTATE_FADINGIN);
    for (size_t i = entry + 70; i < unloading; i++) {
        ASSERT_EQ(g_maze[i].mazeMusic, FSTREAMSTATE_PLAYING) << i;
        ASSERT_EQ(g_maze[i].pitMusic, -1) << i;
    }
    // "Maze complete!" (the maze table's MAZE_COMPLETE) shows through the whole win, its 5 s, once its item has
    // slid in, and not before.
    size_t complete = active;
    while (g_maze[complete].state != MAZESTATE_COMPLETE)
        complete++;
    for (size_t i = started; i < complete; i++)
        ASSERT_NE(g_maze[i].subtitle, u"Maze complete!") << i;
    int shown = 0;
    for (size_t i = complete + 20; g_maze[i].state == MAZESTATE_COMPLETE; i++, shown++)
        ASSERT_EQ(g_maze[i].subtitle, u"Maze complete!") << i;
    EXPECT_EQ(shown, 5 * 60 - 20);

    size_t completeEnd = complete;
    while (g_maze[completeEnd].state == MAZESTATE_COMPLETE)
        completeEnd++;
    const auto gap = [&](size_t i) {
        const float* at = g_maze[i].camera;
        const float* runner = g_maze[i].runner;
        const float goal[3] = {runner[0], runner[1] + 600.0f, runner[2] - 400.0f};
        return std::hypot(goal[0] - at[0], goal[1] - at[1], goal[2] - at[2]);
    };
    const float startGap = gap(complete);
    EXPECT_GT(startGap, 300.0f) << "the whole maze in view as the last dot goes";
    for (size_t i = complete; i + 1 < completeEnd; i++) {
        const float* a = g_maze[i].camera;
        const float* b = g_maze[i + 1].camera;
        const float step = std::hypot(b[0] - a[0], b[1] - a[1], b[2] - a[2]);
        ASSERT_LE(step, 0.021f * gap(i) + 0.01f) << i << ": no cut";
        ASSERT_GE(step, 0.019f * gap(i) - 0.01f) << i << ": gliding";
    }
    EXPECT_LT(gap(completeEnd - 1), 0.01f * startGap) << "at the close view by the end";

    // The cheer (70 frames): the arm goes up over 20, he bounces on his legs for 30, and the arm comes down.
    int moves = 0;
    for (size_t i = complete; i + 1 < completeEnd; i++)
        moves += std::memcmp(g_maze[i].armR, g_maze[i + 1].armR, sizeof g_maze[i].armR) != 0 ||
                 std::memcmp(g_maze[i].legR, g_maze[i + 1].legR, sizeof g_maze[i].legR) != 0;
    EXPECT_GT(moves, 30) << "he cheers";

    // The runner is lit by a rig of his own, which holds the maze's light, and wears the hero's shine; a home
    // portal's hum is held with the maze's sound and goes on again after.
    ASSERT_TRUE(g_soundCheck.done);
    EXPECT_TRUE(g_soundCheck.ownRig);
    EXPECT_TRUE(g_soundCheck.shine);
    EXPECT_EQ(g_soundCheck.rigLights.rfind("BonusLight ", 0), 0u) << "the maze's light first: " << g_soundCheck.rigLights;
    EXPECT_EQ(g_soundCheck.before, BCHANNEL_PLAYING);
    EXPECT_EQ(g_soundCheck.paused, BCHANNEL_PAUSED);
    EXPECT_EQ(g_soundCheck.resumed, BCHANNEL_PLAYING);

    const SMazeFrame& last = g_maze.back();
    // The level's sound back: nothing paused, the reverb as it was, the Pit's music again and the maze's gone.
    EXPECT_EQ(last.paused, 0);
    EXPECT_EQ(last.reverb, kLevelReverb);
    EXPECT_EQ(last.pitMusic, FSTREAMSTATE_PLAYING);
    EXPECT_EQ(last.mazeMusic, -1);
    EXPECT_FALSE(last.mazeFlag);
    EXPECT_EQ(last.running, 0);
    EXPECT_EQ(last.state, MAZESTATE_UNLOADING);
    EXPECT_EQ(last.current, "Gulpo");
    EXPECT_EQ(last.faceOn, "Gulpo");
    // Every dot (72) at 10 and every pill (4) at 50, and the ghosts eaten on top.
    EXPECT_GE(last.mazeScore, 72 * 10 + 4 * 50);
    EXPECT_EQ(last.score - before.score, last.mazeScore);
    EXPECT_EQ(last.lives, before.lives + 1);
}

}   // namespace
