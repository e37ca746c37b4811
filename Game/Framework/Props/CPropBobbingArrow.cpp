/*
 * Moves the arrow's transform a little on each update, lets the base prop update, then measures
 * the distance to the current player.
 */
#include "Framework/Props/CPropBobbingArrow.h"

#include <cmath>

#include "Framework/Main/GameNodeFactories.h"
#include "Framework/Managers/CCharacterManager.h"
#include "Framework/Modes/CGameMode_World.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Props/CPropCharacter.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsQuat.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"

namespace {

constexpr float kPhaseStep = 0.05f;
// Scales a speed, not a height: with a step of one sixtieth per update the arrow travels about 2 *
// 2 / 0.05 = 80 units between its lowest and highest point.
constexpr float kBobHeight = 2.0f;
constexpr float kTurnPerSixtieth = 0.034906585f;   // 2 degrees

// The level's player, or null without a level, a character manager or a player.
CFWorldNode* Player()
{
    CMode_Game* game = CMode_Game::m_pModeGame;
    CGameMode_World* level = game ? game->m_pLevelWorld : nullptr;
    CCharacterManager* characters = level ? level->m_pCharacterManager : nullptr;
    return characters ? characters->m_pCurrentCharacter : nullptr;
}

}   // namespace

CPropBobbingArrow::~CPropBobbingArrow() = default;

void CPropBobbingArrow::Update()
{
    CFWorldNode* player = Player();
    // The phase advances by a fixed step per call, so one bob takes about 126 updates (6.283 /
    // 0.05). The wrap keeps the value small.
    m_phase = std::fmod(m_phase + kPhaseStep, BM_TWOPI);
    const float dt = CFSystem::deltaT60ths;
    // The pending transform is preferred when there is one, and is changed before the base update
    // runs.
    if (CFTransform* transform = fNextTransform ? fNextTransform : fTransform) {
        transform->fPosition[1] += kBobHeight * std::sin(m_phase) * dt;
        TBQuaternion turn;
        bmQuatYRotation(turn, dt * kTurnPerSixtieth);
        bmQuatMultiply(transform->fOrientation, turn);
    }
    CPropObjectBase::Update();
    if (!player || !player->fTransform || !fTransform)
        return;
    const float dx = fTransform->fPosition[0] - player->fTransform->fPosition[0];
    const float dz = fTransform->fPosition[2] - player->fTransform->fPosition[2];
    // Squared lengths save a square root: offsets of 300 and 250 give 152500, below 160000, so the
    // arrow hides.
    if (dx * dx + dz * dz < BOBBINGARROW_HIDE_DISTANCE * BOBBINGARROW_HIDE_DISTANCE) {
        ShowNode(0);
        EnableNode(0);
    }
}

CFWorldNode* NodeFactory_CPropBobbingArrow() { return new ("File", 0, BALLOC_GAME) CPropBobbingArrow; }
