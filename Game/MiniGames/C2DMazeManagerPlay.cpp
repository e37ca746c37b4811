// The 2D maze's game: its states and the rules the manager keeps.
#include <algorithm>
#include <cmath>

#include "MiniGames/C2DGhost.h"
#include "MiniGames/C2DGulpo.h"
#include "MiniGames/C2DMazeManager.h"
#include "MiniGames/C2DMazeOverlays.h"
#include "MiniGames/C2DMazeScenes.h"
#include "bKernel/bString.h"
#include "bSound/bSample.h"
#include "bSound/bSoundSystem.h"
#include "feCore/CFResource.h"
#include "feCore/CFSoundResource.h"
#include "frRuntime/CFWorldNodeStringOverlay.h"
#include "frRuntime/CFWorldNodeTextureOverlay.h"

namespace {

// The times here are spent in steps of m_frameTime. kReadyFirst is also the exact value that
// UpdateGame tests to start the intro tune, so a ready that begins with another value plays none.
constexpr float kReadyFirst = 4.5f;
constexpr float kLevelEnd = 4.0f;
constexpr float kFlashEnd = 0.66f;
constexpr float kGameOverWait = 3.0f;
constexpr float kLabelBlink = 0.5f;
constexpr float kPillBlink = 0.33f;
constexpr float kFruitStay = 10.0f;
constexpr float kFruitScoreStay = 1.0f;
constexpr float kFruitScale = 0.1f;
constexpr float kFrightWarning = 2.0f;

// A null node counts as hidden, so the callers that toggle or hide a sprite need no check of their
// own.
bool Shown(const CFWorldNode* node)
{
    return node && (node->fFlags & FWORLDNODE_SHOWN);
}

// The buffer is filled even when there is no overlay. An int needs at most 11 characters and the
// terminator, which fits MAZE2D_TEXT_SIZE; numbers below 10 are padded to two places.
void Write(CFWorldNodeStringOverlay* text, char16_t* buffer, int value)
{
    Maze2DPrint(buffer, "%2d", value);
    if (text)
        text->SetString(buffer);
}

// True while an eaten ghost travels home or enters the house. GHOST2D_EATEN, the state during the
// eat pause, is not included.
bool Eyes(int status)
{
    return status == GHOST2D_EYES || status == GHOST2D_ENTERING;
}

// Asks a ghost with a next direction to reverse at its next centre.
void AskReverse(C2DGhost* ghost)
{
    if (ghost->m_nextDirection >= 0)
        ghost->m_reverse = 1;
}

}   // namespace

// The entries are pick-up kinds, so they index the three pick-up tables below: the first, 3, is
// worth 100 points and uses sprite cell (0, 9).
const int C2DMazeManager::s_FruitNum[19] = {3, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 10, 10, 10, 10, 10};
// Indexed by pick-up kind: 0 nothing, 1 a dot, 2 a pill, 3 to 10 the fruits. s_PickupUVs and
// s_PickupScoreUVs share this index and must stay in step with it.
const int C2DMazeManager::s_PickupPoints[11] = {0, 10, 50, 100, 300, 500, 700, 1000, 2000, 3000, 5000};
const int8_t C2DMazeManager::s_PickupUVs[11][2] = {{0, 0}, {0, 0}, {0, 0}, {0, 9}, {1, 9}, {2, 9},
                                                   {4, 9}, {5, 9}, {6, 9}, {3, 9}, {7, 9}};
const S2DTexelRect C2DMazeManager::s_PickupScoreUVs[11] = {
    {0, 0, 0, 0},       {130, 56, 139, 64}, {144, 56, 155, 64}, {162, 56, 176, 64}, {176, 56, 192, 64},
    {192, 56, 208, 64}, {208, 56, 224, 64}, {129, 64, 146, 72}, {158, 64, 179, 72}, {190, 64, 211, 72},
    {222, 64, 243, 72}};
const S2DTexelRect C2DMazeManager::s_GhostScoreUVs[4] = {
    {128, 43, 144, 51}, {144, 43, 160, 51}, {160, 43, 176, 51}, {176, 43, 193, 51}};
// One row per m_speedRow, with columns numbered by the SPEEDCOL values. In row 0 a ghost normally
// runs at 7.03125, rises to 7.5 and then 7.96875 with the speed-ups, and drops to 4.6875 when
// frightened and 3.75 in the tunnel.
const float C2DMazeManager::ms_SpeedTable[MAZE2D_SPEED_ROWS][MAZE2D_SPEED_COLUMNS] = {
    {7.5f, 7.03125f, 7.5f, 8.4375f, 7.96875f, 7.03125f, 7.03125f, 7.5f, 7.96875f, 4.6875f, 3.75f, 15.0f},
    {8.4375f, 7.96875f, 7.03125f, 8.90625f, 8.4375f, 7.5f, 7.96875f, 8.4375f, 8.90625f, 5.15625f, 4.21875f, 15.0f},
    {9.375f, 8.90625f, 7.96875f, 9.375f, 8.90625f, 7.96875f, 8.90625f, 9.375f, 9.84375f, 5.625f, 4.6875f, 15.0f},
    {8.4375f, 7.96875f, 7.03125f, 8.4375f, 7.96875f, 7.03125f, 8.90625f, 9.375f, 9.84375f, 4.21875f, 4.6875f, 15.0f}};
const int C2DMazeManager::s_PowerUpTimes[20] = {6, 5, 4, 3, 2, 5, 2, 2, 1, 5, 2, 1, 1, 3, 1, 1, 0, 1, 0, 0};
const int C2DMazeManager::s_SPartTimes[19][2] = {{20, 10}, {30, 15}, {40, 20}, {40, 20}, {40, 20},
                                                 {50, 25}, {50, 25}, {50, 25}, {60, 30}, {60, 30},
                                                 {60, 30}, {80, 40}, {80, 40}, {80, 40}, {100, 50},
                                                 {100, 50}, {100, 50}, {100, 50}, {120, 60}};
// These are running totals of m_modeTimer, not lengths. In row 0 scatter ends at 7, chase at 27
// (20 later) and scatter again at 34. Even phases end a scatter and odd ones a chase; -1 means
// chase from then on.
const float C2DMazeManager::s_GhostAttackTiming[MAZE2D_SPEED_ROWS][8] = {
    {7, 27, 34, 54, 59, 79, 84, -1},
    {7, 27, 34, 54, 59, -1, -1, -1},
    {5, 25, 30, 50, 55, -1, -1, -1},
    {5, 25, 30, 50, 55, -1, -1, -1}};
const int C2DMazeManager::s_GhostAppearTimes[3][3] = {{1, 30, 90}, {1, 1, 50}, {1, 1, 1}};

float C2DMazeManager::Speed(int column) const
{
    // The two house speeds lie past the table's 12 columns and must be answered before the lookup.
    if (column == SPEEDCOL_HOUSE)
        return 3.75f;
    if (column == SPEEDCOL_ENTER)
        return 7.5f;
    // A row outside the table falls back to the nearest one, while an unknown column gives 0.
    const int row = std::clamp(m_speedRow, 0, MAZE2D_SPEED_ROWS - 1);
    return column >= 0 && column < MAZE2D_SPEED_COLUMNS ? ms_SpeedTable[row][column] : 0.0f;
}

// The offset roughly doubles each time the dots left fall to the next power of two. The limits are
// exclusive: 65 left gives 1625, 64 left gives 3250.
int C2DMazeManager::SirenOffset(int remaining)
{
    if (remaining > 128)
        return 812;
    if (remaining > 64)
        return 1625;
    if (remaining > 32)
        return 3250;
    if (remaining > 16)
        return 6500;
    return 13000;
}

float C2DMazeManager::AttackTiming(int speedRow, int phase)
{
    // Callers may pass a phase past the end of the row; it reads as -1, the same as a finished
    // schedule.
    if (speedRow < 0 || speedRow >= MAZE2D_SPEED_ROWS || phase < 0 || phase >= 8)
        return -1.0f;
    return s_GhostAttackTiming[speedRow][phase];
}

void C2DMazeManager::StartLoop(CFSoundResource* loop)
{
    if (loop) {
        loop->Stop();
        loop->Start();
    }
}

void C2DMazeManager::StopLoop(CFSoundResource* loop)
{
    if (loop)
        loop->Stop();
}

void C2DMazeManager::StopLoops()
{
    StopLoop(m_pSiren);
    StopLoop(m_pPelletLoop);
    StopLoop(m_pEyesLoop);
}

void C2DMazeManager::SetSirenPitch()
{
    if (!m_pSiren)
        return;
    auto* sample =
        reinterpret_cast<_TBSample*>(bLoadResourceByCRC(nullptr, m_pSiren->fNameCRC, BRESOURCETYPE_SAMPLE, 0));
    // The offset is added to the sample's own rate, not to the channel's current one, so calling
    // this every frame does not make the pitch drift. With no dots eaten, 244 remain and the
    // offset is 812.
    if (sample)
        bsSetChannelFrequency(m_pSiren->fVoice, int(sample->frequency) + SirenOffset(MAZE2D_PICKUPS - m_dotsEaten));
}

// Runs one state per call. A state set during the call, for example by CollectPickup or when ready
// ends, takes effect on the next call, and the rest of the current step still runs. The texts are
// refreshed in every state, idle included.
void C2DMazeManager::UpdateGame()
{
    switch (m_state) {
    case MAZE2D_READY:
        if (m_readyTimer <= 0.0f)
            break;
        // The timer is reduced just below, so this equality can hold only on the first frame of a
        // full-length ready, and the tune starts once.
        if (m_readyTimer == kReadyFirst && Audible())
            m_soundUser.PlaySound(bkStringCRC("intro.wav", 0), 255, 0);
        m_readyTimer -= m_frameTime;
        if (m_readyTimer <= 0.0f) {
            // A life comes off only when ready ends with no dot eaten and no score; a start that
            // already has points leaves m_lives alone.
            if (m_dotsEaten == 0 && m_score == 0)
                m_lives--;
            m_readyTimer = 0.0f;
            // In the demo the game-over overlay stays up over the running game.
            if (m_demo)
                Maze2DShow(m_pGameOverOverlay, 1);
            m_state = MAZE2D_PLAYING;
            if (Audible())
                StartLoop(m_pSiren);
            Maze2DShow(m_pReady, 0);
        }
        break;
    case MAZE2D_PLAYING:
        m_releaseTimer += m_frameTime;
        // The scatter and chase schedule stands still during fright, while the release timer runs
        // on. The exact test works because ControlMonster2 sets an expired fright timer to 0.
        if (m_frightTimer == 0.0f)
            m_modeTimer += m_frameTime;
        if (m_pGulpo)
            m_pGulpo->MoveGulpo();
        // Speeds are chosen after the hero has moved and before the ghosts do, so the ghosts move
        // at speeds that fit the current dot count and their own states.
        MonsterSpeedControl();
        for (C2DGhost* ghost : m_pGhosts)
            if (ghost)
                ghost->MoveMonster();
        SetSirenPitch();
        ControlMonster2();
        for (C2DGhost* ghost : m_pGhosts)
            if (ghost)
                ghost->AppearMonster();
        ControlMonster();
        UpdateFruit();
        UpdatePowerPills();
        break;
    case MAZE2D_CLEARED:
        // This state lasts a single call: it hides the ghosts, silences the loops and starts the
        // level-end timer.
        m_state = MAZE2D_LEVELEND;
        for (C2DGhost* ghost : m_pGhosts)
            if (ghost)
                Maze2DShow(ghost->m_pOverlay, 0);
        StopLoops();
        m_levelEndTimer = kLevelEnd;
        break;
    case MAZE2D_LEVELEND:
        m_levelEndTimer -= m_frameTime;
        if (m_levelEndTimer < 0.0f) {
            m_levelEndTimer = 0.0f;
            if (m_level == 1 || m_level == 4 || m_level == 8 || m_level == 12 || m_level == 16) {
                // The kind (0 after level 1, 1 after level 4, 2 later) does not change the scene.
                if (m_pCoffeeBreak)
                    m_pCoffeeBreak->InitCoffeeBreak(m_level == 1 ? 0 : m_level == 4 ? 1 : 2);
                m_state = MAZE2D_INTERMISSION;
            } else {
                NextRound();
            }
        } else if (m_levelEndTimer >= kFlashEnd) {
            // The maze changes colour every third of a timer unit. At 3.9 the product truncates to
            // 11, odd, so it is white; at 3.5 it is 10, so blue. Below kFlashEnd it goes black and
            // the hero disappears.
            if (int(m_levelEndTimer * 3.0f) % 2)
                Maze2DColour(m_pMaze, 255, 255, 255);
            else
                Maze2DColour(m_pMaze, 0, 0, 255);
        } else {
            Maze2DColour(m_pMaze, 0, 0, 0);
            if (m_pGulpo)
                Maze2DShow(m_pGulpo->m_pOverlay, 0);
        }
        break;
    case MAZE2D_INTERMISSION:
        // The intermission is polled until it returns nonzero; without a scene object the next
        // round starts at once.
        if (!m_pCoffeeBreak || m_pCoffeeBreak->UpdateCoffeeBreak())
            NextRound();
        break;
    case MAZE2D_GAMEOVER:
        m_gameOverTimer += m_frameTime;
        // A running scene cuts the wait short. Mode 0 hands the next update to the attract screen.
        if (m_gameOverTimer > kGameOverWait || m_scene) {
            m_mode = 0;
            m_gameOverTimer = 0.0f;
            // The blink in UpdateTexts may have left the label hidden, so it is shown again here.
            ShowLabel(m_pScoreText, 1);
            m_demo = 0;
            // A button still held from the game must be released before the front end can react to
            // it.
            DebouncePads();
        }
        break;
    default:
        break;
    }
    UpdateTexts();
}

void C2DMazeManager::UpdateTexts()
{
    // Texts are rewritten only when the value differs from the one last shown. m_shownScore starts
    // at -1, so a first score of 0 is still written.
    if (m_shownScore != m_score) {
        m_shownScore = m_score;
        Write(m_pScoreText, m_scoreText, m_score);
        // The high score follows the current score during play rather than waiting for the game to
        // end.
        if (m_score > m_highScore) {
            m_highScore = m_score;
            Write(m_pHighText, m_highText, m_highScore);
        }
    }
    if (m_demo) {
        for (CFWorldNodeTextureOverlay* icon : m_pLivesIcons)
            Maze2DShow(icon, 0);
        Maze2DShow(m_pCreditText, 1);
        ShowLabel(m_pCreditText, 1);
    } else {
        Maze2DShow(m_pCreditText, 0);
        ShowLabel(m_pCreditText, 0);
        if (m_shownLives != m_lives) {
            m_shownLives = m_lives;
            // With 2 lives icons 0 and 1 are shown; more than three lives still show three icons.
            for (int i = 0; i < MAZE2D_LIVES_ICONS; i++)
                Maze2DShow(m_pLivesIcons[i], i < m_lives);
        }
    }
    // Both score sprites are put up by SetScoreText and taken down here: the fruit's when its
    // timer has run out, the ghost's when the eat pause is over.
    if (Shown(m_pFruitScore) && m_fruitScoreTimer <= 0.0f)
        Maze2DShow(m_pFruitScore, 0);
    if (Shown(m_pGhostScore) && m_pauseReason != MAZE2DPAUSE_GHOSTEATEN)
        Maze2DShow(m_pGhostScore, 0);
    if (m_pauseReason == MAZE2DPAUSE_CAUGHT && m_deathTimer == 0.0f)
        StopLoops();
    if (!m_demo) {
        m_labelBlinkTimer += m_frameTime;
        if (m_labelBlinkTimer > kLabelBlink) {
            m_labelBlinkTimer = 0.0f;
            // The label's state is read from the text's first child, not from the text node, which
            // is why the child must exist before it can be toggled.
            if (m_pScoreText && m_pScoreText->fFirstChild)
                ShowLabel(m_pScoreText, !Shown(m_pScoreText->fFirstChild));
        }
    }
}

int C2DMazeManager::CollectPickup(float x, float y)
{
    if (m_scene)
        return 0;
    const int cx = CellOf(x), cy = CellOf(y);
    // The hero must be within 0.2 of the cell centre on both axes: at x 5.85 cell 6 can be eaten,
    // at 5.75 it cannot. The column and row limits also keep the index inside m_cells, for
    // instance when the hero is beyond the maze's sides.
    if (std::fabs(float(cx) - x) > 0.2f || std::fabs(float(cy) - y) > 0.2f || cx < 1 || cx > 26 || cy < 0 ||
        cy >= MAZE2D_ROWS)
        return 0;
    S2DMazeCell& cell = m_cells[cy][cx];
    int kind = 0;
    if (cell.c == '.' || cell.c == '+') {
        kind = cell.c == '.' ? 1 : 2;
        // Blanking the cell stops it from being counted twice, and makes UpdatePowerPills pass
        // over an eaten pill instead of showing it again.
        cell.c = ' ';
        Maze2DShow(cell.sprite, 0);
        m_dotsEaten++;
    } else if ((cell.c == 'f' || cell.c == 'F') && m_fruitShown) {
        m_fruitShown = 0;
        if (m_pFruit)
            m_pFruit->AlterToScale(0.0f, 0.0f, kFruitScale, 0, 0);
        kind = m_fruitKind;
        m_fruitScoreTimer = kFruitScoreStay;
        SetScoreText(13.5f, 17.0f, 0, m_fruitKind);
    }
    // The demo eats and counts dots but earns no points.
    if (kind && !m_demo)
        m_score += s_PickupPoints[std::clamp(kind, 0, 10)];
    if (kind == 2)
        EatenPill();
    // Only dots and pills add to this count, so a fruit left uneaten does not hold up the end of
    // the level.
    if (m_dotsEaten >= MAZE2D_PICKUPS)
        m_state = MAZE2D_CLEARED;
    return kind;
}

void C2DMazeManager::EatenPill()
{
    m_ghostsEaten = 0;
    // Each pill restarts the wait for the next ghost's release.
    m_releaseTimer = 0.0f;
    // The fright time is set, not added, so a second pill during fright refills it to
    // m_frightTime.
    m_frightTimer = m_frightTime;
    for (C2DGhost* ghost : m_pGhosts) {
        if (!ghost)
            continue;
        // Ghosts already reduced to eyes stay so. With a fright time of 0 no ghost is frightened,
        // but those out in the maze are still asked to reverse.
        if (!Eyes(ghost->m_status) && m_frightTime != 0.0f) {
            ghost->m_frightened = 1;
            m_frightLook = 1;
        }
        if (ghost->m_status == GHOST2D_CHASE || ghost->m_status == GHOST2D_SCATTER || ghost->m_status == GHOST2D_EYES)
            AskReverse(ghost);
    }
    StopLoop(m_pSiren);
    if (Audible())
        StartLoop(m_pPelletLoop);
}

void C2DMazeManager::SetScoreText(float x, float y, int kind, int index)
{
    CFWorldNodeTextureOverlay* sprite = kind == 0 ? m_pFruitScore : m_pGhostScore;
    const int count = kind == 0 ? 11 : 4;
    // An index outside the chosen table leaves the sprite as it was.
    if (!sprite || index < 0 || index >= count)
        return;
    const S2DTexelRect& r = kind == 0 ? s_PickupScoreUVs[index] : s_GhostScoreUVs[index];
    sprite->SetUVs(float(r.left) / 255.0f, float(r.top) / 255.0f, float(r.right) / 255.0f, float(r.bottom) / 255.0f);
    // The sprite is drawn at twice its texel size: ghost entry 0 is 16 by 8 texels and becomes 32
    // by 16.
    sprite->SetSize(float(2 * (r.right - r.left)), float(2 * (r.bottom - r.top)));
    sprite->ShowNode(1);
    SetPosition(sprite, x, y);
}

void C2DMazeManager::ShowMaze(int show)
{
    if (m_pMaze)
        for (CFWorldNode* child = m_pMaze->fFirstChild; child; child = child->fNextSibling) {
            child->ShowNode(show);
            // The sibling chain may close on itself, so the walk stops before returning to the
            // first child as well as at null.
            if (child->fNextSibling == m_pMaze->fFirstChild)
                break;
        }
    for (CFWorldNode* blank : m_pSideBlanks)
        Maze2DShow(blank, 1);
}

void C2DMazeManager::GhostReturned()
{
    // Once fright has run out ControlMonster2 has already stopped both loops and gone back to the
    // siren.
    if (m_frightTimer <= 0.0f)
        return;
    // The returning ghost's status must have left the eyes and entering states before this is
    // called, or it counts itself and the eyes loop goes on. Another ghost still on its way home
    // also keeps the loop.
    for (const C2DGhost* ghost : m_pGhosts)
        if (ghost && Eyes(ghost->m_status))
            return;
    StopLoop(m_pEyesLoop);
    if (!m_scene && m_pauseReason != MAZE2DPAUSE_CAUGHT && !m_demo)
        StartLoop(m_pPelletLoop);
}

void C2DMazeManager::UpdateFruit()
{
    if (!m_fruitShown) {
        // The fruit count stops a repeat while the dot count stands still: if the first fruit is
        // eaten with 70 dots still on the count, m_fruitsThisLevel is 1 and nothing new appears
        // until 170.
        if ((m_dotsEaten == 70 && m_fruitsThisLevel == 0) || (m_dotsEaten == 170 && m_fruitsThisLevel == 1)) {
            m_fruitTimer = kFruitStay;
            m_fruitsThisLevel++;
            m_fruitShown = 1;
            const int kind = std::clamp(m_fruitKind, 0, 10);
            SetSpriteCell(m_pFruit, s_PickupUVs[kind][0], s_PickupUVs[kind][1]);
            if (m_pFruit)
                m_pFruit->AlterToScale(1.0f, 1.0f, kFruitScale, 0, 0);
        }
        return;
    }
    m_fruitTimer -= m_frameTime;
    if (m_fruitTimer < 0.0f) {
        m_fruitShown = 0;
        if (m_pFruit)
            m_pFruit->AlterToScale(0.0f, 0.0f, kFruitScale, 0, 0);
        m_fruitTimer = 0.0f;
    }
}

void C2DMazeManager::UpdatePowerPills()
{
    // Pills hold their present look during a pause.
    if (m_pauseReason != MAZE2DPAUSE_NONE)
        return;
    m_pillBlinkTimer += m_frameTime;
    if (m_pillBlinkTimer <= kPillBlink)
        return;
    m_pillBlinkTimer = 0.0f;
    for (int i = 0; i < m_pillCellCount; i++) {
        S2DMazeCell* cell = m_pPillCells[i];
        if (cell->c != ' ' && cell->sprite)
            cell->sprite->ShowNode(!Shown(cell->sprite));
    }
}

void C2DMazeManager::ControlMonster()
{
    // Ghosts leave in index order. m_highestGhostOut is not raised here; until it is, the next
    // expiry picks the same ghost again.
    if (m_releaseTimer >= m_releaseLimit && m_highestGhostOut < 3) {
        if (C2DGhost* next = m_pGhosts[m_highestGhostOut + 1])
            next->m_status = GHOST2D_LEAVING;
        m_releaseTimer = 0.0f;
    }
    const float e = AttackTiming(m_speedRow, m_modePhase);
    auto toChase = [this]() {
        // Only ghosts roaming in scatter are switched. Those in the house, eaten or returning keep
        // their status.
        for (C2DGhost* ghost : m_pGhosts)
            if (ghost && ghost->m_status == GHOST2D_SCATTER) {
                AskReverse(ghost);
                ghost->m_status = GHOST2D_CHASE;
            }
        m_ghostMode = 0;
    };
    // This runs on every call after the schedule has ended, so a ghost that takes up scatter later
    // is turned to chase as well. The phase is not advanced past the -1.
    if (e == -1.0f) {
        toChase();
        return;
    }
    if (m_modeTimer < e)
        return;
    // In row 0, phase 0 turns the ghosts to chase at 7 and phase 1 turns them back to scatter at
    // 27.
    if (m_modePhase % 2 == 0) {
        toChase();
    } else {
        for (C2DGhost* ghost : m_pGhosts)
            if (ghost && ghost->m_status == GHOST2D_CHASE) {
                AskReverse(ghost);
                ghost->m_status = GHOST2D_SCATTER;
            }
        m_ghostMode = 1;
    }
    m_modePhase++;
}

void C2DMazeManager::ControlMonster2()
{
    // The eat pause is counted down before the pause test below; on the call that ends it, the
    // fright timer already runs again.
    if (m_eatPauseTimer > 0.0f) {
        m_eatPauseTimer -= m_frameTime;
        if (m_eatPauseTimer <= 0.0f) {
            m_eatPauseTimer = 0.0f;
            m_pauseReason = MAZE2DPAUSE_NONE;
            for (C2DGhost* ghost : m_pGhosts)
                if (ghost && ghost->m_status == GHOST2D_EATEN) {
                    StopLoop(m_pPelletLoop);
                    if (Audible())
                        StartLoop(m_pEyesLoop);
                    ghost->m_status = GHOST2D_EYES;
                }
            m_paused = 0;
        }
    }
    // While a ghost has just been eaten or the hero caught, the fright and fruit-score timers
    // stand still.
    if (m_pauseReason == MAZE2DPAUSE_GHOSTEATEN || m_pauseReason == MAZE2DPAUSE_CAUGHT)
        return;
    if (m_frightTimer > 0.0f) {
        const float before = m_frightTimer;
        m_frightTimer -= m_frameTime;
        if (m_frightTimer > 0.0f) {
            // In the last 2 units the look flips about every 14/64. Going from 1.77 to 1.755, the
            // scaled value drops from 113 to 112, a multiple of 14, and the look changes. Testing
            // the earlier value too keeps it from flipping again while it stays on that multiple.
            if (m_frightTimer < kFrightWarning && int(before * 64.0f) % 14 != 0 && int(m_frightTimer * 64.0f) % 14 == 0)
                m_frightLook = m_frightLook == 1 ? 2 : 1;
        } else {
            // It must be exactly 0, since UpdateGame compares with 0 before letting the schedule
            // run on.
            m_frightTimer = 0.0f;
            for (C2DGhost* ghost : m_pGhosts)
                if (ghost)
                    ghost->m_frightened = 0;
            StopLoop(m_pPelletLoop);
            StopLoop(m_pEyesLoop);
            if (Audible())
                StartLoop(m_pSiren);
        }
    }
    if (m_fruitScoreTimer > 0.0f) {
        m_fruitScoreTimer -= m_frameTime;
        if (m_fruitScoreTimer <= 0.0f) {
            m_fruitScoreTimer = 0.0f;
            m_paused = 0;
        }
    }
}

void C2DMazeManager::MonsterSpeedControl()
{
    const int remaining = MAZE2D_PICKUPS - m_dotsEaten;
    bool allOut = true;
    // The loop runs downward so that allOut has taken in the other ghosts by the time ghost 0, the
    // only one that speeds up, is reached.
    for (int type = MAZE2D_GHOSTS - 1; type >= 0; type--) {
        C2DGhost* ghost = m_pGhosts[type];
        if (!ghost)
            continue;
        if (ghost->m_status > GHOST2D_SCATTER)
            allOut = false;
        int column = ghost->m_speedColumn;
        const int status = ghost->m_status;
        const int cx = CellOf(ghost->m_position[0]), cy = CellOf(ghost->m_position[1]);
        const char here = MapAt(cx, cy);
        const bool tunnel = here == 'W' || here == 'w' || cx < 0 || cx > 27;
        // Status is tested before place, so eyes keep their speed in the tunnel; for roaming
        // ghosts the tunnel in turn outranks fright.
        if (status == GHOST2D_EYES) {
            column = SPEEDCOL_EYES;
        } else if (status == GHOST2D_WAITING || status == GHOST2D_LEAVING) {
            column = SPEEDCOL_HOUSE;
        } else if (status == GHOST2D_ENTERING) {
            column = SPEEDCOL_ENTER;
        } else {
            if (tunnel) {
                column = SPEEDCOL_TUNNEL;
            } else if (ghost->m_frightened) {
                column = SPEEDCOL_FRIGHTENED;
            } else if (type == 0) {
                // The second limit is tested first because a count below it may also be below the
                // first. With limits 20 and 10, 8 dots left gives the second speed-up and 15 the
                // first.
                if (remaining <= m_speedUp2 && allOut) {
                    column = SPEEDCOL_SPEEDUP2;
                    m_speedUpActive = 1;
                } else if (remaining <= m_speedUp1 && allOut) {
                    column = SPEEDCOL_SPEEDUP1;
                    m_speedUpActive = 1;
                } else {
                    m_speedUpActive = 0;
                }
            }
            // The last condition keeps the normal speed from overwriting the speed-up just chosen
            // for ghost 0.
            if (!tunnel && !ghost->m_frightened && (status == GHOST2D_CHASE || status == GHOST2D_SCATTER) &&
                !(type == 0 && m_speedUpActive))
                column = SPEEDCOL_GHOST;
        }
        // The speed is looked up only when the column changes, so a new m_speedRow alone does not
        // alter m_speed here.
        if (column != ghost->m_speedColumn) {
            ghost->m_speedColumn = column;
            ghost->m_speed = Speed(column);
        }
    }
}
