// Helpers the geometry and body files share.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "bCollision/bCollisionInternal.h"
#include "bCollision/bCollisionMesh.h"
#include "bCollision/bSimulation/bBody.h"
#include "bCollision/bSimulation/bSimulation.h"
#include "bKernel/bDebug.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMaths.h"

// Sets each vector to (0, 0, 0, 1).
inline void bZeroVectors(std::initializer_list<float*> vectors)
{
    for (float* v : vectors)
        bmVectorZero(v);
}

// Every allocation of the geometry and body code.
inline void* bSimAllocate(size_t bytes)
{
    if (bytes > UINT32_MAX)
        return nullptr;
    return bkHeapAlloc(unsigned(bytes), "File", 0, BHEAP_KIND_MALLOC | BMODULE_COLLISION);
}

// Reserves count records of size bytes at the next multiple of align past
// *offset and returns where they start; SIZE_MAX (offset unchanged) when the
// block would grow past the largest size.
inline size_t bPlaceInBlock(size_t* offset, size_t count, size_t size, size_t align)
{
    size_t bytes, at, end;
    if (__builtin_mul_overflow(count, size, &bytes) || __builtin_add_overflow(*offset, align - 1, &at))
        return SIZE_MAX;
    at = at / align * align;
    if (__builtin_add_overflow(at, bytes, &end))
        return SIZE_MAX;
    *offset = end;
    return at;
}

// Whether the collision module's messages print.
inline bool bSimVerbose() { return bVerbose(BDVERBOSEMODULE_COLLISION); }

inline bool bValidKind(int type) { return type >= 0 && type < BBODYTYPE_COUNT; }

inline EBUniqueCollisionType bUniqueKind(EBBodyType type)
{
    return EBUniqueCollisionType(bUniqueCollisionTypes[type]);
}

// The axis-aligned kinds, which never turn.
inline bool bIsAxisAligned(EBBodyType type)
{
    switch (bUniqueKind(type)) {
    case BCOLLUNIQUE_AACYLINDER:
    case BCOLLUNIQUE_AABOX:
    case BCOLLUNIQUE_AACAPSULE:
    case BCOLLUNIQUE_AACONE:
        return true;
    default:
        return false;
    }
}

inline bool bIsMeshOfKind(const _TBCollisionGeometry* geom, uint32_t kind)
{
    return geom && geom->type == BBODYTYPE_MESH && geom->data.mesh && geom->data.mesh->kind == kind;
}

// A grid or tree mesh: one with matrices of its own.
inline bool bIsPlacedMesh(const _TBCollisionGeometry* geom)
{
    return bIsMeshOfKind(geom, BCOLLMESH_GRID) || bIsMeshOfKind(geom, BCOLLMESH_TREE);
}

// The fields of a cylinder, capsule or cone: the base, the orientation (null
// when axis-aligned), the radius and the length or height.
struct TBAxialView {
    float* base;
    float* orientation;
    float* radius;
    float* length;
};

// Fills the view for the axial kinds; false for any other kind.
bool bAxialView(EBBodyType type, _UBGeometryType data, TBAxialView* view);

// The primitive's one position for the kinds that have a single one (point,
// sphere and the axial and oriented kinds), else null.
float* bPrimitivePosition(EBBodyType type, _UBGeometryType data);

// The slot array of a combined geometry keeps its capacity before the first
// slot.
_TBCollisionGeometrySlot* bSlotsAllocate(int capacity);
int bSlotsCapacity(const _TBCollisionGeometrySlot* slots);
void bSlotsFree(_TBCollisionGeometrySlot* slots);

// The children of a combined geometry, in ring (and slot) order.
template <typename Visit> void bForEachChild(const _TBCollisionGeometry* combined, Visit visit)
{
    const _TBCollisionGeometry* head = combined->next;
    int slot = 0;
    for (_TBCollisionGeometry *child = head->next, *next; child != head; child = next) {
        next = child->next;
        visit(child, slot++);
    }
}

// The world copy's size (a mesh copy has the words only copies have); 0 for
// kinds without a record of their own.
int bWorldCopySize(EBBodyType type);

// out = the vector turned by the body's inverse world tensor: the scalar path
// for a tensor that is a multiple of the identity.
inline void bApplyWorldInverseInertia(const _TBBody* body, float* out, const float* v)
{
    if (body->geometry->flags & BCOLGEOMFLAG_MOICONSTANT) {
        const float k = body->worldInverseMomentOfInertia[0][0];
        out[0] = v[0] * k;
        out[1] = v[1] * k;
        out[2] = v[2] * k;
    } else {
        bmMatMultiply33Vector2(out, body->worldInverseMomentOfInertia, v);
    }
}

// R^-1 . tensor . R for a rotation R and its inverse.
void bTurnTensor(TBMatrix out, const TBMatrix tensor, const TBMatrix rotation, const TBMatrix inverse);

// Components of the velocity within the simulation's dead zone become 0.
void bApplyDeadZone(const _TBBody* body, float* velocity);

// Recomputes the orientation matrices from the quaternion.
void bBodyComputeMatrices(_TBBody* body);

// The node's bounds for the body: a plane's, the body's box with
// AABOUNDINGBOX, else the radius alone.
void bBodySetNodeBounds(_TBBody* body);

// Gives back one of the mesh's world copies.
inline void bReleaseMeshCopy(_TBCollisionGeometry* geom)
{
    if (geom->data.mesh->copyCount)
        --geom->data.mesh->copyCount;
}

// A ring of bodies through one pair of links: all bodies or the awake ones.
struct TBBodyRing {
    _TBBody* _TBBody::*prev;
    _TBBody* _TBBody::*next;
};
inline constexpr TBBodyRing BBODYRING_ALL = {&_TBBody::prevBody, &_TBBody::nextBody};
inline constexpr TBBodyRing BBODYRING_AWAKE = {&_TBBody::prevActive, &_TBBody::nextActive};

inline void bRingInsertAfter(const TBBodyRing& ring, _TBBody* at, _TBBody* body)
{
    body->*ring.prev = at;
    body->*ring.next = at->*ring.next;
    (at->*ring.next)->*ring.prev = body;
    at->*ring.next = body;
}

// Takes the body out of the ring; nothing when it is in none.
inline void bRingUnlink(const TBBodyRing& ring, _TBBody* body)
{
    if (!(body->*ring.next))
        return;
    (body->*ring.prev)->*ring.next = body->*ring.next;
    (body->*ring.next)->*ring.prev = body->*ring.prev;
    body->*ring.prev = body->*ring.next = nullptr;
}

// Links the body into the ring: animated bodies right after the sentinel,
// the others at the end.
inline void bRingFile(const TBBodyRing& ring, _TBBody* sentinel, _TBBody* body)
{
    bRingInsertAfter(ring, (body->flags & BBODYFLAG_ANIMATED) ? sentinel : sentinel->*ring.prev, body);
}

// Whether a primitive of the kind can be scaled; prints bCollisionDataScale's
// message when it cannot.
bool bCheckScalable(EBBodyType type);

// Takes the body out of the simulation at once (bcSimulationRemoveBody's
// steps).
void bSimulationRemoveBodyNow(_TBSimulation* sim, _TBBody* body);
// Marks the body to leave when the running step ends, with the further state
// bits (BBODYSTATE_DELETEWHENLEFT to be deleted then).
void bSimulationLeaveAfterStep(_TBSimulation* sim, _TBBody* body, uint32_t also);
// Ends one running step; the outermost removes (and deletes) the bodies that
// asked to leave during it.
void bSimulationEndStep(_TBSimulation* sim);

// A step's scope: callbacks inside it remove and delete bodies after it.
class TBSimStepScope {
public:
    explicit TBSimStepScope(_TBSimulation* sim) : sim_(sim) { ++sim->stepDepth; }
    ~TBSimStepScope() { bSimulationEndStep(sim_); }
    TBSimStepScope(const TBSimStepScope&) = delete;
    TBSimStepScope& operator=(const TBSimStepScope&) = delete;

private:
    _TBSimulation* sim_;
};

// Whether a walk removes the body: marked for removal, and not waiting for
// the step's end.
inline bool bMarkedForRemoval(const _TBBody* body)
{
    return (body->state & (BBODYSTATE_REMOVE | BBODYSTATE_LEAVING)) == BBODYSTATE_REMOVE;
}

// Visits the simulation's awake bodies in ring order, taking each body's
// successor before its visit; a visit returns false to end the walk (the
// result is then false). When a visit puts that successor to sleep, the walk
// goes on from the visited body's own successor, and ends when that is gone
// too.
template <typename Visit> bool bForEachAwake(_TBSimulation* sim, Visit visit)
{
    _TBBody* sentinel = sim->activeSentinel;
    for (_TBBody* body = sentinel->nextActive; body != sentinel;) {
        _TBBody* next = body->nextActive;
        if (!visit(body))
            return false;
        if (next != sentinel && !next->nextActive) {
            if (!body->nextActive)
                return true;
            next = body->nextActive;
        }
        body = next;
    }
    return true;
}

// The grouped sleep pass once constraint groups are set: a body without a
// group sleeps alone when sleep-ready; a group sleeps, chained through its
// bodies' links, when every body of it is.
void bDisableGroupedBodies(_TBSimulation* sim);
// Tests: contacts grouped by plain scans of the earlier contacts (true), as
// the lists of each group's contacts give them (false, the default).
extern bool bGroupContactsByScan;

// Whether the body's actor record lies in its single block (after its node).
bool bBodyActorDataInBlock(const _TBBody* body);
// Unties the body's actor record: one in the body's block is cleared, one of
// its own is freed.
void bBodyReleaseActorData(_TBBody* body);
// Gives back the body's render geometry (deleted with DELETERENDERGEOMWITHBODY once
// no body uses it); the body then has none.
void bReleaseRenderGeometry(_TBBody* body);

// Gives a contact's sticky spring set back to the pool: its springs leave
// the spring ring, waking their bodies.
void bSimulationReleaseStickySet(_TBSimulation* sim, _TBSimulationContact* contact);

// Switches contacts off (every contact in use is freed, and new collisions
// are pushed apart as without contacts), or on again when the simulation was
// made with its contacts.
void bSimulationSetContactsOff(_TBSimulation* sim, bool off);

// Times a phase with one of the simulation's stopwatches while profiling.
class TBSimPhaseTimer {
public:
    TBSimPhaseTimer(_TBSimulation* sim, int watch)
        : stopwatch_((sim->stepFlags & BSIMSTEP_PROFILE) ? &sim->stopwatches[watch] : nullptr)
    {
        if (stopwatch_)
            stopwatch_->start = bkTimerRead();
    }
    ~TBSimPhaseTimer()
    {
        if (stopwatch_)
            bkStopStopwatchEnd(stopwatch_);
    }
    TBSimPhaseTimer(const TBSimPhaseTimer&) = delete;
    TBSimPhaseTimer& operator=(const TBSimPhaseTimer&) = delete;

private:
    _TBStopwatch* stopwatch_;
};
