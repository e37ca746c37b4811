// The simulation object's own resource client and its copies: the collision
// mesh coming and going with its package, and the body of a copy.
#include <cstring>

#include "GameSchema/fEntityClasses.h"
#include "bCollision/bCollisionMesh.h"
#include "bCollision/bCollisionSpace.h"
#include "bCollision/bSimulation/bBody.h"
#include "bCollision/bSimulation/bCollisionGeometry.h"
#include "bCollision/bSimulation/bSystem.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFActorResource.h"
#include "feCore/CFResource.h"
#include "feCore/CFResourceHandler.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFMode_World.h"
#include "frRuntime/CFWorldNodeSimulation.h"

namespace {

constexpr int FSIMGEOM_MESH = BCOLGEOMFLAG_NOTANIMATED | BCOLGEOMFLAG_MAKECOPYOFDATA | BCOLGEOMFLAG_DELETEDATAWITHGEOM;
// Room for the primitive record a copy is made from.
constexpr int FSIMCOPY_RECORD = 512;
constexpr int FSIMGEOM_NOMESH = BCOLGEOMFLAG_MAKECOPYOFDATA | BCOLGEOMFLAG_DELETEDATAWITHGEOM;

// These are the classes whose body begins without a shape; LoadBody and Unload exchange geometries
// for them alone.
bool fIsMeshClass(int classId)
{
    return classId == FENTITYCLASSID_SIMBODYMESH || classId == FENTITYCLASSID_SIMBODYANIMMESH;
}

// Replaces the body's geometry by a new one at the body's place; the old one goes.
void fSwapGeometry(_TBBody* body, _TBCollisionGeometry* geometry)
{
    // The position is read before the old geometry is taken off, so the body can be put back at
    // the same place. The old geometry is deleted here, so a caller holding a pointer to it must
    // replace that pointer, as LoadBody and Unload do with fGeometry.
    TBVector position;
    bcBodyGetPosition(body, position, BBODYPOSREF_ORIGIN);
    _TBCollisionGeometry* old = nullptr;
    bBodyRemoveCollisionGeometry(body, &old);
    bBodyAddCollisionGeometry(body, geometry, position);
    if (old)
        bcCollisionGeometryDelete(old, 0);
}

// Re-centres a copied primitive on the geometry's offset from the body's origin.
void fRecentre(void* data, EBBodyType type, const float* offset)
{
    // Round shapes are stored by their base, so it is placed half a height below the offset:
    // offset y = 5 with height 4 gives base y = 3. The height is read from the record, which must
    // therefore be filled beforehand.
    const auto lowered = [offset](float* base, float height) {
        bmVectorCopy(base, offset);
        base[1] -= height / 2;
    };
    UBGeometryType p;
    p.data = data;
    switch (type) {
    case BBODYTYPE_AABOX:
    case BBODYTYPE_AABOXSHELL:
        // This record has corners instead of a centre, so both are shifted and the size stays: -1
        // to 1 with an offset of 3 becomes 2 to 4.
        for (int k = 0; k < 3; k++) {
            p.aaBox->min[k] += offset[k];
            p.aaBox->max[k] += offset[k];
        }
        break;
    case BBODYTYPE_BOX:
    case BBODYTYPE_BOXSHELL: bmVectorCopy(p.box->centre, offset); break;
    case BBODYTYPE_SPHERE:
    case BBODYTYPE_SPHERESHELL: bmVectorCopy(p.sphere->centre, offset); break;
    case BBODYTYPE_CYLINDER:
    case BBODYTYPE_CYLINDERSHELL: lowered(p.cylinder->base, p.cylinder->height); break;
    case BBODYTYPE_AACYLINDER:
    case BBODYTYPE_AACYLINDERSHELL: lowered(p.aaCylinder->base, p.aaCylinder->height); break;
    case BBODYTYPE_CAPSULE:
    case BBODYTYPE_CAPSULESHELL: lowered(p.capsule->base, p.capsule->length); break;
    case BBODYTYPE_AACAPSULE:
    case BBODYTYPE_AACAPSULESHELL: lowered(p.aaCapsule->base, p.aaCapsule->length); break;
    case BBODYTYPE_CONE:
    case BBODYTYPE_CONESHELL: lowered(p.cone->base, p.cone->height); break;
    case BBODYTYPE_AACONE:
    case BBODYTYPE_AACONESHELL: lowered(p.aaCone->base, p.aaCone->height); break;
    default: break;   // planes, meshes and triangle lists keep their data
    }
}

// Whether the client already depends on the requirement.
bool fClientRequires(const CFResourceClient& client, const CFResourceClient* requirement)
{
    // The links form a ring: a null head means no requirements, and meeting the first link again
    // means the whole ring has been searched.
    const _TFResourceLink* const first = client.fRequirements;
    const _TFResourceLink* link = first;
    if (link)
        do {
            if (link->client == requirement)
                return true;
            link = link->next;
        } while (link != first);
    return false;
}

}   // namespace

// Registers the object's own client, through which Load and Unload arrive, for systems and for
// bodies with a collision resource. Other objects return early and get no such calls. The system's
// data is registered first, and its pointer is replaced by whatever client the registration
// returns.
void CFWorldNodeSimulationObject::RegisterResourceClients(CFMode_World* world, unsigned int globalPackageCrc,
                                                          unsigned int sectorPackageCrc)
{
    CFWorldNodeProp::RegisterResourceClients(world, globalPackageCrc, sectorPackageCrc);
    EFDeployLocation location;
    if (fKind == FSIMOBJKIND_SYSTEM) {
        if (fSystemData)
            fSystemData = static_cast<CFResource*>(fRegisterResourceClientEx(
                fSystemData, world, globalPackageCrc, sectorPackageCrc, fSystemDeploy, 0));
        location = fSystemDeploy;
    } else if (fKind == FSIMOBJKIND_BODY && fCollisionResource) {
        location = fCollisionDeploy;
    } else {
        return;
    }
    fClient.SetClientName(fName);
    fRegisterResourceClientEx(&fClient, world, globalPackageCrc, sectorPackageCrc, location, 0);
    // The system's source, and the actor the bodies of a system built from
    // data drive, may load from packages other than the client's (any of
    // them may come from any package): the client follows them.
    CFResource* const source = fSystemSource();
    CFResourceClient* const actor = source && source == fSystemData ? fActorResource : nullptr;
    // Missing requirements and those already linked are skipped, so the same dependency is not
    // created twice. Changes in the linked ones come back through RequirementNotification.
    for (CFResourceClient* requirement : {static_cast<CFResourceClient*>(source), actor})
        if (requirement && !fClientRequires(fClient, requirement))
            feResourceHandler->CreateDependency(&fClient, requirement);
}

// Names the one resource a system is built from, chosen by its class. Registration and
// notification both ask here, so a new system class needs its case in this switch to be loaded and
// rebuilt with its resource.
CFResource* CFWorldNodeSimulationObject::fSystemSource() const
{
    if (fKind != FSIMOBJKIND_SYSTEM || !fSystemClass)
        return nullptr;
    switch (int(fSystemClass->fId)) {
    case FENTITYCLASSID_SIMSYSTEM:
    case FENTITYCLASSID_SIMSYSTEMRAGDOLL: return fSystemData;
    case FENTITYCLASSID_SIMSYSTEMBUOYANCYMESH: return fCollisionResource;
    default: return nullptr;
    }
}

void CFSimObjectClient::RequirementNotification(CFResourceClient* requirement, EFResourceClientReason reason)
{
    if (requirement == fObject->fSystemSource())
        fObject->fSystemSourceChanged(reason);
    else if (requirement && requirement == fObject->fActorResource)
        fObject->fSystemActorChanged(reason);
}

// Keeps the system in step with its source: it is taken down when the source unloads and built
// when the source has loaded, unless one already stands. Joints are told before the system goes,
// but only after a new one exists.
void CFWorldNodeSimulationObject::fSystemSourceChanged(EFResourceClientReason reason)
{
    if (reason == FRESOURCEREASON_UNLOADING) {
        if (fGetSystem()) {
            fTellJoints(FRESOURCEREASON_UNLOADING);
            fUnloadSystem();
        }
        return;
    }
    if (reason != FRESOURCEREASON_LOADED || fGetSystem())
        return;
    // The build may yield nothing, so the system is looked up again before the joints are told.
    LoadSystem(nullptr);
    if (fGetSystem())
        fTellJoints(FRESOURCEREASON_LOADED);
}

// Expects fActorResource to be set, which holds because the caller has just matched it against the
// requirement. A system built with no actor is stale once instance A loads, since null differs
// from A; it is taken down and then built again with A.
void CFWorldNodeSimulationObject::fSystemActorChanged(EFResourceClientReason reason)
{
    const _TBSimulationSystem* system = fGetSystem();
    const _TBActorInstance* actor = fActorResource->fInstance;
    // The bodies hold the instance's nodes: they must not outlive it, and a
    // system built while it was missing drives nothing. The actor frees its
    // instance before it tells its dependents that it is going, so a system
    // tied to any instance is tied to the one that has just gone.
    const bool stale = system && (reason == FRESOURCEREASON_UNLOADING ? system->actor != nullptr
                                                                       : system->actor != actor);
    if (stale) {
        fTellJoints(FRESOURCEREASON_UNLOADING);
        fUnloadSystem();
    }
    // If the system was not stale it still stands, and the call returns without building a second
    // one.
    if (reason == FRESOURCEREASON_LOADED)
        fSystemSourceChanged(reason);
}

// A body's client is unregistered in the first pass, ahead of the base class's shutdown. The
// destructor tests for registration, so it does not repeat this.
void CFWorldNodeSimulationObject::PreShutdown(int pass)
{
    if (pass == 0 && fKind == FSIMOBJKIND_BODY && fCollisionResource && fClient.fIsRegistered())
        feResourceHandler->UnregisterClient(&fClient);
    CFWorldNodeAdvanced::PreShutdown(pass);
}

int CFWorldNodeSimulationObject::Load(_TBPackageIndex* package)
{
    // The qualified name calls the base version directly; a plain call would go to
    // CFSimObjectClient::Load, which leads straight back here.
    fClient.CFResourceClient::Load(package);
    if (fKind == FSIMOBJKIND_BODY)
        return LoadBody(package);
    if (fKind != FSIMOBJKIND_SYSTEM)
        return 0;
    const int loaded = LoadSystem(package);
    fTellJoints(FRESOURCEREASON_LOADED);
    return loaded;
}

// Returns 1 on each path: a missing body, resource or mesh is not treated as a failed load, and
// the body simply keeps the geometry it has. The mass is taken over from the current geometry so
// the swap does not change it.
int CFWorldNodeSimulationObject::LoadBody(_TBPackageIndex*)
{
    _TBBody* body = fGetBody();
    if (!body || !fCollisionResource || !fCollisionResource->fResource || !fIsMeshClass(fBodyClassId))
        return 1;
    _TBCollisionGeometry* mesh = bcCollisionGeometryCreate(nullptr, BBODYTYPE_MESH, fCollisionResource->fResource,
                                                           body->geometry ? body->geometry->mass : 0.0f, nullptr,
                                                           FSIMGEOM_MESH);
    if (!mesh)
        return 1;
    _TBActorInstance* const actor = fActorResource ? fActorResource->fInstance : nullptr;
    const bool animated = fBodyClassId == FENTITYCLASSID_SIMBODYANIMMESH;
    if (animated)
        bcCollisionGeometrySetControllingActorInstance(mesh, actor);
    fSwapGeometry(body, mesh);
    fGeometry = mesh;
    // The body's world-space mesh is separate from the geometry's record and belongs to the new
    // geometry only after the swap, so the actor is set on it here as well. The actor is null
    // while its resource has no instance.
    if (animated && body->worldGeometry.mesh)
        bcCollisionMeshSetControllingActorInstance(body->worldGeometry.mesh, actor);
    if (fCollisionParent && fCollisionParent->space && body->collisionNode->space)
        bcCollisionNodeMove(body->collisionNode, fCollisionParent);
    return 1;
}

// Undoes Load in reverse: the mesh is replaced by an empty geometry of the same mass, or the
// system is taken down after its joints are told, and the base client unloads last. The body
// itself lives on, ready for another Load.
void CFWorldNodeSimulationObject::Unload()
{
    _TBBody* body = fGetBody();
    // A body never built has no mesh to swap out.
    if (body && fCollisionResource && !(body->state & BBODYSTATE_DELETED) && fIsMeshClass(fBodyClassId)) {
        const float mass = body->geometry ? body->geometry->mass : 0.0f;
        if (_TBCollisionGeometry* none =
                bcCollisionGeometryCreate(nullptr, BBODYTYPE_NOCOLLISION, nullptr, mass, nullptr, FSIMGEOM_NOMESH)) {
            fSwapGeometry(body, none);
            fGeometry = none;
        }
    }
    if (fKind == FSIMOBJKIND_SYSTEM) {
        fTellJoints(FRESOURCEREASON_UNLOADING);
        fUnloadSystem();
    }
    fClient.CFResourceClient::Unload();
}

void CFWorldNodeSimulationObject::fReplicateNodeData(CFWorldNode* copy)
{
    CFWorldNodeProp::fReplicateNodeData(copy);
    auto* to = static_cast<CFWorldNodeSimulationObject*>(copy);
    to->fKind = fKind;
    to->fCollisionExclusion = fCollisionExclusion;
    to->fCollisionGroup = fCollisionGroup;
    // Only the excluded bit is carried over. The merge and sleep bits stay as the copy has them,
    // since a merged source already passes on its finished compound.
    to->fStateFlags = (to->fStateFlags & ~FSIMOBJ_EXCLUDED) | (fStateFlags & FSIMOBJ_EXCLUDED);
    to->fCollisionParent = fCollisionParent;
    to->fPauseType = fPauseType;
    if (fKind == FSIMOBJKIND_BODY)
        fReplicateBody(to);
    else if (fKind == FSIMOBJKIND_SYSTEM)
        fReplicateSystem(to);
}

// Gives the copy a body like the source's in one of three ways: sharing a compound, filling a new
// single block, or making a separate geometry. Without a source body, or if the copy already has
// one, nothing is built, so copies of merged children stay without a body.
void CFWorldNodeSimulationObject::fReplicateBody(CFWorldNodeSimulationObject* copy)
{
    copy->fBodyClassId = fBodyClassId;
    const _TBBody* source = fGetBody();
    if (!source || !source->geometry || copy->fBody)
        return;
    const _TBCollisionGeometry* geom = source->geometry;
    const EBBodyType type = geom->type;
    const int size = bColSizeList[bUniqueCollisionTypes[type]];
    const float* position = fTransform ? fTransform->fPosition : nullptr;
    const float* orientation = fTransform ? fTransform->fOrientation : nullptr;
    _TBBody* body = nullptr;
    if (type == BBODYTYPE_COMBINED) {
        // A compound has no record of its own to copy: the copy shares it.
        body = bcBodyCreate(nullptr, const_cast<_TBCollisionGeometry*>(geom), nullptr, position, orientation,
                            int(source->flags & ~(BBODYFLAG_CALLERMEMORY | BBODYFLAG_SINGLEBLOCK)), source->material,
                            nullptr);
    } else if (source->flags & BBODYFLAG_SINGLEBLOCK) {
        _TBBody* block = nullptr;
        _TBCollisionGeometry* newGeom = nullptr;
        void* primitive = nullptr;
        int blockPrimitiveSize = 0;
        if (!bcBodyGetSingleMallocArea(type, &block, &newGeom, &primitive, &blockPrimitiveSize,
                                       source->actorData != nullptr))
            return;
        if (size > 0 && geom->data.data)
            std::memcpy(primitive, geom->data.data, size_t(size));
        // The size fields are copied from the source first, because the re-centring of round
        // shapes reads the height from the new record.
        fRecentre(primitive, type, geom->centreOfMass);
        if (!bcCollisionGeometryCreate(newGeom, type, size > 0 ? primitive : nullptr, geom->mass, nullptr,
                                       int(geom->flags & ~(BCOLGEOMFLAG_CALLERMEMORY | BCOLGEOMFLAG_DELETED)))) {
            bkHeapFree(block);
            return;
        }
        body = bcBodyCreate(block, newGeom, nullptr, position, orientation, int(source->flags & ~BBODYFLAG_CALLERMEMORY),
                            source->material, nullptr);
        // The geometry lies inside the block and goes with it; the common failure path below then
        // clears the pointer stored in the copy.
        if (!body)
            bkHeapFree(block);
        copy->fGeometry = newGeom;
    } else {
        alignas(16) unsigned char record[FSIMCOPY_RECORD];
        void* primitive = nullptr;
        if (size > 0 && geom->data.data) {
            // A record larger than the stack buffer ends the copy without a body: 512 bytes still
            // fit, 513 do not.
            if (size > FSIMCOPY_RECORD)
                return;
            primitive = record;
            std::memcpy(primitive, geom->data.data, size_t(size));
            fRecentre(primitive, type, geom->centreOfMass);
        }
        // The geometry keeps a copy of the primitive of its own.
        _TBCollisionGeometry* newGeom = bcCollisionGeometryCreate(
            nullptr, type, primitive, geom->mass, nullptr,
            int((geom->flags & ~(BCOLGEOMFLAG_CALLERMEMORY | BCOLGEOMFLAG_DELETED)) | BCOLGEOMFLAG_MAKECOPYOFDATA |
                BCOLGEOMFLAG_DELETEDATAWITHGEOM));
        if (!newGeom)
            return;
        body = bcBodyCreate(nullptr, newGeom, nullptr, position, orientation, int(source->flags), source->material,
                            nullptr);
        // No body has taken the new geometry over, so it has to be deleted separately.
        if (!body)
            bcCollisionGeometryDelete(newGeom, 0);
        copy->fGeometry = newGeom;
    }
    if (!body) {
        copy->fGeometry = nullptr;
        return;
    }
    if (type == BBODYTYPE_COMBINED)
        copy->fGeometry = body->geometry;
    copy->fBody = body;
    // Flags set on the source after its creation are not among the creation flags, so they are
    // copied by hand. The user data and main body pointers must name the copy, or callers would be
    // led back to the source.
    body->methodFlags = source->methodFlags;
    body->userData = static_cast<CFWorldNode*>(copy);
    copy->fMainBody = reinterpret_cast<_TBBody**>(&copy->fBody);
    // The copy joins the simulation node the source is in now. The groups applied next are the
    // copy's own fields, which fReplicateNodeData fills before calling this method.
    copy->fSwitchSimulation(fCurrentSimulationNode);
    copy->fApplyCollisionGroups(body);
}
