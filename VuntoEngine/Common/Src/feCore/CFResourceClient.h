// Resource clients: the users of one resource of a package.
//
// A client names its resource (a name CRC and a type) and where it lives: its
// own package (by lower-case name CRC), optionally a second, "spoofed"
// package that must be loaded too, or any package (CRC -1). Registered for a
// mode through the resource handler, it sits in the handler's ring of every
// client and in the mode's list of clients of its type. From then on every
// package that finishes loading is offered to it (fLoadClient) and every
// package that begins unloading takes it down again (fUnloadClient); a client
// of any package follows the packages, looking for another one when its
// package leaves. Load and Unload are the typed work of derived classes; the
// callback and the dependency links tell the client's users and dependents.
//
// Clients are reference-counted (a sharing registration hands out one client
// many times) and deleted by their last Release. The validation handle is
// renewed by every load and unload, so that holders of pointers into the
// client's data can ask whether those pointers are still good.
#pragma once
#include <cstdint>

struct _TBPackageIndex;
class CFMode;
class CFPackage;

// A serial number renewed on every load and unload of its client.
class TFValidationHandle {
public:
    TFValidationHandle() { Invalidate(); }
    // Takes the next serial.
    void Invalidate();
    // 1 when the copy holds this serial; otherwise brings the copy up to date and returns 0.
    int CheckValid(TFValidationHandle& copy) const;

    uint32_t fSerial;
    static uint32_t lastHandle;
};

// Types 0 to 20 are the kernel's resource types.
enum EFResourceClientType : uint32_t {
    FRESOURCECLIENT_TEXTURE = 0,
    FRESOURCECLIENT_ACTOR = 1,
    FRESOURCECLIENT_STRINGTABLE = 4,
    FRESOURCECLIENT_SPLASH = 5,
    FRESOURCECLIENT_SOUNDPATCH = 13,
    FRESOURCECLIENT_LIGHTMATRIX = 14,
    FRESOURCECLIENT_DATA = 21,
    FRESOURCECLIENT_ANIMATION = 22,
    FRESOURCECLIENT_SKYBOX = 25,
    FRESOURCECLIENT_DECALSYSTEM = 26,
    FRESOURCECLIENT_WORLDSECTOR = 27,
    FRESOURCECLIENT_TYPES = 29,   // a mode keeps a list for each type below this
    FRESOURCECLIENT_ALL = 30,     // every type, in a mode's queries and removals
    FRESOURCECLIENT_NONE = 255,
};

enum EFResourceClientReason : int {
    FRESOURCEREASON_LOADED = 0,                 // to the callback: the client loaded
    FRESOURCEREASON_UNLOADING = 1,              // to the callback: its package is going
    FRESOURCEREASON_REQUIREMENTLOADED = 2,      // a requirement loaded (other: it)
    FRESOURCEREASON_REQUIREMENTUNLOADING = 3,   // a requirement is about to unload (other: it)
};

enum : uint32_t {
    FRESOURCECLIENT_LOADED = 0x80000000,
    FRESOURCECLIENT_REGISTERED = 0x40000000,
    FRESOURCECLIENT_ANYPACKAGE = 0x20000000,
    FRESOURCECLIENT_SPOOFED = 0x10000000,         // has a spoofed package
    FRESOURCECLIENT_SPOOFEDLOADED = 0x08000000,
    FRESOURCECLIENT_SHARED = 0x04000000,
    FRESOURCECLIENT_GENERIC = 0x02000000,
};

constexpr uint32_t FPACKAGECRC_ANY = 0xFFFFFFFF;

class CFResourceClient;

// One end of a dependency: a link in a client's ring of dependents or of
// requirements, naming the client at the other end. Free while client is null.
struct _TFResourceLink {
    _TFResourceLink* next;
    _TFResourceLink* prev;
    CFResourceClient* client;
};
using TFResourceLink = _TFResourceLink;

// Calls the operation with the client of every link of a ring, from the head;
// the next link is found before the operation runs.
template <class Operation>
void fForEachLinked(_TFResourceLink* ring, Operation operation)
{
    _TFResourceLink* link = ring;
    if (!link)
        return;
    do {
        _TFResourceLink* next = link->next;
        operation(link->client);
        link = next;
    } while (link != ring);
}

using TFResourceClientCallback = void (*)(EFResourceClientReason reason, CFResourceClient* client,
                                          CFResourceClient* other, void* user);

class CFResourceClient {
public:
    // No type and no names: the heads of rings.
    CFResourceClient();
    CFResourceClient(unsigned int packageCRC, const char* name, EFResourceClientType type);
    CFResourceClient(unsigned int packageCRC, unsigned int nameCRC, EFResourceClientType type);

    // Frees the link to the client from the dependents ring.
    virtual void fRemoveDependent(CFResourceClient* dependent);
    // Frees the link to the client from the requirements ring.
    virtual void fRemoveRequirement(CFResourceClient* requirement);
    // Breaks every dependency.
    virtual ~CFResourceClient();
    // Fetches the resource from the package; 1 when found. The base renews the handle.
    virtual int Load(_TBPackageIndex* package);
    // Lets the resource go, telling dependents; derived classes forget their pointer first.
    virtual void Unload();
    // 1 when the resource cannot come: not loaded and its package missing, unknown or loaded without it.
    virtual int Missing();
    // A copy (into the target, or a new client of the same class) registered for the mode, without sharing.
    virtual CFResourceClient* ReplicateResourceClient(CFResourceClient* target, CFMode* mode);
    // A requirement loaded (reason 0) or unloaded (1).
    virtual void RequirementNotification(CFResourceClient* requirement, EFResourceClientReason reason);

    void SetClientName(const char* name);
    void SetPackageName(const char* name);
    // Binds the client to the package (-1: any); a registered client loads again.
    void SetPackageCRC(unsigned int packageCRC);
    // Binds the second package that must be loaded too (0: none).
    void SetSpoofedPackageCRC(unsigned int packageCRC);
    unsigned int GetPackageCRC() const { return fPackageCRC; }
    // The client's package record, or null when the handler does not know it.
    CFPackage* GetPackageHandle() const;
    void SetCallback(TFResourceClientCallback callback, void* user);

    // Offers every loaded package the client could load from; returns 1.
    int fLoadCheck(unsigned int packageCRC);
    // 1 when the client loaded from the package now.
    int fLoadClient(CFPackage* package);
    // The package is leaving; returns 1.
    int fUnloadClient(CFPackage* package);
    // Unloads and looks for a package again; the loaded bit.
    int Reload();

    void AddRef();
    // Drops a reference; the last one unregisters and deletes the client.
    // The count left.
    int Release();
    // 1 when the copy holds the client's current handle (see TFValidationHandle).
    int CheckValid(TFValidationHandle& copy) const { return fValidationHandle.CheckValid(copy); }

    // Moves the client into the mode's list of its type (null: into none).
    void AttachToMode(CFMode* mode);
    // Takes the client out of the registration ring and its mode's list.
    void Detach();
    // Tells every loaded dependent that this client loaded (0) or unloads (1).
    void NotifyDependents(EFResourceClientReason reason);
    // Tells this client about each loaded requirement: loaded (0) or unloading (1).
    void GetRequirementNotifications(EFResourceClientReason reason);

    bool fIsLoaded() const { return fFlags & FRESOURCECLIENT_LOADED; }
    bool fIsRegistered() const { return fFlags & FRESOURCECLIENT_REGISTERED; }
    void fCallBack(EFResourceClientReason reason, CFResourceClient* other);

    // The mode list's links (the list heads are clients embedded in the mode).
    void fInsertAfter(CFResourceClient* head);
    void fUnlink();
    bool fRingIsEmpty() const { return fNext == this; }

    TFValidationHandle fValidationHandle;
    uint32_t fSpoofedPackageCRC;
    _TBPackageIndex* fOwnPackageIndex;   // kept while the client waits for its spoofed package
    uint32_t fPackageCRC;
    _TFResourceLink* fDependents;
    _TFResourceLink* fRequirements;
    uint16_t fRefCount;
    uint32_t fFlags;
    CFResourceClient* fRegNext;   // the handler's ring of registered clients
    CFResourceClient* fRegPrev;
    CFResourceClient* fNext;      // the mode's list of the type
    CFResourceClient* fPrev;
    CFMode* fMode;
    uint32_t fNameCRC;
    EFResourceClientType fType;
    TFResourceClientCallback fCallback;
    void* fUserData;
    void* fOwner;

private:
    void fConstruct();
    // Loads from the package's index; the loaded bit follows the result.
    int fLoadFrom(_TBPackageIndex* index);
    // The spoofed package is leaving or gone.
    void fLoseSpoofedPackage();
};
