// The actor layer's records: the native form of an actor file (actor, nodes,
// key tracks, events, segments, morph headers) and the run-time records built
// over it (instances, node instances, queued animations).
#pragma once
#include <cstdint>

#include "bKernel/bResource.h"
#include "bMaths/bMathsTypes.h"

struct _TBActor;
struct _TBActorInstance;
struct _TBActorNodeInstance;
struct _TBMesh;       // the mesh-drawing work's record of a mesh node
struct _TBSoftSkin;   // the soft-skin work's record of an actor's skin

// ------------------------------------------------------------------ key tracks
// Keys in host order. A stored component q means q x step + base.
struct _TBAnimKey3 {
    uint16_t frame;   // whole frames
    uint16_t value[3];
};
struct _TBAnimKey4 {
    uint16_t frame;
    uint16_t value[4];
};
struct _TBAnimKeyTarget3 {
    uint16_t frame;
    uint16_t weight[3];
    uint8_t target[3];   // the morph targets the weights belong to; 0 names none
};

// Position, scale and morph-weight tracks.
template <typename Key>
struct TBAnimTrack3Of {
    float base[3];
    uint16_t keyCount;
    uint16_t lastKey;   // the key used last: a search hint written while playing
    float step[3];
    Key* keys;
};
using _TBAnimTrack3 = TBAnimTrack3Of<_TBAnimKey3>;
using _TBAnimTrackTarget3 = TBAnimTrack3Of<_TBAnimKeyTarget3>;
using TBAnimTrack3 = _TBAnimTrack3;
using TBAnimTrackTarget3 = _TBAnimTrackTarget3;

// Rotation quaternions.
struct _TBAnimTrack4 {
    uint16_t keyCount;
    uint16_t lastKey;
    _TBAnimKey4* keys;
    float base[4];
    float step[4];
};
using TBAnimTrack4 = _TBAnimTrack4;

// ------------------------------------------------------------------ actor file
enum : uint8_t {
    BANIMEVENT_KERNEL = 0,     // raised as the named kernel event
    BANIMEVENT_SCRIPTED = 1,   // handed to the engine's hooks
};

struct _TBActorAnimEvent {
    int32_t frame;        // whole frames
    const char* name;     // inside the event text area
    const uint8_t* data;  // inside the event text area: text (kind 0) or the hooks' data (kind 1)
    uint32_t dataLength;  // bytes from data to the end of the area
    uint8_t kind;
    uint8_t count;        // written by the fix-up hook
    void* actionList;     // where the fix-up hook keeps what it made of the data
};
using TBActorAnimEvent = _TBActorAnimEvent;

enum : uint16_t {
    BANIMSEGMENT_HASEVENTS = 0x2,
};

struct _TBActorAnimSegment {
    uint32_t crc;          // bkStringCRC(name, 0)
    int32_t firstFrame;    // 1/1024 frame
    int32_t lastFrame;
    int32_t frameTime;     // sixtieths of a second x 1024 per frame
    _TBActor* actor;       // whose node tracks the segment plays
    uint32_t typeCrc;      // shared by the variants of one action
    uint8_t variantIndex;  // within its group, from 0
    uint8_t variantCount;  // members of its group, consecutive in the table
    uint16_t flags;
    const char* name;      // null unless the actor has a segment-name area
};
using TBActorAnimSegment = _TBActorAnimSegment;

enum : uint32_t {
    BMORPH_WEIGHTTRACK = 0x2,
};

// A base record (the position and normal of the vertex it replaces) or an
// offset record of a morph target (the vertex field unused).
struct TBMorphRecord {
    float position[3];
    uint32_t vertex;
    float normal[3];
    uint32_t spare;
};

// The header of a morph-target record.
struct _TBMorphHeader {
    uint32_t targetCount;
    uint32_t vertexCount;
    uint32_t flags;
    uint32_t lowIndex;
    uint32_t highIndex;
    _TBAnimTrackTarget3 weights;   // keyed when flags has BMORPH_WEIGHTTRACK
    TBMorphRecord* base;           // vertexCount records
    TBMorphRecord* offsets;        // vertexCount records per target, target 1 first
};
using TBMorphHeader = _TBMorphHeader;

enum : uint8_t {
    BACTORNODE_BONE = 1,
    BACTORNODE_MESH = 2,
    BACTORNODE_ASYNCMESH = 4,
    BACTORNODE_MESH5 = 5,
    BACTORNODE_MESH6 = 6,
};

// Node flag byte.
enum : uint8_t {
    BNODEFLAG_POSITIONKEYS = 0x01,
    BNODEFLAG_ROTATIONKEYS = 0x02,
    BNODEFLAG_SCALEKEYS = 0x04,
    BNODEFLAG_STATIC = 0x20,   // needs no matrix update while not animated
};

struct _TBActorNode {
    _TBAnimTrack3 position;
    _TBAnimTrack3 scale;
    _TBAnimTrack4 rotation;
    float bindMatrix[4][4];    // skin bones
    int32_t paletteIndex;      // skin bones: below the actor's bone count
    _TBMesh* mesh;             // mesh kinds: made by the mesh fix-up
    uint8_t* meshLinks[4];     // mesh kinds: the four offsets closing the mesh record
    _TBActorNode* next;        // siblings form a ring
    _TBActorNode* prev;
    _TBActorNode* parent;      // null at root level
    _TBActorNode* firstChild;
    uint8_t type;              // BACTORNODE_
    uint8_t flags;             // BNODEFLAG_
    uint32_t crc;              // bkStringCRC(name, 0)
    _TBActorAnimEvent* events;
    int32_t eventCount;
    _TBMorphHeader* morph;
    uint8_t* patchHeader;      // in the image, for the patch fix-up
    struct _TBPatchHeader* patches;   // made by the patch fix-up
    int32_t index;             // into the actor's node table
    _TBActor* actor;
    uint8_t* aux;              // in the image; not read by the actor layer
    uint8_t* record;           // the node's bytes in the image, for the mesh fix-ups
};
using TBActorNode = _TBActorNode;

// Actor flags.
enum : uint32_t {
    BACTORFLAG_SOFTSKIN = 0x1,
    BACTORFLAG_PASSES = 0xE0,        // solid, colour-key and alpha passes present
    BACTORFLAG_MORPHLISTS = 0x40000, // preparation applies morph-target lists
};

struct _TBActor {
    _TBResourceInfo info;      // package id (bit 0: in a package held in memory) and group first
    _TBSoftSkin* softSkin;     // made by the soft-skin fix-up
    _TBMorphHeader* skinMorph; // the soft skin's morph record, built with the nodes'
    _TBActorNode* rootNode;    // the first of the root-level sibling ring
    uint32_t flags;
    _TBActorAnimSegment* segments;
    uint32_t segmentCount;
    float radius;              // the screen size of a level of detail is measured by it
    float bounds[6];           // minimum x, maximum x, minimum y, maximum y, minimum z, maximum z
    uint8_t boneCount;
    uint8_t skinVertexType;
    uint16_t skinDrawToken;
    uint8_t* eventText;        // the area that event names and data lie in
    uint8_t* segmentNames;     // the area that segment names lie in
    uint32_t skinDrawFlip;
    _TBActorNode** nodeTable;  // by node index
    uint8_t nodeCount;
    // Kept for the mesh and skin work, which read their data in place.
    uint8_t* image;
    uint32_t imageSize;
    bool ownsImage;            // false when the image lies in a package held in memory
};
using TBActor = _TBActor;

// ------------------------------------------------------------------ instances
// How an instance's render-mode slot draws it (bActorShader.h).
enum EBActRenderMode : int32_t {
    BACTRENDERMODE_NONE = 0,                  // the slot is not drawn
    BACTRENDERMODE_NORMAL = 1,
    BACTRENDERMODE_CARTOON = 2,
    BACTRENDERMODE_ZONLY = 3,
    BACTRENDERMODE_OUTLINE = 4,
    BACTRENDERMODE_OUTLINEVERTEXCOLOUR = 5,
    BACTRENDERMODE_SHELL = 6,
    BACTRENDERMODE_ENVIRONMENT = 7,
    BACTRENDERMODE_NORMALWITHNORMALS = 8,
    BACTRENDERMODE_SHADOW = 9,
    BACTRENDERMODE_OUTLINETEXTURE = 10,
    BACTRENDERMODE_LINEDRAW = 11,
    BACTRENDERMODE_NORMALVECTOR = 12,
    BACTRENDERMODE_SOLIDTEXTURE = 13,
    BACTRENDERMODE_SOLIDTEXTUREANDVERTEX = 14,
    BACTRENDERMODE_NOVERTEXCOLOUR = 15,
    BACTRENDERMODE_ALPHAEDGE = 16,
};
constexpr int BACTRENDERMODE_COUNT = 17;

enum EBQueueCallbackReason : int32_t {
    BQUEUECALLBACK_FINISHED = 0,
    BQUEUECALLBACK_FLUSHED = 1,
    BQUEUECALLBACK_STARTED = 2,
    BQUEUECALLBACK_WRAPPED = 3,
};

using TBQueueCallback = int (*)(EBQueueCallbackReason reason, _TBActorInstance* instance,
                                _TBActorAnimSegment* segment, void* context);
using TBNodeController = int (*)(_TBActorInstance* instance, _TBActorNodeInstance* node, void* context);

// Queued animation flags.
enum : uint16_t {
    BQUEUEFLAG_LOOP = 0x01,
    BQUEUEFLAG_NOCALLBACKS = 0x04,
    BQUEUEFLAG_FIRST = 0x08,          // not yet updated
    BQUEUEFLAG_VARIANTS = 0x10,       // a random variant on every wrap
    BQUEUEFLAG_NOREPEAT = 0x20,       // never the variant that just played
};

enum : uint32_t {
    BQUEUETYPE_PLAIN = 1,
    BQUEUETYPE_BLEND = 2,
};

struct _TBQueuedAnim {
    uint8_t used;
    uint16_t flags;
    uint32_t type;
    _TBActorAnimSegment* segment;
    float weight;
    float rate;
    int32_t frame;     // 1/1024 frame
    int32_t step;      // 1/1024 frames per sixtieth of a second
    TBQueueCallback callback;
    void* context;
    uint32_t reserved;
    int32_t repeat;
};
using TBQueuedAnim = _TBQueuedAnim;

// Node instance flags.
enum : uint32_t {
    BNODEINST_MORPHED = 0x10,   // a morph is applied to the node's vertex data
    BNODEINST_NOTANIMATED = 0x20,
    BNODEINST_POSITIONSET = 0x40,
    BNODEINST_ROTATIONSET = 0x80,
    BNODEINST_SCALESET = 0x100,
    BNODEINST_MORPHANIMATED = 0x200,
    BNODEINST_MORPHSET = 0x400,
    BNODEINST_MORPHNORMALS = 0x800,
    BNODEINST_HIDE = 0x7000,
    BNODEINST_SKIPMATRIX = 0x10000,
};

struct _TBActorNodeInstance {
    uint16_t index;
    uint16_t parentIndex;
    int32_t subtreeCount;      // this node and all its descendants
    _TBActorNodeInstance* parent;
    uint32_t flags;
    TBVector position;
    TBVector scale;
    TBQuaternion rotation;
    float morphWeights[6];
    uint8_t morphTargets[6];
    _TBActorNode* node;        // of the mesh actor
    int32_t animNodeIndex;     // the node of the same name in the animation actor, or -1
    float blendWeight;
    _TBActorNodeInstance* firstChild;
    _TBActorNodeInstance* next;   // siblings form a ring
    TBNodeController controller;
    void* controllerContext;
    TBMatrix nodeMatrix;       // relative to the instance, own scale included
    TBMatrix childMatrix;      // without own scale: the children's parent matrix
    TBMatrix additionalOrientation;
    TBVector additionalPosition;
    TBVector previousPosition;
    TBVector previousScale;
    TBQuaternion previousRotation;
    _TBActorNodeInstance* prev;
    uint32_t crc;
    _TBActorNodeInstance* nextInOrder;
};
using TBActorNodeInstance = _TBActorNodeInstance;

// Instance flags.
enum : uint16_t {
    BACTORINST_LIBRARYOWNED = 0x0001,
    BACTORINST_PREPARED = 0x0002,          // cleared by every preparation
    BACTORINST_PREPARELAST = 0x0004,       // a simulation prepares it on the last sub-step of a frame
    BACTORINST_TREEMODE = 0x0040,
    BACTORINST_NOADDITIONAL = 0x0080,
    BACTORINST_ALLNODES = 0x0800,
    BACTORINST_NOSCALE = 0x1000,
    BACTORINST_SPAREINVISIBLE = 0x2000,
    BACTORINST_ROOTMOTION = 0x8000,
};

struct _TBActorInstance {
    TBMatrix objectMatrix;
    TBMatrix positionOrientation;
    TBMatrix spareMatrix;
    TBMatrix orientationMatrix;
    TBVector position;
    TBVector scale;
    TBQuaternion orientation;
    _TBActor* actor;
    _TBActorNodeInstance* nodes;   // followed in the same block by the queue or the tree storage
    uint16_t flags;
    uint16_t visibility;
    _TBQueuedAnim* queue;
    EBActRenderMode renderMode[3];
    void* renderParams[3];
    _TBActorNodeInstance* motionNode;
    uint8_t* skinWork;
    uint8_t lastStarted;   // 255: none
    uint8_t head;
    uint8_t reserved;
    uint8_t count;         // queue slots, or tree nodes in tree mode
    int32_t currentFrame;
    float lastUpdateTime;
    void* userData;
    struct _TBAnimTreeNode* treeRoot;
    struct _TBAnimTreeNode* treePool;
    uint32_t treeChanges;   // what the tree's callbacks returned, or-ed
    float boundsMin[3];
    float boundsMax[3];
    TBVector rootTranslation;
    TBQuaternion rootRotation;
    uint32_t handle;       // in the table of live instances; what event text names
    // Root motion a simulation drives a body with: what it accumulated, and
    // a stored rate over the duration it covers (sixtieths of a second).
    TBVector rootMotion;
    TBVector rootMotionRate;
    float rootMotionDuration;
};
using TBActorInstance = _TBActorInstance;
