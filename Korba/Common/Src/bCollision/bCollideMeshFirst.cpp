// Collision meshes first: against primitives (the primitive-first tests
// turned round), planes and other meshes.
#include <cmath>

#include "bCollision/bCollide.h"
#include "bCollision/bCollideMesh.h"
#include "bCollision/bCollisionInternal.h"
#include "bKernel/bDebug.h"
#include "bMaths/bMaths.h"

namespace {

// Puts the mesh on the first side of a collision pair. Against a primitive it runs the matching
// primitive-first test reversed and moves the mesh's details to the first side of the records.
// Against a plane it checks vertices in mesh space, and against another mesh it sends the first
// one's triangles through the triangle test or, for two convex meshes, searches for a separating
// axis. This origin is the reference point whenever the caller gives none.
constexpr TBVector kOrigin = {0.0f, 0.0f, 0.0f, 1.0f};

// True when the mesh has a placement of its own, so its vertices must go through its matrices to
// be compared with world-space values.
bool bPlaced(const _TBCollisionMesh* mesh) { return mesh->flags & (BCOLLMESHFLAG_MOVED | BCOLLMESHFLAG_ROTATED); }

// An empty mesh has no triangle 0 to read, so it gives 0.
uint32_t bFirstUserWord(const _TBCollisionMesh* mesh) { return mesh->triangleCount ? mesh->triangles[0].userWord : 0; }

// A record names the mesh's triangle 0 on one side.
void bNameTriangleZero(_TBCollisionSide* side, const _TBCollisionMesh* mesh, int flags)
{
    // Used where contacts are found from vertices and no particular triangle is known. The user
    // word is written only on request.
    side->mesh = mesh;
    side->triangle = 0;
    if (flags & BCOLLREQ_USERWORD)
        side->userWord = bFirstUserWord(mesh);
}

// The primitive-first test with the motions reversed, its records turned
// round and the mesh fields moved to the first side: the mesh or sub-mesh the
// record names, whose triangle it is.
int bMeshFirst(TBCollisionFunc primitiveFirst, const _TBCollisionMesh* mesh, const void* primitive,
               const float* motion, const float* motion2, const float* reference, int flags, _TBCollision* records,
               int capacity)
{
    // The origin stands in for a null reference here. Passed on as null, it would make the
    // primitive-first test report the primitive's own position instead.
    const int count = bCollideReversed(primitiveFirst, primitive, mesh, motion, motion2,
                                       reference ? reference : kOrigin, flags, records, capacity);
    for (int i = 0; i < count; ++i) {
        _TBCollisionSide& first = records[i].side[0];
        _TBCollisionSide& second = records[i].side[1];
        // The mesh was the second party in the test that ran, so its details sit on side 1. They
        // are copied across before that side is cleared below.
        first.mesh = second.mesh;
        first.triangle = second.triangle;
        if (flags & BCOLLREQ_USERWORD)
            first.userWord = second.userWord;
        // The second side now stands for the primitive, which has no mesh, triangle or user word
        // to name.
        second = _TBCollisionSide{};
    }
    return count;
}

// The primitive's type is taken from the first parameter of the test itself, so a wrapper cannot
// pair a test with the wrong primitive. bFirst sits inside decltype and is never run.
template <auto PrimitiveFirst>
int bMeshFirstTest(const _TBCollisionMesh* mesh, const decltype(bCollisionDetail::bFirst(PrimitiveFirst))* primitive,
                   const float* motion, const float* motion2, const float* reference, int flags,
                   _TBCollision* records, int capacity)
{
    return bMeshFirst(bcUntypedTest<PrimitiveFirst>, mesh, primitive, motion, motion2, reference, flags, records,
                      capacity);
}

// A vertex of a mesh in world space: turned by the orientation, moved by the
// position; a mesh without vertices gives its position.
void bWorldVertex(float* out, const _TBCollisionMesh* mesh, int index)
{
    // The starting value is the mesh's own origin, which is what remains when the index is
    // negative.
    bmVectorSet(out, 0.0f, 0.0f, 0.0f, 1.0f);
    if (index >= 0) {
        const float* v = mesh->vertices[index];
        bmVectorSet(out, v[0], v[1], v[2], 1.0f);
        if (mesh->flags & BCOLLMESHFLAG_ROTATED)
            bmQuatRotateVector(mesh->orientation, out);
    }
    if (mesh->flags & BCOLLMESHFLAG_MOVED)
        bmVectorAdd(out, mesh->position);
}

}   // namespace

int bcCollideMeshPoint(const _TBCollisionMesh* mesh, const _TBCollisionPoint* point, const float* motion,
                       const float* motion2, const float* reference, int flags, _TBCollision* records, int capacity)
{
    return bMeshFirstTest<bcCollidePointMesh>(mesh, point, motion, motion2, reference, flags, records, capacity);
}

int bcCollideMeshLine(const _TBCollisionMesh* mesh, const _TBCollisionLine* line, const float* motion,
                      const float* motion2, const float* reference, int flags, _TBCollision* records, int capacity)
{
    return bMeshFirstTest<bcCollideLineMesh>(mesh, line, motion, motion2, reference, flags, records, capacity);
}

int bcCollideMeshTriangle(const _TBCollisionMesh* mesh, const _TBCollisionTriangle* triangle, const float* motion,
                          const float* motion2, const float* reference, int flags, _TBCollision* records,
                          int capacity)
{
    // The normal flag is taken out because the one the test would give is not wanted; the caller's
    // request is met afterwards from the query triangle, whose normal is already in world space.
    const int count = bMeshFirstTest<bcCollideTriangleMesh>(mesh, triangle, motion, motion2, reference,
                                                            flags & ~BCOLLREQ_NORMAL, records, capacity);
    if (flags & BCOLLREQ_NORMAL)
        for (int i = 0; i < count; ++i)
            bmVectorCopy(records[i].normal, triangle->normal);
    return count;
}

int bcCollideMeshSphere(const _TBCollisionMesh* mesh, const _TBCollisionSphere* sphere, const float* motion,
                        const float* motion2, const float* reference, int flags, _TBCollision* records, int capacity)
{
    // A radius exactly equal to bcMinimumSize is still tested as a sphere.
    if (sphere->radius >= bcMinimumSize)
        return bMeshFirstTest<bcCollideSphereMesh>(mesh, sphere, motion, motion2, reference, flags, records, capacity);
    _TBCollisionPoint centre;
    // Only the centre is carried over. The reference point is passed on as it came, so a null one
    // still becomes the origin.
    bmVectorCopy(centre.position, sphere->centre);
    return bcCollideMeshPoint(mesh, &centre, motion, motion2, reference, flags, records, capacity);
}

int bcCollideMeshAABox(const _TBCollisionMesh* mesh, const _TBCollisionAABox* box, const float* motion,
                       const float* motion2, const float* reference, int flags, _TBCollision* records, int capacity)
{
    return bMeshFirstTest<bcCollideAABoxMesh>(mesh, box, motion, motion2, reference, flags, records, capacity);
}

int bcCollideMeshBox(const _TBCollisionMesh* mesh, const _TBCollisionBox* box, const float* motion,
                     const float* motion2, const float* reference, int flags, _TBCollision* records, int capacity)
{
    return bMeshFirstTest<bcCollideBoxMesh>(mesh, box, motion, motion2, reference, flags, records, capacity);
}

int bcCollideMeshAACylinder(const _TBCollisionMesh* mesh, const _TBCollisionAACylinder* cylinder,
                            const float* motion, const float* motion2, const float* reference, int flags,
                            _TBCollision* records, int capacity)
{
    return bMeshFirstTest<bcCollideAACylinderMesh>(mesh, cylinder, motion, motion2, reference, flags, records,
                                                   capacity);
}

int bcCollideMeshCylinder(const _TBCollisionMesh* mesh, const _TBCollisionCylinder* cylinder, const float* motion,
                          const float* motion2, const float* reference, int flags, _TBCollision* records,
                          int capacity)
{
    return bMeshFirstTest<bcCollideCylinderMesh>(mesh, cylinder, motion, motion2, reference, flags, records,
                                                 capacity);
}

int bcCollideMeshAACapsule(const _TBCollisionMesh* mesh, const _TBCollisionAACapsule* capsule, const float* motion,
                           const float* motion2, const float* reference, int flags, _TBCollision* records,
                           int capacity)
{
    return bMeshFirstTest<bcCollideAACapsuleMesh>(mesh, capsule, motion, motion2, reference, flags, records,
                                                  capacity);
}

int bcCollideMeshCapsule(const _TBCollisionMesh* mesh, const _TBCollisionCapsule* capsule, const float* motion,
                         const float* motion2, const float* reference, int flags, _TBCollision* records, int capacity)
{
    return bMeshFirstTest<bcCollideCapsuleMesh>(mesh, capsule, motion, motion2, reference, flags, records, capacity);
}

int bcCollideMeshPlane(const _TBCollisionMesh* mesh, const _TBCollisionPlane* plane, const float* motion,
                       const float* motion2, const float* reference, int flags, _TBCollision* records, int capacity)
{
    // Either motion makes the pair count as moving for the started-inside rule, but the search for
    // an impact further down handles the first motion only.
    const bool moving = motion || motion2;
    bClearInside(records);
    TBVector n = {plane->normal[0], plane->normal[1], plane->normal[2], 1.0f}, where, localMotion;
    bmVectorCopy(where, reference ? reference : kOrigin);
    float d = plane->distance;
    // Set only when there is a motion; each later use of localMotion is behind the same condition.
    if (motion)
        bmVectorSet(localMotion, motion[0], motion[1], motion[2], 1.0f);
    const bool placed = bPlaced(mesh);
    if (placed) {
        // The plane, the motion and the reference point in mesh space.
        const float(*inverse)[4] = mesh->inverseMatrix;
        TBVector onPlane;
        // Normal times distance is a point on the plane. That point goes through the whole inverse
        // and the normal through its 3x3 part, and their dot product is the new distance. For a
        // mesh moved to y = 5 and the plane y = 7, the point (0, 7, 0) becomes (0, 2, 0) and the
        // distance becomes 2.
        bmVectorCMul(onPlane, n, d);
        onPlane[3] = 1.0f;
        bmMatMultiplyVector(inverse, onPlane);
        bmMatMultiply33Vector(inverse, n);
        d = bmVectorDot(n, onPlane);
        if (motion)
            bmMatMultiply33Vector(inverse, localMotion);
        // The w is set to 1 so the translation applies, then the caller's own value is put back.
        const float w = where[3];
        where[3] = 1.0f;
        bmMatMultiplyVector(inverse, where);
        where[3] = w;
    }
    int count = 0, nearest = -1;
    float smallest = 0.0f;
    for (uint32_t v = 0; v < mesh->vertexCount && count < capacity; ++v) {
        const TBVector p = {mesh->vertices[v][0], mesh->vertices[v][1], mesh->vertices[v][2], 1.0f};
        // How far the vertex lies along the normal; at or below d it is on or behind the plane.
        const float s = bmVectorDot(p, n);
        if (s <= d) {
            // When the pair started inside and the flags ask to stop there, the first record alone
            // is the answer and the other vertices are not looked at.
            if (bStopsInside(records, moving, flags))
                return 1;
            _TBCollision& record = records[count];
            // Only the first record carries the started-inside mark, so later ones are cleared as
            // they are taken into use.
            if (count)
                record.startedInside = 0;
            // d - s is the depth behind the plane: with d = 2, a vertex at s = -1 is 3 deep.
            bRestRecord(&record, p, n, where, d - s, flags);
            bNameTriangleZero(&record.side[0], mesh, flags);
            ++count;
        } else if (!count && (nearest < 0 || s < smallest)) {
            // The nearest vertex in front of the plane matters only while nothing touches, so
            // tracking stops at the first contact.
            nearest = int(v);
            smallest = s;
        }
    }
    // With no vertex touching at the start, the nearest one is the first to arrive, since the
    // whole mesh shares a single motion. A mesh without vertices leaves nearest at -1 and gives no
    // record.
    if (!count && motion && !motion2 && nearest >= 0) {
        const TBVector p = {mesh->vertices[nearest][0], mesh->vertices[nearest][1], mesh->vertices[nearest][2], 1.0f};
        const float m = bmVectorDot(localMotion, n), gap = d - smallest;
        // Both numbers are measured along the normal and gap is negative here. With d = 0 and the
        // nearest vertex at 2, gap is -2: a motion of -1 falls short, while -4 arrives at t = 0.5.
        // Passing this check also means m is below zero, so the division is defined and t is at
        // most 1.
        if (m > gap)
            return 0;
        const float t = gap / m;
        TBVector point;
        bmVectorCMulAdd(point, localMotion, t, p);
        bMovingRecord(records, point, n, where, localMotion, t, flags);
        bNameTriangleZero(&records[0].side[0], mesh, flags);
        count = 1;
    }
    // Points, normals and positions were all worked out in mesh space, the reference point
    // included, so one pass takes them to world space.
    if (count && placed)
        bTranslateCollisionInfo(mesh->matrix, flags, records, 0, count);
    return count;
}

int bcCollideMeshMesh(const _TBCollisionMesh* mesh, const _TBCollisionMesh* other, const float* motion,
                      const float* motion2, const float* reference, int flags, _TBCollision* records, int capacity)
{
    const float* where = reference ? reference : kOrigin;
    // This choice comes before the checks on mesh kind, so two convex meshes are accepted whatever
    // their kinds.
    if ((mesh->flags & BCOLLMESHFLAG_CONVEX) && (other->flags & BCOLLMESHFLAG_CONVEX))
        return bcCollideMeshMeshConvex(mesh, other, motion, motion2, where, flags, records, capacity);
    if (mesh->kind != BCOLLMESH_GRID) {
        if (bVerbose(BDVERBOSEMODULE_COLLISION))
            bPrintError("bcCollideMeshMesh: Unsupported mesh1 type : %d\n", int(mesh->kind));
        return 0;
    }
    // Relies on the enum's order: BCOLLMESH_HIERARCHY has to stay the last of the kinds that can
    // be walked.
    if (other->kind > BCOLLMESH_HIERARCHY) {
        if (bVerbose(BDVERBOSEMODULE_COLLISION))
            bPrintError("bcCollideMeshMesh: Unsupported mesh2 type : %d\n", int(other->kind));
        return 0;
    }
    int count = 0;
    for (uint32_t i = 0; i < mesh->triangleCount && count < capacity; ++i) {
        _TBCollisionTriangle triangle;
        int userWord;
        // The triangle is fetched in world space, because the triangle test takes it from there
        // into the second mesh's space itself.
        bcCollisionMeshTriangleGetInfo(mesh, i, &triangle, &userWord, nullptr, BCOLLSPACE_WORLD);
        // Each call writes behind the records already held: with a capacity of 16 and 5 found, it
        // may add 11 more.
        const int found = bcCollideTriangleMesh(&triangle, other, motion, motion2, where, flags, records + count,
                                                capacity - count);
        for (int k = count; k < count + found; ++k) {
            // The triangle test knows nothing of the mesh its triangle came from, so the first
            // side is filled in here; the side naming the second mesh is left as it is.
            _TBCollisionSide& side = records[k].side[0];
            side.mesh = mesh;
            side.triangle = int32_t(i);
            if (flags & BCOLLREQ_USERWORD)
                side.userWord = uint32_t(userWord);
        }
        count += found;
    }
    // The triangle test leaves its records unsorted, so one sort over the whole set is enough.
    if ((flags & BCOLLREQ_DEPTH) && count > 1)
        bcOrderCollisions(records, count, 1);
    // Gathered over the whole set and after the sort, so the mark lands on the record returned
    // first. The call stands before the flag check so that it runs in either case.
    if (bGatherInside(records, count) && (flags & BCOLLREQ_STOPINSIDE))
        return 1;
    return count;
}

int bcCollideMeshMeshConvex(const _TBCollisionMesh* mesh, const _TBCollisionMesh* other, const float* motion,
                            const float* motion2, const float* reference, int flags, _TBCollision* records, int)
{
    bClearInside(records);
    TBVector axis;
    bmVectorSub(axis, other->position, mesh->position);
    // Meshes at the same position give no direction to start from, and a zero vector cannot be
    // normalised, so the x axis is used.
    if (bmVectorIsZero(axis))
        bmVectorSet(axis, 1.0f, 0.0f, 0.0f, 0.0f);
    else
        bmVectorNorm(axis, axis);
    // Each pass: the first mesh's furthest vertex along the axis and the
    // second's furthest against it; the axis then turns towards the line
    // between them. The same two vertices again, or ten passes, mean contact.
    TBVector onFirst, onSecond;
    float max1 = 0.0f, min2 = 0.0f;
    // No vertex has the index -2, so the first pass cannot pass for a repeat.
    int previous1 = -2, previous2 = -2;
    for (int pass = 1;; ++pass) {
        float min1, max2;
        const int s1 = bProjectMeshOntoVector(&min1, &max1, mesh, axis);
        TBVector against;
        bmVectorNegate(against, axis);
        // The furthest point along the reversed axis is the second mesh's nearest along the axis
        // itself, so its sign is turned back below. If that mesh spans 3 to 8 along the axis, the
        // reversed span is -8 to -3, max2 is -3 and min2 becomes 3.
        const int s2 = bProjectMeshOntoVector(&min2, &max2, other, against);
        min2 = -max2;
        bWorldVertex(onFirst, mesh, s1);
        bWorldVertex(onSecond, other, s2);
        if (s1 == previous1 && s2 == previous2)
            break;
        // A gap along any one axis proves the meshes apart: a first mesh ending at 2 and a second
        // starting at 3 do not meet. Equal values count as touching and go on.
        if (min2 > max1)
            return 0;
        // Leaving here, after the projections and vertices are renewed, keeps max1, min2 and both
        // points in step with the axis used for the record.
        if (pass == 10)
            break;
        TBVector towards;
        bmVectorSub(towards, onSecond, onFirst);
        bmVectorNorm(towards, towards);
        // The axis turns only part of the way in each pass and is then brought back to unit
        // length, so projections stay true distances. From (1, 0, 0) towards (0, 1, 0) it becomes
        // (0.7, 0.3, 0), then about (0.92, 0.39, 0).
        bmVectorCombine(axis, axis, 0.7f, towards, 0.3f);
        bmVectorNorm(axis, axis);
        previous1 = s1;
        previous2 = s2;
    }
    // The motions play no part in the search; they only decide whether an overlap counts as having
    // started inside.
    if (bStopsInside(records, motion || motion2, flags))
        return 1;
    TBVector point, normal;
    bmVectorCombine(point, onFirst, 0.5f, onSecond, 0.5f);
    // The axis started out pointing from the first mesh to the second, so its negative faces back
    // towards the first.
    bmVectorNegate(normal, axis);
    // The depth is the overlap along the final axis: a first mesh reaching 5 and a second starting
    // at 3 give 2.
    bRestRecord(records, point, normal, reference ? reference : kOrigin, max1 - min2, flags);
    bNameTriangleZero(&records[0].side[0], mesh, flags);
    bNameTriangleZero(&records[0].side[1], other, flags);
    return 1;
}
