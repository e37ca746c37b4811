// Lays a simulation-data description out as a "SIMD" file.
#include "simd/simd.h"

#include <cstring>

#include "common/bigEndianWriter.h"

namespace {

// Writes a SimdFile as big-endian bytes: header, shape, body, joint and controller records, then
// the triangles. simdBuild works out every table offset from these record sizes before it writes
// anything, so each record writer must emit exactly its size or all later offsets are wrong. The
// helpers for spheres, capsules and boxes only fill in a SimdShape for the caller to add to the
// file.
constexpr uint32_t HEADER = 80, SHAPE = 208, BODY = 96, JOINT = 160, CONTROLLER = 176;

uint32_t floatBits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return bits;
}

void vector4(BigEndianWriter* out, const std::array<float, 4>& v)
{
    for (float f : v)
        out->f32(f);
}

bool hasTriangles(int32_t kind) { return kind == 4 || kind == 21; }

// trianglesAt is the file offset of this shape's triangles. A kind that has triangles gets its
// count in word 0 and their offset in word 2, replacing what the primitive held there; its other
// words go out unchanged.
void writeShape(BigEndianWriter* out, const SimdShape& shape, uint32_t trianglesAt)
{
    const uint32_t at = out->position();
    out->u32(uint32_t(shape.kind));
    out->f32(shape.mass);
    out->u32(shape.flags);
    out->u32(uint32_t(shape.next));
    vector4(out, shape.offset);
    std::array<uint32_t, 44> words = shape.primitive;
    if (hasTriangles(shape.kind)) {
        words[0] = uint32_t(shape.triangles.size());
        words[2] = shape.triangles.empty() ? 0 : trianglesAt - at;   // from the record's start
    }
    for (uint32_t w : words)
        out->u32(w);
}

// The parent comes as an argument, already adjusted by simdBuild, and body.parent is not read
// here. The zeros after the exclude bytes and at the end fill the record to 96 bytes.
void writeBody(BigEndianWriter* out, const SimdBody& body, int32_t parent)
{
    vector4(out, body.position);
    vector4(out, body.orientation);
    out->u32(uint32_t(body.shape));
    out->u32(body.childCrc);
    out->u32(body.parentCrc);
    out->u32(uint32_t(body.material));
    out->u32(body.id);
    out->u32(body.flags);
    out->raw(body.exclude, 6);
    out->u16(0);
    vector4(out, body.centreOfMassOffset);
    out->u32(uint32_t(parent));
    for (int i = 0; i < 3; ++i)
        out->u32(0);
}

// first is the record number of the first listed body, so index 3 becomes 5 with a torso and 4
// without one.
void writeJoint(BigEndianWriter* out, const SimdJoint& joint, int32_t first)
{
    out->u32(uint32_t(joint.kind));
    out->u32(uint32_t(joint.body1 < 0 ? 0 : joint.body1 + first));
    out->u32(uint32_t(joint.body2 < 0 ? 0 : joint.body2 + first));
    out->u32(uint32_t(joint.order));
    vector4(out, joint.anchor1);
    vector4(out, joint.anchor2);
    for (int i = 0; i < 4; ++i)
        out->u32(0);
    out->u32(joint.value);
    // Record 0 alone would not tell the world from a real body, so bit 0 of the flags marks a
    // negative body1.
    out->u32(joint.flags | (joint.body1 < 0 ? 1u : 0u));
    out->f32(joint.breakForce);
    out->u32(0);
    for (float p : joint.params)
        out->f32(p);
}

}   // namespace

// Throws std::out_of_range for a word outside 0 to 39, since a negative one turns into a huge
// size_t.
void SimdController::setFloat(int word, float value) { words.at(size_t(word)) = floatBits(value); }

// Words 0 to 3 hold the centre and 1, word 4 the radius; the rest stay 0.
SimdShape simdSphere(float mass, float radius, float x, float y, float z)
{
    SimdShape shape;
    shape.kind = 14;
    shape.mass = mass;
    const float words[] = {x, y, z, 1.0f, radius};
    for (size_t i = 0; i < std::size(words); ++i)
        shape.primitive[i] = floatBits(words[i]);
    return shape;
}

// The radius and length sit in words 8 and 9, after the centre and a 0 0 0 1 group.
SimdShape simdCapsule(float mass, float radius, float length, float x, float y, float z)
{
    SimdShape shape;
    shape.kind = 18;
    shape.mass = mass;
    const float words[] = {x, y, z, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, radius, length};
    for (size_t i = 0; i < std::size(words); ++i)
        shape.primitive[i] = floatBits(words[i]);
    return shape;
}

// hx, hy and hz go to words 8 to 10, followed by 1 in word 11.
SimdShape simdBox(float mass, float hx, float hy, float hz, float x, float y, float z)
{
    SimdShape shape;
    shape.kind = 12;
    shape.mass = mass;
    const float words[] = {x, y, z, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, hx, hy, hz, 1.0f};
    for (size_t i = 0; i < std::size(words); ++i)
        shape.primitive[i] = floatBits(words[i]);
    return shape;
}

std::vector<uint8_t> simdBuild(const SimdFile& file)
{
    // The body and joint records the loader skips come first.
    const int32_t first = file.hasTorso ? 2 : 1;
    const uint32_t bodyRecords = uint32_t(file.bodies.size()) + uint32_t(first);
    const uint32_t jointRecords = uint32_t(file.joints.size()) + 1;
    const uint32_t shapesAt = HEADER;
    const uint32_t bodiesAt = shapesAt + SHAPE * uint32_t(file.shapes.size());
    const uint32_t jointsAt = bodiesAt + BODY * bodyRecords;
    const uint32_t controllersAt = jointsAt + JOINT * jointRecords;
    // One shape and nothing else gives bodies at 288, joints at 384 and both controllers and
    // triangles at 544. The shape record at 80 then stores 544 - 80 = 464.
    uint32_t trianglesAt = controllersAt + CONTROLLER * uint32_t(file.controllers.size());

    BigEndianWriter out;
    out.u32(file.headerFlags);
    out.u16(file.group);
    // Fills the header with zeros from byte 6 up to byte 32.
    out.bytes.resize(32);
    out.u32(uint32_t(file.kind));
    out.u32(file.hasTorso ? 2u : 0u);
    out.u32(0);
    out.u32(0);
    out.u32(uint32_t(file.shapes.size()));
    out.u32(bodyRecords);
    out.u32(jointRecords);
    out.u32(uint32_t(file.controllers.size()));
    // An empty shape or controller table has offset 0. Bodies and joints have at least their
    // leading record, so their offsets are always set.
    out.u32(file.shapes.empty() ? 0 : shapesAt);
    out.u32(bodiesAt);
    out.u32(jointsAt);
    out.u32(file.controllers.empty() ? 0 : controllersAt);
    for (const SimdShape& shape : file.shapes) {
        writeShape(&out, shape, trianglesAt);
        // Each triangle takes 16 floats, 64 bytes. The last loop must write the triangles in this
        // same shape order for the offsets to hold.
        trianglesAt += 64 * uint32_t(shape.triangles.size());
    }
    // With a torso, a parent index above 0 is stored one higher.
    auto parent = [&file](int32_t index) { return index > 0 && file.hasTorso ? index + 1 : index; };
    // Record 0 is the torso or a default body, and a torso adds a default record 1, which together
    // make up the count in first. The torso's own parent value is not stored.
    writeBody(&out, file.hasTorso ? file.torso : SimdBody{}, -1);
    if (file.hasTorso)
        writeBody(&out, SimdBody{}, -1);
    for (const SimdBody& body : file.bodies)
        writeBody(&out, body, parent(body.parent));
    writeJoint(&out, SimdJoint{}, first);
    for (const SimdJoint& joint : file.joints)
        writeJoint(&out, joint, first);
    for (const SimdController& controller : file.controllers) {
        out.u32(uint32_t(controller.kind));
        // Unlike a joint's indices, the body number is written as it stands, without adding first.
        out.u32(uint32_t(controller.body));
        out.u32(controller.id);
        out.u32(0);
        for (uint32_t w : controller.words)
            out.u32(w);
    }
    for (const SimdShape& shape : file.shapes)
        for (const auto& triangle : shape.triangles)
            for (float f : triangle)
                out.f32(f);
    return out.bytes;
}
