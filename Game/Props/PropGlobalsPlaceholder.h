// Placeholder until the collectibles are built: their manager, registered by
// type, and their once-per-session set-up, doing nothing; the fungus
// emitter's animation-event handler.
#pragma once
#include "Framework/Managers/CManagerBase.h"

class CCollectiblesManager : public CManagerBase {
public:
    CCollectiblesManager() : CManagerBase(MANAGERTYPE_COLLECTIBLES) {}
    virtual void Update() {}
    // Forgets the level's collectibles before the next level.
    void Reset() {}
    void CleanUp() {}
};

// The collectibles' render states and the power pellets' shared data.
inline void GlobalInitProps() {}

struct TActorEventData;

struct CPropFungusEmitter {
    // The emitter's spores leave the event's node.
    static void EventEmitSpores(TActorEventData*) {}
};
