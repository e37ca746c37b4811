// What an animation event hands its handler: the actor instance and node
// instance its text named (resolved from the actor layer's handles) and the
// event's parameter words, split out of the text in place.
#pragma once

struct _TBActorInstance;
struct _TBActorNodeInstance;

// The most parameter words a row of the event table reads.
constexpr int ACTOREVENT_MAX_PARAMETERS = 2;

struct TActorEventData {
    _TBActorInstance* actorInstance;
    _TBActorNodeInstance* nodeInstance;
    char* parameters[ACTOREVENT_MAX_PARAMETERS];
};
