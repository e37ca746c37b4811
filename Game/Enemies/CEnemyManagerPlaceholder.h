// Placeholder until the enemies are built: the level world's enemy manager,
// registered by type and doing nothing, and the mask of the enemy kinds in
// the level, cleared when a level world is made.
#pragma once
#include <cstdint>

#include "Framework/Managers/CManagerBase.h"

class CEnemyManager : public CManagerBase {
public:
    CEnemyManager() : CManagerBase(MANAGERTYPE_ENEMY) {}
    void Update() {}
};

struct CAIBase {
    static inline uint32_t ms_enemiesInLevelMask = 0;
};
