/*
 * Filters an enemy's state requests before the base state machine sees them, then updates the
 * attacker list from what the base returns. A request may be refused, passed on, or exchanged for
 * the menace state, so callers must look at the returned state and not assume the one they asked
 * for.
 */
#include "Enemies/CEnemyStateManager.h"

#include "Enemies/CAIBase.h"
#include "Enemies/CAIState.h"
#include "Enemies/CEnemyManager.h"
#include "GameSchema/fEntityClasses.h"

namespace {

// The menace ring refuses requests once it holds more than this many.
constexpr int kMenaceRequestCap = 14;

bool SpectralMaster(CAIBase* enemy)
{
    return enemy->IsClass(FENTITYCLASSID_MASTERSPECTRALHUNTER) || enemy->IsClass(FENTITYCLASSID_MASTERSPECTRALSNEAKER) ||
           enemy->IsClass(FENTITYCLASSID_MASTERSPECTRALSPITTER);
}

}   // namespace

CState* CEnemyStateManager::RequestStateChange(CState* state, bool queue, bool initialise, void* data, bool force)
{
    // An empty slot: the enemy has no such state, and nothing changes.
    if (!state)
        return nullptr;
    auto* aiState = dynamic_cast<CAIState*>(state);
    CAIBase* enemy = aiState ? aiState->m_pOwner : nullptr;
    if (!enemy)
        return CStateManager::RequestStateChange(state, queue, initialise, data, force);
    CState* current = CurrentState();
    CEnemyManager* manager = enemy->m_pEnemyManager;
    // 1.
    if (enemy->m_health <= 0 && current && current == enemy->m_pDeathState) {
        // Another state is open only to the spectral masters; death itself may be entered again
        // for a hurt reason above 1. The unsigned cast makes a negative reason pass as a large
        // one.
        const bool mayGoOn = state != current ? SpectralMaster(enemy) : uint32_t(enemy->m_lastHurtReason) > 1;
        if (!mayGoOn) {
            if (manager)
                manager->RemoveAttacker(enemy);
            return nullptr;
        }
    }
    // 2.
    if (state == current && state != enemy->m_pHurtState && state != enemy->m_pDeathState)
        return nullptr;
    // 3.
    if (state == enemy->m_pChaseState && enemy->m_pMenaceState &&
        (enemy->m_behaviourFlags & AIBEHAVIOUR_LIMITATTACKERS) && manager &&
        manager->m_attackerCount >= enemy->m_attackerLimit) {
        // With a limit of 2 and two attackers, a third enemy is sent to menace, unless it is
        // menacing already or the ring holds 15.
        if (current == enemy->m_pMenaceState || manager->m_menaceCount > kMenaceRequestCap)
            return nullptr;
        state = enemy->m_pMenaceState;
    }
    // 4.
    else if (state == enemy->m_pMenaceState && manager && manager->m_menaceCount > kMenaceRequestCap) {
        return nullptr;
    }
    // 5.
    CState* result = CStateManager::RequestStateChange(state, queue, initialise, data, force);
    // 6.
    if (result && manager) {
        // Attack and hurt leave the list unchanged, so an enemy keeps its attacker place through
        // both.
        if (result == enemy->m_pChaseState)
            manager->AddAttacker(enemy);
        else if (result != enemy->m_pAttackState && result != enemy->m_pHurtState)
            manager->RemoveAttacker(enemy);
    }
    return result;
}
