// Placeholder until the enemies are built: the level world's enemy manager,
// registered by type, which finds no enemy for an animation event; the
// enemy base's animation-event operations and the mask of the enemy kinds in
// the level, cleared when a level world is made; the enemies' state manager,
// a plain one; the boss gun's event handler.
#pragma once
#include <cstdint>

#include "Framework/Managers/CManagerBase.h"
#include "Framework/States/CStateManager.h"

struct TActorEventData;
struct _TBActorNodeInstance;

struct CAIBase {
    virtual ~CAIBase() = default;
    // Marks the actor node harmful or harmless.
    void SetNodeHarmful(_TBActorNodeInstance*, bool) {}
    // Fires from the actor node.
    virtual void StartProjectileFromNode(_TBActorNodeInstance*) {}

    static inline uint32_t ms_enemiesInLevelMask = 0;
};

class CEnemyManager : public CManagerBase {
public:
    CEnemyManager() : CManagerBase(MANAGERTYPE_ENEMY) {}
    void Update() {}
    // The enemy whose actor raised the event: none yet.
    CAIBase* FindEnemyFromEvent(TActorEventData*) { return nullptr; }
};

class CEnemyStateManager : public CStateManager {
public:
    using CStateManager::CStateManager;
};

struct CMightyVidovi {
    // The boss fires its gun.
    static void FireScrutterGun(TActorEventData*) {}
};
