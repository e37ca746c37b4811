// Combined geometries: children attached at placements, their mass, centre,
// tensor, radius and volume summed up; and a capsule replaced by a chain of
// spheres.
#include <climits>

#include "bCollision/bCollisionInternal.h"
#include "bCollision/bSimulation/bSimulationInternal.h"
#include "bMaths/bMaths.h"

_TBCollisionGeometrySlot* bSlotsAllocate(int capacity)
{
    // One slot before the first holds the capacity.
    const size_t bytes = sizeof(_TBCollisionGeometrySlot) * (size_t(capacity) + 1);
    auto* block = static_cast<_TBCollisionGeometrySlot*>(bSimAllocate(bytes));
    if (!block)
        return nullptr;
    std::memset(block, 0, bytes);
    std::memcpy(block, &capacity, sizeof capacity);
    return block + 1;
}

int bSlotsCapacity(const _TBCollisionGeometrySlot* slots)
{
    int capacity;
    std::memcpy(&capacity, slots - 1, sizeof capacity);
    return capacity;
}

void bSlotsFree(_TBCollisionGeometrySlot* slots)
{
    if (slots)
        bkHeapFree(slots - 1);
}

namespace {

int bCountChildren(const _TBCollisionGeometry* combined)
{
    int count = 0;
    bForEachChild(combined, [&count](const _TBCollisionGeometry*, int) { ++count; });
    return count;
}

// A combined geometry without children and room for `capacity`; null when
// the heap cannot supply it.
_TBCollisionGeometry* bCreateCombined(int capacity, uint32_t flags)
{
    auto* combined = static_cast<_TBCollisionGeometry*>(bSimAllocate(sizeof(_TBCollisionGeometry)));
    auto* head = static_cast<_TBCollisionGeometry*>(bSimAllocate(sizeof(_TBCollisionGeometry)));
    _TBCollisionGeometrySlot* slots = bSlotsAllocate(capacity);
    if (!combined || !head || !slots) {
        bkHeapFree(combined);
        bkHeapFree(head);
        bSlotsFree(slots);
        return nullptr;
    }
    *head = _TBCollisionGeometry{};
    head->prev = head->next = head;
    *combined = _TBCollisionGeometry{};
    combined->type = BBODYTYPE_COMBINED;
    combined->data.slots = slots;
    combined->next = head;
    // The new record is the library's whatever the child's is.
    combined->flags = flags & ~(BCOLGEOMFLAG_CALLERMEMORY | BCOLGEOMFLAG_DELETED);
    bmVectorZero(combined->centreOfGeometry);
    bmVectorZero(combined->centreOfMass);
    bmVectorZero(combined->centreOfRotation);
    bcCollisionGeometrySetMomentOfInertia(combined, bZeroMatrix);
    return combined;
}

// Mass, centre of mass and tensor of a combined geometry from its children;
// the slots are moved so that they stay relative to the centre of mass.
void bSumChildren(_TBCollisionGeometry* combined)
{
    _TBCollisionGeometrySlot* slots = combined->data.slots;
    float mass = 0.0f;
    TBVector moment = {0.0f, 0.0f, 0.0f, 1.0f};
    bForEachChild(combined, [&](const _TBCollisionGeometry* child, int slot) {
        mass += child->mass;
        bmVectorCMulAdd(moment, slots[slot].position, child->mass);
    });
    combined->mass = mass;
    // Children without mass leave the centre of mass where it is.
    if (mass != 0.0f) {
        TBVector shift;
        bmVectorCDiv(shift, moment, mass);
        bmVectorAdd(combined->centreOfMass, shift);
        bForEachChild(combined, [&](const _TBCollisionGeometry*, int slot) { bmVectorSub(slots[slot].position, shift); });
    }
    bmVectorCopy(combined->centreOfRotation, combined->centreOfMass);
    TBMatrix tensor;
    bCopyMatrix(tensor, bZeroMatrix);
    bForEachChild(combined, [&](const _TBCollisionGeometry* child, int slot) {
        TBMatrix part;
        bcCollisionGeometryGetMomentOfInertia(child, part);
        bmAddMomentOfInertia(tensor, slots[slot].position, part, child->mass);
    });
    bcCollisionGeometrySetMomentOfInertia(combined, tensor);
}

// Links the child at the end of the ring into the slot, placed at the
// position (null: the child's centre of mass) relative to the combined
// centre of mass, turned by the orientation (null: not turned).
void bLinkChild(_TBCollisionGeometry* parent, _TBCollisionGeometry* child, int slotIndex, const float* position,
                const float* orientation)
{
    _TBCollisionGeometrySlot& slot = parent->data.slots[slotIndex];
    _TBCollisionGeometry* head = parent->next;
    child->prev = head->prev;
    child->next = head;
    head->prev->next = child;
    head->prev = child;
    ++child->useCount;
    bmVectorCopy(slot.position, position ? position : child->centreOfMass);
    slot.position[3] = 1.0f;
    bmQuatCopy(slot.orientation, orientation ? orientation : bIdentityQuaternion);
    bmVectorSub(slot.position, parent->centreOfMass);
}

// Sums the children up into the combined geometry: mass, centres, tensor,
// radius and volume.
void bSumUp(_TBCollisionGeometry* parent)
{
    bSumChildren(parent);
    bmVectorAdd(parent->centreOfGeometry, parent->centreOfRotation);
    bCollisionGeometryUpdateRadius(parent);
    bCollisionGeometryUpdateVolume(parent);
    parent->inverseMass = parent->mass != 0.0f ? 1.0f / parent->mass : 0.0f;
}

bool bRefuse(const char* why)
{
    if (bSimVerbose())
        bPrintError("bcCollisionGeometryAttach: %s\n", why);
    return false;
}

// Whether the child can be attached to the parent (or to a new combined
// geometry of maxChildren slots), the parent being wrapped first when it is
// of another kind.
bool bCanAttach(const _TBCollisionGeometry* parent, const _TBCollisionGeometry* child, int maxChildren)
{
    // A combined child would lose its ring head, an attached one its ring.
    if (child == parent || child->type == BBODYTYPE_COMBINED || child->next)
        return bRefuse("The child is combined or attached already");
    const bool wrap = parent && parent->type != BBODYTYPE_COMBINED;
    if (wrap && parent->next)
        return bRefuse("The parent is attached already");
    // A body's world copy holds one copy per child it had when it was made.
    if (parent && !wrap && parent->useCount > 0)
        return bRefuse("The parent is in use by a body");
    const int capacity = parent && !wrap ? bSlotsCapacity(parent->data.slots) : maxChildren;
    const int needed = (parent && !wrap ? bCountChildren(parent) : 0) + (wrap ? 2 : 1);
    if (needed > capacity)
        return bRefuse("No room for another child");
    return true;
}

}   // namespace

_TBCollisionGeometry* bcCollisionGeometryAttach(_TBCollisionGeometry* parent, _TBCollisionGeometry* child,
                                                const float* position, const float* orientation, int maxChildren)
{
    if (!bCanAttach(parent, child, maxChildren))
        return nullptr;
    if (parent && parent->type != BBODYTYPE_COMBINED) {
        const TBVector origin = {0.0f, 0.0f, 0.0f, 1.0f};
        if (!(parent = bcCollisionGeometryAttach(nullptr, parent, origin, bIdentityQuaternion, maxChildren)))
            return nullptr;
    }
    if (!parent && !(parent = bCreateCombined(maxChildren, child->flags)))
        return nullptr;
    bLinkChild(parent, child, bCountChildren(parent), position, orientation);
    bSumUp(parent);
    return parent;
}

_TBCollisionGeometry* bCollisionGeometryReplaceCapsuleWithSpheres(_TBCollisionGeometry* geom, int count,
                                                                  int deleteOld)
{
    TBAxialView capsule;
    if ((geom->type != BBODYTYPE_AACAPSULE && geom->type != BBODYTYPE_CAPSULE) ||
        !bAxialView(geom->type, geom->data, &capsule)) {
        if (bSimVerbose())
            bPrintError("bCollisionGeometryReplaceCapsuleWithSpheres: Body collision geometry is not a capsule\n");
        return nullptr;
    }
    const float radius = *capsule.radius, length = *capsule.length;
    if (count == 0 && radius > 0.0f) {
        // As many spheres as the capsule is diameters long, and one more; a
        // length that is negative past its radius, infinite or not a number
        // makes none.
        const float fit = (length + 2.0f * radius) / (2.0f * radius);
        if (fit >= 0.0f && fit < float(INT_MAX - 1))
            count = int(int64_t(fit)) + 1;
    }
    if (count <= 0) {
        if (bSimVerbose())
            bPrintError("bCollisionGeometryReplaceCapsuleWithSpheres: Cannot make the spheres\n");
        return nullptr;
    }
    // The first centre is the capsule's base in the geometry frame; the rest
    // follow up its axis to the other end.
    TBVector at, step = {0.0f, length, 0.0f, 1.0f};
    bmVectorAdd(at, capsule.base, geom->centreOfMass);
    at[3] = 1.0f;
    if (capsule.orientation) {
        TBMatrix rotation;
        bmQuatToMatrix(rotation, capsule.orientation);
        bmMatMultiply33Vector(rotation, step);
    }
    if (count > 1)
        bmVectorCDiv(step, step, float(count - 1));

    auto* sphere = static_cast<_TBCollisionSphere*>(bSimAllocate(sizeof(_TBCollisionSphere)));
    if (!sphere)
        return nullptr;
    bmVectorZero(sphere->centre);
    sphere->radius = radius;
    // The spheres are linked in turn and summed up once: attaching each in
    // turn would sum up all those before it again, in time growing with the
    // square of the count.
    _TBCollisionGeometry* combined = nullptr;
    for (int i = 0; i < count; ++i) {
        // The first sphere owns the shared record.
        _TBCollisionGeometry* ball = bcCollisionGeometryCreate(nullptr, BBODYTYPE_SPHERE, sphere, geom->mass / float(count),
                                                               geom->userData, i == 0 ? int(BCOLGEOMFLAG_DELETEDATAWITHGEOM) : 0);
        if (ball && i == 0)
            combined = bCreateCombined(count, ball->flags);
        if (!ball || !combined) {
            // What was made goes; the first sphere takes the shared record.
            if (combined) {
                combined->flags |= BCOLGEOMFLAG_DELETEATTACHEDGEOMS;
                bcCollisionGeometryDelete(combined, 0);
            } else if (ball) {
                bcCollisionGeometryDelete(ball, 0);
            } else {
                bkHeapFree(sphere);
            }
            return nullptr;
        }
        bLinkChild(combined, ball, i, at, nullptr);
        bmVectorAdd(at, step);
    }
    bSumUp(combined);
    combined->flags |= BCOLGEOMFLAG_DELETEATTACHEDGEOMS;
    if (deleteOld)
        bcCollisionGeometryDelete(geom, 0);
    return combined;
}
