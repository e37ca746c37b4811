// Builds simulation-data resources ("SIMD"): a header, then the shape, body,
// joint and controller records, then the triangles of triangle lists and
// bounded planes, big-endian, in the layout bSimulationData.h reads.
//
// Bodies and joints are given in the system's order; the writer adds the
// leading records the loader skips (one body record, or the torso record and
// one skipped record; one joint record) and turns body-array indices into the
// record numbers the file holds.
//
// Source text (one record a line, '#' starts a comment; numbers decimal or
// 0x hexadecimal; node names are stored as the CRC of their text):
//   kind <n>                               0 generic, 1 biped, 2 damped
//   group <n>                              the resource group
//   shape <kind> mass <m> [flags <f>] [next <n>] [offset x y z] words <w>...
//                                          the primitive's words, as floats
//   sphere mass <m> radius <r> [centre x y z]
//   capsule mass <m> radius <r> length <l> [centre x y z]
//   box mass <m> half x y z [centre x y z]
//   body|torso shape <n> [at x y z] [turn x y z w] [node <name>] [hang <name>]
//        [material <n>] [id <n>] [flags <f>] [parent <index>] [exclude <bits>]
//   joint <kind> <index1|world> <index2> [at x y z] [at2 x y z] [order <n>]
//        [value <n>] [flags <f>] [break <force>] [params p...]
//   controller <kind> <body> [id <n>] words <w>...   (integers; f<v> for a float)
// An error names the line.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct SimdShape {
    int32_t kind = 14;
    float mass = 1.0f;
    uint32_t flags = 0;
    int32_t next = -1;
    std::array<float, 4> offset{0.0f, 0.0f, 0.0f, 1.0f};
    std::array<uint32_t, 44> primitive{};   // host words of the primitive data
    std::vector<std::array<float, 16>> triangles;   // kinds 4 and 21: written after the records
};

struct SimdBody {
    std::array<float, 4> position{0.0f, 0.0f, 0.0f, 1.0f};
    std::array<float, 4> orientation{0.0f, 0.0f, 0.0f, 1.0f};
    int32_t shape = 0;
    uint32_t childCrc = 0;
    uint32_t parentCrc = 0;
    int32_t material = -1;
    uint32_t id = 0;
    uint32_t flags = 0;
    uint8_t exclude[6] = {};
    std::array<float, 4> centreOfMassOffset{0.0f, 0.0f, 0.0f, 1.0f};
    int32_t parent = -1;   // a body-array index
};

struct SimdJoint {
    int32_t kind = 0;
    int32_t body1 = 0;   // body-array indices; -1: the world
    int32_t body2 = 0;
    int32_t order = 0;
    std::array<float, 4> anchor1{0.0f, 0.0f, 0.0f, 1.0f};
    std::array<float, 4> anchor2{0.0f, 0.0f, 0.0f, 1.0f};
    uint32_t value = 0;
    uint32_t flags = 0;
    float breakForce = 0.0f;
    std::array<float, 20> params{};
};

// A controller as the file holds it: body and joint numbers in its words.
struct SimdController {
    int32_t kind = 4;
    int32_t body = 1;
    uint32_t id = 0;
    std::array<uint32_t, 40> words{};
    void setFloat(int word, float value);
};

struct SimdFile {
    int32_t kind = 0;
    uint32_t headerFlags = 0;
    uint16_t group = 0;
    bool hasTorso = false;
    SimdBody torso;
    std::vector<SimdShape> shapes;
    std::vector<SimdBody> bodies;
    std::vector<SimdJoint> joints;
    std::vector<SimdController> controllers;
};

// A sphere or capsule shape's primitive words.
SimdShape simdSphere(float mass, float radius, float x = 0.0f, float y = 0.0f, float z = 0.0f);
SimdShape simdCapsule(float mass, float radius, float length, float x = 0.0f, float y = 0.0f, float z = 0.0f);
SimdShape simdBox(float mass, float hx, float hy, float hz, float x = 0.0f, float y = 0.0f, float z = 0.0f);

// The file's bytes.
std::vector<uint8_t> simdBuild(const SimdFile& file);
// Reads the source text; false with the reason (and its line) on a fault.
bool simdParseSource(const std::string& text, SimdFile* file, std::string* error);
