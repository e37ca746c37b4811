// The animation-event system: the game's dispatcher for the twenty named
// kernel events that animations raise as they play past marked frames (foot
// steps, sound effects, the valid-action window, eye changes, enemy and
// player attack windows, projectiles, spores, the hero's ghost chomp and a
// boss gun).
//
// Data flow: the actor layer raises an event with the text "ACTOR NODE
// parameters", where ACTOR is its handle of the live instance and NODE the
// node's number + 1, both in hexadecimal. Each event has a row in one table
// (g_eventData) saying how it is delivered: a callback row is parsed and
// handled at once, inside the actor update that raised it; a queue row keeps
// up to its depth of events until the level world's update drains them
// (CheckForQueuedEvents). The row parser (KorbaEventActorInterpret) resolves
// the two handles to the live instance and node (an unknown or stale handle
// drops the event), splits off the row's parameter words (too few drop it)
// and calls the row's handler with a TActorEventData.
//
// The level world makes the events when it is made (InitEvents) and deletes
// them when it goes (DeInitEvents).
#pragma once
#include <cstdint>

#include "Framework/Events/TActorEventData.h"

struct _TBEventClient;
class CFActorResource;

constexpr int EVENTSYSTEM_ROWS = 20;

using TActorEventHandler = void (*)(TActorEventData* event);

// One row of the event table.
struct TActorEventRow {
    const char* name;
    int32_t enabled;
    int32_t queueDepth;   // 0: a callback row
    void (*callback)(char* name, char* text, void* data, void* row);
    TActorEventHandler handler;
    int32_t parameterCount;
    int32_t index;        // written by InitEvents
};

extern TActorEventRow g_eventData[EVENTSYSTEM_ROWS];

class CEventSystem {
public:
    // Enabled, no clients.
    CEventSystem();

    // Creates every row's event and traps it as a queue or a callback; a row whose event cannot be made
    // keeps no client and is never delivered.
    void InitEvents();
    // Deletes every row's event and forgets its client.
    void DeInitEvents();
    // Pops every queued event of the queue rows and parses it (dropped while the system or its row is off).
    void CheckForQueuedEvents();

    int32_t m_enabled = 1;
    _TBEventClient* m_clients[EVENTSYSTEM_ROWS] = {};
};

extern CEventSystem eventSystem;

// The row parser: nothing without a row, while the system or the row is off, for an unknown or stale
// actor or node handle, or for fewer parameter words than the row reads; else the row's handler.
void KorbaEventActorInterpret(char* name, char* text, void* data, void* row);
// The first registered actor client holding the event's instance; null when none.
CFActorResource* FindActorForEvent(const TActorEventData* event);
// Hands the event to the client's wrapper; 1 when the client holds the event's instance, else 0.
int CheckActorForEvent(CFActorResource* resource, TActorEventData* event);
// The valid-action window of the event's actor.
void EventValidAction(TActorEventData* event);
// The tracking callback of sounds started by events: the position stays where it was.
void NullSampleCallback(float* position, int, void* context);
