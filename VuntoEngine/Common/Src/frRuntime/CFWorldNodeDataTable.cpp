// Data-table nodes: a list of entity classes for game code.
#include "bKernel/heap/bHeap.h"
#include "frRuntime/CFEntityClass.h"
#include "frRuntime/CFMode_World.h"
#include "frRuntime/CFWorldNodeSimple.h"
#include "frRuntime/frRuntime.h"

// Holds an array of entity classes read from the node's record and passes the node's fix-up,
// resource registration and unregistration on to each of them. Any entry may be null, so every
// loop tests it first. The table holds a reference to each class, which the destructor releases
// before the array is freed.
CFWorldNodeDataTable::CFWorldNodeDataTable() : CFWorldNode(FWORLDNODETYPE_DATATABLE, FWORLDNODESUBTYPE_DEFAULT) {}

CFWorldNodeDataTable::~CFWorldNodeDataTable()
{
    for (int i = 0; i < fEntryCount; i++)
        if (fEntries[i])
            fEntries[i]->Release();
    bkHeapFree(fEntries);
}

void CFWorldNodeDataTable::ParseNode(CFMode_World* world)
{
    CFWorldNode::ParseNode(world);
    CFWorldFileParser& parser = world->fParser;
    const int count = parser.fGetNextCount();
    if (!count)
        return;
    // Zeroed memory matters: if the parser fails partway, the entries not reached are null and
    // later loops skip them.
    fEntries = static_cast<CFEntityClass**>(
        bkHeapCalloc(unsigned(size_t(count) * sizeof(CFEntityClass*)), 0, "File", 0, FALLOC_RUNTIME_HEAP));
    if (!fEntries) {
        parser.fFail();
        return;
    }
    // Set before the entries are read, so that after a failure the destructor still releases those
    // already loaded.
    fEntryCount = count;
    for (int i = 0; i < count && !parser.fFailed; i++)
        fEntries[i] = parser.fGetNextEntityClass(1);
}

void CFWorldNodeDataTable::PostLoadFixup(CFMode_World* world, int pass)
{
    CFWorldNode::PostLoadFixup(world, pass);
    for (int i = 0; i < fEntryCount; i++)
        if (fEntries[i])
            fEntries[i]->PostLoadFixup(world, pass);
}

void CFWorldNodeDataTable::RegisterResourceClients(CFMode_World* world, unsigned int globalPackageCrc,
                                                   unsigned int sectorPackageCrc)
{
    CFWorldNode::RegisterResourceClients(world, globalPackageCrc, sectorPackageCrc);
    for (int i = 0; i < fEntryCount; i++)
        if (fEntries[i])
            fEntries[i]->fRegisterForHolder(world, globalPackageCrc, sectorPackageCrc);
}

void CFWorldNodeDataTable::UnregisterResourceClients()
{
    CFWorldNode::UnregisterResourceClients();
    for (int i = 0; i < fEntryCount; i++)
        if (fEntries[i])
            fEntries[i]->fUnregisterForHolder();
}

// The entries are not handed over, so the copy's table stays empty.
void CFWorldNodeDataTable::fReplicateNodeData(CFWorldNode* copy) { CFWorldNode::fReplicateNodeData(copy); }
