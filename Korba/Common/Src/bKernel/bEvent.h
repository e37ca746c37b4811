// Named events: found by the lower-case CRC of their name, raised with a text
// and 16 data bytes, delivered to callback and queue clients.
#pragma once
#include <cstdint>

#include "Platform/plOS.h"

using TBEventCallback = void (*)(char* name, char* text, void* data, void* context);

constexpr int BEVENT_NAME_SIZE = 32;     // a name of at most 31 characters is kept
constexpr int BEVENT_TEXT_SIZE = 256;    // a text parameter of at most 255 characters
constexpr int BEVENT_DATA_SIZE = 16;

enum : int32_t {
    BEVENTCLIENT_CALLBACK = 0,
    BEVENTCLIENT_QUEUE = 1,
};

// Queue client flags.
enum : uint32_t {
    BEVENTQUEUE_NEWESTFIRST = 1,    // pop the newest entry first (else the oldest)
    BEVENTQUEUE_DROPOLDEST = 2,     // on overflow drop the oldest entry (else lose the new one)
};

struct _TBEvent;

struct _TBEventClient {
    _TBEventClient* next;
    _TBEventClient* prev;
    int32_t kind;
    _TBEvent* event;
    union {
        TBEventCallback callback;   // callback client
        uint8_t* queue;             // queue client: depth entries of text and data
    };
    union {
        void* context;    // callback client
        int32_t count;    // queue client: entries queued
    };
    int32_t depth;
    uint32_t flags;
};
using TBEventClient = _TBEventClient;

// An event's clients in the order they attached.
struct _TBEventClientList {
    _TBEventClient* first;
    _TBEventClient* last;
};

struct _TBEvent {
    char name[BEVENT_NAME_SIZE];
    uint32_t nameCRC;
    _TBEvent* next;
    _TBEvent* prev;
    _TBEventClientList clients;
    int32_t refCount;
};
using TBEvent = _TBEvent;

extern int bInsideEventCallback;
extern OSMutex bEventMutex;

void bInitEvents();            // clears the inside-callback flag, empties the list, creates the mutex
void bShutdownEvents();        // clears the flag, drops one reference of every event, deletes the mutex
int bkCreateEvent(const char* name);
void bkDeleteEvent(const char* name);   // null: one reference of every event
_TBEventClient* bkTrapEventCallback(const char* name, TBEventCallback callback, void* context);
_TBEventClient* bkTrapEventQueue(const char* name, int depth, unsigned int flags);
int bkGenerateEvent(const char* name, const char* text, const void* data, int takeMutex);
int bkPopEvent(_TBEventClient* client, char* text, void* data);
void bkDeleteEventClient(_TBEventClient* client);
void bkDeleteEventTraps(const char* name);
// Whether an event of that name exists and has at least one client.
int bEventHasClients(const char* name);
