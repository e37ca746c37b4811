// The records of world nodes: the common record every node reads, and the
// advanced record that follows it for nodes that move, follow and draw.
// Fields are set by name; whatever is not set has the value a designer
// leaves alone. The header of a node record (keyword, name, factory, class)
// and its child list are the world script's, not the node's.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "worldscript/worldscript.h"

// A placement: of a node's transform, or of an attachment's offset.
struct WsPlacement {
    float position[3] = {0.0f, 0.0f, 0.0f};
    float scale[3] = {1.0f, 1.0f, 1.0f};
    float orientation[4] = {0.0f, 0.0f, 0.0f, 1.0f};   // x, y, z, w
};

struct WsNode {
    std::optional<WsPlacement> transform;   // none: a node without a transform
    bool boundsGiven = false;
    float boundsMin[3] = {0.0f, 0.0f, 0.0f};
    float boundsMax[3] = {0.0f, 0.0f, 0.0f};
    bool enabled = true;
    bool shown = true;
    bool isStatic = true;
    bool actionListRunning = false;
    uint32_t userFlags = 0;   // flag bits OR-ed into the node's
    bool timerRunning = false;
    float timer = 0.0f;       // seconds
    int32_t counter = 0;
    bool checksPortals = false;
    std::string target;       // a node's name; empty for none
    bool pausedWhileHidden = false;
    bool pausedWhileRoomHidden = false;
    bool pausedWhileSectorHidden = false;
    bool pausedOutsideRoom = false;
    bool pausedOutsideSector = false;
    bool updatedWithPackageOnly = false;
    std::vector<WsAction> actions;
};

// What an advanced node follows, and how.
struct WsAttachment {
    std::string target;      // the followed node's name
    std::string actorNode;   // one of its actor's nodes; empty for the node itself
    bool copyPosition = true;
    bool copyOrientation = true;
    bool copyScale = true;
    std::optional<WsPlacement> offset;   // in the followed space
};

struct WsAdvancedNode {
    WsNode node;
    // Background, midground, foreground and extra pass; none keeps the node's default.
    std::optional<int8_t> priorities[4];
    uint32_t lightMask = 0xFFFFFFFF;
    uint32_t viewMask = 0xFFFFFFFF;
    std::optional<float> drawDistance;          // none: drawn at any distance
    std::optional<WsEntityClass> renderState;   // written as a private copy; none: "<noentclass>"
    std::optional<WsAttachment> attachment;
};

// The common node record.
void wsNode(WsTokens* out, const WsNode& node);
// The common record followed by the advanced one.
void wsAdvancedNode(WsTokens* out, const WsAdvancedNode& node);

// Flags as the ints 1 and 0.
void wsFlags(WsTokens* out, std::initializer_list<bool> flags);
// The floats in order.
void wsFloats(WsTokens* out, const float* values, int count);
// A node is named by the lower-case CRC of its name; none (empty) by 0.
uint32_t wsNodeName(const std::string& name);
// The class record, or "<noentclass>" for none.
void wsClassOrNone(WsTokens* out, const std::optional<WsEntityClass>& entityClass);
