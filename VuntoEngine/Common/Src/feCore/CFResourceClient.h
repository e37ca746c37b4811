// A mode's resource clients: one ring per client type, each headed by an
// embedded client that is never used as one.
#pragma once
#include <cstdint>

enum EFResourceClientType : int {
    FRESOURCECLIENT_TYPES = 29,   // types 0 to 28
    FRESOURCECLIENT_ALL = 30,     // every type, in queries and removals
};

class CFResourceClient {
public:
    CFResourceClient();
    virtual ~CFResourceClient();

    void AddRef();
    // Leaves its ring; the new count, 0 when the client is gone.
    int Release();
    // Links the client in after the given one.
    void fInsertAfter(CFResourceClient* head);
    void fUnlink();
    bool fRingIsEmpty() const { return fNext == this; }

    CFResourceClient* fNext;
    CFResourceClient* fPrev;
    int32_t fRefCount;
    uint32_t fNameKey;
    uint32_t fPackageKey;
};
