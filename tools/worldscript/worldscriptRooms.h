// The records of rooms, portals, dynamic lights, light matrices and
// cameras, each after the common or advanced node record
// (worldscriptNodes.h). Rooms, portals and sectors are named; the writer
// turns names into their CRCs.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "worldscript/worldscriptNodes.h"

struct WsRoom {
    WsAdvancedNode node;
    uint8_t ambient[3] = {0, 0, 0};
    bool ownAmbient = false;
    bool fog = false;
    uint8_t fogColour[3] = {0, 0, 0};
    float fogNear = 0.0f;
    float fogFar = 0.0f;
    float fogTime = 0.0f;   // seconds
    bool ownFog = false;    // fog and flip colour are put into force on entry
    uint8_t flip[3] = {0, 0, 0};
    std::vector<std::string> portals;
    std::string reattachNode;           // empty: none
    std::vector<std::string> sectors;   // whose packages are needed while the camera is in the room
};

struct WsPortal {
    WsAdvancedNode node;
    float view[4] = {-1.0f, -1.0f, 1.0f, 1.0f};       // U min, V min, U max, V max
    float crossing[4] = {-1.0f, -1.0f, 1.0f, 1.0f};
    int32_t axis = 1;   // 0 the X-Z plane, 1 the X-Y plane, 2 the Z-Y plane
    bool lookFromFront = true;
    bool lookFromBack = true;
    bool passFromFront = true;
    bool passFromBack = true;
    std::string backRoom;
    bool backChains = true;   // the view goes on through further portals beyond the back room
    std::string frontRoom;
    bool frontChains = true;
    std::string linkedPortal;   // empty: not linked
    bool endsChain = false;     // ends the view when reached through another portal
    float closeDistance = 0.0f;   // 0: never closes
    float fadeDistance = 0.0f;    // 0: no fill
    uint8_t fillColour[3] = {0, 0, 0};
};

struct WsLight {
    WsAdvancedNode node;
    uint8_t colour[3] = {255, 255, 255};
    int32_t type = 2;   // 1 directional, 2 point, 3 spot
    float falloff = 0.0f;
    float coneAngle = 0.0f;   // radians, the full angle
};

struct WsLightMatrix {
    WsNode node;
    int32_t deployLocation = 2;   // the node's sector's package
    float boxMin[3] = {0.0f, 0.0f, 0.0f};
    float boxMax[3] = {1.0f, 1.0f, 1.0f};
};

// A full-screen picture: the splash picture's name CRC and where it loads from.
struct WsSplash {
    WsAdvancedNode node;
    uint32_t splashCrc = 0;
    int32_t deployLocation = 2;   // the node's sector's package
};

struct WsCamera {
    WsAdvancedNode node;
    float fov = 1.2217305f;   // radians: 70 degrees
    float nearClip = 50.0f;
    float farClip = 50000.0f;
};

void wsRoom(WsTokens* out, const WsRoom& room);
void wsPortal(WsTokens* out, const WsPortal& portal);
void wsLight(WsTokens* out, const WsLight& light);
void wsLightMatrix(WsTokens* out, const WsLightMatrix& matrix);
void wsCamera(WsTokens* out, const WsCamera& camera);
void wsSplash(WsTokens* out, const WsSplash& splash);
