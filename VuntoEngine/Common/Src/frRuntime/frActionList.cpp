// Running, resetting, walking and copying action lists.
#include "feCore/CFSystem.h"
#include "frRuntime/CFActionListEntry.h"
#include "frRuntime/frRuntime.h"

// Runs and maintains action lists, each a ring of entries reached through its first one.
// frResetActionList arms every entry with its delay and run count; each call of frExecActionList
// then counts entries down one step, runs those that are due and arms them again with their
// interval while runs remain. The other operations visit the whole ring through fForEachEntry,
// whereas execution has its own loop because it can stop early and delete entries.
CFWorldNode* fCurrentActionNode;
_TBActorInstance* fAnimEventActorInstance;
_TBActorNodeInstance* fAnimEventActorNodeInstance;

namespace {

// Calls the operation on every entry of the ring, from the first.
template <class Operation>
void fForEachEntry(CFActionListEntry* list, Operation operation)
{
    if (!list)
        return;
    CFActionListEntry* entry = list;
    do {
        CFActionListEntry* next = entry->fNext;
        operation(entry);
        entry = next;
    } while (entry != list);
}

void fRun(CFActionListEntry* entry)
{
    if (entry->fRegistryEntry && entry->fRegistryEntry->implementation)
        entry->fRegistryEntry->implementation(entry);
}

// Counts the entry's countdown down by one step; true while it is still waiting.
bool fCountDown(CFActionListEntry* entry)
{
    TFActionTime& countdown = entry->fCountdown;
    if (entry->fFlags & FACTION_COUNTDOWNFRAMES) {
        // Guards against wrapping below 0. A count of 3 waits at 2 and 1 and is due on the third
        // call; counts of 1 and 0 are both due on the first.
        if (countdown.frames)
            countdown.frames--;
        return countdown.frames != 0;
    }
    countdown.seconds -= CFSystem::deltaTSeconds;
    return countdown.seconds > 0.0f;
}

// The countdown restarts from the delay or the interval, in its units.
void fArm(CFActionListEntry* entry, TFActionTime time, bool inFrames)
{
    // The flag tells which member of the time is in use, so the two are always set together.
    entry->fFlags = inFrames ? entry->fFlags | FACTION_COUNTDOWNFRAMES : entry->fFlags & ~FACTION_COUNTDOWNFRAMES;
    entry->fCountdown = time;
}

}   // namespace

void fPostLoadFixupActionList(CFActionListEntry* list, CFMode_World* world)
{
    fForEachEntry(list, [world](CFActionListEntry* entry) {
        // Entries without a registry entry are left out here, though registering and unregistering
        // resources include them.
        if (entry->fRegistryEntry)
            entry->PostLoadFixup(world);
    });
}

void frRegisterActionList(CFActionListEntry* list, CFMode_World* world, unsigned int globalPackage,
                          unsigned int package)
{
    fForEachEntry(list, [&](CFActionListEntry* entry) { entry->RegisterResourceClients(world, globalPackage, package); });
}

void frUnregisterActionList(CFActionListEntry* list)
{
    fForEachEntry(list, [](CFActionListEntry* entry) { entry->UnregisterResourceClients(); });
}

void frResetActionList(CFActionListEntry* list)
{
    fForEachEntry(list, [](CFActionListEntry* entry) {
        fArm(entry, entry->fDelay, entry->fFlags & FACTION_DELAYFRAMES);
        entry->fRunsLeft = entry->fRunCount;
        entry->fFlags &= ~FACTION_FINISHED;
    });
}

// Returns 1 when no entry it reached is left pending, and also for an empty list. A waiting entry
// with FACTION_WAIT ends the call at once, so the entries behind it are not even counted down.
int frExecActionList(CFActionListEntry** list)
{
    if (!list || !*list)
        return 1;
    int pending = 0;
    CFActionListEntry* entry = *list;
    for (;;) {
        CFActionListEntry* next = entry->fNext;
        if (!(entry->fFlags & FACTION_FINISHED)) {
            if (fCountDown(entry)) {
                if (entry->fFlags & FACTION_WAIT)
                    return 0;
                pending++;
            } else {
                fRun(entry);
                // A run count of 0 wraps: 65,536 runs.
                if (!(entry->fFlags & FACTION_REPEATFOREVER) && --entry->fRunsLeft == 0)
                    entry->fFlags |= FACTION_FINISHED;
                if (!(entry->fFlags & FACTION_FINISHED)) {
                    // Any time the countdown overshot is dropped: the full interval starts now.
                    fArm(entry, entry->fInterval, entry->fFlags & FACTION_INTERVALFRAMES);
                    // Such an entry holds back those behind it until all its runs are done, not
                    // just the first.
                    if (entry->fFlags & FACTION_WAIT)
                        return 0;
                    pending++;
                } else if (entry->fFlags & FACTION_DELETEWHENFINISHED) {
                    if (entry == *list)
                        *list = next == entry ? nullptr : next;
                    delete entry;
                }
            }
        }
        if (!*list || next == *list)
            break;
        entry = next;
    }
    return pending == 0;
}

// Ignores countdowns, run counts and the finished flag, and changes none of them itself.
void frExecCompleteActionList(CFActionListEntry* list) { fForEachEntry(list, fRun); }

CFActionListEntry* frReplicateActionList(CFActionListEntry* list)
{
    CFActionListEntry* first = nullptr;
    fForEachEntry(list, [&first](CFActionListEntry* source) {
        // Made as the source was, so that the copy holds the arguments its row reads.
        const TFSimpleActionEntry* row = source->fRegistryEntry;
        CFActionListEntry* copy = row && row->factory ? row->factory() : new ("File", 0, FALLOC_RUNTIME) CFActionListEntry;
        // An entry that cannot be allocated is left out, and copying goes on with the next.
        if (!copy)
            return;
        copy->CopyParms(source);
        if (first)
            first->Attach(copy);
        else
            first = copy;
    });
    return first;
}
