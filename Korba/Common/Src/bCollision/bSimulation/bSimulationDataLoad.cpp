// The simulation-data loader: checks a "SIMD" file whole, then reads it into
// one native block and lets the file go.
#include <algorithm>
#include <cstring>
#include <type_traits>

#include "bCollision/bCollisionLoaders.h"
#include "bCollision/bSimulation/bSimulationData.h"
#include "bKernel/bDataReader.h"
#include "bKernel/bDebug.h"
#include "bKernel/heap/bHeap.h"

namespace {

// Where the header's fields lie.
enum : uint32_t {
    BSIMD_FLAGS = 0,
    BSIMD_KIND = 32,
    BSIMD_DATAFLAGS = 36,
    // Counts and offsets are four consecutive words each, in the order shapes, bodies, joints,
    // controllers: 48 to 60 and 64 to 76, which ends exactly at the 80-byte header.
    BSIMD_COUNTS = 48,
    BSIMD_OFFSETS = 64,
};

// Where a shape's triangle count and triangle offset lie in its record.
constexpr uint32_t BSIMD_TRIANGLECOUNT = 32, BSIMD_TRIANGLEOFFSET = 40;

// One array of the file as the header gives it; the offset counts from the start of the file.
struct BSimArray {
    uint32_t count;
    uint32_t offset;
    uint32_t recordSize;
};

struct BSimLoad {
    const uint8_t* data;
    uint32_t size;
    const char* fault;   // the first damage found
    BSimArray arrays[4];   // shapes, bodies, joints, controllers
    // Summed by bCheckGeometry and used by bConvert to size the block, so the checks have to run
    // first. 64 bits keep the sum from wrapping when many shapes count the same triangles.
    uint64_t triangles;    // of every triangle list and bounded plane
};

enum { BSIMD_GEOMETRY, BSIMD_BODY, BSIMD_JOINT, BSIMD_CONTROLLER };

// Keeps the first reason when called again, and returns false so that a check can fail in a single
// return statement.
bool bFail(BSimLoad* load, const char* fault)
{
    if (!load->fault)
        load->fault = fault;
    return false;
}

// Reads one big-endian word at a byte position of the file. Callers pass positions inside ranges
// already checked.
uint32_t bWord(const BSimLoad* load, uint64_t at)
{
    TBDataReader reader = bDataReader(load->data, load->size);
    bDataSeek(&reader, at);
    return bDataReadU32(&reader);
}

// Big-endian words into host words.
void bWords(const BSimLoad* load, uint32_t at, uint32_t count, void* out)
{
    TBDataReader reader = bDataReader(load->data, load->size);
    bDataSeek(&reader, at);
    auto* words = static_cast<uint32_t*>(out);
    for (uint32_t i = 0; i < count; ++i)
        words[i] = bDataReadU32(&reader);
}

// Valid for an index below the count of an array bCheckHeader has accepted. With shapes starting
// at 80, shape 2 lies at 80 + 2 * 208 = 496.
uint32_t bRecordAt(const BSimLoad* load, int array, uint32_t index)
{
    return load->arrays[array].offset + index * load->arrays[array].recordSize;
}

bool bTrianglesKind(int32_t type) { return type == BBODYTYPE_BOUNDEDPLANE || type == BBODYTYPE_TRIANGLELIST; }

// Whether a kind's primitive can come from a file: its native record is all
// floats (or a triangle list's), and fits the record's primitive bytes.
bool bFixedKind(int32_t type)
{
    // The range test comes first because the type indexes bUniqueCollisionTypes just below.
    if (type < 0 || type >= BBODYTYPE_COUNT || type == BBODYTYPE_MESH)
        return false;
    // A negative size marks a kind without a fixed record. The upper limit is what lets
    // bConvertGeometry copy this many bytes into the primitive without a further test.
    const int32_t size = bColSizeList[bUniqueCollisionTypes[type]];
    return size >= 0 && uint32_t(size) <= BSIMDATA_PRIMITIVESIZE;
}

bool bCheckHeader(BSimLoad* load)
{
    // Must precede the reads of counts and offsets, which lie within these 80 bytes.
    if (load->size < BSIMDATA_HEADERSIZE)
        return bFail(load, "shorter than its header");
    const uint32_t sizes[4] = {BSIMDATA_GEOMETRYSIZE, BSIMDATA_BODYSIZE, BSIMDATA_JOINTSIZE,
                               BSIMDATA_CONTROLLERSIZE};
    for (int i = 0; i < 4; ++i) {
        BSimArray& array = load->arrays[i];
        array = {bWord(load, BSIMD_COUNTS + 4 * i), bWord(load, BSIMD_OFFSETS + 4 * i), sizes[i]};
        // The counts end up in int32_t fields, hence the upper limit. Offset 0 is accepted for an
        // empty array only.
        if (array.count > INT32_MAX || (array.count && !array.offset) ||
            !bDataRangeInside(load->size, array.offset, array.count, array.recordSize))
            return bFail(load, "an array lies outside the file");
    }
    return true;
}

bool bCheckGeometry(BSimLoad* load)
{
    const uint32_t count = load->arrays[BSIMD_GEOMETRY].count;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t at = bRecordAt(load, BSIMD_GEOMETRY, i);
        const auto type = int32_t(bWord(load, at));
        if (!bFixedKind(type))
            return bFail(load, "a shape of a kind without a fixed record");
        const auto next = int32_t(bWord(load, at + 12));
        // Tested for each shape, compound or not, so the chain walk below can follow next without
        // a range test of its own.
        if (next < -1 || next >= int32_t(count))
            return bFail(load, "a compound chain leaves the shapes");
        if (bTrianglesKind(type)) {
            const auto triangles = int32_t(bWord(load, at + BSIMD_TRIANGLECOUNT));
            // Unlike the array offsets, this one counts from the shape's own record. The sum is
            // formed in 64 bits so that a large offset can't wrap back into the file.
            const uint32_t offset = bWord(load, at + BSIMD_TRIANGLEOFFSET);
            // Offset 0 means no triangles, and then none may be counted.
            if (triangles < 0 || (!offset && triangles > 0) ||
                (offset && !bDataRangeInside(load->size, uint64_t(at) + offset, uint32_t(triangles),
                                             BSIMDATA_TRIANGLESIZE)))
                return bFail(load, "triangles outside the file");
            load->triangles += uint32_t(triangles);
        }
    }
    // A chain never comes back on itself: it ends within as many steps as there are shapes.
    for (uint32_t i = 0; i < count; ++i) {
        if (!(bWord(load, bRecordAt(load, BSIMD_GEOMETRY, i) + 8) & BSIMGEOMFLAG_COMPOUND))
            continue;
        int32_t at = int32_t(i);
        for (uint32_t steps = 0; at != -1; ++steps) {
            // With 3 shapes the longest chain, 0, 1, 2, reaches -1 after 3 steps. A chain 0, 1, 0
            // is still running at step 4 and is refused.
            if (steps > count)
                return bFail(load, "a compound chain loops");
            at = int32_t(bWord(load, bRecordAt(load, BSIMD_GEOMETRY, uint32_t(at)) + 12));
        }
    }
    return true;
}

bool bCheckBodies(BSimLoad* load)
{
    // Only the records the builder reads: the torso and the bodies after the skipped ones.
    const BSimArray& bodies = load->arrays[BSIMD_BODY];
    const bool torso = bWord(load, BSIMD_DATAFLAGS) & BSIMDATAFLAG_TORSO;
    for (uint32_t i = 0; i < bodies.count; ++i) {
        // The record passed over is 1 with a torso and 0 without, matching
        // bSimulationDataFirstBody.
        if (i == (torso ? 1u : 0u))
            continue;
        const uint32_t at = bRecordAt(load, BSIMD_BODY, i);
        const auto geometry = int32_t(bWord(load, at + 32));
        if (geometry < 0 || geometry >= int32_t(load->arrays[BSIMD_GEOMETRY].count))
            return bFail(load, "a body names a shape outside the file");
        // Compared as signed numbers, so a negative parent, meaning none, passes.
        if (int32_t(bWord(load, at + 80)) >= int32_t(bodies.count))
            return bFail(load, "a body names a parent outside the file");
    }
    return true;
}

// Turns one shape record into its native form. For a triangle shape it also copies the triangles
// to the shared cursor and moves that on, so shapes must be converted one after another.
void bConvertGeometry(const BSimLoad* load, uint32_t index, _TBCollisionGeometryData* out,
                      _TBCollisionTriangle** triangles)
{
    const uint32_t at = bRecordAt(load, BSIMD_GEOMETRY, index);
    uint32_t words[4];
    bWords(load, at, 4, words);
    out->type = EBBodyType(words[0]);
    // The word is already in host order, so its bits are copied unchanged into the float.
    std::memcpy(&out->mass, &words[1], 4);
    out->flags = words[2];
    out->next = int32_t(words[3]);
    bWords(load, at + 16, 4, out->offset);
    // Bytes past the end of a smaller primitive stay zero, and so does the triangle pointer of an
    // empty list.
    std::memset(out->primitive.bytes, 0, sizeof out->primitive.bytes);
    if (!bTrianglesKind(out->type)) {
        // Every other fixed kind's native record is its words in order.
        uint32_t primitive[BSIMDATA_PRIMITIVESIZE / 4];
        bWords(load, at + 32, BSIMDATA_PRIMITIVESIZE / 4, primitive);
        std::memcpy(out->primitive.bytes, primitive, size_t(bColSizeList[bUniqueCollisionTypes[out->type]]));
        return;
    }
    // Filled field by field, because the native list holds a pointer where the file holds an
    // offset.
    _TBCollisionTriangleList& list = out->primitive.triangleList;
    uint32_t head[2];
    bWords(load, at + BSIMD_TRIANGLECOUNT, 2, head);
    list.count = int32_t(head[0]);
    std::memcpy(&list.radius, &head[1], 4);
    bWords(load, at + 48, 4, list.centre);
    list.listFlags = bWord(load, at + 64);
    const uint32_t offset = bWord(load, at + BSIMD_TRIANGLEOFFSET);
    if (!offset)
        return;
    list.triangles = *triangles;
    // A triangle is 64 bytes or 16 words, so a list of 3 reads 48 words. The count is known to be
    // non-negative and inside the file from bCheckGeometry.
    bWords(load, at + offset, uint32_t(list.count) * BSIMDATA_TRIANGLESIZE / 4, list.triangles);
    *triangles += list.count;
}

void bConvertBody(const BSimLoad* load, uint32_t index, _TBSimulationBodyData* out)
{
    const uint32_t at = bRecordAt(load, BSIMD_BODY, index);
    bWords(load, at, 4, out->position);
    bWords(load, at + 16, 4, out->orientation);
    uint32_t words[6];
    bWords(load, at + 32, 6, words);
    out->geometry = int32_t(words[0]);
    out->childCrc = words[1];
    out->parentCrc = words[2];
    out->material = int32_t(words[3]);
    out->id = words[4];
    out->flags = words[5];
    out->exclusion = 0;
    // Six single bytes, so there is no byte order to convert. Each nonzero one sets the bit of its
    // position: the first and the fourth alone give 1 + 8 = 9.
    for (uint32_t i = 0; i < 6; ++i)
        if (load->data[at + 56 + i])
            out->exclusion |= 1u << i;
    bWords(load, at + 64, 4, out->centreOfMassOffset);
    out->parent = int32_t(bWord(load, at + 80));
}

void bConvertJoint(const BSimLoad* load, uint32_t index, _TBSimulationJointData* out)
{
    const uint32_t at = bRecordAt(load, BSIMD_JOINT, index);
    uint32_t words[4];
    bWords(load, at, 4, words);
    out->kind = int32_t(words[0]);
    out->body1 = int32_t(words[1]);
    out->body2 = int32_t(words[2]);
    out->order = int32_t(words[3]);
    bWords(load, at + 16, 4, out->anchor1);
    bWords(load, at + 32, 4, out->anchor2);
    out->value = bWord(load, at + 64);
    out->flags = bWord(load, at + 68);
    // A one-word array read, which puts the bits straight into the float. The word at 76 is left
    // out; the parameters start at 80 and fill the record to its end at 160.
    bWords(load, at + 72, 1, &out->breakForce);
    bWords(load, at + 80, 20, out->params);
}

void bConvertController(const BSimLoad* load, uint32_t index, _TBSimulationControllerData* out)
{
    const uint32_t at = bRecordAt(load, BSIMD_CONTROLLER, index);
    out->kind = int32_t(bWord(load, at));
    out->body = int32_t(bWord(load, at + 4));
    out->id = bWord(load, at + 8);
    // The three kinds' blocks are 32-bit words without pointers: host words in order.
    static_assert(sizeof out->params == 160);
    // 40 words are the 160 bytes of the union, and 16 + 160 is the full record of 176. The copy is
    // the same for each kind, so the kind needs no test here.
    bWords(load, at + 16, 40, &out->params);
}

void* bAllocate(uint64_t bytes)
{
    // The heap takes a 32-bit size. A larger request is refused instead of being cut down to a
    // block too small for the data.
    return bytes <= UINT32_MAX ? bkHeapAlloc(uint32_t(bytes), "SimulationData", 0,
                                             BHEAP_KIND_MALLOC | BMODULE_COLLISION)
                               : nullptr;
}

_TBSimulationData* bConvert(BSimLoad* load)
{
    const BSimArray* a = load->arrays;
    // The terms follow the layout of the block: header, shapes, bodies, joints, controllers,
    // triangles. Adding an array means changing this sum and the take calls below together.
    const uint64_t bytes = sizeof(_TBSimulationData) + a[0].count * uint64_t(sizeof(_TBCollisionGeometryData)) +
                           a[1].count * uint64_t(sizeof(_TBSimulationBodyData)) +
                           a[2].count * uint64_t(sizeof(_TBSimulationJointData)) +
                           a[3].count * uint64_t(sizeof(_TBSimulationControllerData)) +
                           load->triangles * sizeof(_TBCollisionTriangle);
    auto* block = static_cast<uint8_t*>(bAllocate(bytes));
    if (!block) {
        bFail(load, "out of memory");
        return nullptr;
    }
    std::memset(block, 0, size_t(bytes));
    auto* data = reinterpret_cast<_TBSimulationData*>(block);
    uint8_t* cursor = block + sizeof(_TBSimulationData);
    // Hands out the next stretch of the block and moves the cursor past it. The pointer argument
    // only carries the element type; an empty array gives null and takes no room.
    auto take = [&cursor](uint32_t count, auto* type) {
        using T = std::remove_pointer_t<decltype(type)>;
        T* items = count ? reinterpret_cast<T*>(cursor) : nullptr;
        cursor += count * sizeof(T);
        return items;
    };
    data->info.group = bResourceFileGroup(load->data, load->size);
    data->flags = bWord(load, BSIMD_FLAGS);
    data->kind = EBSimulationDataKind(bWord(load, BSIMD_KIND));
    data->dataFlags = bWord(load, BSIMD_DATAFLAGS);
    data->geometryCount = int32_t(a[0].count);
    data->bodyRecordCount = int32_t(a[1].count);
    data->jointRecordCount = int32_t(a[2].count);
    data->controllerCount = int32_t(a[3].count);
    data->geometries = take(a[0].count, static_cast<_TBCollisionGeometryData*>(nullptr));
    data->bodies = take(a[1].count, static_cast<_TBSimulationBodyData*>(nullptr));
    data->joints = take(a[2].count, static_cast<_TBSimulationJointData*>(nullptr));
    data->controllers = take(a[3].count, static_cast<_TBSimulationControllerData*>(nullptr));
    // After the four arrays the cursor stands at the triangle area, which bConvertGeometry fills
    // shape by shape.
    auto* triangles = reinterpret_cast<_TBCollisionTriangle*>(cursor);
    for (uint32_t i = 0; i < a[0].count; ++i)
        bConvertGeometry(load, i, &data->geometries[i], &triangles);
    for (uint32_t i = 0; i < a[1].count; ++i)
        bConvertBody(load, i, &data->bodies[i]);
    for (uint32_t i = 0; i < a[2].count; ++i)
        bConvertJoint(load, i, &data->joints[i]);
    for (uint32_t i = 0; i < a[3].count; ++i)
        bConvertController(load, i, &data->controllers[i]);
    // The native block is the heap's whatever the file said.
    data->flags &= ~BSIMDATA_NOTHEAP;
    return data;
}

}   // namespace

// Runs the checks in the order they depend on each other: the header proves the arrays readable,
// the shapes give the triangle total, and the bodies are compared with the shape count. Conversion
// starts only when all three pass. Each path that ends in null has set a fault, so there is always
// a reason to report; the caller's file bytes are not freed here.
_TBSimulationData* bBuildSimulationData(const uint8_t* bytes, uint32_t size, uint32_t crc, TBRefusal* why)
{
    BSimLoad load{};
    load.data = bytes;
    load.size = size;
    _TBSimulationData* data = nullptr;
    if (bCheckHeader(&load) && bCheckGeometry(&load) && bCheckBodies(&load))
        data = bConvert(&load);
    // A caller that passes why gets the reason there and nothing is printed.
    if (!data && why)
        bRefuse(why, "%s", load.fault);
    else if (!data && bVerbose(BDVERBOSEMODULE_COLLISION))
        bPrintError("bLoadSimulationDataByCRC: Simulation data 0x%08x is damaged: %s\n", crc, load.fault);
    return data;
}

int bSimulationDataFirstBody(const _TBSimulationData* data)
{
    // With a torso, record 0 is the torso and record 1 is skipped, so the others start at 2.
    return data->dataFlags & BSIMDATAFLAG_TORSO ? 2 : 1;
}

int bSimulationDataBodyCount(const _TBSimulationData* data)
{
    // 10 records give 8 bodies with a torso record and 9 without. The clamp covers data with fewer
    // records than are left out.
    return std::max(0, data->bodyRecordCount - bSimulationDataFirstBody(data));
}

// Without joint records the subtraction gives -1, which the clamp turns into 0.
int bSimulationDataJointCount(const _TBSimulationData* data) { return std::max(0, data->jointRecordCount - 1); }

// Loads the file, converts it and gives up the file's bytes. Null comes back when the file can't
// be loaded or is refused.
_TBResourceInfo* bLoadSimulationDataByCRC(_TBPackageIndex* package, uint32_t crc)
{
    int size = 0;
    auto* bytes = static_cast<uint8_t*>(bkLoadFileByCRC(package, crc, nullptr, &size, nullptr, 0));
    if (!bytes)
        return nullptr;
    TBRefusal why{};
    _TBSimulationData* data = bBuildSimulationData(bytes, uint32_t(size), crc, &why);
    if (!data)
        bRefuseEntry(BDVERBOSEMODULE_COLLISION, "bLoadSimulationDataByCRC", package, crc, "%s", why.text);
    // The native block holds copies and no pointers into the file, so the bytes can go at once,
    // after success and failure alike. Those of a memory package are left in place.
    if (!(package->packageId & BPACKAGEID_MEMORY))
        bkHeapFree(bytes);
    return data ? &data->info : nullptr;
}

void bDeleteSimulationData(_TBResourceInfo* resource)
{
    // The cast works because info is the first member of the data, which is also how the loader
    // hands it out.
    auto* data = reinterpret_cast<_TBSimulationData*>(resource);
    // One free releases the arrays and triangles too, as they lie in the same block. bConvert
    // clears the flag, so blocks it made do get freed.
    if (data && !(data->flags & BSIMDATA_NOTHEAP))
        bkHeapFree(data);
}
