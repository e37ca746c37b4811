// Entity classes: the designer data of nodes, sectors and per-element records,
// and the global class table they are found in.
//
// Every class of the schema has an id (its index in the factory table) and a
// key, the lower-case CRC of its display name. The key hash table maps keys
// to ids: a key lies at or after its home slot (key mod 2N), with no empty
// slot between. Each id has one shared instance, created at start-up with its
// defaults and living for the whole run; world records set its data or refer
// to it as it is, and private copies belong to one owner. Instances are
// reference-counted; the last Release frees what the class owns and deletes it.
// The nodes and sectors that hold a class register its resource clients
// through fRegisterForHolder: the first holder's registration takes the
// clients and the last holder's unregistration gives them back, so a class
// that many nodes share holds each client once.
//
// The factory table, the key table and the start-up routine that fills the
// shared-instance table come with the generated schema (fGlobalEntityClass*).
#pragma once
#include <cstdint>

class CFMode_World;
class CFWorldFileParser;

// The generated schema's class ids; 0 is the empty class.
enum EFEntityClassId : int32_t {
    FENTITYCLASSID_NULL = 0,
};

// The number of classes of the schema: the size of its tables.
constexpr int FENTITYCLASS_TABLESIZE = 366;
// Room per class in the pool of shared instances.
constexpr unsigned int FENTITYCLASS_POOLROOM = 256;

enum : uint32_t {
    FENTITYCLASS_SHARED = 0x80000000,     // the table's shared instance of its class
    FENTITYCLASS_KEPT = 0x40000000,       // survives a partial free of the table
    FENTITYCLASS_PARSED = 0x10000000,     // its Parse returned non-zero
    FENTITYCLASS_CLIENTSREGISTERED = 0x08000000,
};

class CFEntityClass {
public:
    CFEntityClass();

    virtual ~CFEntityClass();
    // Reads the class's fields; non-zero when they were read. The base reads nothing.
    virtual int Parse(CFWorldFileParser* parser);
    // A new instance of the same class, its constructor run but no defaults set.
    virtual CFEntityClass* ReplicateEntityClass();
    // Resolves node references and fixes up owned action lists.
    virtual void PostLoadFixup(CFMode_World* world, int pass);
    // Registers the class's resource clients; the base sets the registered flag.
    virtual void RegisterResourceClients(CFMode_World* world, unsigned int globalPackage, unsigned int package);
    // The base clears the registered flag.
    virtual void UnregisterResourceClients();
    // Non-zero when the id is an ancestor of this class (not the class itself).
    virtual int HasParentClass(EFEntityClassId id);
    // Sets every own field to its default.
    virtual void InitEntityClass();
    // Copies the fields of another instance of the same class.
    virtual void CopyEntityClass(CFEntityClass* source);
    // Sets the numeric fields to a * (1 - t) + b * t.
    virtual void BlendValues(CFEntityClass* a, CFEntityClass* b, float t);
    // Frees what the class owns (action lists, arrays).
    virtual void FreeData();

    void AddRef();
    // Drops a reference; the last one unregisters (when registered), frees the data and deletes.
    void Release();
    // 1 when the id is this class's or an ancestor's.
    int HasClass(EFEntityClassId id);
    // Registers the clients for one more holder; only the first holder's call registers them.
    void fRegisterForHolder(CFMode_World* world, unsigned int globalPackage, unsigned int package);
    // Drops a holder's registration; the last one unregisters the clients.
    void fUnregisterForHolder();

    const char* fName;
    uint32_t fKey;
    uint32_t fFlags;
    EFEntityClassId fId;
    uint32_t fLayoutSignature;
    uint32_t fNodeClassCRC;   // bkStringCRC of the default node class's name; 0 for none
    int32_t fRefCount;
    int32_t fHolders;   // holders whose registration the clients serve
};

// The empty class (id 0): no fields.
class CECEntityClassNULL : public CFEntityClass {
public:
    CECEntityClassNULL();
    CFEntityClass* ReplicateEntityClass() override;
};

// The empty class as the table holds it: shared, with its defaults.
class CIECEntityClassNULL : public CECEntityClassNULL {
public:
    CIECEntityClassNULL();
    // A new initialised instance.
    virtual CFEntityClass* ReplicateInitialisedEntityClass();
};

using TFEntityClassFactory = CFEntityClass* (*)();

// One slot of the key hash table; key 0 marks an empty slot.
struct TFEntityClassKey {
    uint32_t key;
    EFEntityClassId id;
};

// ------------------------------------------------ the generated schema
// One factory per id, each making a new initialised instance (null: none).
extern TFEntityClassFactory fGlobalEntityClassFactories[FENTITYCLASS_TABLESIZE];
// 2N slots of {key, id}.
extern TFEntityClassKey fGlobalEntityClassCRCs[2 * FENTITYCLASS_TABLESIZE];
// Clears the shared-instance table and creates those that must exist before the class pool.
void fInitGlobalEntityClassTable();
// A new initialised empty class.
CFEntityClass* EntityClassFactory_NULL();

// ------------------------------------------------ the class table
extern int fNoofEntityClasses;
extern CFEntityClass* fGlobalEntityClasses[FENTITYCLASS_TABLESIZE];

// The class of the key: a new private copy, or the shared instance with one
// more reference; null for an unknown key, key 0 or an id without a factory.
CFEntityClass* frGetEntityClass(unsigned int key, int privateCopy);
// A shared class with one more reference, any other a new copy with the same
// data (one reference); null for null.
CFEntityClass* frReplicateEntityClass(CFEntityClass* entityClass);
// Creates the shared instance of every class that has none, in the class pool.
void frAllocateGlobalEntityClassTable();
// Releases the shared instances (with all clear, only those without the kept
// flag); with all set also the class pool.
void frFreeGlobalEntityClassTable(int all);

// A copy made by CopyEntityClass holds its source's resource clients without
// references of its own. Noted here, so that the source's unregistering
// reports every such copy still alive (its pointers now dangle); the copy's
// own registration or destruction ends the note.
void frNoteBorrowedClients(CFEntityClass* copy, CFEntityClass* source);
