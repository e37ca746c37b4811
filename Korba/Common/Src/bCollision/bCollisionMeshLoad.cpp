// The collision-mesh loader: lists the records of a "CMES" file, checks each
// whole, then reads them into one native block (the mesh and its sub-meshes in
// walk order, then their arrays in host order) and lets the file go.
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "bCollision/bCollisionMesh.h"
#include "bKernel/bDataReader.h"
#include "bKernel/bDebug.h"
#include "bKernel/heap/bHeap.h"

namespace {

// Where the header's fields lie.
enum : uint32_t {
    BCMES_CELLS = 32,
    BCMES_FLAGS = 44,
    BCMES_CELLSIZE = 48,
    BCMES_KIND = 60,
    // Two rows of four floats, minimum then maximum; bReadRecord takes three of each, hence its
    // step of 16.
    BCMES_BOUNDS = 64,
    BCMES_VERTICES = 96,
    BCMES_NORMALS = 100,
    BCMES_TRIANGLES = 104,
    BCMES_STRUCTURE = 108,
    BCMES_NEXT = 112,
    BCMES_SECONDLINK = 116,
    BCMES_FURTHERLINK = 120,
    BCMES_CHILD = 124,
    BCMES_VERTEXCOUNT = 128,
    BCMES_TRIANGLECOUNT = 136,
    BCMES_COPYCOUNT = 140,
    // Start of an unbroken run of floats, whose order is set by the field list in bReadPlacement.
    BCMES_PLACEMENT = 144,
};
// Strides in the file, not sizes of the native structs; the converters step by these and write by
// sizeof.
constexpr uint32_t BCMES_VERTEX = 12, BCMES_TRIANGLE = 16, BCMES_CELL = 16, BCMES_NODE = 12;
// Node children are 16-bit numbers, so this many indices cover every node a tree can name; the
// bitmap for them takes 8192 bytes.
constexpr uint32_t BCMES_NODEINDICES = 65536;

// One mesh record of the file: numbers in host order, offsets still offsets,
// and what the checks found out about its arrays.
struct BMeshRecord {
    uint32_t at;   // where the record lies in the file
    int32_t cells[3];
    uint32_t flags;
    float cellSize[3];
    uint32_t kind;
    float bounds[2][3];
    uint32_t vertexOffset, normalOffset, triangleOffset, structureOffset;
    uint32_t nextOffset, secondOffset, furtherOffset, childOffset;
    uint32_t vertexCount, triangleCount, copyCount;
    uint32_t normalCount;   // highest normal index + 1
    uint64_t cellCount;     // cells of a grid whose three counts are positive
    uint64_t entryCount;    // cell-list entries of all its cells
    uint32_t nodeCount;     // highest tree node index + 1
};

// Has to start zeroed: bFail reads an empty text as "no fault yet", and bAddRecord starts from no
// records and capacity 0. All buffers but the block are temporary; the block becomes the finished
// mesh.
struct BMeshLoad {
    const uint8_t* data;
    uint32_t size;
    TBRefusal fault;        // the first damage found
    uint8_t* seen;          // one bit per byte of the file: the sub-mesh records met
    uint8_t* nodeSeen;      // one bit per tree node index of the record being checked
    BMeshRecord* records;   // the mesh, then its sub-meshes in walk order
    uint32_t count;
    uint32_t capacity;
    uint32_t* order;   // the sub-meshes' record indices by file offset
    uint8_t* block;    // the native block while it is filled
    // Bytes of the block already handed out by bTake, kept a multiple of 8.
    uint64_t used;
};

// Keeps the first damage found; false.
__attribute__((format(printf, 2, 3))) bool bFail(BMeshLoad* load, const char* format, ...)
{
    // The innermost check knows the damage best, so a later call cannot replace its text. The
    // constant false lets a check fail and report in one return statement.
    if (!load->fault.text[0]) {
        va_list args;
        va_start(args, format);
        std::vsnprintf(load->fault.text, sizeof load->fault.text, format, args);
        va_end(args);
    }
    return false;
}

// Index 13 is bit 5 of byte 1. There is no range check, so the caller must know that the index
// fits the bitmap.
bool bBit(const uint8_t* bits, uint64_t index) { return bits[index >> 3] & (1u << (index & 7)); }
void bSetBit(uint8_t* bits, uint64_t index) { bits[index >> 3] |= uint8_t(1u << (index & 7)); }

// Rounds up to a multiple of 8: 13 becomes 16, and 16 stays 16.
uint64_t bAlign8(uint64_t bytes) { return (bytes + 7) & ~uint64_t(7); }

void* bAllocate(uint64_t bytes)
{
    // The heap takes a 32-bit size. A larger request would be cut to a small one by the cast, so
    // it counts as a failed allocation instead.
    return bytes <= UINT32_MAX ? bkHeapAlloc(uint32_t(bytes), "File", 0, BHEAP_KIND_MALLOC | BMODULE_COLLISION)
                               : nullptr;
}

// Room for `count` items in the native block.
template <typename T> T* bTake(BMeshLoad* load, uint64_t count)
{
    // No check for room here: the block is large enough only while bNativeBytes counts the same
    // arrays with the same rounding.
    T* items = reinterpret_cast<T*>(load->block + load->used);
    load->used += bAlign8(count * sizeof(T));
    return items;
}

// The file stores its numbers high byte first: bytes 0, 0, 1, 2 give 258. Building the value from
// bytes works at any alignment and on any host. The caller must have checked the range.
uint32_t bWord(const BMeshLoad* load, uint64_t at)
{
    const uint8_t* p = load->data + at;
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

uint16_t bHalf(const BMeshLoad* load, uint64_t at) { return uint16_t(load->data[at] << 8 | load->data[at + 1]); }

float bFloat(const BMeshLoad* load, uint64_t at)
{
    const uint32_t bits = bWord(load, at);
    float value;
    // Copying the bits avoids reading an integer through a float pointer, which the language
    // leaves undefined.
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Offsets and counts from the file go through this test before anything is read there. The 64-bit
// parameters let callers add to an offset or count without wrapping.
bool bInside(const BMeshLoad* load, uint64_t offset, uint64_t count, uint64_t itemSize)
{
    return bDataRangeInside(load->size, offset, count, itemSize);
}

// The record at `at`; false when its header is not all in the file.
bool bReadRecord(const BMeshLoad* load, uint32_t at, BMeshRecord* r)
{
    // Covers the whole header, so bReadPlacement can later read the rest of it without another
    // test.
    if (!bInside(load, at, 1, BCOLLMESH_HEADER_SIZE))
        return false;
    *r = BMeshRecord{};
    r->at = at;
    for (int a = 0; a < 3; ++a) {
        r->cells[a] = int32_t(bWord(load, at + BCMES_CELLS + 4 * a));
        r->cellSize[a] = bFloat(load, at + BCMES_CELLSIZE + 4 * a);
        r->bounds[0][a] = bFloat(load, at + BCMES_BOUNDS + 4 * a);
        r->bounds[1][a] = bFloat(load, at + BCMES_BOUNDS + 16 + 4 * a);
    }
    r->flags = bWord(load, at + BCMES_FLAGS);
    r->kind = bWord(load, at + BCMES_KIND);
    r->vertexOffset = bWord(load, at + BCMES_VERTICES);
    r->normalOffset = bWord(load, at + BCMES_NORMALS);
    r->triangleOffset = bWord(load, at + BCMES_TRIANGLES);
    r->structureOffset = bWord(load, at + BCMES_STRUCTURE);
    r->nextOffset = bWord(load, at + BCMES_NEXT);
    r->secondOffset = bWord(load, at + BCMES_SECONDLINK);
    r->furtherOffset = bWord(load, at + BCMES_FURTHERLINK);
    r->childOffset = bWord(load, at + BCMES_CHILD);
    r->vertexCount = bWord(load, at + BCMES_VERTEXCOUNT);
    r->triangleCount = bWord(load, at + BCMES_TRIANGLECOUNT);
    r->copyCount = bWord(load, at + BCMES_COPYCOUNT);
    return true;
}

// ------------------------------------------------------------ the hierarchy
bool bAddRecord(BMeshLoad* load, const BMeshRecord& r)
{
    if (load->count == load->capacity) {
        // Room grows 16, 32, 64 and so on. Growing moves the array, so no pointer or reference
        // into records may be held across a call.
        const uint32_t capacity = load->capacity ? 2 * load->capacity : 16;
        auto* grown = static_cast<BMeshRecord*>(bAllocate(uint64_t(capacity) * sizeof(BMeshRecord)));
        if (!grown)
            return bFail(load, "out of memory");
        std::copy(load->records, load->records + load->count, grown);
        bkHeapFree(load->records);
        load->records = grown;
        load->capacity = capacity;
    }
    load->records[load->count++] = r;
    return true;
}

// Lists one ring of sub-meshes from `first`, each followed by its children.
bool bWalkRing(BMeshLoad* load, uint32_t first, int depth)
{
    // Each level of children is a recursive call, so this limit also bounds the stack used by a
    // damaged file.
    if (depth > BCOLLMESH_MAXDEPTH)
        return bFail(load, "sub-meshes nested too deep");
    uint32_t at = first;
    do {
        BMeshRecord r;
        if (!bReadRecord(load, at, &r))
            return bFail(load, "sub-mesh past the image (offset %u, file %u)", at, load->size);
        // Without this, a ring such as A, B, C, B would never come back to A and the loop would
        // not end. It also refuses a sub-mesh reached from two parents. The test must follow
        // bReadRecord, which proves that the offset lies within the bitmap.
        if (bBit(load->seen, at))
            return bFail(load, "sub-mesh ring repeats");
        bSetBit(load->seen, at);
        // A sub-mesh cannot be a hierarchy itself, so its structure offset means cells or nodes,
        // never another ring.
        if (r.kind != BCOLLMESH_GRID && r.kind != BCOLLMESH_TREE)
            return bFail(load, "sub-mesh of a kind other than grid or tree");
        // Added before its children are walked, so a parent comes before its children and the
        // first top-level sub-mesh is record 1, as bFixupHierarchyNode expects.
        if (!bAddRecord(load, r))
            return false;
        if (r.childOffset && !bWalkRing(load, r.childOffset, depth + 1))
            return false;
        // A ring ends by naming its first member again, so a lone sub-mesh names itself and zero
        // is damage.
        if (!r.nextOffset)
            return bFail(load, "sub-mesh ring does not close");
        at = r.nextOffset;
    } while (at != first);
    return true;
}

// The index of the sub-mesh record at a file offset, or 0 (the mesh itself,
// never a sub-mesh) when no sub-mesh lies there.
uint32_t bFindSubMesh(const BMeshLoad* load, uint32_t at)
{
    // The order array holds count - 1 sorted entries, as the mesh itself is left out. With
    // sub-meshes 1, 2 and 3 at offsets 3000, 1000 and 2000 it reads 2, 3, 1, and a search for 2000
    // gives 3.
    const uint32_t* begin = load->order;
    const uint32_t* end = begin + load->count - 1;
    const uint32_t* found = std::lower_bound(
        begin, end, at, [&](uint32_t index, uint32_t value) { return load->records[index].at < value; });
    return found != end && load->records[*found].at == at ? *found : 0;
}

// Every link of a sub-mesh names a sub-mesh; the first top-level sub-mesh's
// further link is the loader's to set.
bool bCheckLinks(BMeshLoad* load)
{
    // Ring and child offsets need no test here, because bWalkRing has already listed a record at
    // each of them.
    for (uint32_t i = 1; i < load->count; ++i) {
        const BMeshRecord& r = load->records[i];
        if ((r.secondOffset && !bFindSubMesh(load, r.secondOffset)) ||
            (i > 1 && r.furtherOffset && !bFindSubMesh(load, r.furtherOffset)))
            return bFail(load, "sub-mesh link names no sub-mesh");
    }
    return true;
}

// ------------------------------------------------------------ the records
bool bCheckTriangles(BMeshLoad* load, BMeshRecord* r)
{
    // With no vertices the offset is ignored, as bConvertPoints then reads nothing. Offset 0 is
    // the file's own header, so it means that the array is absent.
    if (r->vertexCount && (!r->vertexOffset || !bInside(load, r->vertexOffset, r->vertexCount, BCMES_VERTEX)))
        return bFail(load, "vertex array past the image (offset %u, %u vertices, file %u)", r->vertexOffset,
                     r->vertexCount, load->size);
    if (!r->triangleCount)
        return true;
    if (!r->triangleOffset || !bInside(load, r->triangleOffset, r->triangleCount, BCMES_TRIANGLE))
        return bFail(load, "triangle array past the image (offset %u, %u triangles, file %u)", r->triangleOffset,
                     r->triangleCount, load->size);
    for (uint32_t t = 0; t < r->triangleCount; ++t) {
        const uint64_t at = r->triangleOffset + uint64_t(t) * BCMES_TRIANGLE;
        for (int k = 0; k < 3; ++k)
            if (bHalf(load, at + 2 * k) >= r->vertexCount)
                return bFail(load, "vertex index past the vertex count");
        // The file gives no count of normals, so the highest index in use stands in for it:
        // indices 0, 4 and 2 make normalCount 5, and 60 bytes must lie in the file.
        const uint32_t normal = bHalf(load, at + 6);
        if (!r->normalOffset || !bInside(load, r->normalOffset, uint64_t(normal) + 1, BCMES_VERTEX))
            return bFail(load, "normal index past the image");
        r->normalCount = std::max(r->normalCount, normal + 1);
    }
    return true;
}

bool bCheckGrid(BMeshLoad* load, BMeshRecord* r)
{
    // Zero is allowed: bWalkCells treats such an axis as one layer and does not divide by it.
    for (float size : r->cellSize)
        if (!std::isfinite(size) || size < 0.0f)
            return bFail(load, "negative or non-finite cell size");
    // A grid without cells is accepted. Its cellCount stays 0, so bConvertGrid returns null and
    // bWalkCells finds nothing.
    if (r->cells[0] <= 0 || r->cells[1] <= 0 || r->cells[2] <= 0)
        return true;
    r->cellCount = uint64_t(r->cells[0]) * uint64_t(r->cells[1]) * uint64_t(r->cells[2]);
    if (!r->structureOffset || !bInside(load, r->structureOffset, r->cellCount, BCMES_CELL))
        return bFail(load, "cell array past the image (offset %u, %llu cells, file %u)", r->structureOffset,
                     static_cast<unsigned long long>(r->cellCount), load->size);
    for (uint64_t c = 0; c < r->cellCount; ++c) {
        const uint64_t at = r->structureOffset + c * BCMES_CELL;
        // The count is signed, and zero or less marks an empty cell whose list offset is not
        // looked at.
        const int32_t count = int32_t(bWord(load, at));
        if (count <= 0)
            continue;
        const uint32_t list = bWord(load, at + 4);
        const uint16_t base = bHalf(load, at + 10);
        // List offsets count from the start of the record, not of the file: a list at 600 in a
        // record at 1000 starts at byte 1600.
        if (!list || !bInside(load, uint64_t(r->at) + list, uint64_t(count), 2))
            return bFail(load, "cell list past the image");
        // An entry is relative to the cell's base, and the sum is cut to 16 bits before the test:
        // base 65530 plus entry 10 names triangle 4.
        for (int32_t e = 0; e < count; ++e)
            if (uint16_t(base + bHalf(load, uint64_t(r->at) + list + 2 * uint64_t(e))) >= r->triangleCount)
                return bFail(load, "cell triangle past the triangle count");
        // Lists that overlap in the file are counted once for each cell, because bConvertGrid
        // copies them once for each cell.
        r->entryCount += uint64_t(count);
    }
    return true;
}

// Checks one node and, by recursion, everything below it, while finding how many nodes must be
// converted.
bool bCheckNode(BMeshLoad* load, BMeshRecord* r, uint32_t index, int depth)
{
    if (depth >= BCOLLMESH_MAXDEPTH)
        return bFail(load, "tree deeper than a node list can count");
    if (!bInside(load, r->structureOffset, uint64_t(index) + 1, BCMES_NODE))
        return bFail(load, "tree node past the image");
    // Each node may have one parent only. This stops loops, and it stops shared branches from
    // being walked again and again.
    if (bBit(load->nodeSeen, index))
        return bFail(load, "tree node reached twice");
    bSetBit(load->nodeSeen, index);
    // Nodes are copied from index 0 up to the highest one reached, so gaps between used indices
    // are counted too. The range test above covers the same stretch.
    r->nodeCount = std::max(r->nodeCount, index + 1);
    const uint64_t at = r->structureOffset + uint64_t(index) * BCMES_NODE;
    const uint8_t flags = load->data[at];
    for (int c = 0; c < 2; ++c) {
        const uint16_t child = bHalf(load, at + 8 + 2 * c);
        // Each child has its own leaf flag, so one node can hold a triangle index on one side and
        // a node index on the other.
        if (flags & (c ? BCOLLMESHNODE_LEAF_B : BCOLLMESHNODE_LEAF_A)) {
            if (child >= r->triangleCount)
                return bFail(load, "tree leaf past the triangle count");
        } else if (!bCheckNode(load, r, child, depth + 1)) {
            return false;
        }
    }
    return true;
}

bool bCheckTree(BMeshLoad* load, BMeshRecord* r)
{
    if (!r->structureOffset)
        return bFail(load, "tree without nodes");
    // The bitmap is shared by all records, and marks left by an earlier tree would make this one
    // look as if it repeats nodes.
    std::memset(load->nodeSeen, 0, BCMES_NODEINDICES / 8);
    // The root is node 1, not node 0.
    return bCheckNode(load, r, 1, 0);
}

// The record's arrays and structure; records the counts they need.
bool bCheckRecord(BMeshLoad* load, BMeshRecord* r)
{
    // Done first, so that a grid entry or tree leaf below the triangle count names a triangle
    // already known to lie in the file.
    if (!bCheckTriangles(load, r))
        return false;
    if (r->kind == BCOLLMESH_GRID)
        return bCheckGrid(load, r);
    if (r->kind == BCOLLMESH_TREE)
        return bCheckTree(load, r);
    // Only the mesh itself can get here, as bWalkRing admits nothing but grids and trees below it.
    return true;
}

// The native bytes of a checked record and its arrays, each 8-aligned.
uint64_t bNativeBytes(const BMeshRecord& r)
{
    // Each term must match a bTake made during conversion. An array added there but not here would
    // run past the end of the block.
    uint64_t bytes = sizeof(_TBCollisionMesh) + bAlign8(uint64_t(r.vertexCount) * sizeof(float[3])) +
                     bAlign8(uint64_t(r.normalCount) * sizeof(float[3])) +
                     bAlign8(uint64_t(r.triangleCount) * sizeof(_TBCollisionMeshTri));
    if (r.kind == BCOLLMESH_GRID)
        bytes += bAlign8(r.cellCount * sizeof(_TBCollisionMeshCell)) + bAlign8(r.entryCount * sizeof(uint16_t));
    else if (r.kind == BCOLLMESH_TREE)
        bytes += bAlign8(uint64_t(r.nodeCount) * sizeof(_TBCollisionMeshNode));
    return bytes;
}

// ------------------------------------------------------------- conversion
void bReadPlacement(const BMeshLoad* load, uint32_t at, _TBCollisionMesh* mesh)
{
    // Listed in file order, since the read position simply runs on from field to field. Swapping
    // two entries would load the wrong values without any error.
    float* fields[] = {mesh->position,
                       mesh->orientation,
                       mesh->linearVelocity,
                       mesh->angularVelocity,
                       &mesh->previousMatrix[0][0],
                       &mesh->matrix[0][0],
                       &mesh->inverseMatrix[0][0],
                       &mesh->inertia[0][0],
                       &mesh->volume,
                       mesh->centreOfMass};
    // One count for each entry of fields. They add up to 85 floats, or 340 bytes, so the run goes
    // from byte 144 to byte 484 of the record.
    const int counts[] = {4, 4, 4, 4, 16, 16, 16, 16, 1, 4};
    uint64_t from = uint64_t(at) + BCMES_PLACEMENT;
    for (size_t f = 0; f < std::size(fields); ++f)
        for (int i = 0; i < counts[f]; ++i, from += 4)
            fields[f][i] = bFloat(load, from);
}

// Serves vertices and normals alike. An empty array takes no room and becomes a null pointer.
const float (*bConvertPoints(BMeshLoad* load, uint32_t offset, uint32_t count))[3]
{
    if (!count)
        return nullptr;
    auto* points = bTake<float[3]>(load, count);
    for (uint64_t i = 0; i < count; ++i)
        for (int k = 0; k < 3; ++k)
            points[i][k] = bFloat(load, offset + i * BCMES_VERTEX + 4 * uint64_t(k));
    return points;
}

// Reads the first 13 bytes of each 16-byte triangle; the last three are skipped.
const _TBCollisionMeshTri* bConvertTriangles(BMeshLoad* load, const BMeshRecord& r)
{
    if (!r.triangleCount)
        return nullptr;
    auto* triangles = bTake<_TBCollisionMeshTri>(load, r.triangleCount);
    for (uint64_t t = 0; t < r.triangleCount; ++t) {
        const uint64_t at = r.triangleOffset + t * BCMES_TRIANGLE;
        _TBCollisionMeshTri& tri = triangles[t];
        for (int k = 0; k < 3; ++k)
            tri.vertex[k] = bHalf(load, at + 2 * uint64_t(k));
        tri.normal = bHalf(load, at + 6);
        tri.userWord = bWord(load, at + 8);
        tri.material = load->data[at + 12];
    }
    return triangles;
}

const _TBCollisionMeshCell* bConvertGrid(BMeshLoad* load, const BMeshRecord& r)
{
    if (!r.cellCount)
        return nullptr;
    auto* cells = bTake<_TBCollisionMeshCell>(load, r.cellCount);
    // One pool holds the lists of all cells, and the write pointer runs on from cell to cell.
    // Counts of 3, 0 and 2 give lists at 0 and 3 of the pool, and null for the empty cell between
    // them.
    auto* entries = bTake<uint16_t>(load, r.entryCount);
    for (uint64_t c = 0; c < r.cellCount; ++c) {
        const uint64_t at = r.structureOffset + c * BCMES_CELL;
        _TBCollisionMeshCell& cell = cells[c];
        cell.count = int32_t(bWord(load, at));
        // The base is kept beside the entries and not added to them, so whoever reads a cell must
        // add it.
        cell.base = bHalf(load, at + 10);
        cell.entries = nullptr;
        if (cell.count <= 0)
            continue;
        const uint64_t list = uint64_t(r.at) + bWord(load, at + 4);
        cell.entries = entries;
        for (int32_t e = 0; e < cell.count; ++e)
            *entries++ = bHalf(load, list + 2 * uint64_t(e));
    }
    return cells;
}

// Nodes keep their file indices, so the child numbers stay valid without translation and the root
// is still node 1.
const _TBCollisionMeshNode* bConvertTree(BMeshLoad* load, const BMeshRecord& r)
{
    auto* nodes = bTake<_TBCollisionMeshNode>(load, r.nodeCount);
    for (uint64_t n = 0; n < r.nodeCount; ++n) {
        const uint64_t at = r.structureOffset + n * BCMES_NODE;
        nodes[n].flags = load->data[at];
        for (int q = 0; q < 6; ++q)
            nodes[n].plane[q] = load->data[at + 2 + uint64_t(q)];
        nodes[n].child[0] = bHalf(load, at + 8);
        nodes[n].child[1] = bHalf(load, at + 10);
    }
    return nodes;
}

// Fills a native record from a checked one, links aside.
void bConvertRecord(BMeshLoad* load, const BMeshRecord& r, _TBCollisionMesh* mesh)
{
    *mesh = _TBCollisionMesh{};
    for (int a = 0; a < 3; ++a) {
        mesh->cells[a] = r.cells[a];
        mesh->cellSize[a] = r.cellSize[a];
        mesh->boundsMin[a] = r.bounds[0][a];
        mesh->boundsMax[a] = r.bounds[1][a];
    }
    // The fourth component does not come from the file; it is set to 1 as for a point.
    mesh->boundsMin[3] = mesh->boundsMax[3] = 1.0f;
    mesh->flags = r.flags;
    mesh->kind = r.kind;
    mesh->vertexCount = r.vertexCount;
    mesh->triangleCount = r.triangleCount;
    mesh->copyCount = r.copyCount;
    mesh->vertices = bConvertPoints(load, r.vertexOffset, r.vertexCount);
    mesh->normals = bConvertPoints(load, r.normalOffset, r.normalCount);
    mesh->triangles = bConvertTriangles(load, r);
    if (r.kind == BCOLLMESH_GRID)
        mesh->cellArray = bConvertGrid(load, r);
    else if (r.kind == BCOLLMESH_TREE)
        mesh->nodes = bConvertTree(load, r);
    bReadPlacement(load, r.at, mesh);
}

// Links the sub-meshes: every ring, child and further link offset becomes the
// native record of the sub-mesh there. The first top-level sub-mesh's further
// link names the mesh itself.
void bFixupHierarchyNode(BMeshLoad* load, _TBCollisionMesh* meshes)
{
    // Offset 0 means no link and becomes null. Other offsets were shown by the walk or by
    // bCheckLinks to name a sub-mesh, save the further link of the first one, which is overwritten
    // below.
    const auto link = [&](uint32_t at) { return at ? &meshes[bFindSubMesh(load, at)] : nullptr; };
    for (uint32_t i = 1; i < load->count; ++i) {
        const BMeshRecord& r = load->records[i];
        meshes[i].next = link(r.nextOffset);
        meshes[i].secondLink = link(r.secondOffset);
        meshes[i].furtherLink = link(r.furtherOffset);
        meshes[i].firstChild = link(r.childOffset);
    }
    meshes[0].firstSubMesh = &meshes[1];
    // Has to follow the loop, which stores whatever the file holds in this link.
    meshes[1].furtherLink = &meshes[0];
}

_TBCollisionMesh* bConvert(BMeshLoad* load)
{
    // All sizes are added up before the one allocation, so a single free later releases the mesh,
    // its sub-meshes and their arrays.
    uint64_t bytes = 0;
    for (uint32_t i = 0; i < load->count; ++i)
        bytes += bNativeBytes(load->records[i]);
    load->block = static_cast<uint8_t*>(bAllocate(bytes));
    if (!load->block) {
        bFail(load, "out of memory");
        return nullptr;
    }
    // Taken first, so the mesh lies at the very start of the block, which is the address that must
    // be given back to the heap.
    auto* meshes = bTake<_TBCollisionMesh>(load, load->count);
    for (uint32_t i = 0; i < load->count; ++i)
        bConvertRecord(load, load->records[i], &meshes[i]);
    // Set after the conversion, because bConvertRecord begins by clearing the whole record.
    meshes[0].info.group = bResourceFileGroup(load->data, load->size);
    // A mesh without sub-meshes has no meshes[1] to link.
    if (load->count > 1)
        bFixupHierarchyNode(load, meshes);
    return meshes;
}

// The steps build on each other: the walk lists the records, the checks find the counts that size
// the block, the sorted order makes links searchable, and only then is anything converted.
_TBCollisionMesh* bBuild(BMeshLoad* load)
{
    BMeshRecord top;
    if (!bReadRecord(load, 0, &top)) {
        bFail(load, "shorter than its header (%u bytes, %u needed)", load->size, unsigned(BCOLLMESH_HEADER_SIZE));
        return nullptr;
    }
    if (!bAddRecord(load, top))
        return nullptr;
    // For a hierarchy the structure offset names its first sub-mesh. Without one the mesh still
    // loads, and bTraverseCollisionHierarchy returns 0 for it.
    if (top.kind == BCOLLMESH_HIERARCHY && top.structureOffset && !bWalkRing(load, top.structureOffset, 1))
        return nullptr;
    for (uint32_t i = 0; i < load->count; ++i)
        if (!bCheckRecord(load, &load->records[i]))
            return nullptr;
    // One entry more than the sub-meshes need, so the request is not empty for a mesh that stands
    // alone.
    load->order = static_cast<uint32_t*>(bAllocate(uint64_t(load->count) * sizeof(uint32_t)));
    if (!load->order) {
        bFail(load, "out of memory");
        return nullptr;
    }
    for (uint32_t i = 1; i < load->count; ++i)
        load->order[i - 1] = i;
    // bFindSubMesh does a binary search, so this must come before both bCheckLinks and bConvert.
    std::sort(load->order, load->order + load->count - 1,
              [&](uint32_t a, uint32_t b) { return load->records[a].at < load->records[b].at; });
    return bCheckLinks(load) ? bConvert(load) : nullptr;
}

}   // namespace

// The caller keeps the data and owns the returned mesh. On failure the result is null, and the
// reason goes to why if given; otherwise it is printed when the collision module is verbose.
_TBCollisionMesh* bBuildCollisionMesh(const uint8_t* data, uint32_t size, uint32_t crc, TBRefusal* why)
{
    BMeshLoad load{};
    load.data = data;
    load.size = size;
    // One bit for each byte, with a spare byte for the remainder: 1000 bytes of file take 126. An
    // empty file still gets a bitmap.
    load.seen = static_cast<uint8_t*>(bAllocate(uint64_t(size) / 8 + 1));
    load.nodeSeen = static_cast<uint8_t*>(bAllocate(BCMES_NODEINDICES / 8));
    _TBCollisionMesh* mesh = nullptr;
    if (load.seen && load.nodeSeen) {
        std::memset(load.seen, 0, size / 8 + 1);
        mesh = bBuild(&load);
    } else {
        bFail(&load, "out of memory");
    }
    // Runs after success and failure alike. The block is not in this list: it is the mesh itself,
    // and nothing can fail once it has been allocated.
    bkHeapFree(load.order);
    bkHeapFree(load.records);
    bkHeapFree(load.nodeSeen);
    bkHeapFree(load.seen);
    if (!mesh && why)
        *why = load.fault;
    else if (!mesh && bVerbose(BDVERBOSEMODULE_COLLISION))
        bPrintError("bLoadCollisionMeshByCRC: Collision mesh 0x%08x is damaged: %s\n", crc, load.fault.text);
    return mesh;
}

_TBResourceInfo* bLoadCollisionMeshByCRC(_TBPackageIndex* package, uint32_t crc)
{
    int size = 0;
    auto* data = static_cast<uint8_t*>(bkLoadFileByCRC(package, crc, nullptr, &size, nullptr, 0));
    if (!data)
        return nullptr;
    TBRefusal why{};
    _TBCollisionMesh* mesh = bBuildCollisionMesh(data, uint32_t(size), crc, &why);
    if (!mesh)
        bRefuseEntry(BDVERBOSEMODULE_COLLISION, "bLoadCollisionMeshByCRC", package, crc, "%s", why.text);
    // Comes after the conversion, which copied the arrays out of the file, and is reached for a
    // refused mesh too. Data from a package with the memory flag is not freed here.
    if (!(package->packageId & BPACKAGEID_MEMORY))
        bkHeapFree(data);
    // Null is tested first, as the address of a member of a null mesh would not be a valid result.
    return mesh ? &mesh->info : nullptr;
}

// Frees the whole block through its info, which works only while info lies at the start of the
// mesh. Sub-meshes share that block and must not be freed on their own.
void bDeleteCollisionMesh(_TBResourceInfo* mesh) { bkHeapFree(mesh); }
