/*
 * Moves the hero and draws him, alive or dying. MoveGulpo takes a wanted direction from the stick
 * or the demo route, turns when a cell centre and an open way allow it, then steps, stops at walls
 * and eats. While the game is paused it only calls UpdateMouth, which also runs the death: a
 * ghost's touch zeroes the manager's death timer, and UpdateMouth advances it until a life is
 * taken.
 */
#include "MiniGames/C2DGulpo.h"

#include <algorithm>
#include <cmath>

#include "Framework/Player/CControllers.h"
#include "MiniGames/C2DMazeManager.h"
#include "MiniGames/C2DMazeOverlays.h"
#include "bInput/bInput.h"
#include "bKernel/bString.h"
#include "frRuntime/CFWorldNodeTextureOverlay.h"

namespace {

constexpr float kStickDeadZone = 0.3f;
constexpr float kDeathStill = 1.0f;
constexpr float kDeathSound = 1.2f;
constexpr float kDeathEnd = 3.0f;

// A missing channel or a zero full scale reads as a centred stick, which also avoids dividing by
// zero.
float Stick(int channel)
{
    const _TBIInputChannel* input = Maze2DChannel(channel);
    return input && input->fullScale != 0 ? float(input->value) / float(input->fullScale) : 0.0f;
}

}   // namespace

const int8_t C2DGulpo::s_MouthUV[4][4][2] = {{{5, 6}, {4, 6}, {5, 6}, {3, 6}},
                                             {{0, 6}, {2, 6}, {1, 6}, {2, 6}},
                                             {{3, 5}, {4, 5}, {5, 5}, {4, 5}},
                                             {{1, 5}, {2, 5}, {1, 5}, {0, 5}}};
const int8_t C2DGulpo::s_BigHeadUV[4][2] = {{2, 10}, {4, 10}, {2, 10}, {0, 10}};
// Played at 8 cells a second from second 1 to second 3. The repeated cell holds for half a second
// before the last one.
const int8_t C2DGulpo::s_DeadUV[16][2] = {{0, 7}, {1, 7}, {2, 7}, {3, 7}, {4, 7}, {5, 7}, {6, 7}, {7, 7},
                                          {0, 8}, {1, 8}, {2, 8}, {3, 8}, {3, 8}, {3, 8}, {3, 8}, {4, 8}};

#define L(n) {1, n}
#define R(n) {3, n}
#define U(n) {0, n}
#define D(n) {2, n}
// Each stop is a column or a row according to its direction: from (13.5, 23) he goes left to
// column 9, then down to row 26. The closing -1 matches no cell.
const S2DDemoStep C2DGulpo::moveTbl[MAZE2D_DEMO_STEPS] = {
    L(9),  D(26), R(12), D(29), R(26), U(26), L(24), U(23), R(26), U(20), L(18), U(11), L(9),  D(14), L(6),  U(1),
    L(1),  D(5),  R(12), U(1),  L(6),  D(8),  L(1),  U(5),  R(9),  D(8),  R(12), D(11), L(9),  D(14), L(21), D(26),
    R(26), D(29), L(1),  U(26), R(3),  U(23), L(1),  U(20), R(12), D(23), R(15), U(20), R(26), D(23), L(24), D(26),
    R(26), D(29), L(1),  U(26), R(3),  U(23), L(1),  U(20), R(12), D(23), R(15), U(20), U(-1)};
#undef L
#undef R
#undef U
#undef D

C2DGulpo::C2DGulpo(C2DMazeManager* manager, CFWorldNodeTextureOverlay* overlay)
    : m_pManager(manager), m_pOverlay(overlay), m_munchSound(bkStringCRC("munch a.wav", 0)),
      m_fruitSound(bkStringCRC("fruit.wav", 0)), m_deathSound(bkStringCRC("death 1.wav", 0))
{
}

// The manager's pause reason must no longer be MAZE2DPAUSE_CAUGHT here, or UpdateMouth would
// advance the death instead of setting the mouth.
void C2DGulpo::Initialise()
{
    m_wantedDirection = 1;
    m_position[0] = m_prevPosition[0] = 13.5f;
    m_position[1] = m_prevPosition[1] = 23.0f;
    m_direction = 1;
    m_demoStep = 0;
    m_speedColumn = SPEEDCOL_HERO;
    m_speed = m_pManager->Speed(SPEEDCOL_HERO);
    UpdateMouth();
    SetPosition();
}

// The stronger axis wins after the dead zone: (0.5, -0.2) gives right. A tie such as (0.6, 0.6),
// or a released stick, keeps the current direction, so he runs on.
int C2DGulpo::StickDirection(float x, float y, int current)
{
    if (std::fabs(x) < kStickDeadZone)
        x = 0.0f;
    if (std::fabs(y) < kStickDeadZone)
        y = 0.0f;
    if (std::fabs(x) > std::fabs(y))
        return x > 0.0f ? 3 : 1;
    if (std::fabs(y) > std::fabs(x))
        return y > 0.0f ? 2 : 0;
    return current;
}

void C2DGulpo::MoveGulpo()
{
    C2DMazeManager* m = m_pManager;
    if (m->m_demo && Maze2DPressed(CONTROLLERCHANNEL_BUTTONBOTTOM))
        m->GameOver();
    if (m->m_paused == 1)
        UpdateMouth();
    if (m->m_paused != 0)
        return;
    if (!m->m_demo && !m->m_scene)
        m_wantedDirection = StickDirection(Stick(CONTROLLERCHANNEL_STICK1X), Stick(CONTROLLERCHANNEL_STICK1Y),
                                           m_wantedDirection);
    else if (m->m_demo)
        DemoMove();
    if (!m->m_scene)
        SpeedControl();
    const float step = m_speed * m->m_frameTime;
    // The wanted direction is kept until it can be taken, so a push before a corner still turns
    // him there. This must precede the update of m_prevPosition, which the centre test needs from
    // the last frame.
    if (m_wantedDirection != m_direction && C2DMazeManager::AtCellCentre(m_position, m_prevPosition) &&
        !m->m_scene &&
        m->CanMoveTo(m_position[0], m_position[1], C2DMazeManager::DirX(m_wantedDirection),
                     C2DMazeManager::DirY(m_wantedDirection)))
        m_direction = m_wantedDirection;
    UpdateMouth();
    m_prevPosition[0] = m_position[0];
    m_prevPosition[1] = m_position[1];
    const int dx = C2DMazeManager::DirX(m_direction), dy = C2DMazeManager::DirY(m_direction);
    m_position[0] += float(dx) * step;
    m_position[1] += float(dy) * step;
    m->CollideWithMaze(&m_position[0], &m_position[1], dx, dy);
    SetPosition();
    // Scenes and the demo collect pickups too, but silently.
    const int kind = m->CollectPickup(m_position[0], m_position[1]);
    if (m->m_scene || m->m_demo)
        return;
    if (kind == 1 || kind == 2)
        m_soundUser.PlaySound(m_munchSound, 255, 0);
    else if (kind >= 3 && kind <= 10)
        m_soundUser.PlaySound(m_fruitSound, 255, 0);
}

// Reads the speed again only when the fright starts or ends. Any other speed column is left alone.
void C2DGulpo::SpeedControl()
{
    C2DMazeManager* m = m_pManager;
    if (m->m_frightTimer <= 0.0f && m_speedColumn == SPEEDCOL_HEROFRIGHT) {
        m_speedColumn = SPEEDCOL_HERO;
        m_speed = m->Speed(m_speedColumn);
    } else if (m->m_frightTimer > 0.0f && m_speedColumn == SPEEDCOL_HERO) {
        m_speedColumn = SPEEDCOL_HEROFRIGHT;
        m_speed = m->Speed(m_speedColumn);
    }
}

void C2DGulpo::DemoMove()
{
    int& i = m_demoStep;
    i = std::clamp(i, 0, MAZE2D_DEMO_STEPS - 1);
    const bool vertical = m_wantedDirection == 0 || m_wantedDirection == 2;
    const int here = C2DMazeManager::CellOf(vertical ? m_position[1] : m_position[0]);
    if (here == moveTbl[i].stop && i < MAZE2D_DEMO_STEPS - 1)
        i++;
    // Reaching the last real stop moves on to the -1 entry, and this steps back again, so the
    // route ends with him still wanting to go up.
    if (moveTbl[i].stop == -1 && i > 0)
        i--;
    m_wantedDirection = moveTbl[i].direction;
}

void C2DGulpo::UpdateMouth()
{
    C2DMazeManager* m = m_pManager;
    // Hidden during pauses other than his own death, such as the one that shows an eaten ghost's
    // score.
    if (!m->m_scene && m_pOverlay)
        m_pOverlay->ShowNode(!(m->m_paused && m->m_pauseReason != MAZE2DPAUSE_CAUGHT));
    if (m->m_pauseReason == MAZE2DPAUSE_CAUGHT) {
        const float before = m->m_deathTimer;
        m->m_deathTimer += m->m_frameTime;
        const float t = m->m_deathTimer;
        if (t <= kDeathEnd) {
            if (t >= kDeathStill && m_pOverlay) {
                // At 1.5 seconds this gives cell 4; at exactly 3.0 it gives 16, which the limit
                // brings back to the last cell.
                const int8_t* cell = s_DeadUV[std::min(int((t - kDeathStill) * 8.0f), 15)];
                m_pOverlay->SetUVs(float(cell[0]) / 16.0f, float(cell[1]) / 16.0f, float(cell[0] + 1) / 16.0f,
                                   float(cell[1] + 1) / 16.0f);
            }
            // Comparing the timer before and after the step plays the sound once, whatever the
            // frame time.
            if (before <= kDeathSound && t > kDeathSound && !m->m_scene && !m->m_demo)
                m_soundUser.PlaySound(m_deathSound, 255, 0);
            return;
        }
        // m_lives counts the spare lives: dying with 0 left gives -1 and ends the game. The calls
        // below must end the caught state, or the next update would take another life.
        m->m_lives--;
        if (m->m_lives < 0)
            m->GameOver();
        else
            m->ResetLevel(1);
        return;
    }
    const bool across = m_direction == 1 || m_direction == 3;
    // The mouth follows the distance along his path, four frames a cell, and so stops when he
    // does: x = 13.5 gives frame 0, 13.75 frame 1. The absolute value keeps the index from going
    // negative left of the board.
    const float v = across ? std::fabs(m_position[0]) : m_position[1];
    const int frame = int((v + 0.5f) * 4.0f) % 4;
    if (!m_pOverlay)
        return;
    if (m_bigHead) {
        const int8_t* cell = s_BigHeadUV[frame];
        m_pOverlay->SetUVs(float(cell[0]) / 16.0f, float(cell[1]) / 16.0f, float(cell[0] + 2) / 16.0f - 1.0f / 256.0f,
                           float(cell[1] + 2) / 16.0f - 1.0f / 256.0f);
        return;
    }
    const int8_t* cell = s_MouthUV[std::clamp(m_direction, 0, 3)][std::abs(frame)];
    C2DMazeManager::SetSpriteCell(m_pOverlay, cell[0], cell[1]);
}

void C2DGulpo::SetPosition()
{
    m_pManager->SetPosition(m_pOverlay, m_position[0], m_position[1]);
}
