// Placeholder until world scripts are loaded: the default node of a type is
// a plain or an advanced node (a room, portal, prop or simulation object of
// their own kinds), until the default factory table is built.
#include "frRuntime/CFMode_World.h"
#include "frRuntime/CFWorldNodeProp.h"
#include "frRuntime/CFWorldNodeRoom.h"
#include "frRuntime/frRuntime.h"

CFWorldNode* CFMode_World::ReturnParseNode(char type, char subType, const char*, CFEntityClass*)
{
    if (type < 0 || type >= FWORLDNODETYPE_COUNT || subType < 0 || subType >= FWORLDNODESUBTYPE_COUNT)
        return nullptr;
    const auto nodeType = EFWorldNodeType(type);
    const auto nodeSubType = EFWorldNodeSubType(subType);
    switch (nodeType) {
    case FWORLDNODETYPE_SIMULATIONOBJECT:
        return new ("File", 0, FALLOC_RUNTIME) CFWorldNodeSimulationObject;
    case FWORLDNODETYPE_PROP:
        return new ("File", 0, FALLOC_RUNTIME) CFWorldNodeProp;
    case FWORLDNODETYPE_PORTAL:
        return new ("File", 0, FALLOC_RUNTIME) CFWorldNodePortal;
    case FWORLDNODETYPE_ROOM:
        return new ("File", 0, FALLOC_RUNTIME) CFWorldNodeRoom;
    default:
        break;
    }
    if (nodeType <= FWORLDNODETYPE_LASTADVANCED ||
        (nodeType == FWORLDNODETYPE_NODE && nodeSubType == FWORLDNODESUBTYPE_ADVANCEDNODE))
        return new ("File", 0, FALLOC_RUNTIME) CFWorldNodeAdvanced(nodeType, nodeSubType);
    return new ("File", 0, FALLOC_RUNTIME) CFWorldNode(nodeType, nodeSubType);
}
