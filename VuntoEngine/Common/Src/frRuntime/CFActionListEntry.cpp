// The parameter-block base and the action-list entry with its ring.
#include "frRuntime/CFActionListEntry.h"

#include "feCore/fRing.h"
#include "frRuntime/CFWorldFileParser.h"

// Gives parameter blocks their do-nothing defaults and keeps action-list entries in a circular,
// doubly linked ring. A new entry links to itself, so a list of one needs no null links; Attach
// adds at the tail, which is the first entry's fPrev. Destroying an entry unlinks it, and
// DeleteActionList depends on that to shrink the ring until its first entry is alone.
CFFunctionActionParms::CFFunctionActionParms() : fWorld(nullptr), fLayoutSignature(FPARMS_ANYLAYOUT) {}

CFFunctionActionParms::~CFFunctionActionParms() = default;

void CFFunctionActionParms::Parse(CFWorldFileParser* parser) { fWorld = parser->fOwnerWorld; }

void CFFunctionActionParms::RegisterResourceClients(CFMode_World*, unsigned int, unsigned int) {}

void CFFunctionActionParms::UnregisterResourceClients() {}

void CFFunctionActionParms::FreeData() {}

void CFFunctionActionParms::PostLoadFixup(CFMode_World*) {}

const char* CFFunctionActionParms::GetObjectName() { return "CFFunctionActionParms"; }

void CFFunctionActionParms::CopyParms(CFFunctionActionParms* source) { fWorld = source->fWorld; }

CFActionListEntry::CFActionListEntry()
    : fFlags(0), fDelay{0}, fInterval{0}, fCountdown{0}, fRunCount(0), fRunsLeft(0), fRegistryEntry(nullptr),
      fPrev(this), fNext(this)
{
}

CFActionListEntry::~CFActionListEntry() { fRingUnlink(this); }

const char* CFActionListEntry::GetObjectName() { return "CFActionListEntry"; }

void CFActionListEntry::CopyParms(CFFunctionActionParms* source)
{
    CFFunctionActionParms::CopyParms(source);
    // The cast is unchecked, so the source must be an action-list entry. fPrev and fNext are left
    // out on purpose: copied links would point into a ring whose neighbours do not point back.
    const auto* entry = static_cast<CFActionListEntry*>(source);
    fFlags = entry->fFlags;
    fDelay = entry->fDelay;
    fInterval = entry->fInterval;
    fCountdown = entry->fCountdown;
    fRunCount = entry->fRunCount;
    fRunsLeft = entry->fRunsLeft;
    fRegistryEntry = entry->fRegistryEntry;
}

void CFActionListEntry::Attach(CFActionListEntry* entry)
{
    // In the ring A, B, C a call A->Attach(D) puts D after C. The first entry itself and the
    // present tail are already in place and are left alone.
    if (entry != this && entry != fPrev)
        fRingInsertAfter(entry, fPrev);
}

void CFActionListEntry::DeleteActionList()
{
    while (fNext != this) {
        CFActionListEntry* entry = fNext;
        // Called before the delete, while the object is whole: from the base destructor this
        // virtual call would no longer reach a derived class's version.
        entry->FreeData();
        delete entry;
    }
    FreeData();
    delete this;
}
