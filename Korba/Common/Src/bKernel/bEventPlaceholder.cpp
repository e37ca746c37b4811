// Placeholder until named events are built: events exist by name and count
// references, but have no clients.
#include <map>
#include <string>

#include "bKernel/bEvent.h"
#include "bKernel/bString.h"

// Keeps one reference count per name in a map keyed by the lower-case CRC. Creating raises the
// count, deleting lowers it and drops the entry at zero, and raising only reports whether the name
// is present, delivering nothing.
int bInsideEventCallback;
OSMutex bEventMutex;

static std::map<unsigned int, int>& bPlaceholderEvents()
{
    static std::map<unsigned int, int> events;
    return events;
}

void bInitEvents()
{
    bInsideEventCallback = 0;
    bPlaceholderEvents().clear();
    OSInitMutex(&bEventMutex);
}

void bShutdownEvents()
{
    bInsideEventCallback = 0;
    bkDeleteEvent(nullptr);
    plMutexDestroy(&bEventMutex);
}

int bkCreateEvent(const char* name)
{
    bPlaceholderEvents()[bkStringLwrCRC(name, 0)]++;
    return 1;
}

void bkDeleteEvent(const char* name)
{
    auto& events = bPlaceholderEvents();
    if (!name) {
        // Every event loses one reference, not all of them: a count of 2 stays listed with 1.
        // Taking the iterator erase returns keeps the walk valid after a removal.
        for (auto it = events.begin(); it != events.end();)
            it = --it->second == 0 ? events.erase(it) : std::next(it);
        return;
    }
    auto it = events.find(bkStringLwrCRC(name, 0));
    if (it != events.end() && --it->second == 0)
        events.erase(it);
}

int bkGenerateEvent(const char* name, const char*, const void*, int)
{
    return bPlaceholderEvents().count(bkStringLwrCRC(name, 0)) ? 1 : 0;
}

int bEventHasClients(const char*) { return 0; }
