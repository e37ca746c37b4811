// Placeholder until the fungus emitter is built: its animation-event handler.
#pragma once

struct TActorEventData;

struct CPropFungusEmitter {
    // The emitter's spores leave the event's node.
    static void EventEmitSpores(TActorEventData*) {}
};
