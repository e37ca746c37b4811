// Collision-mesh files: the header, the arrays, grid cells, quantised trees
// and hierarchies of sub-meshes.
#include "cmes/cmes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#include "bCollision/bCollisionMeshWalk.h"
#include "bMaths/bMaths.h"
#include "common/bigEndianWriter.h"

namespace {

constexpr uint32_t CMES_HEADER = 484;
constexpr size_t CMES_INDICES = 65536;   // a 16-bit index names at most this many
constexpr int CMES_MAXCELLS = 1024;      // per axis

bool cmesFail(std::string* error, const std::string& what)
{
    *error = what;
    return false;
}

// A mesh ready to write: its kept triangles, their normals and its bounds.
struct CmesPrepared {
    CmesKind kind = CmesKind::Grid;
    const CmesMesh* source = nullptr;
    std::vector<CmesTriangle> triangles;
    std::vector<CmesVertex> normals;
    std::vector<uint16_t> normalOf;   // per kept triangle
    float min[3] = {0, 0, 0}, max[3] = {0, 0, 0};
    CmesMassProperties mass;
};

// Everything the header holds besides the resource record.
struct CmesHeader {
    int32_t cells[3] = {0, 0, 0};
    uint32_t flags = 0;
    float cellSize[3] = {0, 0, 0};
    uint32_t kind = 0;
    float min[3] = {0, 0, 0}, max[3] = {0, 0, 0};
    uint32_t vertices = 0, normals = 0, triangles = 0, structure = 0, next = 0, child = 0;
    uint32_t vertexCount = 0, triangleCount = 0;
    CmesMassProperties mass;
};

void cmesPutHeader(BigEndianWriter* file, uint32_t at, const CmesHeader& h, uint16_t group)
{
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
    for (int m = 0; m < 3; ++m)   // previous matrix, matrix, inverse
        for (int i = 0; i < 16; ++i)
            w.f32(i % 5 == 0 ? 1.0f : 0.0f);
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

bool cmesPrepare(const CmesMesh& mesh, CmesPrepared* out, std::string* error)
{
    out->source = &mesh;
    out->kind = mesh.kind;
    if (mesh.vertices.size() > CMES_INDICES)
        return cmesFail(error, "more than 65,536 vertices in one mesh");
    std::map<CmesVertex, uint16_t> normalIndex;
    bool first = true;
    for (const CmesTriangle& tri : mesh.triangles) {
        for (uint32_t v : tri.vertex)
            if (v >= mesh.vertices.size())
                return cmesFail(error, "a triangle names a vertex past the vertices");
        TBVector p[3];
        for (int k = 0; k < 3; ++k)
            bmVectorSet(p[k], mesh.vertices[tri.vertex[size_t(k)]][0], mesh.vertices[tri.vertex[size_t(k)]][1],
                        mesh.vertices[tri.vertex[size_t(k)]][2], 1.0f);
        TBVector e1, e2, n;
        bmVectorSub(e1, p[1], p[0]);
        bmVectorSub(e2, p[2], p[1]);
        bmVectorCross(n, e1, e2);
        if (bmVectorNorm(n, n) == 0.0f)
            continue;   // no area, no normal
        const CmesVertex normal = {n[0], n[1], n[2]};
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
    if (out->triangles.size() > CMES_INDICES)
        return cmesFail(error, "more than 65,536 triangles in one mesh");
    if (out->kind == CmesKind::Tree && out->triangles.size() < 2)
        out->kind = CmesKind::Grid;
    out->mass = cmesMassProperties(mesh.vertices, out->triangles);
    return true;
}

// The box of one kept triangle.
void cmesTriangleBox(const CmesPrepared& m, size_t t, float* lo, float* hi)
{
    for (int a = 0; a < 3; ++a) {
        lo[a] = hi[a] = m.source->vertices[m.triangles[t].vertex[0]][size_t(a)];
        for (int k = 1; k < 3; ++k) {
            const float v = m.source->vertices[m.triangles[t].vertex[size_t(k)]][size_t(a)];
            lo[a] = std::min(lo[a], v);
            hi[a] = std::max(hi[a], v);
        }
    }
}

// ------------------------------------------------------------------- grids
// Cell sizes and counts per axis: an axis without extent is one cell of size
// 0; the automatic size puts a few triangles in each cell.
void cmesGridSize(const CmesPrepared& m, CmesHeader* h)
{
    float size = m.source->cellSize;
    if (size <= 0.0f && !m.triangles.empty()) {
        double sum = 0;
        for (size_t t = 0; t < m.triangles.size(); ++t) {
            float lo[3], hi[3];
            cmesTriangleBox(m, t, lo, hi);
            sum += std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]});
        }
        size = float(2.0 * sum / double(m.triangles.size()));
        const float extent = std::max({m.max[0] - m.min[0], m.max[1] - m.min[1], m.max[2] - m.min[2]});
        size = std::max(size, extent / 64.0f);
        for (;;) {
            double cells = 1;
            for (int a = 0; a < 3; ++a)
                if (m.max[a] > m.min[a])
                    cells *= std::ceil((m.max[a] - m.min[a]) / size);
            if (cells <= 4.0 * double(m.triangles.size()) + 64 || !(size > 0.0f))
                break;
            size *= 1.25f;
        }
    }
    for (int a = 0; a < 3; ++a) {
        const float extent = m.max[a] - m.min[a];
        if (!(extent > 0.0f) || !(size > 0.0f)) {
            h->cells[a] = 1;
            h->cellSize[a] = 0.0f;
            continue;
        }
        const double count = std::ceil(double(extent) / double(size));
        h->cells[a] = int32_t(std::clamp(count, 1.0, double(CMES_MAXCELLS)));
        h->cellSize[a] = count > CMES_MAXCELLS ? extent / float(CMES_MAXCELLS) : size;
    }
}

// Cell i's span on an axis, as the reader computes it.
void cmesCellSpan(const CmesHeader& h, const CmesPrepared& m, int axis, int i, float* lo, float* hi)
{
    *lo = m.min[axis] + float(i) * h.cellSize[axis];
    *hi = i == h.cells[axis] - 1 ? m.max[axis] : m.min[axis] + float(i + 1) * h.cellSize[axis];
}

void cmesWriteGrid(BigEndianWriter* w, uint32_t at, const CmesPrepared& m, CmesHeader* h)
{
    cmesGridSize(m, h);
    const size_t cellCount = size_t(h->cells[0]) * size_t(h->cells[1]) * size_t(h->cells[2]);
    std::vector<std::vector<uint16_t>> lists(cellCount);
    for (size_t t = 0; t < m.triangles.size(); ++t) {
        float lo[3], hi[3];
        cmesTriangleBox(m, t, lo, hi);
        std::vector<int> touched[3];
        for (int a = 0; a < 3; ++a) {
            const int estimate = h->cellSize[a] > 0.0f ? int(std::floor((lo[a] - m.min[a]) / h->cellSize[a])) - 2 : 0;
            for (int i = std::max(estimate, 0); i < h->cells[a]; ++i) {
                float cellLo, cellHi;
                cmesCellSpan(*h, m, a, i, &cellLo, &cellHi);
                if (cellLo > hi[a])
                    break;
                if (cellHi >= lo[a])
                    touched[a].push_back(i);
            }
        }
        for (int i : touched[0])
            for (int j : touched[1])
                for (int k : touched[2])
                    lists[(size_t(i) * size_t(h->cells[1]) + size_t(j)) * size_t(h->cells[2]) + size_t(k)].push_back(
                        uint16_t(t));
    }
    h->structure = w->position();
    for (size_t c = 0; c < cellCount; ++c)
        for (int word = 0; word < 4; ++word)
            w->u32(0);
    for (size_t c = 0; c < cellCount; ++c) {
        if (lists[c].empty())
            continue;
        const uint16_t base = *std::min_element(lists[c].begin(), lists[c].end());
        const uint32_t cell = h->structure + uint32_t(c) * 16;
        w->patchU32(cell, uint32_t(lists[c].size()));
        w->patchU32(cell + 4, w->position() - at);
        w->patchU32(cell + 8, base);
        for (uint16_t t : lists[c])
            w->u16(uint16_t(t - base));
        w->align(4);
    }
}

// ------------------------------------------------------------------- trees
struct CmesTreeNode {
    uint8_t flags = 0;
    uint8_t plane[6] = {};
    uint16_t child[2] = {};
};

struct CmesTree {
    const CmesPrepared& mesh;
    std::vector<CmesTreeNode> nodes;   // record 0 is not a node
    std::string* error;

    // The largest q whose plane, by the reader's formula, stays outside the
    // child's exact bound.
    static uint8_t quantise(float parentLo, float parentHi, float bound, bool minimum)
    {
        const float extent = parentHi - parentLo;
        const auto plane = [&](int q) {
            return minimum ? parentLo + float(q) * extent / 255.0f : parentHi - float(q) * extent / 255.0f;
        };
        const auto fits = [&](int q) { return minimum ? plane(q) <= bound : plane(q) >= bound; };
        if (!(extent > 0.0f))
            return 0;
        const float gap = minimum ? bound - parentLo : parentHi - bound;
        int q = std::clamp(int(std::floor(gap * 255.0f / extent)), 0, 255);
        while (q > 0 && !fits(q))
            --q;
        while (q < 255 && fits(q + 1))
            ++q;
        return uint8_t(q);
    }

    void box(const std::vector<uint16_t>& set, float* lo, float* hi) const
    {
        for (size_t i = 0; i < set.size(); ++i) {
            float tlo[3], thi[3];
            cmesTriangleBox(mesh, set[i], tlo, thi);
            for (int a = 0; a < 3; ++a) {
                lo[a] = i ? std::min(lo[a], tlo[a]) : tlo[a];
                hi[a] = i ? std::max(hi[a], thi[a]) : thi[a];
            }
        }
    }

    // A node for a set of at least two triangles inside the reader's box of
    // it; returns its index, 0 after a failure.
    uint16_t build(std::vector<uint16_t> set, const float* parentLo, const float* parentHi, int depth)
    {
        if (depth >= BCOLLMESH_MAXDEPTH || nodes.size() >= CMES_INDICES) {
            *error = "the tree is too deep or too large for the reader";
            return 0;
        }
        const uint16_t index = uint16_t(nodes.size());
        nodes.emplace_back();
        // Split at the median centre along the longest axis of the centres.
        float clo[3] = {}, chi[3] = {};
        std::vector<float> centres(set.size() * 3);
        for (size_t i = 0; i < set.size(); ++i) {
            float tlo[3], thi[3];
            cmesTriangleBox(mesh, set[i], tlo, thi);
            for (int a = 0; a < 3; ++a) {
                centres[i * 3 + size_t(a)] = (tlo[a] + thi[a]) * 0.5f;
                clo[a] = i ? std::min(clo[a], centres[i * 3 + size_t(a)]) : centres[i * 3 + size_t(a)];
                chi[a] = i ? std::max(chi[a], centres[i * 3 + size_t(a)]) : centres[i * 3 + size_t(a)];
            }
        }
        int axis = 0;
        for (int a = 1; a < 3; ++a)
            if (chi[a] - clo[a] > chi[axis] - clo[axis])
                axis = a;
        std::vector<size_t> order(set.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::nth_element(order.begin(), order.begin() + long(order.size() / 2), order.end(), [&](size_t x, size_t y) {
            return centres[x * 3 + size_t(axis)] < centres[y * 3 + size_t(axis)];
        });
        std::vector<uint16_t> halves[2];
        for (size_t i = 0; i < order.size(); ++i)
            halves[i < order.size() / 2 ? 0 : 1].push_back(set[order[i]]);

        float lo[2][3], hi[2][3];
        box(halves[0], lo[0], hi[0]);
        box(halves[1], lo[1], hi[1]);
        CmesTreeNode node;
        for (int a = 0; a < 3; ++a) {
            const uint8_t minA = quantise(parentLo[a], parentHi[a], lo[0][a], true);
            const uint8_t minB = quantise(parentLo[a], parentHi[a], lo[1][a], true);
            const uint8_t maxA = quantise(parentLo[a], parentHi[a], hi[0][a], false);
            const uint8_t maxB = quantise(parentLo[a], parentHi[a], hi[1][a], false);
            node.plane[a] = std::max(minA, minB);
            node.plane[3 + a] = std::max(maxA, maxB);
            if (minA >= minB)
                node.flags |= uint8_t(BCOLLMESHNODE_MINX_A << (2 * a));
            if (maxA >= maxB)
                node.flags |= uint8_t(BCOLLMESHNODE_MAXX_A << (2 * a));
        }
        _TBCollisionMeshNode reader{node.flags, {}, {0, 0}};
        std::copy(node.plane, node.plane + 6, reader.plane);
        for (int c = 0; c < 2; ++c) {
            TBVector boxLo, boxHi;
            const TBVector pLo = {parentLo[0], parentLo[1], parentLo[2], 1.0f};
            const TBVector pHi = {parentHi[0], parentHi[1], parentHi[2], 1.0f};
            bMeshNodeChildBox(&reader, c, pLo, pHi, boxLo, boxHi);
            for (int a = 0; a < 3; ++a)
                if (boxLo[a] > lo[c][a] || boxHi[a] < hi[c][a]) {
                    *error = "a quantised child box does not hold its triangles";
                    return 0;
                }
            if (halves[c].size() == 1) {
                node.flags |= uint8_t(c ? BCOLLMESHNODE_LEAF_B : BCOLLMESHNODE_LEAF_A);
                node.child[c] = halves[c][0];
            } else if (!(node.child[c] = build(halves[c], boxLo, boxHi, depth + 1))) {
                return 0;
            }
        }
        nodes[index] = node;
        return index;
    }
};

bool cmesWriteTree(BigEndianWriter* w, const CmesPrepared& m, CmesHeader* h, std::string* error)
{
    CmesTree tree{m, std::vector<CmesTreeNode>(1), error};
    std::vector<uint16_t> all(m.triangles.size());
    for (size_t t = 0; t < all.size(); ++t)
        all[t] = uint16_t(t);
    if (!tree.build(all, m.min, m.max, 0))
        return false;
    h->structure = w->position();
    for (const CmesTreeNode& node : tree.nodes) {
        w->u8(node.flags);
        w->u8(0);
        for (uint8_t q : node.plane)
            w->u8(q);
        w->u16(node.child[0]);
        w->u16(node.child[1]);
    }
    return true;
}

// ------------------------------------------------------------------ records
// Writes one grid or tree record at the end of the file: the header space,
// then its arrays and structure.
bool cmesWriteRecord(BigEndianWriter* w, const CmesMesh& mesh, CmesHeader* h, std::string* error)
{
    CmesPrepared m;
    if (!cmesPrepare(mesh, &m, error))
        return false;
    const uint32_t at = w->position();
    w->bytes.resize(w->bytes.size() + CMES_HEADER);
    h->kind = m.kind == CmesKind::Tree ? 1 : 0;
    h->flags = mesh.convex ? 4 : 0;
    std::copy(m.min, m.min + 3, h->min);
    std::copy(m.max, m.max + 3, h->max);
    h->mass = m.mass;
    h->vertexCount = uint32_t(mesh.vertices.size());
    h->triangleCount = uint32_t(m.triangles.size());
    if (!mesh.vertices.empty()) {
        h->vertices = w->position();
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

bool cmesWriteHierarchy(BigEndianWriter* w, const CmesSource& source, CmesHeader* top, std::string* error)
{
    const std::vector<CmesSubMesh>& subs = source.subMeshes;
    std::vector<int> depth(subs.size());
    for (size_t i = 0; i < subs.size(); ++i) {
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
        std::vector<size_t> ring;
        for (size_t j = 0; j < subs.size(); ++j)
            if (subs[j].parent == subs[i].parent)
                ring.push_back(j);
        const size_t place = size_t(std::find(ring.begin(), ring.end(), i) - ring.begin());
        headers[i].next = at[ring[(place + 1) % ring.size()]];
        for (size_t j = i + 1; j < subs.size() && !headers[i].child; ++j)
            if (subs[j].parent == int(i))
                headers[i].child = at[j];
        cmesPutHeader(w, at[i], headers[i], 0);
    }
    top->kind = 2;
    top->structure = subs.empty() ? 0 : at[0];
    return true;
}

}   // namespace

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
