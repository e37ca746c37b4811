// Deleting and destroying world nodes, and the walks over rings of nodes and
// the rings below them.
#include <initializer_list>

#include "frRuntime/CFActionListEntry.h"
#include "frRuntime/CFEntityClass.h"
#include "frRuntime/CFMode_World.h"
#include "frRuntime/CFWorldNode.h"
#include "frRuntime/CFWorldSector.h"
#include "frRuntime/frWorldNodeInternal.h"

namespace {

// The node whose action list is running, and the highest node of its
// branch that the list asked to delete meanwhile: deleting it at once would
// free the list under its own feet, so it waits until the list's step ends.
CFWorldNode* fListRunner;
CFWorldNode* fDeleteAfterList;

}   // namespace

bool fIsWithin(const CFWorldNode* node, const CFWorldNode* root)
{
    for (; node; node = node->fParent)
        if (node == root)
            return true;
    return false;
}

unsigned int fGlobalPackageCrc(const CFMode_World* world)
{
    return world && world->fGlobalSector ? world->fGlobalSector->fPackageNameCRC : 0;
}

int CFWorldNode::fRunActionList(CFActionListEntry** list, bool* deleted)
{
    CFWorldNode* const outerRunner = fListRunner;
    CFWorldNode* const outerDelete = fDeleteAfterList;
    fListRunner = this;
    fDeleteAfterList = nullptr;
    const int finished = frExecActionList(list);
    CFWorldNode* const doomed = fDeleteAfterList;
    fListRunner = outerRunner;
    fDeleteAfterList = outerDelete;
    *deleted = doomed != nullptr;
    if (doomed)
        doomed->Delete();
    return finished;
}

void CFWorldNode::Delete()
{
    if (fIsWithin(fListRunner, this)) {
        // Of two such requests one node lies below the other: the higher one goes.
        if (!fIsWithin(this, fDeleteAfterList))
            fDeleteAfterList = this;
        return;
    }
    if (fFirstChild)
        fFirstChild->fUnregisterResourceClientsList();
    UnregisterResourceClients();
    for (int pass = fFirstShutdownPassNumber; pass <= fLastShutdownPassNumber; pass++) {
        if (fFirstChild)
            fFirstChild->fPreShutdownList(pass);
        PreShutdown(pass);
    }
    delete this;
}

CFWorldNode::~CFWorldNode()
{
    if (fWatcher)
        *fWatcher = nullptr;
    // The node whose actions ran last is read by the next action handler called: never a node gone.
    if (fCurrentActionNode == this)
        fCurrentActionNode = nullptr;
    // Each child unlinks itself from the ring as it goes.
    if (fFirstChild) {
        while (fFirstChild->fNextSibling != fFirstChild)
            delete fFirstChild->fNextSibling;
        delete fFirstChild;
    }
    if (fActionList) {
        fActionList->DeleteActionList();
        fActionList = nullptr;
    }
    SetTransform(nullptr);
    SetNextTransform(nullptr);
    fDetachFromBSTree();
    Detach();
    // A node taken apart while registered still lets go of its class's clients.
    if (fEntityClass && (fFlags & FWORLDNODE_REGISTERED))
        fEntityClass->fUnregisterForHolder();
    for (CFEntityClass** entityClass : {&fEntityClass, &fRenderStateClass}) {
        if (*entityClass)
            (*entityClass)->Release();
        *entityClass = nullptr;
    }
}

void CFWorldNode::fDeleteNodeList()
{
    fForEachInRing(this, [](CFWorldNode* node) {
        if (node->fFirstChild)
            node->fFirstChild->fDeleteNodeList();
    });
    while (fNextSibling && fNextSibling != this)
        delete fNextSibling;
    delete this;
}

void CFWorldNode::fGlobalPackageLoadedList()
{
    fForEachInRing(this, [](CFWorldNode* node) {
        node->GlobalPackageLoaded();
        if (node->fFirstChild)
            node->fFirstChild->fGlobalPackageLoadedList();
    });
}

void CFWorldNode::fRegisterResourceClientsList(CFMode_World* world)
{
    const unsigned int globalPackage = fGlobalPackageCrc(world);
    const unsigned int package = fSector ? fSector->fPackageNameCRC : 0;
    fForEachInRing(this, [&](CFWorldNode* node) {
        if (!(node->fFlags & FWORLDNODE_REGISTERED))
            node->RegisterResourceClients(world, globalPackage, package);
        if (node->fFirstChild)
            node->fFirstChild->fRegisterResourceClientsList(world);
    });
}

void CFWorldNode::fUnregisterResourceClientsList()
{
    fForEachInRing(this, [](CFWorldNode* node) {
        if (node->fFirstChild)
            node->fFirstChild->fUnregisterResourceClientsList();
        if (node->fFlags & FWORLDNODE_REGISTERED)
            node->UnregisterResourceClients();
    });
}

void CFWorldNode::fPreShutdownList(int pass)
{
    // The starting node's children first and the starting node itself last.
    fForEachInRing(this, [this, pass](CFWorldNode* node) {
        if (node != this)
            node->PreShutdown(pass);
        if (node->fFirstChild)
            node->fFirstChild->fPreShutdownList(pass);
    });
    PreShutdown(pass);
}
