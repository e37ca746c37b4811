/*
 * Steers one ghost through the tile maze and draws it. While the maze manager is active, each
 * update checks for contact with the hero, advances the state machine and attack phase, then picks
 * a speed, a target tile, a direction and a movement, in that order. Those steps communicate
 * through members: m_state selects the rules, m_targetTile guides the choice of direction, and
 * m_tile is the tile being walked to. Pills, power-ups and collisions alter the state and flags
 * between those steps. The release queue, attack clock and flee random index live in the manager
 * and are shared by the ghosts.
 */
#include "MiniGames/CPropMazeGhost.h"

#include <cmath>
#include <cstring>

#include "Effects/CEffectManager.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Props/CActorResource.h"
#include "GameSchema/fEntityClasses.h"
#include "MiniGames/CMazeCellArray.h"
#include "MiniGames/CMazeManager.h"
#include "MiniGames/CPropMazeGulpo.h"
#include "MiniGames/MazeActors.h"
#include "Props/CCollectiblesManager.h"
#include "bActor/bActorShader.h"
#include "bDisplay/bRenderState.h"
#include "bDisplay/bTexture.h"
#include "bDisplay/bView.h"
#include "bKernel/bResource.h"
#include "bKernel/bString.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsScalar.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFActorResource.h"
#include "feCore/CFRenderParms.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldNodeEffect.h"
#include "frRuntime/CFWorldNodeProp.h"

const float MAZE_GHOST_ALPHA = 0.75f;
// A confined ghost starts fading once it is closer than this to its goal tile.
const float MAZE_GHOST_CONFINE_FADE_DIST = 250.0f;
// Indexed by m_attackPhase. Even entries start an attack and odd ones a rest: attack at 7.3, rest
// at 27.3, attack at 34.3, and so on until the attack at 84.3. Phase 7 then reads -1, which stops
// the phase from advancing, so the index stays inside the table.
const float s_ghostAttackTiming[8] = {7.3f, 27.3f, 34.3f, 54.3f, 59.3f, 79.3f, 84.3f, -1.0f};
// Indexed by EMazeGhostSpeedType, in world units per second, since UpdateMovement multiplies by
// deltaTSeconds. A normal ghost at 300 covers 5 units in a sixtieth of a second.
const float CPropMazeGhost::ms_speeds[7] = {300.0f, 150.0f, 350.0f, 400.0f, 250.0f, 150.0f, 700.0f};
// Entries 0 to 3 are the normal frames by ghost type. Entries 4 and 5 are the two that
// SwitchColour alternates between while the ghost flees.
const int32_t CPropMazeGhost::ms_textureFrames[7] = {1, 0, 3, 2, 4, 5, 5};

namespace {

constexpr float kOnTile = 5.0f;
constexpr float kTurnSpeed = 15.0f;
// This and the three times below are compared with sums of deltaT60ths, so they count sixtieths of
// a second: 465 is 7.75 seconds before the first colour change, 15 a quarter second between
// flashes, 240 a daze of 4 seconds.
constexpr float kFleeColourTime = 465.0f;
constexpr float kFlashTime = 15.0f;
constexpr float kDazeTime = 240.0f;
constexpr float kEyesRouteTime = 320.0f;
constexpr float kCatchDistance = 50.0f;
// Equals pi / 12, a turn of 15 degrees, applied once per DazedSpin call.
constexpr float kDazeSpin = 0.2617994f;
// Starting value for the search for the lowest score. It is 4096 squared minus 1, so a target
// would have to be 4096 tiles away before a real score failed to beat it.
constexpr int kNoScore = 16777215;

// Left squared because callers only compare distances, which needs no root and stays in integers.
int SquaredTileDistance(int ax, int az, int bx, int bz)
{
    return (ax - bx) * (ax - bx) + (az - bz) * (az - bz);
}

// Accepts a null prop or one without an actor, so callers can pass the attachments unchecked. The
// pass flags are refreshed after the new alpha is stored.
void SetOpacityOf(CFWorldNodeProp* prop, float opacity)
{
    if (prop && prop->fActorResource) {
        prop->fActorResource->fAlpha = opacity;
        prop->fActorResource->RefreshRenderPassFlags();
    }
}

}   // namespace

CPropMazeGhost::CPropMazeGhost()
{
    fFlags |= 0x8000000;
    bdSetRenderStateBlockState(&m_renderStateBlock, BDRENDERSTATE_CULL, 1, 0);
}

CPropMazeGhost::~CPropMazeGhost()
{
    if (m_pRenderParms)
        m_pRenderParms->Release();
}

CFActorResource* CPropMazeGhost::CreateActorResource(unsigned int packageCrc, char* name)
{
    fAnimationCount = 11;
    return new ("File", 0, BALLOC_GAME) CActorResource(packageCrc, name, 0, 0x28040020);
}

// The result indexes the manager's start tiles and ms_textureFrames, so a missing class or an
// index above 3 falls back to 0.
int CPropMazeGhost::GhostType() const
{
    const auto* ec = dynamic_cast<const CECMazeGhost*>(fEntityClass);
    return ec && ec->fGhostIndex <= 3 ? int(ec->fGhostIndex) : 0;
}

// Without a class the threshold is 0, which lets the ghost out as soon as its turn in the release
// queue comes.
int CPropMazeGhost::ReleaseThreshold() const
{
    const auto* ec = dynamic_cast<const CECMazeGhost*>(fEntityClass);
    return ec ? ec->fReleaseCount : 0;
}

// The first pass only creates the render parameters, and the null check keeps a repeat from
// allocating a second set; the destructor releases them. Other passes look up the two face props.
// A class without them, or with nodes of another type, leaves null pointers, which the users of
// these members test for.
void CPropMazeGhost::PostLoadFixup(CFMode_World* world, int pass)
{
    CPropCharacter::PostLoadFixup(world, pass);
    if (pass == fFirstFixupPassNumber) {
        if (!m_pRenderParms)
            m_pRenderParms = new ("File", 0, BALLOC_GAME) CFRenderParms;
        return;
    }
    fFlags |= 0x20000000;
    const auto* ec = dynamic_cast<const CECMazeGhost*>(fEntityClass);
    m_pEyesAttachment = ec ? dynamic_cast<CFWorldNodeProp*>(ec->fNormalLook.node) : nullptr;
    m_pFrightenedAttachment = ec ? dynamic_cast<CFWorldNodeProp*>(ec->fFrightenedLook.node) : nullptr;
    for (CFWorldNodeProp* attachment : {m_pEyesAttachment, m_pFrightenedAttachment})
        if (attachment)
            attachment->fFlags |= 0x20000000;
}

void CPropMazeGhost::PreShutdown(int pass)
{
    CPropCharacter::PreShutdown(pass);
    // The pointer is only forgotten here, without SwitchOff, so a StopGlow after this does
    // nothing.
    if (pass == 0)
        m_pGlow = nullptr;
}

void CPropMazeGhost::SetBodyOpacity(float opacity)
{
    SetOpacityOf(this, opacity);
}

void CPropMazeGhost::SetAttachmentsOpacity(float opacity)
{
    SetOpacityOf(m_pEyesAttachment, opacity);
    SetOpacityOf(m_pFrightenedAttachment, opacity);
}

void CPropMazeGhost::ShowFrightened(int on)
{
    if (m_pEyesAttachment)
        m_pEyesAttachment->ShowNode(on ? 0 : 1);
    if (m_pFrightenedAttachment)
        m_pFrightenedAttachment->ShowNode(on);
}

// m_tile is the tile the ghost is heading for, so this turns true at the end of a step, which is
// when a new direction may be chosen.
bool CPropMazeGhost::NearTileCentre() const
{
    const CMazeManager* manager = MazeManager();
    return manager && fTransform && manager->ReachedDistanceFromTile(fTransform->fPosition, m_tile[0], m_tile[1], kOnTile);
}

// Puts the ghost back to its starting condition. Type 0 starts resting with a direction already
// set, so it moves off at once, while the others wait in HOME with no direction until
// UpdateServerGhost releases them. Current, previous and target tile all start equal, so no step
// is under way.
void CPropMazeGhost::Initialise(int)
{
    CMazeManager* manager = MazeManager();
    m_turning = m_turnCompleted = 0;
    MazeSwitch(this, 1);
    m_controller = -1;
    MazeIntoGrid(this);
    m_requestKeepCount = 1;
    m_speedType = MAZEGHOSTSPEED_NORMAL;
    m_playerBlocked = 0;
    const int type = GhostType();
    if (manager) {
        m_tile[0] = m_previousTile[0] = m_targetTile[0] = manager->m_ghostStartTiles[type][0];
        m_tile[1] = m_previousTile[1] = m_targetTile[1] = manager->m_ghostStartTiles[type][1];
    }
    if (type == MAZEGHOST_0) {
        m_previousState = m_state = MAZEGHOSTSTATE_REST;
        m_direction = m_previousDirection = MAZEDIR_NEGX;
    } else {
        m_previousState = m_state = MAZEGHOSTSTATE_HOME;
        m_direction = m_previousDirection = MAZEDIR_NONE;
    }
    m_requestedDirection = MAZEDIR_NEGX;
    m_secondRequest = MAZEDIR_NONE;
    if (manager) {
        float position[4];
        manager->GetMazeTilePosition(position, m_tile[0], m_tile[1]);
        MazePlace(this, position);
    }
    // Types 2 and 3 leave the house in two legs, first to the start tile of type 1 and then to
    // that of type 0. Types 0 and 1 need only the second leg.
    m_routeFlag = type == MAZEGHOST_2 || type == MAZEGHOST_3 ? 1 : 0;
    MazeFaceMinusZ(this);
    MazeTeleport(this);
    m_dazeTime = 0.0f;
    m_attackPhase = m_fleeing = m_frozen = m_resurrecting = m_confined = m_dazed = m_flipPending = m_fast = 0;
    // The colour texture the ghost's actor wears, under its package entry's name.
    m_pColourTexture =
        reinterpret_cast<_TBTexture*>(bLoadResource(nullptr, "t_mazeghost_colour.tex", BRESOURCETYPE_TEXTURE, 0));
    m_colourFrame = ms_textureFrames[type];
    const auto* ec = dynamic_cast<const CECMazeGhost*>(fEntityClass);
    m_pResurrectionEffect = ec ? dynamic_cast<CFWorldNodeEffect*>(ec->fReviveEffect.node) : nullptr;
    SetBodyOpacity(MAZE_GHOST_ALPHA);
    for (CFWorldNodeProp* attachment : {m_pEyesAttachment, m_pFrightenedAttachment})
        if (attachment)
            attachment->MakeAttachment(this, bkStringCRC("motion", 0), 0xE0000000);
    ShowFrightened(0);
    m_eyesTime = 0.0f;
}

void CPropMazeGhost::Update()
{
    CMazeManager* manager = MazeManagerWithGrid();
    if (!manager || manager->m_state != MAZESTATE_ACTIVE) {
        CPropCharacter::Update();
        return;
    }
    // Runs before the state machine, so being eaten or dazed takes effect in the same frame. Eyes
    // and confined ghosts can neither catch the hero nor be caught.
    if (m_state != MAZEGHOSTSTATE_EYES && m_state != MAZEGHOSTSTATE_CONFINED)
        CheckForGulpoCollision();
    UpdateServerGhost();
}

// Order matters here. Release, phase changes and pending flips come first, then arrival at the
// target chosen in the previous frame, then timers, and last the movement, which relies on all of
// them.
void CPropMazeGhost::UpdateServerGhost()
{
    CMazeManager* manager = MazeManager();
    if (!manager)
        return;
    const int type = GhostType();
    if (m_state == MAZEGHOSTSTATE_HOME) {
        // A ghost leaves only on its turn, once 4.0 has passed on the manager's timer since the
        // last dot or enough dots are eaten. ReleaseGhost resets that timer and moves the queue
        // on, so the timer has to run up again for the next ghost.
        if (manager->m_nextGhostToRelease == type &&
            (manager->m_timeSinceLastDot >= 4.0f || manager->m_dotsEaten >= ReleaseThreshold()))
            ReleaseGhost();
        FaceForward();
    } else {
        // At most one phase is passed per frame. The phase stands still in HOME, so a ghost
        // released late catches up over several frames: at clock 30 it passes 7.3 and then 27.3,
        // and waits for 34.3.
        const float timing = s_ghostAttackTiming[m_attackPhase];
        if (timing != -1.0f) {
            if (manager->m_attackClock >= timing)
                AlternateBetweenAttackAndRest();
        } else if (m_state == MAZEGHOSTSTATE_REST) {
            // The table has ended, so a resting ghost now attacks for good. A ghost without a
            // direction has nothing to reverse, hence no flip.
            StartAttack(m_direction != MAZEDIR_NONE ? 1 : 0);
        }
    }
    // A reversal waits until the ghost has reached its tile, because m_tile must be the tile it
    // stands on when CheckMovement steps back from it. It is also held back on a tunnel end, and
    // the pending flag keeps it for a later tile.
    if ((m_state == MAZEGHOSTSTATE_REST || m_state == MAZEGHOSTSTATE_ATTACK || m_state == MAZEGHOSTSTATE_FLEE) &&
        m_flipPending && NearTileCentre() && manager->GetMazeTileType(m_tile[0], m_tile[1]) != MAZETILE_TUNNELEND)
        FlipDirection();
    const bool atTarget =
        fTransform && manager->ReachedDistanceFromTile(fTransform->fPosition, m_targetTile[0], m_targetTile[1], kOnTile);
    if (m_state == MAZEGHOSTSTATE_LEAVINGHOME) {
        // A ghost that has just returned home still stands on its old target tile. Without this
        // test it would count as having arrived and go straight to resting inside the house.
        if (m_direction == MAZEDIR_NONE) {
            FaceForward();
        } else if (atTarget) {
            if (m_routeFlag == 1) {
                m_routeFlag = 0;
            } else {
                // Recording LEAVINGHOME as the previous state tells StopReactingToPowerPill that
                // there is no earlier rest or attack to resume, so it works one out from the
                // clock. A pill taken while the ghost was still inside takes effect here through
                // m_fleeing.
                m_previousState = MAZEGHOSTSTATE_LEAVINGHOME;
                m_state = m_fleeing ? MAZEGHOSTSTATE_FLEE : MAZEGHOSTSTATE_REST;
            }
        }
    } else if ((m_state == MAZEGHOSTSTATE_EYES || m_state == MAZEGHOSTSTATE_CONFINED) && atTarget) {
        // The way home has two legs: flag 0 heads for the start tile of type 0, flag 1 for that of
        // type 1 inside the house. Only arrival on the second leg ends the trip.
        if (m_routeFlag)
            ReturnedHome();
        else
            m_routeFlag = 1;
    }
    UpdateDazeFleeAndResUp();
    m_previousDirection = m_direction;
    if (m_state != MAZEGHOSTSTATE_HOME && !m_dazed && !m_frozen && !m_resurrecting &&
        !(m_state == MAZEGHOSTSTATE_CONFINED && m_direction == MAZEDIR_NONE)) {
        // UpdateSpeed goes first because it sets m_fast, which UpdateRestTarget reads.
        // CheckMovement then needs the fresh target, and UpdateMovement needs the tile
        // CheckMovement picked.
        UpdateSpeed();
        UpdateTarget();
        CheckMovement();
        UpdateMovement();
    }
    CPropCharacter::Update();
    if (m_state == MAZEGHOSTSTATE_EYES) {
        m_eyesTime += CFSystem::deltaT60ths;
        // Eyes still on their way after 320 sixtieths, a little over 5 seconds, start again from
        // the first leg.
        if (m_eyesTime >= kEyesRouteTime)
            m_routeFlag = 0, m_eyesTime = 0.0f;
    }
}

// Each call overwrites m_previousState, which StopReactingToPowerPill uses to find its way back
// from fleeing, so an extra call loses the state to return to.
void CPropMazeGhost::SetState(EMazeGhostState state, int)
{
    m_previousState = m_state;
    m_state = state;
}

void CPropMazeGhost::AlternateBetweenAttackAndRest()
{
    const bool odd = m_attackPhase & 1;
    if (odd && m_state == MAZEGHOSTSTATE_ATTACK)
        StartRest(1);
    else if (!odd && m_state == MAZEGHOSTSTATE_REST)
        StartAttack(1);
    // Counts even when the state did not match, for example while fleeing or leaving home, so that
    // the phase keeps step with the attack clock.
    m_attackPhase++;
}

void CPropMazeGhost::StartAttack(int flip)
{
    if (flip)
        m_flipPending = 1;
    SetState(MAZEGHOSTSTATE_ATTACK, 0);
}

void CPropMazeGhost::StartRest(int flip)
{
    if (flip)
        m_flipPending = 1;
    SetState(MAZEGHOSTSTATE_REST, 0);
}

void CPropMazeGhost::FlipDirection()
{
    if (m_direction != MAZEDIR_NONE)
        m_direction = MazeOpposite(m_direction);
    m_flipPending = 0;
}

void CPropMazeGhost::ReleaseGhost()
{
    SetState(MAZEGHOSTSTATE_LEAVINGHOME, 0);
    // Replaces the target left by Initialise, the ghost's own start tile, before the caller tests
    // for arrival later in the same frame.
    UpdateTarget();
    if (CMazeManager* manager = MazeManager()) {
        manager->m_timeSinceLastDot = 0.0f;
        manager->SetNextGhostForRelease();
    }
}

void CPropMazeGhost::UpdateTarget()
{
    switch (m_state) {
    case MAZEGHOSTSTATE_LEAVINGHOME: UpdateLeaveHomeTarget(); break;
    case MAZEGHOSTSTATE_EYES:
    case MAZEGHOSTSTATE_CONFINED: UpdateEyesTarget(); break;
    case MAZEGHOSTSTATE_REST:
    case MAZEGHOSTSTATE_FLEE: UpdateRestTarget(); break;
    case MAZEGHOSTSTATE_ATTACK: UpdateAttackTarget(); break;
    default: break;
    }
}

void CPropMazeGhost::UpdateLeaveHomeTarget()
{
    UpdateEyesTarget();
}

void CPropMazeGhost::UpdateEyesTarget()
{
    const CMazeManager* manager = MazeManager();
    if (!manager)
        return;
    // Also serves ghosts leaving home, which run the same two tiles in the opposite order, with
    // the flag going from 1 to 0.
    const int ghost = m_routeFlag ? MAZEGHOST_1 : MAZEGHOST_0;
    m_targetTile[0] = manager->m_ghostStartTiles[ghost][0];
    m_targetTile[1] = manager->m_ghostStartTiles[ghost][1];
}

// The corner targets lie outside the grid: with 28 by 31 tiles, type 0 heads for (25, 33). They
// can't be reached, so a resting ghost keeps circling near its corner. Once few dots remain,
// m_fast makes type 0 chase the hero even while resting.
void CPropMazeGhost::UpdateRestTarget()
{
    const CMazeManager* manager = MazeManager();
    if (!manager)
        return;
    const int width = manager->GetMazeMaxTilesX();
    const int height = manager->GetMazeMaxTilesZ();
    switch (GhostType()) {
    case MAZEGHOST_0:
        if (m_fast && manager->m_pMazeGulpo) {
            m_targetTile[0] = manager->m_pMazeGulpo->m_tile[0];
            m_targetTile[1] = manager->m_pMazeGulpo->m_tile[1];
        } else {
            m_targetTile[0] = width - 3;
            m_targetTile[1] = height + 2;
        }
        break;
    case MAZEGHOST_1: m_targetTile[0] = 2, m_targetTile[1] = height + 2; break;
    case MAZEGHOST_2: m_targetTile[0] = width - 3, m_targetTile[1] = -3; break;
    default: m_targetTile[0] = 2, m_targetTile[1] = -3; break;
    }
}

void CPropMazeGhost::UpdateAttackTarget()
{
    const CMazeManager* manager = MazeManager();
    const CPropMazeGulpo* hero = manager ? manager->m_pMazeGulpo : nullptr;
    if (!hero)
        return;
    const int hx = hero->m_tile[0], hz = hero->m_tile[1];
    m_targetTile[0] = hx;
    m_targetTile[1] = hz;
    switch (GhostType()) {
    // Type 1 aims ahead of the hero along its last direction, by 3 tiles towards positive Z or
    // negative X and by 4 the other two ways.
    case MAZEGHOST_1:
        switch (hero->m_previousDirection) {
        case MAZEDIR_POSZ: m_targetTile[1] = hz + 3; break;
        case MAZEDIR_NEGX: m_targetTile[0] = hx - 3; break;
        case MAZEDIR_NEGZ: m_targetTile[1] = hz - 4; break;
        case MAZEDIR_POSX: m_targetTile[0] = hx + 4; break;
        default: break;
        }
        break;
    case MAZEGHOST_2:
        // Without a first ghost slot it targets the hero.
        if (const CPropMazeGhost* first = manager->m_pGhosts[0]) {
            m_targetTile[0] = first->m_tile[0];
            m_targetTile[1] = first->m_tile[1];
        }
        break;
    case MAZEGHOST_3:
        // Closer than 8 tiles, type 3 breaks off towards its resting corner. An offset of (5, 6)
        // gives 61 and turns it away; (8, 0) gives 64 and it still chases.
        if (SquaredTileDistance(hx, hz, m_tile[0], m_tile[1]) < 64)
            m_targetTile[0] = 2, m_targetTile[1] = -3;
        break;
    default: break;
    }
}

// The first matching rule wins: state, then tunnel tile, then fleeing, then the dot count. So a
// fleeing ghost in a tunnel moves at tunnel speed, not flee speed.
void CPropMazeGhost::UpdateSpeed()
{
    CMazeManager* manager = MazeManager();
    if (!manager)
        return;
    bool set = true;
    if (m_state == MAZEGHOSTSTATE_EYES || m_state == MAZEGHOSTSTATE_CONFINED) {
        m_speedType = MAZEGHOSTSPEED_EYES;
    } else if (m_state == MAZEGHOSTSTATE_HOME || m_state == MAZEGHOSTSTATE_LEAVINGHOME) {
        m_speedType = MAZEGHOSTSPEED_HOUSE;
    } else {
        const int tile = manager->GetMazeTileType(m_tile[0], m_tile[1]);
        if (tile == MAZETILE_TUNNEL || tile == MAZETILE_TUNNELEND) {
            m_speedType = MAZEGHOSTSPEED_TUNNEL;
        } else if (m_state == MAZEGHOSTSTATE_FLEE) {
            m_speedType = MAZEGHOSTSPEED_FLEE;
        } else {
            set = false;
            if (GhostType() == MAZEGHOST_0 || m_controller == 0) {
                CMode_Game* game = CMode_Game::Get();
                const int dots = game && game->m_pCollectiblesManager
                                     ? game->m_pCollectiblesManager->m_totals[COLLECTIBLETYPE_DOT]
                                     : 0;
                const int remaining = dots - manager->m_dotsEaten;
                if (remaining <= 10) {
                    m_speedType = MAZEGHOSTSPEED_FASTEST;
                    m_fast = 1;
                    set = true;
                } else if (remaining > 20) {
                    // From 11 to 20 dots m_fast keeps its earlier value, though the speed itself
                    // drops back to normal.
                    m_fast = 0;
                }
            }
        }
    }
    if (!set && m_speedType != MAZEGHOSTSPEED_NORMAL)
        m_speedType = MAZEGHOSTSPEED_NORMAL;
}

void CPropMazeGhost::CheckMovement()
{
    if (m_state == MAZEGHOSTSTATE_CONFINED)
        return;
    // Away from a tile centre a ghost just carries on. Controller 0 is let through in between,
    // since CheckPlayerMovement does its own arrival test and takes requests there.
    if (!NearTileCentre() && !(m_controller == 0 && m_state != MAZEGHOSTSTATE_EYES))
        return;
    const bool throughHouse = m_state == MAZEGHOSTSTATE_HOME || m_state == MAZEGHOSTSTATE_LEAVINGHOME ||
                              m_state == MAZEGHOSTSTATE_EYES;
    if (throughHouse)
        CheckStandardMovement(1);
    else if (m_controller != -1)
        CheckPlayerMovement();
    else if (m_state == MAZEGHOSTSTATE_FLEE)
        CheckFleeMovement();
    else
        CheckStandardMovement(0);
    // Takes the step in the direction just chosen: the reached tile becomes the previous one and
    // m_tile the next. CheckPlayerMovement advances the tiles itself, so stepping here as well
    // would skip a tile.
    if (m_controller == -1 || throughHouse) {
        m_previousTile[0] = m_tile[0];
        m_previousTile[1] = m_tile[1];
        MazeStep(&m_tile[0], &m_tile[1], m_direction);
    }
}

// Greedy search that scores each open neighbour by squared distance to the target. With the target
// at (8, 9), neighbour (6, 5) scores 4 + 16 = 20 and (5, 6) scores 9 + 9 = 18, so the second wins.
// Turning back is ruled out, so a dead end leaves MAZEDIR_NONE, which permits every direction on
// the next check.
void CPropMazeGhost::CheckStandardMovement(int restrictedAllowed)
{
    const CMazeManager* manager = MazeManager();
    if (!manager)
        return;
    const int gatePass = m_state == MAZEGHOSTSTATE_EYES || m_controller == 0 ? 1 : 0;
    int best = MAZEDIR_NONE;
    int bestScore = kNoScore;
    for (int candidate : kMazeCandidates) {
        if (m_direction != MAZEDIR_NONE && candidate == MazeOpposite(m_direction))
            continue;
        if (!manager->MovementAllowed(m_tile[0], m_tile[1], candidate, 1, gatePass, restrictedAllowed, 0))
            continue;
        int x = m_tile[0], z = m_tile[1];
        MazeStep(&x, &z, candidate);
        const int score = SquaredTileDistance(x, z, m_targetTile[0], m_targetTile[1]);
        if (score < bestScore) {
            best = candidate;
            bestScore = score;
        } else if (score == bestScore) {
            // A tie goes to the later candidate when bit 16 of the generator's new state is set.
            MazeRand();
            if (bHoldRand & 0x10000)
                best = candidate;
        }
    }
    m_direction = best;
}

void CPropMazeGhost::CheckFleeMovement()
{
    CMazeManager* manager = MazeManager();
    if (!manager)
        return;
    // Multiplying by 5 and adding 1 modulo 8192 visits each table entry once before repeating: 0,
    // 1, 6, 31, 156 and so on. The index is shared through the manager, so the order in which
    // ghosts update affects their turns.
    manager->m_ghostRandIndex = (manager->m_ghostRandIndex * 5 + 1) % MAZE_GHOST_RAND_TABLE_SIZE;
    // Gives the candidate to try first; the rest follow in cyclic order. A table value of 7 starts
    // at 3, then tries 0, 1 and 2. If none is open, m_direction keeps its old value.
    const int start = int(s_GhostRandTable[size_t(manager->m_ghostRandIndex)] % 4);
    for (int k = 0; k < 4; k++) {
        const int candidate = kMazeCandidates[(start + k) % 4];
        if (m_direction != MAZEDIR_NONE && candidate == MazeOpposite(m_direction))
            continue;
        if (manager->MovementAllowed(m_tile[0], m_tile[1], candidate, 1, 0, 0, 0)) {
            m_direction = candidate;
            return;
        }
    }
}

void CPropMazeGhost::CheckPlayerMovement()
{
    const CMazeManager* manager = MazeManager();
    if (!manager || !fTransform)
        return;
    // While a turn is under way, half a tile's distance is enough to count as arrived; otherwise
    // the ghost must be at the centre. A blocked ghost doesn't arrive again, so its tile stays
    // put.
    const bool arrived = !m_playerBlocked &&
                         ((m_turning && manager->ReachedDistanceFromTile(fTransform->fPosition, m_tile[0], m_tile[1],
                                                                         manager->GetMazeTileSize() * 0.5f)) ||
                          NearTileCentre());
    if (arrived) {
        m_turnCompleted = 0;
        if (m_turning) {
            m_turnCompleted = 1;
            m_turning = 0;
            m_turnFraction = 0.0f;
        }
        m_previousTile[0] = m_tile[0];
        m_previousTile[1] = m_tile[1];
        MazeStep(&m_tile[0], &m_tile[1], m_direction);
    }
    // Tested from m_tile after any advance above, that is from the tile ahead, so a requested turn
    // is accepted before the ghost gets there.
    auto allowed = [&](int dir) {
        return dir != MAZEDIR_NONE && manager->MovementAllowed(m_tile[0], m_tile[1], dir, 1, 1, 1, 0);
    };
    int accepted = allowed(m_requestedDirection) ? m_requestedDirection
                   : allowed(m_secondRequest)    ? m_secondRequest
                                                 : MAZEDIR_NONE;
    if (accepted != MAZEDIR_NONE) {
        m_playerBlocked = 0;
        // Only a change of axis is a turn. The next arrival converts m_turning into
        // m_turnCompleted, which MazeMoveGoal receives for the step after the corner.
        if (m_direction != MAZEDIR_NONE && !CMazeManager::DirectionsParallel(m_direction, accepted))
            m_turning = 1;
        m_direction = accepted;
        m_requestedDirection = m_secondRequest = MAZEDIR_NONE;
        m_requestKeepCount = 1;
        return;
    }
    // Requests that can't be met survive until the count runs out on arrival. With the usual count
    // of 1 the first arrival drops them.
    if (arrived && (--m_requestKeepCount <= 0 || manager->GetMazeTileSize() != 50.0f))
        m_requestedDirection = m_secondRequest = MAZEDIR_NONE;
    // The ghost isn't stopped at once: UpdateMovement clears the direction only when
    // MazeStepTowards reports true for the current goal.
    if (!allowed(m_direction))
        m_playerBlocked = 1;
}

void CPropMazeGhost::UpdateMovement()
{
    CMazeManager* manager = MazeManager();
    if (!manager || !fTransform)
        return;
    if (m_confined) {
        UpdateConfineMovement();
        return;
    }
    const float dt = CFSystem::deltaTSeconds;
    const float speed = ms_speeds[m_speedType];
    float goal[4];
    MazeMoveGoal(this, m_tile, m_previousTile, m_turnCompleted, &m_turnFraction, speed, dt, goal);
    if (MazeStepTowards(this, goal, speed * dt, kTurnSpeed * dt) && m_controller != -1 && m_playerBlocked) {
        m_direction = MAZEDIR_NONE;
        m_playerBlocked = 0;
    }
    const int width = manager->GetMazeMaxTilesX();
    if (m_tile[0] < 0 || m_tile[0] > width - 1) {
        // Stepping off the side leaves a tile outside the grid. It is clamped to the edge and the
        // direction cleared, because TeleportToOtherSide acts only on an edge tile without a
        // direction. With 28 columns, tile 28 becomes 27 and then 0, heading towards positive X.
        m_tile[0] = m_tile[0] < 0 ? 0 : width - 1;
        m_direction = MAZEDIR_NONE;
        TeleportToOtherSide();
    } else if (m_direction == MAZEDIR_NONE && manager->GetMazeTileType(m_tile[0], m_tile[1]) == MAZETILE_TUNNELEND) {
        TeleportToOtherSide();
    }
}

void CPropMazeGhost::TeleportToOtherSide()
{
    CMazeManager* manager = MazeManager();
    if (!manager || m_direction != MAZEDIR_NONE || !fTransform)
        return;
    const int width = manager->GetMazeMaxTilesX();
    const int height = manager->GetMazeMaxTilesZ();
    if (m_tile[0] == 0)
        m_tile[0] = width - 1, m_direction = MAZEDIR_NEGX;
    else if (m_tile[0] == width - 1)
        m_tile[0] = 0, m_direction = MAZEDIR_POSX;
    else if (m_tile[1] == 0)
        m_tile[1] = height - 1, m_direction = MAZEDIR_NEGZ;
    else if (m_tile[1] == height - 1)
        m_tile[1] = 0, m_direction = MAZEDIR_POSZ;
    else
        return;
    // Only X moves: a top or bottom tunnel is not part of the standard layout.
    float position[4];
    manager->GetMazeTilePosition(position, m_tile[0], m_tile[1]);
    fTransform->fPosition[0] = position[0];
    MazeTeleport(this);
}

// Flies straight to the target tile, ignoring walls. The goal is raised by the remaining distance,
// so the ghost climbs while far away and sinks onto the tile as it closes in.
void CPropMazeGhost::UpdateConfineMovement()
{
    CMazeManager* manager = MazeManager();
    if (!manager || !fTransform)
        return;
    float goal[4];
    manager->GetMazeTilePosition(goal, m_targetTile[0], m_targetTile[1]);
    const float distance = bmVectorDistance(fTransform->fPosition, goal);
    goal[1] += distance;
    const float dt = CFSystem::deltaTSeconds;
    float way[4];
    bmVectorSub(way, goal, fTransform->fPosition);
    const float length = bmVectorLen(way);
    const float step = ms_speeds[m_speedType] * dt;
    if (length <= step) {
        std::memcpy(fTransform->fPosition, goal, sizeof(float) * 3);
    } else {
        for (int axis = 0; axis < 3; axis++)
            fTransform->fPosition[axis] += way[axis] / length * step;
    }
    MazeTurnTowards(this, way, kTurnSpeed * dt);
    MazeTeleport(this);
    if (distance < MAZE_GHOST_CONFINE_FADE_DIST) {
        // Body and attachments fade in proportion from their own full opacities: at a distance of
        // 125 the body is at 0.375 and the attachments at 0.5.
        SetBodyOpacity(distance * (MAZE_GHOST_ALPHA / MAZE_GHOST_CONFINE_FADE_DIST));
        SetAttachmentsOpacity(distance / MAZE_GHOST_CONFINE_FADE_DIST);
    }
}

// Ends both kinds of trip home, leaving the ghost in LEAVINGHOME with no direction. Eyes are
// revived, while a confined ghost is put on the tile and hidden until StopReactingToPowerUp
// restores its opacity.
void CPropMazeGhost::ReturnedHome()
{
    if (!(fFlags & FWORLDNODE_ENABLED))
        return;
    CMazeManager* manager = MazeManager();
    if (!m_confined) {
        StopGlow();
        if (manager)
            manager->GhostReturned();
        m_direction = MAZEDIR_NONE;
        // Called while the state is still EYES, so it clears the flee flag, colour and frightened
        // face without touching the state. The glow was therefore stopped separately above.
        StopReactingToPowerPill();
        StartResUp();
    } else {
        m_tile[0] = m_targetTile[0];
        m_tile[1] = m_targetTile[1];
        m_direction = MAZEDIR_NONE;
        if (manager) {
            float position[4];
            manager->GetMazeTilePosition(position, m_tile[0], m_tile[1]);
            MazePlace(this, position);
        }
        SetBodyOpacity(0.0f);
        SetAttachmentsOpacity(0.0f);
    }
    ShowNode(1);
    m_state = MAZEGHOSTSTATE_LEAVINGHOME;
    m_routeFlag = 0;
    m_eyesTime = 0.0f;
}

void CPropMazeGhost::StartResUp()
{
    if (!m_pResurrectionEffect)
        return;
    // This flag also keeps UpdateServerGhost from moving the ghost until ResUp has finished.
    m_resurrecting = 1;
    SetBodyOpacity(0.0f);
    if (fTransform)
        MazePlace(m_pResurrectionEffect, fTransform->fPosition);
    m_pResurrectionEffect->SwitchOn();
}

void CPropMazeGhost::ResUp()
{
    // The actor's alpha is itself the progress counter. It grows by 1 per second, so revival from
    // 0 to 0.75 takes three quarters of a second.
    const float opacity = (fActorResource ? fActorResource->fAlpha : 0.0f) + CFSystem::deltaTSeconds;
    if (opacity >= MAZE_GHOST_ALPHA) {
        SetBodyOpacity(MAZE_GHOST_ALPHA);
        m_resurrecting = 0;
    } else {
        SetBodyOpacity(opacity);
    }
}

void CPropMazeGhost::UpdateDazeFleeAndResUp()
{
    if (m_dazed)
        DazedSpin();
    if (m_fleeing)
        FleeColourUpdate();
    if (m_resurrecting)
        ResUp();
}

void CPropMazeGhost::DazedSpin()
{
    // With no direction, the ghost may leave any open way after the daze, including back where it
    // came from.
    m_direction = MAZEDIR_NONE;
    m_playerBlocked = 0;
    if (fActorResource && fTransform) {
        float spin[4];
        bmQuatYRotation(spin, kDazeSpin);
        bmQuatMultiply(fTransform->fOrientation, fTransform->fOrientation, spin);
    }
    m_dazeTime -= CFSystem::deltaT60ths;
    if (m_dazeTime <= 0.0f) {
        m_dazed = 0;
        SetState(m_state, 0);
    }
}

void CPropMazeGhost::FleeColourUpdate()
{
    m_colourTime -= CFSystem::deltaT60ths;
    if (m_colourTime <= 0.0f)
        SwitchColour();
}

void CPropMazeGhost::SwitchColour()
{
    m_colourFrame = m_colourFrame == ms_textureFrames[4] ? ms_textureFrames[5] : ms_textureFrames[4];
    m_colourTime = kFlashTime;
}

void CPropMazeGhost::ReactToPowerPill()
{
    // Eyes and confined ghosts ignore the pill. The others get the flag and the frightened look
    // even at home, but only resting or attacking ones change state now. A ghost already fleeing
    // just has its colour timer restarted, which keeps its m_previousState intact.
    if (m_state == MAZEGHOSTSTATE_EYES || m_state == MAZEGHOSTSTATE_CONFINED)
        return;
    m_fleeing = 1;
    StartGlow();
    m_colourTime = kFleeColourTime;
    m_colourFrame = ms_textureFrames[4];
    ShowFrightened(1);
    if (m_state == MAZEGHOSTSTATE_REST || m_state == MAZEGHOSTSTATE_ATTACK) {
        SetState(MAZEGHOSTSTATE_FLEE, 0);
        if (m_direction != MAZEDIR_NONE)
            m_flipPending = 1;
    }
}

void CPropMazeGhost::StopReactingToPowerPill()
{
    if (!m_fleeing)
        return;
    m_fleeing = 0;
    // Eyes keep their glow when the pill runs out; ReturnedHome stops it.
    if (m_state != MAZEGHOSTSTATE_EYES)
        StopGlow();
    m_colourFrame = ms_textureFrames[GhostType()];
    ShowFrightened(0);
    if (m_state != MAZEGHOSTSTATE_FLEE)
        return;
    EMazeGhostState back = m_previousState;
    if (back == MAZEGHOSTSTATE_HOME || back == MAZEGHOSTSTATE_LEAVINGHOME) {
        // Controller -1 reads as above 1 (unsigned), as every computer ghost's does.
        if (uint32_t(m_controller) > 1) {
            // Phase k is the last switch passed, and an even k means attack. At phase 2, k is 1
            // and the ghost rests; at phase 1 with the clock past 7.3, k is 0 and it attacks.
            // Phase 0 also gives k = 0, where the clock test yields rest before 7.3.
            const int k = m_attackPhase > 0 ? m_attackPhase - 1 : 0;
            const CMazeManager* manager = MazeManager();
            const float clock = manager ? manager->m_attackClock : 0.0f;
            back = clock < s_ghostAttackTiming[k] || (k & 1) ? MAZEGHOSTSTATE_REST : MAZEGHOSTSTATE_ATTACK;
        } else {
            back = MAZEGHOSTSTATE_ATTACK;
        }
    }
    m_state = back;
    m_previousState = MAZEGHOSTSTATE_FLEE;
}

void CPropMazeGhost::ReactToPowerUp(int type)
{
    if (type == MAZEPOWERUP_HOME) {
        StopGlow();
        m_confined = 1;
        // Eyes keep their state, but m_confined makes UpdateMovement fly them as well. Flag 1
        // skips the first leg, since flying needs no way round through the door.
        if (m_state != MAZEGHOSTSTATE_EYES) {
            SetState(MAZEGHOSTSTATE_CONFINED, 0);
            m_routeFlag = 1;
        }
    } else if (type == MAZEPOWERUP_FREEZE) {
        m_frozen = 1;
    }
}

void CPropMazeGhost::StopReactingToPowerUp(int type)
{
    if (type == MAZEPOWERUP_HOME) {
        // Must come before m_confined is cleared, as ReturnedHome uses that flag to choose its
        // branch. The opacities are restored afterwards because that branch sets them to 0.
        if (m_state == MAZEGHOSTSTATE_CONFINED && m_confined)
            ReturnedHome();
        m_confined = 0;
        SetBodyOpacity(MAZE_GHOST_ALPHA);
        SetAttachmentsOpacity(1.0f);
    } else if (type == MAZEPOWERUP_FREEZE) {
        m_frozen = 0;
    }
}

void CPropMazeGhost::StartGlow()
{
    CMode_Game* game = CMode_Game::Get();
    if (!(fFlags & FWORLDNODE_ENABLED) || !game || !game->m_pEffectManager || !fTransform)
        return;
    // An existing glow is reused, so a second pill doesn't start another effect, and it is
    // attached only if it isn't on this ghost yet.
    if (!m_pGlow)
        m_pGlow = game->m_pEffectManager->StartEffect("gw_MazeGhostGlow", fTransform->fPosition, nullptr, nullptr,
                                                      fSector);
    if (m_pGlow && m_pGlow->fAttachedTo != this)
        m_pGlow->MakeAttachment(this, 0, 0x80000000);
}

void CPropMazeGhost::StopGlow()
{
    if (m_pGlow)
        m_pGlow->SwitchOff();
    m_pGlow = nullptr;
}

void CPropMazeGhost::CheckForGulpoCollision()
{
    CMazeManager* manager = MazeManager();
    CPropMazeGulpo* hero = manager ? manager->m_pMazeGulpo : nullptr;
    if (!hero || !hero->fTransform || !fTransform ||
        bmVectorDistanceApprox(fTransform->fPosition, hero->fTransform->fPosition) > kCatchDistance)
        return;
    // Fleeing is tested first, so a dashing hero eats a fleeing ghost instead of dazing it.
    if (m_state == MAZEGHOSTSTATE_FLEE)
        GetEaten(1);
    else if (hero->m_speedType == MAZEGULPO_DASHING)
        GetDazed();
    else
        manager->GulpoCaught();
}

void CPropMazeGhost::GetEaten(int counts)
{
    CMazeManager* manager = MazeManager();
    if (manager)
        manager->GhostEaten(counts);
    m_soundUser.PlaySound(bkStringCRC("s_ge_eat_ghost.wav", 0), 0, 0);
    // Ends the active power-up for this ghost before it is hidden: ending the home one sets the
    // body back to full opacity, which would undo the line below if it came later.
    if (manager)
        StopReactingToPowerUp(manager->GetGulpoPowerUp());
    SetBodyOpacity(0.0f);
    ShowFrightened(0);
    m_dazed = 0;
    SetState(MAZEGHOSTSTATE_EYES, 0);
    // Starts the eyes on the first leg home. m_fleeing stays set until the pill ends or the ghost
    // gets home.
    m_routeFlag = 0;
}

// Touching a dashing hero again restarts the full time.
void CPropMazeGhost::GetDazed()
{
    m_dazed = 1;
    m_dazeTime = kDazeTime;
}

void CPropMazeGhost::FaceForward()
{
    float minusZ[4] = {0.0f, 0.0f, -1.0f, 0.0f};
    MazeTurnTowards(this, minusZ, kTurnSpeed * CFSystem::deltaTSeconds);
}

void CPropMazeGhost::DrawLocked(TFRoomViewInfo* view, bool midground)
{
    baResetEnvTextureMatrix();
    if (midground)
        bdSetIdentityObjectMatrix();
    if (m_pColourTexture)
        bdSetTextureFrame(m_pColourTexture, m_colourFrame);
    // The body is drawn faded, in the alpha pass, whose draw sets the actor's textures to the actor's own
    // frame: that frame is the colour's too.
    if (fActorResource)
        fActorResource->fTextureFrame = m_colourFrame;
    bdSetRenderState(BDRENDERSTATE_TEXTUREWRAP, 12, 0);
    // The lock holds the wrap setting during the base class's drawing. It must be released on
    // every way out, or later draws would inherit it.
    bdLockRenderState(BDRENDERSTATE_TEXTUREWRAP);
    if (midground)
        CPropCharacter::Render_Midground(view);
    else
        CPropCharacter::Render_Foreground(view);
    bdUnlockRenderState(BDRENDERSTATE_TEXTUREWRAP);
}

void CPropMazeGhost::Render_Midground(TFRoomViewInfo* view)
{
    DrawLocked(view, true);
}

void CPropMazeGhost::Render_Foreground(TFRoomViewInfo* view)
{
    DrawLocked(view, false);
}

CFWorldNode* NodeFactory_CPropMazeGhost() { return new ("File", 0, BALLOC_GAME) CPropMazeGhost; }
