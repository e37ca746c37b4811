// Extra systems: caller-made pools in a ring, emptied through their release
// callback.
#include <cstring>

#include "bActor/bCamera.h"
#include "bActor/bSet.h"
#include "bKernel/heap/bHeap.h"

// Keeps extra systems in a circular ring and empties or deletes them one at a time or all
// together. Deleting resets the system first, so its items go back through the release callback
// before the delete callback runs, and only then is it unlinked and perhaps freed.
_TBExtraSystem* bExtraSystemList;

int bInitExtras()
{
    bExtraSystemList = nullptr;
    return 1;
}

void bShutdownExtras() { baDeleteExtraSystem(nullptr); }

_TBExtraSystem* baLinkExtraSystem(_TBExtraSystem* system)
{
    if (!bExtraSystemList) {
        system->next = system->prev = system;
        bExtraSystemList = system;
    } else {
        system->next = bExtraSystemList;
        system->prev = bExtraSystemList->prev;
        bExtraSystemList->prev->next = system;
        bExtraSystemList->prev = system;
    }
    return system;
}

void baResetExtraSystem(_TBExtraSystem* system)
{
    if (!system) {
        _TBExtraSystem* at = bExtraSystemList;
        // The walk starts at the head, so the end test has to come after the first step; the null
        // check covers an empty ring.
        do {
            if (!at)
                return;
            baResetExtraSystem(at);
            at = at->next;
        } while (at != bExtraSystemList);
        return;
    }
    // With no items in use nothing is touched, not even secondCount or the slot words.
    if (system->itemsInUse == 0)
        return;
    if (system->release) {
        while (system->itemsInUse > 0) {
            // The count drops before the callback runs, so with three items it sees indexes 2, 1,
            // 0 and an itemsInUse equal to each.
            const int index = --system->itemsInUse;
            system->release(system, system->items ? system->items[index] : nullptr);
        }
    }
    system->itemsInUse = 0;
    system->secondCount = 0;
    if (system->slots && system->slotCount > 0)
        std::memset(system->slots, 0, sizeof(uint32_t) * size_t(system->slotCount));
}

void baDeleteExtraSystem(_TBExtraSystem* system)
{
    if (!system) {
        while (bExtraSystemList)
            baDeleteExtraSystem(bExtraSystemList);
        return;
    }
    baResetExtraSystem(system);
    // The system is still linked here, and its memory is still valid for the callback.
    if (system->deleted)
        system->deleted(system, BEXTRA_DELETED);
    if (system->next == system) {
        if (bExtraSystemList == system)
            bExtraSystemList = nullptr;
    } else {
        system->prev->next = system->next;
        system->next->prev = system->prev;
        if (bExtraSystemList == system)
            bExtraSystemList = system->next;
    }
    system->next = system->prev = nullptr;
    if (system->flags & BCAMERAFLAG_HEAP)
        bkHeapFree(system);
}
