// Collision-mesh files: the header, the arrays and the records of a mesh or
// a hierarchy of sub-meshes; grids and trees are written by their own files.
#include "cmes/cmes.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "bCollision/bCollisionMesh.h"
#include "bMaths/bMaths.h"
#include "cmes/cmesInternal.h"

// Returns false so that a caller can set the reason and leave in one statement.
bool cmesFail(std::string* error, const std::string& what)
{
    *error = what;
    return false;
}

// The box of one kept triangle.
void cmesTriangleBox(const CmesPrepared& m, size_t t, float* lo, float* hi)
{
    // Starts from the first corner and widens by the other two, using exact vertex values with no
    // margin.
    for (int a = 0; a < 3; ++a) {
        lo[a] = hi[a] = m.source->vertices[m.triangles[t].vertex[0]][size_t(a)];
        for (int k = 1; k < 3; ++k) {
            const float v = m.source->vertices[m.triangles[t].vertex[size_t(k)]][size_t(a)];
            lo[a] = std::min(lo[a], v);
            hi[a] = std::max(hi[a], v);
        }
    }
}

namespace {

// Writes a record's 484 header bytes at `at`: an unplaced mesh's.
void cmesPutHeader(BigEndianWriter* file, uint32_t at, const CmesHeader& h, uint16_t group)
{
    // The header is built in a writer of its own and then copied over space reserved earlier,
    // since its offsets are known only after the arrays are written. The fields must add up to 484
    // bytes: 32 for the start, 64 for cells and box, 32 of offsets, 16 of counts, 64 of placement,
    // 192 of matrices, 64 of inertia and 20 at the end. A field added without changing CMES_HEADER
    // would push the tail out of the copy.
    BigEndianWriter w;
    w.u32(0);
    w.u16(group);
    w.align(32);
    for (int32_t n : h.cells)
        w.u32(uint32_t(n));
    w.u32(h.flags);
    for (float s : h.cellSize)
        w.f32(s);
    w.u32(h.kind);
    for (int a = 0; a < 3; ++a)
        w.f32(h.min[a]);
    w.f32(1.0f);
    for (int a = 0; a < 3; ++a)
        w.f32(h.max[a]);
    w.u32(0);   // the controlling actor
    for (uint32_t offset : {h.vertices, h.normals, h.triangles, h.structure, h.next, 0u, 0u, h.child})
        w.u32(offset);
    w.u32(h.vertexCount);
    w.u32(0);
    w.u32(h.triangleCount);
    w.u32(0);   // world copies
    // Position, orientation, linear and angular velocity of an unplaced mesh.
    const float unplaced[4][4] = {{0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 0}};
    for (const auto& v : unplaced)
        for (float f : v)
            w.f32(f);
    // In a 4x4 matrix of 16 entries, indices 0, 5, 10 and 15 are the diagonal, so all three are
    // identities.
    for (int m = 0; m < 3; ++m)   // previous matrix, matrix, inverse
        for (int i = 0; i < 16; ++i)
            w.f32(i % 5 == 0 ? 1.0f : 0.0f);
    // The 3x3 inertia is set into the corner of an identity 4x4 matrix; a mesh that is not closed
    // gets the plain identity.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            w.f32(r < 3 && c < 3 ? (h.mass.closed ? h.mass.inertia[size_t(r)][size_t(c)] : (r == c ? 1.0f : 0.0f))
                                 : (r == c ? 1.0f : 0.0f));
    w.f32(h.mass.volume);
    for (float c : h.mass.centre)
        w.f32(c);
    w.f32(1.0f);
    std::memcpy(&file->bytes.at(at), w.bytes.data(), CMES_HEADER);
}

// Turns a source mesh into what both writers use. Dropped triangles leave no trace: `triangles`
// and `normalOf` grow together and stay parallel, and the box covers kept triangles only, so an
// unused vertex does not widen it. `out` keeps a pointer to `mesh`, which must therefore outlive
// it.
bool cmesPrepare(const CmesMesh& mesh, CmesPrepared* out, std::string* error)
{
    out->source = &mesh;
    out->kind = mesh.kind;
    // Indices are stored in 16 bits, so 65,536 vertices, numbered 0 to 65,535, just fit.
    if (mesh.vertices.size() > CMES_INDICES)
        return cmesFail(error, "more than 65,536 vertices in one mesh");
    std::map<CmesVertex, uint16_t> normalIndex;
    bool first = true;
    for (const CmesTriangle& tri : mesh.triangles) {
        // All three indices are checked before any position is read through them.
        for (uint32_t v : tri.vertex)
            if (v >= mesh.vertices.size())
                return cmesFail(error, "a triangle names a vertex past the vertices");
        TBVector p[3];
        for (int k = 0; k < 3; ++k)
            bmVectorSet(p[k], mesh.vertices[tri.vertex[size_t(k)]][0], mesh.vertices[tri.vertex[size_t(k)]][1],
                        mesh.vertices[tri.vertex[size_t(k)]][2], 1.0f);
        // The normal follows the winding: corners (0,0,0), (1,0,0), (0,1,0) give edges (1,0,0) and
        // (-1,1,0), whose cross product is (0,0,1).
        TBVector e1, e2, n;
        bmVectorSub(e1, p[1], p[0]);
        bmVectorSub(e2, p[2], p[1]);
        bmVectorCross(n, e1, e2);
        if (bmVectorNorm(n, n) == 0.0f)
            continue;   // no area, no normal
        const CmesVertex normal = {n[0], n[1], n[2]};
        // Triangles with exactly equal normals share one entry. The map and `normals` grow in
        // step, so the map's size before the insertion is the new normal's index. With 65,536
        // normals present that cast would wrap to 0, but the check below fails before the index is
        // used.
        const auto found = normalIndex.emplace(normal, uint16_t(normalIndex.size()));
        if (found.second) {
            if (out->normals.size() == CMES_INDICES)
                return cmesFail(error, "more than 65,536 normals in one mesh");
            out->normals.push_back(normal);
        }
        out->normalOf.push_back(found.first->second);
        out->triangles.push_back(tri);
        for (const float* q : p) {
            for (int a = 0; a < 3; ++a) {
                out->min[a] = first ? q[a] : std::min(out->min[a], q[a]);
                out->max[a] = first ? q[a] : std::max(out->max[a], q[a]);
            }
            first = false;
        }
    }
    // Counted after the zero-area triangles are dropped, so a larger source can still fit.
    if (out->triangles.size() > CMES_INDICES)
        return cmesFail(error, "more than 65,536 triangles in one mesh");
    if (out->kind == CmesKind::Tree && out->triangles.size() < 2)
        out->kind = CmesKind::Grid;
    // Closedness and mass are judged on the kept triangles, the ones the file will hold.
    out->mass = cmesMassProperties(mesh.vertices, out->triangles);
    return true;
}

// ------------------------------------------------------------------ records
// Writes one grid or tree record at the end of the file: the header space,
// then its arrays and structure.
bool cmesWriteRecord(BigEndianWriter* w, const CmesMesh& mesh, CmesHeader* h, std::string* error)
{
    // Fills `h` but leaves the header's bytes blank: the caller writes them with cmesPutHeader
    // once the links between records are known.
    CmesPrepared m;
    if (!cmesPrepare(mesh, &m, error))
        return false;
    // Taken before the header space is added, so it is the record's start; the grid writer
    // measures its list offsets from it.
    const uint32_t at = w->position();
    w->bytes.resize(w->bytes.size() + CMES_HEADER);
    h->kind = m.kind == CmesKind::Tree ? 1 : 0;
    h->flags = mesh.convex ? 4 : 0;
    std::copy(m.min, m.min + 3, h->min);
    std::copy(m.max, m.max + 3, h->max);
    h->mass = m.mass;
    h->vertexCount = uint32_t(mesh.vertices.size());
    h->triangleCount = uint32_t(m.triangles.size());
    // Array offsets count from the start of the file, and an empty array leaves its offset
    // untouched.
    if (!mesh.vertices.empty()) {
        h->vertices = w->position();
        // Every source vertex is written, even one no triangle uses, so that the triangles'
        // indices need no renumbering.
        for (const CmesVertex& v : mesh.vertices)
            for (float f : v)
                w->f32(f);
    }
    if (!m.normals.empty()) {
        h->normals = w->position();
        for (const CmesVertex& n : m.normals)
            for (float f : n)
                w->f32(f);
    }
    if (!m.triangles.empty()) {
        h->triangles = w->position();
        for (size_t t = 0; t < m.triangles.size(); ++t) {
            // A triangle takes 16 bytes: three 16-bit vertex indices, the normal's index, the user
            // word, the material and three zero bytes. cmesPrepare has made sure that the indices
            // fit.
            for (uint32_t v : m.triangles[t].vertex)
                w->u16(uint16_t(v));
            w->u16(m.normalOf[t]);
            w->u32(m.triangles[t].userWord);
            w->u8(m.triangles[t].material);
            w->u8(0);
            w->u16(0);
        }
    }
    if (m.kind == CmesKind::Tree) {
        if (!cmesWriteTree(w, m, h, error))
            return false;
    } else {
        cmesWriteGrid(w, at, m, h);
    }
    w->align(4);
    return true;
}

// Works in two passes. The first writes each record and notes where it landed; the second fills in
// the links, which may point forward, and only then writes the headers.
bool cmesWriteHierarchy(BigEndianWriter* w, const CmesSource& source, CmesHeader* top, std::string* error)
{
    const std::vector<CmesSubMesh>& subs = source.subMeshes;
    std::vector<int> depth(subs.size());
    for (size_t i = 0; i < subs.size(); ++i) {
        // Requiring an earlier parent rules out cycles and means a parent's depth is already
        // known: parents -1, 0, 1 give depths 1, 2, 3.
        if (subs[i].parent >= int(i) || subs[i].parent < -1)
            return cmesFail(error, "a sub-mesh's parent is not an earlier sub-mesh");
        depth[i] = subs[i].parent < 0 ? 1 : depth[size_t(subs[i].parent)] + 1;
        if (depth[i] > BCOLLMESH_MAXDEPTH)
            return cmesFail(error, "sub-meshes nested deeper than the reader takes");
    }
    std::vector<uint32_t> at(subs.size());
    std::vector<CmesHeader> headers(subs.size());
    bool first = true;
    for (size_t i = 0; i < subs.size(); ++i) {
        at[i] = w->position();
        if (!cmesWriteRecord(w, subs[i].mesh, &headers[i], error))
            return false;
        for (int a = 0; a < 3; ++a) {
            top->min[a] = first ? headers[i].min[a] : std::min(top->min[a], headers[i].min[a]);
            top->max[a] = first ? headers[i].max[a] : std::max(top->max[a], headers[i].max[a]);
        }
        first = false;
    }
    // The rings: the sub-meshes of one parent, in order; the last leads back
    // to the first.
    for (size_t i = 0; i < subs.size(); ++i) {
        // With parents -1, 0, 0, -1 the rings are {0, 3} and {1, 2}, so 0 leads to 3, 3 to 0, 1 to
        // 2 and 2 to 1. A sub-mesh without siblings leads to itself.
        std::vector<size_t> ring;
        for (size_t j = 0; j < subs.size(); ++j)
            if (subs[j].parent == subs[i].parent)
                ring.push_back(j);
        const size_t place = size_t(std::find(ring.begin(), ring.end(), i) - ring.begin());
        headers[i].next = at[ring[(place + 1) % ring.size()]];
        // Children come after their parent, so the search starts at i + 1 and stops at the first
        // one. An offset of 0 can mean no child because the top header occupies the start of the
        // file.
        for (size_t j = i + 1; j < subs.size() && !headers[i].child; ++j)
            if (subs[j].parent == int(i))
                headers[i].child = at[j];
        // Sub-meshes get group 0; the source's group goes into the top header alone.
        cmesPutHeader(w, at[i], headers[i], 0);
    }
    top->kind = 2;
    // Sub-mesh 0 cannot have a parent, so this enters the ring of the roots.
    top->structure = subs.empty() ? 0 : at[0];
    return true;
}

}   // namespace

// The file's first 484 bytes are a header either way: a hierarchy reserves them here for its top
// node, while a single mesh's record reserves its own at offset 0. That header is filled in last,
// and `file` is set only on success.
bool cmesBuild(const CmesSource& source, std::vector<uint8_t>* file, std::string* error)
{
    BigEndianWriter w;
    CmesHeader top;
    if (source.hierarchy) {
        w.bytes.resize(CMES_HEADER);
        if (!cmesWriteHierarchy(&w, source, &top, error))
            return false;
    } else if (!cmesWriteRecord(&w, source.mesh, &top, error)) {
        return false;
    }
    cmesPutHeader(&w, 0, top, source.group);
    *file = std::move(w.bytes);
    return true;
}
