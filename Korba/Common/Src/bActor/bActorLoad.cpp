// Loading and deleting actors.
//
// A load reads the image, then scans it: the header, every node reached
// through the sibling and child rings (each index used once, every ring
// closed), their tracks, events and morph headers, and the segment table; all
// offsets, counts and texts are checked against the image. Only an image that
// passes is built into native records, in one block laid out by what the scan
// counted. The hooks and the mesh and skin fix-ups run after that, so a
// refused actor never reached any of them.
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "Platform/plDisplayList.h"
#include "bActor/bActorFile.h"
#include "bActor/bActorInstance.h"
#include "bActor/bActorInternal.h"
#include "bActor/bActorLoaders.h"
#include "bActor/bMesh.h"
#include "bActor/bSoftSkin.h"
#include "bKernel/bDataReader.h"
#include "bKernel/bDebug.h"

namespace {

// The node count is a single byte in the header, so 255 bounds both the node indexes and the
// depth-first positions, and a position fits an int16_t with -1 left over for none.
constexpr int BACTOR_MAX_NODES = 255;
constexpr int16_t BNODE_NONE = -1;

// A track as the file holds it: numbers in host order, keys still an offset.
struct TBTrackFile {
    // Tracks of three values fill only the first three floats here and leave the fourth at zero;
    // the rotation track uses all four.
    float base[4];
    float step[4];
    uint16_t keyCount;
    uint32_t keys;
};

struct TBNodeFile {
    TBTrackFile track[3];   // position, scale, rotation
    float bind[4][4];
    int32_t paletteIndex;
    uint32_t meshLinks[4];
    uint32_t next, firstChild;
    uint8_t type, flags;
    uint32_t crc;
    uint32_t events;
    int32_t eventCount;
    uint32_t morph, patch;
    uint32_t index;
    uint32_t aux;
};

struct TBMorphFile {
    uint32_t targetCount, vertexCount, flags, lowIndex, highIndex;
    TBTrackFile weights;
};

struct TBEventFile {
    int32_t frame;
    uint32_t name, data;
    uint8_t kind;
};

// Where a node lies in the depth-first order of the rings.
struct TBNodeShape {
    // Offset of the node's record in the image. The other three fields are positions in the shape
    // array, not the index the file gives the node.
    uint32_t offset;
    int16_t parent, next, firstChild;
};

// What the scan learnt of an image.
struct TBActorScan {
    uint8_t* image;
    uint32_t size;
    uint32_t flags;
    uint32_t root, segments, segmentCount, eventText, segmentNames, nodeTable;
    uint8_t boneCount, nodeCount, vertexType;
    TBNodeShape shape[BACTOR_MAX_NODES];
    // Nodes entered so far, which is also the position the next node will get.
    int found;
    // Subscripted by the node index from the file, whereas shape is subscripted by position.
    bool indexUsed[BACTOR_MAX_NODES];
    // Totals that bBuildActor turns into the size of its block. Whatever bBuildNode and
    // bBuildMorph carve must be counted here during the scan, once for each time it is built, or
    // the carvers run into each other.
    uint64_t events, morphs, morphRecords, keys3, keys4, keysTarget;
    uint32_t skinMorph;   // offset of the soft skin's morph record, 0 for none
    TBRefusal why;
};

// Node types whose mesh the mesh fix-up builds; with the asynchronous kind,
// the ones that carry a mesh record.
bool bIsMeshNode(uint8_t type)
{
    return type == BACTORNODE_MESH || type == BACTORNODE_MESH5 || type == BACTORNODE_MESH6;
}

bool bHasMeshRecord(uint8_t type) { return bIsMeshNode(type) || type == BACTORNODE_ASYNCMESH; }

// Keeps the reason the image is refused; false.
__attribute__((format(printf, 2, 3))) bool bFail(TBActorScan* scan, const char* format, ...)
{
    // The text is cut to fit the buffer. Returning false lets a check refuse the image and leave
    // in a single statement, and bLoadActorByCRC prints the text afterwards.
    va_list args;
    va_start(args, format);
    std::vsnprintf(scan->why.text, sizeof scan->why.text, format, args);
    va_end(args);
    return false;
}

// The same for a ring scan, whose failure is BNODE_NONE.
int16_t bFailRing(TBActorScan* scan, const char* reason, uint32_t offset)
{
    bFail(scan, "%s (node at offset %u)", reason, offset);
    return BNODE_NONE;
}

// Reads through this are not tied to one record, since the reader covers the whole image. Callers
// either check the record's range beforehand or look at reader.failed afterwards.
TBDataReader bReaderAt(const TBActorScan& scan, uint32_t offset)
{
    TBDataReader reader = bDataReader(scan.image, scan.size);
    bDataSeek(&reader, offset);
    return reader;
}

void bReadFloats(TBDataReader* reader, float* values, int count)
{
    for (int i = 0; i < count; i++)
        values[i] = bDataReadF32(reader);
}

// Position, scale and morph-weight tracks.
TBTrackFile bReadTrack3(TBDataReader* reader)
{
    TBTrackFile track{};
    bReadFloats(reader, track.base, 3);
    track.keyCount = bDataReadU16(reader);
    bDataReadU16(reader);   // the key used last: a run-time hint
    bReadFloats(reader, track.step, 3);
    track.keys = bDataReadU32(reader);
    return track;
}

// The rotation track has its own layout: key count and key offset come first and the base and step
// values last, the reverse of bReadTrack3.
TBTrackFile bReadTrack4(TBDataReader* reader)
{
    TBTrackFile track{};
    track.keyCount = bDataReadU16(reader);
    bDataReadU16(reader);
    track.keys = bDataReadU32(reader);
    bDataTake(reader, 8);
    bReadFloats(reader, track.base, 4);
    bReadFloats(reader, track.step, 4);
    return track;
}

// The node record at an offset; false when it is not all inside the image.
bool bReadNodeFile(const TBActorScan& scan, uint32_t offset, TBNodeFile* node)
{
    TBDataReader reader = bReaderAt(scan, offset);
    // An offset taken from the image is checked here for the whole record, before any field is
    // read.
    if (!bDataRangeInside(scan.size, offset, BActrNode::Size))
        return false;
    // From here the reads follow the byte order of the record. Dropping or swapping one shifts the
    // fields after it, up to the next seek.
    node->track[0] = bReadTrack3(&reader);
    node->track[1] = bReadTrack3(&reader);
    node->track[2] = bReadTrack4(&reader);
    // The matrix is read for each node type because the reader has to pass it anyway; bBuildNode
    // keeps it for bones only.
    bReadFloats(&reader, &node->bind[0][0], 16);
    bDataSeek(&reader, offset + BActrNode::PaletteIndex);
    node->paletteIndex = int32_t(bDataReadU32(&reader));
    bDataSeek(&reader, offset + BActrNode::MeshLinks);
    for (uint32_t& link : node->meshLinks)
        link = bDataReadU32(&reader);
    node->next = bDataReadU32(&reader);
    bDataReadU32(&reader);   // previous, parent: the rings give them
    bDataReadU32(&reader);
    node->firstChild = bDataReadU32(&reader);
    node->type = bDataReadU8(&reader);
    node->flags = bDataReadU8(&reader);
    bDataReadU16(&reader);
    node->crc = bDataReadU32(&reader);
    node->events = bDataReadU32(&reader);
    node->eventCount = int32_t(bDataReadU32(&reader));
    node->morph = bDataReadU32(&reader);
    node->patch = bDataReadU32(&reader);
    node->index = bDataReadU32(&reader);
    bDataReadU32(&reader);   // owner
    node->aux = bDataReadU32(&reader);
    return !reader.failed;
}

// Does not check the record's range itself. bScanMorph does that just before calling, and
// bBuildMorph relies on the scan having passed.
bool bReadMorphFile(const TBActorScan& scan, uint32_t offset, TBMorphFile* morph)
{
    TBDataReader reader = bReaderAt(scan, offset);
    morph->targetCount = bDataReadU32(&reader);
    morph->vertexCount = bDataReadU32(&reader);
    morph->flags = bDataReadU32(&reader);
    bDataReadU32(&reader);
    morph->lowIndex = bDataReadU32(&reader);
    morph->highIndex = bDataReadU32(&reader);
    bDataSeek(&reader, uint64_t(offset) + BActrMorph::Weights);
    morph->weights = bReadTrack3(&reader);
    return !reader.failed;
}

// The base and offset records lie inside the image and every base record
// names one of the `vertices` of its mesh or skin.
const char* bScanMorphRecords(const TBActorScan& scan, uint32_t at, uint32_t vertices, const TBMorphFile& morph)
{
    // Each vertex has one base record plus one offset record per target: 100 vertices with 3
    // targets make 100 * 4 = 400 records. Widening before adding 1 keeps a target count of
    // 0xFFFFFFFF from wrapping to 0, and the product still fits 64 bits.
    const uint64_t records = uint64_t(morph.vertexCount) * (uint64_t(morph.targetCount) + 1);
    const uint64_t first = uint64_t(at) + BActrMorph::Records;
    if (!bDataRangeInside(scan.size, first, records, BActrMorph::RecordSize))
        return "a morph record's vertices lie past the image";
    // Only the base records carry a vertex number, so the offset records behind them are not
    // looked at. With `vertices` at 0 the first base record is already refused.
    for (uint64_t i = 0; i < morph.vertexCount; i++)
        if (plDLReadBig(scan.image + first + i * BActrMorph::RecordSize + BActrMorph::RecordVertex, 4) >= vertices)
            return "a morph base record names a vertex outside its mesh or skin";
    return nullptr;
}

// The caller has to have checked that the event lies inside the image; a failed read is not
// reported from here.
TBEventFile bReadEventFile(const TBActorScan& scan, uint32_t offset)
{
    TBDataReader reader = bReaderAt(scan, offset);
    TBEventFile event{};
    event.frame = int32_t(bDataReadU32(&reader));
    event.name = bDataReadU32(&reader);
    event.data = bDataReadU32(&reader);
    event.kind = bDataReadU8(&reader);
    return event;
}

// Whether a zero-terminated text starts at `at` inside the area from `area`
// to the end of the image.
bool bTextInside(const TBActorScan& scan, uint32_t area, uint64_t at)
{
    // An area of 0 means the image has none, so no text can lie in it. `at` is 64 bits wide so
    // that a caller's sum of area and offset cannot wrap. The search for the terminator runs to
    // the end of the image: with a size of 1000 and a text at 950, it looks at 50 bytes.
    return area && at >= area && at < scan.size && std::memchr(scan.image + at, 0, scan.size - at);
}

// ---------------------------------------------------------------- the scan
bool bScanTrack(TBActorScan* scan, const TBTrackFile& track, bool marked, uint32_t keySize, uint64_t* total)
{
    // A flag without keys is refused, but keys without the flag are let through. They are checked
    // and counted all the same, because the builder goes by the key count and copies them
    // regardless of the flag.
    if (marked && track.keyCount == 0)
        return bFail(scan, "a track marked as keyed has no keys");
    if (track.keyCount && (!track.keys || !bDataRangeInside(scan->size, track.keys, track.keyCount, keySize)))
        return bFail(scan, "keys lie past the image (offset %u, %u keys of %u bytes, file %u)", track.keys,
                     unsigned(track.keyCount), keySize, scan->size);
    *total += track.keyCount;
    return true;
}

bool bScanEvents(TBActorScan* scan, const TBNodeFile& node)
{
    // Ruling out negative counts first is what makes the casts to uint32_t below keep their value.
    if (node.eventCount < 0)
        return bFail(scan, "negative event count (%d)", int(node.eventCount));
    if (node.eventCount == 0)
        return true;
    if (!node.events || !bDataRangeInside(scan->size, node.events, uint32_t(node.eventCount), BActrEvent::Size))
        return bFail(scan, "events lie past the image (offset %u, %d events, file %u)", node.events,
                     int(node.eventCount), scan->size);
    for (int32_t i = 0; i < node.eventCount; i++) {
        const TBEventFile event = bReadEventFile(*scan, node.events + uint32_t(i) * BActrEvent::Size);
        // Event names and data are offsets from the start of the event text area. The sum is
        // formed in 64 bits so that a huge offset is caught rather than wrapped back into the
        // image.
        const uint64_t data = uint64_t(scan->eventText) + event.data;
        if (!bTextInside(*scan, scan->eventText, uint64_t(scan->eventText) + event.name))
            return bFail(scan, "an event name does not end inside the event text area");
        // Data of a kernel event must be a terminated text. Other kinds only have to start no
        // later than the end of the image; data starting exactly there is accepted and gets a
        // length of 0 in bBuildNode.
        if (event.kind == BANIMEVENT_KERNEL ? !bTextInside(*scan, scan->eventText, data) : data > scan->size)
            return bFail(scan, "event data does not lie inside the event text area");
    }
    scan->events += uint32_t(node.eventCount);
    return true;
}

// A morph record at `at` with its weight track and records, counted for the
// build.
bool bScanMorph(TBActorScan* scan, uint32_t at, uint32_t vertices)
{
    // `vertices` is the vertex count of the mesh or skin that the record deforms. It serves both
    // node morphs and the soft skin's morph, and adds to the same totals for either.
    TBMorphFile morph;
    if (!bDataRangeInside(scan->size, at, BActrMorph::Size) || !bReadMorphFile(*scan, at, &morph))
        return bFail(scan, "a morph record lies past the image");
    const bool weighted = morph.flags & BMORPH_WEIGHTTRACK;
    if (!bScanTrack(scan, morph.weights, weighted, BACTR_KEYTARGET3_SIZE, &scan->keysTarget))
        return false;
    if (const char* error = bScanMorphRecords(*scan, at, vertices, morph))
        return bFail(scan, "%s", error);
    scan->morphs++;
    // Added only after the records were found to lie inside the image, so the image size bounds
    // what one morph can contribute.
    scan->morphRecords += uint64_t(morph.vertexCount) * (uint64_t(morph.targetCount) + 1);
    return true;
}

bool bScanNodeFields(TBActorScan* scan, const TBNodeFile& node, uint32_t offset)
{
    // In the order of TBNodeFile::track: position, scale, rotation. The first two share one key
    // format and so one total.
    static const uint8_t marks[3] = {BNODEFLAG_POSITIONKEYS, BNODEFLAG_SCALEKEYS, BNODEFLAG_ROTATIONKEYS};
    for (int t = 0; t < 2; t++)
        if (!bScanTrack(scan, node.track[t], node.flags & marks[t], BACTR_KEY3_SIZE, &scan->keys3))
            return false;
    if (!bScanTrack(scan, node.track[2], node.flags & marks[2], BACTR_KEY4_SIZE, &scan->keys4))
        return false;
    // Both ends are tested because the palette index is signed. An actor with a bone count of 0
    // can therefore have no bone nodes.
    if (node.type == BACTORNODE_BONE && (node.paletteIndex < 0 || node.paletteIndex >= scan->boneCount))
        return bFail(scan, "a bone's palette index is not below the bone count");
    // This runs before bScanMesh has looked at the mesh, which is why the vertex count gets a
    // range check of its own. A node without a mesh record counts as 0 vertices, so a morph with
    // base records is refused on it.
    if (node.morph) {
        // Meshes of every kind keep their vertex (or array) count first.
        const uint32_t vertices = bHasMeshRecord(node.type) && bDataRangeInside(scan->size, offset + BActrNode::Mesh, 4)
                                      ? plDLReadBig(scan->image + offset + BActrNode::Mesh + BActrMesh::VertexCount, 4)
                                      : 0;
        if (!bScanMorph(scan, node.morph, vertices))
            return false;
    }
    // Links are checked only for nodes with a mesh record, since bBuildNode sets them to null for
    // the other types. A link of 0 means none and passes.
    for (uint32_t link : node.meshLinks)
        if (bHasMeshRecord(node.type) && link >= scan->size)
            return bFail(scan, "a mesh offset lies past the image");
    // These two are checked whatever the node type, because the builder turns any nonzero value
    // into a pointer.
    if (node.patch >= scan->size || node.aux >= scan->size)
        return bFail(scan, "a node offset lies past the image (patch %u, aux %u, file %u)", node.patch, node.aux,
                     scan->size);
    if (bHasMeshRecord(node.type)) {
        if (const char* error = bScanMesh(scan->image, scan->size, offset + BActrNode::Mesh, node.type, scan->vertexType))
            return bFail(scan, "%s", error);
    }
    if (node.patch) {
        if (const char* error = bScanPatchHeader(scan->image, scan->size, node.patch))
            return bFail(scan, "%s", error);
    }
    return bScanEvents(scan, node);
}

// Scans a sibling ring and, depth first, the rings below it; the position of
// the ring's first node in the order, or BNODE_NONE when the image is refused.
int16_t bScanNodeRing(TBActorScan* scan, uint32_t first, int16_t parent)
{
    // The first node takes the next free position, and children are scanned only after it has been
    // entered, so this is its position even when it has a whole tree below it.
    const int16_t firstPosition = int16_t(scan->found);
    int16_t previous = BNODE_NONE;
    uint32_t offset = first;
    do {
        TBNodeFile node;
        if (!offset || !bReadNodeFile(*scan, offset, &node))
            return bFailRing(scan, "a node lies past the image", offset);
        // Has to come before the index is used as a subscript in the next test.
        if (node.index >= scan->nodeCount)
            return bFailRing(scan, "a node index lies outside the node table", offset);
        // This is also what ends the scan on a malformed ring. Each node passed uses up an index,
        // so no more than nodeCount nodes are entered and the recursion goes no deeper than that.
        if (scan->indexUsed[node.index])
            return bFailRing(scan, "a node index is used twice, or a ring reaches a node twice", offset);
        if (!bScanNodeFields(scan, node, offset))
            return BNODE_NONE;
        scan->indexUsed[node.index] = true;
        const int16_t position = int16_t(scan->found++);
        // Next starts out pointing back at the first node, which closes the ring; a following
        // sibling then replaces it. For siblings A and B with C below A, the positions are A 0, C
        // 1, B 2, and the next links are 0 to 2, 2 to 0, and 1 to itself.
        scan->shape[position] = {offset, parent, firstPosition, BNODE_NONE};
        if (previous != BNODE_NONE)
            scan->shape[previous].next = position;
        previous = position;
        if (node.firstChild) {
            const int16_t child = bScanNodeRing(scan, node.firstChild, position);
            if (child == BNODE_NONE)
                return BNODE_NONE;
            scan->shape[position].firstChild = child;
        }
        // Rings are circular in the file, so even an only child names itself as its next node. An
        // offset of 0 is a broken ring, not the end of a list.
        if (!node.next)
            return bFailRing(scan, "a sibling ring does not close", offset);
        offset = node.next;
    } while (offset != first);
    return firstPosition;
}

// Variant groups must be whole: a run of `size` members indexed 0 to size - 1.
bool bScanSegments(TBActorScan* scan)
{
    // Checking the whole table here also keeps the offset computed for each segment below from
    // wrapping.
    if (scan->segmentCount &&
        (!scan->segments || !bDataRangeInside(scan->size, scan->segments, scan->segmentCount, BActrSegment::Size)))
        return bFail(scan, "the segment table lies past the image (offset %u, %u segments, file %u)", scan->segments,
                     scan->segmentCount, scan->size);
    uint32_t groupStart = 0, groupSize = 0;
    for (uint32_t i = 0; i < scan->segmentCount; i++) {
        const uint32_t at = scan->segments + i * BActrSegment::Size;
        TBDataReader reader = bReaderAt(*scan, at + BActrSegment::FirstFrame);
        const int32_t first = int32_t(bDataReadU32(&reader));
        const int32_t last = int32_t(bDataReadU32(&reader));
        const int32_t frameTime = int32_t(bDataReadU32(&reader));
        bDataSeek(&reader, at + BActrSegment::VariantIndex);
        const uint8_t index = bDataReadU8(&reader);
        const uint8_t size = bDataReadU8(&reader);
        bDataReadU16(&reader);
        const uint32_t name = bDataReadU32(&reader);
        if (last < first)
            return bFail(scan, "a segment ends before it starts");
        // bSegmentRate divides BACTR_MAX_FRAMETIME by this value. A longer frame time would make
        // the rate 0, and the segment would never advance.
        if (frameTime > BACTR_MAX_FRAMETIME || frameTime < -BACTR_MAX_FRAMETIME)
            return bFail(scan, "a segment's frame time is too long to play");
        // True when the current group is complete, and for the first segment, as both counters
        // start at 0. With group sizes 2, 2, 1, segment 0 opens a group, segment 1 must have index
        // 1, and segment 2 opens the next group with index 0.
        if (i - groupStart == groupSize) {
            groupStart = i;
            groupSize = size;
            // A group must fit in the rest of the table, so once the loop ends the last group is
            // known to be complete as well.
            if (size == 0 || uint64_t(i) + size > scan->segmentCount)
                return bFail(scan, "a variant group is broken");
        }
        if (size != groupSize || index != i - groupStart)
            return bFail(scan, "a variant group is broken");
        // Unlike event names, a segment name is an offset from the start of the image, not of its
        // text area. Names are ignored when the actor has no segment-name area.
        if (scan->segmentNames && name && !bTextInside(*scan, scan->segmentNames, name))
            return bFail(scan, "a segment name does not end inside the segment-name area");
    }
    return true;
}

bool bScanActor(TBActorScan* scan)
{
    // The reads of header fields below rely on this check and do not test the reader for failure.
    if (scan->size < BActrHeader::Size)
        return bFail(scan, "the header lies past the image (%u bytes, %u needed)", scan->size,
                     unsigned(BActrHeader::Size));
    TBDataReader reader = bReaderAt(*scan, BActrHeader::RootNode);
    scan->root = bDataReadU32(&reader);
    scan->flags = bDataReadU32(&reader);
    bDataSeek(&reader, BActrHeader::Segments);
    scan->segments = bDataReadU32(&reader);
    scan->segmentCount = bDataReadU32(&reader);
    bDataSeek(&reader, BActrHeader::BoneCount);
    scan->boneCount = bDataReadU8(&reader);
    scan->vertexType = bDataReadU8(&reader);
    bDataSeek(&reader, BActrHeader::EventText);
    scan->eventText = bDataReadU32(&reader);
    scan->segmentNames = bDataReadU32(&reader);
    bDataSeek(&reader, BActrHeader::NodeTable);
    scan->nodeTable = bDataReadU32(&reader);
    bDataSeek(&reader, BActrHeader::NodeCount);
    scan->nodeCount = bDataReadU8(&reader);
    // The file's table must exist and fit, but its entries are not used: bBuildNode fills a table
    // of its own from the index in each node record.
    if (!scan->nodeTable)
        return bFail(scan, "the actor has no node table");
    if (!bDataRangeInside(scan->size, scan->nodeTable, scan->nodeCount, 4))
        return bFail(scan, "the node table lies past the image (offset %u, %u nodes, file %u)", scan->nodeTable,
                     unsigned(scan->nodeCount), scan->size);
    if (scan->eventText >= scan->size || scan->segmentNames >= scan->size)
        return bFail(scan, "a text area lies past the image (offsets %u and %u, file %u)", scan->eventText,
                     scan->segmentNames, scan->size);
    // Instances, their queries and their drawing all start from the first node.
    if (!scan->root)
        return bFail(scan, "the actor has no nodes");
    if (bScanNodeRing(scan, scan->root, BNODE_NONE) == BNODE_NONE)
        return false;
    // Indexes are unique and below the node count, so an equal number of nodes means that each
    // slot of the native table gets exactly one node. Code walking the table, such as
    // bMarkSegmentsWithEvents, depends on that and does not test for null.
    if (scan->found != scan->nodeCount)
        return bFail(scan, "the node count differs from the nodes found (%u in the header, %d found)",
                     unsigned(scan->nodeCount), scan->found);
    if (scan->flags & BACTORFLAG_SOFTSKIN) {
        if (const char* error = bScanSoftSkin(scan->image, scan->size))
            return bFail(scan, "%s", error);
        // Read only after bScanSoftSkin has accepted the skin. The offset is kept because the
        // builder needs it again for the skin's morph.
        scan->skinMorph = plDLReadBig(scan->image + BActrSkin::Morph, 4);
        if (scan->skinMorph && !bScanMorph(scan, scan->skinMorph, bSoftSkinMorphVertices(scan->image)))
            return false;
    }
    return bScanSegments(scan);
}

// ---------------------------------------------------------------- building
// Hands out the native records from one zeroed block.
struct TBCarver {
    // Start of the space not yet handed out. No end is kept, so the carver cannot notice
    // overrunning; the counts of the scan are what keep it within the block.
    uint8_t* at;
    template <typename T>
    T* take(uint64_t count)
    {
        T* records = reinterpret_cast<T*>(at);
        // Advances by the exact size without rounding up, so the order in which types are taken
        // has to keep them aligned. A count of 0 returns the current address, not null.
        at += count * sizeof(T);
        return records;
    }
};

void bReadKey(TBDataReader* reader, _TBAnimKey3* key)
{
    key->frame = bDataReadU16(reader);
    for (uint16_t& v : key->value)
        v = bDataReadU16(reader);
}

void bReadKey(TBDataReader* reader, _TBAnimKey4* key)
{
    key->frame = bDataReadU16(reader);
    for (uint16_t& v : key->value)
        v = bDataReadU16(reader);
}

void bReadKey(TBDataReader* reader, _TBAnimKeyTarget3* key)
{
    key->frame = bDataReadU16(reader);
    for (uint16_t& w : key->weight)
        w = bDataReadU16(reader);
    for (uint8_t& t : key->target)
        t = bDataReadU8(reader);
    // Passes over the last byte of the key. bBuildKeys reads the keys back to back with one
    // reader, so leaving it out would shift each key after the first.
    bDataReadU8(reader);
}

template <typename Key>
Key* bBuildKeys(const TBActorScan& scan, const TBTrackFile& file, TBCarver* carver)
{
    // A track without keys gets a null pointer and takes nothing from the carver, matching the 0
    // it added to the scan's total.
    if (!file.keyCount)
        return nullptr;
    Key* keys = carver->take<Key>(file.keyCount);
    // No failure is tested here, as bScanTrack has already found the whole key array inside the
    // image.
    TBDataReader reader = bReaderAt(scan, file.keys);
    for (uint16_t i = 0; i < file.keyCount; i++)
        bReadKey(&reader, &keys[i]);
    return keys;
}

template <typename Key>
void bBuildTrack3(const TBActorScan& scan, const TBTrackFile& file, TBAnimTrack3Of<Key>* track, TBCarver* carver)
{
    std::memcpy(track->base, file.base, sizeof track->base);
    std::memcpy(track->step, file.step, sizeof track->step);
    track->keyCount = file.keyCount;
    track->keys = bBuildKeys<Key>(scan, file, carver);
}

// The base records, then every target's offset records, in host order.
void bBuildMorphRecords(const TBActorScan& scan, uint32_t offset, _TBMorphHeader* morph, TBCarver* records)
{
    const uint64_t count = uint64_t(morph->vertexCount) * (uint64_t(morph->targetCount) + 1);
    TBMorphRecord* out = records->take<TBMorphRecord>(count);
    const uint8_t* from = scan.image + offset + BActrMorph::Records;
    for (uint64_t i = 0; i < count; i++, from += BActrMorph::RecordSize) {
        TBMorphRecord& r = out[i];
        for (int k = 0; k < 3; k++) {
            // The floats are picked up as big-endian 32-bit words and their bits copied over
            // unchanged; assigning the integer to the float would convert its value instead.
            const uint32_t p = plDLReadBig(from + 4 * k, 4), n = plDLReadBig(from + BActrMorph::RecordNormal + 4 * k, 4);
            std::memcpy(&r.position[k], &p, 4);
            std::memcpy(&r.normal[k], &n, 4);
        }
        // Offset records are matched to their base record by order, so their vertex field is not
        // taken over.
        r.vertex = i < morph->vertexCount ? plDLReadBig(from + BActrMorph::RecordVertex, 4) : 0;
        r.spare = 0;
    }
    morph->base = out;
    // With 100 vertices the base records are out[0] to out[99], and the offsets start at out[100].
    morph->offsets = out + morph->vertexCount;
}

// The native morph header at `offset` with its track and records.
_TBMorphHeader* bBuildMorph(const TBActorScan& scan, uint32_t offset, TBCarver* records, TBCarver* keys)
{
    TBMorphFile from;
    bReadMorphFile(scan, offset, &from);
    _TBMorphHeader* morph = records->take<_TBMorphHeader>(1);
    *morph = {from.targetCount, from.vertexCount, from.flags, from.lowIndex, from.highIndex, {}, nullptr, nullptr};
    bBuildTrack3(scan, from.weights, &morph->weights, keys);
    bBuildMorphRecords(scan, offset, morph, records);
    return morph;
}

// Events and morph headers come from `records`, keys from `keys`.
void bBuildNode(const TBActorScan& scan, int position, _TBActorNode* nodes, _TBActor* actor, TBCarver* records,
                TBCarver* keys)
{
    // Native nodes are stored by depth-first position, and the links in shape are positions too.
    // The index from the file matters only for the node table.
    const TBNodeShape& shape = scan.shape[position];
    TBNodeFile file;
    bReadNodeFile(scan, shape.offset, &file);
    _TBActorNode* node = &nodes[position];
    bBuildTrack3(scan, file.track[0], &node->position, keys);
    bBuildTrack3(scan, file.track[1], &node->scale, keys);
    _TBAnimTrack4& rotation = node->rotation;
    rotation.keyCount = file.track[2].keyCount;
    rotation.keys = bBuildKeys<_TBAnimKey4>(scan, file.track[2], keys);
    std::memcpy(rotation.base, file.track[2].base, sizeof rotation.base);
    std::memcpy(rotation.step, file.track[2].step, sizeof rotation.step);
    node->type = file.type;
    node->flags = file.flags;
    if (file.type == BACTORNODE_BONE) {
        std::memcpy(node->bindMatrix, file.bind, sizeof node->bindMatrix);
        node->paletteIndex = file.paletteIndex;
    }
    // Nodes without a mesh record get null links, whatever the file holds there, because the scan
    // did not check those values.
    for (int i = 0; i < 4; i++)
        node->meshLinks[i] = bHasMeshRecord(file.type) && file.meshLinks[i] ? scan.image + file.meshLinks[i] : nullptr;
    // The address of the next node is valid even if that node is not built yet. Its prev is
    // written here, possibly before its own turn, so building a node must not clear or assign the
    // whole record. As the rings are closed, each node receives its prev from its predecessor.
    node->next = &nodes[shape.next];
    node->next->prev = node;
    node->parent = shape.parent == BNODE_NONE ? nullptr : &nodes[shape.parent];
    node->firstChild = shape.firstChild == BNODE_NONE ? nullptr : &nodes[shape.firstChild];
    node->crc = file.crc;
    node->eventCount = file.eventCount;
    node->events = file.eventCount ? records->take<_TBActorAnimEvent>(uint32_t(file.eventCount)) : nullptr;
    for (int32_t i = 0; i < file.eventCount; i++) {
        const TBEventFile from = bReadEventFile(scan, file.events + uint32_t(i) * BActrEvent::Size);
        _TBActorAnimEvent* event = &node->events[i];
        // Cannot wrap in 32 bits, since bScanEvents found the same sum to be no larger than the
        // image.
        const uint32_t data = scan.eventText + from.data;
        event->frame = from.frame;
        // Names and data are not copied but point into the image, which therefore has to stay in
        // memory as long as the actor does.
        event->name = reinterpret_cast<const char*>(scan.image + scan.eventText + from.name);
        event->data = scan.image + data;
        // The file gives no length, so this is the number of bytes left up to the end of the
        // image, an upper limit rather than the size of the data itself.
        event->dataLength = scan.size - data;
        event->kind = from.kind;
    }
    if (file.morph)
        node->morph = bBuildMorph(scan, file.morph, records, keys);
    node->patchHeader = file.patch ? scan.image + file.patch : nullptr;
    node->index = int32_t(file.index);
    node->actor = actor;
    node->aux = file.aux ? scan.image + file.aux : nullptr;
    // Start of the node's record in the image, from which bFixupActor finds the mesh of an
    // asynchronous node.
    node->record = scan.image + shape.offset;
    actor->nodeTable[file.index] = node;
}

void bBuildSegments(const TBActorScan& scan, _TBActor* actor)
{
    for (uint32_t i = 0; i < scan.segmentCount; i++) {
        const uint32_t at = scan.segments + i * BActrSegment::Size;
        TBDataReader reader = bReaderAt(scan, at);
        _TBActorAnimSegment* segment = &actor->segments[i];
        segment->crc = bDataReadU32(&reader);
        segment->firstFrame = int32_t(bDataReadU32(&reader));
        segment->lastFrame = int32_t(bDataReadU32(&reader));
        segment->frameTime = int32_t(bDataReadU32(&reader));
        // Steps over the part of the record between the frame time and the type CRC, which the
        // native segment does not take from the file.
        bDataSeek(&reader, at + BActrSegment::TypeCrc);
        segment->actor = actor;
        segment->typeCrc = bDataReadU32(&reader);
        segment->variantIndex = bDataReadU8(&reader);
        segment->variantCount = bDataReadU8(&reader);
        segment->flags = bDataReadU16(&reader);
        const uint32_t name = bDataReadU32(&reader);
        segment->name = scan.segmentNames && name ? reinterpret_cast<const char*>(scan.image + name) : nullptr;
    }
}

// A segment has events when any event lies on one of its whole frames.
void bMarkSegmentsWithEvents(_TBActor* actor)
{
    for (uint32_t s = 0; s < actor->segmentCount; s++) {
        _TBActorAnimSegment* segment = &actor->segments[s];
        // Segment frames are in 1/1024 frame and event frames are whole. A segment from 1536 to
        // 5120 covers frames 1 to 5, so an event on frame 1 counts although the segment starts
        // halfway through it.
        const int32_t first = segment->firstFrame >> 10, last = segment->lastFrame >> 10;
        // Stops at the first node that sets the flag. A segment whose flag was already set in the
        // file is not searched at all.
        for (int n = 0; n < actor->nodeCount && !(segment->flags & BANIMSEGMENT_HASEVENTS); n++) {
            const _TBActorNode* node = actor->nodeTable[n];
            for (int32_t e = 0; e < node->eventCount; e++)
                if (first <= node->events[e].frame && node->events[e].frame <= last)
                    segment->flags |= BANIMSEGMENT_HASEVENTS;
        }
    }
}

// The radius of a file that gives none (0): the distance from the bounds'
// centre to their farthest corner, so that screen-size levels of detail
// still have a size to measure (with 0 every distance would take the last).
float bBoundsRadius(const float bounds[6])
{
    float squared = 0.0f;
    for (int axis = 0; axis < 3; axis++) {
        // The bounds hold two values per axis, side by side. Extents of 6, 8 and 0 give halves of
        // 3, 4 and 0, and so a radius of 5.
        const float half = (bounds[2 * axis + 1] - bounds[2 * axis]) * 0.5f;
        squared += half * half;
    }
    return std::sqrt(squared);
}

_TBActor* bBuildActor(const TBActorScan& scan, const _TBPackageIndex* package, bool ownsImage)
{
    // Each term belongs to a take from one of the carvers, so a new kind of record needs a term
    // here and a count in the scan. The sum is kept in 64 bits so that the limit below can catch a
    // total too large for the heap call.
    const uint64_t bytes = sizeof(_TBActor) + scan.nodeCount * (sizeof(_TBActorNode*) + sizeof(_TBActorNode)) +
                           scan.segmentCount * uint64_t(sizeof(_TBActorAnimSegment)) +
                           scan.events * sizeof(_TBActorAnimEvent) + scan.morphs * sizeof(_TBMorphHeader) +
                           scan.morphRecords * sizeof(TBMorphRecord) +
                           scan.keys3 * sizeof(_TBAnimKey3) + scan.keys4 * sizeof(_TBAnimKey4) +
                           scan.keysTarget * sizeof(_TBAnimKeyTarget3);
    auto* block = bytes <= UINT32_MAX ? static_cast<uint8_t*>(bkHeapCalloc(uint32_t(bytes), 0, "File", __LINE__,
                                                                            BALLOC_ACTOR))
                                      : nullptr;
    // A total above 32 bits ends here too, and the caller reports either case as being out of
    // memory.
    if (!block)
        return nullptr;
    // Pointer-aligned records first, the keys (16-bit fields) last.
    TBCarver carver{block};
    _TBActor* actor = carver.take<_TBActor>(1);
    actor->nodeTable = carver.take<_TBActorNode*>(scan.nodeCount);
    _TBActorNode* nodes = carver.take<_TBActorNode>(scan.nodeCount);
    actor->segments = carver.take<_TBActorAnimSegment>(scan.segmentCount);
    // The keys start at a distance from the end of the block equal to their total size. Events and
    // morphs fill the gap between the fixed records and this point, so the two carvers can advance
    // in turn while nodes are built.
    TBCarver keys{block + bytes - scan.keys3 * sizeof(_TBAnimKey3) - scan.keys4 * sizeof(_TBAnimKey4) -
                  scan.keysTarget * sizeof(_TBAnimKeyTarget3)};
    TBCarver records{carver.at};

    TBDataReader header = bReaderAt(scan, BActrHeader::Group);
    actor->info.packageId = package->packageId;
    actor->info.group = bDataReadU16(&header);
    // The scan enters the first node of the root ring before any other, so it has position 0.
    actor->rootNode = &nodes[0];
    // The BACTORFLAG_PASSES bits are cleared whatever the file says, so a new actor starts without
    // them.
    actor->flags = scan.flags & ~BACTORFLAG_PASSES;
    actor->segmentCount = scan.segmentCount;
    bDataSeek(&header, BActrHeader::Radius);
    bReadFloats(&header, &actor->radius, 1);
    bReadFloats(&header, actor->bounds, 6);
    if (actor->radius == 0.0f)
        actor->radius = bBoundsRadius(actor->bounds);
    actor->boneCount = scan.boneCount;
    bDataSeek(&header, BActrHeader::SkinVertexType);
    actor->skinVertexType = bDataReadU8(&header);
    actor->eventText = scan.eventText ? scan.image + scan.eventText : nullptr;
    actor->segmentNames = scan.segmentNames ? scan.image + scan.segmentNames : nullptr;
    actor->nodeCount = scan.nodeCount;
    actor->image = scan.image;
    actor->imageSize = scan.size;
    actor->ownsImage = ownsImage;
    for (int i = 0; i < scan.found; i++)
        bBuildNode(scan, i, nodes, actor, &records, &keys);
    // Comes after the nodes and uses the same two carvers; the scan has counted this morph
    // together with theirs.
    if (scan.skinMorph)
        actor->skinMorph = bBuildMorph(scan, scan.skinMorph, &records, &keys);
    bBuildSegments(scan, actor);
    // Needs both the node table with its events and the segments' frames and flags, so it has to
    // follow the two builds.
    bMarkSegmentsWithEvents(actor);
    return actor;
}

// The hooks and fix-ups, node by node in depth-first order, then the skin.
void bFixupActor(_TBActor* actor)
{
    for (int i = 0; i < actor->nodeCount; i++) {
        _TBActorNode* node = actor->rootNode + i;   // the nodes lie in depth-first order
        // Other event kinds need no hook. With no hook installed, scripted events stay as they
        // were built.
        for (int32_t e = 0; e < node->eventCount; e++)
            if (node->events[e].kind == BANIMEVENT_SCRIPTED && fixupAnimationEventCallback)
                fixupAnimationEventCallback(actor, node, &node->events[e]);
        if (node->patchHeader)
            node->patches = bFixupPatchMesh(actor->image, node->patchHeader, actor);
        // An asynchronous mesh takes two steps: its data is fixed up from the record in the image,
        // and the resulting mesh is then passed on to bFixupAsyncMesh.
        if (node->type == BACTORNODE_ASYNCMESH) {
            node->mesh = bFixupMeshData(actor->image, node->record + BActrNode::Mesh, actor, true);
            bFixupAsyncMesh(node->mesh, actor->image, actor);
        } else if (bIsMeshNode(node->type)) {
            bFixupMesh(actor->image, node, actor);
        }
    }
    if (actor->flags & BACTORFLAG_SOFTSKIN)
        bFixupSoftSkin(actor);
}

}   // namespace

_TBResourceInfo* bLoadActorByCRC(_TBPackageIndex* package, uint32_t crc)
{
    int size = 0;
    auto* image = static_cast<uint8_t*>(bkLoadFileByCRC(package, crc, nullptr, &size, nullptr, 0));
    if (!image)
        return nullptr;
    // An image from a package marked BPACKAGEID_MEMORY is not the actor's to free, neither on a
    // refusal here nor in bDeleteActor.
    const bool ownsImage = !(package->packageId & BPACKAGEID_MEMORY);
    // Has to start zeroed: the scan only adds to the totals and the node count, and expects no
    // index to be marked as used.
    TBActorScan scan{};
    scan.image = image;
    scan.size = uint32_t(size);
    _TBActor* actor = nullptr;
    if (bScanActor(&scan)) {
        actor = bBuildActor(scan, package, ownsImage);
        if (!actor)
            bFail(&scan, "out of memory for the actor's records");
    }
    // Reached both by a refused image and by a failed allocation. In neither case is there an
    // actor to undo, so only the image may need freeing.
    if (!actor) {
        bRefuseEntry(BDVERBOSEMODULE_ACTOR, "bLoadActorByCRC", package, crc, "%s", scan.why.text);
        if (ownsImage)
            bkHeapFree(image);
        return nullptr;
    }
    // Nothing after this point can refuse the actor, so no hook or fix-up ever has to be taken
    // back by the loader.
    bFixupActor(actor);
    return &actor->info;
}

void bDeleteActor(_TBResourceInfo* resource)
{
    // The resource is the actor's info member, as returned by bLoadActorByCRC. The cast back works
    // only while info is the first member of _TBActor.
    auto* actor = reinterpret_cast<_TBActor*>(resource);
    for (int i = 0; i < actor->nodeCount; i++) {
        _TBActorNode* node = actor->rootNode + i;   // the nodes lie in depth-first order
        // Mirrors the fix-up: the free hook gets the same scripted events in the same order, while
        // nodes, events and image are still in place.
        for (int32_t e = 0; e < node->eventCount; e++)
            if (node->events[e].kind == BANIMEVENT_SCRIPTED && freeAnimationEventCallback)
                freeAnimationEventCallback(actor, node, &node->events[e]);
        if (node->type == BACTORNODE_ASYNCMESH)
            bDeleteAsyncMesh(node);
        else if (bIsMeshNode(node->type))
            bDeleteMesh(node);
        else
            bDeletePatches(node);
    }
    if (actor->flags & BACTORFLAG_SOFTSKIN)
        bDeleteSoftSkin(actor);
    // The image goes after the hooks and mesh deletions, since event names and data point into it,
    // and before the actor, whose record holds the pointer to it.
    if (actor->ownsImage)
        bkHeapFree(actor->image);
    // Frees the nodes, tables, segments, events, morphs and keys at once, as they were all carved
    // from this one block.
    bkHeapFree(actor);
}

int CountActorNodes(_TBActorNode* first)
{
    int count = 0;
    _TBActorNode* node = first;
    // A null ring counts as 0, which is what ends the recursion at nodes without children.
    if (node) {
        // The test comes at the end because the walk starts on the node it stops at. For siblings
        // A and B with C below A the result is 3. A ring that does not lead back to `first` would
        // never end the loop.
        do {
            count += 1 + CountActorNodes(node->firstChild);
            node = node->next;
        } while (node != first);
    }
    return count;
}
