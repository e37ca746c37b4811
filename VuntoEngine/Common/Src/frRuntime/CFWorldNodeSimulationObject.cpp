// The simulation object: its record, its body and its merging.
#include <cmath>
#include <cstring>

#include "GameSchema/fEntityClasses.h"
#include "bCollision/bCollisionSpace.h"
#include "bCollision/bSimulation/bBody.h"
#include "bCollision/bSimulation/bCollisionGeometry.h"
#include "bCollision/bSimulation/bJoint.h"
#include "bCollision/bSimulation/bSystem.h"
#include "bKernel/bDebug.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsMatrix.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFActorResource.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFMode_World.h"
#include "frRuntime/CFWorldNodeSimulation.h"
#include "frRuntime/frCollisionNodes.h"

namespace {

// Creation flags of a body by how its memory is laid out.
constexpr uint32_t FSIMBODY_ONEBLOCK = BBODYFLAG_SINGLEBLOCK | BBODYFLAG_DELETEWITHSIMULATION;
// Body and geometry are allocated apart here, and deleting the body takes its geometry along. That
// is why fDestroyBody frees a geometry itself only when there is no body.
constexpr uint32_t FSIMBODY_SEPARATE =
    BBODYFLAG_DELETEWITHSIMULATION | BBODYFLAG_DELETERENDERGEOMWITHBODY | BBODYFLAG_DELETECOLLISIONGEOMWITHBODY;
// Geometry flags of a one-block primitive, and of a primitive copied to the heap.
constexpr int FSIMGEOM_INBLOCK = BCOLGEOMFLAG_NOTANIMATED;
constexpr int FSIMGEOM_OWNCOPY =
    BCOLGEOMFLAG_NOTANIMATED | BCOLGEOMFLAG_MAKECOPYOFDATA | BCOLGEOMFLAG_DELETEDATAWITHGEOM;
constexpr uint32_t FSIMMETHOD_INTEGRATION1 = 0x20000000;
constexpr uint32_t FSIMMETHOD_INTEGRATION2 = 0x40000000;
constexpr uint32_t FSIMMETHOD_OPTIONS = 7;
constexpr int FSIMANCHOR_FLAGS = 0x2001;
// A bounded plane's box: this far above it and below it.
constexpr float FSIMPLANE_ABOVE = 0.01f;
constexpr float FSIMPLANE_BELOW = -100.0f;
constexpr float FSIMPLANE_RADIUS = 1.0e18f;

// Every primitive a body class makes, in one record.
union TFSimPrimitive {
    // The one-block path casts an area handed out for a single shape to this union, so only the
    // member of that shape may be written there; a larger member could run past the area.
    _TBCollisionBox box;
    _TBCollisionSphere sphere;
    _TBCollisionCylinder cylinder;
    _TBCollisionCapsule capsule;
    _TBCollisionCone cone;
    _TBCollisionPlane plane;
};

// The shape of a body class, or the count of kinds for a class that builds none.
EBBodyType fShapeOf(int classId)
{
    switch (classId) {
    case FENTITYCLASSID_SIMBODYBOX: return BBODYTYPE_BOX;
    case FENTITYCLASSID_SIMBODYCYLINDER: return BBODYTYPE_CYLINDER;
    case FENTITYCLASSID_SIMBODYCONE: return BBODYTYPE_CONE;
    case FENTITYCLASSID_SIMBODYCAPSULE: return BBODYTYPE_CAPSULE;
    case FENTITYCLASSID_SIMBODYSPHERE: return BBODYTYPE_SPHERE;
    case FENTITYCLASSID_SIMBODYPLANE: return BBODYTYPE_PLANE;
    // Mesh bodies start with an empty geometry; LoadBody swaps the mesh in once its resource is
    // loaded, and Unload swaps an empty one back.
    case FENTITYCLASSID_SIMBODYMESH:
    case FENTITYCLASSID_SIMBODYANIMMESH: return BBODYTYPE_NOCOLLISION;
    default: return EBBodyType(BBODYTYPE_COUNT);
    }
}

// Fills the primitive of the class's shape; the offset is its centre.
void fFillPrimitive(TFSimPrimitive* p, EBBodyType shape, const CECSimBody* c, float* mass)
{
    TBVector centre;
    bmVectorCopy(centre, c->fOffset);
    centre[3] = 1.0f;
    // A round shape's base lies half its height below its centre.
    const auto round = [&](auto& record, const auto* cls) {
        bmVectorCopy(record.base, centre);
        // With an offset of y = 3 and a length of 2, the base lies at y = 2.
        record.base[1] -= cls->fLength / 2;
        bmQuatCopy(record.orientation, bIdentityQuaternion);
        record.radius = cls->fRadius;
    };
    switch (shape) {
    case BBODYTYPE_BOX: {
        const auto* box = static_cast<const CECSimBodyBox*>(c);
        bmVectorSet(p->box.halfExtents, box->fSize[0] / 2, box->fSize[1] / 2, box->fSize[2] / 2, 1.0f);
        bmVectorSet(p->box.centre, 0.0f, 0.0f, 0.0f, 1.0f);
        if (box->fBaseAligned) {
            // Base axis 1 selects z, 2 selects x and any other value y. The centre rises by the
            // half extent on that axis, so the box starts at the offset: a y size of 4 with a y
            // offset of 1 gives centre 2 + 1 = 3, spanning 1 to 5.
            const int axis = box->fBaseAxis == 1 ? 2 : box->fBaseAxis == 2 ? 0 : 1;
            p->box.centre[axis] = p->box.halfExtents[axis];
        }
        for (int k = 0; k < 3; k++)
            p->box.centre[k] += centre[k];
        bmQuatCopy(p->box.orientation, bIdentityQuaternion);
        break;
    }
    case BBODYTYPE_CYLINDER: {
        const auto* cls = static_cast<const CECSimBodyCylinder*>(c);
        round(p->cylinder, cls);
        p->cylinder.height = cls->fLength;
        break;
    }
    case BBODYTYPE_CONE: {
        const auto* cls = static_cast<const CECSimBodyCone*>(c);
        round(p->cone, cls);
        p->cone.height = cls->fLength;
        break;
    }
    case BBODYTYPE_CAPSULE: {
        const auto* cls = static_cast<const CECSimBodyCapsule*>(c);
        round(p->capsule, cls);
        p->capsule.length = cls->fLength;
        break;
    }
    case BBODYTYPE_SPHERE:
        bmVectorCopy(p->sphere.centre, centre);
        p->sphere.radius = static_cast<const CECSimBodySphere*>(c)->fRadius;
        break;
    case BBODYTYPE_PLANE: {
        const auto* plane = static_cast<const CECSimBodyPlane*>(c);
        // The normal is brought to unit length, so (0, 3, 4) becomes (0, 0.6, 0.8); a zero normal
        // falls back to straight up instead of dividing by zero. The class's offset and mass are
        // not used for a plane.
        float n[3] = {plane->fNormalX, plane->fNormalY, plane->fNormalZ};
        const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        for (int k = 0; k < 3; k++)
            p->plane.normal[k] = length > 0.0f ? n[k] / length : (k == 1 ? 1.0f : 0.0f);
        p->plane.distance = 0.0f;
        *mass = 0.0f;
        break;
    }
    default: break;
    }
}

// The geometry's inverse inertia as a full matrix, its packing undone.
void fUnpackedInverseInertia(const _TBCollisionGeometry* geom, float (*out)[4])
{
    // With either packing flag set, only the three diagonal entries are taken as meaningful and
    // the other entries of the 3x3 part are zeroed. Without them the stored matrix is passed on as
    // it is.
    std::memcpy(out, geom->inverseMomentOfInertia, sizeof(TBMatrix));
    if (geom->flags & (BCOLGEOMFLAG_MOIVECTOR | BCOLGEOMFLAG_MOICONSTANT))
        for (int i = 0; i < 3; i++)
            for (int j = 0; j < 3; j++)
                out[i][j] = i == j ? geom->inverseMomentOfInertia[i][i] : 0.0f;
}

}   // namespace

CFSimObjectClient::CFSimObjectClient(CFWorldNodeSimulationObject* object)
    : CFResourceClient(0, 0u, EFResourceClientType(7)), fObject(object)
{
}

int CFSimObjectClient::Load(_TBPackageIndex* package) { return fObject->Load(package); }

void CFSimObjectClient::Unload() { fObject->Unload(); }

CFWorldNodeSimulationObject::CFWorldNodeSimulationObject()
    : CFWorldNodeProp(FWORLDNODETYPE_SIMULATIONOBJECT), fClient(this)
{
    SetPollingFlags(FNODEPOLL_POSTUPDATE, FNODEPOLL_POSTUPDATE);
}

// The client is unregistered first because its callbacks reach into this object and its body.
// Joints are dealt with next, before the bodies they may refer to go.
CFWorldNodeSimulationObject::~CFWorldNodeSimulationObject()
{
    if (fClient.fIsRegistered())
        feResourceHandler->UnregisterClient(&fClient);
    fForgetJoints();
    if (fKind == FSIMOBJKIND_BODY)
        fDestroyBody();
    else if (fKind == FSIMOBJKIND_SYSTEM)
        fDestroySystem();
    fBody = nullptr;
    fMainBody = nullptr;
}

// Takes the body apart from the outside in: joints hear of it while it still exists, then the
// anchor, the system and the simulation let go of it, and only then is its memory released. The
// order keeps any of them from holding a dead body.
void CFWorldNodeSimulationObject::fDestroyBody()
{
    fTellJoints(FRESOURCEREASON_UNLOADING);
    if (fAnchor) {
        bcJointDelete(fAnchor);
        fAnchor = nullptr;
    }
    auto* body = static_cast<_TBBody*>(fBody);
    if (body) {
        if (body->system) {
            bcBodySetActorFlags(body, BACTORFLAG_FOLLOW, BACTORFLAG_FOLLOW);
            _TBSimulationSystem* system = body->system;
            // The slot is emptied rather than closed up, so the other bodies keep their indices;
            // code walking this array has to expect null entries.
            for (int i = 0; i < system->bodyCount; i++)
                if (system->bodies[i] == body)
                    system->bodies[i] = nullptr;
            body->system = nullptr;
        }
        if (body->simulation)
            bcSimulationRemoveBody(body->simulation, body);
        // The flag is read before bcBodyDelete, since the body must not be looked at afterwards;
        // the block itself can be freed only once the delete is done.
        const bool ownBlock = body->flags & BBODYFLAG_CALLERMEMORY;
        bcBodyDelete(body, 1);
        if (ownBlock)
            bkHeapFree(body);
        fBody = nullptr;
    } else if (fGeometry && fGeometry->useCount == 0) {
        // A merged object's geometry that no root took into its compound.
        bcCollisionGeometryDelete(fGeometry, 0);
    }
    fGeometry = nullptr;
}

void CFWorldNodeSimulationObject::ParseNode(CFMode_World* world)
{
    CFWorldNodeAdvanced::ParseNode(world);
    fParsePropRecord(world);
    const int kind = world->fParser.fGetNextInt();
    // A kind outside the known range becomes unset, so neither a body nor a system is read for it.
    fKind = kind >= FSIMOBJKIND_BODY && kind <= FSIMOBJKIND_NONE ? kind : FSIMOBJKIND_UNSET;
    if (fKind == FSIMOBJKIND_BODY)
        ParseBody(world);
    else if (fKind == FSIMOBJKIND_SYSTEM)
        fParseSystem(world);
}

// Reads the class, the two hex group words and the merge root flag in that fixed order. They are
// read even when the class is unsuitable, because skipping one would put the parser out of step
// with the record.
void CFWorldNodeSimulationObject::ParseBody(CFMode_World* world)
{
    CFWorldFileParser& parser = world->fParser;
    CFEntityClass* entityClass = parser.fGetNextEntityClass(1);
    // A class of another family counts as none: the object is a plain prop.
    const bool isBody = entityClass && (entityClass->fId == FENTITYCLASSID_SIMBODY ||
                                        entityClass->HasParentClass(FENTITYCLASSID_SIMBODY));
    const auto* bodyClass = isBody ? static_cast<const CECSimBody*>(entityClass) : nullptr;
    if (bodyClass && (bodyClass->fExcludedAtStart & 1))
        fStateFlags |= FSIMOBJ_EXCLUDED;
    fCollisionGroup = parser.fGetNextHex8(0);
    fCollisionExclusion = parser.fGetNextHex8(0);
    if (parser.fGetNextInt())
        fStateFlags |= FSIMOBJ_MERGEROOT;
    if (bodyClass) {
        fBodyClassId = bodyClass->fId;
        fBuildBody(bodyClass, world);
    } else {
        fStateFlags &= ~(FSIMOBJ_MERGEROOT | FSIMOBJ_EXCLUDED);
        bkPrintf("CFWorldNodeSimulationObject::ParseBody: '%s' names no body class; it gets no body\n", fName);
    }
    // This gives back the reference to the class, so nothing may keep the class pointer past this
    // point. Later code works from the id saved in fBodyClassId.
    if (entityClass)
        entityClass->Release();
}

void frMakeInertiaIsotropic(_TBBody* body)
{
    TBMatrix inertia;
    bcBodyGetMomentOfInertia(body, inertia, BBODYSPACE_BODY);
    // Diagonal moments of 2, 5 and 3 all become 5, and the terms off the diagonal are dropped, so
    // the body resists turning equally about each axis.
    const float largest = std::fmax(inertia[0][0], std::fmax(inertia[1][1], inertia[2][2]));
    TBMatrix diagonal = {{largest, 0, 0, 0}, {0, largest, 0, 0}, {0, 0, largest, 0}, {0, 0, 0, 1}};
    bcBodySetMomentOfInertia(body, diagonal, BBODYSPACE_BODY);
}

void CFWorldNodeSimulationObject::fApplyCollisionGroups(_TBBody* body) const
{
    // The exclusion mask covers the upper 16 bits plus those lower bits that are set in the
    // exclusion itself: 0x00020005 gives a mask of 0xFFFF0005. The group mask covers the upper
    // half alone.
    bcCollisionNodeSetCollisionGroups(body->collisionNode, int(0xFFFF0000), int(fCollisionGroup),
                                      int(0xFFFF0000 | (fCollisionExclusion & 0xFFFF)), int(fCollisionExclusion), 1, 1);
}

// Makes the geometry first, then a body around it, then applies the settings that need a live
// body. A marked object stops after the geometry, and a failure or a class without a shape leaves
// no body, so callers must test fBody afterwards.
void CFWorldNodeSimulationObject::fBuildBody(const CECSimBody* c, const CFMode_World* world)
{
    const EBBodyType shape = fShapeOf(c->fId);
    if (shape == BBODYTYPE_COUNT) {
        // Without this flag FindChildrenToMerge no longer stops at this object, and a root further
        // up can reach the marked objects below it.
        fStateFlags &= ~FSIMOBJ_MERGEROOT;
        return;
    }
    uint32_t flags = 0, methodMask = 0, methodBits = 0;
    if (c->fStartAsleep)
        fStateFlags |= FSIMOBJ_STARTASLEEP;
    const std::pair<uint8_t, uint32_t> byteFlags[] = {
        {c->fNeverSleeps, BBODYFLAG_NODISABLE}, {c->fBodyFlag1000000, BBODYFLAG_ONLYVERTICALDISABLE},
        {c->fBodyFlag100, BBODYFLAG_NOGRAVITY}, {c->fBodyFlag100000, BBODYFLAG_FROZEN},
        {c->fNoRotation, BBODYFLAG_NOROTATION}, {c->fBodyFlag40000, BBODYFLAG_NODEFLAG1},
        {c->fDynamic, BBODYFLAG_MOVING}};
    for (const auto& [on, bit] : byteFlags)
        if (on)
            flags |= bit;
    // Values 1 and 2 each set a method bit, 3 is a creation flag instead, and any other value
    // leaves the integration bits out of both mask and value.
    if (c->fIntegration == 1)
        methodBits |= FSIMMETHOD_INTEGRATION1;
    else if (c->fIntegration == 2)
        methodBits |= FSIMMETHOD_INTEGRATION2;
    else if (c->fIntegration == 3)
        flags |= BBODYFLAG_NOCOLLISION;
    if (c->fClearMethodOptions)
        methodMask |= FSIMMETHOD_OPTIONS;
    if (_TBCollisionNode* root = frClassCollisionNodeRoot(world, c->fCollisionNode))
        fCollisionParent = root;

    bool merging = (fPropFlags & FPROP_MERGED) || (fStateFlags & FSIMOBJ_MERGEROOT);
    // Neither type can be part of a compound, so the object gets a body of its own. This takes in
    // the mesh classes, whose shape is still empty at this stage.
    if (shape == BBODYTYPE_PLANE || shape == BBODYTYPE_NOCOLLISION) {
        fStateFlags &= ~(FSIMOBJ_MERGEROOT | FSIMOBJ_MERGED);
        merging = false;
    }
    // A geometry that will join a compound or be replaced by a mesh must be freeable by itself, so
    // it cannot live inside the body's block.
    const bool separate = merging || shape == BBODYTYPE_NOCOLLISION;
    // Only dynamic bodies merge. The layout was already chosen above, so such an object still gets
    // a separate geometry, but now with its own body.
    if (merging && !c->fDynamic) {
        fStateFlags &= ~(FSIMOBJ_MERGEROOT | FSIMOBJ_MERGED);
        merging = false;
    }

    float mass = c->fMass;
    _TBBody* block = nullptr;
    if (!separate) {
        _TBCollisionGeometry* geom = nullptr;
        void* primitive = nullptr;
        int size = 0;
        if (!bcBodyGetSingleMallocArea(shape, &block, &geom, &primitive, &size, c->fActorDataArea))
            return;
        fFillPrimitive(static_cast<TFSimPrimitive*>(primitive), shape, c, &mass);
        fGeometry = bcCollisionGeometryCreate(geom, shape, primitive, mass, nullptr, FSIMGEOM_INBLOCK);
        flags |= FSIMBODY_ONEBLOCK;
    } else {
        TFSimPrimitive primitive{};
        fFillPrimitive(&primitive, shape, c, &mass);
        fGeometry = bcCollisionGeometryCreate(nullptr, shape, shape == BBODYTYPE_NOCOLLISION ? nullptr : &primitive,
                                              mass, nullptr, FSIMGEOM_OWNCOPY);
        flags |= FSIMBODY_SEPARATE;
    }
    if (!fGeometry) {
        bkHeapFree(block);
        return;
    }
    // A marked object waits, geometry only, for the merge root above it.
    if (merging && (fPropFlags & FPROP_MERGED)) {
        fStateFlags |= FSIMOBJ_MERGED;
        return;
    }
    const float* position = fTransform ? fTransform->fPosition : nullptr;
    const float* orientation = fTransform ? fTransform->fOrientation : nullptr;
    _TBBody* body = bcBodyCreate(block, fGeometry, nullptr, position, orientation, int(flags), c->fMaterial, nullptr);
    if (!body) {
        // A separate geometry has no owner yet and is deleted here; one inside the block goes with
        // the block.
        if (!block)
            bcCollisionGeometryDelete(fGeometry, 0);
        bkHeapFree(block);
        fGeometry = nullptr;
        return;
    }
    fBody = body;
    bcBodySetMethodFlags(body, methodMask | methodBits, methodBits);
    fApplyCollisionGroups(body);
    if (c->fId == FENTITYCLASSID_SIMBODYPLANE && static_cast<const CECSimBodyPlane*>(c)->fBounded) {
        const auto* plane = static_cast<const CECSimBodyPlane*>(c);
        bcBodySetFlags(body, BBODYFLAG_AABOUNDINGBOX, BBODYFLAG_AABOUNDINGBOX);
        TBMatrix placement;
        if (fTransform)
            fTransform->GetMatrix(placement);
        else
            std::memcpy(placement, bIdentityMatrix, sizeof placement);
        _TBCollisionAABox box;
        // Bit 0 of the index picks the side in x, bit 1 the side in z, and indices from 4 up the
        // lower face. For width 10 and depth 6, corner 5 is (5, -100, -3) before placement. Corner
        // 0 seeds both limits, as the box starts without values.
        for (int corner = 0; corner < 8; corner++) {
            TBVector p = {(corner & 1 ? 0.5f : -0.5f) * plane->fWidth, corner < 4 ? FSIMPLANE_ABOVE : FSIMPLANE_BELOW,
                          (corner & 2 ? 0.5f : -0.5f) * plane->fDepth, 1.0f};
            bmMatMultiplyVector(placement, p);
            for (int k = 0; k < 3; k++) {
                box.min[k] = corner ? std::fmin(box.min[k], p[k]) : p[k];
                box.max[k] = corner ? std::fmax(box.max[k], p[k]) : p[k];
            }
        }
        box.min[3] = box.max[3] = 1.0f;
        // The node is given the address of the body's own copy, because the local box ends with
        // this block.
        body->bounds = box;
        bcCollisionNodeSetBounds(body->collisionNode, FSIMPLANE_RADIUS, &body->bounds, body->worldGeometry.plane);
    }
    fMainBody = reinterpret_cast<_TBBody**>(&fBody);
    body->collisionTolerance = c->fNormalSnap;
    // The pointer is stored as the base type, so whoever reads it back must cast it to CFWorldNode
    // first.
    body->userData = static_cast<CFWorldNode*>(this);
    if (c->fGravityScale != 1.0f)
        body->gravityScale = c->fGravityScale;
    if (c->fInertiaScale != 1.0f) {
        float scale[4] = {c->fInertiaScale, c->fInertiaScale, c->fInertiaScale, 1.0f};
        bcBodyScaleMomentOfInertia(body, scale);
    }
    if (c->fIsotropicInertia)
        frMakeInertiaIsotropic(body);
    if (c->fRotationLock >= 1 && c->fRotationLock <= 3) {
        // Lock values 1 to 3 name the one axis that may still turn; 2 keeps entry [1][1]. A zero
        // inverse inertia means no torque can turn the body about that axis. This follows the
        // scaling and isotropic steps, which would otherwise rewrite the inertia.
        const int kept = c->fRotationLock - 1;
        TBMatrix inverse;
        fUnpackedInverseInertia(fGeometry, inverse);
        for (int i = 0; i < 3; i++)
            for (int j = 0; j < 3; j++)
                if (i != kept || j != kept)
                    inverse[i][j] = 0.0f;
        std::memcpy(fGeometry->inverseMomentOfInertia, inverse, sizeof inverse);
        // The matrix is now stored in full, so the packing flags must go; the body's world-space
        // inertia is derived from it and has to be refreshed.
        fGeometry->flags &= ~(BCOLGEOMFLAG_MOIVECTOR | BCOLGEOMFLAG_MOICONSTANT);
        bBodyUpdateWorldSpaceMomentOfInertia(body);
    }
    // With no second body, the ball-and-socket joint holds the body at the place where it was
    // created and leaves it free to turn.
    if (c->fAnchor)
        fAnchor = bcJointCreate(nullptr, body, nullptr, bIdentityVector, body->position, FSIMANCHOR_FLAGS,
                                BJOINTTYPE_BALLANDSOCKET, nullptr, nullptr);
}

// Walks the tree depth first, appending marked body objects to found from index count on, and
// returns the new count. Marked objects are searched below as well, so nested marks end up with
// the same root.
int CFWorldNodeSimulationObject::FindChildrenToMerge(CFWorldNode* first, CFWorldNodeSimulationObject** found,
                                                     int count, int capacity)
{
    CFWorldNode* node = first;
    if (!node)
        return count;
    // Siblings form a ring, so the walk ends on coming back to the first node; a null link ends it
    // too. The capacity test on each turn also stops the outer levels once a nested call has
    // filled the array.
    do {
        if (count >= capacity)
            return count;
        auto* object = node->fType == FWORLDNODETYPE_SIMULATIONOBJECT
                           ? static_cast<CFWorldNodeSimulationObject*>(node)
                           : nullptr;
        const bool isBodyObject = object && object->fKind == FSIMOBJKIND_BODY;
        // A root of its own keeps what lies below it.
        if (!(isBodyObject && (object->fStateFlags & FSIMOBJ_MERGEROOT))) {
            if (isBodyObject && (object->fStateFlags & FSIMOBJ_MERGED))
                found[count++] = object;
            if (node->fFirstChild)
                count = FindChildrenToMerge(node->fFirstChild, found, count, capacity);
        }
        node = node->fNextSibling;
    } while (node && node != first);
    return count;
}

// Replaces the root's geometry by a compound of its own shape and those of the marked objects
// below. It needs a live body, and runs from PostLoadFixup, when the children have built their
// geometries.
void CFWorldNodeSimulationObject::fMergeChildren()
{
    CFWorldNodeSimulationObject* found[FSIMOBJ_MAXMERGE + 1];
    // One more than the cap tells whether any were left out.
    const int n = FindChildrenToMerge(fFirstChild, found, 0, FSIMOBJ_MAXMERGE + 1);
    if (n > FSIMOBJ_MAXMERGE)
        bkPrintf("CFWorldNodeSimulationObject::PostLoadFixup: '%s' merges only %d of its marked objects\n", fName,
                 FSIMOBJ_MAXMERGE);
    const int count = n > FSIMOBJ_MAXMERGE ? FSIMOBJ_MAXMERGE : n;
    if (count == 0)
        return;
    auto* body = static_cast<_TBBody*>(fBody);
    TBVector position;
    bmVectorCopy(position, body->position);
    _TBCollisionGeometry* own = nullptr;
    bBodyRemoveCollisionGeometry(body, &own);
    // The root's own shape goes in first, without an offset, hence room for one more than the
    // children: three children need four places.
    _TBCollisionGeometry* compound = bcCollisionGeometryAttach(nullptr, own, nullptr, nullptr, count + 1);
    // A root without a transform stands at the origin.
    TBMatrix inverse;
    if (fTransform)
        fTransform->GetInverseMatrixNoScale(inverse);
    else
        std::memcpy(inverse, bIdentityMatrix, sizeof inverse);
    for (int i = 0; compound && i < count; i++) {
        CFWorldNodeSimulationObject* child = found[i];
        // A child skipped here, or refused by the attach below, keeps its pointer and so remains
        // the owner of its geometry, which fDestroyBody frees later.
        if (!child->fGeometry || !child->fTransform)
            continue;
        TBMatrix placed, relative;
        child->fTransform->GetMatrixNoScale(placed);
        // This puts the child in the root's frame: with no rotation, a root at x = 10 and a child
        // at x = 12 give an offset of 2. Scale is left out of both matrices so that a quaternion
        // and a translation can describe the result.
        bmMatMultiply(relative, inverse, placed);
        TBQuaternion turn;
        bmMatrixToQuat(turn, relative);
        if (bcCollisionGeometryAttach(compound, child->fGeometry, relative[3], turn, count + 1))
            child->fGeometry = nullptr;   // the compound owns it now
    }
    if (!compound) {
        // No compound could be made, so the root gets its own shape back at the saved position and
        // the children keep theirs.
        bBodyAddCollisionGeometry(body, own, position);
        return;
    }
    // The children have given up their pointers, so the parts must be deleted together with the
    // compound.
    compound->flags |= BCOLGEOMFLAG_DELETEATTACHEDGEOMS;
    fGeometry = compound;
    bBodyAddCollisionGeometry(body, compound, position);
}

// Needs a live body and does nothing until that body is in a simulation. A parent already named by
// the class wins; otherwise the nearest collision node above is used, with the search ending at a
// simulation or system node.
void CFWorldNodeSimulationObject::fApplyCollisionParent()
{
    auto* body = static_cast<_TBBody*>(fBody);
    if (!body->simulation)
        return;
    for (CFWorldNode* up = fParent; up && !fCollisionParent; up = up->fParent) {
        if (up->fType == FWORLDNODETYPE_SIMULATION)
            break;
        if (up->fType == FWORLDNODETYPE_SIMULATIONOBJECT &&
            static_cast<CFWorldNodeSimulationObject*>(up)->fKind == FSIMOBJKIND_SYSTEM)
            break;
        if (up->fType == FWORLDNODETYPE_COLLISIONNODE)
            fCollisionParent = frCollisionNodeRoot(up);
    }
    if (fCollisionParent && body->collisionNode->space && fGeometry && fGeometry->type != BBODYTYPE_ALWAYSCOLLIDE)
        bcCollisionNodeMove(body->collisionNode, fCollisionParent);
}

// The order matters: shapes are merged before the body enters the simulation, it is put to sleep
// after entering, and the collision parent comes last because that step needs the body's
// simulation and space. Marked objects have no body and leave early.
void CFWorldNodeSimulationObject::PostLoadFixup(CFMode_World* world, int pass)
{
    CFWorldNodeAdvanced::PostLoadFixup(world, pass);
    if (pass != 0 || fKind != FSIMOBJKIND_BODY || !fBody)
        return;
    if (fFirstChild && (fStateFlags & FSIMOBJ_MERGEROOT))
        fMergeChildren();
    CFWorldNode* simulationNode = fParent;
    while (simulationNode && simulationNode->fType != FWORLDNODETYPE_SIMULATION)
        simulationNode = simulationNode->fParent;
    fSwitchSimulation(simulationNode);
    if (fStateFlags & FSIMOBJ_STARTASLEEP)
        bcBodyDisable(static_cast<_TBBody*>(fBody), 0, 0, 0);
    fApplyCollisionParent();
}
