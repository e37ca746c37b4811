// Placeholder until the power pellets are built: the props' once-per-session
// set-up makes only the pick-ups' render states; the fungus emitter's
// animation-event handler.
#pragma once
#include "Props/CCollectiblesManager.h"

// The pick-ups' render states and the power pellets' shared data (not yet).
inline void GlobalInitProps() { CCollectible::InitRenderStateBlocks(); }

struct TActorEventData;

struct CPropFungusEmitter {
    // The emitter's spores leave the event's node.
    static void EventEmitSpores(TActorEventData*) {}
};
