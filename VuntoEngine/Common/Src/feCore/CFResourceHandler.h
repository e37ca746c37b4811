// The registry of resource clients.
//
// Registering a client for a mode puts it at the tail of the handler's ring
// of every client and into the mode's list of its type, and loads it at once
// when a package holding it is loaded; from then on every package that
// finishes loading, or begins unloading, is offered to every registered
// client in registration order. A registration with sharing hands back an
// equal shared client already registered (one more reference) instead of the
// new one. Dependencies link a dependent client to a requirement through two
// links from a fixed pool (`resourcelinks`), one in each client's ring, so
// that each hears when the other loads or unloads.
//
// Designer data registers through fRegisterResourceClientEx, which binds the
// client from two package CRCs and a deploy location first.
#pragma once
#include <cstdint>

#include "feCore/CFResourceClient.h"

class CFMode;
class CFPackage;

// Where a client's resource is taken from, given two package CRCs.
enum EFDeployLocation : int {
    FDEPLOY_FIRST = 1,            // the first package
    FDEPLOY_SECOND = 2,           // the second package
    FDEPLOY_FIRSTWITHSECOND = 3,  // the first package, while the second is loaded too
    FDEPLOY_ANY = 4,              // any package that holds it
};

class CFResourceHandler {
public:
    // Reads `resourcelinks` and makes the link pool.
    CFResourceHandler();
    ~CFResourceHandler();

    // Registers the client for the mode; the client to keep, which with sharing
    // may be an equal one already registered (the passed one is then deleted).
    // A client of no valid type stays unregistered.
    CFResourceClient* RegisterClient(CFResourceClient* client, CFMode* mode, int share);
    // Unloads (without a callback) and unregisters the client.
    void UnregisterClient(CFResourceClient* client);
    // The mode's client of the type and name bound as the location says; null when none.
    CFResourceClient* FindResourceClientEx(unsigned int nameCRC, EFResourceClientType type, CFMode* mode,
                                           unsigned int firstCRC, unsigned int secondCRC,
                                           EFDeployLocation location, int sharedOnly, unsigned int generic);
    // Offers a package that has just loaded to every client.
    void fLoadPackageResourceClients(CFPackage* package);
    // Takes a package that is beginning to unload from every client.
    void fUnloadPackageResourceClients(CFPackage* package);
    // The dependent requires the requirement; 0 when the link pool is exhausted.
    int CreateDependency(CFResourceClient* dependent, CFResourceClient* requirement);
    void BreakDependency(CFResourceClient* dependent, CFResourceClient* requirement);
    // A free link put at the tail of the ring (alone without one); null when none is free.
    _TFResourceLink* GetResourceLink(_TFResourceLink* ring);
    // Takes the link out of the ring whose head is given, and frees it.
    void FreeResourceLink(_TFResourceLink* link, _TFResourceLink** head);

    _TFResourceLink* fLinks;
    int32_t fLinkCount;
    int32_t fLinkCursor;
    CFResourceClient fClients;   // head of the ring of registered clients, never registered itself
};

extern CFResourceHandler* feResourceHandler;

// Binds the client from the package CRCs as the location says and registers it;
// the client to keep. An unknown location leaves it unregistered.
CFResourceClient* fRegisterResourceClientEx(CFResourceClient* client, CFMode* mode, unsigned int firstCRC,
                                            unsigned int secondCRC, EFDeployLocation location, int share);
