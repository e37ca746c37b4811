// The world's render callbacks: functions that draw between the render
// priorities of its nodes, kept sorted by priority.
#include <algorithm>
#include <cstring>

#include "frRuntime/CFActionListEntry.h"
#include "frRuntime/CFMode_World.h"

unsigned int CFMode_World::AddRenderCallback(char priority, TFRenderCallbackFunction function, void* data, char flags,
                                             unsigned int id)
{
    if (fRenderCallbackCount >= fRenderCallbackCapacity)
        return 0;
    const auto level = int8_t(priority);
    // Before the first entry of a higher priority, or of the same one that runs after it.
    int at = 0;
    while (at < fRenderCallbackCount) {
        const TFRenderCallback& entry = fRenderCallbacks[at];
        if (entry.priority > level || (entry.priority == level && (entry.flags & FRENDERCALLBACK_AFTER)))
            break;
        at++;
    }
    std::memmove(fRenderCallbacks + at + 1, fRenderCallbacks + at,
                 size_t(fRenderCallbackCount - at) * sizeof(TFRenderCallback));
    fRenderCallbackCount++;
    const uint32_t entryId = id ? id : uint32_t(uint16_t(fNextRenderCallbackId));
    fRenderCallbacks[at] = {function, data, entryId, level, uint8_t(flags)};
    const int64_t after = id ? std::max<int64_t>(fNextRenderCallbackId, id) : fNextRenderCallbackId;
    fNextRenderCallbackId = int16_t(uint16_t(after + 1));
    return entryId;
}

int CFMode_World::RemoveRenderCallback(unsigned int id)
{
    for (int at = 0; at < fRenderCallbackCount; at++) {
        if (fRenderCallbacks[at].id != id)
            continue;
        std::memmove(fRenderCallbacks + at, fRenderCallbacks + at + 1,
                     size_t(fRenderCallbackCount - at - 1) * sizeof(TFRenderCallback));
        fRenderCallbackCount--;
        return 1;
    }
    return 0;
}

void ActionListRenderCallback(CFMode_World*, void* data) { frExecCompleteActionList(static_cast<CFActionListEntry*>(data)); }
