// The records of rooms, portals, lights, light matrices and cameras.
#include "worldscript/worldscriptRooms.h"


namespace {

// Writes rooms, portals, lights, light matrices, cameras and splashes as ordered tokens. Each
// record starts with the advanced node record, except the light matrix, which takes the common
// one. References to rooms, portals, sectors and nodes are written as name CRCs through
// wsNodeName, so they match however the names are capitalised. Portals and lights have parts that
// depend on an earlier value, which makes their length vary.
void wsColour(WsTokens* out, const uint8_t* colour)
{
    // Reads three bytes through a bare pointer, so the caller's array must hold at least that
    // many.
    for (int i = 0; i < 3; i++)
        out->push_back(wsInt(colour[i]));
}

// A count and the CRCs of the names.
void wsNameList(WsTokens* out, const std::vector<std::string>& names)
{
    // An empty list is a single 0.
    out->push_back(wsInt(int32_t(names.size())));
    for (const std::string& name : names)
        out->push_back(wsHex(wsNodeName(name)));
}

}   // namespace

void wsRoom(WsTokens* out, const WsRoom& room)
{
    wsAdvancedNode(out, room.node);
    wsColour(out, room.ambient);
    wsFlags(out, {room.ownAmbient, room.fog});
    wsColour(out, room.fogColour);
    for (float value : {room.fogNear, room.fogFar, room.fogTime})
        out->push_back(wsFloat(value));
    wsFlags(out, {room.ownFog});
    wsColour(out, room.flip);
    // A constant with no field in use here; it holds the place between the flip colour and the
    // portal list.
    out->push_back(wsInt(0));
    wsNameList(out, room.portals);
    out->push_back(wsHex(wsNodeName(room.reattachNode)));
    // Sectors go by the same lower-case CRC as nodes.
    wsNameList(out, room.sectors);
}

void wsPortal(WsTokens* out, const WsPortal& portal)
{
    wsAdvancedNode(out, portal.node);
    wsFloats(out, portal.view, 4);
    wsFloats(out, portal.crossing, 4);
    out->push_back(wsInt(portal.axis));
    wsFlags(out, {portal.lookFromFront, portal.lookFromBack, portal.passFromFront, portal.passFromBack});
    out->push_back(wsHex(wsNodeName(portal.backRoom)));
    // The value is inverted: a back side that chains is written as 0, one that does not as 1. The
    // front side below does the same.
    out->push_back(wsInt(portal.backChains ? 0 : 1));
    out->push_back(wsHex(wsNodeName(portal.frontRoom)));
    out->push_back(wsInt(portal.frontChains ? 0 : 1));
    // The flag is 1 when a linked portal is named, and its CRC follows only then.
    wsFlags(out, {!portal.linkedPortal.empty()});
    if (!portal.linkedPortal.empty())
        out->push_back(wsHex(wsNodeName(portal.linkedPortal)));
    wsFlags(out, {portal.endsChain});
    out->push_back(wsFloat(portal.closeDistance));
    out->push_back(wsFloat(portal.fadeDistance));
    // The fill colour belongs to a fading portal. With a fade distance of 0 or less the record
    // ends at that distance.
    if (portal.fadeDistance > 0.0f)
        wsColour(out, portal.fillColour);
}

void wsLight(WsTokens* out, const WsLight& light)
{
    wsAdvancedNode(out, light.node);
    // Two constant zeros hold places ahead of the colour.
    out->push_back(wsInt(0));
    out->push_back(wsInt(0));
    wsColour(out, light.colour);
    out->push_back(wsInt(light.type));
    // Type 2 adds the falloff, type 3 the falloff and then the cone angle; any other type ends the
    // record at the type itself.
    if (light.type == 2 || light.type == 3)
        out->push_back(wsFloat(light.falloff));
    if (light.type == 3)
        out->push_back(wsFloat(light.coneAngle));
}

void wsLightMatrix(WsTokens* out, const WsLightMatrix& matrix)
{
    wsNode(out, matrix.node);
    out->push_back(wsInt(matrix.deployLocation));
    wsFloats(out, matrix.boxMin, 3);
    wsFloats(out, matrix.boxMax, 3);
}

void wsCamera(WsTokens* out, const WsCamera& camera)
{
    wsAdvancedNode(out, camera.node);
    for (float value : {camera.fov, camera.nearClip, camera.farClip})
        out->push_back(wsFloat(value));
}

void wsSplash(WsTokens* out, const WsSplash& splash)
{
    wsAdvancedNode(out, splash.node);
    out->push_back(wsHex(splash.splashCrc));
    out->push_back(wsInt(splash.deployLocation));
}
