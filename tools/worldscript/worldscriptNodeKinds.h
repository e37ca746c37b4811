// The records of the engine's simple node kinds, each after the common or
// advanced node record (worldscriptNodes.h): conditions, groups, data
// tables, controllers, the four trigger volumes, splines and cell arrays. Counts are
// filled in from the lists given.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "worldscript/worldscriptNodes.h"

// A watched node: its name and the enabled state it must have.
struct WsWatchedNode {
    std::string name;
    bool enabled = true;
};

struct WsCondition {
    WsNode node;
    int32_t group = 1;      // 1 every frame; 0 once the sector's package is in
    int32_t priority = 0;
    int32_t pollMode = 0;   // 1 frames, 2 milliseconds, else every frame
    int32_t pollInterval = 0;
    int32_t repeatMode = 0;   // 0 test again, 1 once, 2 repeat
    int32_t repeatCount = 0;
    int32_t rearmUnit = 1;    // 1 frames, else milliseconds
    int32_t rearmDelay = 0;
    bool testAgainWhenDone = false;
    bool deleteWhenDone = false;
    WsOperator expression;   // an "and" of nothing holds
    std::vector<WsAction> actions;
    std::vector<WsWatchedNode> watched;
};

struct WsGroup {
    WsAdvancedNode node;
    std::optional<int32_t> capacity;   // none: the member count
    std::vector<std::string> members;  // node names
};

struct WsDataTable {
    WsNode node;
    std::vector<std::optional<WsEntityClass>> entries;   // none: "<noentclass>"
};

struct WsBinding {
    int32_t input = 0;
    int32_t second = 0;
    int32_t third = 0;
    bool invert = false;
};

struct WsChannel {
    std::string name;
    bool autoRepeat = false;
    float delay = 0.0f;   // seconds
    float rate = 0.0f;    // seconds
    int32_t kind = 0;
    std::vector<WsBinding> bindings;
};

struct WsStick {
    int32_t x = 0;
    int32_t y = 0;
    float deadZone = 0.0f;
};

struct WsController {
    WsNode node;
    int32_t pad = 0;
    std::vector<WsChannel> channels;
    std::array<WsStick, 2> sticks{};
};

struct WsTriggerBox {
    WsNode node;
    float min[3] = {-1.0f, -1.0f, -1.0f};
    float max[3] = {1.0f, 1.0f, 1.0f};
};

struct WsTriggerSphere {
    WsNode node;
    float radius = 1.0f;
};

struct WsTriggerPlane {
    WsNode node;
    float width = 1.0f;
    float height = 1.0f;
    int32_t axis = 0;
};

// A sound emitter: volume, ranges, delays, repeats, the sound's name, the
// position mode (0 to 4) and the no-reverb flag.
struct WsSoundEmitter {
    WsNode node;
    int32_t volume = 255;
    float nearRange = 100.0f, farRange = 1000.0f;
    float minDelay = 0.0f, maxDelay = 0.0f;
    int32_t repeat = -1;
    std::string sound;
    int32_t positionMode = 0;
    int32_t noReverb = 0;
};

// An audio-stream emitter: the words handed on, ranges, the stream's and
// group's names and the mode (0 to 4).
struct WsAudioStreamEmitter {
    WsNode node;
    int32_t first = 0;
    int32_t flags = 0;
    float nearRange = 100.0f, farRange = 1000.0f;
    float extra[2] = {0.0f, 0.0f};
    std::string stream;
    std::string group;
    int32_t mode = 0;
};

struct WsTriggerBeam {
    WsNode node;
    float end[3] = {0.0f, 0.0f, 1.0f};
    float radius = 1.0f;
};

// A knot's or segment's own class data, read when its class header names a
// class that is not shared.
struct WsElementClass {
    uint32_t nodeClassCrc = 0;
    uint32_t signature = 0;
    WsTokens fields;
};

struct WsKnot {
    float position[3] = {0.0f, 0.0f, 0.0f};
    std::optional<WsElementClass> entityClass;
};

struct WsSegment {
    int32_t kind = 0;   // 0 linear (one control point), else Bezier (two)
    int32_t start = 0;
    int32_t end = 1;
    float controlA[3] = {0.0f, 0.0f, 0.0f};
    float controlB[3] = {0.0f, 0.0f, 0.0f};
    float length = 1.0f;
    float roll = 0.0f;
    float speed = 1.0f;
    std::optional<WsElementClass> entityClass;
};

struct WsSpline {
    WsAdvancedNode node;
    float length = 0.0f;
    std::optional<WsEntityClass> knotClass;      // the header; none: "<noentclass>"
    std::optional<WsEntityClass> segmentClass;
    std::vector<WsKnot> knots;
    std::vector<WsSegment> segments;
};

// A cell of a cell array: its nine flags, then its own class data when the
// array's class header names a class that is not shared.
struct WsCell {
    std::array<bool, 9> flags{};
    std::optional<WsElementClass> entityClass;
};

// A cell array: the cell size and a second value, the inclusive bounds, the
// cells' class header and the cells row by row (as many as the bounds hold).
struct WsCellArray {
    WsNode node;
    float cellSize = 100.0f;
    float secondValue = 0.0f;
    int32_t firstColumn = 0;
    int32_t lastColumn = 0;
    int32_t firstRow = 0;
    int32_t lastRow = 0;
    std::optional<WsEntityClass> cellClass;   // the header; none: "<noentclass>"
    std::vector<WsCell> cells;
};

// A keyframe of an effect: the seconds it blends into the next, and the
// class it holds (keyframe 0 holds the node's own class and writes none).
struct WsKeyframe {
    float blendTime = 1.0f;
    std::optional<WsEntityClass> entityClass;   // none: "<noentclass>"
};

struct WsEffect {
    WsAdvancedNode node;
    bool noTimeout = false;
    bool repeat = false;
    bool deleteWhenFinished = false;
    float duration = 1.0f;      // seconds
    float repeatDelay = 0.0f;   // seconds
    float keyframeTime = 0.0f;  // one keyframe: its timer's start
    std::vector<WsKeyframe> keyframes;   // fewer than two: one keyframe, the node's class
    // None: from the keyframes. A count given is written as it is, followed
    // by the keyframes listed (tests write counts that differ).
    std::optional<int32_t> count;
};

// The node data of each kind: the common or advanced record, then the kind's own.
void wsCondition(WsTokens* out, const WsCondition& condition);
void wsGroup(WsTokens* out, const WsGroup& group);
void wsDataTable(WsTokens* out, const WsDataTable& table);
void wsController(WsTokens* out, const WsController& controller);
void wsTriggerBox(WsTokens* out, const WsTriggerBox& box);
void wsTriggerSphere(WsTokens* out, const WsTriggerSphere& sphere);
void wsTriggerPlane(WsTokens* out, const WsTriggerPlane& plane);
void wsTriggerBeam(WsTokens* out, const WsTriggerBeam& beam);
void wsSoundEmitter(WsTokens* out, const WsSoundEmitter& emitter);
void wsAudioStreamEmitter(WsTokens* out, const WsAudioStreamEmitter& emitter);
void wsSpline(WsTokens* out, const WsSpline& spline);
void wsCellArray(WsTokens* out, const WsCellArray& cells);

// A navigation mesh: points, edges (connected ones first), quadrilaterals
// then triangles with each side's edge list, links to zones of other meshes,
// the world-space switch and six floats; edges and zones may carry their
// classes' data under one class header each.
struct WsNavEdge {
    int32_t points[2] = {0, 0};
    int32_t type = 3;   // 0, 1, 2 and 5 mark the edge; others do not
    float value = 0.0f;
    std::optional<WsElementClass> entityClass;
};
struct WsNavZone {
    std::vector<int32_t> points;             // four or three point indices
    float values[2] = {0.0f, 0.0f};
    std::vector<std::vector<int32_t>> sides;   // one edge list per side
    std::optional<WsElementClass> entityClass;
};
struct WsNavLink {
    int32_t edge = 0;
    int32_t zone = 0;
    uint32_t meshCrc = 0;   // bkStringLwrCRC of the target mesh's name
};
struct WsNavMesh {
    WsNode node;
    std::vector<std::array<float, 2>> points;
    int32_t connectedEdges = 0;   // the first edges are the connected ones
    std::vector<WsNavEdge> edges;
    std::vector<WsNavZone> zones;   // quadrilaterals first
    std::vector<WsNavLink> links;
    bool worldSpace = false;
    float values[6] = {0, 0, 0, 0, 0, 0};
    std::optional<WsEntityClass> zoneClass;   // the headers; none: "<noentclass>"
    std::optional<WsEntityClass> edgeClass;
    // Counts as written when set (damaged test records); else from the lists.
    std::optional<int32_t> pointCount, hardEdgeCount, quadCount, triangleCount, linkCount;
};
void wsNavMesh(WsTokens* out, const WsNavMesh& mesh);
void wsEffect(WsTokens* out, const WsEffect& effect);

// A decal system: its pool, its texture and how it draws. Updates per second
// and the angle (degrees) are written as given; the reader turns them into a
// period and a cosine.
struct WsDecalSystem {
    WsAdvancedNode node;
    int32_t vertexCount = 600;
    int32_t decalLimit = 100;
    int32_t movingLimit = 0;
    uint32_t textureCrc = 0;      // 0: no texture
    int32_t textureDeploy = 0;    // 0: no texture client
    int32_t slotSize = 6;
    int32_t secondSize = 6;
    float zBias = 0.0f;
    int32_t facingLimit = 0;
    int32_t facingUpdatesPerSecond = 10;
    float facingAngle = 10.0f;
    float facingDistance = 0.0f;
    bool replaceOldest = true;
    bool blending = true;
    bool lighting = true;
    bool depthWrite = false;
};
void wsDecalSystem(WsTokens* out, const WsDecalSystem& decals);
