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

#include "texture/texture.h"

struct BigEndianWriter;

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

// A morphed vertex: its index in the mesh and base position and normal, or
// in a target the offsets from them.
struct ActrMorphVertex {
    uint32_t vertex = 0;
    float position[3] = {0, 0, 0};
    float normal[3] = {0, 0, 0};
};

struct ActrMorph {
    uint32_t targetCount = 0;
    uint32_t vertexCount = 0;            // without base records; theirs otherwise
    std::vector<ActrMorphKey> weights;   // a weight track when not empty
    std::vector<ActrMorphVertex> base;   // the base records
    std::vector<std::vector<ActrMorphVertex>> targets;   // offset records, as many as the base's, per target
};

// Meshes. A vertex-buffer mesh lays its primitives' vertices out one after
// another in the actor's vertex type; a display-list mesh keeps one array of
// each attribute and draws each primitive as a segment of its display list
// through indices; a type-4 mesh calls one whole list, which binds the
// batches' textures through handles.
enum ActrMeshKind { ACTR_MESH_VERTEXBUFFER, ACTR_MESH_DISPLAYLIST, ACTR_MESH_ASYNC };

struct ActrVertex {
    float position[3] = {0, 0, 0};
    float normal[3] = {0, 0, 1};
    uint8_t colour[4] = {128, 128, 128, 128};   // 128 full intensity
    float uv[2] = {0, 0};
};

struct ActrPrim {
    uint8_t code = 3;                // BDPRIMTYPE_ (quads in strip order)
    uint8_t wrap = 0;                // 0x1 repeat in S, 0x2 repeat in T
    std::vector<uint16_t> vertices;  // into the mesh's vertices
};

struct ActrBatch {
    std::string texture[2];          // package entry names; empty for none
    std::vector<ActrPrim> prims;
};

// Solid, colour-key and alpha passes.
struct ActrMesh {
    ActrMeshKind kind = ACTR_MESH_VERTEXBUFFER;
    std::vector<ActrVertex> vertices;
    std::vector<ActrBatch> passes[3];
    bool colours = true;             // display lists: a colour array
};

// A patch: countU by countV control vertices (U fastest), Bezier (type 0,
// degree 3) or B-spline (type 1) with its knot flags (15: clamped everywhere).
struct ActrPatch {
    uint32_t type = 0;
    uint32_t countU = 4, countV = 4, degree = 3, knotFlags = 15;
    std::string texture;             // package entry name; empty for none
    std::vector<ActrVertex> controls;
};

// A soft skin: vertices weighted to up to three bones (palette indices),
// primitives of at most ten bones each. A vertex-buffer skin lays each
// primitive's vertices out as blended vertices whose slot bytes name the
// primitive's bones; a display-list skin keeps one array of each attribute,
// a list segment per primitive and the CPU's source records.
struct ActrSkinVertex {
    ActrVertex vertex;
    uint8_t bones[3] = {0, 0, 0};
    float weights[3] = {1, 0, 0};
};

struct ActrSkinPrim {
    uint8_t code = 4;                // BDPRIMTYPE_
    uint8_t flags = 0;               // 0x1, 0x2 repeat in S, T; 0x4 skipped by outline modes
    std::vector<uint16_t> vertices;  // into the skin's vertices
};

struct ActrSkinBatch {
    std::string texture[2];
    std::vector<ActrSkinPrim> prims;
};

struct ActrSkin {
    bool displayList = false;
    uint8_t weights = 1;             // per vertex, 1 to 3
    uint16_t flags = 0;              // beyond the display-list bit: 0x4, 0x8, 0x10 (short one-weight sources)
    std::vector<ActrSkinVertex> vertices;
    std::vector<ActrSkinBatch> passes[3];
    bool colours = true;             // display lists: a colour array
    std::vector<ActrPatch> patches;
    bool hasMorph = false;
    ActrMorph morph;                 // its base records name the skin's vertices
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
    ActrMesh mesh;                   // node types 2, 4 and 6
    std::vector<ActrPatch> patches;  // a patch header when not empty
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
    float radius = -1;   // negative: the distance from the origin to the bounds' farthest corner
    uint16_t group = 0;
    uint32_t flags = 0;
    uint8_t boneCount = 0;
    bool segmentNames = true;   // write the segment-name area
    // The actor's vertex type: of vertex-buffer meshes (0 plain, 2 two texture
    // coordinates), or of display-list meshes (16 indexed); one kind per actor.
    uint8_t vertexType = 0;
    // A soft skin (actor flag 0x1 is set for it); its vertex type replaces the
    // actor's: blended vertices, or the one-bone indexed display lists.
    bool hasSkin = false;
    ActrSkin skin;
};

// The animation set of an actor, to be built apart from its model: its nodes
// with their keys and events and its segments, without meshes or flags.
ActrSource actrAnimationSet(const ActrSource& source);
// Whether `other` has the model's node layout (as many nodes, the same names
// and parents in the same order), as a level of detail or an animation set
// must; false, with the first difference, when not.
bool actrSameLayout(const ActrSource& model, const ActrSource& other, std::string* error);

// Lays the actor out. False, with the reason, for a node whose parent is not
// an earlier node, more than 255 nodes, a segment that ends before it starts,
// more than 255 variants of one type, or a mesh whose kind the vertex type
// cannot draw or whose primitives name missing vertices.
bool actrBuild(const ActrSource& source, std::vector<uint8_t>* file, std::string* error);

// The mesh record of a mesh node (BActrNode::Mesh on) with its data appended
// to `out`; false, with the reason, for a mesh that cannot be written.
bool actrWriteMesh(BigEndianWriter* out, const ActrMesh& mesh, uint8_t vertexType, std::vector<uint8_t>* record,
                   std::string* error);

// A patch header with its patches' control vertices appended to `out`; its
// offset. False, with the reason, for a patch with fewer control vertices
// than its counts.
bool actrWritePatches(BigEndianWriter* out, const std::vector<ActrPatch>& patches, uint32_t* at, std::string* error);
// A morph record appended to `out`: the header with its weight track at
// `at`, its keys at `keys`, then the base and offset records.
void actrWriteMorph(BigEndianWriter* out, const ActrMorph& morph, uint32_t* at, uint32_t* keys);
// The skin's data appended to `out` and its record (the header's bytes from
// 0x20 to 0x84) in `record`; the skin's vertex type. False, with the reason,
// for a primitive of more than ten bones or naming missing vertices, a bone
// at or past `bones`, or weights outside 1 to 3.
bool actrWriteSkin(BigEndianWriter* out, const ActrSkin& skin, uint8_t bones, std::vector<uint8_t>* record,
                   uint8_t* vertexType, std::string* error);

// ---------------------------------------------------------------- the builder
// A segment list, one item a line, '#' starts a comment:
//   fps N                          frames per second of the sampled animation (default 60)
//   segment NAME FIRST LAST [type TYPE] [frametime N]
//                                  whole frames, inclusive; frametime defaults to 61440 / fps
//   event NODE FRAME NAME [TEXT]   a named event on a node (kind 0)
//   script NODE FRAME NAME [SCRIPT] a scripted event (kind 1); its data the
//                                  script in the text form of world scripts
//                                  (tools/worldscript): the version, the number
//                                  of actions and their records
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

// A texture of the actor's package: its entry name and picture.
struct ActrTexture {
    std::string entry;   // "<name>.tex"
    TexImage picture;
};

// The nodes of a glTF file (.gltf or .glb) with its first animation sampled
// at every whole frame, events and segments from the list added. Nodes with a
// mesh become vertex-buffer mesh nodes (each primitive a batch of triangle
// lists in the pass of its material's alpha mode: opaque solid, mask colour
// key, blend alpha), with vertex colours of COLOR_0 times the base colour
// (1.0 reads 128), and the base-colour textures go to `textures` when given.
// Morph targets become morph records, their weight channels morph-weight
// tracks (the three heaviest targets a frame); an actor with morphed meshes
// draws all its meshes as display lists. A node with a skinned mesh becomes
// the actor's soft skin (one weight: vertex buffer; more: display lists),
// the skin's joints its bones. A patch source beside the model (its name with
// ".patch") adds curved patches to the nodes and the skin it names.
bool actrFromGltf(const std::string& path, const ActrSegmentList& list, ActrSource* source, std::string* error,
                  std::vector<ActrTexture>* textures = nullptr);
