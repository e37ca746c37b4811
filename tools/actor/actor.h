// Builds actor files ("ACTR"): nodes in sibling and child rings with the node
// table, position, scale and rotation tracks quantised to 16 bits with a base
// and step per component, morph-weight tracks, animation events with their
// text area, skin bones' bind matrices, and the segment table with its
// variant groups and names.
//
// The actor builder makes an actor from a glTF 2.0 file's nodes and first
// animation plus a segment list (below).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct ActrKey3 {
    uint16_t frame;   // whole frames
    float value[3];
};
struct ActrKey4 {
    uint16_t frame;
    float value[4];   // x, y, z, w
};
struct ActrMorphKey {
    uint16_t frame;
    float weight[3];
    uint8_t target[3];   // 0: none
};

struct ActrEvent {
    int32_t frame = 0;   // whole frames
    std::string name;
    std::string data;    // text for kind 0, any bytes for kind 1 (a terminator follows)
    uint8_t kind = 0;
};

struct ActrMorph {
    uint32_t targetCount = 0;
    uint32_t vertexCount = 0;
    std::vector<ActrMorphKey> weights;   // a weight track when not empty
};

struct ActrNode {
    std::string name;
    int parent = -1;      // an earlier node; children keep their order
    uint8_t type = 0;     // 1 skin bone, 2, 4, 5, 6 meshes, anything else none
    uint8_t flags = 0;    // beyond the key bits the tracks give (0x20: static)
    std::vector<ActrKey3> position, scale;
    std::vector<ActrKey4> rotation;
    std::vector<ActrEvent> events;
    float bind[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};   // skin bones
    int32_t paletteIndex = 0;                                                      // skin bones
    bool hasMorph = false;
    ActrMorph morph;
};

struct ActrSegment {
    std::string name;
    int32_t firstFrame = 0;     // 1/1024 frame
    int32_t lastFrame = 0;
    int32_t frameTime = 1024;   // sixtieths of a second x 1024 per frame
    std::string type;           // variants share it and follow each other; empty: the name
};

struct ActrSource {
    std::vector<ActrNode> nodes;   // the first is the first root-level node
    std::vector<ActrSegment> segments;
    float bounds[6] = {-1, 1, -1, 1, -1, 1};   // min x, max x, min y, max y, min z, max z
    uint16_t group = 0;
    uint32_t flags = 0;
    uint8_t boneCount = 0;
    bool segmentNames = true;   // write the segment-name area
};

// Lays the actor out. False, with the reason, for a node whose parent is not
// an earlier node, more than 255 nodes, a segment that ends before it starts,
// or more than 255 variants of one type.
bool actrBuild(const ActrSource& source, std::vector<uint8_t>* file, std::string* error);

// ---------------------------------------------------------------- the builder
// A segment list, one item a line, '#' starts a comment:
//   fps N                          frames per second of the sampled animation (default 60)
//   segment NAME FIRST LAST [type TYPE] [frametime N]
//                                  whole frames, inclusive; frametime defaults to 61440 / fps
//   event NODE FRAME NAME [TEXT]   a named event on a node (kind 0)
//   script NODE FRAME NAME         a scripted event (kind 1) with no data
struct ActrSegmentList {
    int fps = 60;
    std::vector<ActrSegment> segments;
    struct NodeEvent {
        std::string node;
        ActrEvent event;
    };
    std::vector<NodeEvent> events;
};
bool actrParseSegmentList(const std::string& text, ActrSegmentList* list, std::string* error);

// The nodes of a glTF file (.gltf or .glb) with its first animation sampled
// at every whole frame, events and segments from the list added.
bool actrFromGltf(const std::string& path, const ActrSegmentList& list, ActrSource* source, std::string* error);
