// Named events: found by the lower-case CRC of their name, raised with a text
// and 16 data bytes, delivered to callback and queue clients.
//
// An event lives in a global list and holds a ring of clients in the order they
// attached. Raising walks that ring: a callback client is called at once, a
// queue client stores the parameters until its owner pops them. A callback may
// delete clients, traps or whole events, its own event included; while any
// raise is running such deletions only mark the records, which are skipped from
// then on and freed when the outermost raise ends.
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
    int32_t deleted;   // deleted during a raise; freed when the raise ends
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
    int32_t refCount;   // 0 once deleted during a raise, until the raise ends
};
using TBEvent = _TBEvent;

extern int bInsideEventCallback;
extern OSMutex bEventMutex;

// Clears the inside-callback flag, empties the list and creates the mutex.
void bInitEvents();
// Clears the flag, drops one reference of every event and deletes the mutex.
void bShutdownEvents();
// Creates the event or adds a reference to it; 1, or 0 when memory runs out.
int bkCreateEvent(const char* name);
// Drops one reference (null: one of every event); the last frees the event and its clients.
void bkDeleteEvent(const char* name);
// Appends a callback client to an existing event; the client, or null.
_TBEventClient* bkTrapEventCallback(const char* name, TBEventCallback callback, void* context);
// Appends a queue client of the given depth and flags; the client, or null.
_TBEventClient* bkTrapEventQueue(const char* name, int depth, unsigned int flags);
// Raises the event to every client; 0 when no event has the name, else 1.
int bkGenerateEvent(const char* name, const char* text, const void* data, int takeMutex);
// Takes one queued entry into the text and data buffers (either may be null); 0 when empty.
int bkPopEvent(_TBEventClient* client, char* text, void* data);
// Unlinks and frees one client.
void bkDeleteEventClient(_TBEventClient* client);
// Frees every client of the event; an unknown name does nothing.
void bkDeleteEventTraps(const char* name);
// Whether an event of that name exists and has at least one client.
int bEventHasClients(const char* name);
