// The 2D maze's intermission: a ghost chases the hero across the empty
// screen to the left edge; the hero comes back with his big head and chases
// the frightened ghost to the right, over two plays of the tune.
#include "MiniGames/C2DGhost.h"
#include "MiniGames/C2DGulpo.h"
#include "MiniGames/C2DMazeManager.h"
#include "MiniGames/C2DMazeOverlays.h"
#include "MiniGames/C2DMazeScenes.h"
#include "bKernel/bString.h"
#include "bSound/bSample.h"
#include "frRuntime/CFWorldNodeTextureOverlay.h"

namespace {

constexpr float kRow = 17.0f;
constexpr float kHeroStartX = 31.0f;
constexpr float kGhostStartX = 35.0f;
// At these speeds the ghost gains but does not catch up: while the hero covers the 31 cells from
// 31 to 0 it covers about 32.8, so the 4 cells between them shrink to about 2.2.
constexpr float kHeroSpeed = 7.96875f;
constexpr float kGhostSpeed = 8.4375f;
constexpr float kFrightTime = 5.0f;
constexpr float kReleaseLimit = 4.0f;
constexpr float kChaseFright = 10.0f;
constexpr float kHeroBackX = -6.0f;
constexpr float kGhostBackX = -2.0f;
constexpr float kGhostBackSpeed = 5.625f;
constexpr float kHeroSetsOffX = 6.5f;   // the ghost's x past which the hero runs after it
constexpr float kHeroBackSpeed = 7.5f;
constexpr float kEndX = 25.0f;

}   // namespace

const char* const C2DGulpoCoffeeBreak::s_TuneName = "intermission.wav";

C2DGulpoCoffeeBreak::C2DGulpoCoffeeBreak(C2DMazeManager* manager) : m_pManager(manager) {}

void C2DGulpoCoffeeBreak::PlayTune()
{
    m_tuneChannel = m_soundUser.PlaySound(bkStringCRC(s_TuneName, 0), 255, 0);
}

// Has to run before UpdateCoffeeBreak, which reads the phase and the tune's channel set here. Only
// ghost 0 takes part; the others are hidden and get speed 0. The int argument is not used.
void C2DGulpoCoffeeBreak::InitCoffeeBreak(int)
{
    C2DMazeManager* m = m_pManager;
    m->ShowMaze(0);
    m->m_pauseReason = MAZE2DPAUSE_NONE;
    m->m_paused = 0;
    m->m_ghostMode = 1;
    m->m_frightTime = kFrightTime;
    m->m_releaseLimit = kReleaseLimit;
    if (C2DGulpo* hero = m->m_pGulpo) {
        hero->m_speed = kHeroSpeed;
        hero->m_speedColumn = SPEEDCOL_HERO;
        hero->m_direction = hero->m_wantedDirection = 1;
        Maze2DPlace(hero->m_position, hero->m_prevPosition, kHeroStartX, kRow);
        hero->SetPosition();
        Maze2DShow(hero->m_pOverlay, 1);
    }
    for (int i = 0; i < MAZE2D_GHOSTS; i++) {
        C2DGhost* ghost = m->m_pGhosts[i];
        if (!ghost)
            continue;
        ghost->m_direction = 1;
        ghost->m_nextDirection = i == 0 ? 1 : -1;
        ghost->m_speed = i == 0 ? kGhostSpeed : 0.0f;
        Maze2DShow(ghost->m_pOverlay, i == 0);
        ghost->m_speedColumn = SPEEDCOL_GHOST;
        ghost->EnterScene(kGhostStartX, kRow);
    }
    // While this is set CollideWithMaze returns before its wrap and wall tests; without it a mover
    // at x 31 would be put at -2.
    m->m_scene = 1;
    PlayTune();
    m_phase = 0;
}

// Returns 1 once the scene is over, or at once without a hero or first ghost, and 0 while it runs.
// Phase 0 waits for the hero to pass the left edge, phase 1 for the tune to end, phase 2 for the
// hero's run back.
int C2DGulpoCoffeeBreak::UpdateCoffeeBreak()
{
    C2DMazeManager* m = m_pManager;
    C2DGulpo* hero = m->m_pGulpo;
    C2DGhost* ghost = m->m_pGhosts[0];
    if (!hero || !ghost)
        return 1;
    hero->MoveGulpo();
    for (C2DGhost* g : m->m_pGhosts)
        if (g)
            g->MoveMonster();
    m->ControlMonster2();
    m->ControlMonster();
    // A channel that never started (-1) reads as stopped.
    const bool tuneOver = bsGetChannelStatus(m_tuneChannel) == 0;
    switch (m_phase) {
    case 0:
        if (hero->m_position[0] >= 0.0f)
            break;
        m->EatenPill();
        // Set after EatenPill, so the fright runs from 10 whatever that call left in the timer.
        m->m_frightTimer = kChaseFright;
        Maze2DPlace(hero->m_position, hero->m_prevPosition, kHeroBackX, hero->m_position[1]);
        hero->m_speed = 0.0f;
        hero->m_direction = hero->m_wantedDirection = 3;
        hero->m_bigHead = 1;
        if (hero->m_pOverlay)
            hero->m_pOverlay->AlterToScale(2.0f, 2.0f, 0.0f, 0, 0);
        hero->SetPosition();
        // Both now wait at speed 0 beyond the left edge, the ghost 4 cells ahead, until the tune
        // ends.
        Maze2DPlace(ghost->m_position, ghost->m_prevPosition, kGhostBackX, ghost->m_position[1]);
        ghost->m_direction = ghost->m_nextDirection = 3;
        ghost->m_speed = 0.0f;
        ghost->SetPosition();
        m_phase = 1;
        break;
    case 1:
        if (!tuneOver)
            break;
        ghost->m_speed = kGhostBackSpeed;
        PlayTune();
        m_phase = 2;
        break;
    case 2:
        // The hero sets off 12.5 cells behind. Over his 31 cells to x 25 the ghost makes 31 *
        // 5.625 / 7.5 = 23.25 and is near 29.75, so it stays ahead.
        if (ghost->m_position[0] > kHeroSetsOffX)
            hero->m_speed = kHeroBackSpeed;
        // Both tests are needed, as the tune may outlast the run.
        if (hero->m_position[0] > kEndX && tuneOver) {
            m->ShowMaze(1);
            m->m_scene = 0;
            hero->m_bigHead = 0;
            if (hero->m_pOverlay)
                hero->m_pOverlay->AlterToScale(1.0f, 1.0f, 0.0f, 0, 0);
            return 1;
        }
        break;
    default:
        break;
    }
    return 0;
}
