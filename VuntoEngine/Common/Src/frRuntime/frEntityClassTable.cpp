// The global class table: lookup by key, shared instances and their pool,
// replication.
#include "frRuntime/CFEntityClass.h"

#include "bKernel/heap/bHeap.h"

int fNoofEntityClasses;
CFEntityClass* fGlobalEntityClasses[FENTITYCLASS_TABLESIZE];

// The shared instances live here, so that the many small designer-data
// blocks do not fragment the heap.
static _TBHeapPool* fEntityClassPool;

namespace {

// The id of the key, or -1. The table never wraps: a run of keys ends at the
// last slot at the latest, so an absent key whose probe reaches it is absent.
int fFindEntityClassId(unsigned int key)
{
    const unsigned int slots = 2u * unsigned(fNoofEntityClasses);
    if (key == 0 || slots == 0)
        return -1;
    unsigned int slot = key % slots;
    while (fGlobalEntityClassCRCs[slot].key != key) {
        if (++slot == slots || fGlobalEntityClassCRCs[slot].key == 0)
            return -1;
    }
    return fGlobalEntityClassCRCs[slot].id;
}

// The id's shared instance, created when it has none yet; null when it cannot be.
CFEntityClass* fSharedInstance(int id)
{
    if (!fGlobalEntityClasses[id] && fGlobalEntityClassFactories[id]) {
        if (CFEntityClass* created = fGlobalEntityClassFactories[id]()) {
            created->fFlags = (created->fFlags & ~FENTITYCLASS_KEPT) | FENTITYCLASS_SHARED;
            fGlobalEntityClasses[id] = created;
        }
    }
    return fGlobalEntityClasses[id];
}

// Frees the class pool unless something still lives in it: a class someone
// holds must keep its memory until it is released. The leak report then
// lists the pool; a later start or stop frees it once it is empty.
void fFreeEntityClassPool()
{
    if (fEntityClassPool && fEntityClassPool->liveCount == 0) {
        bkHeapFreePool(fEntityClassPool);
        fEntityClassPool = nullptr;
    }
}

}   // namespace

CFEntityClass* frGetEntityClass(unsigned int key, int privateCopy)
{
    const int id = fFindEntityClassId(key);
    if (id < 0 || id >= fNoofEntityClasses)
        return nullptr;
    if (privateCopy) {
        CFEntityClass* copy = fGlobalEntityClassFactories[id] ? fGlobalEntityClassFactories[id]() : nullptr;
        if (copy)
            copy->fFlags &= ~(FENTITYCLASS_SHARED | FENTITYCLASS_KEPT);
        return copy;
    }
    CFEntityClass* shared = fSharedInstance(id);
    if (shared)
        shared->AddRef();
    return shared;
}

CFEntityClass* frReplicateEntityClass(CFEntityClass* entityClass)
{
    if (!entityClass)
        return nullptr;
    if (entityClass->fFlags & FENTITYCLASS_SHARED) {
        entityClass->AddRef();
        return entityClass;
    }
    CFEntityClass* copy = entityClass->ReplicateEntityClass();
    if (copy)
        copy->CopyEntityClass(entityClass);
    return copy;
}

void frAllocateGlobalEntityClassTable()
{
    fFreeEntityClassPool();
    // With pooling off, or a pool from before still in use, the classes come
    // from the heap; what does not fit in the pool does too.
    _TBHeapPool* pool = fEntityClassPool ? nullptr : bHeapCreatePool(unsigned(fNoofEntityClasses) * FENTITYCLASS_POOLROOM, nullptr);
    if (pool) {
        fEntityClassPool = pool;
        bkHeapActivatePool(pool);
    }
    for (int id = 0; id < fNoofEntityClasses; id++)
        fSharedInstance(id);
    if (pool)
        bkHeapDeactivatePool(pool, 1);
}

void frFreeGlobalEntityClassTable(int all)
{
    for (int id = 0; id < fNoofEntityClasses; id++) {
        CFEntityClass*& shared = fGlobalEntityClasses[id];
        if (shared && (all || !(shared->fFlags & FENTITYCLASS_KEPT))) {
            shared->Release();
            shared = nullptr;
        }
    }
    if (all)
        fFreeEntityClassPool();
}
