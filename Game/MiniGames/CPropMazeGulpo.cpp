/*
 * Runs the maze hero: it turns the stick into direction requests, carries him across the grid tile
 * by tile, and handles his pills, power-ups, death and celebration. In the maze's Active state
 * Update refreshes the timers and speed first, then runs EvaluateInput, CheckMovement and
 * UpdateMovement in that order, so the tile and direction chosen in an update are the ones he
 * moves by in it. The tile in m_tile is the one he is heading for, not the one he has left.
 * Effects that end early go through PowerPillExpired and PowerUpExpired, which also tell the maze
 * manager. Drawing borrows global lighting and environment state around the base class's render
 * calls.
 */
#include "MiniGames/CPropMazeGulpo.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "Cameras/CCameraManager.h"
#include "Cameras/CSlideCamera.h"
#include "Dialogue/CGulpoAttachmentManager.h"
#include "FrontEnd/CFrontEnd_Manager.h"
#include "Framework/Modes/CGameMode_World.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Modes/GameResourceClients.h"
#include "Framework/Player/CControllers.h"
#include "Framework/Props/CAnimTreeActorResource.h"
#include "Framework/Props/CPropAttachment.h"
#include "Framework/Util/MoveObjectToSector.h"
#include "GameSchema/fEntityClasses.h"
#include "MiniGames/CMazeCellArray.h"
#include "MiniGames/CMazeManager.h"
#include "MiniGames/MazeActors.h"
#include "bInput/bInput.h"
#include "bActor/bActorShader.h"
#include "bDisplay/bView.h"
#include "bKernel/bString.h"
#include "bMaths/bMathsMatrix.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFActorResource.h"
#include "feCore/CFAnimationResource.h"
#include "feCore/CFRenderParms.h"
#include "feCore/CFResource.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldNodeEffect.h"
#include "frRuntime/frLightingRig.h"

const float MAZE_GULPO_CHOMP_SPEED = 1.0f;
const float MAZE_GULPO_TURN_SPEED = 15.0f;
// In world units: within this distance of the target tile's centre he counts as arrived, so the
// next tile is picked just before he gets there.
const float MAZE_GULPO_DISTANCE_BEFORE_ON_TILE = 5.0f;
const float MAZE_GULPO_DASHSTRIP_DASH_TIME = 60.0f;
// Dash time lost per sixtieth of a second while the accepted direction opposes the dash, on top of
// the normal countdown of 1.
const float MAZE_GULPO_DASHSTRIP_SLOW_DOWN = 10.0f;
const float MAZE_GULPO_POWER_PILL_ZOOM = 285.0f;
const int MAZE_GULPO_TILES_BEFORE_REQUEST_CLEARED = 1;

// Indexed directly by EMazeGulpoSpeedType, so the order must match that enum. At 350 units a
// second and 60 updates a second he covers about 5.8 units an update, and a 50-unit tile takes
// about 8.6 updates.
const float CPropMazeGulpo::ms_speeds[4] = {350.0f, 450.0f, 550.0f, 1050.0f};
// Shared by every instance and packed from slot 0; ms_numPillGlowElements says how many slots are
// filled. The nodes are found in the world rather than created here, so they are dropped at
// shutdown and not deleted.
CFWorldNodeEffect* CPropMazeGulpo::ms_pNewPillGlows[4] = {};
int32_t CPropMazeGulpo::ms_numPillGlowElements = 0;

namespace {

// Timers lose CFSystem::deltaT60ths an update, so 120 is two seconds of blinking and kPowerTime's
// 600 is ten seconds of power.
constexpr float kBlinkAfterRespawn = 120.0f;
constexpr float kPowerTime = 600.0f;
constexpr float kMazeStickDeadZone = 0.3f;
constexpr float kStandardTileSize = 50.0f;
constexpr int kMouthClosed = 5;
constexpr int kMouthChomp = 10;
constexpr int kMouthDead = 4;
constexpr int kEyesOpen = 1;
constexpr int kEyesDead = 3;
constexpr unsigned int kHiddenActorFlag = 0x20000;
constexpr float kZoomRate = 0.01f;
// His environment map: the hero's, from the shared package, over his skin on the second pass.
constexpr const char* kMazeGulpoSharedPackage = "s1_world";
constexpr int kMazeGulpoEnvBlend = 1;
constexpr int kMazeGulpoEnvAlpha = 127;
constexpr float kMazeGulpoEnvScale = 0.28f;
constexpr float kMazeGulpoEnvCameraWeight = 0.25f;
constexpr unsigned int kMazeGulpoEnvActorFlags = 0x20000000 | 0x10000000 | 0x08000000 | 0x04000000;
// The actor nodes the face's animations move on the hero's own actor.
constexpr const char* kFaceNodes[] = {"right_eye", "left_eye"};

unsigned int Crc(const char* name)
{
    return bkStringCRC(name, 0);
}

// Gives an axis as a fraction of its full scale, for example 64 of 128 gives 0.5. The fallback is
// used when there is no pad or channel, and also when the pad's axis reads exactly zero, so a
// non-zero m_stick still steers beside a centred pad. The zero full scale is refused because it is
// the divisor.
float StickAxis(int channel, float fallback)
{
    const CControllers* controllers = CControllers::ms_pControllers;
    if (!controllers || !controllers->m_controller.fChannels || channel >= controllers->m_controller.fChannelCount)
        return fallback;
    const _TBIInputChannel* input = controllers->m_controller.fChannels[channel];
    if (!input || input->fullScale == 0)
        return fallback;
    const float value = float(input->value) / float(input->fullScale);
    return value != 0.0f ? value : fallback;
}

// The camera in view, when it is a slide camera, takes the zoom (its arm's
// length) and eases its arm there at the zoom rate; other kinds have no zoom.
void ZoomCamera(float zoom)
{
    if (auto* camera = dynamic_cast<CSlideCamera*>(fCurrentCamera)) {
        camera->m_armLength = zoom;
        camera->m_armRate = kZoomRate;
    }
}

// The level world the maze is played in, or null.
CGameMode_World* LevelWorld()
{
    CMode_Game* game = CMode_Game::Get();
    return game ? game->m_pLevelWorld : nullptr;
}

// Any missing link in the chain counts as not active, so input is still read when there is no
// front end.
bool StatusScreenActive()
{
    CMode_Game* game = CMode_Game::Get();
    return game && game->m_pFrontEndManager && game->m_pFrontEndManager->IsActive(FRONTEND_STATUS);
}

}   // namespace

CPropMazeGulpo::CPropMazeGulpo() = default;

CPropMazeGulpo::~CPropMazeGulpo()
{
    delete m_pHeadTransform;
}

// The slot count is stored first because the resource's constructor takes it from fAnimationCount.
CFActorResource* CPropMazeGulpo::CreateActorResource(unsigned int packageCrc, char* name)
{
    fAnimationCount = 11;
    return new ("File", 0, BALLOC_GAME) CAnimTreeActorResource(packageCrc, name, fAnimationCount);
}

// Runs once for each fixup pass, so everything created here is guarded by a null test and is made
// a single time however many passes follow.
void CPropMazeGulpo::PostLoadFixup(CFMode_World* world, int pass)
{
    CPropCharacter::PostLoadFixup(world, pass);
    auto* tree = dynamic_cast<CAnimTreeActorResource*>(fActorResource);
    if (pass == 0 && !fLightingRig)
        fLightingRig = CreateLightingRig(2, FLIGHTINGRIG_FADESTEP);
    // This block runs on each pass except the first one, and may therefore run more than once; the
    // flag and default animation settings can be repeated without harm.
    if (pass != fFirstFixupPassNumber) {
        if (tree) {
            tree->SetDefaultAnim(Crc("breathe"), 0, 0.2f);
            tree->m_specularLighting = 1;
        }
        if (fActorResource)
            fActorResource->fActorFlags |= kMazeGulpoEnvActorFlags;
        fFlags |= 0x20000000;
        // Must come before the render parameters, which take the texture pointer when the
        // environment map mode is set.
        if (!m_pEnvMapTexture)
            m_pEnvMapTexture = RegisterGameClient(
                new ("File", 0, BALLOC_GAME) CFTextureResource(Crc(kMazeGulpoSharedPackage), "t_gulpo(envmap)"), world);
        if (!m_pEnvRenderParms && fActorResource) {
            // Passes 0 and 1 his own look, the map over it on pass 1 by his skin's alpha, as the hero wears it.
            m_pEnvRenderParms = new ("File", 0, BALLOC_GAME) CFRenderParms;
            m_pEnvRenderParms->SetRenderMode_Normal(0);
            m_pEnvRenderParms->SetRenderMode_Normal(1);
            m_pEnvRenderParms->SetRenderMode_None(2);
            m_pEnvRenderParms->SetRenderMode_EnvironmentMap(1, m_pEnvMapTexture, kMazeGulpoEnvBlend, kMazeGulpoEnvAlpha,
                                                            0, 1);
            fActorResource->SetRenderParms(m_pEnvRenderParms);
        }
    }
    if (pass == fLastFixupPassNumber) {
        if (!m_pHeadTransform && fActorResource)
            m_pHeadTransform = new ("File", 0, BALLOC_GAME) CFActorNodeTransform(fActorResource, Crc("head"), 0);
        CMode_Game* game = CMode_Game::Get();
        if (game && game->m_pStaticWorld)
            m_pFaceAttachments = CGulpoAttachmentManager::InWorld(game->m_pStaticWorld);
        // The count restarts from zero so that a repeated load refills the array from the front.
        // With four names tried at most, the index cannot pass the array's end.
        ms_numPillGlowElements = 0;
        // Missing glows leave no gaps: if the second is absent, the first, third and fourth land
        // in slots 0, 1 and 2 and the count is 3. A null world skips the search.
        for (int i = 1; i <= 4 && world; i++) {
            char name[40];
            std::snprintf(name, sizeof name, "gw_NewPillGlow_classic_%d", i);
            if (auto* glow = dynamic_cast<CFWorldNodeEffect*>(world->FindNode(name, nullptr, 1)))
                ms_pNewPillGlows[ms_numPillGlowElements++] = glow;
        }
    }
    if (!m_pPelletSound)
        m_pPelletSound = m_soundUser.CreateSound(Crc("s_ge_power_pellet_loop.wav"), Crc("s_ge_power_pellet_loop.wav"),
                                                 255, 0x4000000, 0);
}

void CPropMazeGulpo::PreShutdown(int pass)
{
    CPropCharacter::PreShutdown(pass);
    if (pass != 0)
        return;
    // Running effects end before anything is torn down, because PowerPillExpired switches the
    // glows off through the pointers cleared further down.
    if (m_powerPillTime != MAZE_TIMER_NONE)
        PowerPillExpired(1);
    if (m_powerUpTime != MAZE_TIMER_NONE)
        PowerUpExpired(m_powerUpType);
    delete m_pHeadTransform;
    // Nulled because the destructor deletes this pointer too.
    m_pHeadTransform = nullptr;
    if (m_pEnvRenderParms) {
        // The actor lets go of the parameters before they are released, so it is not left pointing
        // at them.
        if (fActorResource)
            fActorResource->SetRenderParms(nullptr);
        m_pEnvRenderParms->Release();
        m_pEnvRenderParms = nullptr;
    }
    ReleaseGameClient(m_pEnvMapTexture);
    for (CFWorldNodeEffect*& glow : ms_pNewPillGlows)
        glow = nullptr;
    ms_numPillGlowElements = 0;
}

int CPropMazeGulpo::RespawningOrDead() const
{
    const CMazeManager* manager = MazeManager();
    // The conditional operator binds more loosely than the or, so the whole test, lost or caught,
    // is what becomes 1 or 0.
    return (manager && manager->m_state == MAZESTATE_LOST) || m_caught ? 1 : 0;
}

// He is switched on and put into the grid before Spawn places him. Mode 2 is what allows the run,
// death and celebration animations elsewhere in this class. The blink time is cleared and the face
// shown because an earlier attempt may have ended in mid-blink with the parts hidden.
void CPropMazeGulpo::Initialise(int)
{
    MazeSwitch(this, 1);
    MazeIntoGrid(this);
    Spawn();
    m_animationMode = 2;
    m_blinkTime = 0.0f;
    if (m_pFaceAttachments)
        m_pFaceAttachments->SetAllAttachmentsVisible(1);
}

void CPropMazeGulpo::FaceMinusZ()
{
    MazeFaceMinusZ(this);
}

// Puts the per-life state back to its starting values. It leaves m_blinkTime alone, which lets
// Update set the blink just before respawning him and lets Initialise clear it afterwards.
void CPropMazeGulpo::Spawn()
{
    // Effects still running are ended through their own methods before the fields are overwritten
    // below; clearing the timers alone would leave the manager uninformed and the glow and loop
    // sound on.
    if (m_powerPillTime != MAZE_TIMER_NONE)
        PowerPillExpired(1);
    if (m_powerUpType != MAZEPOWERUP_NONE)
        PowerUpExpired(m_powerUpType);
    m_caught = m_moving = m_blocked = m_turning = m_turnCompleted = m_reversing = m_mirrorFrame = m_chomping = 0;
    m_direction = m_secondRequest = m_previousDirection = MAZEDIR_NONE;
    // With the input hold set below, this request stands until the first arrival in CheckMovement,
    // so the stick cannot change how he sets off.
    m_requestedDirection = MAZEDIR_NEGX;
    m_inputHold = 1;
    m_speedType = MAZEGULPO_NORMAL;
    m_requestKeepCount = MAZE_GULPO_TILES_BEFORE_REQUEST_CLEARED;
    m_dashTime = m_powerPillTime = m_powerUpTime = MAZE_TIMER_NONE;
    m_celebrating = 0;
    m_powerUpType = MAZEPOWERUP_NONE;
    m_turnFraction = 0.0f;
    if (CMazeManager* manager = MazeManager()) {
        // Previous and target tile start equal, so he begins with no step under way.
        m_tile[0] = m_previousTile[0] = manager->m_startTile[0];
        m_tile[1] = m_previousTile[1] = manager->m_startTile[1];
        MazePlace(this, manager->m_startPoint);
        std::memcpy(m_mirrorPosition, manager->m_startPoint, sizeof m_mirrorPosition);
    }
    FaceMinusZ();
    MazeTeleport(this);
    if (m_pFaceAttachments) {
        m_pFaceAttachments->SetMouthShape(kMouthClosed);
        m_pFaceAttachments->SetEyeShapes(kEyesOpen);
    }
    if (auto* tree = dynamic_cast<CAnimTreeActorResource*>(fActorResource))
        tree->SetDefaultAnim(Crc("breathe"), 0, 0.2f);
}

void CPropMazeGulpo::Update()
{
    CMazeManager* manager = MazeManagerWithGrid();
    if (!manager || manager->m_pMazeGulpo != this) {
        // Another hero (or no maze): only the base update.
        if (MazeManager() && MazeManager()->m_pMazeGulpo && MazeManager()->m_pMazeGulpo != this)
            MazeSwitch(this, 0);
        CPropCharacter::Update();
        return;
    }
    if (CGameMode_World* level = LevelWorld(); level && fLightingRig)
        level->GetMostInfluentialLights(this, fLightingRig, fRoom ? 0xFFFFFFFF : 0, nullptr);
    if (manager->m_state == MAZESTATE_ACTIVE) {
        UpdateSpeedAndTimers();
        // A caught hero neither reads input nor moves until his animation has finished, then
        // respawns blinking. Death called with 0 leaves m_caught clear, so it does not lead here.
        if (m_caught) {
            if (!fActorResource || !fActorResource->IsAnimPlaying()) {
                m_blinkTime = kBlinkAfterRespawn;
                Spawn();
            }
        } else {
            if (IsLocal()) {
                // The hold stops new requests being read but not movement, and CheckMovement lifts
                // it at the first arrival.
                if (!m_inputHold)
                    EvaluateInput();
                CheckMovement();
                UpdateMovement();
            }
            if (m_moving && m_animationMode == 2)
                if (auto* tree = dynamic_cast<CAnimTreeActorResource*>(fActorResource))
                    tree->SetDefaultAnim(Crc("run"), 0, 0.2f);
            if (m_chomping)
                UpdateChomp();
            // Roughly one update in 400 starts a blink, about every 6.7 seconds at 60 updates a
            // second. The random number is drawn first, so the draw happens whether or not there
            // is a face to blink.
            if (MazeRand() % 400 == 0 && m_pFaceAttachments && m_pFaceAttachments->BlinkState() == kEyesOpen)
                m_pFaceAttachments->Blink();
        }
    }
    UpdateEnvironmentMap();
    CPropCharacter::Update();
    // Done after the base update so the twin matches where the hero ended up. With the start at X
    // 700 and the hero at 850, the twin is at 2 * 700 - 850 = 550; the other coordinates are
    // copied.
    if (m_powerUpType == MAZEPOWERUP_MIRROR && fTransform) {
        std::memcpy(m_mirrorPosition, fTransform->fPosition, sizeof m_mirrorPosition);
        m_mirrorPosition[0] = 2.0f * manager->m_startPoint[0] - fTransform->fPosition[0];
    }
    // Outside the Active test, so a celebration can finish in any maze state. The head's
    // animation, not the body's, decides when it is over.
    if (m_celebrating && m_pFaceAttachments && m_pFaceAttachments->m_pParts[0]) {
        CFActorResource* head = m_pFaceAttachments->m_pParts[0]->fActorResource;
        if (!head || !head->IsAnimPlaying())
            StopCelebrating();
    }
}

void CPropMazeGulpo::UpdateSpeedAndTimers()
{
    const float dt = CFSystem::deltaT60ths;
    m_speedType = MAZEGULPO_NORMAL;
    if (m_powerPillTime > 0.0f) {
        m_speedType = MAZEGULPO_POWERPILL;
        m_powerPillTime -= dt;
    } else if (m_powerPillTime != MAZE_TIMER_NONE) {
        if (fTransform)
            m_soundUser.PlaySoundPositional(Crc("s_ge_power_pellet_end.wav"), fTransform->fPosition, 50.0f, 5000.0f,
                                            255, 0xC0000000);
        PowerPillExpired(1);
    }
    if (m_powerUpTime > 0.0f) {
        if (m_powerUpType == MAZEPOWERUP_SPEED)
            m_speedType = MAZEGULPO_SPEEDPOWERUP;
        m_powerUpTime -= dt;
    } else if (m_powerUpTime != MAZE_TIMER_NONE) {
        PowerUpExpired(m_powerUpType);
    }
    if (m_dashTime > 0.0f) {
        m_speedType = MAZEGULPO_DASHING;
        m_dashTime -= dt;
    } else if (m_dashTime != MAZE_TIMER_NONE) {
        m_dashTime = MAZE_TIMER_NONE;
    }
    if (m_blinkTime > 0.0f) {
        m_blinkTime -= dt;
        // Visibility flips on each update, which makes the flicker; the face parts are separate
        // props and have to be switched along with him.
        const bool hidden = !(fFlags & FWORLDNODE_SHOWN);
        ShowNode(hidden ? 1 : 0);
        if (m_pFaceAttachments)
            m_pFaceAttachments->SetAllAttachmentsVisible(hidden ? 1 : 0);
        if (m_blinkTime < 0.0f) {
            m_blinkTime = 0.0f;
            ShowNode(1);
            if (m_pFaceAttachments)
                m_pFaceAttachments->SetAllAttachmentsVisible(1);
        }
    }
}

// Turns the stick into a preferred and a second direction, so that holding a diagonal lets him
// take whichever way is open. With x 0.9 and y 0.4 the requests are +X then -Z; with x 0.25 and y
// 0.8, x falls in the dead zone and -Z stands alone. Equal axes favour y.
void CPropMazeGulpo::EvaluateInput()
{
    // Only reading stops here: he keeps moving, and a request already made can still be accepted.
    if (StatusScreenActive())
        return;
    float x = StickAxis(CONTROLLERCHANNEL_STICK1X, m_stick[0]);
    float y = StickAxis(CONTROLLERCHANNEL_STICK1Y, m_stick[1]);
    if (std::fabs(x) < kMazeStickDeadZone)
        x = 0.0f;
    if (std::fabs(y) < kMazeStickDeadZone)
        y = 0.0f;
    // A released stick leaves earlier requests standing, so a tap before a corner still counts
    // when he gets there.
    if (x == 0.0f && y == 0.0f)
        return;
    m_requestKeepCount = MAZE_GULPO_TILES_BEFORE_REQUEST_CLEARED;
    const int xDir = x > 0.0f ? MAZEDIR_POSX : x < 0.0f ? MAZEDIR_NEGX : MAZEDIR_NONE;
    // Pushing the stick up, a positive y, asks for -Z.
    const int yDir = y > 0.0f ? MAZEDIR_NEGZ : y < 0.0f ? MAZEDIR_POSZ : MAZEDIR_NONE;
    if (std::fabs(x) > std::fabs(y)) {
        m_requestedDirection = xDir;
        m_secondRequest = yDir;
    } else {
        m_requestedDirection = yDir;
        m_secondRequest = xDir;
    }
    if (m_secondRequest != MAZEDIR_NONE && CMazeManager::DirectionsParallel(m_requestedDirection, m_secondRequest))
        m_secondRequest = MAZEDIR_NONE;
}

// Asks about leaving m_tile, the tile he is heading for, so a turn is judged at the coming
// junction and not at his present position.
bool CPropMazeGulpo::CanLeave(int dir) const
{
    const CMazeManager* manager = MazeManager();
    return dir != MAZEDIR_NONE && manager && manager->MovementAllowed(m_tile[0], m_tile[1], dir, 0, 0, 0, 0);
}

// Decides where he goes next, without moving him. On arrival the target becomes the next tile in
// m_direction; then the requests are tried from that new target. An accepted request replaces
// m_direction at once, though he acts on it only when he arrives. For example, heading +X for tile
// (6,5) with -Z accepted, he carries on to (6,5), and on arrival the target becomes its neighbour
// in -Z.
void CPropMazeGulpo::CheckMovement()
{
    CMazeManager* manager = MazeManagerWithGrid();
    if (!manager || !fTransform)
        return;
    if (m_requestedDirection == MAZEDIR_NONE && m_secondRequest == MAZEDIR_NONE && m_direction == MAZEDIR_NONE)
        return;
    bool arrived = false;
    // Once blocked, no further tile is taken, which keeps the target on the last open tile until a
    // request is accepted.
    if (!m_blocked) {
        const float size = manager->GetMazeTileSize();
        // A reversal counts as arrival straight away, so the next step leads back to the tile he
        // came from. A pending turn counts from half a tile out, 25 units on a 50-unit tile, which
        // lets him start the corner early; otherwise he must be within 5 units.
        arrived = m_reversing ||
                  (m_turning && manager->ReachedDistanceFromTile(fTransform->fPosition, m_tile[0], m_tile[1], size * 0.5f)) ||
                  manager->ReachedDistanceFromTile(fTransform->fPosition, m_tile[0], m_tile[1],
                                                   MAZE_GULPO_DISTANCE_BEFORE_ON_TILE);
        if (arrived) {
            m_reversing = m_turnCompleted = 0;
            // A turn asked for on the way becomes a completed one here, and UpdateMovement hands
            // that flag to MazeMoveGoal with the fraction restarted from zero.
            if (m_turning) {
                m_turnCompleted = 1;
                m_turning = 0;
                m_turnFraction = 0.0f;
            }
            m_previousTile[0] = m_tile[0];
            m_previousTile[1] = m_tile[1];
            m_previousDirection = m_direction;
            m_inputHold = 0;
            // Must follow the copy into m_previousTile, since it overwrites the tile he has just
            // reached.
            MazeStep(&m_tile[0], &m_tile[1], m_direction);
        }
    }
    int accepted = MAZEDIR_NONE;
    // The preferred direction wins when both are open.
    if (CanLeave(m_requestedDirection))
        accepted = m_requestedDirection;
    else if (CanLeave(m_secondRequest))
        accepted = m_secondRequest;
    if (accepted != MAZEDIR_NONE) {
        m_blocked = 0;
        bool keepDirection = false;
        if (m_direction != MAZEDIR_NONE) {
            if (!CMazeManager::DirectionsParallel(m_direction, accepted))
                m_turning = 1;
            else if (CMazeManager::DirectionsOpposite(m_direction, accepted)) {
                // A dash is not reversed at once: he keeps his heading while the dash time drains
                // faster. At 60 updates a second a full 60 loses 1 in the timers and 10 here, so
                // it is gone in six updates; after that the opposite direction is accepted
                // normally. The requests are cleared below each time, so the stick must be held
                // throughout.
                if (m_speedType == MAZEGULPO_DASHING) {
                    m_dashTime -= MAZE_GULPO_DASHSTRIP_SLOW_DOWN * CFSystem::deltaT60ths;
                    keepDirection = true;
                } else {
                    m_reversing = 1;
                }
            }
        }
        if (!keepDirection)
            m_direction = accepted;
        m_requestedDirection = m_secondRequest = MAZEDIR_NONE;
        m_requestKeepCount = MAZE_GULPO_TILES_BEFORE_REQUEST_CLEARED;
        Running();
    } else {
        // Requests that fit neither the old target nor the new one are dropped on arrival: the
        // count goes from 1 to 0. A held stick renews both the request and the count on the next
        // update, so in practice this forgets taps.
        if (arrived) {
            m_requestKeepCount--;
            if (manager->GetMazeTileSize() != kStandardTileSize || m_requestKeepCount <= 0)
                m_requestedDirection = m_secondRequest = MAZEDIR_NONE;
        }
        // The wall lies beyond the target tile, so he is marked blocked while still on his way and
        // walks on to the centre before UpdateMovement stops him.
        if (!m_blocked && !CanLeave(m_direction))
            m_blocked = 1;
    }
    if (!m_moving)
        m_dashTime = MAZE_TIMER_NONE;
}

// Moves him towards the goal worked out from the previous and target tiles, at the speed
// UpdateSpeedAndTimers chose.
void CPropMazeGulpo::UpdateMovement()
{
    CMazeManager* manager = MazeManagerWithGrid();
    if (!manager || !fTransform)
        return;
    if (!m_moving) {
        // A tunnel end is crossed from a standstill: he is stopped there as at a wall, and a later
        // update finds him still on the tunnel tile and moves him across.
        if (manager->GetMazeTileType(m_tile[0], m_tile[1]) == MAZETILE_TUNNELEND && IsLocal())
            TeleportToOtherSide();
        return;
    }
    const float dt = CFSystem::deltaTSeconds;
    const float speed = ms_speeds[m_speedType];
    float goal[4];
    MazeMoveGoal(this, m_tile, m_previousTile, m_turnCompleted, &m_turnFraction, speed, dt, goal);
    const float before[2] = {fTransform->fPosition[0], fTransform->fPosition[2]};
    const bool reached = MazeStepTowards(this, goal, speed * dt, MAZE_GULPO_TURN_SPEED * dt);
    // Reaching the goal is not enough to stop him; he stops only when the way ahead was also found
    // closed.
    if (reached && m_blocked)
        BecomeStationary();
    // Requires real movement in X or Z, so standing against something does not use up a dash
    // strip.
    const bool stepped = std::fabs(fTransform->fPosition[0] - before[0]) > 1e-6f ||
                         std::fabs(fTransform->fPosition[2] - before[1]) > 1e-6f;
    if (stepped && CheckForDashStrip())
        m_dashTime = MAZE_GULPO_DASHSTRIP_DASH_TIME;
}

// Leaves m_blocked set, so CheckMovement takes no new tile while he stands; an accepted request
// clears it and starts him again.
void CPropMazeGulpo::BecomeStationary()
{
    m_direction = MAZEDIR_NONE;
    m_moving = 0;
    if (auto* tree = dynamic_cast<CAnimTreeActorResource*>(fActorResource))
        tree->SetDefaultAnim(Crc("breathe"), 0, 0.2f);
}

// Looks at the target tile, so the strip fires as he heads onto it. A match also disables the
// strip, so call this only when the dash will really be started.
int CPropMazeGulpo::CheckForDashStrip()
{
    CMazeManager* manager = MazeManager();
    if (!manager || manager->GetMazeTileDashStripDisabled(m_tile[0], m_tile[1]))
        return 0;
    const int type = manager->GetMazeTileType(m_tile[0], m_tile[1]);
    const bool forDirection = (type == MAZETILE_DASH_POSZ && m_direction == MAZEDIR_POSZ) ||
                              (type == MAZETILE_DASH_NEGZ && m_direction == MAZEDIR_NEGZ) ||
                              (type == MAZETILE_DASH_NEGX && m_direction == MAZEDIR_NEGX) ||
                              (type == MAZETILE_DASH_POSX && m_direction == MAZEDIR_POSX);
    if (!forDirection)
        return 0;
    manager->SetMazeTileDashStripDisabled(m_tile[0], m_tile[1], 1);
    return 1;
}

// Wraps the tile to the opposite edge and keeps him heading the same way. In a maze 28 tiles wide,
// tile 0 becomes 27 with direction -X, which leads inward from that side. X edges are tested
// before Z edges, so a corner tile wraps in X; a tile on no edge is left alone.
void CPropMazeGulpo::TeleportToOtherSide()
{
    CMazeManager* manager = MazeManager();
    if (!manager)
        return;
    const int width = manager->GetMazeMaxTilesX();
    const int height = manager->GetMazeMaxTilesZ();
    int dir;
    if (m_tile[0] == 0) {
        m_tile[0] = width - 1;
        dir = MAZEDIR_NEGX;
    } else if (m_tile[0] == width - 1) {
        m_tile[0] = 0;
        dir = MAZEDIR_POSX;
    } else if (m_tile[1] == 0) {
        m_tile[1] = height - 1;
        dir = MAZEDIR_NEGZ;
    } else if (m_tile[1] == height - 1) {
        m_tile[1] = 0;
        dir = MAZEDIR_POSZ;
    } else {
        return;
    }
    m_direction = m_requestedDirection = dir;
    // Both tiles are set to the far side so that the goal is not worked out across the whole maze.
    m_previousTile[0] = m_tile[0];
    m_previousTile[1] = m_tile[1];
    float position[4];
    manager->GetMazeTilePosition(position, m_tile[0], m_tile[1]);
    MazePlace(this, position);
    m_moving = 1;
    m_blocked = 0;
}

// Plays the named animation on the separate head prop and on the eye nodes of his own actor.
// Without a head the eyes still play. The final 2 is the number of names in kFaceNodes and must
// change with it.
void CPropMazeGulpo::PlayFaceAnimation(const char* name, float speed)
{
    CPropAttachment* head = m_pFaceAttachments ? m_pFaceAttachments->m_pParts[0] : nullptr;
    if (head)
        m_pFaceAttachments->HeadMorphsFollowAnimation(true);
    if (auto* actor = head ? dynamic_cast<CFAnimatingActorResource*>(head->fActorResource) : nullptr)
        actor->PlayAnim(Crc(name), FANIMLOOP_ONCE, 0, 0.0f, speed, 0.0f, nullptr);
    if (auto* tree = dynamic_cast<CAnimTreeActorResource*>(fActorResource))
        tree->PlayOnFace(&m_pFaceAnimNode, Crc(name), kFaceNodes, 2);
}

void CPropMazeGulpo::StopFaceAnimation()
{
    CAnimTreeActorResource::StopFace(fActorResource, &m_pFaceAnimNode);
    if (m_pFaceAttachments && m_pFaceAttachments->m_pParts[0])
        m_pFaceAttachments->RestHeadMorphs();
}

void CPropMazeGulpo::Chomp()
{
    // Eating again during a chomp does not restart it; the animation already playing runs to its
    // end.
    if (m_chomping)
        return;
    if (m_pFaceAttachments)
        m_pFaceAttachments->SetMouthShape(kMouthChomp);
    m_chomping = 1;
    PlayFaceAnimation("chomp", MAZE_GULPO_CHOMP_SPEED);
}

void CPropMazeGulpo::UpdateChomp()
{
    CPropAttachment* head = m_pFaceAttachments ? m_pFaceAttachments->m_pParts[0] : nullptr;
    // With no head to play the animation, the chomp ends at the next check instead of staying on
    // for good.
    if (m_chomping && (!head || !head->fActorResource || !head->fActorResource->IsAnimPlaying()))
        StopChomp();
}

void CPropMazeGulpo::StopChomp()
{
    m_chomping = 0;
    StopFaceAnimation();
    // While he runs the mouth shape is left as Chomp set it. Death and Celebrate clear m_moving
    // before StopChomp, so in those cases the mouth does close here.
    if (!m_moving && m_pFaceAttachments)
        m_pFaceAttachments->SetMouthShape(kMouthClosed);
}

// A second pill first ends the one in progress, which resets the chain and sets the zoom to 0; the
// new timer and zoom are set after that so they are not undone. Time does not add up: it restarts
// at ten seconds.
void CPropMazeGulpo::EatPowerPill()
{
    if (m_powerPillTime != MAZE_TIMER_NONE)
        PowerPillExpired(1);
    m_powerPillTime = kPowerTime;
    ZoomCamera(MAZE_GULPO_POWER_PILL_ZOOM);
    for (int i = 0; i < ms_numPillGlowElements; i++)
        if (CFWorldNodeEffect* glow = ms_pNewPillGlows[i]) {
            // The glow is brought into his sector and room before being attached and switched on,
            // since he may have moved since the last pill. Attachment is skipped when it already
            // hangs on him.
            if (glow->fSector != fSector || glow->fRoom != fRoom)
                MoveObjectToSector(glow, fSector, fRoom, nullptr);
            if (glow->fAttachedTo != this) {
                glow->MakeAttachment(this, Crc("head"), 0x80000000);
                glow->ReattachNode(this, nullptr);
            }
            glow->SwitchOn();
        }
    if (m_pPelletSound)
        m_soundUser.PlaySound(Crc("s_ge_power_pellet_loop.wav"), 0, 0);
}

// Also called from Death and Celebrate when no pill is running, so everything here has to tolerate
// an idle state.
void CPropMazeGulpo::PowerPillExpired(int resetChain)
{
    if (CMazeManager* manager = MazeManager())
        manager->PowerPillExpired(resetChain);
    m_powerPillTime = MAZE_TIMER_NONE;
    ZoomCamera(0.0f);
    for (int i = 0; i < ms_numPillGlowElements; i++)
        if (ms_pNewPillGlows[i])
            ms_pNewPillGlows[i]->SwitchOff();
    m_soundUser.StopSound(Crc("s_ge_power_pellet_loop.wav"));
}

// One power-up at a time: the old one is ended, and the manager told, before the new type replaces
// it.
void CPropMazeGulpo::EatPowerUp(int type)
{
    if (m_powerUpType != MAZEPOWERUP_NONE)
        PowerUpExpired(m_powerUpType);
    m_powerUpType = type;
    m_powerUpTime = kPowerTime;
}

void CPropMazeGulpo::PowerUpExpired(int type)
{
    // The manager is told before the fields are cleared. The type can be MAZEPOWERUP_NONE, since
    // Death and Celebrate call this whether or not one is running.
    if (CMazeManager* manager = MazeManager())
        manager->PowerUpExpired(type);
    m_powerUpType = MAZEPOWERUP_NONE;
    m_powerUpTime = MAZE_TIMER_NONE;
}

// Movement flags are cleared before StopChomp, which closes the mouth of a hero who is not moving;
// the dead mouth and eyes are set afterwards so they are not overwritten.
void CPropMazeGulpo::Death(int caught)
{
    m_reversing = m_moving = m_blocked = m_turning = m_turnCompleted = 0;
    m_caught = caught;
    StopChomp();
    PowerPillExpired(1);
    PowerUpExpired(m_powerUpType);
    if (fTransform)
        m_soundUser.PlaySoundPositional(Crc("s_ge_gulpo_die.wav"), fTransform->fPosition, 50.0f, 5000.0f, 255,
                                        0xC0000000);
    if (m_pFaceAttachments) {
        m_pFaceAttachments->SetEyeShapes(kEyesDead);
        m_pFaceAttachments->SetMouthShape(kMouthDead);
    }
    if (auto* tree = dynamic_cast<CAnimTreeActorResource*>(fActorResource); tree && m_animationMode == 2) {
        // The default animation is cleared so that breathing or running does not take over when
        // death ends. Update waits for the actor to stop playing before it respawns him, and Spawn
        // sets the breathing default again.
        tree->ClearDefaultAnim(1, 0.3f);
        tree->PlayAnim(Crc("death"), 0, 0, 0.12f, 1.0f, 0.3f);
    }
}

// The chomp is stopped before the celebration starts on the face, because stopping it also removes
// the face node both animations use.
void CPropMazeGulpo::Celebrate()
{
    m_celebrating = 1;
    m_moving = 0;
    StopChomp();
    PowerPillExpired(1);
    PowerUpExpired(m_powerUpType);
    FaceMinusZ();
    if (auto* tree = dynamic_cast<CAnimTreeActorResource*>(fActorResource); tree && m_animationMode == 2) {
        tree->ClearDefaultAnim(1, 0.3f);
        tree->PlayAnim(Crc("celebration"), 0, 0, 0.12f, 1.0f, 0.3f);
    }
    PlayFaceAnimation("celebration", 1.0f);
}

void CPropMazeGulpo::StopCelebrating()
{
    m_celebrating = 0;
    StopFaceAnimation();
    if (m_pFaceAttachments)
        m_pFaceAttachments->SetMouthShape(kMouthClosed);
}

// Rebuilt each update and kept in m_envMatrix; LitByOwnRig copies it out when he is drawn.
void CPropMazeGulpo::UpdateEnvironmentMap()
{
    const auto* tree = dynamic_cast<const CAnimTreeActorResource*>(fActorResource);
    if (!tree || !tree->m_specularLighting || !fTransform)
        return;
    // A quarter of the direction from him to the camera, in the view's frame, is added to every normal; the
    // sum is scaled about the map's middle.
    const _TBViewInfo& view = bViewInfo;
    float toCamera[4] = {view.position[0] - fTransform->fPosition[0], view.position[1] - fTransform->fPosition[1],
                         view.position[2] - fTransform->fPosition[2], 0.0f};
    // If the camera stands exactly on him the vector has no length and is left at zero, giving no
    // shift.
    if (bmVectorLen(toCamera) > 0.0f)
        bmVectorNorm(toCamera, toCamera);
    float shift[4];
    bmMatMultiply33Vector2(shift, view.viewMatrix, toCamera);
    std::memset(m_envMatrix, 0, sizeof m_envMatrix);
    m_envMatrix[0][0] = kMazeGulpoEnvScale;
    m_envMatrix[1][1] = -kMazeGulpoEnvScale;
    // A shift of 1 moves the centre from 0.5 to 0.5 + 0.28 * 0.25 = 0.57. Added to a normal's
    // component of 1, the furthest reach is 0.5 + 0.28 * 1.25 = 0.85, so the coordinates stay
    // within the map. The second axis is the same with its sign flipped.
    m_envMatrix[3][0] = 0.5f + kMazeGulpoEnvScale * kMazeGulpoEnvCameraWeight * shift[0];
    m_envMatrix[3][1] = 0.5f - kMazeGulpoEnvScale * kMazeGulpoEnvCameraWeight * shift[1];
    m_envMatrix[3][2] = 1.0f;
    m_envMatrix[3][3] = 1.0f;
}

// Calls come in pairs around a draw. The environment matrix is a global, so it is written right
// before drawing and is not put back afterwards; the lighting is.
void CPropMazeGulpo::LitByOwnRig(bool on)
{
    if (on)
        std::memcpy(bEnvTextureMatrix, m_envMatrix, sizeof bEnvTextureMatrix);
    if (CGameMode_World* level = LevelWorld(); level && fLightingRig)
        level->LightPropWithItsRig(fLightingRig, m_yellowLights, on);
}

void CPropMazeGulpo::Render_Midground(TFRoomViewInfo* view)
{
    LitByOwnRig(true);
    CPropCharacter::Render_Midground(view);
    // The flag flips on each midground draw under the mirror power-up, so the twin appears in
    // every second one and flickers. Without that power-up the flag is not touched.
    if (m_powerUpType == MAZEPOWERUP_MIRROR && (m_mirrorFrame ^= 1))
        Render_MidgroundMirror(view, m_pFaceAttachments ? m_pFaceAttachments->m_pParts[0] : nullptr);
    LitByOwnRig(false);
}

void CPropMazeGulpo::Render_Foreground(TFRoomViewInfo* view)
{
    LitByOwnRig(true);
    CPropCharacter::Render_Foreground(view);
    LitByOwnRig(false);
}

// Draws the twin by moving the hero's own transform, rendering, and putting it back. It calls the
// base class's render directly, since his own would come back into this method.
void CPropMazeGulpo::Render_MidgroundMirror(TFRoomViewInfo* view, CPropAttachment*)
{
    if (!fTransform)
        return;
    float position[4], orientation[4];
    std::memcpy(position, fTransform->fPosition, sizeof position);
    std::memcpy(orientation, fTransform->fOrientation, sizeof orientation);
    // The facing direction with X negated: the quaternion's Y and Z parts change sign.
    std::memcpy(fTransform->fPosition, m_mirrorPosition, sizeof position);
    // A turn of 30 degrees about Y, with Y part sin 15, becomes -sin 15, a turn of -30 degrees. X
    // and W stay as they are.
    fTransform->fOrientation[1] = -orientation[1];
    fTransform->fOrientation[2] = -orientation[2];
    MazeTeleport(this);
    RepositionActor(fActorResource);
    CPropCharacter::Render_Midground(view);
    // The saved transform goes back and the actor is marked again; otherwise later draws would
    // show him at the twin's place.
    std::memcpy(fTransform->fPosition, position, sizeof position);
    std::memcpy(fTransform->fOrientation, orientation, sizeof orientation);
    MazeTeleport(this);
    RepositionActor(fActorResource);
    // The face's parts, reflected about the start's X as the hero is.
    const CMazeManager* manager = MazeManager();
    if (!m_pFaceAttachments || !manager)
        return;
    const float mirrorX = 2.0f * manager->m_startPoint[0];
    for (CPropAttachment* part : m_pFaceAttachments->m_pParts) {
        // Parts that are hidden, as in the off half of a respawn blink, are skipped for the twin
        // too.
        CFTransform* t = part && (part->fFlags & FWORLDNODE_SHOWN) ? part->fTransform : nullptr;
        if (!t)
            continue;
        float partAt[4], partTurn[4];
        std::memcpy(partAt, t->fPosition, sizeof partAt);
        std::memcpy(partTurn, t->fOrientation, sizeof partTurn);
        t->fPosition[0] = mirrorX - partAt[0];
        t->fOrientation[1] = -partTurn[1];
        t->fOrientation[2] = -partTurn[2];
        RepositionActor(part->fActorResource);
        part->Render_Midground(view);
        std::memcpy(t->fPosition, partAt, sizeof partAt);
        std::memcpy(t->fOrientation, partTurn, sizeof partTurn);
        RepositionActor(part->fActorResource);
    }
}

void CPropMazeGulpo::RepositionActor(CFActorResource* actor)
{
    // An actor takes its matrix from its transform once a frame: a second placement in the frame asks again.
    if (actor)
        actor->fActorFlags = (actor->fActorFlags | FACTOR_POSITIONDIRTY) & ~FACTOR_POSITIONPREPARED;
}

CFWorldNode* NodeFactory_CPropMazeGulpo() { return new ("File", 0, BALLOC_GAME) CPropMazeGulpo; }
