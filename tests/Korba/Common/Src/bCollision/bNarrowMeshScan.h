// The plain reference of the primitive-versus-mesh tests: a scan of every
// triangle of a mesh (every sub-mesh of a hierarchy, through its world
// matrix) in world space, each through the primitive's triangle test, and the
// comparison of a mesh test's records with what the scan finds.
#pragma once
#include <vector>

#include "bNarrowTestSupport.h"

namespace narrow {

struct SubMeshPlace {
    const _TBCollisionMesh* subMesh;
    TBMatrix matrix;
};

inline int RecordPlace(const float (*matrix)[4], _TBCollisionMesh* subMesh, _TBActorNodeInstance*, void* context)
{
    SubMeshPlace place{subMesh, {}};
    std::memcpy(place.matrix, matrix, sizeof(TBMatrix));
    static_cast<std::vector<SubMeshPlace>*>(context)->push_back(place);
    return 0;
}

// Each triangle of the mesh in world space through the triangle test of the
// primitive's kind; the records name the (sub-)mesh and the triangle.
inline std::vector<_TBCollision> ScanMesh(EBBodyType kind, const void* primitive, const _TBCollisionMesh* mesh,
                                          const float* motion, int flags)
{
    std::vector<SubMeshPlace> places;
    if (mesh->kind == BCOLLMESH_HIERARCHY)
        bTraverseCollisionHierarchy(mesh, mesh->actorInstance, RecordPlace, &places);
    else
        places.push_back({mesh, {}});
    const TBCollisionFunc test = bColPrimTriFuncList[size_t(bUniqueCollisionTypes[kind])];
    std::vector<_TBCollision> found;
    for (const SubMeshPlace& place : places) {
        const _TBCollisionMesh* sub = place.subMesh;
        for (unsigned t = 0; t < sub->triangleCount; ++t) {
            _TBCollisionTriangle triangle;
            int material;
            const bool hierarchy = mesh->kind == BCOLLMESH_HIERARCHY;
            bcCollisionMeshTriangleGetInfo(sub, t, &triangle, nullptr, &material,
                                           hierarchy ? BCOLLSPACE_MESH : BCOLLSPACE_WORLD);
            if (hierarchy) {
                bmMatMultiplyVector(place.matrix, triangle.vertex, 3);
                bmMatMultiply33Vector(place.matrix, triangle.normal);
            }
            _TBCollision records[8]{};
            const int n = test(primitive, &triangle, motion, nullptr, nullptr,
                               (flags & ~BCOLLREQ_MATERIALMASK) | material, records, 8);
            for (int i = 0; i < n; ++i) {
                records[i].side[1] = {sub, int32_t(t), 0};
                found.push_back(records[i]);
            }
        }
    }
    return found;
}

// The same normal, and unless only the normal counts, the same point.
// A primitive of any kind the mesh tests take, made about points that
// `near(float* out)` gives (world space, near the mesh's triangles).
struct MeshQuery {
    EBBodyType kind;
    union {
        _TBCollisionPoint point;
        _TBCollisionLine line;
        _TBCollisionTriangle triangle;
        _TBCollisionSphere sphere;
        _TBCollisionAABox aaBox;
        _TBCollisionBox box;
        _TBCollisionAACapsule aaCapsule;
        _TBCollisionCapsule capsule;
        _TBCollisionAACylinder aaCylinder;
        _TBCollisionCylinder cylinder;
    };
};

template <typename Near> MeshQuery MakeMeshQuery(Random& random, EBBodyType kind, float size, Near near)
{
    MeshQuery q;
    std::memset(&q, 0, sizeof q);
    q.kind = kind;
    switch (kind) {
    case BBODYTYPE_POINT:
        near(q.point.position);
        break;
    case BBODYTYPE_LINE:
        near(q.line.start);
        near(q.line.end);
        break;
    case BBODYTYPE_TRIANGLE:
        near(q.triangle.vertex[0]);
        for (int i = 1; i < 3; ++i) {
            const auto d = random.Vector(-1.5f * size, 1.5f * size);
            bmVectorSet(q.triangle.vertex[i], q.triangle.vertex[0][0] + d[0], q.triangle.vertex[0][1] + d[1],
                        q.triangle.vertex[0][2] + d[2], 1);
        }
        bcCalculateTriangleNormal(&q.triangle);
        break;
    case BBODYTYPE_SPHERE:
        near(q.sphere.centre);
        q.sphere.radius = random.Uniform(0.1f, size);
        break;
    case BBODYTYPE_AABOX: {
        TBVector c;
        near(c);
        const auto h = random.Vector(0.1f, size);
        for (int a = 0; a < 3; ++a) {
            q.aaBox.min[a] = c[a] - h[a];
            q.aaBox.max[a] = c[a] + h[a];
        }
        q.aaBox.min[3] = q.aaBox.max[3] = 1;
        break;
    }
    case BBODYTYPE_BOX: {
        near(q.box.centre);
        random.Quaternion(q.box.orientation);
        const auto h = random.Vector(0.1f, size);
        bmVectorSet(q.box.halfExtents, h[0], h[1], h[2], 0);
        break;
    }
    case BBODYTYPE_AACAPSULE:
    case BBODYTYPE_AACYLINDER:   // the two share a layout
        near(q.aaCapsule.base);
        q.aaCapsule.radius = random.Uniform(0.1f, 0.8f * size);
        q.aaCapsule.length = random.Uniform(0.1f, 2 * size);
        break;
    case BBODYTYPE_CAPSULE:
    case BBODYTYPE_CYLINDER:
        near(q.capsule.base);
        random.Quaternion(q.capsule.orientation);
        q.capsule.radius = random.Uniform(0.1f, 0.8f * size);
        q.capsule.length = random.Uniform(0.1f, 2 * size);
        break;
    default:
        ADD_FAILURE() << "no query of kind " << kind;
    }
    return q;
}

inline bool SameContact(const _TBCollision& a, const _TBCollision& b, float tolerance, bool withPoint)
{
    for (int k = 0; k < 3; ++k)
        if ((withPoint && std::fabs(a.point[k] - b.point[k]) > tolerance) ||
            std::fabs(a.normal[k] - b.normal[k]) > tolerance)
            return false;
    return true;
}

// The mesh test hits exactly when the scan does; each of its records is one
// the scan found on the same triangle, and each the scan found on a triangle
// the mesh test names no record of repeats one it kept (contact and normal
// within 0.1 on each axis of the mesh's space, so within 0.1 sqrt 3 on each
// axis of the world's). Without exact points only normals, times and depths
// are compared: a separating-axis test's contact depends on which of two
// equally deep axes rounding lets win, in the mesh's space or the world's.
inline void ExpectAsScanned(const Result& r, const std::vector<_TBCollision>& scan, float tolerance,
                            bool exactPoints)
{
    ASSERT_EQ(r.count > 0, !scan.empty());
    for (int i = 0; i < r.count; ++i) {
        const _TBCollision& record = r[i];
        bool found = false;
        for (const _TBCollision& s : scan)
            found = found || (s.side[1].mesh == record.side[1].mesh && s.side[1].triangle == record.side[1].triangle &&
                              SameContact(s, record, tolerance, exactPoints) &&
                              std::fabs(s.time - record.time) <= tolerance &&
                              std::fabs(s.depth - record.depth) <= tolerance);
        EXPECT_TRUE(found) << "record " << i << " on triangle " << record.side[1].triangle
                           << " is none the scan found there: point " << record.point[0] << " " << record.point[1]
                           << " " << record.point[2] << " time " << record.time << " depth " << record.depth;
    }
    for (const _TBCollision& s : scan) {
        bool kept = false;
        for (int i = 0; i < r.count && !kept; ++i)
            kept = (r[i].side[1].mesh == s.side[1].mesh && r[i].side[1].triangle == s.side[1].triangle) ||
                   SameContact(r[i], s, 0.17321f + tolerance, exactPoints);
        EXPECT_TRUE(kept) << "triangle " << s.side[1].triangle << " hit by the scan is missing";
    }
}

// Times ascending (flag 1), or depths descending (flag 16).
inline void ExpectInOrder(const Result& r, bool byTime)
{
    for (int i = 1; i < r.count; ++i) {
        if (byTime)
            EXPECT_LE(r[i - 1].time, r[i].time);
        else
            EXPECT_GE(r[i - 1].depth, r[i].depth);
    }
}

}   // namespace narrow
