// The whole program booted with the level-select mode, as
// "mode=CMode_Frontend soak" starts it: once the splash has closed and the
// boot's card prompt is answered, the soak row 1 is loaded behind the
// loading screen, its level-start checkpoint is
// saved, the level fades up, its crates fall and its scripts run, its
// keyframed effect runs from load and copies of the static world's template
// effects live their timed lives in it; without "soak" the list waits for
// a choice.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "../GameBootEnv.h"
#include "../GameProbe.h"
#include "Effects/CEffectManager.h"
#include "Enemies/CAIBase.h"
#include "Enemies/CFloorBug.h"
#include "Enemies/CRoboticGrunt.h"
#include "Enemies/CSpectralHunter.h"
#include "Framework/Modes/CGameMode_World.h"
#include "Framework/Modes/CLoadingScreen.h"
#include "Characters/CPropPlayableCharacter.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Saves/CMemoryCard.h"
#include "FrontEnd/CFrontEnd_Manager.h"
#include "FrontEnd/CGameMode_FrontEndWorld.h"
#include "FrontEnd/CMode_Frontend.h"
#include "Framework/Overlays/COverlaySet.h"
#include "Framework/Props/CPropObjectBase.h"
#include "feCore/CFActorResource.h"
#include "Framework/Saves/CLoadSave.h"
#include "Props/CCollectible.h"
#include "feCore/CFDisplayContext.h"
#include "feCore/CFCameraContext.h"
#include "bInput/bRumble.h"
#include "Props/CAvoidanceSpline.h"
#include "Props/CProjectileManager.h"
#include "bKernel/bString.h"
#include "bKernel/heap/bHeap.h"
#include "feCore/CFFactoryClass.h"
#include "feCore/CFStreamHandler.h"
#include "feCore/CFModeStack.h"
#include "feCore/CFPackageHandler.h"
#include "feCore/CFResource.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldNode.h"
#include "frRuntime/CFWorldNodeEffect.h"
#include "frRuntime/frRegistries.h"
#include "TestPaths.h"

namespace {

// One of the Pit's enemies as a frame saw it.
struct SEnemySeen {
    bool found = false;
    bool shown = false;
    bool patrolling = false;   // in its patrol state
    int pool = -1;             // its pool state
    float at[3] = {};
};
// The Pit's enemies: each master is its kind's whole pool, so it is the enemy.
const char* const kPitFoes[] = {"FoeMasterTop", "FoeMasterCrumpet", "FoeMasterWallBug", "FoeMasterDefender",
                                   "FoeMasterHenchman"};
enum { kPitTop, kPitCrumpet, kPitWallBug, kPitDefender, kPitHenchman, kPitEnemyCount };

// The Pit's middle-east and far-right enemies, by their masters (each pool holds one), and the state each
// frame saw them in.
const char* const kMobFoes[] = {"MobMasterProbe", "MobMasterBug", "MobMasterScrutter", "MobMasterDrone",
                                "MobMasterHunter"};
enum { kMobProbe, kMobBug, kMobScrutter, kMobDrone, kMobHunter, kMobEnemyCount };
enum EMobState { kMobNone, kMobPatrol, kMobChase, kMobAttack, kMobHurt, kMobDeath, kMobOwn, kMobElse };
struct SMobSeen {
    bool found = false;
    bool shown = false;
    int pool = -1;
    EMobState state = kMobNone;
    int own = -1;   // which of the kind's own states: the floor bug's spawn (0) and return (1), the hunter's ride
                    // out of the portal (2)
    float at[3] = {};
};
EMobState MobStateOf(CAIBase* enemy, int* own)
{
    if (auto* bug = dynamic_cast<CFloorBug*>(enemy)) {
        const CAIState* owned[] = {bug->m_spawnState, bug->m_returnState};
        for (int i = 0; i < int(std::size(owned)); i++)
            if (enemy->InState(owned[i])) {
                *own = i;
                return kMobOwn;
            }
    }
    if (auto* hunter = dynamic_cast<CSpectralHunter*>(enemy); hunter && enemy->InState(hunter->m_pPortalEntryState)) {
        *own = 2;
        return kMobOwn;
    }
    const std::pair<CAIState*, EMobState> slots[] = {{enemy->m_pPatrolState, kMobPatrol},
                                                     {enemy->m_pChaseState, kMobChase},
                                                     {enemy->m_pAttackState, kMobAttack},
                                                     {enemy->m_pHurtState, kMobHurt},
                                                     {enemy->m_pDeathState, kMobDeath}};
    for (const auto& [state, name] : slots)
        if (state && enemy->InState(state))
            return name;
    return kMobElse;
}

// The laser grunt by the first coin, as a frame saw it.
constexpr int kLaserShotSlots = 4;   // LaserShots' pool
struct SLaserSeen {
    bool found = false;
    bool shown = false;
    int pool = -1;
    EMobState state = kMobNone;
    int flight = -1;                 // its flight's phase
    float at[3] = {};
    bool shotFlying[kLaserShotSlots] = {};
    float shotFrom[kLaserShotSlots][3] = {};   // where each flying bolt left the muzzle
    float shotAt[kLaserShotSlots][3] = {};
};

// What one frame of the run showed.
struct SFrame {
    int state = -1;
    int optionsSize = -1;        // the size of the options data the card was handed
    bool optionsBlock = false;   // and whether it is the root mode's options block
    int loadingScreen = -1;
    float fade = -1.0f;          // the fade's cover, 0 clear to 1 black
    std::string level;           // the level world's script
    bool levelDrawn = false;     // the level world takes part in the render phase
    std::string levelStart;      // the level named in the level-start checkpoint's header
    float crateHeight = 0.0f;    // the level's first crate, when it has one
    float sixthHeight = 0.0f;    // and its sixth, which the level's script brings into play
    uint32_t sixthFlags = 0;
    bool polesShown = false;     // both children of the level's marker Poles are shown
    float crateHeights[5] = {};  // all five
    int renderParmsEntries = -1; // the simulated props' shared render parameters
    bool cratesShare = false;    // CrateA to CrateC are simulated props drawing with one entry's parameters
    bool frontendOnStack = false;
    bool listReady = false;      // the level list has shown its rows
    bool listPackageIn = false;  // its package "frontend" is loaded
    bool listSplashIn = false;   // and its control splash
    bool splashActive = false;   // screen 1
    uint32_t menusOpaque = 0;    // the phases the front-end world hides below it
    bool shimmerRunning = false; // the level's keyframed effect, neither idle nor stopping
    int shimmerKeyframe = -1;
    std::vector<bool> copiesLive;   // each template copy still in the level
    int outlineCrossings = -1;      // the Pit's outline crossed by a line from beyond its near edge to the middle
    float outlineNearestT = -1.0f;
    int detourLast = -1;            // the last waypoint of the detour round the near-left pillar's island
    float detourFirst[2] = {};      // its first waypoint (x, z)
    bool blastRunning = false;      // the level's explosion effect PitBlast, enabled and neither idle nor stopping
    float wobble = 0.0f;            // the amplitude of the shake of the view the level looks through
    int rumbleEffects = -1;         // pad 0's rumble effects
    bool fogOn = false;             // the level's display context draws fog
    float fogRange[2] = {};         // and its near and far distances
    bool lastCoinTaken = false;     // CoinC, the coin row's last
    bool markerRunning = false;     // the ground marker PitMarker, enabled and neither idle nor stopping
    bool markerTimed = false;       // it times out
    float markerDuration = 0.0f;
    SEnemySeen enemies[std::size(kPitFoes)];
    SMobSeen mobs[std::size(kMobFoes)];
    SLaserSeen laser;
    float hero[3] = {};             // the hero's feet
    bool heroHurt = false;          // the hero blinks from a hurt
    int health = -1;                // the player's
    bool music = false;             // the Pit's music is streaming
    float musicVolume[2] = {};      // and its first and second tracks' volumes
};
std::vector<SFrame> g_frames;

// Copies of the static world's templates, started on the first frame of
// play; the steady one is stopped two seconds later.
const char* const kTemplates[] = {"FX_LandingDust", "FX_LandingDust", "FX_RecoilShockwave", "FX_SteadyGlow"};
constexpr int kSteady = 3;
constexpr int kStopAfter = 120;
struct SCopy {
    SEffectHandle handle;
    std::string name;   // numbered by the manager after the copies the level's hero started
    std::vector<int> reasons;
};
SCopy g_copies[std::size(kTemplates)];
int g_playFrames;

void HeardCopy(CFWorldNodeEffect*, void* data, EFEffectCallbackReason reason)
{
    static_cast<SCopy*>(data)->reasons.push_back(int(reason));
}

// Starts the copies, or stops the steady one when its time has come.
void PlayWithTemplates(CMode_Game* game, CGameMode_World* level)
{
    CEffectManager* manager = game->m_pEffectManager;
    const int frame = g_playFrames++;
    if (frame == 0) {
        const float at[4] = {0.0f, 50.0f, 0.0f, 1.0f};
        for (size_t i = 0; i < std::size(kTemplates); i++) {
            CFWorldNodeEffect* copy = manager->StartEffect(kTemplates[i], at, nullptr, nullptr, level->fGlobalSector);
            if (!copy)
                continue;
            copy->fCallback = HeardCopy;
            copy->fCallbackData = &g_copies[i];
            g_copies[i].handle = manager->HandleOf(copy);
            g_copies[i].name = copy->fName;
        }
    } else if (frame == kStopAfter) {
        manager->StopEffect(manager->Resolve(g_copies[kSteady].handle));
    }
}
// The run stops this many frames after the last state it waits for is
// reached. The packages load on the loader thread, whose pace no frame count
// promises, so a run that never reaches that state is stopped only after far
// more frames than any load takes (a frame cap, not a clock: a slow build
// must not fail it).
int g_stopState;
int g_framesAfter;
// Play is cut short: on its first frame the soak timer is put just past the 40 seconds after which the soak quits.
bool g_quitAtPlay;
constexpr size_t kSoakFrameCap = 20000;

// Notes the root mode's state each frame, between the level-select mode's
// update and the root mode's, so that a state the request passes through
// in a frame is seen.
class SoakProbe : public CProbeMode {
public:
    SoakProbe() : CProbeMode("SoakProbe") {}
    void Update() override
    {
        CMode_Game* game = CMode_Game::Get();
        if (!game)
            return;
        SFrame frame;
        frame.state = game->m_gameState;
        frame.optionsSize = game->m_pMemoryCard->m_optionsInfo.dataSize;
        frame.optionsBlock = game->m_pMemoryCard->m_optionsInfo.data == game->m_options.bytes;
        if (g_quitAtPlay && frame.state == 17 && game->m_soakTimer < 40.0f)
            game->m_soakTimer = 40.5f;
        frame.loadingScreen = game->m_pLoadingScreen->m_state;
        frame.fade = game->m_pScreenFade->m_backdropAlpha.m_value;
        if (CGameMode_World* level = game->m_pLevelWorld) {
            frame.level = level->fWorldName;
            frame.levelDrawn = level->fVisibleNow & fFocusBit(FMODEFOCUS_RENDER);
            if (CFWorldNode* crate = level->FindNode("CrateA", nullptr, 1))
                frame.crateHeight = crate->GetSafeTransform()->fPosition[1];
            if (CFWorldNode* sixth = level->FindNode("CrateF", nullptr, 1)) {
                frame.sixthHeight = sixth->GetSafeTransform()->fPosition[1];
                frame.sixthFlags = sixth->fFlags;
            }
            CFWorldNode* poles[] = {level->FindNode("PoleLeft", nullptr, 1), level->FindNode("PoleRight", nullptr, 1)};
            frame.polesShown = poles[0] && poles[1] && (poles[0]->fFlags & poles[1]->fFlags & FWORLDNODE_SHOWN);
            const char* const crates[] = {"CrateA", "CrateB", "CrateC", "CrateD", "CrateE"};
            for (int i = 0; i < 5; i++)
                if (CFWorldNode* crate = level->FindNode(crates[i], nullptr, 1))
                    frame.crateHeights[i] = crate->GetSafeTransform()->fPosition[1];
            frame.renderParmsEntries = CPropObjectBase::ms_renderParmsList.m_count;
            const auto* entry = static_cast<const CListedRenderParms*>(CPropObjectBase::ms_renderParmsList.GetFirst());
            frame.cratesShare = entry != nullptr;
            for (int i = 0; i < 3; i++) {
                auto* prop = dynamic_cast<CPropObjectBase*>(level->FindNode(crates[i], nullptr, 1));
                frame.cratesShare &= prop && prop->fActorResource &&
                                     prop->fActorResource->fRenderParms == entry->m_pRenderParms;
            }
            if (auto* shimmer = dynamic_cast<CFWorldNodeEffect*>(level->FindNode("PitShimmer", nullptr, 1))) {
                frame.shimmerRunning = (shimmer->fFlags & FWORLDNODE_ENABLED) &&
                                       !(shimmer->fEffectFlags & (FEFFECT_IDLE | FEFFECT_STOPPING));
                frame.shimmerKeyframe = shimmer->fCurrentKeyframe;
            }
            if (auto* bounds = dynamic_cast<CAvoidanceSpline*>(level->FindNode("PitBounds", nullptr, 1))) {
                const float beyond[3] = {0, 0, -900}, middle[3] = {0, 0, 0};
                SSplineIntersectionData record;
                bounds->FindIntersects3d(beyond, middle, &record);
                frame.outlineCrossings = record.crossings;
                frame.outlineNearestT = record.nearestT;
            }
            if (auto* island = dynamic_cast<CAvoidanceSpline*>(level->FindNode("PitIslandNearLeft", nullptr, 1))) {
                const float from[3] = {-700, 0, -600}, to[3] = {-700, 0, -800};
                SSplineIntersectionData record;
                island->FindIntersects3d(from, to, &record);
                const float* route = island->FindAvoidanceWaypoints(&record, 0.5f, &frame.detourLast);
                frame.detourFirst[0] = route[0], frame.detourFirst[1] = route[1];
            }
            if (auto* blast = dynamic_cast<CFWorldNodeEffect*>(level->FindNode("PitBlast", nullptr, 1)))
                frame.blastRunning = (blast->fFlags & FWORLDNODE_ENABLED) &&
                                     !(blast->fEffectFlags & (FEFFECT_IDLE | FEFFECT_STOPPING));
            if (level->fCameraContext)
                frame.wobble = level->fCameraContext->fWobbleAmplitude;
            frame.rumbleEffects = bRumbleControllers[0].effectCount;
            if (CFDisplayContext* display = level->fDisplayContext) {
                frame.fogOn = display->fFlags & FDISPLAYFLAG_FOG;
                frame.fogRange[0] = display->fFogRange[0], frame.fogRange[1] = display->fFogRange[1];
            }
            if (auto* coin = dynamic_cast<CCollectible*>(level->FindNode("CoinC", nullptr, 1)))
                frame.lastCoinTaken = coin->m_state != COLLECTIBLE_COLLECTIBLE;
            if (auto* marker = dynamic_cast<CFWorldNodeEffect*>(level->FindNode("PitMarker", nullptr, 1))) {
                frame.markerRunning = (marker->fFlags & FWORLDNODE_ENABLED) &&
                                      !(marker->fEffectFlags & (FEFFECT_IDLE | FEFFECT_STOPPING));
                frame.markerTimed = !(marker->fEffectFlags & FEFFECT_NOTIMEOUT);
                frame.markerDuration = marker->fDuration;
            }
            for (size_t i = 0; i < std::size(kPitFoes); i++)
                if (auto* enemy = dynamic_cast<CAIBase*>(level->FindNode(kPitFoes[i], nullptr, 1))) {
                    SEnemySeen& seen = frame.enemies[i];
                    seen.found = true;
                    seen.shown = enemy->fFlags & FWORLDNODE_SHOWN;
                    seen.patrolling = enemy->InState(enemy->m_pPatrolState);
                    seen.pool = enemy->m_poolState;
                    std::copy_n(enemy->GetSafeTransform()->fPosition, 3, seen.at);
                }
            for (size_t i = 0; i < std::size(kMobFoes); i++)
                if (auto* enemy = dynamic_cast<CAIBase*>(level->FindNode(kMobFoes[i], nullptr, 1))) {
                    SMobSeen& seen = frame.mobs[i];
                    seen.found = true;
                    seen.shown = enemy->fFlags & FWORLDNODE_SHOWN;
                    seen.pool = enemy->m_poolState;
                    seen.state = MobStateOf(enemy, &seen.own);
                    std::copy_n(enemy->GetSafeTransform()->fPosition, 3, seen.at);
                }
            if (auto* grunt = dynamic_cast<CRoboticGrunt*>(level->FindNode("LaserMaster", nullptr, 1))) {
                SLaserSeen& seen = frame.laser;
                seen.found = true;
                seen.shown = grunt->fFlags & FWORLDNODE_SHOWN;
                seen.pool = grunt->m_poolState;
                int own = -1;
                seen.state = MobStateOf(grunt, &own);
                seen.flight = grunt->m_pFlight ? grunt->m_pFlight->m_phase : -1;
                std::copy_n(grunt->GetSafeTransform()->fPosition, 3, seen.at);
            }
            if (auto* shots = dynamic_cast<CProjectileManager*>(level->FindNode("LaserShots", nullptr, 1)))
                for (int i = 0; i < std::min(int(shots->m_count), kLaserShotSlots); i++)
                    if (const CProjectile* shot = shots->m_pProjectiles[i]; shot && shot->m_active) {
                        frame.laser.shotFlying[i] = true;
                        std::copy_n(shot->m_startPosition, 3, frame.laser.shotFrom[i]);
                        std::copy_n(shot->m_position, 3, frame.laser.shotAt[i]);
                    }
            if (auto* hero = dynamic_cast<CPropPlayableCharacter*>(level->FindNode("Gulpo", nullptr, 1))) {
                std::copy_n(hero->GetSafeTransform()->fPosition, 3, frame.hero);
                frame.heroHurt = hero->m_hurtTimer > 0.0f;
            }
            frame.health = game->m_player.Health();
            if (game->m_gameState == 17)
                PlayWithTemplates(game, level);
            for (const SCopy& copy : g_copies)
                frame.copiesLive.push_back(!copy.name.empty() && level->FindNode(copy.name.c_str(), nullptr, 1));
        }
        if (_TFStreamHandle* music =
                feStreamHandler ? feStreamHandler->FindStream(bkStringCRC("mu_zarvos_pit.wav", 0), 0) : nullptr) {
            frame.music = true;
            std::copy_n(music->channelVolume, 2, frame.musicVolume);
        }
        frame.levelStart = game->m_pLoadSave->m_pLevelStart + CHECKPOINT_LEVELNAME;
        frame.frontendOnStack = feModeStack->FindEntry("CMode_Frontend") != nullptr;
        if (auto* list = static_cast<CMode_Frontend*>(feModeStack->FindEntry("CMode_Frontend"))) {
            frame.listReady = list->m_ready;
            frame.listSplashIn = list->m_pControlSplash && list->m_pControlSplash->fIsLoaded();
        }
        frame.listPackageIn = fePackageHandler->IsPackageLoaded("frontend", 0xc000000);
        frame.splashActive = game->m_pFrontEndManager && game->m_pFrontEndManager->IsActive(FRONTEND_SPLASH);
        if (game->m_pFrontEndWorld)
            frame.menusOpaque = game->m_pFrontEndWorld->fOpaqueFlags;
        g_frames.push_back(frame);
        int after = 0;
        for (const SFrame& seen : g_frames)
            after += seen.state == g_stopState;
        if (after >= g_framesAfter || g_frames.size() >= kSoakFrameCap)
            plRequestQuit(true);
    }
};

// What the level's scripts called: each answer of "IsLevelLoaded" with the
// loading screen's state at the time, and when "ActivateNode" ran and
// "DidNodeCrossTriggerPlaneToBack" answered true, each as the first frame
// recorded after the call (the frame before was recorded in the same poll,
// before the level's update).
struct SScriptCalls {
    std::vector<std::pair<int, int>> levelLoaded;
    std::vector<size_t> activations;
    std::vector<size_t> crossings;
};
SScriptCalls g_calls;

// The registry row of the identifier, or null.
template <class Entry>
Entry* Row(TFRegistry<Entry>& registry, const char* identifier)
{
    const uint32_t key = bkStringLwrCRC(identifier, 0);
    for (int i = 1; i < registry.count; i++)
        if (registry.entries[i].key == key)
            return &registry.entries[i];
    return nullptr;
}

// Puts the counting handlers below in the rows of the three identifiers for
// its lifetime; each calls the row's own handler.
struct CountedScripts {
    static inline TFConditionFunction levelLoaded, crossed;
    static inline TFActionFunction activate;

    CountedScripts()
    {
        g_calls = {};
        levelLoaded = std::exchange(Row(fSimpleFunctionRegistry, "IsLevelLoaded")->implementation, CountLevelLoaded);
        crossed = std::exchange(Row(fSimpleFunctionRegistry, "DidNodeCrossTriggerPlaneToBack")->implementation,
                                CountCrossed);
        activate = std::exchange(Row(fSimpleActionRegistry, "ActivateNode")->implementation, CountActivate);
    }
    ~CountedScripts()
    {
        Row(fSimpleFunctionRegistry, "IsLevelLoaded")->implementation = levelLoaded;
        Row(fSimpleFunctionRegistry, "DidNodeCrossTriggerPlaneToBack")->implementation = crossed;
        Row(fSimpleActionRegistry, "ActivateNode")->implementation = activate;
    }
    static int CountLevelLoaded(CFFunctionActionParms* parms)
    {
        const int answer = levelLoaded(parms);
        g_calls.levelLoaded.push_back({answer, CMode_Game::Get()->m_pLoadingScreen->m_state});
        return answer;
    }
    static int CountCrossed(CFFunctionActionParms* parms)
    {
        const int answer = crossed(parms);
        if (answer)
            g_calls.crossings.push_back(g_frames.size());
        return answer;
    }
    static void CountActivate(CFFunctionActionParms* parms)
    {
        g_calls.activations.push_back(g_frames.size());
        activate(parms);
    }
};

struct FrontEndSoak : GameBoot {
    void SetUp() override
    {
        GameBoot::SetUp();
        g_frames.clear();
        g_playFrames = 0;
        g_quitAtPlay = false;
        for (SCopy& copy : g_copies)
            copy = {};
        noofRegisteredClasses = 0;
        feRegisterClass("SoakProbe", [] { return static_cast<CFFactoryClass*>(new ("File", 0, BALLOC_GAME) SoakProbe); });
        disc = DEMO_DISC_PATH;
    }
    void TearDown() override
    {
        EXPECT_EQ(plExitStatus(), 0);
        EXPECT_EQ(log.find("Memory leaks detected"), std::string::npos) << log;
        EXPECT_NE(log.find("Resource list is clean"), std::string::npos) << log;
        GameBoot::TearDown();
    }
    // The states from the first frame in the state (the front end idle) on, each once in a row.
    static std::vector<int> RoadFromFrontEnd(int from = 25)
    {
        std::vector<int> road;
        for (const SFrame& frame : g_frames)
            if ((!road.empty() || frame.state == from) && (road.empty() || road.back() != frame.state))
                road.push_back(frame.state);
        return road;
    }
    // The first frame in the state, or -1.
    static int FirstIn(int state)
    {
        for (size_t i = 0; i < g_frames.size(); i++)
            if (g_frames[i].state == state)
                return int(i);
        return -1;
    }
    // Plays the soak run with its pads as long as SoakRun's 2,211 frames; the first frame of play, or -1
    // when play did not last 1,500 frames.
    int PlayAsLongAsTheSoakRun()
    {
        g_stopState = 17;
        g_framesAfter = 2211 - 563;
        Run({"mode=CMode_Frontend", "mode=SoakProbe", "soak"}, -1, DEMO_PAD_SCRIPT);
        const int play = FirstIn(17);
        return play >= 0 && int(g_frames.size()) >= play + 1500 ? play : -1;
    }
};

TEST_F(FrontEndSoak, TheSoakRowIsLoadedOnceTheSplashHasClosed)
{
    g_stopState = 17;
    // Seven seconds of play: more than one turn of the level effect's keyframes.
    g_framesAfter = 7 * 60;
    Run({"mode=CMode_Frontend", "mode=SoakProbe", "soak"}, -1, DEMO_PAD_SCRIPT);
    // The list waits for the boot: once the pad has answered the card
    // prompt, past the soak's five seconds, it takes its row at once. No
    // front-end level and no main menu.
    EXPECT_EQ(RoadFromFrontEnd(1), (std::vector<int>{1, 2, 5, 3, 4, 6, 9, 11, 12, 13, 14, 16, 17}));
    const int check = FirstIn(6), answered = FirstIn(9), loading = FirstIn(11), play = FirstIn(17);
    ASSERT_GE(check, 0);
    ASSERT_GT(answered, check);
    ASSERT_GE(loading, 0);
    ASSERT_GE(play, 0);
    EXPECT_GE(check, 6 * 60) << "the licence line, the legal pages and the movies";
    int splashLast = -1;
    for (int i = 0; i < check; i++)
        if (g_frames[i].splashActive)
            splashLast = i;
    EXPECT_GE(splashLast, 6 * 60);
    for (int i = check; i < int(g_frames.size()); i++)
        ASSERT_FALSE(g_frames[i].splashActive) << i << ": closed before the card check and play";
    // The list shows its rows once the prompt is answered and its own
    // package is in, the control splash with it; it fades out over a second
    // and the row loads.
    int ready = -1;
    for (int i = 0; i < int(g_frames.size()) && ready < 0; i++)
        if (g_frames[i].listReady)
            ready = i;
    ASSERT_GT(ready, 0);
    EXPECT_GE(ready, answered) << "nothing over the splash and the prompt";
    EXPECT_LE(ready, answered + 2);
    EXPECT_FALSE(g_frames[0].listPackageIn);
    EXPECT_TRUE(g_frames[ready].listPackageIn);
    EXPECT_TRUE(g_frames[ready].listSplashIn);
    EXPECT_TRUE(g_frames[check].frontendOnStack);
    for (int i = 0; i < answered; i++)
        ASSERT_EQ(g_frames[i].level, "") << i << ": no level before the prompt is answered";
    EXPECT_LE(loading - ready, 70) << "the row taken at once";
    bool loadingShown = false;
    for (int i = loading; i < play; i++)
        loadingShown |= g_frames[i].loadingScreen == LOADINGSCREEN_RUNNING;
    EXPECT_TRUE(loadingShown);

    const SFrame& first = g_frames[play];
    EXPECT_EQ(first.level, "Zarvos_Pit");
    EXPECT_EQ(first.levelStart, "Zarvos_Pit") << "the level-start checkpoint";
    EXPECT_FALSE(first.frontendOnStack) << "the level-select mode left the stack";
    EXPECT_GT(first.fade, 0.9f) << "play begins behind the black";
    // The fade of one second clears it; the level is drawn all along.
    const SFrame& second = g_frames[play + 70];
    EXPECT_EQ(second.fade, 0.0f);
    EXPECT_TRUE(first.levelDrawn && second.levelDrawn);
    EXPECT_EQ(second.menusOpaque, 0u) << "the menus of play, loaded over the level, hide nothing";
    // The crates fall: the first is lower a second into play, and lower again a second later.
    const SFrame& third = g_frames[play + 120];
    EXPECT_LT(second.crateHeight, first.crateHeight);
    EXPECT_LT(third.crateHeight, second.crateHeight);
    EXPECT_EQ(g_frames.back().state, 17);

    // The Pit's music plays from the load on, its second track at full until
    // the level is in (the loading screen gone); then the level's script
    // lowers it toward 0.4 at 0.5 a second (a 120th a frame): 0.5 a second
    // after it began to fall, 0.4 on the 73rd frame, and there it stays to
    // the end. The first track stays at full.
    int in = -1, fall = -1;
    for (int i = 0; i < int(g_frames.size()) && fall < 0; i++) {
        if (in < 0 && i >= loading && g_frames[i].loadingScreen == LOADINGSCREEN_IDLE)
            in = i;
        if (g_frames[i].music && g_frames[i].musicVolume[1] < 1.0f)
            fall = i;
    }
    ASSERT_GE(in, 0) << "the loading screen never went";
    ASSERT_GT(fall, 0) << "the second track never fell";
    EXPECT_LE(std::abs(fall - in), 2) << "it falls as the level comes in";
    ASSERT_LT(fall + 72, int(g_frames.size()));
    ASSERT_TRUE(g_frames[fall - 1].music) << "the music streams before";
    EXPECT_FLOAT_EQ(g_frames[fall - 1].musicVolume[1], 1.0f);
    EXPECT_NEAR(g_frames[fall + 59].musicVolume[1], 0.5f, 0.001f);
    for (int i = fall - 1; i < int(g_frames.size()); i++) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(g_frames[i].music);
        EXPECT_FLOAT_EQ(g_frames[i].musicVolume[0], 1.0f);
        if (i >= fall + 72) {
            EXPECT_FLOAT_EQ(g_frames[i].musicVolume[1], 0.4f);
        }
    }

    // PitShimmer started at the end of loading and runs all through play,
    // its keyframes in turn, each held for its blend time (keyframe k: k + 1
    // seconds), give or take a frame.
    std::vector<int> changes;   // frames where the keyframe changed
    for (size_t i = size_t(play); i < g_frames.size(); i++) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(g_frames[i].shimmerRunning);
        const int now = g_frames[i].shimmerKeyframe;
        if (i == size_t(play) || now == g_frames[i - 1].shimmerKeyframe)
            continue;
        EXPECT_EQ(now, (g_frames[i - 1].shimmerKeyframe + 1) % 3);
        changes.push_back(int(i));
    }
    ASSERT_GE(changes.size(), 3u) << "a whole turn";
    for (size_t c = 1; c < changes.size(); c++) {
        const int held = g_frames[size_t(changes[c - 1])].shimmerKeyframe;
        EXPECT_NEAR(changes[c] - changes[c - 1], (held + 1) * 60, 2) << "keyframe " << held;
    }

    // The copies of the templates: all four in the level as play starts; the
    // shockwave's half second and the dusts' second run out, each telling
    // 1 then 2 as it goes; the steady glow lives on until it is stopped,
    // which tells nothing.
    for (const SCopy& copy : g_copies)
        EXPECT_NE(copy.handle.serial, 0u);
    EXPECT_EQ(first.copiesLive, (std::vector<bool>{true, true, true, true}));
    EXPECT_EQ(g_frames[size_t(play) + 45].copiesLive, (std::vector<bool>{true, true, false, true}));
    EXPECT_EQ(g_frames[size_t(play) + 90].copiesLive, (std::vector<bool>{false, false, false, true}));
    EXPECT_EQ(g_frames[size_t(play) + kStopAfter].copiesLive, (std::vector<bool>{false, false, false, false}));
    for (int i = 0; i < kSteady; i++)
        EXPECT_EQ(g_copies[i].reasons, (std::vector<int>{1, 2})) << g_copies[i].name;
    EXPECT_TRUE(g_copies[kSteady].reasons.empty());
}

// Once the level is loaded and the loading screen idle, "ActivateNode" brings
// the hidden sixth crate into play, once, and it falls; when the first crate
// passes the plane at height 300 the marker's poles appear; the echo, which
// waits for the level as well, comes once.
TEST_F(FrontEndSoak, ZarvosPitsScriptsRunOnceTheLevelIsLoaded)
{
    g_stopState = 17;
    g_framesAfter = 300;
    {
        CountedScripts counted;
        Run({"mode=CMode_Frontend", "mode=SoakProbe", "soak"}, -1, DEMO_PAD_SCRIPT);
    }
    ASSERT_EQ(g_frames.back().level, "Zarvos_Pit");

    int whileLoading = 0, loaded = 0;
    for (const auto& [answer, loadingScreen] : g_calls.levelLoaded) {
        if (loadingScreen != LOADINGSCREEN_IDLE) {
            whileLoading++;
            EXPECT_EQ(answer, 0) << "the loading screen in state " << loadingScreen;
        }
        loaded += answer;
    }
    EXPECT_GT(whileLoading, 0) << "the level's conditions run behind the loading screen";
    EXPECT_GT(loaded, 0);

    ASSERT_EQ(g_calls.activations.size(), 1u);
    const size_t activated = g_calls.activations[0];
    ASSERT_LT(activated + 60, g_frames.size());
    const uint32_t inPlay = FWORLDNODE_SHOWN | FWORLDNODE_ENABLED;
    EXPECT_EQ(g_frames[activated - 1].sixthFlags & inPlay, 0u) << "hidden and disabled until then";
    EXPECT_EQ(g_frames[activated].sixthFlags & inPlay, inPlay);
    EXPECT_LT(g_frames[activated + 60].sixthHeight, g_frames[activated].sixthHeight - 50.0f) << "it falls";

    ASSERT_EQ(g_calls.crossings.size(), 1u);
    const size_t crossed = g_calls.crossings[0];
    EXPECT_GT(g_frames[crossed - 2].crateHeight, 300.0f);
    EXPECT_LT(g_frames[crossed - 1].crateHeight, 300.0f);
    EXPECT_FALSE(g_frames[crossed - 1].polesShown);
    EXPECT_TRUE(g_frames[crossed].polesShown);
    EXPECT_TRUE(g_frames.back().polesShown);

    // The view shakes (by 8, dying away over 30 sixtieths) and the pad rumbles as the crate crosses.
    EXPECT_EQ(g_frames[crossed - 1].wobble, 0.0f);
    EXPECT_NEAR(g_frames[crossed].wobble, 8.0f * 29.0f / 30.0f, 0.3f);
    EXPECT_EQ(g_frames[crossed + 31].wobble, 0.0f);
    EXPECT_EQ(g_frames[crossed].rumbleEffects, g_frames[crossed - 1].rumbleEffects + 1);

    const std::string echo = "Zarvos Pit: the crates are falling";
    const size_t at = log.find(echo);
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(log.find(echo, at + 1), std::string::npos) << "once";
}

// The coin row's cue through the soak run: as the hero takes CoinC, the
// row's last coin, the fog comes on far off (8,000 to 10,000) and closes in
// to 2,000 to 6,000 over a second, halfway at 30 sixtieths; the ground
// marker, running untimed since the level came in, starts again timed to
// 2 s and stops after them. The fog stays on to the end.
TEST_F(FrontEndSoak, TheCoinRowsLastCoinClosesTheFogInAndRunsTheMarkerAgain)
{
    const int play = PlayAsLongAsTheSoakRun();
    ASSERT_GE(play, 0);
    size_t taken = size_t(play);
    while (taken < g_frames.size() && !g_frames[taken].lastCoinTaken)
        taken++;
    ASSERT_LT(taken + 200, g_frames.size()) << "the last coin is taken in time";
    EXPECT_FALSE(g_frames[taken - 1].fogOn);
    EXPECT_TRUE(g_frames[taken - 1].markerRunning);
    EXPECT_FALSE(g_frames[taken - 1].markerTimed);
    // The cue runs in the frame after the coin is taken.
    size_t fogged = taken;
    while (fogged < taken + 3 && !g_frames[fogged].fogOn)
        fogged++;
    ASSERT_TRUE(g_frames[fogged].fogOn);
    EXPECT_NEAR(g_frames[fogged].fogRange[0], 8000.0f, 400.0f);
    EXPECT_NEAR(g_frames[fogged].fogRange[1], 10000.0f, 200.0f);
    EXPECT_NEAR(g_frames[fogged + 29].fogRange[0], (8000.0f + 2000.0f) / 2.0f, 300.0f);
    EXPECT_NEAR(g_frames[fogged + 29].fogRange[1], (10000.0f + 6000.0f) / 2.0f, 300.0f);
    EXPECT_NEAR(g_frames[fogged + 70].fogRange[0], 2000.0f, 0.5f);
    EXPECT_NEAR(g_frames[fogged + 70].fogRange[1], 6000.0f, 0.5f);
    EXPECT_TRUE(g_frames[fogged].markerRunning);
    EXPECT_TRUE(g_frames[fogged].markerTimed);
    EXPECT_EQ(g_frames[fogged].markerDuration, 2.0f);
    size_t stopped = fogged;
    while (stopped < g_frames.size() && g_frames[stopped].markerRunning)
        stopped++;
    EXPECT_NEAR(double(stopped - fogged), 120.0, 3.0) << "its 2 s";
    for (size_t i = fogged; i < g_frames.size(); i++)
        ASSERT_TRUE(g_frames[i].fogOn) << i;
}

// The Pit's outline is loaded with its islands: the line from 900 before the middle to the middle crosses
// the near edge (z = -780) once, at 120 / 900 of the way; the line through the near-left pillar's island
// (x = -700, from z -600 to -800) enters at its edge z = -640 (its segment 2, from (-640, -640) to (-760,
// -640)) a fifth of the way; the detour starts a fifth along that chord, at (-664, -640), pushed 50 off it.
TEST_F(FrontEndSoak, ZarvosPitsOutlineAnswersACrossingAndADetour)
{
    g_stopState = 17;
    g_framesAfter = 30;
    Run({"mode=CMode_Frontend", "mode=SoakProbe", "soak"}, -1, DEMO_PAD_SCRIPT);
    const SFrame& last = g_frames.back();
    ASSERT_EQ(last.outlineCrossings, 1);
    EXPECT_NEAR(last.outlineNearestT, 120.0f / 900.0f, 1e-4f);
    EXPECT_GE(last.detourLast, 1);
    EXPECT_NEAR(last.detourFirst[0], -664.0f, 0.01f);
    EXPECT_NEAR(last.detourFirst[1], -690.0f, 0.01f);
}

// In play, Zarvos Pit's three environment-mapped crates are simulated props
// drawing with the one shared entry of render parameters; all five crates
// come to rest. Once the last one rests the blast goes off: it runs its
// 2.5 normalised seconds scaled by its size over 500 (400 / 500: 2 s), and
// asks for a camera shake and a rumble.
TEST_F(FrontEndSoak, TheLevelsCratesShareOneEnvironmentMapComeToRestAndSetOffTheBlast)
{
    g_stopState = 17;
    g_framesAfter = 10 * 60;
    Run({"mode=CMode_Frontend", "mode=SoakProbe", "soak"}, -1, DEMO_PAD_SCRIPT);
    const int play = FirstIn(17);
    ASSERT_GE(play, 0);
    ASSERT_GE(int(g_frames.size()), play + 8 * 60);
    for (int i = play; i < int(g_frames.size()); i++) {
        ASSERT_EQ(g_frames[i].renderParmsEntries, 1) << "frame " << i;
        ASSERT_TRUE(g_frames[i].cratesShare) << "frame " << i;
    }
    // The last second: every crate rests on the floor (top at 0): its centre at half its edge.
    const SFrame& end = g_frames.back();
    const SFrame& secondBefore = g_frames[g_frames.size() - 60];
    const float halfEdges[5] = {75, 75, 50, 75, 50};
    for (int i = 0; i < 5; i++) {
        EXPECT_NEAR(end.crateHeights[i], halfEdges[i], 2.0f) << i;
        EXPECT_NEAR(end.crateHeights[i], secondBefore.crateHeights[i], 0.05f) << i << ": at rest";
    }
    int started = -1, finished = -1, rumbles = 0, shakes = 0;
    for (int i = play; i < int(g_frames.size()); i++) {
        if (started < 0 && g_frames[i].blastRunning)
            started = i;
        if (started >= 0 && finished < 0 && !g_frames[i].blastRunning)
            finished = i;
        rumbles += g_frames[i].rumbleEffects > g_frames[i - 1].rumbleEffects;
        shakes += g_frames[i].wobble > g_frames[i - 1].wobble;
    }
    ASSERT_GE(started, 0) << "the blast went off";
    ASSERT_GE(finished, 0) << "and finished";
    EXPECT_NEAR(float(finished - started) / 60.0f, 2.5f * 100.0f / 500.0f, 2.0f / 60.0f) << "its time scaled by its radius";
    EXPECT_EQ(g_frames[started - 1].wobble, 0.0f);
    // The view shakes and the pad rumbles twice: as the first crate crosses the plane, then as the blast,
    // switched on, explodes once; the shakes have died away by the end.
    EXPECT_EQ(shakes, 2);
    EXPECT_EQ(end.wobble, 0.0f);
    EXPECT_EQ(rumbles, 2);
}

// Zarvos Pit's enemies go about their rounds through the soak run's play
// (as long as SoakRun's 2,102 frames), east of the crates, while the hero
// hangs from the block and runs through the coins: the tier-1 top along its
// path (x 620 to 720 at z -160, braking to a turn up to 70 past its ends),
// the crumpet monster along its own (x 600 to 740 at z -360) and the
// henchman along its (z 220 to 440 at x 700), the wall bug up the far right
// pillar's west face (x 660) to its path's top at 300 and back down, and the
// ancient defender standing watch on the near right pillar's top (400 high),
// all in their patrol states all along.
// None comes within 180 of the hero, the crumpet's reach in close combat, the largest of theirs (the
// crumpet's path ends 200 from where the hero turns back beyond the coins).
TEST_F(FrontEndSoak, ZarvosPitsEnemiesGoAboutTheirRoundsBesideTheSoakRun)
{
    const int play = PlayAsLongAsTheSoakRun();
    ASSERT_GE(play, 0);
    struct SRange {
        float low = 1e9f, high = -1e9f;
        void Add(float v) { low = std::min(low, v), high = std::max(high, v); }
    };
    SRange x[kPitEnemyCount], y[kPitEnemyCount], z[kPitEnemyCount];
    float nearest = 1e9f;
    // A second for the spawners to release their enemies.
    for (size_t i = size_t(play) + 60; i < g_frames.size(); i++) {
        const SFrame& frame = g_frames[i];
        for (int e = 0; e < kPitEnemyCount; e++) {
            const SEnemySeen& seen = frame.enemies[e];
            SCOPED_TRACE(testing::Message() << kPitFoes[e] << " at frame " << i);
            ASSERT_TRUE(seen.found);
            ASSERT_EQ(seen.pool, ENEMYPOOL_ACTIVE);
            ASSERT_TRUE(seen.shown);
            ASSERT_TRUE(seen.patrolling);
            x[e].Add(seen.at[0]), y[e].Add(seen.at[1]), z[e].Add(seen.at[2]);
            nearest = std::min(nearest, std::hypot(seen.at[0] - frame.hero[0], seen.at[2] - frame.hero[2]));
        }
    }
    // The top sweeps its path and keeps to its line.
    EXPECT_GE(x[kPitTop].low, 550.0f);
    EXPECT_LE(x[kPitTop].high, 780.0f);
    EXPECT_GT(x[kPitTop].high - x[kPitTop].low, 120.0f);
    EXPECT_NEAR(z[kPitTop].low, -160.0f, 60.0f);
    EXPECT_NEAR(z[kPitTop].high, -160.0f, 60.0f);
    // The crumpet walks its path's length and back, swerving a little.
    EXPECT_GE(x[kPitCrumpet].low, 540.0f);
    EXPECT_LE(x[kPitCrumpet].high, 780.0f);
    EXPECT_GT(x[kPitCrumpet].high - x[kPitCrumpet].low, 150.0f);
    EXPECT_NEAR(z[kPitCrumpet].low, -360.0f, 60.0f);
    EXPECT_NEAR(z[kPitCrumpet].high, -360.0f, 60.0f);
    // The wall bug climbs the pillar's face and comes down again.
    EXPECT_NEAR(x[kPitWallBug].low, 660.0f, 30.0f);
    EXPECT_NEAR(x[kPitWallBug].high, 660.0f, 30.0f);
    EXPECT_GT(y[kPitWallBug].high, 250.0f);
    EXPECT_LT(y[kPitWallBug].low, 50.0f);
    int top = -1, back = -1;
    for (size_t i = size_t(play) + 60; i < g_frames.size() && back < 0; i++) {
        const float height = g_frames[i].enemies[kPitWallBug].at[1];
        if (top < 0 && height > 250.0f)
            top = int(i);
        if (top >= 0 && height < 50.0f)
            back = int(i);
    }
    EXPECT_GE(back, 0) << "up (from frame " << top << ") and down again";
    // The henchman paces its path; the defender keeps to the pillar's top.
    EXPECT_GE(z[kPitHenchman].low, 190.0f);
    EXPECT_LE(z[kPitHenchman].high, 500.0f);
    EXPECT_GT(z[kPitHenchman].high - z[kPitHenchman].low, 180.0f);
    EXPECT_GE(x[kPitHenchman].low, 680.0f);
    EXPECT_LE(x[kPitHenchman].high, 780.0f) << "inside the Pit's outline";
    for (const SRange& along : {x[kPitDefender], z[kPitDefender]})
        EXPECT_LT(along.high - along.low, 20.0f);
    EXPECT_NEAR(x[kPitDefender].low, 700.0f, 20.0f);
    EXPECT_NEAR(z[kPitDefender].low, -700.0f, 20.0f);
    EXPECT_NEAR(y[kPitDefender].low, 400.0f, 10.0f);
    EXPECT_GT(nearest, 180.0f) << "off the hero's way";
}

// Axis-aligned boxes on the ground plane.
struct SGroundBox {
    float left, right, near, far;
    bool Holds(const float* at) const { return at[0] >= left && at[0] <= right && at[2] >= near && at[2] <= far; }
};

// The Pit's middle-east and far-right enemies through the soak run's play:
// each keeps to an outline of its own that the hero never enters and
// notices him only within 60, so none ever chases, attacks, is hurt or
// dies, and none comes within 250 of him. The test enemy walks its path
// (x 280 to 470 at z -100); the floor bug comes out of its crack (390,
// 170) while the hero is within 800 of it, wanders its outline and goes
// back in, again and again; the scrutter stands at its nest's first knot
// (370, 20); the gunner drone walks from its spawner to its post (710,
// 580), between the henchman and the far right pillar, and stands guard;
// the spectral hunter waits in its disabled spawner until the last crate
// rests, rides out of the Tunnel's portal, goes out through the Tunnel's
// mouth and walks its path in the far right corner (x 460 to 540 at z
// 520).
TEST_F(FrontEndSoak, ZarvosPitsMiddleEastEnemiesKeepToTheirOutlinesBesideTheSoakRun)
{
    const int play = PlayAsLongAsTheSoakRun();
    ASSERT_GE(play, 0);
    // Where each goes: within 40 of its outline (a walker swings a little past it as it turns; the running
    // bug within 70), the drone within 40 of its post, the hunter anywhere between the Tunnel and its path.
    const SGroundBox areas[kMobEnemyCount] = {
        {210, 540, -190, -10}, {220, 560, 40, 260}, {330, 420, -20, 60}, {660, 740, 540, 620}, {-50, 650, 470, 1400}};
    float low[kMobEnemyCount][3], high[kMobEnemyCount][3];
    for (int e = 0; e < kMobEnemyCount; e++)
        for (int k = 0; k < 3; k++)
            low[e][k] = 1e9f, high[e][k] = -1e9f;
    float nearest = 1e9f;
    int bugOut = 0, bugBack = 0, hunterWaits = 0, hunterRides = 0, hunterOut = -1, hunterLast = -1;
    const float crack[3] = {390, 0, 170};
    int heroFar = 0;   // frames with the hero more than 800 from the crack and no bug out
    for (size_t i = size_t(play) + 60; i < g_frames.size(); i++) {
        const SFrame& frame = g_frames[i];
        const SFrame& before = g_frames[i - 1];
        for (int e = 0; e < kMobEnemyCount; e++) {
            const SMobSeen& seen = frame.mobs[e];
            SCOPED_TRACE(testing::Message() << kMobFoes[e] << " at frame " << i);
            ASSERT_TRUE(seen.found);
            // Out of play, in its pool: the bug in its crack, the hunter before its spawner wakes.
            if (seen.pool != ENEMYPOOL_ACTIVE)
                continue;
            ASSERT_TRUE(seen.state == kMobPatrol || seen.state == kMobOwn) << "state " << int(seen.state);
            ASSERT_TRUE(seen.shown);
            // Riding, the hunter is placed along the portal's tunnel, behind its wall.
            if (e == kMobHunter && seen.state == kMobOwn)
                continue;
            ASSERT_TRUE(areas[e].Holds(seen.at)) << "at " << seen.at[0] << ", " << seen.at[2];
            for (int k = 0; k < 3; k++)
                low[e][k] = std::min(low[e][k], seen.at[k]), high[e][k] = std::max(high[e][k], seen.at[k]);
            nearest = std::min(nearest, std::hypot(seen.at[0] - frame.hero[0], seen.at[2] - frame.hero[2]));
        }
        // The bug: out of its crack (its spawn state ending in its patrol) and back in (its return state).
        const SMobSeen& bug = frame.mobs[kMobBug];
        bugOut += bug.state == kMobPatrol && before.mobs[kMobBug].state == kMobOwn;
        bugBack += bug.state == kMobOwn && bug.own == 1 && before.mobs[kMobBug].state == kMobPatrol;
        heroFar += std::hypot(frame.hero[0] - crack[0], frame.hero[2] - crack[2]) > 800.0f && bug.pool != ENEMYPOOL_ACTIVE;
        // The hunter: waiting, riding out, then out for good.
        const SMobSeen& hunter = frame.mobs[kMobHunter];
        if (hunter.pool != ENEMYPOOL_ACTIVE) {
            EXPECT_LT(hunterOut, 0) << "frame " << i << ": back in its pool";
            hunterWaits++;
        } else if (hunter.state == kMobOwn) {
            EXPECT_EQ(hunter.own, 2);
            EXPECT_LT(hunterOut, 0) << "frame " << i << ": riding again";
            hunterRides++;
        } else if (hunterOut < 0) {
            hunterOut = int(i);
        }
        if (hunter.pool == ENEMYPOOL_ACTIVE)
            hunterLast = int(i);
    }
    // The test enemy walks its path's length on its line.
    EXPECT_GT(high[kMobProbe][0] - low[kMobProbe][0], 150.0f);
    EXPECT_LT(high[kMobProbe][2] - low[kMobProbe][2], 60.0f);
    // The bug comes out and goes back in more than once, and stays in while the hero is far.
    EXPECT_GE(bugOut, 2);
    EXPECT_GE(bugBack, 2);
    EXPECT_GT(heroFar, 60);
    EXPECT_GT(high[kMobBug][0] - low[kMobBug][0], 80.0f) << "it wanders";
    // The scrutter stays by its knot.
    EXPECT_LT(high[kMobScrutter][0] - low[kMobScrutter][0], 30.0f);
    EXPECT_LT(high[kMobScrutter][2] - low[kMobScrutter][2], 30.0f);
    // The drone stands at its post.
    EXPECT_NEAR(g_frames.back().mobs[kMobDrone].at[0], 710.0f, 15.0f);
    EXPECT_NEAR(g_frames.back().mobs[kMobDrone].at[2], 580.0f, 15.0f);
    // The hunter waits for the last crate, rides the portal's tunnel for
    // about 2.5 s and walks on for the rest of the run, out through the
    // Tunnel's mouth (z 800) and onto its path.
    EXPECT_GT(hunterWaits, 60);
    EXPECT_NEAR(hunterRides, 150, 15);
    ASSERT_GT(hunterOut, 0);
    EXPECT_EQ(hunterLast, int(g_frames.size()) - 1);
    EXPECT_LT(low[kMobHunter][2], 800.0f);
    for (size_t i = g_frames.size() - 300; i < g_frames.size(); i++) {
        const float* at = g_frames[i].mobs[kMobHunter].at;
        ASSERT_TRUE((SGroundBox{420, 580, 470, 570}.Holds(at))) << "frame " << i << ": on its path, not at " << at[0] << ", " << at[2];
    }
    EXPECT_GT(nearest, 250.0f) << "off the hero's way";
}

// The laser grunt of the strip south of the first coin (x 20 to 180, z
// -1750 to -420) sleeps in its disabled spawner until the hero has stood
// three seconds in a row by the first coin, as he does at the soak run's
// end. It then flies in along its spline over the south yard and lands on
// the Scenic slab there, runs between points 300 to 700 from him and fires
// at him from afar: its bolts burn out 200 from the muzzle. It keeps to its
// strip (a walker swings a little past its edges), never comes within 250
// of him, and he is never hurt.
TEST_F(FrontEndSoak, TheLaserGruntWakesByTheFirstCoinFliesInAndFiresButNeverHurtsTheHero)
{
    const int play = PlayAsLongAsTheSoakRun();
    ASSERT_GE(play, 0);
    const SGroundBox watch{72, 132, -540, -490}, strip{20 - 40, 180 + 40, -1750 - 40, -420};
    int standing = 0, woke = -1, flights = 0, landings = 0, shots = 0;
    float nearest = 1e9f, shotNearest = 1e9f;
    for (size_t i = size_t(play); i < g_frames.size(); i++) {
        const SFrame& frame = g_frames[i];
        const SFrame& before = g_frames[i - 1];
        const SLaserSeen& grunt = frame.laser;
        SCOPED_TRACE(testing::Message() << "frame " << i);
        ASSERT_TRUE(grunt.found);
        // Asleep until the hero has stood by the first coin for three seconds.
        standing = watch.Holds(frame.hero) ? standing + 1 : 0;
        if (grunt.pool != ENEMYPOOL_ACTIVE) {
            ASSERT_LT(woke, 0) << "back in its pool";
            continue;
        }
        if (woke < 0) {
            woke = int(i);
            EXPECT_GT(standing, 3 * 60) << "woken by the hero standing by the first coin";
        }
        ASSERT_TRUE(grunt.shown);
        // Flying in (its entry state, none of the generic ones) it follows its spline over the yard.
        if (grunt.state != kMobElse) {
            ASSERT_TRUE(strip.Holds(grunt.at)) << "at " << grunt.at[0] << ", " << grunt.at[2];
        }
        nearest = std::min(nearest, std::hypot(grunt.at[0] - frame.hero[0], grunt.at[2] - frame.hero[2]));
        flights += grunt.flight != CAIGenericRoboticGruntFlyState::IDLE &&
                   before.laser.flight == CAIGenericRoboticGruntFlyState::IDLE;
        landings += grunt.flight == CAIGenericRoboticGruntFlyState::LANDING &&
                    before.laser.flight != CAIGenericRoboticGruntFlyState::LANDING;
        for (int k = 0; k < kLaserShotSlots; k++) {
            if (!grunt.shotFlying[k])
                continue;
            shots += !before.laser.shotFlying[k] ||
                     !std::equal(grunt.shotFrom[k], grunt.shotFrom[k] + 3, before.laser.shotFrom[k]);
            const float* at = grunt.shotAt[k];
            shotNearest = std::min(shotNearest, std::hypot(at[0] - frame.hero[0], at[2] - frame.hero[2]));
            EXPECT_LT(std::hypot(at[0] - grunt.shotFrom[k][0], at[2] - grunt.shotFrom[k][2]), 210.0f) << "burnt out";
        }
        ASSERT_FALSE(frame.heroHurt);
        ASSERT_EQ(frame.health, g_frames[size_t(play)].health);
    }
    ASSERT_GT(woke, 0) << "the grunt woke";
    EXPECT_GE(flights, 1);
    EXPECT_GE(landings, std::max(1, flights - 1)) << "each flight ends on the slab";
    EXPECT_GE(shots, 1);
    EXPECT_GT(nearest, 250.0f) << "out of his reach";
    EXPECT_GT(shotNearest, 150.0f) << "its bolts burn out before they reach him";
}

// Nobody answers the card prompt: the boot waits for it, and so does the
// level list, long past the soak's five seconds: it shows nothing and loads
// no level. The check was handed the root mode's options block at its own
// 3,680 bytes (not the game file's 61,632 added to them, which would have
// the options file written from past the block's end).
TEST_F(FrontEndSoak, WithoutAnAnswerToTheCardPromptTheSoakLoadsNothing)
{
    g_stopState = 6;
    g_framesAfter = 20 * 60;
    Run({"mode=CMode_Frontend", "mode=SoakProbe", "soak"}, -1);
    EXPECT_EQ(RoadFromFrontEnd(1), (std::vector<int>{1, 2, 5, 3, 4, 6}));
    for (size_t i = 0; i < g_frames.size(); i++) {
        ASSERT_FALSE(g_frames[i].listReady) << i;
        ASSERT_EQ(g_frames[i].level, "") << i;
    }
    EXPECT_TRUE(g_frames.back().frontendOnStack);
    EXPECT_TRUE(g_frames.back().optionsBlock);
    EXPECT_EQ(g_frames.back().optionsSize, 3680);
}

// The soak quits the row after 40 seconds of play (cut short here). The
// card check was done before the row was loaded, so the second boot skips
// the splash and the card check and loads the front-end level under the
// main menu.
TEST_F(FrontEndSoak, TheSoakQuitsToTheFrontEndLevel)
{
    g_stopState = 25;
    g_framesAfter = 1;
    g_quitAtPlay = true;
    Run({"mode=CMode_Frontend", "mode=SoakProbe", "soak"}, -1, DEMO_PAD_SCRIPT);
    EXPECT_EQ(RoadFromFrontEnd(1),
              (std::vector<int>{1, 2, 5, 3, 4, 6, 9, 11, 12, 13, 14, 16, 17, 30, 20, 1, 9, 11, 12, 13, 14, 26, 25}));
    const int play = FirstIn(17), quit = FirstIn(30);
    ASSERT_GE(play, 0);
    ASSERT_GT(quit, play);
    EXPECT_EQ(g_frames[size_t(play)].level, "Zarvos_Pit");
    EXPECT_EQ(g_frames.back().level, "ZRK5FrontEnd");
    for (size_t i = size_t(quit); i < g_frames.size(); i++)
        ASSERT_FALSE(g_frames[i].splashActive) << i << ": no second splash";
}

// "Circle" every quarter second once the splash has closed answers the boot's
// card prompts (the card check and the options load) when no card is in the
// slots.
std::string CardPromptScript()
{
    const std::string path = testing::TempDir() + "frontendsoak-" + std::to_string(getpid()) + ".pads";
    FILE* file = std::fopen(path.c_str(), "w");
    std::fprintf(file, "0 0 plug\n");
    for (int frame = 768; frame <= 1040; frame += 15)
        std::fprintf(file, "%d 0 buttons=B\n%d 0 buttons=\n", frame, frame + 2);
    std::fclose(file);
    return path;
}

// Without "soak" the list waits for the player's choice once the prompt is
// answered: the root mode loads no front-end level beside it.
TEST_F(FrontEndSoak, WithoutSoakTheListWaitsForAChoice)
{
    g_stopState = 9;
    g_framesAfter = 8 * 60;
    const std::string pads = CardPromptScript();
    Run({"mode=CMode_Frontend", "mode=SoakProbe"}, -1, pads);
    std::remove(pads.c_str());
    const int chooser = FirstIn(9);
    ASSERT_GE(chooser, 0);
    EXPECT_EQ(RoadFromFrontEnd(9), std::vector<int>{9});
    EXPECT_EQ(g_frames.back().level, "");
    EXPECT_TRUE(g_frames.back().frontendOnStack);
    EXPECT_TRUE(g_frames.back().listReady);
    EXPECT_GE(g_frames.size() - size_t(chooser), size_t(8 * 60));
}

}   // namespace
