// The maze manager's play: eating and scoring, the fruit and power-ups it
// shows, the ghosts it releases and the catches it counts.
#include <cmath>
#include <cstring>

#include "FrontEnd/CComponent_Hud.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Nodes/CRoom.h"
#include "MiniGames/CMazeCellArray.h"
#include "MiniGames/CMazeManager.h"
#include "MiniGames/CMazeProps.h"
#include "MiniGames/CPropMazeGhost.h"
#include "MiniGames/CPropMazeGulpo.h"
#include "MiniGames/CPropMazeMunDotRobot.h"
#include "Props/CFruitCollectible.h"
#include "Props/CMunDotManager.h"
#include "Props/PickUpEffects.h"
#include "bDisplay/bView.h"
#include "bKernel/bString.h"
#include "bMaths/bMathsScalar.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldNodeEffect.h"
#include "frRuntime/CFWorldNodeSimulation.h"
#include "frRuntime/CFWorldSector.h"

namespace {

constexpr int kDotScore = 10;
constexpr int kPillScore = 50;
constexpr int kFruitScores[5] = {100, 300, 500, 700, 1000};
constexpr int kGhostScores[4] = {200, 400, 800, 1600};
// Counts of eaten dots and pills together at which the first and the second fruit appear.
constexpr int kFruitThresholds[2] = {70, 170};
constexpr int kRobotBelow = 36;
constexpr float kPickUpLifetime = 10.0f;
constexpr float kPickUpFade = 0.35f;
constexpr float kPopUpRise = 60.0f;
constexpr float kPopUpSeconds = 2.0f;

CComponent_Hud* Hud()
{
    CMode_Game* game = CMode_Game::Get();
    return game ? game->m_pHud : nullptr;
}

}   // namespace

// Picks the row whose value in the column is the smallest one not below the time. If a column held
// 30, 90, 60, a time of 45 would pick the 60, and a time of 100 would fall back to the 90. The
// result is always a valid row, so GenerateFruit indexes with it unchecked.
int CMazeManager::FruitSlotForTime(float playTime, int column)
{
    int chosen = -1;
    for (int row = 0; row < MAZE_MAX_FRUIT; row++) {
        const float value = ms_timeForFruit[row][column];
        // The strict comparison keeps the first of equal rows.
        if (value >= playTime && (chosen < 0 || value < ms_timeForFruit[chosen][column]))
            chosen = row;
    }
    if (chosen >= 0)
        return chosen;
    // Every value is below the time: the largest (the first of equals).
    chosen = 0;
    for (int row = 1; row < MAZE_MAX_FRUIT; row++)
        if (ms_timeForFruit[row][column] > ms_timeForFruit[chosen][column])
            chosen = row;
    return chosen;
}

void CMazeManager::AddScore(int points, int showPopUp, int)
{
    m_score += points;
    UpdateScore(0);
    CComponent_Hud* hud = Hud();
    // The score and the HUD's counter are already updated here; only the pop-up depends on the
    // hero and its transform.
    if (!showPopUp || !hud || !m_pMazeGulpo || !m_pMazeGulpo->fTransform)
        return;
    float from[2];
    bdSetIdentityObjectMatrix();
    PickUpScreenPoint(m_pMazeGulpo->fTransform->fPosition, from);
    // The text travels 60 units along the screen's second axis while its colour's last component
    // runs from 127 to 0.
    const float to[2] = {from[0], from[1] + kPopUpRise};
    char16_t text[16];
    bkStringSprintf16(text, "%d", points);
    const uint8_t fromColour[4] = {127, 127, 0, 127};
    const uint8_t toColour[4] = {127, 127, 127, 0};
    hud->CreateMovingString(text, from, to, fromColour, toColour, kPopUpSeconds);
}

void CMazeManager::UpdateScore(int)
{
    if (CComponent_Hud* hud = Hud())
        hud->UpdateMazeMundotsOfType(false, 29);
}

void CMazeManager::EatMunDot(const float* position)
{
    // A dot off the grid (or none) marks no tile; it still scores and counts.
    const SMazeTile* origin = m_pCells ? m_pCells->Tile(0, 0) : nullptr;
    const float size = GetMazeTileSize();
    if (position && origin && size > 0.0f) {
        // Dots lie at tile positions, so the quotient is nearly whole, and the added 1 keeps
        // rounding from dropping it a tile. With size 50 and the origin at 0, a dot at 149.99
        // gives 150.99 / 50 = 3.02, tile 3; without the 1 it would be 2.
        const float fx = (position[0] - origin->position[0] + 1.0f) / size;
        const float fz = (position[2] - origin->position[2] + 1.0f) / size;
        // The cast cuts towards zero, so values between -1 and 0 still mean tile 0. Anything lower
        // is refused here, and the setter ignores tiles past the far edges.
        if (fx > -1.0f && fz > -1.0f)
            SetMazeTileMunDotCollected(int(fx), int(fz), 1);
    }
    if (m_pMazeGulpo)
        m_pMazeGulpo->EatMunDot();
    AddScore(kDotScore, 0, 0);
    IncreaseMunDotsEaten();
}

// A pill counts as one more eaten item, which matches the pill count in the remaining sum. That
// step may complete the maze, and the ghosts are told about the pill afterwards even then.
void CMazeManager::EatPowerPill()
{
    AddScore(kPillScore, 1, 0);
    if (m_pMazeGulpo)
        m_pMazeGulpo->EatPowerPill();
    IncreaseMunDotsEaten();
    for (CPropMazeGhost* ghost : m_pGhosts)
        if (ghost)
            ghost->ReactToPowerPill();
}

void CMazeManager::IncreaseMunDotsEaten()
{
    m_dotsEaten++;
    // Pills are part of the sum: 240 dots and 4 pills leave 1 after 243 eaten and 0 after 244,
    // which completes the maze.
    const int remaining = m_dotsAtStart + m_powerPillCount - m_dotsEaten;
    m_timeSinceLastDot = 0.0f;
    if (remaining < 1) {
        CompleteMazeGame();
        // The last item ends the game, so it brings neither fruit nor robot.
        return;
    }
    // Equality is enough because the count rises by one per call. GenerateFruit raises
    // m_fruitGenerated, which moves the test on from 70 to 170 and then ends it; the bound on the
    // left also guards the array index.
    if (m_fruitGenerated < 2 && m_dotsEaten == kFruitThresholds[m_fruitGenerated])
        GenerateFruit();
    // The test on m_started keeps the robot from being started again on each later dot, since the
    // remaining count stays below 36.
    if (!m_noExtras && m_pMunDotRobot && !m_pMunDotRobot->m_started && remaining < kRobotBelow)
        m_pMunDotRobot->Start();
}

void CMazeManager::EatFruit(int kind)
{
    // A kind outside the score table earns nothing, yet the hero is still told of it.
    if (kind >= 0 && kind < 5)
        AddScore(kFruitScores[kind], 1, 0);
    if (m_pMazeGulpo)
        m_pMazeGulpo->EatFruit(kind);
}

void CMazeManager::EatPowerUp(int type)
{
    if (m_pMazeGulpo)
        m_pMazeGulpo->EatPowerUp(type);
    if (type == MAZEPOWERUP_HOME)
        OpenHomePortalEffect(1);
    for (CPropMazeGhost* ghost : m_pGhosts)
        if (ghost)
            ghost->ReactToPowerUp(type);
}

// Undoes what EatPowerUp set going: the ghosts stop reacting, and the home portal closes if this
// type had opened it.
void CMazeManager::PowerUpExpired(int type)
{
    for (CPropMazeGhost* ghost : m_pGhosts)
        if (ghost)
            ghost->StopReactingToPowerUp(type);
    if (type == MAZEPOWERUP_HOME)
        OpenHomePortalEffect(0);
}

void CMazeManager::PowerPillExpired(int resetChain)
{
    // The chain of eaten ghosts survives unless the caller asks for the reset; GulpoCaught also
    // clears it.
    if (resetChain)
        m_ghostsEatenInARow = 0;
    for (CPropMazeGhost* ghost : m_pGhosts)
        if (ghost)
            ghost->StopReactingToPowerPill();
}

int CMazeManager::GetGulpoPowerUp() const
{
    return m_pMazeGulpo ? m_pMazeGulpo->m_powerUpType : MAZEPOWERUP_NONE;
}

void CMazeManager::GhostEaten(int counts)
{
    if (!counts)
        return;
    m_ghostsEatenInARow++;
    // The first four ghosts of a chain bring 200, 400, 800 and 1600. A fifth still lengthens the
    // chain but scores nothing.
    if (m_ghostsEatenInARow <= 4)
        AddScore(kGhostScores[m_ghostsEatenInARow - 1], 1, 0);
}

void CMazeManager::GhostReturned()
{
    if (m_noExtras)
        return;
    // The decrement comes first in the condition, so the count also falls where IsServer() is
    // false; only the server generates the power-up and starts the next count of four.
    if (--m_returnsUntilPowerUp < 1 && IsServer()) {
        GeneratePowerUp();
        m_returnsUntilPowerUp = 4;
    }
}

// Returns 1 only when a life was really taken. A hero that is blinking or already caught is passed
// over, so one encounter cannot cost several lives.
int CMazeManager::GulpoCaught()
{
    if (!m_pMazeGulpo || m_pMazeGulpo->m_blinkTime > 0.0f || m_pMazeGulpo->m_caught)
        return 0;
    m_ghostsEatenInARow = 0;
    // With two lives left this leaves one and the hero merely dies; with one left it reaches 0 and
    // the game is lost. The HUD is refreshed after either.
    if (--m_lives < 1)
        LoseMazeGame();
    else
        Caught();
    if (CComponent_Hud* hud = Hud())
        hud->UpdateMazeLives(false);
    return 1;
}

void CMazeManager::Caught()
{
    if (m_pMazeGulpo)
        m_pMazeGulpo->Death(1);
}

// Shared by fruit and power-ups, which each have their own lifetime field, hence the pointer. The
// pick-up is moved into the grid's room and the maze's simulation before it is enabled.
void CMazeManager::PlaceMazePickUp(CCollectible* pickUp, float* lifetime)
{
    if (!pickUp || !m_pCells)
        return;
    if (m_pCells->fRoom && pickUp->fRoom != m_pCells->fRoom)
        pickUp->ReattachNode(m_pCells->fRoom, nullptr);
    auto* simulation = dynamic_cast<CFWorldNodeSimulation*>(m_pMazeSimulation);
    pickUp->SetSimulation(simulation ? &simulation->fSimulation : nullptr);
    *lifetime = kPickUpLifetime;
    pickUp->EnableAndReset(kPickUpFade);
}

void CMazeManager::GenerateFruit()
{
    // The previous fruit is hidden first, so at most one slot chosen here is on show.
    if (m_currentFruit >= 0 && m_pFruit[m_currentFruit]) {
        m_pFruit[m_currentFruit]->EnableNode(0);
        m_pFruit[m_currentFruit]->ShowNode(0);
    }
    // The first two fruits read column 0 of the time table, later ones column 1.
    m_currentFruit = FruitSlotForTime(m_timer, m_fruitGenerated < 2 ? 0 : 1);
    if (CMazeFruitCollectible* fruit = m_pFruit[m_currentFruit])
        PlaceMazePickUp(fruit, &fruit->m_lifetime);
    // An empty slot shows nothing but counts as generated.
    m_fruitGenerated++;
}

void CMazeManager::GeneratePowerUp()
{
    if (m_currentPowerUp >= 0 && m_pPowerUps[m_currentPowerUp]) {
        m_pPowerUps[m_currentPowerUp]->EnableNode(0);
        m_pPowerUps[m_currentPowerUp]->ShowNode(0);
    }
    // The mask gives a slot from 0 to 3, possibly the same one as before.
    m_currentPowerUp = bmRand() & 3;
    if (CMazePowerUp* powerUp = m_pPowerUps[m_currentPowerUp])
        PlaceMazePickUp(powerUp, &powerUp->m_lifetime);
}

// Only hides the fruit: m_currentFruit and m_fruitGenerated keep their values.
void CMazeManager::ResetFruit()
{
    for (CMazeFruitCollectible* fruit : m_pFruit)
        if (fruit) {
            fruit->EnableNode(0);
            fruit->ShowNode(0);
        }
}

void CMazeManager::ResetPowerUps()
{
    for (CMazePowerUp* powerUp : m_pPowerUps)
        if (powerUp) {
            powerUp->EnableNode(0);
            powerUp->ShowNode(0);
        }
}

void CMazeManager::ResetPowerPills()
{
    if (!m_pMazeSector || !m_pMazeSector->fTypeRings[0])
        return;
    for (CPropMazeClassicPowerPellet* pill : m_pPowerPills)
        if (pill)
            pill->Reset();
}

void CMazeManager::ResetMunDots()
{
    const int width = GetMazeMaxTilesX();
    const int height = GetMazeMaxTilesZ();
    for (int z = 0; z < height; z++)
        for (int x = 0; x < width; x++)
            if (GetMazeTileType(x, z) == MAZETILE_DOT)
                ResetMunDot(x, z, 0);
}

void CMazeManager::ResetDashStrips()
{
    const int width = GetMazeMaxTilesX();
    const int height = GetMazeMaxTilesZ();
    for (int z = 0; z < height; z++)
        for (int x = 0; x < width; x++) {
            const int type = GetMazeTileType(x, z);
            if (type >= MAZETILE_DASH_POSZ && type <= MAZETILE_DASH_POSX && GetMazeTileDashStripDisabled(x, z))
                SetMazeTileDashStripDisabled(x, z, 0);
        }
    // Has to follow the tile loop, because clearing a tile's state there also switches its strip
    // off.
    for (int i = 0; i < m_dashStripCount; i++)
        if (m_pDashStrips[i]) {
            m_pDashStrips[i]->EnableNode(1);
            m_pDashStrips[i]->ShowNode(1);
        }
}

void CMazeManager::OpenHomePortalEffect(int on)
{
    if (!m_pHomePortalEffect)
        return;
    if (on)
        m_pHomePortalEffect->SwitchOn();
    else
        m_pHomePortalEffect->SwitchOff();
}

void CMazeManager::SetNextGhostForRelease()
{
    // Searches onwards from the slot after the current one and never wraps. When no enabled ghost
    // qualifies the index ends at 4, past the last ghost, so check it before using it.
    for (m_nextGhostToRelease++; m_nextGhostToRelease <= 3; m_nextGhostToRelease++) {
        const CPropMazeGhost* ghost = m_pGhosts[m_nextGhostToRelease];
        if (ghost && (ghost->fFlags & FWORLDNODE_ENABLED) && (ghost->m_controller == 2 || ghost->m_controller == -1))
            break;
    }
}

void CMazeManager::ResetMunDot(int x, int z, int count)
{
    if (!m_pCells || !m_pCells->Tile(x, z))
        return;
    // Only a collected dot is moved back and counted; resetting one that is still there changes
    // nothing.
    if (GetMazeTileMunDotCollected(x, z)) {
        auto* room = dynamic_cast<CRoom*>(m_pCells->fRoom);
        if (room && room->m_pDotManager)
            room->m_pDotManager->MoveToActiveList(GetMazeTileMunDotIdx(x, z), nullptr, nullptr);
        if (count)
            m_dotsAtStart++;
    }
    // Cleared last, since the test above needs the old state.
    SetMazeTileMunDotCollected(x, z, 0);
}
