// After a world script is read: the fix-up passes and registration, the
// buffers, groups and package requests, and nodes made at run time.
#include "bDisplay/bPrimitive.h"
#include "bKernel/bDebug.h"
#include "bKernel/bString.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFCamera.h"
#include "feCore/CFPackageHandler.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFEntityClass.h"
#include "frRuntime/CFMode_World.h"
#include "frRuntime/CFWorldSector.h"
#include "frRuntime/frRegistries.h"

namespace {

// CreateNode's flags.
constexpr unsigned int FCREATENODE_PRIVATECLASS = 0x40000000;   // a copy of the class of its own
constexpr unsigned int FCREATENODE_NOINIT = 0x20000000;         // no transform, no fix-up

// The handler had no record for a package the world needs: the world waits
// for it in WaitingForGlobalPackage and would otherwise say nothing.
void fReportRefusedPackage(const CFMode_World* world, const CFWorldSector* sector)
{
    bkPrintf("CFMode_World: world '%s%s' cannot start: the package '%s' of sector '%s' was refused "
             "(no package record is free)\n",
             world->fRootPath, world->fWorldName, sector->fPackageName, sector->fName);
}

}   // namespace

// Runs the passes in ascending order, both ends included, and slips registration in just before
// the first pass that reaches fRegisterFixupPassNumber. With passes 0 to 3 and a register number
// of 2, the order is 0, 1, registration, 2, 3.
void CFMode_World::fRunFixupPasses()
{
    bool registered = false;
    for (int pass = fFirstFixupPassNumber; pass <= fLastFixupPassNumber; pass++) {
        fCurrentFixupPassNumber = pass;
        if (!registered && pass >= fRegisterFixupPassNumber) {
            RegisterResourceClients();
            registered = true;
        }
        PostLoadFixup(pass);
    }
    // One past the last pass marks the sweep as finished; CreateNode stamps the same value on
    // nodes it has fixed up itself.
    fCurrentFixupPassNumber = fLastFixupPassNumber + 1;
    // A register number above the last pass, or an empty pass range, never registers inside the
    // loop, so it happens here and still exactly once.
    if (!registered)
        RegisterResourceClients();
}

// The argument is ignored: the pass comes from fCurrentFixupPassNumber, which has to be set before
// the call, as fRunFixupPasses does.
void CFMode_World::PostLoadFixup(int)
{
    for (int i = 0; i < fSectorCount; i++)
        fSectors[i]->PostLoadFixup(fCurrentFixupPassNumber);
}

void CFMode_World::RegisterResourceClients()
{
    // Slots are used without a null test, so fSectorCount must already be the number really
    // parsed; ParseFETData trims it before the passes run.
    for (int i = 0; i < fSectorCount; i++) {
        fSectors[i]->RegisterResourceClients();
        if (fSectors[i]->fFirstNode)
            fSectors[i]->fFirstNode->fRegisterResourceClientsList(this);
    }
}

void CFMode_World::PostScriptParse()
{
    if (f2DVertexCount)
        f2DVertexBuffer.Create(BVERTTYPE_SINGLE2D, f2DVertexCount);
    if (f3DVertexCount)
        f3DVertexBuffer.Create(BVERTTYPE_SINGLE, f3DVertexCount);
    if (fePackageHandler) {
        // The size is already in bytes, converted from kilobytes by ParseWorldBlock. A named group
        // is not made here.
        if (fWorldGroupKind == FWORLDGROUP_OWN || fWorldGroupKind == FWORLDGROUP_LASTING)
            fePackageHandler->AddReservedBlockGroup(1, fWorldGroupSize, fWorldGroupName, false);
        if (fSectorGroupKind == FWORLDGROUP_OWN || fSectorGroupKind == FWORLDGROUP_LASTING)
            fePackageHandler->AddReservedBlockGroup(fSectorGroupBlocks, fSectorGroupSize, fSectorGroupName,
                                                    fSectorGroupKind == FWORLDGROUP_LASTING);
        // Comes after the groups are added, because the requests assign packages to a group by the
        // hash of its name.
        fRequestPackages();
    }
    // A current sector chosen earlier is kept.
    if (!fCurrentSector)
        SetCurrentSector(fGlobalSector);
    if (CFCamera* camera = GetCurrentCamera())
        if (CFTransform* transform = camera->GetTransform())
            bmVectorCopy(fLastCameraPosition, transform->fPosition);
    // Pairs with the bkHeapActivatePool in ParseWorldBlock. The pool therefore stays active
    // through parsing, the fix-up passes and the requests above.
    if (fHeapPool)
        bkHeapDeactivatePool(fHeapPool, 1);
}

// A world that does not stream requests just the global sector's package; a streaming one goes
// through its sectors and requests those marked as needed.
void CFMode_World::fRequestPackages()
{
    const int perLanguage = fWorldFlags & FWORLDFLAG_PERLANGUAGE ? 1 : 0;
    if (!fStreamsSectors()) {
        if (!fGlobalSector || !fGlobalSector->fPackageName[0])
            return;
        CFPackage* package = fePackageHandler->SetPackagePriority(fGlobalSector->fPackageName, FPACKAGEPRIORITY_TOP,
                                                                  this, 0);
        // Stored before the null test, so a refused package leaves the sector with a null
        // fPackage.
        fGlobalSector->fPackage = package;
        if (!package) {
            fReportRefusedPackage(this, fGlobalSector);
            return;
        }
        package->SetPerLanguage(perLanguage);
        package->fSetFlag(FPACKAGE_PRIVATEPOOL, 1);
        if (fWorldGroupKind > 1)
            package->SetReservedBlockGroup(bkStringCRC(fWorldGroupName, 0));
        return;
    }
    // A refusal is reported and the loop goes on, so one missing package does not stop the
    // requests of the other sectors.
    for (int i = 0; i < fSectorCount; i++) {
        CFWorldSector* const sector = fSectors[i];
        // The world cannot start without its global sector, whatever the script says of it.
        if (sector == fGlobalSector)
            sector->fSectorFlags |= FSECTOR_PACKAGENEEDED;
        if (!(sector->fSectorFlags & FSECTOR_PACKAGENEEDED) || !sector->fPackageName[0])
            continue;
        // The handle is fetched first so that the language setting, pool flag and group are in
        // place before the priority is raised. The branch above applies its settings to what the
        // priority call returns.
        CFPackage* package = fePackageHandler->GetPackageHandle(sector->fPackageName);
        if (!package) {
            fReportRefusedPackage(this, sector);
            continue;
        }
        package->SetPerLanguage(perLanguage);
        if (fWorldFlags & FWORLDFLAG_SECTORPOOLS)
            package->fSetFlag(FPACKAGE_PRIVATEPOOL, 1);
        sector->fSetPackageGroup(package);
        sector->fPackage = fePackageHandler->SetPackagePriority(package, FPACKAGEPRIORITY_TOP, this, 0);
    }
}

// Makes a node outside script parsing, optionally from an entity class, and attaches it under
// parent or at the sector's top level. Returns null for a null sector or when no factory gives a
// node; on success the node holds the class reference taken here.
CFWorldNode* CFMode_World::CreateNode(CFWorldSector* sector, CFWorldNode* parent, unsigned int classCrc,
                                      unsigned int factoryCrc, unsigned int flags)
{
    if (!sector)
        return nullptr;
    CFEntityClass* entityClass = classCrc ? frGetEntityClass(classCrc, (flags & FCREATENODE_PRIVATECLASS) != 0) : nullptr;
    // An explicit factory wins over the one the class names. With neither the result is null,
    // since there is no fallback to ReturnParseNode as in fMakeNode.
    if (entityClass && !factoryCrc)
        factoryCrc = entityClass->fNodeClassCRC;
    const TFNodeFactory factory = factoryCrc ? frFindNodeFactory(factoryCrc) : nullptr;
    CFWorldNode* node = factory ? factory() : nullptr;
    if (!node) {
        // No node took over the class, so its reference is given back here.
        if (entityClass)
            entityClass->Release();
        return nullptr;
    }
    node->fFactoryCRC = factoryCrc;
    node->fEntityClass = entityClass;
    if (parent)
        sector->AttachChildNode(node, parent);
    else
        sector->AttachSiblingNode(node, nullptr);
    // The node has missed the world's sweep, so it runs the whole pass range at once, after it is
    // attached and InitNode has run.
    if (!(flags & FCREATENODE_NOINIT)) {
        node->InitNode();
        for (int pass = fFirstFixupPassNumber; pass <= fLastFixupPassNumber; pass++)
            node->PostLoadFixup(this, pass);
        // A sweep under way must not run these passes again.
        node->fFixupPass = int8_t(fLastFixupPassNumber + 1);
    }
    return node;
}
