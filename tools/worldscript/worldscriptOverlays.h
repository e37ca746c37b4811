// The records of overlay sets and overlays, which follow the common (or, for
// a set, the advanced) node record. The circular and scrolling text and the
// pie chart are text and texture overlays made by their factory's name in
// the node header, with their numbers in the node's entity class.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "worldscript/worldscriptNodes.h"

// Colours on the 0 to 128 scale (128 full).
struct WsColour {
    int red = 128, green = 128, blue = 128, alpha = 128;
};

struct WsOverlay {
    WsNode node;
    std::optional<int8_t> priority;             // none: the default 'P'
    std::optional<WsEntityClass> renderState;   // written as a private copy; none: "<noentclass>"
    float width = 0, height = 0;
    float pivotX = 0, pivotY = 0;               // fractions from the top-left corner
    bool clip = false;
};

struct WsOverlaySet {
    WsAdvancedNode node;
    float width = 640, height = 480;
    float pivotX = 0.5f, pivotY = 0.5f;
    bool clip = false;
    int32_t mode = 0;   // 0 screen, 1 panel in the world, 2 panel facing the camera
};

struct WsTextOverlay {
    WsOverlay overlay;
    WsColour colour;
    int32_t blendMode = 4;   // 4: no blending
    int32_t horzAlign = 0, vertAlign = 0;
    bool wrap = false;
    std::optional<int32_t> capacity;   // none: sized by the text
    bool shadow = false;
    float lineSpacing = 0, shadowOffset = 0, glyphScale = 1;
    std::string font;
    int32_t fontDeploy = 1;
    std::string stringTable;   // empty: none
    int32_t stringTableDeploy = 1;
    std::string key;           // empty: the text is set by the game
};

// What the texture overlay and the texture box share.
struct WsTexturedOverlay {
    WsOverlay overlay;
    std::string texture;
    int32_t textureDeploy = 1;
    WsColour colour;
    int32_t blendMode = 4;
};

struct WsTextureOverlay : WsTexturedOverlay {
    float leftU = 0, rightU = 1, topV = 0, bottomV = 1;
};

struct WsTextureBoxOverlay : WsTexturedOverlay {
    float border = 5, textureBorder = 0.5f;
};

struct WsMeshLevel {
    std::string mesh;   // "<nomesh>" for a level without one
    float distance = 0;
};

struct WsMeshOverlay {
    WsOverlay overlay;
    bool hasActor = false;
    int32_t animationSlots = 0;   // 0: a static actor
    bool animationTree = false;
    uint32_t defaultAnimation = 0;
    int32_t actorDeploy = 1;
    std::vector<WsMeshLevel> levels;
    float fov = 60, cameraDistance = 0;   // a distance of 0 is from the actor's radius
};

void wsOverlay(WsTokens* out, const WsOverlay& overlay);
void wsOverlaySet(WsTokens* out, const WsOverlaySet& set);
void wsTextOverlay(WsTokens* out, const WsTextOverlay& text);
void wsTextureOverlay(WsTokens* out, const WsTextureOverlay& texture);
void wsTextureBoxOverlay(WsTokens* out, const WsTextureBoxOverlay& box);
void wsMeshOverlay(WsTokens* out, const WsMeshOverlay& mesh);
