#include "Framework/Nodes/CTriggerPlanes.h"

#include <cmath>

#include "Cameras/FP_CHintCamera.h"
#include "Characters/CPropPlayableCharacter.h"
#include "Characters/PlayerStates.h"
#include "Framework/Player/SDamage.h"
#include "Framework/Managers/CCharacterManager.h"
#include "Framework/Modes/CGameMode_World.h"
#include "Framework/Modes/CMode_Game.h"
#include "GameSchema/fEntityClasses.h"
#include "bMaths/bMathsMatrix.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"

namespace {

constexpr float kDeathDropDefaultDelay = 0.8f;   // the death-drop class's own default

// The seconds between the start of a death fall and the kill: the delay of a
// death-drop plane's class, or that class's default for a class of another
// kind or none, whose fields are not a delay.
float DeathDropDelay(CFEntityClass* entityClass)
{
    if (entityClass && entityClass->HasClass(FENTITYCLASSID_DEATHDROPTRIGGERPLANE))
        return static_cast<const CECDeathDropTriggerPlane*>(entityClass)->fDelay;
    return kDeathDropDefaultDelay;
}

}   // namespace

void CTriggerPlane::LoadNode(char**) {}

int CTriggerPlane::SaveNode(char**) { return 0; }

void CDeathDropTriggerPlane::PostLoadFixup(CFMode_World* world, int pass)
{
    CTriggerPlane::PostLoadFixup(world, pass);
    if (pass != 0)
        return;
    if (fTransform)
        m_planeHeight = fTransform->fPosition[1];
    m_delay = DeathDropDelay(fEntityClass);
    SetPollingFlags(FNODEPOLL_UPDATE, FNODEPOLL_UPDATE);
}

bool CDeathDropTriggerPlane::Catches(const CPropPlayableCharacter* character) const
{
    if (character->m_positionDelta[1] > 0.0f)
        return false;
    const float d = character->m_lastPosition[1] - m_planeHeight;
    const float r = character->m_radius;
    if (d != 0.0f && !(std::fabs(d) < r))
        return false;
    float inverse[4][4];
    float local[4];
    fTransform->GetInverseMatrix(inverse);
    bmMatMultiplyVector2(local, inverse, character->m_lastPosition);
    const float w = width * 0.5f, h = height * 0.5f;
    return -w - r < local[0] && local[0] < w + r && -h - r < local[2] && local[2] < h + r;
}

void CDeathDropTriggerPlane::Update()
{
    CTriggerPlane::Update();
    auto* const character = dynamic_cast<CPropPlayableCharacter*>(CCharacterManager::CurrentCharacter());
    if (!character)
        return;
    if (character->fEntityClass && character->fEntityClass->fId == FENTITYCLASSID_GULPO && character->IsDead())
        return;
    if (!m_triggered && fTransform && Catches(character)) {
        m_triggered = 1;
        m_delayLeft = m_delay;
        CMode_Game* game = CMode_Game::Get();
        if (game && game->m_pLevelWorld && game->m_pLevelWorld->m_pHintCamera)
            game->m_pLevelWorld->m_pHintCamera->DeathDrop();
        if (auto* falling = dynamic_cast<CPlayerStateFalling*>(character->m_pFallingState))
            falling->StartDeathFall(character);
        m_pCharacter = character;
    }
    if (!m_triggered)
        return;
    m_delayLeft -= CFSystem::deltaTSeconds;
    // A restart that the character's own fall out of the level has started already may come before
    // the delay runs out, and its load clears this plane: the damage is dealt now, before that restore.
    const bool restarting = character == m_pCharacter && character->m_deathDropStarted;
    if (m_delayLeft >= 0.0f && !restarting)
        return;
    if (character == m_pCharacter) {
        SDamage damage{};
        damage.m_cause = DAMAGEDBY_DEATHDROP;
        damage.m_amount = SDamage::GetDamage(DAMAGEDBY_DEATHDROP);
        damage.m_position[0] = character->m_lastPosition[0];
        damage.m_position[1] = character->m_lastPosition[1] + 50.0f;
        damage.m_position[2] = character->m_lastPosition[2];
        damage.m_position[3] = 1.0f;
        damage.m_direction[1] = -1.0f;
        character->Damage(&damage);
        character->DeathDrop();
    }
    m_triggered = 0;
    m_pCharacter = nullptr;
}

void CDeathDropTriggerPlane::LoadNode(char**) { m_triggered = 0; }

int CDeathDropTriggerPlane::SaveNode(char**) { return 1; }
