/*
 * Runs one ghost: where it heads, how it moves and looks, and what happens when it meets the hero.
 * MoveMonster steers first through SelectMoveDir, then steps, applies walls, places the sprite,
 * tests for the hero and picks the look last, so steering reads the look left by the call before.
 * The status selects the steering rule; hunting and frightened turns wait for a cell centre, found
 * from the current and previous positions. Pause, fright look, score, random index and decision
 * keys live in the manager, which ties the ghosts and the hero together.
 */
#include "MiniGames/C2DGhost.h"

#include <algorithm>
#include <cmath>

#include "MiniGames/C2DGulpo.h"
#include "MiniGames/C2DMazeManager.h"
#include "MiniGames/CPropMazeGhost.h"
#include "bKernel/bString.h"
#include "frRuntime/CFWorldNodeTextureOverlay.h"

namespace {

constexpr float kFrameTime = 0.2f;
// Starting value for the smallest squared distance, far above any the board can give, so the first
// allowed direction always replaces it.
constexpr int kNoChoice = 0xFFFFFF;


bool Frightful(int look)
{
    return look == 1 || look == 2;
}

// Directions run 0 up, 1 left, 2 down, 3 right, so opposites lie two apart: 1 gives 3, and 3 gives
// 5 % 4 = 1.
int Reverse(int direction)
{
    return (direction + 2) % 4;
}

}   // namespace

// Type 0 starts outside, on the row above the door; the other three start in the house on row 14.
const float C2DGhost::s_GhostStart[4][2] = {{13.5f, 11.0f}, {13.5f, 14.0f}, {11.5f, 14.0f}, {15.5f, 14.0f}};
const int C2DGhost::s_GhostInitialDir[4] = {1, 2, 0, 0};
// Rows are levels 0, 1 and 2 or later. Type 0 scatters at once and type 1 leaves at once; types 2
// and 3 wait on level 0, and from level 2 on nobody waits.
const int C2DGhost::s_GhostStatus[3][4] = {{1, 4, 2, 2}, {1, 4, 4, 2}, {1, 4, 4, 4}};
// A type's sheet row; up in columns 6 and 7, left 4 and 5, down 2 and 3, right 0 and 1.
#define GHOST_ROW(r) {{{6, r}, {7, r}}, {{4, r}, {5, r}}, {{2, r}, {3, r}}, {{0, r}, {1, r}}}
// Types 1 and 2 use sheet rows 2 and 1, not their own numbers: type 1 facing left in frame 1 shows
// cell (5, 2).
const int8_t C2DGhost::s_GhostUV[4][4][2][2] = {GHOST_ROW(0), GHOST_ROW(2), GHOST_ROW(1), GHOST_ROW(3)};
#undef GHOST_ROW
// Look 0, the eyes, has one cell per direction, repeated for both frames. Looks 1 and 2 animate
// but ignore the direction.
const int8_t C2DGhost::s_GhostAlteredUV[3][4][2][2] = {
    {{{3, 4}, {3, 4}}, {{2, 4}, {2, 4}}, {{1, 4}, {1, 4}}, {{0, 4}, {0, 4}}},
    {{{2, 12}, {3, 12}}, {{2, 12}, {3, 12}}, {{2, 12}, {3, 12}}, {{2, 12}, {3, 12}}},
    {{{4, 12}, {5, 12}}, {{4, 12}, {5, 12}}, {{4, 12}, {5, 12}}, {{4, 12}, {5, 12}}}};

// Keeps both pointers without owning them, and the manager must outlive the ghost. The speed stays
// 0 until Initialise reads it from the manager.
C2DGhost::C2DGhost(C2DMazeManager* manager, CFWorldNodeTextureOverlay* overlay, EGhostType type)
    : m_pManager(manager), m_pOverlay(overlay), m_type(type), m_eatSound(bkStringCRC("ge_eat_ghost.wav", 0))
{
}

int& C2DGhost::DecisionKey() const
{
    return m_pManager->m_decisionKeys[std::clamp(int(m_type), 0, MAZE2D_GHOSTS - 1)];
}

void C2DGhost::Initialise()
{
    const int type = std::clamp(int(m_type), 0, 3);
    m_position[0] = m_prevPosition[0] = s_GhostStart[type][0];
    // The previous position is set along with the current one, so the crossing tests do not see a
    // jump from the old place.
    m_position[1] = m_prevPosition[1] = s_GhostStart[type][1];
    m_direction = m_nextDirection = m_prevDirection = s_GhostInitialDir[type];
    m_status = s_GhostStatus[std::min(m_pManager->m_level, 2)][type];
    m_speedColumn = SPEEDCOL_GHOST;
    m_speed = m_pManager->Speed(SPEEDCOL_GHOST);
    m_frame = 0;
    m_frameTimer = kFrameTime;
    m_look = -1;
    m_reverse = 0;
    m_frightened = 0;
    m_animDirty = 1;
    UpdateAnimation(1);
    SetPosition();
}

void C2DGhost::MoveMonster()
{
    C2DMazeManager* m = m_pManager;
    const int s = m_status;
    m_animDirty = 0;
    if (!m->m_scene && m_pOverlay) {
        // An eaten ghost gives way to the score text put at its place. When the hero is caught,
        // the ghosts stay visible for the first second of the death.
        const bool hidden = (m->m_paused && s == GHOST2D_EATEN) ||
                            (m->m_pauseReason == MAZE2DPAUSE_CAUGHT && m->m_deathTimer > 1.0f);
        m_pOverlay->ShowNode(!hidden);
    }
    // Eyes and entering ghosts keep moving through a pause, so eating one ghost does not hold up
    // another on its way home.
    if (s == GHOST2D_EYES || s == GHOST2D_ENTERING || !m->m_paused) {
        if (!m->m_scene)
            SelectMoveDir(0);
        const float step = m_speed * m->m_frameTime;
        m_prevPosition[0] = m_position[0];
        m_prevPosition[1] = m_position[1];
        // Waiting ghosts only bob up and down: direction 0 gives -1, direction 2 gives +1.
        if (s == GHOST2D_WAITING) {
            m_position[1] += float(m_direction - 1) * step;
        } else {
            m_position[0] += float(C2DMazeManager::DirX(m_direction)) * step;
            m_position[1] += float(C2DMazeManager::DirY(m_direction)) * step;
        }
        if (!m->m_scene) {
            // Side tunnel: the ghost goes on at the other side. Both positions jump together, or
            // the next centre test would compare places a board apart.
            if (m_position[0] <= -3.0f)
                m_position[0] = m_prevPosition[0] = 30.0f;
            else if (m_position[0] >= 31.0f)
                m_position[0] = m_prevPosition[0] = -2.0f;
        }
    }
    // Waiting, leaving and entering ghosts follow fixed paths through the house and its door, so
    // they skip the wall test.
    if (s != GHOST2D_WAITING && s != GHOST2D_LEAVING && s != GHOST2D_ENTERING && !m->m_scene)
        m->CollideWithMaze(&m_position[0], &m_position[1], C2DMazeManager::DirX(m_direction),
                           C2DMazeManager::DirY(m_direction));
    SetPosition();
    CheckForGulpoCollision();
    m_prevDirection = m_direction;
    // Chosen after the collision test because that test can change the status. Eyes win over
    // fright, so a ghost going home never shows the frightened look even while m_frightened is
    // still set.
    if (m_status == GHOST2D_EYES || m_status == GHOST2D_ENTERING) {
        if (m_look != 0)
            m_animDirty = 1;
        m_look = 0;
    } else if (m_frightened) {
        if (m_look == -1 || m_look != m->m_frightLook)
            m_animDirty = 1;
        m_look = m->m_frightLook;
    } else if (m_look != -1) {
        m_look = -1;
    }
    UpdateAnimation(m_animDirty);
}

// A request stays pending until the ghost reaches a cell centre. Both directions flip, and since
// later decisions exclude the opposite of m_nextDirection, the ghost cannot turn straight back.
int C2DGhost::HandleReverse()
{
    if (!m_reverse || !C2DMazeManager::AtCellCentre(m_position, m_prevPosition))
        return 0;
    m_nextDirection = Reverse(m_nextDirection);
    m_direction = m_nextDirection;
    m_reverse = 0;
    return 1;
}

// Doubles the step from ghost 0 to a cell ahead of the hero. Hero at (10, 20) facing left gives
// (8, 20); with ghost 0 at (5, 18) the target is (11, 22).
void C2DGhost::Type2Target(int heroX, int heroY, int heroDirection, int ghost0X, int ghost0Y, int* tx, int* ty)
{
    const int ahead = heroDirection == 0 || heroDirection == 1 ? 2 : 3;
    const int ax = heroX + C2DMazeManager::DirX(heroDirection) * ahead;
    const int ay = heroY + C2DMazeManager::DirY(heroDirection) * ahead;
    *tx = ax + (ax - ghost0X);
    *ty = ay + (ay - ghost0Y);
}

int C2DGhost::SelectMoveDir(int n)
{
    C2DMazeManager* m = m_pManager;
    const int before = m_direction;
    HandleReverse();
    const float x = m_position[0], y = m_position[1];
    switch (m_status) {
    case GHOST2D_WAITING:
        // Turns only on the frame that crosses 14.5 going down or 13.5 going up, so the ghost bobs
        // half a cell either side of row 14.
        if ((y >= 14.5f && m_prevPosition[1] < 14.5f && m_direction == 2) ||
            (y <= 13.5f && m_prevPosition[1] > 13.5f && m_direction == 0)) {
            m_nextDirection = Reverse(m_direction);
            m_direction = m_nextDirection;
        }
        break;
    case GHOST2D_LEAVING:
        // Sideways to the door column first, then up to row 11. Type 2 at (11.5, 14) goes right
        // until x is within 0.25 of 13.5, then climbs.
        if (std::fabs(x - 13.5f) <= 0.25f || std::fabs(y - 11.0f) <= 0.25f) {
            if (y <= 11.0f) {
                // Leaving ends over two calls: the first on row 11 turns the ghost left, the next
                // hands it to the current mode. The -1 means no heading, so its first decision
                // excludes no direction as a reversal.
                if (m_nextDirection == 1 || m_nextDirection == 3) {
                    m_nextDirection = -1;
                    m_status = m->m_ghostMode;
                    m->m_highestGhostOut = std::max(m->m_highestGhostOut, int(m_type));
                } else {
                    m_direction = m_nextDirection = 1;
                }
            } else {
                m_direction = m_nextDirection = 0;
            }
        } else {
            m_direction = m_nextDirection = x <= 13.5f ? 3 : 1;
        }
        break;
    case GHOST2D_EYES:
        if (std::fabs(x - 13.5f) > 0.25f || y != 11.0f)
            MoveMONSTERattack(13.5f, 11.0f);
        else
            m_status = GHOST2D_ENTERING;
        break;
    case GHOST2D_ENTERING:
        // Down to row 14, then types 2 and 3 go sideways to their own columns. Once there, the
        // ghost loses its fright and sets out again at once.
        if (y < 14.0f) {
            m_direction = m_nextDirection = 2;
        } else if (m_type == GHOSTTYPE_2 && x > 11.5f) {
            m_direction = m_nextDirection = 1;
        } else if (m_type == GHOSTTYPE_3 && x < 15.5f) {
            m_direction = m_nextDirection = 3;
        } else {
            m_status = GHOST2D_LEAVING;
            m_frightened = 0;
            if (m_type == GHOSTTYPE_2) {
                m_direction = 2;
                m_nextDirection = 3;
            } else if (m_type == GHOSTTYPE_3) {
                m_direction = 2;
                m_nextDirection = 1;
            } else {
                m_direction = m_nextDirection = 0;
            }
            m->GhostReturned();
        }
        break;
    case GHOST2D_CHASE:
    case GHOST2D_SCATTER: {
        if (Frightful(m_look)) {
            MoveMONSTERijike();
            break;
        }
        const C2DGulpo* hero = m->m_pGulpo;
        const int hx = hero ? C2DMazeManager::CellOf(hero->m_position[0]) : 0;
        const int hy = hero ? C2DMazeManager::CellOf(hero->m_position[1]) : 0;
        const int hd = hero ? hero->m_direction : 0;
        float tx = 0.0f, ty = 0.0f;
        if (m_status == GHOST2D_CHASE) {
            int cx = hx, cy = hy;
            if (m_type == GHOSTTYPE_1) {
                // Type 1 aims ahead of the hero: 3 cells when he faces up or left, 4 when he faces
                // down or right.
                const int reach = hd == 0 || hd == 1 ? 3 : 4;
                cx += C2DMazeManager::DirX(hd) * reach;
                cy += C2DMazeManager::DirY(hd) * reach;
            } else if (m_type == GHOSTTYPE_2) {
                const C2DGhost* first = m->m_pGhosts[0];
                const int gx = first ? C2DMazeManager::CellOf(first->m_position[0]) : hx;
                const int gy = first ? C2DMazeManager::CellOf(first->m_position[1]) : hy;
                Type2Target(hx, hy, hd, gx, gy, &cx, &cy);
            } else if (m_type == GHOSTTYPE_3) {
                const int dx = C2DMazeManager::CellOf(x) - hx, dy = C2DMazeManager::CellOf(y) - hy;
                // Type 3 hunts from 8 cells or more and heads for its corner when nearer: offsets
                // 5 and 6 give 61, below 64, so it turns away; 8 and 0 give 64, so it hunts.
                if (dx * dx + dy * dy < 64) {
                    cx = 2;
                    cy = 33;
                }
            }
            tx = float(cx);
            ty = float(cy);
        } else {
            // Rows -3 and 33 lie beyond the rows a ghost may steer into, so these targets draw it
            // to a corner without ever being reached.
            static const float kCorners[4][2] = {{25.0f, -3.0f}, {2.0f, -3.0f}, {25.0f, 33.0f}, {2.0f, 33.0f}};
            const int type = std::clamp(int(m_type), 0, 3);
            tx = kCorners[type][0];
            ty = kCorners[type][1];
            // With the speed-up active, type 0 chases the hero even while scattering.
            if (m_type == GHOSTTYPE_0 && m->m_speedUpActive) {
                tx = float(hx);
                ty = float(hy);
            }
        }
        MoveMONSTERattack(tx, ty);
        break;
    }
    default:
        break;
    }
    if (m_direction != before)
        m_animDirty = 1;
    return n;
}

void C2DGhost::MoveMONSTERattack(float tx, float ty)
{
    if (!C2DMazeManager::AtCellCentre(m_position, m_prevPosition) || HandleReverse())
        return;
    const int cx = C2DMazeManager::CellOf(m_position[0]), cy = C2DMazeManager::CellOf(m_position[1]);
    const int d = m_nextDirection;
    int& key = DecisionKey();
    // The key stops a second decision in the same cell. Heading right in (6, 5) stores 6 + 5 + 3 =
    // 14; in (7, 5) the sum is 15, so a new choice is made.
    if (key == cx + cy + d)
        return;
    const int txc = C2DMazeManager::CellOf(tx), tyc = C2DMazeManager::CellOf(ty);
    const float x = m_position[0];
    const bool onBoard = x >= 0.0f && x <= 27.0f;
    int best = kNoChoice, choice = d;
    auto consider = [&](int direction, bool allowed) {
        if (!allowed)
            return;
        const int nx = cx + C2DMazeManager::DirX(direction) - txc;
        const int ny = cy + C2DMazeManager::DirY(direction) - tyc;
        const int distance = nx * nx + ny * ny;
        // Ties go to the direction tried last, so up beats left, left beats down and down beats
        // right. From (10, 10) to (12, 8), right and up both give 5, and up wins.
        if (distance <= best) {
            best = distance;
            choice = direction;
        }
    };
    consider(3, C2DMazeManager::GhostMapAt(cx + 1, cy) != '/' && d != 1 && cx <= 25);
    const char below = C2DMazeManager::GhostMapAt(cx, cy + 1);
    // '^' bars only the way down and 'V' only the way up. Beyond columns 0 to 27 neither is
    // allowed, and with reversing excluded too, the ghost keeps its heading through the tunnel.
    consider(2, below != '/' && below != '^' && d != 0 && cy <= 28 && onBoard);
    consider(1, C2DMazeManager::GhostMapAt(cx - 1, cy) != '/' && d != 3 && cx >= 2);
    const char above = C2DMazeManager::GhostMapAt(cx, cy - 1);
    consider(0, above != '/' && above != 'V' && d != 2 && cy >= 2 && onBoard);
    m_direction = m_nextDirection = choice;
    key = cx + cy + choice;
}

void C2DGhost::MoveMONSTERijike()
{
    static const int kCandidates[8] = {3, 2, 1, 0, 3, 2, 1, 0};
    if (!C2DMazeManager::AtCellCentre(m_position, m_prevPosition))
        return;
    C2DMazeManager* m = m_pManager;
    // The index is shared, so each frightened ghost at a cell centre moves it on for the others,
    // even when the key then ends the call.
    m->m_randomIndex = (m->m_randomIndex * 5 + 1) % MAZE_GHOST_RAND_TABLE_SIZE;
    const int cx = C2DMazeManager::CellOf(m_position[0]), cy = C2DMazeManager::CellOf(m_position[1]);
    int& key = DecisionKey();
    if (key == cx + cy + m_nextDirection)
        return;
    // Picks where the search starts; the list is doubled so four tries fit from any start. k = 2
    // tries left, up, right, down and takes the first open one that is no reversal.
    const int k = int(s_GhostRandTable[size_t(m->m_randomIndex)] % 4u);
    const int reverse = m_nextDirection >= 0 ? Reverse(m_nextDirection) : -1;
    for (int i = 0; i < 4; i++) {
        const int candidate = kCandidates[k + i];
        if (candidate != reverse && MapCheck(candidate) &&
            ((cx >= 1 && cx <= 26) || candidate == 1 || candidate == 3)) {
            m_direction = m_nextDirection = candidate;
            break;
        }
    }
    key = cx + cy + m_nextDirection;
}

int C2DGhost::MapCheck(int direction) const
{
    const int cx = C2DMazeManager::CellOf(m_position[0]), cy = C2DMazeManager::CellOf(m_position[1]);
    // In the edge columns and beyond, the map is not consulted; the caller itself limits the ghost
    // to left and right off the board.
    if (cx < 1 || cx > 26)
        return 1;
    const char c = C2DMazeManager::GhostMapAt(cx + C2DMazeManager::DirX(direction),
                                              cy + C2DMazeManager::DirY(direction));
    if (Frightful(m_look))
        return c != '/' && c != '^';
    if (m_status == GHOST2D_EYES)
        return c != '/';
    switch (c) {
    case ' ': case '.': case '+': case 'V': case 'W': case 'w': case 'f': case 'F':
        return 1;
    default:
        return 0;
    }
}

// Releases at most one ghost per call, and the next only after the last has passed the door, as
// m_highestGhostOut rises there. The table holds dot counts, with level 2's row serving later
// levels.
void C2DGhost::AppearMonster()
{
    C2DMazeManager* m = m_pManager;
    const int n = m->m_highestGhostOut;
    if (n < 0 || n > 2)
        return;
    if (C2DMazeManager::s_GhostAppearTimes[std::min(m->m_level, 2)][n] > m->m_dotsEaten)
        return;
    C2DGhost* next = m->m_pGhosts[n + 1];
    if (next && next->m_status == GHOST2D_WAITING)
        next->m_status = GHOST2D_LEAVING;
}

void C2DGhost::CheckForGulpoCollision()
{
    C2DMazeManager* m = m_pManager;
    if (m->m_paused || m_status == GHOST2D_EYES || m_status == GHOST2D_ENTERING || m_status == GHOST2D_EATEN ||
        !m->m_pGulpo)
        return;
    bool anyFrightened = false;
    for (const C2DGhost* ghost : m->m_pGhosts)
        anyFrightened = anyFrightened || (ghost && Frightful(ghost->m_look));
    const float dx = std::fabs(m->m_pGulpo->m_position[0] - m_position[0]);
    const float dy = std::fabs(m->m_pGulpo->m_position[1] - m_position[1]);
    // While any ghost looks frightened, the larger box applies to all of them, including those
    // that would catch the hero.
    const bool touch = anyFrightened ? dx < 0.5f && dy < 0.5f : dx <= 0.25f && dy <= 0.25f;
    if (!touch)
        return;
    // Set before the outcome is decided, so another ghost tested in the same frame returns early
    // and only one meeting counts.
    m->m_paused = 1;
    if (!Frightful(m_look)) {
        m->m_pauseReason = MAZE2DPAUSE_CAUGHT;
        m->m_deathTimer = 0.0f;
        return;
    }
    m_status = GHOST2D_EATEN;
    // The clamp keeps the score index in range: a count of 4 or more still earns the fourth score.
    const int eaten = std::clamp(m->m_ghostsEaten, 0, 3);
    m->SetScoreText(m_position[0], m_position[1], 1, eaten);
    m->m_score += m->m_ghostScores[eaten];
    m->m_ghostsEaten++;
    m->m_pauseReason = MAZE2DPAUSE_GHOSTEATEN;
    m->m_eatPauseTimer = EATMONSTER_PAUSE_TIME;
    if (!m->m_scene && !m->m_demo)
        m_soundUser.PlaySound(m_eatSound, 255, 0);
}

void C2DGhost::UpdateAnimation(int force)
{
    m_frameTimer -= m_pManager->m_frameTime;
    if (m_frameTimer >= 0.0f && !force)
        return;
    // A forced call redraws for a new direction or look without flipping the frame or restarting
    // its timer, so frequent turns do not upset the rhythm.
    if (!force) {
        m_frame ^= 1;
        m_frameTimer = kFrameTime;
    }
    const int d = std::clamp(m_direction, 0, 3), f = m_frame & 1;
    const int8_t* cell = m_look >= 0 && m_look <= 2 ? s_GhostAlteredUV[m_look][d][f]
                                                    : s_GhostUV[std::clamp(int(m_type), 0, 3)][d][f];
    C2DMazeManager::SetSpriteCell(m_pOverlay, cell[0], cell[1]);
}

// Direction and speed are left as they were, and the zero timer makes the next UpdateAnimation
// flip the frame.
void C2DGhost::EnterScene(float x, float y)
{
    m_position[0] = m_prevPosition[0] = x;
    m_position[1] = m_prevPosition[1] = y;
    SetPosition();
    m_status = GHOST2D_CHASE;
    m_frightened = 0;
    m_reverse = 0;
    m_frame = 0;
    m_frameTimer = 0.0f;
    m_look = -1;
}

void C2DGhost::SetPosition()
{
    m_pManager->SetPosition(m_pOverlay, m_position[0], m_position[1]);
}
