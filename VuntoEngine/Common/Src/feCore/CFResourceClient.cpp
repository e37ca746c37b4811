// Resource clients: construction, binding, references, validation handles and
// the rings a client sits in.
#include "feCore/CFResourceClient.h"

#include "bKernel/bString.h"
#include "bKernel/heap/bHeap.h"
#include "feCore/CFMode.h"
#include "feCore/CFPackageHandler.h"
#include "feCore/CFResourceHandler.h"
#include "feCore/fRing.h"

// Keeps the state of a client that does not depend on a particular resource: its names, flags,
// reference count, validation serial and ring links. A client starts unregistered with one
// reference; registration puts it in the rings, and the last Release unregisters it before
// deleting it. Load and Unload here are the base steps that derived classes call around their own
// work. Serials come from one counter shared by all handles, so a serial taken from one client
// does not match another's until the counter wraps.
uint32_t TFValidationHandle::lastHandle = 1;

// Takes the current value and then advances the counter: with lastHandle at 7 this handle gets 7
// and the next one 8.
void TFValidationHandle::Invalidate() { fSerial = lastHandle++; }

// A mismatch is reported once. With the client at serial 9 and the copy at 5, the first call
// returns 0 and sets the copy to 9, and the next returns 1, so the holder must fetch its pointers
// again on that 0.
int TFValidationHandle::CheckValid(TFValidationHandle& copy) const
{
    if (copy.fSerial == fSerial)
        return 1;
    copy.fSerial = fSerial;
    return 0;
}

static uint32_t fNameCRCOf(const char* name) { return name ? bkStringLwrCRC(name, 0) : 0; }

CFResourceClient::CFResourceClient() : fPackageCRC(0), fNameCRC(0), fType(FRESOURCECLIENT_NONE) { fConstruct(); }

CFResourceClient::CFResourceClient(unsigned int packageCRC, const char* name, EFResourceClientType type)
    : fPackageCRC(packageCRC), fNameCRC(fNameCRCOf(name)), fType(type)
{
    fConstruct();
}

CFResourceClient::CFResourceClient(unsigned int packageCRC, unsigned int nameCRC, EFResourceClientType type)
    : fPackageCRC(packageCRC), fNameCRC(nameCRC), fType(type)
{
    fConstruct();
}

void CFResourceClient::fConstruct()
{
    fMode = nullptr;
    // Linked to itself, so Detach works on a client that was never registered.
    fRegNext = fRegPrev = this;
    fNext = fPrev = this;
    fCallback = nullptr;
    fUserData = nullptr;
    fOwner = nullptr;
    fFlags = 0;
    fSpoofedPackageCRC = 0;
    fOwnPackageIndex = nullptr;
    // The creator's own reference: without an AddRef, the first Release deletes the client.
    fRefCount = 1;
    fDependents = nullptr;
    fRequirements = nullptr;
}

CFResourceClient::~CFResourceClient()
{
    // Each call frees one link of the ring, so the loop ends when the head becomes null.
    while (fDependents)
        feResourceHandler->BreakDependency(fDependents->client, this);
    while (fRequirements)
        feResourceHandler->BreakDependency(this, fRequirements->client);
    // Deleted while still in a ring (a registered client deleted directly): the rings must not keep it.
    Detach();
}

int CFResourceClient::Load(_TBPackageIndex*)
{
    fValidationHandle.Invalidate();
    return 1;
}

void CFResourceClient::Unload()
{
    // Renewed even when nothing was loaded; the notices below go out only for a loaded client.
    fValidationHandle.Invalidate();
    if (!fIsLoaded())
        return;
    // The loaded bit stays set until both rounds of notices are done. The client's own
    // FRESOURCEREASON_UNLOADING callback is not sent here but by the callers that take a package
    // away.
    NotifyDependents(FRESOURCEREASON_UNLOADING);
    GetRequirementNotifications(FRESOURCEREASON_UNLOADING);
    fFlags &= ~FRESOURCECLIENT_LOADED;
}

CFResourceClient* CFResourceClient::ReplicateResourceClient(CFResourceClient* target, CFMode* mode)
{
    CFResourceClient* copy = target ? target : new ("File", 0, BALLOC_ENGINE) CFResourceClient;
    if (!copy)
        return nullptr;
    // Both CRCs must be in place before RegisterClient, which offers loaded packages at once. With
    // a null mode the copy stays unregistered.
    copy->fNameCRC = fNameCRC;
    copy->fPackageCRC = fPackageCRC;
    if (mode)
        feResourceHandler->RegisterClient(copy, mode, 0);
    return copy;
}

void CFResourceClient::RequirementNotification(CFResourceClient*, EFResourceClientReason) {}

// Takes effect at the next Load; unlike SetPackageCRC it does not reload a registered client.
void CFResourceClient::SetClientName(const char* name) { fNameCRC = fNameCRCOf(name); }

void CFResourceClient::SetPackageName(const char* name) { SetPackageCRC(fNameCRCOf(name)); }

void CFResourceClient::SetPackageCRC(unsigned int packageCRC)
{
    fPackageCRC = packageCRC;
    if (packageCRC == FPACKAGECRC_ANY)
        fFlags |= FRESOURCECLIENT_ANYPACKAGE;
    else
        fFlags &= ~FRESOURCECLIENT_ANYPACKAGE;
    if (fIsRegistered())
        Reload();
}

CFPackage* CFResourceClient::GetPackageHandle() const
{
    return fePackageHandler ? fePackageHandler->GetPackageHandleByCRC(fPackageCRC) : nullptr;
}

void CFResourceClient::SetCallback(TFResourceClientCallback callback, void* user)
{
    fCallback = callback;
    fUserData = user;
}

void CFResourceClient::fCallBack(EFResourceClientReason reason, CFResourceClient* other)
{
    if (fCallback)
        fCallback(reason, this, other, fUserData);
}

void CFResourceClient::AddRef() { fRefCount++; }

int CFResourceClient::Release()
{
    // A client already on its way out (its count reached 0) is not released again.
    if (fRefCount == 0)
        return 0;
    if (--fRefCount)
        return fRefCount;
    // Once the resource handler has stopped there is nothing to unregister from.
    if (fIsRegistered() && feResourceHandler)
        feResourceHandler->UnregisterClient(this);
    // Unregistering has to come before this, while Unload still reaches the derived class's
    // override; from the base destructor it would not.
    delete this;
    return 0;
}

void CFResourceClient::fInsertAfter(CFResourceClient* head) { fRingInsertAfter(this, head); }

void CFResourceClient::fUnlink() { fRingUnlink(this); }

void CFResourceClient::AttachToMode(CFMode* mode)
{
    fUnlink();
    fMode = mode;
    // The type indexes the mode's lists: none outside them.
    if (mode && fType < FRESOURCECLIENT_TYPES)
        fInsertAfter(&mode->fResourceClients[fType]);
}
