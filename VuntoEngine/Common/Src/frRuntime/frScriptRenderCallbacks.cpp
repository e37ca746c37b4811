/*
 * Keeps one linked list of records for the scripted callbacks of all worlds. Adding asks the world
 * first and records only a non-zero id; the removals share one helper and differ in the test that
 * picks records. Forgetting a list and dropping a world both call into the recorded world, so it
 * must still exist then.
 */
#include "frRuntime/frScriptRenderCallbacks.h"

#include "frRuntime/CFMode_World.h"
#include "frRuntime/frRuntime.h"

namespace {

struct TFScriptRenderCallback {
    const CFActionListEntry* list;
    CFMode_World* world;
    uint32_t id;
    TFScriptRenderCallback* next;
};

// The records of the callbacks registered and not yet removed.
TFScriptRenderCallback* fScriptCallbacks = nullptr;

// Removes each record that the test picks (after the action on it), in order.
template <class Test, class Action>
void fRemoveRecords(Test test, Action action)
{
    // The link is the address of the pointer that leads to the record, so the head needs no
    // special case. After a removal it stays put, since it already leads to the next record:
    // taking B from A, B, C leaves it in A, leading to C.
    for (TFScriptRenderCallback** link = &fScriptCallbacks; *link;) {
        TFScriptRenderCallback* record = *link;
        if (!test(*record)) {
            link = &record->next;
            continue;
        }
        *link = record->next;
        action(*record);
        delete record;
    }
}

}   // namespace

unsigned int frAddScriptRenderCallback(CFMode_World* world, CFActionListEntry* list, char priority, char flags,
                                       unsigned int id)
{
    const unsigned int given = world->AddRenderCallback(priority, ActionListRenderCallback, list, flags, id);
    if (given)
        fScriptCallbacks = new ("File", 0, FALLOC_RUNTIME) TFScriptRenderCallback{list, world, given, fScriptCallbacks};
    return given;
}

int frRemoveScriptRenderCallback(CFMode_World* world, unsigned int id)
{
    // The id is matched together with the world because the list mixes worlds. The action is
    // empty, as the call below removes the callback and supplies the result.
    fRemoveRecords([&](const TFScriptRenderCallback& r) { return r.world == world && r.id == id; },
                   [](const TFScriptRenderCallback&) {});
    return world->RemoveRenderCallback(id);
}

void frForgetScriptRenderCallbacks(const CFActionListEntry* list)
{
    if (list)
        fRemoveRecords([&](const TFScriptRenderCallback& r) { return r.list == list; },
                       [](const TFScriptRenderCallback& r) { r.world->RemoveRenderCallback(r.id); });
}

void frDropScriptRenderCallbacks(CFMode_World* world)
{
    fRemoveRecords([&](const TFScriptRenderCallback& r) { return r.world == world; },
                   [](const TFScriptRenderCallback& r) { r.world->RemoveRenderCallback(r.id); });
}
