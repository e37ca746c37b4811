// The demo run: the program booted as "mode=CMode_Frontend soak" starts it,
// the pads from the demo's pad script beside the demo data. In Zarvos Pit the
// hero stands at StartPoint under his hint camera; the script walks him west,
// runs him and jumps him onto the step, then has him jump against the block
// and hang from its east top edge, shuffle and pull up, and runs him east
// off the block through the three coins. A probe mode notes his state, his
// camera, the coins and the count of taken coins each frame.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <utility>
#include <string>
#include <vector>

#include "../Framework/GameBootEnv.h"
#include "../Framework/GameProbe.h"
#include "Program/SoundOutput.h"
#include "Cameras/FP_CHintCamera.h"
#include "Characters/CPropGulpo.h"
#include "Framework/Modes/CGameMode_World.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/States/CStateManager.h"
#include "Props/CCollectible.h"
#include "Props/CCollectiblesManager.h"
#include "bKernel/bString.h"
#include "bKernel/heap/bHeap.h"
#include "bSound/bSample.h"
#include "bSound/bSoundPatch.h"
#include "feCore/CFCameraContext.h"
#include "feCore/CFFactoryClass.h"
#include "feCore/CFModeStack.h"
#include "feCore/CFSoundResource.h"
#include "feCore/CFTransform.h"
#include "Platform/plVideo.h"
#include "frRuntime/CFWorldNodeSoundEmitter.h"
#include "frRuntime/frRegistries.h"
#include "TestPaths.h"

namespace {

constexpr int kFrames = 2100;      // the frames the probe sees
constexpr int kRetraces = 2369;    // the run's length: the start-up's and the movies' retraces besides
const char* const kCoins[] = {"CoinA", "CoinB", "CoinC"};
const char* const kEmitters[] = {"TunnelWind", "PitClanks"};

// A part of an emitter's patch on its channel.
struct SEmitterPart {
    float startTime = 0;   // when the part began, in the sound layer's milliseconds
    int volume3D = -1;     // the channel's attenuation, 0 to 255
    int pan = 0;           // -255 left to 255 right
};

// What one frame of the run showed of the hero and the coins.
struct SRunFrame {
    bool hero = false;
    std::string state;           // the current state, by the hero's slot it is in
    float at[3] = {};
    bool hintCameraCurrent = false;
    float eye[3] = {};           // where the hint camera stands
    int coinStates[3] = {-1, -1, -1};
    int coinsTaken = 0;
    int deathDrop = 0;
    uint32_t retrace = 0;        // the frame's number
    std::vector<SEmitterPart> emitterParts[2];   // the wind's and the clanks' parts on channels
};
std::vector<SRunFrame> g_run;
bool g_muteWind = false;   // the wind emitter plays at volume 0

// The parts of the emitter's patch that hold a channel.
std::vector<SEmitterPart> EmitterParts(const CFWorldNodeSoundEmitter* emitter)
{
    std::vector<SEmitterPart> parts;
    if (!emitter || !emitter->fSoundResource || emitter->fSoundResource->fVoice < 0)
        return parts;
    for (const _TBSoundPartInstance& inst : bPlayingParts)
        if (inst.id == uint32_t(emitter->fSoundResource->fVoice) && inst.channel >= 0) {
            const _TBSoundChannel& channel = bSoundChannel[inst.channel];
            parts.push_back({inst.startTime, channel.volume3D, channel.pan});
        }
    return parts;
}

// The state's name by the hero's slot that holds it.
std::string StateName(const CPropGulpo* hero, const CState* state)
{
    const std::pair<CState* const*, const char*> slots[] = {
        {&hero->m_pBreatheState, "breathe"},
        {&hero->m_pWalkState, "walk"},
        {&hero->m_pRunState, "run"},
        {&hero->m_pFallingState, "fall"},
        {&hero->m_pLandingState, "land"},
        {&hero->m_pRecoilState, "recoil"},
        {&hero->m_pCutSceneState, "cutscene"},
        {&hero->m_pStateGenericJump, "jump"},
        {&hero->m_pStateLedgeGrab, "hang"},
        {&hero->m_pStateLedgeGrabDrop, "drop"},
        {&hero->m_pStateLedgeGrabShuffle, "shuffle"},
        {&hero->m_pStateLedgeGrabJump, "ledgejump"},
        {&hero->m_pStateRevRoll, "revroll"},
        {&hero->m_pStateRevKick, "revkick"},
        {&hero->m_pStateButtBounce, "buttbounce"},
        {&hero->m_pStatePunch, "punch"},
        {&hero->m_pStateWallKick, "wallkick"},
        {&hero->m_pStateSkidRoll, "skidroll"},
    };
    for (const auto& [slot, name] : slots)
        if (state && *slot == state)
            return name;
    return state ? "other" + std::to_string(state->m_nameCRC) : "none";
}

class DemoRunProbe : public CProbeMode {
public:
    DemoRunProbe() : CProbeMode("DemoRunProbe") {}
    void Update() override
    {
        SRunFrame frame;
        frame.retrace = VIGetRetraceCount();
        CMode_Game* game = CMode_Game::Get();
        CGameMode_World* level = game ? game->m_pLevelWorld : nullptr;
        auto* hero = level ? dynamic_cast<CPropGulpo*>(level->FindNode("Gulpo", nullptr, 1)) : nullptr;
        if (hero && hero->m_pStateManager) {
            frame.hero = true;
            CState* state = hero->m_pStateManager->CurrentState();
            frame.state = StateName(hero, state);
            for (int k = 0; k < 3; k++)
                frame.at[k] = hero->GetSafeTransform()->fPosition[k];
            frame.deathDrop = hero->m_deathDropStarted;
            const CFCameraContext* context = level->fCameraContext;
            frame.hintCameraCurrent =
                level->m_pHintCamera && context && context->fActiveCamera == level->m_pHintCamera;
            if (frame.hintCameraCurrent)
                for (int k = 0; k < 3; k++)
                    frame.eye[k] = level->m_pHintCamera->GetTransform()->fPosition[k];
            for (int i = 0; i < 3; i++)
                if (auto* coin = dynamic_cast<CCollectible*>(level->FindNode(kCoins[i], nullptr, 1)))
                    frame.coinStates[i] = coin->m_state;
            if (game->m_pCollectiblesManager)
                frame.coinsTaken = game->m_pCollectiblesManager->m_collected[COLLECTIBLETYPE_COIN];
        }
        for (int e = 0; e < 2 && level; e++) {
            auto* emitter = dynamic_cast<CFWorldNodeSoundEmitter*>(level->FindNode(kEmitters[e], nullptr, 1));
            if (e == 0 && g_muteWind && emitter && emitter->fSoundResource && emitter->fSoundResource->fVolume)
                emitter->fSoundResource->SetVolume(0);
            frame.emitterParts[e] = EmitterParts(emitter);
        }
        g_run.push_back(frame);
    }
};

struct DemoRun : GameBoot {
    void SetUp() override
    {
        GameBoot::SetUp();
        g_run.clear();
        g_muteWind = false;
        noofRegisteredClasses = 0;
        feRegisterClass("DemoRunProbe",
                        [] { return static_cast<CFFactoryClass*>(new ("File", 0, BALLOC_GAME) DemoRunProbe); });
        // The demo disc without its music package: the road's frames and sounds as they were before the music.
        // Its movies stay, as the road's pads are timed to them.
        musicless = std::filesystem::path(testing::TempDir()) / ("demorun_disc" + std::to_string(getpid()));
        std::filesystem::remove_all(musicless);
        std::filesystem::create_directories(musicless);
        std::filesystem::copy_file(std::filesystem::path(DEMO_DISC_PATH) / "allpaks.gcp", musicless / "allpaks.gcp");
        std::filesystem::copy(std::filesystem::path(DEMO_DISC_PATH) / "Media", musicless / "Media");
        disc = musicless.string();
    }
    void TearDown() override
    {
        GameBoot::TearDown();
        std::filesystem::remove_all(musicless);
    }

    std::filesystem::path musicless;
};

// The states each once in a row, from the first frame the hero is in play.
std::vector<std::string> Road()
{
    std::vector<std::string> road;
    for (const SRunFrame& f : g_run)
        if (f.hero && (road.empty() || road.back() != f.state))
            road.push_back(f.state);
    return road;
}

// The first frame from `from` on in that state, or the run's length.
size_t NextIn(size_t from, const char* state)
{
    while (from < g_run.size() && g_run[from].state != state)
        from++;
    return from;
}

// Whether the states come in this order, others between them allowed.
bool InOrder(const std::vector<std::string>& road, const std::vector<std::string>& wanted)
{
    size_t at = 0;
    for (const std::string& state : road)
        if (at < wanted.size() && state == wanted[at])
            at++;
    return at == wanted.size();
}

TEST_F(DemoRun, TheHeroRunsTheDemoThroughTheCoins)
{
    Run({"mode=CMode_Frontend", "mode=DemoRunProbe", "soak"}, kRetraces, DEMO_PAD_SCRIPT);
    EXPECT_EQ(plExitStatus(), 0);
    EXPECT_EQ(log.find("Memory leaks detected"), std::string::npos) << log;
    EXPECT_NE(log.find("Resource list is clean"), std::string::npos) << log;
    ASSERT_EQ(g_run.size(), size_t(kFrames));

    // In play at StartPoint (0, 0, -500), under his hint camera.
    size_t first = 0;
    while (first < g_run.size() && !g_run[first].hero)
        first++;
    ASSERT_LT(first, g_run.size()) << "the hero never came into play";
    EXPECT_NEAR(g_run[first].at[0], 0.0f, 1.0f);
    EXPECT_NEAR(g_run[first].at[2], -500.0f, 1.0f);
    for (size_t i = first; i < g_run.size(); i++) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(g_run[i].hero);
        ASSERT_TRUE(g_run[i].hintCameraCurrent);
        // The camera keeps close behind him: it never climbs away while he
        // stands or walks (the level's highest top is 240 above the floor).
        EXPECT_LT(std::abs(g_run[i].eye[1] - g_run[i].at[1]), 600.0f) << "camera height " << g_run[i].eye[1];
        ASSERT_EQ(g_run[i].deathDrop, 0) << "no restart asked for";
    }
    const std::vector<std::string> road = Road();
    std::string seen;
    for (const std::string& state : road)
        seen += state + " ";
    EXPECT_TRUE(InOrder(road, {"breathe", "walk", "run", "jump", "land", "walk", "jump", "hang", "shuffle", "hang",
                               "breathe", "run", "jump", "run"}))
        << seen;

    // The first jump lands him on the step (its top at 60, x from -450 to
    // -250; his sphere sits 4 into a top, as on the floor at -4).
    const size_t onStep = NextIn(first, "land");
    ASSERT_LT(onStep, g_run.size());
    EXPECT_NEAR(g_run[onStep].at[1], 56.0f, 2.0f);
    EXPECT_GT(g_run[onStep].at[0], -450.0f);
    EXPECT_LT(g_run[onStep].at[0], -250.0f);
    // He hangs from the block's east top edge (x = -550, top at 240): 50 out
    // from its face and the hang's drop of 59 below its top.
    const size_t hang = NextIn(onStep, "hang");
    ASSERT_LT(hang, g_run.size());
    size_t settled = hang;
    while (settled + 1 < g_run.size() && g_run[settled + 1].state == "hang")
        settled++;
    EXPECT_NEAR(g_run[settled].at[0], -500.0f, 1.0f);
    EXPECT_NEAR(g_run[settled].at[1], 181.0f, 1.0f);
    // Pulled up, he stands on the block's top.
    const size_t up = NextIn(settled, "breathe");
    ASSERT_LT(up, g_run.size());
    EXPECT_NEAR(g_run[up].at[1], 236.0f, 2.0f);
    EXPECT_LT(g_run[up].at[0], -550.0f);
    EXPECT_EQ(g_run[up].coinsTaken, 0) << "the coins come after the block";

    // Each coin is taken once as he runs through; the first and the last
    // fade out for good (hidden), the middle one waits 3 s and comes back.
    const SRunFrame& last = g_run.back();
    EXPECT_EQ(last.coinsTaken, 3);
    EXPECT_EQ(last.coinStates[0], COLLECTIBLE_HIDDEN);
    EXPECT_EQ(last.coinStates[2], COLLECTIBLE_HIDDEN);
    EXPECT_EQ(last.coinStates[1], COLLECTIBLE_COLLECTIBLE);
    int taken = -1, back = -1, previousCount = 0;
    for (size_t i = first; i < g_run.size(); i++) {
        const SRunFrame& f = g_run[i];
        EXPECT_GE(f.coinsTaken, previousCount) << "the count only rises";
        EXPECT_LE(f.coinsTaken, previousCount + 1) << "a coin at a time";
        previousCount = f.coinsTaken;
        if (taken < 0 && f.coinStates[1] != COLLECTIBLE_COLLECTIBLE)
            taken = int(i);
        else if (taken >= 0 && back < 0 && f.coinStates[1] == COLLECTIBLE_COLLECTIBLE)
            back = int(i);
    }
    ASSERT_GE(taken, 0);
    ASSERT_GE(back, 0) << "the middle coin came back";
    // Its fade, the 3 s wait and its spawning.
    EXPECT_GE(back - taken, 180);
    EXPECT_LE(back - taken, 240);
}

}   // namespace

namespace {

constexpr int kSoundFrames = 2125;   // retraces
constexpr size_t kRate = 48000;
constexpr size_t kAudioFrame = kRate / 200;      // 5 ms
constexpr size_t kSamplesPerRetrace = kRate / 60;

// The number of the frame that entered each stretch of the state, as the pad
// script numbers frames: one past the retrace count during its update. The
// probe, updated before the hero, sees the state the frame after, when the
// count has reached that number.
std::vector<size_t> Entries(const char* state)
{
    std::vector<size_t> frames;
    for (size_t i = 1; i < g_run.size(); i++)
        if (g_run[i].state == state && g_run[i - 1].state != state)
            frames.push_back(g_run[i].retrace);
    return frames;
}

// The pad script without the stick's moves.
std::string WithoutMoves(const std::string& path)
{
    std::ifstream in(path);
    std::string kept, line;
    while (std::getline(in, line))
        if (line.find("stick=") == std::string::npos)
            kept += line + "\n";
    return kept;
}

// The first frame from which the emitter has a part on a channel, from
// `from` on; 0 when none.
uint32_t EmitterPartFrom(const std::vector<SRunFrame>& run, int emitter, uint32_t from, SEmitterPart* part)
{
    for (size_t i = 1; i < run.size(); i++)
        for (const SEmitterPart& p : run[i].emitterParts[emitter]) {
            bool seen = false;
            for (const SEmitterPart& q : run[i - 1].emitterParts[emitter])
                seen |= q.startTime == p.startTime;
            if (!seen && run[i].retrace >= from) {
                *part = p;
                return run[i].retrace;
            }
        }
    return 0;
}

// The demo's sound run on the demo disc: from the boot on an empty card
// through the main menu, its theme fading in, into Zarvos Pit, where the
// level's music, the wind out of the Tunnel and the machinery's clanks play
// and the hero jumps twice where he stands. A second run without the
// stick's moves, its wind emitter played at volume 0, gives the same bytes
// up to the first move; the difference of the two holds the two moves and
// the wind alone, each starting on an audio frame within an audio frame of
// the retrace that played it. The hero's jumps and landings come at the
// same frames in both runs; the emitters' channels carry the attenuation
// and pan their places give.
TEST_F(DemoRun, TheSoundRunsMenuAndEmitterSoundsAtTheirFramesOverTheMusic)
{
    const std::string pads = std::filesystem::path(DEMO_PAD_SCRIPT).parent_path() / "demo-sound.pads";
    // Named for this process: other test programs may run the same test at once.
    const std::string tag = std::to_string(getpid());
    const std::filesystem::path card = std::filesystem::path(testing::TempDir()) / ("demosound_card" + tag);
    const std::string still = testing::TempDir() + "demosound_still" + tag + ".pads";
    std::ofstream(still) << WithoutMoves(pads);
    const std::string files[] = {testing::TempDir() + "demosound_1_" + tag + ".wav",
                                 testing::TempDir() + "demosound_2_" + tag + ".wav"};
    std::vector<SRunFrame> runs[2];
    std::vector<size_t> heroSounds[2];
    for (int i = 0; i < 2; i++) {
        SetUp();   // each run starts from a platform just started
        disc = DEMO_DISC_PATH;
        g_muteWind = i == 1;
        std::filesystem::remove_all(card);
        std::filesystem::create_directories(card);
        cardFolder = card.string();
        dumpSound = files[i];
        log.clear();
        Run({"mode=DemoRunProbe"}, kSoundFrames, i == 0 ? pads : still);
        EXPECT_EQ(plExitStatus(), 0);
        EXPECT_EQ(log.find("Memory leaks detected"), std::string::npos) << log;
        EXPECT_NE(log.find("nARAM Heap is clean"), std::string::npos) << log;
        heroSounds[i] = Entries("jump");
        const std::vector<size_t> landings = Entries("land");
        heroSounds[i].insert(heroSounds[i].end(), landings.begin(), landings.end());
        std::sort(heroSounds[i].begin(), heroSounds[i].end());
        runs[i] = g_run;
    }
    const std::vector<uint8_t> first = ReadSoundFile(files[0]), second = ReadSoundFile(files[1]);
    for (const std::string& file : files)
        std::filesystem::remove(file);
    std::filesystem::remove(still);
    std::filesystem::remove_all(card);
    ASSERT_GT(first.size(), 44u);
    ASSERT_EQ(first.size(), second.size());
    EXPECT_EQ(first[24] | first[25] << 8 | first[26] << 16, int(kRate));

    // Two jumps and two landings on the floor, the same in both runs.
    EXPECT_EQ(heroSounds[0], heroSounds[1]);
    ASSERT_EQ(heroSounds[0].size(), 4u);
    EXPECT_EQ(heroSounds[0][0], 1820u) << "the first jump is the pad's press";
    EXPECT_EQ(heroSounds[0][2], 1920u) << "the second jump is the pad's press";

    // The same bytes up to the first move. A sound played in a frame starts
    // on the 5 ms audio frame that holds the frame's retrace, which can
    // begin up to an audio frame before the retrace's own time (retrace 848
    // lies 160 samples into the audio frame that starts at sample 678240):
    // the runs part there, not at the retrace.
    const std::vector<size_t> moves = {848, 888};
    const size_t same = 44 + moves[0] * kSamplesPerRetrace / kAudioFrame * kAudioFrame * 4;
    EXPECT_TRUE(std::equal(first.begin(), first.begin() + long(same), second.begin())) << "byte for byte";

    // The wind: its emitter's first 20 updates count down from the frame
    // the level's nodes begin to update, then the 21st starts the sound. The
    // probe, which runs before the sound layer's update, finds the wind's
    // part on its channel the frame after the voice began.
    SEmitterPart wind;
    const uint32_t windSeen = EmitterPartFrom(runs[0], 0, 0, &wind);
    ASSERT_GT(windSeen, 0u) << "the wind plays";
    // Its attenuation worked by hand: the listener (the hint camera) stands
    // at (0, 362, -976) behind the hero, the wind's emitter at (0, 150, 900):
    // 1887.9 away, 1687.9 past the near range of 200, which falls 255 over
    // the 2,300 to the far range: 255 - 187 = 68. Straight ahead: pan 0.
    EXPECT_EQ(wind.volume3D, 68);
    EXPECT_EQ(wind.pan, 0);
    // The first clank of the machinery starts after a delay drawn from the
    // shared generator (which the Pit's enemies draw on too, and the laser
    // grunt once as the level loads), at retrace 1556, while the camera still
    // rises to its rest 590 above the emitter: the frame before, it stands at
    // (0, 391.85, -975.5), 300 left of, 591.85 above and 675.5 behind the
    // emitter at (300, -200, -300): 946.9 away, 646.9 past the near range of
    // 300 over the 2,700 to the far range: 255 - 61 (61.10 truncated) = 194;
    // its pan 300 / 946.9 of the way right, 81, varied by up to 60 either way.
    SEmitterPart clank;
    const uint32_t clankSeen = EmitterPartFrom(runs[0], 1, 0, &clank);
    ASSERT_GT(clankSeen, windSeen) << "the clanks begin after the wind";
    EXPECT_LT(clankSeen, heroSounds[0][0]);
    EXPECT_EQ(clankSeen, 1556u);
    for (const SRunFrame& f : runs[0])
        if (f.retrace + 1 == clankSeen) {
            EXPECT_NEAR(f.eye[0], 0.0f, 0.05f);
            EXPECT_NEAR(f.eye[1], 391.85f, 0.05f);
            EXPECT_NEAR(f.eye[2], -975.5f, 0.05f);
        }
    EXPECT_EQ(clank.volume3D, 194);
    EXPECT_LE(std::abs(clank.pan - 81), 60);

    // What the moves and the wind added to the music, the clanks and the
    // hero's sounds: the two moves, then the wind, which loops on.
    const SStereo a = StereoSamples(first), b = StereoSamples(second);
    const SStereo added = SoundDifference(a, b);
    const std::vector<size_t> onsets = SoundOnsets(added, kRate / 10);
    const std::vector<size_t> played = {moves[0], moves[1], windSeen - 1};
    ASSERT_EQ(onsets.size(), played.size()) << "one sound each and nothing else";
    for (size_t i = 0; i < onsets.size(); i++) {
        SCOPED_TRACE(i);
        // A voice starts at an audio frame's start; its first outputs are 0
        // while it rises from silence towards its first sample.
        const size_t start = onsets[i] - onsets[i] % kAudioFrame;
        EXPECT_LT(onsets[i] - start, 8u);
        EXPECT_LE(std::labs(long(start) - long(played[i] * kSamplesPerRetrace)), long(kAudioFrame)) << played[i];
    }
    // The move sound's first outputs over the level's music, worked out by
    // hand from its first ADPCM frame as in the program's sound test: the
    // sample's 255 at the effects volume 153, centre pan.
    const int expected[][2] = {{0, 0}, {8, 8}, {20, 20}, {33, 33}, {46, 45}, {61, 61}, {83, 83}};
    for (const size_t onset : {onsets[0], onsets[1]}) {
        const size_t start = onset - onset % kAudioFrame;
        for (int k = 4; k <= 10; k++) {
            EXPECT_NEAR(added.left[start + size_t(k)], expected[k - 4][0], 2) << k;
            EXPECT_NEAR(added.right[start + size_t(k)], expected[k - 4][1], 2) << k;
        }
    }
}

}   // namespace
