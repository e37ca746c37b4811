// Body against body and ray against body: the pair tests of two bodies'
// world primitives (composite children pair by pair, the user kind through
// its own function) and the cleaning of their results: the point cap against
// meshes, normal snapping, the bounds filter and the duplicate marks.
#include <algorithm>
#include <cmath>

#include "bCollision/bCollide.h"
#include "bCollision/bCollisionMeshWalk.h"
#include "bCollision/bCollisionSpace.h"
#include "bCollision/bSimulation/bSimulation.h"
#include "bCollision/bSimulation/bSimulationInternal.h"

int bSimIgnoreDuplicateCollisions = 1;
int bSimMaxSphereMeshCollisionPoints = 1;
int bSimMaxCapsuleMeshCollisionPoints = 2;

namespace {

// Request flags every pair test of two bodies carries, and the one a box
// against a plane adds.
constexpr int BSIMCOLLIDE_REQUEST = 0x800000;
// Two normals this close are the same face.
constexpr float BSIMDUPLICATE_DOT = 0.999f;
// Squared distance of a point from the other's line along its normal within
// which the two are one touch.
constexpr float BSIMDUPLICATE_DISTANCE = 1.0f;
// Tree-mesh entries a composite body lends its mesh.
constexpr int BSIMCOMPOSITE_NODES = 4;

bool bStatic(const _TBBody* body) { return !(body->flags & BBODYFLAG_MOVING); }

EBBodyType bKind(const _TBBody* body) { return body->geometry ? body->geometry->type : BBODYTYPE_NOCOLLISION; }

// One primitive of a body: a composite body has one per child.
struct TBPrimitive {
    EBBodyType kind;
    const void* data;
};

// Whether a primitive that needs a record has none.
bool bMissing(const TBPrimitive& p)
{
    return !p.data && bValidKind(p.kind) && bColSizeList[bUniqueKind(p.kind)] != 0;
}

// One pair test into the room left, counted in the statistics.
int bTestPrimitives(const TBPrimitive& a, const TBPrimitive& b, const float* m1, const float* m2, const float* m3,
                    int flags, _TBCollision* out, int room)
{
    if (room < 1 || bMissing(a) || bMissing(b))
        return 0;
    const uint64_t start = bSimCountCollisions ? bkTimerRead() : 0;
    const int count = bCollideDispatch(a.kind, a.data, b.kind, b.data, m1, m2, m3, flags, out, room, 1);
    if (bValidKind(a.kind) && bValidKind(b.kind)) {
        ++bSimNoofCollisionTests[a.kind][b.kind];
        if (bSimCountCollisions)
            bSimTimeOfCollisionTests[a.kind][b.kind] += bkTimerToMilliseconds(bkTimerDelta(start, bkTimerRead()));
    }
    return count;
}

// Calls visit with each primitive of the body: its children's for a
// composite body, else its one world primitive; visit returns false to stop.
template <typename Visit> void bForEachPrimitive(const _TBBody* body, Visit visit)
{
    const _TBCollisionGeometry* geom = body->geometry;
    if (geom->type != BBODYTYPE_COMBINED) {
        visit(TBPrimitive{geom->type, body->worldGeometry.data});
        return;
    }
    bool going = true;
    bForEachChild(geom, [&](_TBCollisionGeometry* child, int slot) {
        if (going)
            going = visit(TBPrimitive{child->type, body->worldGeometry.children[slot].data});
    });
}

// The box a body takes up: its kept bounds, or (for a body that keeps none,
// as a composite body never does) the box around its bounding sphere.
_TBCollisionAABox bBodyBox(const _TBBody* body)
{
    if (body->flags & BBODYFLAG_AABOUNDINGBOX)
        return body->bounds;
    _TBCollisionAABox box;
    const float radius = body->geometry->radius;
    for (int a = 0; a < 3; ++a) {
        box.min[a] = body->position[a] - radius;
        box.max[a] = body->position[a] + radius;
    }
    box.min[3] = box.max[3] = 1.0f;
    return box;
}

// While it lives, a tree mesh holds the entries near a composite body, so
// that each child's test starts below the root.
class TBNodeLoan {
public:
    TBNodeLoan(const _TBBody* body1, const _TBBody* body2) : mesh_(nullptr)
    {
        if (bKind(body1) != BBODYTYPE_COMBINED || !bIsMeshOfKind(body2->geometry, BCOLLMESH_TREE))
            return;
        _TBCollisionMesh* mesh = body2->worldGeometry.mesh;
        if ((mesh->flags & (BCOLLMESHFLAG_FASTLISTS | BCOLLMESHFLAG_ROTATED)) != BCOLLMESHFLAG_FASTLISTS)
            return;
        mesh_ = mesh;
        savedList_ = mesh->fastList;
        savedCount_ = mesh->fastListCount;
        savedValidity_ = mesh->fastListValidity;
        const _TBCollisionAABox near = bBodyBox(body1);
        count_ = bcGetAABBMeshNodesIntersectingBox(mesh, &near, BSIMCOMPOSITE_NODES, entries_, &validity_, 0, 1);
    }
    ~TBNodeLoan()
    {
        if (!mesh_)
            return;
        mesh_->fastList = savedList_;
        mesh_->fastListCount = savedCount_;
        mesh_->fastListValidity = savedValidity_;
    }
    TBNodeLoan(const TBNodeLoan&) = delete;
    TBNodeLoan& operator=(const TBNodeLoan&) = delete;

    // Whether nothing of the mesh is near the body.
    bool Empty() const { return mesh_ && count_ == 0; }

private:
    _TBCollisionMesh* mesh_;
    _TBCollMeshNodeInfo* savedList_ = nullptr;
    int32_t savedCount_ = 0;
    _TBCollisionAABox* savedValidity_ = nullptr;
    _TBCollMeshNodeInfo entries_[BSIMCOMPOSITE_NODES];
    _TBCollisionAABox validity_;
    int count_ = 0;
};

// The pair tests proper: the user kind's function, composite children pair
// by pair, or one test.
int bTestBodies(_TBBody* body1, _TBBody* body2, const float* m1, const float* m2, const float* m3, int flags,
                _TBCollision* out, int max)
{
    for (_TBBody* user : {body1, body2}) {
        if (bKind(user) != BBODYTYPE_USERCOLLTYPE)
            continue;
        const _TBCollisionUser* record = user->geometry->data.user;
        if (!record || !record->test)
            return 0;
        return std::clamp(record->test(body1, body2, m1, m2, m3, flags, out, max), 0, max);
    }
    const TBNodeLoan loan(body1, body2);
    if (loan.Empty())
        return 0;
    int count = 0;
    bForEachPrimitive(body1, [&](const TBPrimitive& a) {
        bForEachPrimitive(body2, [&](const TBPrimitive& b) {
            count += bTestPrimitives(a, b, m1, m2, m3, flags, out + count, max - count);
            return count < max;
        });
        return count < max;
    });
    return count;
}

// The cap on points against a mesh: the body's own, else by its kind; 0 for
// none.
int bMeshPointCap(const _TBBody* body1, const _TBBody* body2)
{
    if (bKind(body2) != BBODYTYPE_MESH || (body2->flags & BBODYFLAG_NOMESHPOINTCAP))
        return 0;
    if (body1->maxMeshPoints > 0)
        return body1->maxMeshPoints;
    switch (bKind(body1)) {
    case BBODYTYPE_SPHERE:
        return bSimMaxSphereMeshCollisionPoints;
    case BBODYTYPE_CAPSULE:
        return bSimMaxCapsuleMeshCollisionPoints;
    default:
        return 0;
    }
}

// Nearly vertical normals become vertical and nearly horizontal ones
// horizontal, by the larger of the two bodies' tolerances.
void bSnapNormals(const _TBBody* body1, const _TBBody* body2, _TBCollision* out, int count)
{
    const float vertical = std::max(body1->collisionTolerance, body2->collisionTolerance);
    const float horizontal = std::max(body1->collisionTolerance2, body2->collisionTolerance2);
    for (int i = 0; i < count; ++i) {
        _TBCollision& record = out[i];
        record.startedInside &= ~BSIMCOLL_DUPLICATE;
        float* n = record.normal;
        if (vertical != 0.0f) {
            if (n[1] > 1.0f - vertical)
                bmVectorSet(n, 0.0f, 1.0f, 0.0f, 1.0f);
            else if (n[1] < vertical - 1.0f)
                bmVectorSet(n, 0.0f, -1.0f, 0.0f, 1.0f);
        }
        if (horizontal != 0.0f && std::fabs(n[1]) < horizontal) {
            n[1] = 0.0f;
            bmVectorNorm(n, n);
        }
    }
}

// Whether a hit lies where a static body can be touched: inside its box when
// it keeps one, and within its radius of its position.
bool bWithinBounds(const _TBBody* body, const float* point)
{
    if (body->flags & BBODYFLAG_AABOUNDINGBOX) {
        for (int a = 0; a < 3; ++a)
            if (point[a] < body->bounds.min[a] || point[a] > body->bounds.max[a])
                return false;
    }
    const double radius = body->geometry->radius;
    return double(bmVectorSquaredDistance(point, body->position)) <= radius * radius;
}

// Drops the hits outside a static second body's bounds; the count kept.
int bKeepWithinBounds(const _TBBody* body, _TBCollision* out, int count)
{
    if (!bStatic(body))
        return count;
    int kept = 0;
    for (int i = 0; i < count; ++i)
        if (bWithinBounds(body, out[i].point))
            out[kept++] = out[i];
    return kept;
}

// Whether two collisions of one body are one touch: the same face, and
// (unless the body never turns) one point on the other's line along its
// normal.
bool bSameTouch(const _TBBody* body, const _TBCollision& a, const _TBCollision& b)
{
    if (bmVectorDot(a.normal, b.normal) < BSIMDUPLICATE_DOT)
        return false;
    if (body->flags & BBODYFLAG_NOROTATION)
        return true;
    TBVector d = {0.0f, 0.0f, 0.0f, 1.0f};
    bmVectorSub(d, b.point, a.point);
    const float along = bmVectorDot(d, a.normal);
    return bmVectorSquaredLen(d) - along * along <= BSIMDUPLICATE_DISTANCE;
}

// Marks the duplicate of a new result and a known collision: the shallower
// at rest (when depth is known), else the later. True when one was marked.
bool bMarkDuplicate(const _TBBody* body, _TBCollision& result, _TBCollision& known, bool byDepth)
{
    if (!bSameTouch(body, result, known))
        return false;
    const bool resultFirst = byDepth ? result.depth > known.depth : result.time < known.time;
    (resultFirst ? known : result).startedInside |= BSIMCOLL_DUPLICATE;
    return true;
}

// Whether the contact check of a result may be skipped: the body has no
// contact, or (with a slot free) its first static partner is this one.
bool bSkipContactCheck(const _TBBody* body1, const _TBBody* body2)
{
    int used = 0;
    bool secondFirst = false, staticMet = false;
    for (const _TBBodyContactSlot& slot : body1->contacts) {
        if (!slot.other)
            continue;
        ++used;
        if (!staticMet && slot.other == body2)
            secondFirst = true;
        staticMet = staticMet || bStatic(slot.other);
    }
    return used == 0 || (used < 4 && secondFirst);
}

void bMarkDuplicates(_TBBody* body1, _TBBody* body2, const float* motion, int flags, _TBCollision* out, int count,
                     int options)
{
    _TBSimulation* sim = body1->simulation;
    if (!sim || !bSimIgnoreDuplicateCollisions || !bStatic(body2))
        return;
    const bool byDepth = !motion && (flags & BCOLLREQ_DEPTH);
    const bool checkContacts = (options & BSIMCOLLIDE_CONTACTDUPLICATES) && sim->contacts &&
                               !bSkipContactCheck(body1, body2);
    for (int i = 0; i < count; ++i) {
        _TBCollision& result = out[i];
        bool done = false;
        if (options & BSIMCOLLIDE_RECORDDUPLICATES) {
            for (int k = 0; k < sim->collisionCount && !done; ++k) {
                _TBSimulationCollision& record = sim->collisions[k];
                if (record.body1 == body1 && bStatic(record.body2))
                    done = bMarkDuplicate(body1, result, record.collision, byDepth);
            }
        }
        if (!checkContacts)
            continue;
        for (int k = 0; k <= sim->highestContact && !done; ++k) {
            _TBSimulationContact& contact = sim->contacts[k];
            if ((contact.flags & BSIMCONTACT_INUSE) && contact.body1 == body1 && contact.body2 != body2 &&
                bStatic(contact.body2))
                done = bMarkDuplicate(body1, result, contact.collision, byDepth);
        }
    }
}

}   // namespace

int bSimulationCollide(_TBBody* body1, _TBBody* body2, const float* motion1, const float* motion2,
                       const float* motion3, int flags, _TBCollision* out, int max, int options)
{
    if (!out || max < 1 || !body1->geometry || !body2->geometry)
        return 0;
    flags |= BSIMCOLLIDE_REQUEST;
    const EBBodyType kind1 = bKind(body1), kind2 = bKind(body2);
    if ((kind1 == BBODYTYPE_BOX && kind2 == BBODYTYPE_PLANE) || (kind1 == BBODYTYPE_PLANE && kind2 == BBODYTYPE_BOX))
        flags |= BCOLLREQ_ALLCONTACTS;
    int count = bTestBodies(body1, body2, motion1, motion2, motion3, flags, out, max);
    const int cap = bMeshPointCap(body1, body2);
    if (cap > 0 && count > cap) {
        if (flags & BCOLLREQ_DEPTH)
            bcOrderCollisions(out, count, 1);
        count = cap;
    }
    if (count == 0)
        return 0;
    bSnapNormals(body1, body2, out, count);
    if (options & BSIMCOLLIDE_INBOUNDS)
        count = bKeepWithinBounds(body2, out, count);
    bMarkDuplicates(body1, body2, motion1, flags, out, count, options);
    return count;
}

int bSimulationCollideRay(const _TBBody* body, const _TBCollRay* ray, int flags, _TBCollision* out, int max,
                          int options)
{
    max = std::min(max, BSIMQUERY_MAXHITS);
    if (!out || max < 1 || !body->geometry || body->geometry->type == BBODYTYPE_USERCOLLTYPE)
        return 0;
    _TBCollisionPoint point;
    bmVectorCopy(point.position, ray->start);
    point.position[3] = 1.0f;
    TBVector motion = {0.0f, 0.0f, 0.0f, 1.0f};
    bmVectorCMul(motion, ray->direction, ray->direction[3]);
    const TBPrimitive start = {BBODYTYPE_POINT, &point};
    _TBCollision hits[BSIMQUERY_MAXHITS];
    int count = 0;
    bForEachPrimitive(body, [&](const TBPrimitive& target) {
        // A mesh may give every hit there is room for, anything else one.
        const int room = target.kind == BBODYTYPE_MESH ? max - count : 1;
        count += bTestPrimitives(start, target, motion, nullptr, nullptr, flags, hits + count, room);
        return count < max;
    });
    if (options & BSIMCOLLIDE_INBOUNDS)
        count = bKeepWithinBounds(body, hits, count);
    std::copy(hits, hits + count, out);
    return count;
}
