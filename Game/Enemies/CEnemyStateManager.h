// The enemy's state manager: the character's queued state machine
// (CStateManager) with arbitration of the enemy manager's shared lists on
// every request: a dead enemy stays dead, the current state is not entered
// again (but for hurt and death), a chase beyond the attacker limit becomes
// a place on the menace ring, the ring holds at most fifteen, and the
// attacker list follows the state entered.
#pragma once
#include "Framework/States/CStateManager.h"

class CEnemyStateManager : public CStateManager {
public:
    using CStateManager::CStateManager;
    // The arbitrated request; the state entered or queued, or null when refused.
    CState* RequestStateChange(CState* state, bool queue, bool initialise, void* data, bool force) override;
};
