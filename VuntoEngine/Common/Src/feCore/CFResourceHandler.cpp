// The resource handler: registration and its sharing rules, searches, and
// offering packages to the clients.
#include "feCore/CFResourceHandler.h"

#include "bKernel/bDebug.h"
#include "bKernel/heap/bHeap.h"
#include "feCore/CFEnvironmentVars.h"
#include "feCore/CFMode.h"
#include "feCore/CFPackage.h"
#include "feCore/fAlloc.h"
#include "feCore/fSystemVars.h"

// Keeps the ring of registered clients and passes packages to them as they come and go.
// Registration may swap the given client for a matching shared one; otherwise it links the client
// into the handler's ring and its mode's list and at once offers it the packages already loaded.
// Later packages reach it through the two offer functions at the end. Offers run client callbacks
// that can change the ring, so each running offer keeps a cursor on the stack, chained from
// fOfferCursors, and Detach corrects them.
CFResourceHandler* feResourceHandler;

namespace {

// The client an offer of a package goes to next. Offers can nest (a client's
// callback may begin another package's unload), and a client may leave the
// ring during an offer: Detach moves every cursor on past it.
struct TFOfferCursor {
    CFResourceClient* next;
    // The offer this one is nested in, or null for the outermost.
    TFOfferCursor* outer;
};
TFOfferCursor* fOfferCursors;

template <class Offer>
void fOfferToClients(CFResourceClient& ring, Offer offer)
{
    TFOfferCursor cursor{ring.fRegNext, fOfferCursors};
    fOfferCursors = &cursor;
    while (cursor.next != &ring) {
        CFResourceClient* client = cursor.next;
        // Moved on before the offer runs, because the client may be deleted in it. In a ring A, B,
        // C, an offer to A that deletes B finds the cursor at B, and Detach moves it to C.
        cursor.next = client->fRegNext;
        offer(client);
    }
    // Must be undone before returning, since the cursor lives in this stack frame.
    fOfferCursors = cursor.outer;
}

}   // namespace

CFResourceHandler::CFResourceHandler() : fLinks(nullptr), fLinkCount(0), fLinkCursor(0)
{
    // A count of zero or less leaves the pool empty, and CreateDependency then refuses.
    const int links = feEnvVarInt(FSYSVAR_RESOURCELINKS_STR, FSYSVAR_RESOURCELINKS_SHORTSTR,
                                  FSYSVAR_RESOURCELINKS_VAL);
    if (links > 0) {
        // The memory has to start zeroed, because a null client marks a link as free.
        fLinks = feCheckAllocation(static_cast<_TFResourceLink*>(bkHeapCalloc(
                                       unsigned(links * sizeof(_TFResourceLink)), 0, "File", 0, FALLOC_ENGINE_HEAP)),
                                   "the resource links");
        fLinkCount = links;
    }
}

CFResourceHandler::~CFResourceHandler() { bkHeapFree(fLinks); }

void CFResourceClient::Detach()
{
    // Must run before the relinking below: once fRegNext points back to this client, a cursor
    // moved to it would never reach the ring's head. The outer offers' cursors may wait on this
    // client too, so the whole chain is checked.
    for (TFOfferCursor* cursor = fOfferCursors; cursor; cursor = cursor->outer)
        if (cursor->next == this)
            cursor->next = fRegNext;
    fRegPrev->fRegNext = fRegNext;
    fRegNext->fRegPrev = fRegPrev;
    fRegNext = fRegPrev = this;
    fUnlink();
}

// The package CRC and spoofed package CRC a location binds a client to;
// false for an unknown location.
static bool fDeployCRCs(EFDeployLocation location, unsigned int firstCRC, unsigned int secondCRC,
                        uint32_t* packageCRC, uint32_t* spoofedCRC)
{
    *spoofedCRC = location == FDEPLOY_FIRSTWITHSECOND ? secondCRC : 0;
    switch (location) {
    case FDEPLOY_FIRST:
    case FDEPLOY_FIRSTWITHSECOND:
        *packageCRC = firstCRC;
        return true;
    case FDEPLOY_SECOND:
        *packageCRC = secondCRC;
        return true;
    case FDEPLOY_ANY:
        *packageCRC = FPACKAGECRC_ANY;
        return true;
    }
    // The package CRC is left unset here, so callers must test the result before using it.
    return false;
}

CFResourceClient* fRegisterResourceClientEx(CFResourceClient* client, CFMode* mode, unsigned int firstCRC,
                                            unsigned int secondCRC, EFDeployLocation location, int share)
{
    if (!client || client->fIsRegistered())
        return client;
    uint32_t packageCRC, spoofedCRC;
    if (!fDeployCRCs(location, firstCRC, secondCRC, &packageCRC, &spoofedCRC)) {
        // The client comes back unregistered, which the caller can tell from fIsRegistered.
        bkPrintf("fRegisterResourceClientEx: deploy location %d refused (1 to 4)\n", int(location));
        return client;
    }
    // Bound before registration, so that nothing reloads here and the sharing test compares the
    // final CRCs.
    client->SetPackageCRC(packageCRC);
    // Also needed before RegisterClient, whose first offer would otherwise load from the own
    // package without waiting for the second.
    if (location == FDEPLOY_FIRSTWITHSECOND)
        client->SetSpoofedPackageCRC(spoofedCRC);
    return feResourceHandler->RegisterClient(client, mode, share);
}

// Whether a sharing registration of the client for the mode may take the
// registered one instead. Only a client of the same mode is shared: a mode
// that goes releases every client on its lists until it is deleted, so a
// client shared into another mode would be deleted under that mode's holders.
static bool fShareable(const CFResourceClient* client, const CFMode* mode, const CFResourceClient* registered)
{
    // The test is looser than equality in two places: a client of any package accepts one bound to
    // a particular package, and a client without a spoofed package accepts one that has it. The
    // exclusive or leaves the generic bit set when just one of the two is generic, which rules the
    // pair out.
    return registered->fMode == mode && registered->fType == client->fType &&
           registered->fNameCRC == client->fNameCRC &&
           (registered->fFlags & FRESOURCECLIENT_SHARED) &&
           !((registered->fFlags ^ client->fFlags) & FRESOURCECLIENT_GENERIC) &&
           (client->fPackageCRC == FPACKAGECRC_ANY || client->fPackageCRC == registered->fPackageCRC) &&
           (client->fSpoofedPackageCRC == registered->fSpoofedPackageCRC ||
            (!client->fSpoofedPackageCRC && registered->fSpoofedPackageCRC));
}

CFResourceClient* CFResourceHandler::RegisterClient(CFResourceClient* client, CFMode* mode, int share)
{
    if (!client || client->fIsRegistered())
        return client;
    // The type indexes the mode's lists, so 29 and above, FRESOURCECLIENT_NONE included, cannot be
    // registered.
    if (client->fType >= FRESOURCECLIENT_TYPES) {
        bkPrintf("CFResourceHandler::RegisterClient: client type %u refused (0 to %d)\n", unsigned(client->fType),
                 FRESOURCECLIENT_TYPES - 1);
        return client;
    }
    if (share) {
        for (CFResourceClient* registered = fClients.fRegNext; registered != &fClients;
             registered = registered->fRegNext) {
            if (fShareable(client, mode, registered)) {
                // The caller's pointer is dead after this, so it must go on with the returned
                // client. The extra reference means that one more Release is needed before the
                // shared client goes.
                delete client;
                registered->AddRef();
                return registered;
            }
        }
        // Only clients registered with sharing carry this mark, and fShareable demands it, so an
        // unshared client is not handed to a second user.
        client->fFlags |= FRESOURCECLIENT_SHARED;
    }
    // The constructors store the CRC without setting this flag; only SetPackageCRC does.
    if (client->fPackageCRC == FPACKAGECRC_ANY)
        client->fFlags |= FRESOURCECLIENT_ANYPACKAGE;
    // Goes in before the ring's head, at the end, so packages are offered in order of
    // registration.
    client->fRegPrev = fClients.fRegPrev;
    client->fRegNext = &fClients;
    fClients.fRegPrev->fRegNext = client;
    fClients.fRegPrev = client;
    client->AttachToMode(mode);
    // Set before the first offer, so a callback during the load that registers the client again
    // gets it back unchanged.
    client->fFlags |= FRESOURCECLIENT_REGISTERED;
    client->fLoadCheck(client->fPackageCRC);
    return client;
}

void CFResourceHandler::UnregisterClient(CFResourceClient* client)
{
    if (!client || !client->fIsRegistered())
        return;
    // Unloaded while still in both rings. Unload tells dependents, but the client's own callback
    // gets no FRESOURCEREASON_UNLOADING on this path.
    if (client->fIsLoaded())
        client->Unload();
    client->Detach();
    // The client is not deleted and its reference count is untouched; that is left to Release.
    client->fFlags &= ~FRESOURCECLIENT_REGISTERED;
}

CFResourceClient* CFResourceHandler::FindResourceClientEx(unsigned int nameCRC, EFResourceClientType type,
                                                          CFMode* mode, unsigned int firstCRC, unsigned int secondCRC,
                                                          EFDeployLocation location, int sharedOnly,
                                                          unsigned int generic)
{
    if (!mode || type >= FRESOURCECLIENT_TYPES)
        return nullptr;
    uint32_t packageCRC, spoofedCRC;
    if (!fDeployCRCs(location, firstCRC, secondCRC, &packageCRC, &spoofedCRC))
        return nullptr;
    const uint32_t genericBit = generic ? uint32_t(FRESOURCECLIENT_GENERIC) : 0u;
    CFResourceClient& head = mode->fResourceClients[type];
    for (CFResourceClient* client = head.fNext; client != &head; client = client->fNext) {
        // The CRCs must match exactly, without the allowances fShareable makes. The client found
        // is returned without a new reference, so a caller that keeps it must call AddRef.
        if ((client->fFlags & FRESOURCECLIENT_GENERIC) == genericBit && client->fPackageCRC == packageCRC &&
            client->fSpoofedPackageCRC == spoofedCRC && client->fNameCRC == nameCRC &&
            ((client->fFlags & FRESOURCECLIENT_SHARED) || !sharedOnly))
            return client;
    }
    return nullptr;
}

void CFResourceHandler::fLoadPackageResourceClients(CFPackage* package)
{
    fOfferToClients(fClients, [package](CFResourceClient* client) { client->fLoadClient(package); });
}

void CFResourceHandler::fUnloadPackageResourceClients(CFPackage* package)
{
    // A client of any package may load from another package within this same pass, as
    // fUnloadClient searches again at once.
    fOfferToClients(fClients, [package](CFResourceClient* client) { client->fUnloadClient(package); });
}
