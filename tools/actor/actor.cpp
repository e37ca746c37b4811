// The actor writer. Layout: the header, the node records in node order, then
// the keys, events and morph records of each node, the segment table, the
// node table, and last the event text area and the segment-name area.
#include <algorithm>
#include <cmath>
#include <map>
#include <type_traits>

#include "actor/actor.h"
#include "bActor/bActorFile.h"
#include "bActor/bActorTypes.h"
#include "bKernel/bString.h"
#include "common/bigEndianWriter.h"

namespace {

// Builds the CRC table on first use and then hashes the name. Entry 0 of a CRC table is zero even
// once built, so entry 1 serves as the test for a table that is still blank.
uint32_t actrCrc(const std::string& name)
{
    if (!bCRCtable[1])
        bBuildCRCTable();
    return bkStringCRC(name.c_str(), 0);
}

// The given radius, or the distance from the origin to the bounds' farthest corner.
float actrRadius(const ActrSource& source)
{
    // A negative radius means none was given; zero counts as a given radius and is returned as it
    // stands.
    if (source.radius >= 0.0f)
        return source.radius;
    float squared = 0.0f;
    for (int axis = 0; axis < 3; axis++) {
        // Bounds hold two values per axis, and the one farther from zero counts whichever comes
        // first. Bounds of -3..1, 0..4 and 0..0 give 3, 4 and 0, so the radius is 5.
        const float far = std::max(std::fabs(source.bounds[2 * axis]), std::fabs(source.bounds[2 * axis + 1]));
        squared += far * far;
    }
    return std::sqrt(squared);
}

// Base and step per component for values quantised to 16 bits.
struct ActrQuantiser {
    float base[4] = {};
    float step[4] = {};

    // Finds the range of each component over all keys, so that 0 stands for the lowest value and
    // 65535 for the highest. With a range of 2 to 4 the step is 2/65535: 2 becomes 0, 4 becomes
    // 65535 and 3 lands near 32768. Without keys, base and step stay zero.
    template <typename Key>
    ActrQuantiser(const std::vector<Key>& keys, int components)
    {
        for (int c = 0; c < components; c++) {
            float low = 0, high = 0;
            for (size_t k = 0; k < keys.size(); k++) {
                const float v = component(keys[k], c);
                low = k ? std::min(low, v) : v;
                high = k ? std::max(high, v) : v;
            }
            base[c] = low;
            step[c] = (high - low) / 65535.0f;
        }
    }
    static float component(const ActrKey3& key, int c) { return key.value[c]; }
    static float component(const ActrKey4& key, int c) { return key.value[c]; }
    static float component(const ActrMorphKey& key, int c) { return key.weight[c]; }

    uint16_t quantise(float value, int c) const
    {
        // A component that never changes has a step of zero. Returning 0 avoids the division, and
        // the base alone then gives the value back.
        if (step[c] <= 0.0f)
            return 0;
        const float q = std::round((value - base[c]) / step[c]);
        // Float rounding can push the quotient slightly outside the range, which the 16-bit
        // conversion could not hold.
        return uint16_t(std::clamp(q, 0.0f, 65535.0f));
    }
};

// Offsets of what a node refers to, known once it is written.
struct ActrNodeOffsets {
    // Slots are position, scale, rotation, in that order; actrBuild fills them and actrWriteNode
    // reads them by the same indices. An offset of 0 here and below means the node has no such
    // data.
    uint32_t keys[3] = {};
    uint32_t events = 0;
    uint32_t morph = 0;
    uint32_t morphKeys = 0;
    uint32_t patches = 0;
    std::vector<uint8_t> mesh;   // the mesh record of a mesh node
};

bool actrHasMesh(const ActrNode& node)
{
    return node.type == BACTORNODE_MESH || node.type == BACTORNODE_ASYNCMESH || node.type == BACTORNODE_MESH6;
}

// Pools the event strings so that equal texts share one copy. Offsets count from the start of the
// area, not of the file: placing "step", "left" and "step" again returns 0, 5 and 0.
struct ActrTexts {
    std::string area;   // the event text area
    std::map<std::string, uint32_t> placed;

    uint32_t place(const std::string& text)
    {
        auto found = placed.find(text);
        if (found != placed.end())
            return found->second;
        const uint32_t at = uint32_t(area.size());
        area += text;
        area += '\0';
        placed[text] = at;
        return at;
    }
};

// Writes one record per key, the frame followed by the quantised components, and returns where
// they start. Returning 0 for no keys is unambiguous, as actrBuild reserves the header and node
// space at the front before any keys are written.
template <typename Key>
uint32_t actrWriteKeys(BigEndianWriter* out, const std::vector<Key>& keys, int components)
{
    if (keys.empty())
        return 0;
    out->align(4);
    const uint32_t at = out->position();
    // The track writers build their own quantiser from the same keys, so the base and step they
    // store match the values written here. Both must be given the same keys and component count.
    const ActrQuantiser q(keys, components);
    for (const Key& key : keys) {
        out->u16(key.frame);
        for (int c = 0; c < components; c++)
            out->u16(q.quantise(ActrQuantiser::component(key, c), c));
        // Morph keys also name the three targets their weights apply to; the zero byte brings the
        // record to 12 bytes.
        if constexpr (std::is_same_v<Key, ActrMorphKey>) {
            out->raw(key.target, 3);
            out->u8(0);
        }
    }
    return at;
}

// A track without keys holds its rest value as its base, which is what
// evaluating it at any frame gives.
template <typename Key>
void actrWriteTrack3(BigEndianWriter* out, const std::vector<Key>& keys, uint32_t keyOffset, float rest = 0.0f)
{
    // With an empty key list the quantiser's base and step are zero, so only the base needs
    // replacing by the rest value; scale passes 1 for it.
    const ActrQuantiser q(keys, 3);
    for (int c = 0; c < 3; c++)
        out->f32(keys.empty() ? rest : q.base[c]);
    out->u16(uint16_t(keys.size()));
    out->u16(0);
    for (int c = 0; c < 3; c++)
        out->f32(q.step[c]);
    out->u32(keyOffset);
}

// Unlike the three-component track, the key count and offset come before the base and step values.
// Without keys the base is 0, 0, 0, 1, the quaternion of no rotation.
void actrWriteTrack4(BigEndianWriter* out, const std::vector<ActrKey4>& keys, uint32_t keyOffset)
{
    const ActrQuantiser q(keys, 4);
    out->u16(uint16_t(keys.size()));
    out->u16(0);
    out->u32(keyOffset);
    out->u32(0);
    out->u32(0);
    for (int c = 0; c < 4; c++)
        out->f32(keys.empty() && c == 3 ? 1.0f : q.base[c]);
    for (int c = 0; c < 4; c++)
        out->f32(q.step[c]);
}

// Node order is the file's index order; rings follow the parents.
struct ActrRings {
    // Siblings form a circular list in index order, and an only child is its own next and
    // previous. If node 0 has children 1, 2 and 4, next runs 1, 2, 4, 1 and firstChild[0] is 1.
    // Nodes with parent -1 share a ring too, and -1 in firstChild means no children.
    std::vector<int> next, prev, firstChild;

    explicit ActrRings(const std::vector<ActrNode>& nodes)
        : next(nodes.size()), prev(nodes.size()), firstChild(nodes.size(), -1)
    {
        std::map<int, std::vector<int>> children;
        for (size_t i = 0; i < nodes.size(); i++)
            children[nodes[i].parent].push_back(int(i));
        for (const auto& [parent, ring] : children) {
            if (parent >= 0)
                firstChild[size_t(parent)] = ring.front();
            for (size_t k = 0; k < ring.size(); k++) {
                next[size_t(ring[k])] = ring[(k + 1) % ring.size()];
                // The ring size is added before the 1 is taken off because the index is unsigned;
                // for k = 0 the subtraction would otherwise wrap round.
                prev[size_t(ring[k])] = ring[(k + ring.size() - 1) % ring.size()];
            }
        }
    }
};

// Offset of a node record from the start of the file: records lie back to back after the header.
uint32_t actrNodeOffset(size_t index) { return BActrHeader::Size + uint32_t(index) * BActrNode::Size; }

void actrWriteNode(BigEndianWriter* out, const ActrSource& source, const ActrRings& rings, size_t i,
                   const ActrNodeOffsets& at)
{
    const ActrNode& node = source.nodes[i];
    // Pads up to this node's record. Nodes have to be written in ascending order, since resizing
    // to an earlier offset would cut off records already written.
    out->bytes.resize(actrNodeOffset(i));
    actrWriteTrack3(out, node.position, at.keys[0]);
    actrWriteTrack3(out, node.scale, at.keys[1], 1.0f);
    actrWriteTrack4(out, node.rotation, at.keys[2]);
    // Mesh record and bind matrix share the same place in the node: a mesh node puts its record
    // here, a type-1 node its bind matrix and palette index, and other nodes zeros.
    if (!at.mesh.empty()) {
        out->raw(at.mesh.data(), at.mesh.size());
    } else {
        for (const auto& row : node.bind)
            for (float v : row)
                out->f32(node.type == 1 ? v : 0.0f);
        out->u32(node.type == 1 ? uint32_t(node.paletteIndex) : 0);
    }
    // The links sit at a fixed offset, so the space after the mesh or bind data is filled up to it
    // whatever that data's length.
    out->bytes.resize(actrNodeOffset(i) + BActrNode::MeshLinks + 16);
    // Turns a node index into a file offset, and -1 into 0. No node can have offset 0, because the
    // header comes first.
    const auto link = [&](int other) { return other < 0 ? 0u : actrNodeOffset(size_t(other)); };
    out->u32(link(rings.next[i]));
    out->u32(link(rings.prev[i]));
    out->u32(link(node.parent));
    out->u32(link(rings.firstChild[i]));
    out->u8(node.type);
    // Bits 1, 2 and 4 mark keys for position, rotation and scale, a different order from the key
    // offset slots. A node with position and scale keys but no rotation keys gets 5 on top of its
    // own flags.
    out->u8(uint8_t(node.flags | (node.position.empty() ? 0 : 1) | (node.rotation.empty() ? 0 : 2) |
                    (node.scale.empty() ? 0 : 4)));
    out->u16(0);
    out->u32(actrCrc(node.name));
    out->u32(at.events);
    out->u32(uint32_t(node.events.size()));
    out->u32(at.morph);
    out->u32(at.patches);
    out->u32(uint32_t(i));
    out->u32(0);   // owner
    out->u32(0);   // auxiliary block
}

bool actrCheck(const ActrSource& source, std::string* error)
{
    // The header stores the node count in a single byte, hence the limit of 255.
    if (source.nodes.empty() || source.nodes.size() > 255) {
        *error = "an actor has 1 to 255 nodes";
        return false;
    }
    for (size_t i = 0; i < source.nodes.size(); i++) {
        const int parent = source.nodes[i].parent;
        // Requiring a parent with a lower index rules out cycles and keeps every link inside the
        // node table. Node 0 must have no parent, as the header names it as the root; later nodes
        // may also have -1.
        if (parent >= int(i) || parent < -1 || (i == 0 && parent != -1)) {
            *error = "node " + source.nodes[i].name + ": the parent must be an earlier node";
            return false;
        }
    }
    for (const ActrNode& node : source.nodes) {
        // Compares the two conditions for mesh nodes only; for a node without a mesh the mesh kind
        // is ignored.
        if ((node.type == BACTORNODE_ASYNCMESH) != (node.mesh.kind == ACTR_MESH_ASYNC) && actrHasMesh(node)) {
            *error = "node " + node.name + ": type-4 nodes and only they hold type-4 meshes";
            return false;
        }
    }
    for (const ActrSegment& segment : source.segments) {
        // A segment of a single frame, first equal to last, is allowed.
        if (segment.lastFrame < segment.firstFrame) {
            *error = "segment " + segment.name + " ends before it starts";
            return false;
        }
    }
    return true;
}

}   // namespace

// Writes the weight keys, then the morph record, then the vertex records. A morph with an empty
// base gets no vertex records; its target and vertex counts come from the stored numbers instead.
void actrWriteMorph(BigEndianWriter* out, const ActrMorph& morph, uint32_t* at, uint32_t* keys)
{
    const bool records = !morph.base.empty();
    const uint32_t vertices = records ? uint32_t(morph.base.size()) : morph.vertexCount;
    // The vertex range runs from low up to but not including high. Base vertices 4, 7 and 5 give 4
    // and 8; without records the range is 0 to the vertex count.
    uint32_t low = records ? UINT32_MAX : 0, high = records ? 0 : vertices;
    for (const ActrMorphVertex& v : morph.base) {
        low = std::min(low, v.vertex);
        high = std::max(high, v.vertex + 1);
    }
    *keys = actrWriteKeys(out, morph.weights, 3);
    out->align(4);
    *at = out->position();
    out->u32(records ? uint32_t(morph.targets.size()) : morph.targetCount);
    out->u32(vertices);
    out->u32(morph.weights.empty() ? 0 : 2);
    out->u32(0);
    out->u32(records ? low : 0);
    out->u32(high);
    out->u32(0);
    out->u32(0);
    actrWriteTrack3(out, morph.weights, *keys);
    const auto record = [&](const ActrMorphVertex& v, uint32_t vertex) {
        for (float p : v.position)
            out->f32(p);
        out->u32(vertex);
        for (float n : v.normal)
            out->f32(n);
        out->u32(0);
    };
    for (const ActrMorphVertex& v : morph.base)
        record(v, v.vertex);
    // Each target gets exactly as many records as the base, so a reader can step from target to
    // target by a fixed stride. Short targets are filled with default vertices and surplus ones
    // are dropped.
    for (const auto& target : morph.targets)
        for (size_t i = 0; i < morph.base.size(); i++)
            record(i < target.size() ? target[i] : ActrMorphVertex{}, 0);
}

// Writes the body first and the nodes and header last, since those hold offsets known only once
// the body is placed. The output file is assigned only on success; on failure it is left untouched
// and the error is set.
bool actrBuild(const ActrSource& source, std::vector<uint8_t>* file, std::string* error)
{
    if (!actrCheck(source, error))
        return false;
    const ActrRings rings(source.nodes);
    BigEndianWriter out;
    // Reserves the header and node records, so that offsets taken from here on are already final
    // file offsets.
    out.bytes.resize(actrNodeOffset(source.nodes.size()));

    // Keys, events and morph records of each node.
    ActrTexts texts;
    std::vector<ActrNodeOffsets> offsets(source.nodes.size());
    for (size_t i = 0; i < source.nodes.size(); i++) {
        const ActrNode& node = source.nodes[i];
        ActrNodeOffsets& at = offsets[i];
        at.keys[0] = actrWriteKeys(&out, node.position, 3);
        at.keys[1] = actrWriteKeys(&out, node.scale, 3);
        at.keys[2] = actrWriteKeys(&out, node.rotation, 4);
        if (!node.events.empty()) {
            out.align(4);
            at.events = out.position();
            for (const ActrEvent& event : node.events) {
                out.u32(uint32_t(event.frame));
                // Text offsets are relative to the event text area, which is written only after
                // the node table; the header holds where it starts.
                out.u32(texts.place(event.name));
                out.u32(texts.place(event.data));
                out.u8(event.kind);
                out.u8(0);
                out.u16(0);
            }
        }
        if (node.hasMorph)
            actrWriteMorph(&out, node.morph, &at.morph, &at.morphKeys);
        // The mesh record is kept in the node's offsets rather than written out, because it
        // belongs inside the node record. Patches are tried only if the mesh succeeded, so the
        // error is from the step that failed.
        if ((actrHasMesh(node) && !actrWriteMesh(&out, node.mesh, source.vertexType, &at.mesh, error)) ||
            (!node.patches.empty() && !actrWritePatches(&out, node.patches, &at.patches, error))) {
            *error = "node " + node.name + ": " + *error;
            return false;
        }
    }
    std::vector<uint8_t> skinRecord;
    uint8_t vertexType = source.vertexType;
    // The vertex type goes in by pointer, and the header later stores whatever it holds after this
    // call rather than the source's value.
    if (source.hasSkin && !actrWriteSkin(&out, source.skin, source.boneCount, &skinRecord, &vertexType, error)) {
        *error = "skin: " + *error;
        return false;
    }

    // Segments, each group of variants consecutive.
    out.align(4);
    const uint32_t segmentTable = out.position();
    std::vector<uint32_t> nameFixups;
    // A run of neighbouring segments of one type forms a group of variants, a segment without a
    // type using its name. Types walk, walk, run are written as variant 0 of 2, 1 of 2 and 0 of 1.
    // Segments of one type with another between them become separate groups.
    for (size_t s = 0; s < source.segments.size();) {
        const std::string& type = source.segments[s].type.empty() ? source.segments[s].name : source.segments[s].type;
        size_t end = s;
        while (end < source.segments.size() &&
               (source.segments[end].type.empty() ? source.segments[end].name : source.segments[end].type) == type)
            end++;
        // Variant number and count are written as single bytes.
        if (end - s > 255) {
            *error = "more than 255 variants of " + type;
            return false;
        }
        for (size_t k = s; k < end; k++) {
            const ActrSegment& segment = source.segments[k];
            out.u32(actrCrc(segment.name));
            out.u32(uint32_t(segment.firstFrame));
            out.u32(uint32_t(segment.lastFrame));
            out.u32(uint32_t(segment.frameTime));
            out.u32(0);
            out.u32(0);   // owner
            out.u32(actrCrc(type));
            out.u8(uint8_t(k - s));
            out.u8(uint8_t(end - s));
            out.u16(0);
            // Remembers where the name offset goes, as the names come later. It stays 0 when no
            // names are written.
            nameFixups.push_back(out.position());
            out.u32(0);
        }
        s = end;
    }
    out.align(4);
    const uint32_t nodeTable = out.position();
    for (size_t i = 0; i < source.nodes.size(); i++)
        out.u32(actrNodeOffset(i));
    const uint32_t eventText = texts.area.empty() ? 0 : out.position();
    out.raw(texts.area.data(), texts.area.size());
    uint32_t segmentNames = 0;
    if (source.segmentNames && !source.segments.empty()) {
        segmentNames = out.position();
        for (size_t k = 0; k < source.segments.size(); k++) {
            // The offset is patched in before the name is written, while the position is still the
            // name's start.
            out.patchU32(nameFixups[k], out.position());
            out.text8(source.segments[k].name);
        }
    }
    out.align(4);

    // The nodes, now that everything they point at has a place.
    BigEndianWriter nodes;
    for (size_t i = 0; i < source.nodes.size(); i++)
        actrWriteNode(&nodes, source, rings, i, offsets[i]);
    // The node buffer uses file offsets as well, so it starts with a blank header's length, which
    // is skipped here.
    std::copy(nodes.bytes.begin() + BActrHeader::Size, nodes.bytes.end(), out.bytes.begin() + BActrHeader::Size);

    BigEndianWriter header;
    header.u32(0);
    header.u16(source.group);
    // Resizing moves on to the next field at a fixed offset and leaves zeros in between.
    header.bytes.resize(BActrHeader::RootNode);
    header.u32(actrNodeOffset(0));
    header.u32(source.flags | (source.hasSkin ? BACTORFLAG_SOFTSKIN : 0u));
    header.bytes.resize(BActrHeader::Segments);
    header.u32(source.segments.empty() ? 0 : segmentTable);
    header.u32(uint32_t(source.segments.size()));
    header.f32(actrRadius(source));
    for (float b : source.bounds)
        header.f32(b);
    header.u8(source.boneCount);
    header.u8(vertexType);
    header.u16(0);
    header.u32(eventText);
    header.u32(segmentNames);
    header.bytes.resize(BActrHeader::NodeTable);
    header.u32(nodeTable);
    header.u8(0);
    header.u8(uint8_t(source.nodes.size()));
    header.bytes.resize(BActrHeader::Size);
    // The skin record overwrites its place in the finished header, so this has to follow the
    // resize to full size. Without a skin the record is empty and the zeros stay.
    std::copy(skinRecord.begin(), skinRecord.end(), header.bytes.begin() + BActrHeader::SoftSkin);
    std::copy(header.bytes.begin(), header.bytes.end(), out.bytes.begin());
    *file = std::move(out.bytes);
    return true;
}
