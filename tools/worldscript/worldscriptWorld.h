// Whole world scripts: the header, the world block, one block per sector
// with its sprite batches and its tree of node records, the global classes,
// the compound functions and "end".
//
// The writer fills in every count the script carries (sectors, nodes,
// sprite batches and sprites, scripted render callbacks, the world block's
// sprite totals and the largest batch) from what it is given; the node
// records' own data comes from the node writers (worldscriptNodes.h,
// worldscriptNodeKinds.h).
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "worldscript/worldscriptNodes.h"

// A node record: the header the world reads, the node's own data, and the
// records of its children.
struct WsNodeRecord {
    std::string keyword;   // the node type's keyword ("condition", "refpoint"...)
    std::string name;
    std::optional<WsEntityClass> entityClass;   // none: "<noentclass>"; "dummy" records have no class
    std::string factory;                        // a registered node class; empty for the class's default
    WsTokens data;                              // the node's own record; "dummy" records have none
    std::vector<WsNodeRecord> children;
};

struct WsSprite {
    float position[3] = {0.0f, 0.0f, 0.0f};
    float width = 1.0f;
    float height = 1.0f;
    float value = 0.0f;
    uint8_t bytes[2] = {0, 0};
    uint8_t colour[4] = {255, 255, 255, 255};
    float value2 = 0.0f;
    uint32_t word = 0;
};

struct WsSpriteBatch {
    uint32_t textureCrc = 0;   // 0: none, and no value
    int32_t value = 0;
    int32_t renderMode = 0;
    std::vector<WsSprite> sprites;
};

struct WsSector {
    std::string name;
    std::optional<WsEntityClass> entityClass;
    std::string className;   // read and not used by the engine
    uint8_t ambient[3] = {0, 0, 0};
    bool ownAmbient = false;
    bool fog = false;
    uint8_t fogColour[3] = {0, 0, 0};
    float fogNear = 0.0f;
    float fogFar = 0.0f;
    float fogTime = 0.0f;   // seconds
    bool ownFog = false;
    uint8_t flip[3] = {0, 0, 0};
    bool active = true;
    bool visible = true;
    bool packageNeeded = false;
    bool alwaysLoaded = false;
    bool outsideRooms = false;
    bool visibilityNeedsPackage = false;
    bool updatesNeedPackage = false;
    int32_t privatePool = 0;   // 2: as the world says
    bool reservedGroup = false;
    std::optional<uint32_t> ownGroup;   // the CRC of the sector's own reserved block group
    float vectors[2][3] = {};
    std::vector<WsSpriteBatch> spriteBatches;
    std::vector<WsNodeRecord> nodes;   // none: no node list
};

// A render callback the world block declares: an action list run whole
// when drawing reaches (or has passed) its priority.
struct WsRenderCallback {
    int32_t priority = 0;
    bool after = false;
    std::vector<WsAction> actions;
};

struct WsWorldBlock {
    bool sectorPools = false;
    bool heapPool = false;
    bool streamed = false;
    bool perLanguage = false;
    int32_t worldGroupKind = 0;
    int32_t sectorGroupKind = 0;
    std::string worldGroupName;    // written when its kind is 3
    std::string sectorGroupName;
    int32_t sectorGroupBlocks = 0;
    int32_t worldGroupKilobytes = 0;
    int32_t sectorGroupKilobytes = 0;
    std::optional<int32_t> spriteDrawCapacity;   // none: the largest batch
    float scale = 1.0f;
    int32_t vertices2D = 0;
    int32_t vertices3D = 0;
    int32_t rigLights = 0;
    std::vector<WsRenderCallback> callbacks;
};

struct WsCompoundFunction {
    uint32_t key = 0;   // wsKey of the compound function's name
    WsOperator expression;
};

struct WsWorld {
    int32_t version = WS_VERSION;
    std::string label = "world";
    int32_t heapPoolSize = 0;   // bytes
    WsWorldBlock world;
    std::vector<WsSector> sectors;
    std::vector<WsEntityClass> globalClasses;
    std::vector<WsCompoundFunction> compoundFunctions;
};

// The tokens of the whole script.
void wsWorldScript(WsTokens* out, const WsWorld& world);
// The tokens of a node list: its count and its records.
void wsNodeList(WsTokens* out, const std::vector<WsNodeRecord>& nodes);
// The records of a sector block (after its "sector" keyword).
void wsSectorBlock(WsTokens* out, const WsSector& sector);
