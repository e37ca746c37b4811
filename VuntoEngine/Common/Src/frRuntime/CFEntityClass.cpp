// The entity-class base and the empty class.
#include "frRuntime/CFEntityClass.h"

#include "bKernel/bDebug.h"
#include "bKernel/bString.h"
#include "frRuntime/frRuntime.h"

namespace {

// Copies holding their source's clients; a development check, so a full
// table notes no more.
struct TFBorrowedClients {
    // Null marks a free slot.
    CFEntityClass* copy;
    CFEntityClass* source;
};
constexpr int FENTITYCLASS_BORROWERS = 64;
TFBorrowedClients fBorrowers[FENTITYCLASS_BORROWERS];

// Ends the notes that the predicate picks; reports each first when asked.
template <class Picks>
void fForgetBorrowers(Picks picks, bool report)
{
    for (TFBorrowedClients& borrowed : fBorrowers) {
        if (!borrowed.copy || !picks(borrowed))
            continue;
        // The report reads the source's name, so the source must still be alive. The one reporting
        // call is made by the source itself while it unregisters.
        if (report)
            bkPrintf("UnregisterResourceClients: a copy of '%s' still holds the resource clients its source has "
                     "released\n",
                     borrowed.source->fName ? borrowed.source->fName : "");
        borrowed = {};
    }
}

}   // namespace

void frNoteBorrowedClients(CFEntityClass* copy, CFEntityClass* source)
{
    // One pass looks for the same pair and remembers the first free slot. It cannot stop at that
    // slot, because ended notes leave holes and the pair may lie further on.
    TFBorrowedClients* free = nullptr;
    for (TFBorrowedClients& borrowed : fBorrowers) {
        if (borrowed.copy == copy && borrowed.source == source)
            return;
        if (!borrowed.copy && !free)
            free = &borrowed;
    }
    if (free)
        *free = {copy, source};
}

// The count starts at 1, so whoever makes an instance owns a reference and ends it with Release.
// Holders are counted apart from references and start at 0.
CFEntityClass::CFEntityClass()
    : fName(nullptr), fKey(0), fFlags(0), fId(FENTITYCLASSID_NULL), fLayoutSignature(0), fNodeClassCRC(0),
      fRefCount(1), fHolders(0)
{
}

CFEntityClass::~CFEntityClass()
{
    // Notes are matched by address, so one left behind could be taken for a later instance built
    // in the same memory.
    fForgetBorrowers([this](const TFBorrowedClients& b) { return b.copy == this || b.source == this; }, false);
}

int CFEntityClass::Parse(CFWorldFileParser*) { return 0; }

CFEntityClass* CFEntityClass::ReplicateEntityClass() { return new ("File", 0, FALLOC_RUNTIME) CFEntityClass; }

void CFEntityClass::PostLoadFixup(CFMode_World*, int) {}

void CFEntityClass::RegisterResourceClients(CFMode_World*, unsigned int, unsigned int)
{
    // Release tests this flag, so an override that does not call the base leaves its clients
    // registered when the last reference goes.
    fFlags |= FENTITYCLASS_CLIENTSREGISTERED;
    // The class's own references take clients of their own now.
    fForgetBorrowers([this](const TFBorrowedClients& b) { return b.copy == this; }, false);
}

void CFEntityClass::UnregisterResourceClients()
{
    fFlags &= ~FENTITYCLASS_CLIENTSREGISTERED;
    fForgetBorrowers([this](const TFBorrowedClients& b) { return b.source == this; }, true);
}

int CFEntityClass::HasParentClass(EFEntityClassId) { return 0; }

void CFEntityClass::InitEntityClass() {}

void CFEntityClass::CopyEntityClass(CFEntityClass*) {}

void CFEntityClass::BlendValues(CFEntityClass*, CFEntityClass*, float) {}

void CFEntityClass::FreeData() {}

void CFEntityClass::AddRef() { fRefCount++; }

void CFEntityClass::Release()
{
    if (--fRefCount > 0)
        return;
    // Unregistering and freeing come before the delete because both are virtual: in the base
    // destructor the derived versions could no longer be reached.
    if (fFlags & FENTITYCLASS_CLIENTSREGISTERED)
        UnregisterResourceClients();
    FreeData();
    delete this;
}

int CFEntityClass::HasClass(EFEntityClassId id) { return id == fId || HasParentClass(id) ? 1 : 0; }

void CFEntityClass::fRegisterForHolder(CFMode_World* world, unsigned int globalPackage, unsigned int package)
{
    // With two holders the count goes 0, 1, 2 and only the first step registers; the second
    // holder's world and package numbers are not used.
    if (fHolders++ == 0)
        RegisterResourceClients(world, globalPackage, package);
}

void CFEntityClass::fUnregisterForHolder()
{
    // The test for a positive count keeps an unmatched call from taking it to -1, after which the
    // next holder's registration would be skipped.
    if (fHolders > 0 && --fHolders == 0)
        UnregisterResourceClients();
}

// fName keeps a pointer to this text, so it has to outlive every instance.
static const char FENTITYCLASS_NULLNAME[] = "CECEntityClassNULL";

CECEntityClassNULL::CECEntityClassNULL()
{
    fName = FENTITYCLASS_NULLNAME;
    fKey = bkStringLwrCRC(FENTITYCLASS_NULLNAME, 0);
}

CFEntityClass* CECEntityClassNULL::ReplicateEntityClass() { return new ("File", 0, FALLOC_RUNTIME) CECEntityClassNULL; }

CIECEntityClassNULL::CIECEntityClassNULL()
{
    // ReplicateEntityClass, inherited from the parent, makes a plain CECEntityClassNULL without
    // this flag; ReplicateInitialisedEntityClass goes through the factory and makes one that has
    // it.
    fFlags |= FENTITYCLASS_SHARED;
    InitEntityClass();
}

CFEntityClass* CIECEntityClassNULL::ReplicateInitialisedEntityClass() { return EntityClassFactory_NULL(); }

CFEntityClass* EntityClassFactory_NULL() { return new ("File", 0, FALLOC_RUNTIME) CIECEntityClassNULL; }
