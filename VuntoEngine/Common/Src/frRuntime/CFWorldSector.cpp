// The world sector: construction and teardown, its nodes by name, linking
// nodes in, its package (name, requests, loading) and copies of its data.
#include "frRuntime/CFWorldSector.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "bKernel/bString.h"
#include "feCore/CFPackageHandler.h"
#include "feCore/CFResourceHandler.h"
#include "frRuntime/CFEntityClass.h"
#include "frRuntime/CFMode_World.h"
#include "frRuntime/CFWorldNodeRoom.h"
#include "frRuntime/frNodeRings.h"
#include "frRuntime/frWorldNodeInternal.h"

// A null name becomes an empty one. The name is stored before SetClientName so that the client
// gets the cut form. The sector starts neither active nor visible, but with the reserved group
// flag set, which fSetPackageGroup checks on the first request.
CFWorldSector::CFWorldSector(const char* name, CFEntityClass* entityClass, CFMode_World* world)
    : CFResourceClient(0, 0u, FRESOURCECLIENT_WORLDSECTOR), fName(), fPackageName(),
      fSectorFlags(FSECTOR_RESERVEDGROUP | FSECTOR_SEEN), fEntityClass(entityClass), fWorld(world)
{
    bkStringNPrintf(fName, sizeof fName, "%s", name ? name : "");
    SetClientName(fName);
}

CFWorldSector::~CFWorldSector()
{
    if (fWorld && fWorld->fStreamsSectors()) {
        fSectorFlags &= ~FSECTOR_PACKAGENEEDED;
        if (fPackage && fePackageHandler) {
            // Marked temporary before the priority drops, so that the package record can go once
            // nobody wants it. The pointer may be stale after that, which is why it is cleared
            // below.
            fPackage->SetTemporary(1);
            fePackageHandler->SetPackagePriority(fPackage, FPACKAGEPRIORITY_NONE, fWorld, 1);
        }
    }
    fPackage = nullptr;
    if (fEntityClass)
        fEntityClass->Release();
    fEntityClass = nullptr;
    if (fFirstNode)
        fFirstNode->fDeleteNodeList();
}

CFWorldNode* CFWorldSector::FindNode(const char* name) { return FindNodeByCrc(bkStringLwrCRC(name, 0)); }

// The world does the search and this only filters the result: if the node it finds for the CRC
// belongs to another sector, the answer is null.
CFWorldNode* CFWorldSector::FindNodeByCrc(unsigned int crc)
{
    CFWorldNode* node = fWorld ? fWorld->FindNodeByCrc(crc, nullptr, 1) : nullptr;
    return node && node->fSector == this ? node : nullptr;
}

void CFWorldSector::AttachSiblingNode(CFWorldNode* node, CFWorldNode* sibling)
{
    // The ring is circular, so the node before the first is the last. With top-level nodes A, B,
    // C, a new node goes in after C and before A, and A stays first.
    if (!sibling && fFirstNode)
        sibling = fFirstNode->fPrevSibling;
    if (sibling) {
        TFSiblingRing::InsertAfter(node, sibling);
        // The sibling may be at any depth; taking over its parent keeps the node at the same
        // level.
        node->fParent = sibling->fParent;
    } else {
        // A ring of one links to itself in both directions; the ring walks and the lookup of the
        // last node above rely on this.
        node->fNextSibling = node->fPrevSibling = node;
        fFirstNode = node;
        node->fParent = nullptr;
    }
    node->fAttachToSector(this);
}

void CFWorldSector::AttachChildNode(CFWorldNode* node, CFWorldNode* parent)
{
    TFSiblingRing::Append(parent->fFirstChild, node);
    node->fParent = parent;
    node->fAttachToSector(this);
}

bool frIsUsablePackageName(const char* name)
{
    // The length must leave room for the terminator in fPackageName: 63 characters pass, 64 do
    // not. The bounded count also stops early on much longer names.
    const size_t length = strnlen(name, FWORLDSECTOR_PACKAGENAME_SIZE);
    if (length == 0 || length >= FWORLDSECTOR_PACKAGENAME_SIZE)
        return false;
    // The name must be relative: no leading separator, and no colon, as in a drive prefix.
    if (name[0] == '\\' || name[0] == '/' || std::strchr(name, ':'))
        return false;
    // No part of the path may be "..".
    for (const char* part = name; *part;) {
        // Parts are split at either slash and compared whole, so "a/../b" is refused while "a..b"
        // passes.
        size_t partLength = std::strcspn(part, "\\/");
        if (partLength == 2 && part[0] == '.' && part[1] == '.')
            return false;
        part += partLength;
        if (*part)
            part++;
    }
    return true;
}

// With root "Worlds/", world "Town" and sector "Cave", a streaming world gives "worlds/town_cave"
// and any other gives "worlds/town", the same for each of its sectors.
void CFWorldSector::fGeneratePackageName()
{
    char name[FWORLD_ROOTPATH_SIZE + FWORLD_NAME_SIZE + FWORLDSECTOR_NAME_SIZE + 2];
    const char* root = fWorld ? fWorld->fRootPath : "";
    const char* world = fWorld ? fWorld->fWorldName : "";
    if (fWorld && fWorld->fStreamsSectors())
        std::snprintf(name, sizeof name, "%s%s_%s", root, world, fName);
    else
        std::snprintf(name, sizeof name, "%s%s", root, world);
    // A name too long to hold would name another package once cut.
    if (!frIsUsablePackageName(name)) {
        // An empty name with CRC 0 marks the sector as having no package; SetPackageNeeded then
        // makes no request.
        fPackageName[0] = '\0';
        fPackageNameCRC = 0;
        return;
    }
    bkStringNPrintf(fPackageName, sizeof fPackageName, "%s", name);
    // The cast to unsigned matters because tolower is undefined for negative values other than
    // EOF, which a signed char can hold.
    for (char* c = fPackageName; *c; c++)
        *c = char(std::tolower(uint8_t(*c)));
    fPackageNameCRC = bkStringLwrCRC(fPackageName, 0);
}

void CFWorldSector::fSetupNodeListWorldMatrices(CFWorldNode* first, float* matrix)
{
    if (!first)
        return;
    fForEachInRing(first, [matrix](CFWorldNode* node) { fSetupNodeListWorldMatrices(node->fFirstChild, matrix); });
}

// Needs a world, which is read without a check. When the world does not stream its sectors and has
// a global sector, the client is registered under that sector's package; otherwise under its own.
// An empty name registers with CRC 0.
void CFWorldSector::RegisterResourceClients()
{
    const char* package = fWorld->fStreamsSectors() || !fWorld->fGlobalSector ? fPackageName
                                                                              : fWorld->fGlobalSector->fPackageName;
    SetClientName(fName);
    SetPackageCRC(package[0] ? bkStringLwrCRC(package, 0) : 0);
    if (feResourceHandler)
        feResourceHandler->RegisterClient(this, fWorld, 0);
    if (fEntityClass)
        fEntityClass->fRegisterForHolder(fWorld, fGlobalPackageCrc(fWorld), fPackageNameCRC);
}

void CFWorldSector::UnregisterResourceClients()
{
    if (feResourceHandler)
        feResourceHandler->UnregisterClient(this);
    if (fEntityClass)
        fEntityClass->fUnregisterForHolder();
}

template <class Operation>
void CFWorldSector::fNotifyNodes(uint32_t pollBit, Operation operation)
{
    // Nodes may have asked since the world last looked.
    ValidatePollFlags();
    for (int type = 0; type < FWORLDNODETYPE_COUNT; type++) {
        // The type's flags are the union over its nodes, so a clear bit rules out the whole ring,
        // while a set bit still leaves each node to be tested below.
        if (!(fTypePollFlags[type] & pollBit))
            continue;
        fWalkType(type, [&](CFWorldNode* node) {
            if (node->fPollingFlags & pollBit)
                operation(node);
        });
    }
}

// Nodes hear SectorLoaded after the base client's Load, and SectorUnloaded before its Unload, so
// both calls fall between the two.
int CFWorldSector::Load(_TBPackageIndex* package)
{
    CFResourceClient::Load(package);
    fNotifyNodes(FNODEPOLL_SECTORPACKAGE, [](CFWorldNode* node) { node->SectorLoaded(); });
    return 1;
}

void CFWorldSector::Unload()
{
    fNotifyNodes(FNODEPOLL_SECTORPACKAGE, [](CFWorldNode* node) { node->SectorUnloaded(); });
    CFResourceClient::Unload();
}

void CFWorldSector::GlobalPackageLoaded() {}

void CFWorldSector::PreShutdown(int) {}

// Only bit 0 counts: 3 shows the sector and 2 hides it.
void CFWorldSector::SetVisible(int visible)
{
    fSectorFlags = visible & 1 ? fSectorFlags | FSECTOR_VISIBLE : fSectorFlags & ~FSECTOR_VISIBLE;
}

int CFWorldSector::IsLoaded()
{
    if (!fWorld || !fWorld->fStreamsSectors())
        return 1;
    if (!fPackage)
        return 0;
    // A failed load counts as loaded, so that whoever waits on this is not held up for good by a
    // package that will not arrive.
    return fPackage->fState == FPACKAGESTATE_LOADED || (fPackage->fFlags & FPACKAGE_LOADERROR);
}

// Records the wish in the flags even when no request can be made, then asks the handler by name
// and keeps the package it returns. Whether a package was held on entry is noted first, because
// fPackage changes on the way.
void CFWorldSector::SetPackageNeeded(int needed)
{
    const bool heldNone = !fPackage;
    const bool wanted = needed & 1;
    fSectorFlags = wanted ? fSectorFlags | FSECTOR_PACKAGENEEDED : fSectorFlags & ~FSECTOR_PACKAGENEEDED;
    if (fWorld && fWorld->fStreamsSectors() && fePackageHandler && fPackageName[0]) {
        // Nothing is held and nothing is wanted, so the handler is not asked for a handle at all.
        if (heldNone && !wanted)
            return;
        if (CFPackage* package = fePackageHandler->GetPackageHandle(fPackageName)) {
            package->SetPerLanguage(fWorld->fWorldFlags & FWORLDFLAG_PERLANGUAGE ? 1 : 0);
            package->SetTemporary(1);
        }
        fPackage = fePackageHandler->SetPackagePriority(fPackageName, wanted ? FPACKAGEPRIORITY_TOP
                                                                             : FPACKAGEPRIORITY_NONE,
                                                        fWorld, 1);
        if (!fPackage)
            return;
        if (fSectorFlags & FSECTOR_PRIVATEPOOL)
            fPackage->fSetFlag(FPACKAGE_PRIVATEPOOL, 1);
        // The block group is chosen only when a request starts, not when a held package is asked
        // for again. Since letting go of a temporary package clears fPackage, the next request
        // chooses it afresh.
        if (heldNone && wanted)
            fSetPackageGroup(fPackage);
    }
    // A temporary record goes once nobody wants it: it must not be held.
    if (!wanted && fPackage && (fPackage->fFlags & FPACKAGE_TEMPORARY))
        fPackage = nullptr;
}

void CFWorldSector::fSetPackageGroup(CFPackage* package) const
{
    if (!(fSectorFlags & FSECTOR_RESERVEDGROUP))
        return;
    // The sector's own group takes precedence over the world's names. Failing that, the global
    // sector uses the world group and others the sector group, and a kind of 0 or 1 leaves the
    // package's group untouched.
    if (fSectorFlags & FSECTOR_OWNGROUP) {
        package->SetReservedBlockGroup(fOwnGroupCRC);
        return;
    }
    const bool global = fSectorFlags & FSECTOR_GLOBAL;
    if (global ? fWorld->fWorldGroupKind > 1 : fWorld->fSectorGroupKind > 1)
        package->SetReservedBlockGroup(bkStringCRC(global ? fWorld->fWorldGroupName : fWorld->fSectorGroupName, 0));
}

// Acts only on a change, so repeated calls with the same value make no new request. Switching off
// does not by itself drop the package: that depends on the current room, or on the current sector
// when there is no room.
void CFWorldSector::SetAlwaysLoaded(int on)
{
    if (on & 1) {
        if (fSectorFlags & FSECTOR_ALWAYSLOADED)
            return;
        fSectorFlags |= FSECTOR_ALWAYSLOADED;
        SetPackageNeeded(1);
        return;
    }
    if (!(fSectorFlags & FSECTOR_ALWAYSLOADED))
        return;
    fSectorFlags &= ~FSECTOR_ALWAYSLOADED;
    const CFWorldNodeRoom* room = fWorld ? fWorld->fCurrentRoom : nullptr;
    if (!room) {
        // Without a room, the current sector keeps its package and others let go.
        if (!fWorld || fWorld->fCurrentSector != this)
            SetPackageNeeded(0);
        return;
    }
    // The current room's list decides, when it has one.
    if (room->fSectorCount == 0 || room->ListsSector(this))
        return;
    // Reached only when the room has a list and this sector is not on it; an empty list keeps the
    // package.
    SetPackageNeeded(0);
}

// The package name is copied, not generated again, so the copy uses the same package even if its
// own name differs.
void CFWorldSector::fReplicateSectorData(CFWorldSector* copy)
{
    std::memcpy(copy->fPackageName, fPackageName, sizeof fPackageName);
    copy->fPackageNameCRC = fPackageNameCRC;
    copy->fSectorFlags = fSectorFlags;
    std::memcpy(copy->fAmbientColour, fAmbientColour, sizeof fAmbientColour);
    std::memcpy(copy->fFogColour, fFogColour, sizeof fFogColour);
    std::memcpy(copy->fFlipColour, fFlipColour, sizeof fFlipColour);
    copy->fFogNear = fFogNear;
    copy->fFogFar = fFogFar;
    copy->fFogTime = fFogTime;
    // The copy's old class is released only after the replica is made. If both sectors held the
    // same class, releasing first could destroy the one being replicated.
    CFEntityClass* const held = copy->fEntityClass;
    copy->fEntityClass = frReplicateEntityClass(fEntityClass);
    if (held)
        held->Release();
}
