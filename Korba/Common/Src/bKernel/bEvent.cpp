// Named events: creation and deletion by reference count, callback and queue
// clients, raising and popping.
#include "bKernel/bEvent.h"

#include <cstdio>
#include <cstring>

#include "bKernel/bDebug.h"
#include "bKernel/bKernel.h"
#include "bKernel/bString.h"
#include "bKernel/heap/bHeap.h"

int bInsideEventCallback;
OSMutex bEventMutex;

// The global event list, circular through this sentinel; new events go last.
static _TBEvent events;
// Raises running now (nested ones included); while there are any, deleted
// clients and events are only marked, and freed when the last raise ends.
static int bRaiseDepth;
static bool bDeletionsPending;

static const char bEventGroup[] = "Event";
static const char bCallbackClientGroup[] = "Event Client (Callback)";
static const char bQueueClientGroup[] = "Event Client (Queue)";
constexpr unsigned short BEVENT_ALLOC_FLAGS = BHEAP_KIND_MALLOC | BMODULE_USER;

// One queued entry: the text parameter followed by the data bytes.
constexpr int BEVENT_ENTRY_SIZE = BEVENT_TEXT_SIZE + BEVENT_DATA_SIZE;

static uint8_t* bQueueEntry(_TBEventClient* client, int index) { return client->queue + index * BEVENT_ENTRY_SIZE; }

// A live event of that name; one deleted during a raise is no longer found.
static _TBEvent* bFindEvent(const char* name)
{
    if (!name)
        return nullptr;
    uint32_t crc = bkStringLwrCRC(name, 0);
    for (_TBEvent* event = events.next; event != &events; event = event->next)
        if (event->nameCRC == crc && event->refCount > 0)
            return event;
    return nullptr;
}

static void bLinkClient(_TBEvent* event, _TBEventClient* client)
{
    client->event = event;
    client->next = nullptr;
    client->prev = event->clients.last;
    if (event->clients.last)
        event->clients.last->next = client;
    else
        event->clients.first = client;
    event->clients.last = client;
}

static void bUnlinkClient(_TBEventClient* client)
{
    _TBEvent* event = client->event;
    if (client->prev)
        client->prev->next = client->next;
    else
        event->clients.first = client->next;
    if (client->next)
        client->next->prev = client->prev;
    else
        event->clients.last = client->prev;
    client->next = client->prev = nullptr;
}

static void bFreeClient(_TBEventClient* client)
{
    bUnlinkClient(client);
    bkHeapFree(client);
}

// Frees the client, or marks it when a raise may be holding it.
static void bDeleteClient(_TBEventClient* client)
{
    if (bRaiseDepth == 0) {
        bFreeClient(client);
        return;
    }
    client->deleted = 1;
    bDeletionsPending = true;
}

static void bDeleteClients(_TBEvent* event)
{
    for (_TBEventClient* client = event->clients.first; client;) {
        _TBEventClient* next = client->next;
        bDeleteClient(client);
        client = next;
    }
}

static void bFreeEvent(_TBEvent* event)
{
    while (_TBEventClient* client = event->clients.first)
        bFreeClient(client);
    event->prev->next = event->next;
    event->next->prev = event->prev;
    bkHeapFree(event);
}

// Drops one reference; the last one deletes the clients and the event. During
// a raise the event stays listed with no references until the raise ends.
static void bReleaseEvent(_TBEvent* event)
{
    if (--event->refCount > 0)
        return;
    if (bRaiseDepth == 0) {
        bFreeEvent(event);
        return;
    }
    bDeleteClients(event);
    bDeletionsPending = true;
}

// Frees what was deleted while raises were running.
static void bFreeDeleted()
{
    bDeletionsPending = false;
    for (_TBEvent* event = events.next; event != &events;) {
        _TBEvent* nextEvent = event->next;
        if (event->refCount <= 0) {
            bFreeEvent(event);
        } else {
            for (_TBEventClient* client = event->clients.first; client;) {
                _TBEventClient* next = client->next;
                if (client->deleted)
                    bFreeClient(client);
                client = next;
            }
        }
        event = nextEvent;
    }
}

void bInitEvents()
{
    bInsideEventCallback = 0;
    bRaiseDepth = 0;
    bDeletionsPending = false;
    events.next = events.prev = &events;
    bkCreateMutex(&bEventMutex);
}

void bShutdownEvents()
{
    bInsideEventCallback = 0;
    bkDeleteEvent(nullptr);
    bkDeleteMutex(&bEventMutex);
}

int bkCreateEvent(const char* name)
{
    if (!name)
        return 0;
    bkWaitMutex(&bEventMutex);
    int result = 1;
    if (_TBEvent* event = bFindEvent(name)) {
        event->refCount++;
    } else {
        event = static_cast<_TBEvent*>(bkHeapAllocEx(sizeof(_TBEvent), "File", __LINE__, BEVENT_ALLOC_FLAGS,
                                                     reinterpret_cast<uintptr_t>(bEventGroup), 0));
        if (event) {
            std::memset(event, 0, sizeof(*event));
            std::snprintf(event->name, sizeof(event->name), "%s", name);
            event->nameCRC = bkStringLwrCRC(name, 0);
            event->refCount = 1;
            event->prev = events.prev;
            event->next = &events;
            events.prev->next = event;
            events.prev = event;
        } else {
            result = 0;
        }
    }
    bkReleaseMutex(&bEventMutex);
    return result;
}

void bkDeleteEvent(const char* name)
{
    bkWaitMutex(&bEventMutex);
    if (name) {
        if (_TBEvent* event = bFindEvent(name))
            bReleaseEvent(event);
    } else {
        for (_TBEvent* event = events.next; event != &events;) {
            _TBEvent* next = event->next;
            if (event->refCount > 0)
                bReleaseEvent(event);
            event = next;
        }
    }
    bkReleaseMutex(&bEventMutex);
}

static _TBEventClient* bNewClient(unsigned int size, const char* group)
{
    auto* client = static_cast<_TBEventClient*>(
        bkHeapAllocEx(size, "File", __LINE__, BEVENT_ALLOC_FLAGS, reinterpret_cast<uintptr_t>(group), 0));
    if (client)
        std::memset(client, 0, sizeof(*client));
    return client;
}

_TBEventClient* bkTrapEventCallback(const char* name, TBEventCallback callback, void* context)
{
    bkWaitMutex(&bEventMutex);
    _TBEventClient* client = nullptr;
    if (_TBEvent* event = bFindEvent(name)) {
        client = bNewClient(sizeof(_TBEventClient), bCallbackClientGroup);
        if (client) {
            client->kind = BEVENTCLIENT_CALLBACK;
            client->callback = callback;
            client->context = context;
            bLinkClient(event, client);
        }
    }
    bkReleaseMutex(&bEventMutex);
    return client;
}

_TBEventClient* bkTrapEventQueue(const char* name, int depth, unsigned int flags)
{
    // The whole queue must fit one heap block.
    constexpr int maxDepth = (0x7FFFFFFF - static_cast<int>(sizeof(_TBEventClient))) / BEVENT_ENTRY_SIZE;
    if (depth < 1 || depth > maxDepth)
        return nullptr;
    bkWaitMutex(&bEventMutex);
    _TBEventClient* client = nullptr;
    if (_TBEvent* event = bFindEvent(name)) {
        client = bNewClient(sizeof(_TBEventClient) + depth * BEVENT_ENTRY_SIZE, bQueueClientGroup);
        if (client) {
            client->kind = BEVENTCLIENT_QUEUE;
            client->queue = reinterpret_cast<uint8_t*>(client + 1);
            client->depth = depth;
            client->flags = flags;
            bLinkClient(event, client);
        }
    }
    bkReleaseMutex(&bEventMutex);
    return client;
}

// Logged whatever the verbose level: lost parameters are worth knowing about.
// The data bytes are printed as hex: they need not be text nor end in a 0.
static void bReportLostParameters(const _TBEventClient* client, const char* text, const void* data)
{
    char dataText[BEVENT_DATA_SIZE * 2 + 1] = "[NULL]";
    if (data) {
        const auto* bytes = static_cast<const uint8_t*>(data);
        for (int i = 0; i < BEVENT_DATA_SIZE; i++)
            std::snprintf(dataText + i * 2, 3, "%02x", bytes[i]);
    }
    bkPrintf("bkGenerateEvent: *** WARNING *** Event '%s' lost parameters '%.255s' '%s' due to queue overflow ***\n",
             client->event->name, text ? text : "[NULL]", dataText);
}

static void bQueueParameters(_TBEventClient* client, const char* text, const void* data)
{
    if (client->count == client->depth) {
        if (!(client->flags & BEVENTQUEUE_DROPOLDEST)) {
            bReportLostParameters(client, text, data);
            return;
        }
        std::memmove(bQueueEntry(client, 0), bQueueEntry(client, 1), (client->depth - 1) * BEVENT_ENTRY_SIZE);
        client->count--;
    }
    uint8_t* entry = bQueueEntry(client, client->count);
    std::snprintf(reinterpret_cast<char*>(entry), BEVENT_TEXT_SIZE, "%s", text ? text : "");
    if (data)
        std::memcpy(entry + BEVENT_TEXT_SIZE, data, BEVENT_DATA_SIZE);
    else
        std::memset(entry + BEVENT_TEXT_SIZE, 0, BEVENT_DATA_SIZE);
    client->count++;
}

int bkGenerateEvent(const char* name, const char* text, const void* data, int takeMutex)
{
    if (takeMutex)
        bkWaitMutex(&bEventMutex);
    _TBEvent* event = bFindEvent(name);
    if (!event) {
        if (takeMutex)
            bkReleaseMutex(&bEventMutex);
        return 0;
    }
    bkWaitMutex(&bEventMutex);
    bRaiseDepth++;
    bkReleaseMutex(&bEventMutex);
    // Nothing is freed until the raise ends, so the ring can be followed
    // whatever the callbacks delete; deleted clients are passed over. The next
    // client is taken first: one a callback attaches after the last waits for
    // the next raise.
    for (_TBEventClient *client = event->clients.first, *next; client; client = next) {
        next = client->next;
        if (client->deleted)
            continue;
        if (client->kind == BEVENTCLIENT_QUEUE) {
            bQueueParameters(client, text, data);
        } else {
            // Restored rather than cleared, so that a nested raise leaves the
            // outer callback marked.
            int inside = bInsideEventCallback;
            bInsideEventCallback = 1;
            client->callback(event->name, const_cast<char*>(text), const_cast<void*>(data), client->context);
            bInsideEventCallback = inside;
        }
    }
    bkWaitMutex(&bEventMutex);
    if (--bRaiseDepth == 0 && bDeletionsPending)
        bFreeDeleted();
    bkReleaseMutex(&bEventMutex);
    if (takeMutex)
        bkReleaseMutex(&bEventMutex);
    return 1;
}

int bkPopEvent(_TBEventClient* client, char* text, void* data)
{
    if (!client || client->kind != BEVENTCLIENT_QUEUE || client->deleted)
        return 0;
    bkWaitMutex(&bEventMutex);
    int result = 0;
    if (client->count > 0) {
        int index = (client->flags & BEVENTQUEUE_NEWESTFIRST) ? client->count - 1 : 0;
        uint8_t* entry = bQueueEntry(client, index);
        if (text)
            std::memcpy(text, entry, std::strlen(reinterpret_cast<char*>(entry)) + 1);
        if (data)
            std::memcpy(data, entry + BEVENT_TEXT_SIZE, BEVENT_DATA_SIZE);
        client->count--;
        if (index == 0)
            std::memmove(bQueueEntry(client, 0), bQueueEntry(client, 1), client->count * BEVENT_ENTRY_SIZE);
        result = 1;
    }
    bkReleaseMutex(&bEventMutex);
    return result;
}

void bkDeleteEventClient(_TBEventClient* client)
{
    if (!client)
        return;
    bkWaitMutex(&bEventMutex);
    bDeleteClient(client);
    bkReleaseMutex(&bEventMutex);
}

void bkDeleteEventTraps(const char* name)
{
    bkWaitMutex(&bEventMutex);
    if (_TBEvent* event = bFindEvent(name))
        bDeleteClients(event);
    bkReleaseMutex(&bEventMutex);
}

int bEventHasClients(const char* name)
{
    bkWaitMutex(&bEventMutex);
    int result = 0;
    if (_TBEvent* event = bFindEvent(name))
        for (_TBEventClient* client = event->clients.first; client && !result; client = client->next)
            result = !client->deleted;
    bkReleaseMutex(&bEventMutex);
    return result;
}
