/*
 * Maps an engine node type to the game's own class and allocates it on the game heap.
 * TGameNodeWorld asks here first, so a null result is a normal answer that sends it on to the base
 * world, and replacing another engine kind takes one more case in the switch.
 */
#include "Framework/Nodes/GameWorldNodes.h"

#include "Framework/Nodes/CCondition.h"
#include "Framework/Nodes/CRefPoint.h"
#include "Framework/Nodes/CRoom.h"
#include "Framework/Nodes/CSimulationBody.h"
#include "Framework/Nodes/CTriggerPlanes.h"
#include "Framework/Nodes/CWorldNodeLight.h"
#include "Props/CWorldNodeSpline.h"
#include "bKernel/heap/bHeap.h"

CFWorldNode* NewGameWorldNode(int type, int subType)
{
    switch (type) {
    case FWORLDNODETYPE_ROOM:
        return new ("File", 0, BALLOC_GAME) CRoom;
    case FWORLDNODETYPE_PORTAL:
        return new ("File", 0, BALLOC_GAME) CPortal;
    case FWORLDNODETYPE_CONDITION:
        return new ("File", 0, BALLOC_GAME) CCondition;
    case FWORLDNODETYPE_REFPOINT:
        return new ("File", 0, BALLOC_GAME) CRefPoint;
    case FWORLDNODETYPE_SIMULATION:
        return new ("File", 0, BALLOC_GAME) CWorldNodeSimulation;
    case FWORLDNODETYPE_SPLINE:
        return new ("File", 0, BALLOC_GAME) CWorldNodeSpline;
    case FWORLDNODETYPE_DYNAMICLIGHT:
        return new ("File", 0, BALLOC_GAME) CWorldNodeLight;
    case FWORLDNODETYPE_TRIGGER:
        // Only the plane subtype is replaced; other triggers return null and are left to the base
        // world.
        return subType == FWORLDNODESUBTYPE_TRIGGERPLANE ? new ("File", 0, BALLOC_GAME) CTriggerPlane : nullptr;
    default:
        return nullptr;
    }
}
