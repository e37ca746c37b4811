// Placeholder until the visual effects are built: the level world's
// explosion manager, registered by type and doing nothing.
#pragma once
#include "Framework/Managers/CManagerBase.h"

class CExplosionManager : public CManagerBase {
public:
    CExplosionManager() : CManagerBase(MANAGERTYPE_EXPLOSION) {}
    void Update() {}
};
