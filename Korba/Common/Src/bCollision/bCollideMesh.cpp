// Primitives against collision meshes: the primitive taken into mesh space,
// bounded by a query box there, the walk of the mesh's kind with the
// primitive's triangle test, and the records taken back and ordered.
#include "bCollision/bCollideMesh.h"

#include <type_traits>
#include <utility>

#include "bCollision/bCollide.h"
#include "bCollision/bCollideAxes.h"
#include "bCollision/bCollidePoint.h"
#include "bCollision/bCollisionMeshWalk.h"
#include "bKernel/bDebug.h"
#include "bMaths/bMaths.h"

namespace {

// Tests a resting or moving primitive against a collision mesh and fills an array of contact
// records. Each public test pairs its primitive with a small fixed query and hands both to one
// shared template, which moves the primitive, motion and reference point into mesh space, builds a
// query box, walks the mesh and brings the records back to world space. One _TBCollisionParameters
// block carries the inputs, the free record slots and the running count through the walk. A
// hierarchy walk comes back through the callbacks, which call the same public tests on a sub-mesh
// and append to that block. Sorting and the started-inside result come last, once the records are
// in.
enum EBMeshOrder { BORDER_NONE, BORDER_TIME, BORDER_DEPTH };

// ------------------------------------------------------ into a mesh's space
// A point through the whole matrix, its w kept.
void bPointInto(const TBMatrix m, float* out, const float* p)
{
    // The w of 1 makes the matrix's translation count. Both q and w are read out of p before out
    // is written, so out and p may be the same vector.
    const TBVector q = {p[0], p[1], p[2], 1.0f};
    const float w = p[3];
    bmMatMultiplyVector2(out, m, q);
    out[3] = w;
}

// A direction through the 3x3 part, w = 1.
void bDirectionInto(const TBMatrix m, float* out, const float* d)
{
    // Only the 3x3 part is used because a motion or normal must not pick up the mesh's
    // translation.
    bmMatMultiply33Vector2(out, m, d);
    out[3] = 1.0f;
}

// An orientation followed by the matrix's turn, as a quaternion.
void bOrientationInto(const TBMatrix m, float* out, const float* q)
{
    // The mesh supplies its turn as a matrix, so the quaternion goes through matrix form and back
    // to be combined with it.
    TBMatrix turn, both;
    bmQuatToMatrix(turn, q);
    bmMatMultiply(both, m, turn);
    bmMatrixToQuat(out, both);
}

// The bInto overloads give the templates below one name for every primitive. For these types the
// plain functions win over the generic template further down, which expects a base field.
void bInto(const TBMatrix m, const _TBCollisionPoint& in, _TBCollisionPoint* out) { bPointInto(m, out->position, in.position); }

void bInto(const TBMatrix m, const _TBCollisionLine& in, _TBCollisionLine* out)
{
    bPointInto(m, out->start, in.start);
    bPointInto(m, out->end, in.end);
}

void bInto(const TBMatrix m, const _TBCollisionTriangle& in, _TBCollisionTriangle* out)
{
    for (int i = 0; i < 3; ++i)
        bPointInto(m, out->vertex[i], in.vertex[i]);
    // The normal is a direction, so it is turned with the triangle but not moved.
    bDirectionInto(m, out->normal, in.normal);
}

void bInto(const TBMatrix m, const _TBCollisionSphere& in, _TBCollisionSphere* out)
{
    *out = in;
    // The whole sphere was copied first, so this replaces the centre alone and the radius stays
    // unscaled.
    bPointInto(m, out->centre, in.centre);
}

// Moving the two corners keeps the box correct only while the matrix does not turn it, since a
// turned min and max no longer bound the same solid. bCollideAlignedMesh keeps to this by sending
// rotated meshes to the oriented box test.
void bInto(const TBMatrix m, const _TBCollisionAABox& in, _TBCollisionAABox* out)
{
    bPointInto(m, out->min, in.min);
    bPointInto(m, out->max, in.max);
}

void bInto(const TBMatrix m, const _TBCollisionBox& in, _TBCollisionBox* out)
{
    *out = in;
    // Centre and orientation must both change: the first places the box in mesh space, the second
    // keeps its sides aligned with the mesh's turn.
    bPointInto(m, out->centre, in.centre);
    bOrientationInto(m, out->orientation, in.orientation);
}

// The upright solids (their base moved) and the oriented ones (also turned).
template <typename T> void bInto(const TBMatrix m, const T& in, T* out)
{
    *out = in;
    bPointInto(m, out->base, in.base);
    // The check is made at compile time: upright capsules and cylinders have no orientation field,
    // so this step drops out for them and they may only be taken into meshes that are not rotated.
    if constexpr (requires { in.orientation; })
        bOrientationInto(m, out->orientation, in.orientation);
}

// The query box: the primitive's swept bounds.
void bQueryBox(const _TBCollisionPoint& p, const float* motion, _TBCollisionAABox* box)
{
    // The overloads choose the bounds function by primitive type, so the common template can call
    // one name. Primitive and motion must be in the same space, and a null motion stands for a
    // primitive at rest.
    bcPointGetBounds(&p, box, motion, nullptr, nullptr);
}
void bQueryBox(const _TBCollisionLine& p, const float* motion, _TBCollisionAABox* box)
{
    bcLineGetBounds(&p, box, motion, nullptr, nullptr);
}
void bQueryBox(const _TBCollisionTriangle& p, const float* motion, _TBCollisionAABox* box)
{
    bcTriangleGetBounds(&p, box, motion, nullptr, nullptr);
}
void bQueryBox(const _TBCollisionSphere& p, const float* motion, _TBCollisionAABox* box)
{
    bcSphereGetBounds(&p, box, motion, nullptr, nullptr);
}
void bQueryBox(const _TBCollisionAABox& p, const float* motion, _TBCollisionAABox* box)
{
    bcAABoxGetBounds(&p, box, motion, nullptr, nullptr);
}
void bQueryBox(const _TBCollisionBox& p, const float* motion, _TBCollisionAABox* box)
{
    bcBoxGetBounds(&p, box, motion, nullptr, nullptr);
}
void bQueryBox(const _TBCollisionAACapsule& p, const float* motion, _TBCollisionAABox* box)
{
    bcAACapsuleGetBounds(&p, box, motion, nullptr, nullptr);
}
void bQueryBox(const _TBCollisionCapsule& p, const float* motion, _TBCollisionAABox* box)
{
    bcCapsuleGetBounds(&p, box, motion, nullptr, nullptr);
}
void bQueryBox(const _TBCollisionAACylinder& p, const float* motion, _TBCollisionAABox* box)
{
    bcAACylinderGetBounds(&p, box, motion, nullptr, nullptr);
}
void bQueryBox(const _TBCollisionCylinder& p, const float* motion, _TBCollisionAABox* box)
{
    bcCylinderGetBounds(&p, box, motion, nullptr, nullptr);
}

// With neither flag set, mesh space and world space are the same, and the callers skip the
// matrices altogether.
bool bPlaced(const _TBCollisionMesh* mesh) { return mesh->flags & (BCOLLMESHFLAG_MOVED | BCOLLMESHFLAG_ROTATED); }

// What one primitive-first test needs besides its primitive.
struct _TBMeshQuery {
    // Picks the entry of bColPrimTriFuncList that is run on the triangles, so it must match the
    // type of the primitive passed along with the query.
    EBUniqueCollisionType kind;   // the row of the triangle tests
    // Used for hierarchy meshes only. It is null for the axis-aligned primitives, which are handed
    // to their oriented test before a hierarchy is walked.
    TBCollisionHierarchyCallback callback;
    // Printed through "%s" as it stands, so the text brings its own newline.
    const char* message;
    EBMeshOrder order;
};

// Equal times stay in place.
void bOrderByTime(_TBCollision* records, int count)
{
    // An exchange sort: after pass i, records[i] holds the smallest time of those left. Times 0.8,
    // 0.2, 0.5 become 0.2, 0.8, 0.5 after the first pass and 0.2, 0.5, 0.8 after the second. The
    // cost grows with the square of the count, which the capacity bounds.
    for (int i = 0; i < count; ++i)
        for (int j = i + 1; j < count; ++j)
            if (records[i].time > records[j].time)
                std::swap(records[i], records[j]);
}

// Ordering as asked, then started-inside on the first record; with flag
// 0x800 a pair that started inside gives that one record.
int bFinish(_TBCollision* records, int count, int flags, EBMeshOrder order)
{
    // Records are sorted only if the caller asked for the value they are sorted by; otherwise they
    // stay in the order the walk found them.
    if (order == BORDER_TIME && (flags & BCOLLREQ_TIME))
        bOrderByTime(records, count);
    else if (order == BORDER_DEPTH && (flags & BCOLLREQ_DEPTH))
        bcOrderCollisions(records, count, 1);
    // bGatherInside stands on the left of the && so that it runs whether or not the stop flag is
    // set. It has to follow the sort, because its result belongs on whichever record ends up
    // first.
    if (bGatherInside(records, count) && (flags & BCOLLREQ_STOPINSIDE))
        return 1;
    return count;
}

// The walk of the mesh's kind; an unsupported kind gets the message.
void bWalkMesh(const _TBCollisionMesh* mesh, TBCollisionFunc test, TBCollisionBoundsCallback bounds,
               const _TBMeshQuery& query, _TBCollisionParameters* p)
{
    // Results come back through p: the walks add to its records and count. An unsupported kind
    // leaves the count at the zero it started with, so the caller reports no contacts.
    switch (mesh->kind) {
    case BCOLLMESH_TREE:
        // The tree walk is the one that takes a bounds callback, which may be null; the grid walk
        // gets none.
        bCollideAABBMesh(mesh, bounds, test, p);
        break;
    case BCOLLMESH_GRID:
        bCollideCellBasedMesh(mesh, nullptr, test, p);
        break;
    case BCOLLMESH_HIERARCHY:
        // A hierarchy does not use the triangle test passed in. Its callback runs a whole
        // primitive-against-mesh test on a sub-mesh, and that test picks its own triangle
        // function.
        bTraverseCollisionHierarchy(mesh, mesh->actorInstance, query.callback, p);
        break;
    default:
        if (bVerbose(BDVERBOSEMODULE_COLLISION))
            bPrintError("%s", query.message);
    }
}

// The common shape: into mesh space, the walk, back, in order.
template <typename T>
int bCollidePrimitiveMesh(const T* primitive, const _TBCollisionMesh* mesh, const float* motion,
                          const float* motion2, const float* reference, int flags, _TBCollision* records,
                          int capacity, const _TBMeshQuery& query)
{
    // Value initialisation matters here: count starts at zero and inverseMotion stays null unless
    // it is set below.
    _TBCollisionParameters p{};
    p.motion = motion;
    p.motion2 = motion2;
    // Without a reference point, the primitive's own leading floats serve as one, so the type must
    // begin with a usable position.
    p.reference = reference ? reference : reinterpret_cast<const float*>(primitive);
    p.flags = flags;
    p.records = records;
    p.capacity = capacity;
    p.primitive = primitive;
    T local;
    // p keeps pointers to these locals and to local above, so they are declared outside the if
    // block to live until the walk has finished.
    TBVector localMotion, localReference, inverseMotion;
    const bool placed = bPlaced(mesh);
    if (placed) {
        bInto(mesh->inverseMatrix, *primitive, &local);
        // This reads p.reference while it still points at the world-space value; the pointer is
        // switched to the local copy only afterwards.
        bPointInto(mesh->inverseMatrix, localReference, p.reference);
        if (motion) {
            bDirectionInto(mesh->inverseMatrix, localMotion, motion);
            p.motion = localMotion;
        }
        p.primitive = &local;
        p.reference = localReference;
    }
    // From here on the primitive is the mesh-space copy if one was made, else the caller's own.
    // The box must be built after the switch, as the walk compares it with geometry in mesh space.
    const T& inMesh = *static_cast<const T*>(p.primitive);
    bQueryBox(inMesh, p.motion, &p.box);
    TBCollisionBoundsCallback bounds = nullptr;
    if constexpr (std::is_same_v<T, _TBCollisionPoint>) {
        // A moving point skips the tree boxes its path misses.
        if (p.motion && mesh->kind == BCOLLMESH_TREE) {
            // One over each motion component, for testing the path against tree boxes without
            // dividing each time. A zero component gets 0 instead of a division by zero: motion
            // (2, 0, -4) gives (0.5, 0, -0.25).
            for (int a = 0; a < 3; ++a)
                inverseMotion[a] = p.motion[a] != 0.0f ? 1.0f / p.motion[a] : 0.0f;
            inverseMotion[3] = 1.0f;
            p.inverseMotion = inverseMotion;
            bounds = bMovingPointCollideBoundsCallback;
        }
    }
    bWalkMesh(mesh, bColPrimTriFuncList[query.kind], bounds, query, &p);
    // Only the p.count records that were filled are taken back. Times and depths are not touched
    // by this, so the sort in bFinish can follow it.
    if (placed)
        bTranslateCollisionInfo(mesh->matrix, flags, records, 0, p.count);
    return bFinish(records, p.count, flags, query.order);
}

// A hierarchy callback: the primitive in the sub-mesh's space, its test on
// the sub-mesh into the records left, those taken back to world space.
template <typename T, auto Test>
int bCollideVoidCellBasedMesh(const float (*matrix)[4], _TBCollisionMesh* subMesh, void* context)
{
    // The context is the parameter block of the query that started the hierarchy walk; its count
    // and records are shared by all the sub-meshes visited.
    auto* p = static_cast<_TBCollisionParameters*>(context);
    TBMatrix inverse;
    // Without an inverse the primitive cannot be put into the sub-mesh's space. Returning 0 adds
    // no records and does not report the array as full.
    if (!bmMatInverse(inverse, matrix))
        return 0;
    T local;
    bInto(inverse, *static_cast<const T*>(p->primitive), &local);
    // These are filled only when the query has a motion or a reference point. The call below
    // passes null in the other case, so the unset vectors are never read.
    TBVector motion, reference;
    if (p->motion)
        bDirectionInto(inverse, motion, p->motion);
    if (p->reference)
        bPointInto(inverse, reference, p->reference);
    // Remembers where this sub-mesh's records begin. With 3 records held and a capacity of 8, the
    // test writes from index 3 and may add up to 5.
    const int first = p->count;
    const int found = Test(&local, subMesh, p->motion ? motion : nullptr, nullptr, p->reference ? reference : nullptr,
                           p->flags, p->records + first, p->capacity - first);
    // Starts at first, so records from earlier sub-meshes are not put through a second matrix. The
    // count is raised only after this.
    bTranslateCollisionInfo(matrix, p->flags, p->records, first, found);
    p->count += found;
    return p->count >= p->capacity;
}

// An axis-aligned primitive: on a rotated mesh, and walking a hierarchy, as
// its unturned oriented form.
template <typename Aligned, typename Oriented>
int bCollideAlignedMesh(const Aligned* primitive, const Oriented& oriented,
                        int (*orientedTest)(const Oriented*, const _TBCollisionMesh*, const float*, const float*,
                                            const float*, int, _TBCollision*, int),
                        const _TBCollisionMesh* mesh, const float* motion, const float* motion2,
                        const float* reference, int flags, _TBCollision* records, int capacity,
                        const _TBMeshQuery& query)
{
    // An axis-aligned shape cannot represent itself once turned, and sub-meshes may be turned, so
    // both cases go to the oriented test. This is also why the axis-aligned queries need no
    // hierarchy callback.
    if (mesh->kind == BCOLLMESH_HIERARCHY || (mesh->flags & BCOLLMESHFLAG_ROTATED))
        return orientedTest(&oriented, mesh, motion, motion2,
                            reference ? reference : reinterpret_cast<const float*>(primitive), flags, records,
                            capacity);
    return bCollidePrimitiveMesh(primitive, mesh, motion, motion2, reference, flags, records, capacity, query);
}

}   // namespace

void bTranslateCollisionInfo(const float (*matrix)[4], int flags, _TBCollision* records, int first, int count)
{
    // The range runs from first up to but not including first + count: first 3 and count 2 touch
    // records 3 and 4. Fields the flags do not ask for are left alone, since they may not have
    // been filled.
    for (int i = first; i < first + count; ++i) {
        _TBCollision& record = records[i];
        if (flags & BCOLLREQ_POINT) {
            // The w of 1 is needed for the matrix's translation to be applied to the point.
            record.point[3] = 1.0f;
            bmMatMultiplyVector(matrix, record.point);
        }
        if (flags & BCOLLREQ_POSITION) {
            record.position[3] = 1.0f;
            bmMatMultiplyVector(matrix, record.position);
        }
        if (flags & BCOLLREQ_NORMAL)
            bmMatMultiply33Vector(matrix, record.normal);
    }
}

// The sub-mesh goes back through the public point test, so a straight vertical motion in its space
// can still take the fast path. The node argument is there for the callback signature and is not
// used.
int bCollideVoidPointCellBasedMesh(const float (*matrix)[4], _TBCollisionMesh* subMesh, _TBActorNodeInstance*,
                                   void* context)
{
    return bCollideVoidCellBasedMesh<_TBCollisionPoint, bcCollidePointMesh>(matrix, subMesh, context);
}

int bCollideVoidLineCellBasedMesh(const float (*matrix)[4], _TBCollisionMesh* subMesh, _TBActorNodeInstance*,
                                  void* context)
{
    return bCollideVoidCellBasedMesh<_TBCollisionLine, bcCollideLineMesh>(matrix, subMesh, context);
}

int bCollideVoidTriangleCellBasedMesh(const float (*matrix)[4], _TBCollisionMesh* subMesh, _TBActorNodeInstance*,
                                      void* context)
{
    return bCollideVoidCellBasedMesh<_TBCollisionTriangle, bcCollideTriangleMesh>(matrix, subMesh, context);
}

int bCollideVoidSphereCellBasedMesh(const float (*matrix)[4], _TBCollisionMesh* subMesh, _TBActorNodeInstance*,
                                    void* context)
{
    return bCollideVoidCellBasedMesh<_TBCollisionSphere, bcCollideSphereMesh>(matrix, subMesh, context);
}

// Serves axis-aligned boxes too, as bCollideAlignedMesh turns them into oriented boxes before a
// hierarchy is walked.
int bCollideVoidBoxCellBasedMesh(const float (*matrix)[4], _TBCollisionMesh* subMesh, _TBActorNodeInstance*,
                                 void* context)
{
    return bCollideVoidCellBasedMesh<_TBCollisionBox, bcCollideBoxMesh>(matrix, subMesh, context);
}

// Also reached by upright capsules, in their oriented form.
int bCollideVoidCapsuleCellBasedMesh(const float (*matrix)[4], _TBCollisionMesh* subMesh, _TBActorNodeInstance*,
                                     void* context)
{
    return bCollideVoidCellBasedMesh<_TBCollisionCapsule, bcCollideCapsuleMesh>(matrix, subMesh, context);
}

// Also reached by upright cylinders, in their oriented form.
int bCollideVoidCylinderCellBasedMesh(const float (*matrix)[4], _TBCollisionMesh* subMesh, _TBActorNodeInstance*,
                                      void* context)
{
    return bCollideVoidCellBasedMesh<_TBCollisionCylinder, bcCollideCylinderMesh>(matrix, subMesh, context);
}

int bcCollidePointMesh(const _TBCollisionPoint* point, const _TBCollisionMesh* mesh, const float* motion,
                       const float* motion2, const float* reference, int flags, _TBCollision* records, int capacity)
{
    // On a rotated mesh a world vertical is not the mesh's y axis, so the shortcut is refused
    // there. A null motion takes the general path, while a motion of all zeros counts as vertical
    // with a dy of 0.
    if (motion && motion[0] == 0.0f && motion[2] == 0.0f && !(mesh->flags & BCOLLMESHFLAG_ROTATED)) {
        // The vertical test takes no reference point, so a caller's own one is applied to the
        // finished records below, in world space with the world motion.
        const int count = bcCollideVerticalPointMesh(point, mesh, flags, records, capacity, motion[1]);
        // The vertical test reports where the point itself is at impact.
        if (reference && (flags & BCOLLREQ_POSITION))
            for (int i = 0; i < count; ++i)
                bPositionAt(&records[i], reference, motion);
        return count;
    }
    static const _TBMeshQuery query = {BCOLLUNIQUE_POINT, bCollideVoidPointCellBasedMesh,
                                       "bcCollidePointMesh: Unsupported mesh type\n", BORDER_TIME};
    return bCollidePrimitiveMesh(point, mesh, motion, motion2, reference, flags, records, capacity, query);
}

int bcCollideVerticalPointMesh(const _TBCollisionPoint* point, const _TBCollisionMesh* mesh, int flags,
                               _TBCollision* records, int capacity, float dy)
{
    _TBCollisionPoint local = *point;
    const bool placed = bPlaced(mesh);
    // The inverse is worked out from the mesh's matrix here, and a matrix without one ends the
    // test with no records.
    if (placed) {
        TBMatrix inverse;
        if (!bmMatInverse(inverse, mesh->matrix))
            return 0;
        bInto(inverse, *point, &local);
    }
    // The world motion can be used in mesh space unchanged because the mesh is not rotated, and
    // moving it does not alter a direction.
    const TBVector motion = {0.0f, dy, 0.0f, 1.0f};
    _TBCollisionParameters p{};
    p.motion = motion;
    // The position at impact is worked out from the time, so asking for the position makes the
    // triangle test supply the time as well. bFinish still gets the caller's flags, so times
    // filled only for this purpose do not cause a sort.
    p.flags = (flags & BCOLLREQ_POSITION) ? flags | BCOLLREQ_TIME : flags;
    p.records = records;
    p.capacity = capacity;
    p.primitive = &local;
    bQueryBox(local, motion, &p.box);
    static const _TBMeshQuery query = {BCOLLUNIQUE_POINT, bCollideVoidPointCellBasedMesh,
                                       "bcCollideVerticalPointMesh: Unsupported mesh type\n", BORDER_TIME};
    bWalkMesh(mesh, bcUntypedTest<bCollideFastPointTriangleMovingVertical>, nullptr, query, &p);
    // Hierarchy records come from the callback, whose full point test has already filled these
    // fields and which has taken them through the sub-mesh's matrix.
    if (mesh->kind != BCOLLMESH_HIERARCHY) {
        // The fast test leaves started-inside and the position at impact alone.
        for (int i = 0; i < p.count; ++i) {
            // Cleared before bFinish gathers the started-inside marks, which would otherwise read
            // a value the fast test never wrote.
            bClearInside(&records[i]);
            if (flags & BCOLLREQ_POSITION)
                bPositionAt(&records[i], local.position, motion);
        }
        if (placed)
            bTranslateCollisionInfo(mesh->matrix, flags, records, 0, p.count);
    }
    return bFinish(records, p.count, flags, BORDER_TIME);
}

int bcCollideLineMesh(const _TBCollisionLine* line, const _TBCollisionMesh* mesh, const float* motion,
                      const float* motion2, const float* reference, int flags, _TBCollision* records, int capacity)
{
    // With BORDER_NONE bFinish does not sort, so which record comes first depends on the walk.
    static const _TBMeshQuery query = {BCOLLUNIQUE_LINE, bCollideVoidLineCellBasedMesh,
                                       "bcCollideLineMesh: Unsupported mesh type\n", BORDER_NONE};
    return bCollidePrimitiveMesh(line, mesh, motion, motion2, reference, flags, records, capacity, query);
}

int bcCollideTriangleMesh(const _TBCollisionTriangle* triangle, const _TBCollisionMesh* mesh, const float* motion,
                          const float* motion2, const float* reference, int flags, _TBCollision* records,
                          int capacity)
{
    // Left unsorted, which suits bcCollideMeshMesh: it gathers the records of many triangles and
    // orders them once by depth at the end.
    static const _TBMeshQuery query = {BCOLLUNIQUE_TRIANGLE, bCollideVoidTriangleCellBasedMesh,
                                       "bcCollideTriangleMesh: Unsupported mesh type\n", BORDER_NONE};
    return bCollidePrimitiveMesh(triangle, mesh, motion, motion2, reference, flags, records, capacity, query);
}

int bcCollideSphereMesh(const _TBCollisionSphere* sphere, const _TBCollisionMesh* mesh, const float* motion,
                        const float* motion2, const float* reference, int flags, _TBCollision* records, int capacity)
{
    // Spheres are ordered by time like points, so with the time flag the earliest contact is
    // first.
    static const _TBMeshQuery query = {BCOLLUNIQUE_SPHERE, bCollideVoidSphereCellBasedMesh,
                                       "bcCollideSphereMesh: Unsupported mesh type\n", BORDER_TIME};
    return bCollidePrimitiveMesh(sphere, mesh, motion, motion2, reference, flags, records, capacity, query);
}

int bcCollideBoxMesh(const _TBCollisionBox* box, const _TBCollisionMesh* mesh, const float* motion,
                     const float* motion2, const float* reference, int flags, _TBCollision* records, int capacity)
{
    // Solids are ordered by depth, and only when depth is among the requested values. Asking for
    // the time alone leaves them in walk order.
    static const _TBMeshQuery query = {BCOLLUNIQUE_BOX, bCollideVoidBoxCellBasedMesh,
                                       "bcCollideBoxMesh: Unsupported mesh type\n", BORDER_DEPTH};
    return bCollidePrimitiveMesh(box, mesh, motion, motion2, reference, flags, records, capacity, query);
}

int bcCollideCapsuleMesh(const _TBCollisionCapsule* capsule, const _TBCollisionMesh* mesh, const float* motion,
                         const float* motion2, const float* reference, int flags, _TBCollision* records, int capacity)
{
    static const _TBMeshQuery query = {BCOLLUNIQUE_CAPSULE, bCollideVoidCapsuleCellBasedMesh,
                                       "bcCollideCapsuleMesh: Unsupported mesh type\n", BORDER_DEPTH};
    return bCollidePrimitiveMesh(capsule, mesh, motion, motion2, reference, flags, records, capacity, query);
}

int bcCollideCylinderMesh(const _TBCollisionCylinder* cylinder, const _TBCollisionMesh* mesh, const float* motion,
                          const float* motion2, const float* reference, int flags, _TBCollision* records,
                          int capacity)
{
    static const _TBMeshQuery query = {BCOLLUNIQUE_CYLINDER, bCollideVoidCylinderCellBasedMesh,
                                       "bcCollideCylinderMesh: Unsupported mesh type\n", BORDER_DEPTH};
    return bCollidePrimitiveMesh(cylinder, mesh, motion, motion2, reference, flags, records, capacity, query);
}

int bcCollideAABoxMesh(const _TBCollisionAABox* box, const _TBCollisionMesh* mesh, const float* motion,
                       const float* motion2, const float* reference, int flags, _TBCollision* records, int capacity)
{
    // The null callback is never called, as a hierarchy mesh goes to bcCollideBoxMesh with that
    // test's own query.
    static const _TBMeshQuery query = {BCOLLUNIQUE_AABOX, nullptr, "bcCollideAABoxMesh: Unsupported mesh type\n",
                                       BORDER_DEPTH};
    // The oriented box is a temporary that lives until this call returns, so it may be passed on
    // by reference but must not be kept.
    return bCollideAlignedMesh(box, bOrientedBox(box), bcCollideBoxMesh, mesh, motion, motion2, reference, flags,
                               records, capacity, query);
}

int bcCollideAACapsuleMesh(const _TBCollisionAACapsule* capsule, const _TBCollisionMesh* mesh, const float* motion,
                           const float* motion2, const float* reference, int flags, _TBCollision* records,
                           int capacity)
{
    static const _TBMeshQuery query = {BCOLLUNIQUE_AACAPSULE, nullptr,
                                       "bcCollideAACapsuleMesh: Unsupported mesh type\n", BORDER_DEPTH};
    return bCollideAlignedMesh(capsule, bOrientedCapsule(capsule), bcCollideCapsuleMesh, mesh, motion, motion2,
                               reference, flags, records, capacity, query);
}

int bcCollideAACylinderMesh(const _TBCollisionAACylinder* cylinder, const _TBCollisionMesh* mesh,
                            const float* motion, const float* motion2, const float* reference, int flags,
                            _TBCollision* records, int capacity)
{
    static const _TBMeshQuery query = {BCOLLUNIQUE_AACYLINDER, nullptr,
                                       "bcCollideAACylinderMesh: Unsupported mesh type\n", BORDER_DEPTH};
    // The oriented cylinder type is named outright to say which solid the upright one is to
    // become.
    return bCollideAlignedMesh(cylinder, bOrientedUpright<_TBCollisionCylinder>(cylinder), bcCollideCylinderMesh,
                               mesh, motion, motion2, reference, flags, records, capacity, query);
}
