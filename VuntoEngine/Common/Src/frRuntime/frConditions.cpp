// The engine's script conditions: whether a node exists, is enabled or shown,
// a condition node's run state, user flags, counters and timers against a
// value, trigger zones and planes, controller input and simulation contacts.
// Each answers 0 without the current world or a node it needs; the plane
// crossing keeps the side of its last evaluation in its block.
#include <cmath>
#include <cstring>

#include "GameSchema/fScriptBlocks.h"
#include "GameSchema/fScriptHandlers.h"
#include "bCollision/bSimulation/bBody.h"
#include "bCollision/bSimulation/bSimulation.h"
#include "bCollision/bSimulation/bSystem.h"
#include "bInput/bInput.h"
#include "bMaths/bMathsMatrix.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFMode_World.h"
#include "frRuntime/CFWorldNodeCondition.h"
#include "frRuntime/CFWorldNodeSimulation.h"
#include "frRuntime/CFWorldNodeTrigger.h"
#include "frRuntime/frScriptNodeReference.h"

namespace {

// A contact record stands for standing on something when its normal points this far up.
constexpr float FCONTACT_GROUND_NORMAL = 0.7f;

// The committed position of the node, or null without a transform.
float* fPositionOf(CFWorldNode* node)
{
    CFTransform* transform = node ? node->GetSafeTransform() : nullptr;
    return transform ? transform->fPosition : nullptr;
}

// The body passes the contact test: any contact, or one whose normal points up.
bool fBodyInContact(const _TBBody* body, bool onGround)
{
    if (!body)
        return false;
    if (!onGround)
        return body->state & BBODYSTATE_CONTACT;
    return body->mainContact && body->mainContact->collision.normal[1] > FCONTACT_GROUND_NORMAL;
}

// The system passes the test on its root body, or, without one, on any of its bodies.
bool fSystemInContact(const _TBSimulationSystem* system, bool onGround)
{
    if (system->rootBody)
        return fBodyInContact(system->rootBody, onGround);
    for (int i = 0; i < system->bodyCount; i++)
        if (fBodyInContact(system->bodies[i], onGround))
            return true;
    return false;
}

}   // namespace

unsigned int FfNodeExists(CFFfNodeExists* parms)
{
    CFMode_World* world = frCurrentWorld();
    if (!world)
        return 0;
    CFWorldSector* sector = nullptr;
    return world->FindNodeByCrc(parms->fNode.crc, &sector, 0) || sector;
}

unsigned int FfNodeEnabled(CFFfNodeEnabled* parms)
{
    CFWorldNode* node = frScriptNode(parms->fNode);
    return node && (node->fFlags & FWORLDNODE_ENABLED);
}

unsigned int FfNodeVisible(CFFfNodeVisible* parms)
{
    CFWorldNode* node = frScriptNode(parms->fNode);
    return node && (node->fFlags & FWORLDNODE_SHOWN);
}

unsigned int FfConditionIsExecuting(CFFfConditionIsExecuting* parms)
{
    auto* condition = frScriptNodeAs<CFWorldNodeCondition>(parms->fCondition);
    return condition && condition->fState == 1;
}

unsigned int FfTestUserFlag(CFFfTestUserFlag* parms)
{
    CFWorldNode* node = frScriptNode(parms->fNode);
    return node && (node->fFlags & frUserFlagBit(parms->fFlagNumber));
}

unsigned int FfTestNodeCounter(CFFfTestNodeCounter* parms)
{
    CFWorldNode* node = frScriptNode(parms->fNode);
    if (!node)
        return 0;
    CFWorldNode* offset = frScriptNode(parms->fOffsetNode);
    // The sum wraps as the console's 32-bit addition does.
    const auto target = int32_t(parms->fValue + (offset ? uint32_t(offset->fCounter) : 0u));
    return frCompare(node->fCounter, target, parms->fComparison);
}

unsigned int FfTestNodeTimer(CFFfTestNodeTimer* parms)
{
    CFWorldNode* node = frScriptNode(parms->fNode);
    if (!node)
        return 0;
    CFWorldNode* offset = frScriptNode(parms->fOffsetNode);
    return frCompare(node->fTimer, parms->fValue + (offset ? offset->fTimer : 0.0f), parms->fComparison);
}

unsigned int FfInTriggerZone(CFFfInTriggerZone* parms)
{
    float* position = fPositionOf(frScriptNode(parms->fNode));
    CFWorldNode* zone = frScriptNode(parms->fZone);
    if (!position || !zone)
        return 0;
    return frTriggerZoneContainsPoint(zone, position);
}

unsigned int FfCrossedTriggerPlane(CFFfCrossedTriggerPlane* parms)
{
    float* position = fPositionOf(frScriptNode(parms->fNode));
    auto* plane = frScriptNodeAs<CFWorldNodeTriggerPlane>(parms->fPlane);
    if (!position || !plane)
        return 0;
    // Into the plane's local space; a plane without a transform has the world's.
    TBMatrix inverse;
    if (CFTransform* planeTransform = plane->GetSafeTransform())
        planeTransform->GetInverseMatrix(inverse);
    else
        std::memcpy(inverse, bIdentityMatrix, sizeof inverse);
    const int8_t side = plane->TestPoint(position, inverse) > 0.0f ? 1 : 0;
    if (parms->fLastSide == -1) {
        parms->fLastSide = side;
        return 0;
    }
    if (side == parms->fLastSide)
        return 0;
    parms->fLastSide = side;
    if (!parms->fUnbounded) {
        const TBVector point = {position[0], position[1], position[2], 1.0f};
        TBVector local;
        bmMatMultiplyVector2(local, inverse, point);
        // The two in-plane coordinates by the plane's axis: (x, z), (x, y) or (z, y); (0, 0) for another.
        static constexpr int kInPlane[3][2] = {{0, 2}, {0, 1}, {2, 1}};
        const bool planar = plane->axis >= 0 && plane->axis < 3;
        const float first = planar ? local[kInPlane[plane->axis][0]] : 0.0f;
        const float second = planar ? local[kInPlane[plane->axis][1]] : 0.0f;
        if (!(std::fabs(first) <= 0.5f * plane->width && std::fabs(second) <= 0.5f * plane->height))
            return 0;
    }
    switch (parms->fDirection) {
    case 0: return side == 0;
    case 1: return side == 1;
    case 2: return 1;
    default: return 0;
    }
}

unsigned int FfInputEdge(CFFfInputEdge* parms)
{
    const _TBIInputChannel* channel = frScriptInputChannel(parms->fController, parms->fChannel);
    return channel ? unsigned(channel->pressed) : 0;
}

unsigned int FfTestInputChannel(CFFfTestInputChannel* parms)
{
    const _TBIInputChannel* channel = frScriptInputChannel(parms->fController, parms->fChannel);
    if (!channel)
        return 0;
    // A channel of no full scale measures 0.
    const float value = channel->fullScale ? float(channel->value) / float(channel->fullScale) : 0.0f;
    return frCompare(value, parms->fValue, parms->fComparison);
}

unsigned int FfIsInContact(CFFfIsInContact* parms)
{
    auto* object = frScriptNodeAs<CFWorldNodeSimulationObject>(parms->fObject);
    if (!object)
        return 0;
    if (CFWorldNode* otherNode = frScriptNode(parms->fOtherObject)) {
        auto* other = dynamic_cast<CFWorldNodeSimulationObject*>(otherNode);
        if (!other)
            return 0;
        if (_TBBody* body = other->fGetBody())
            return object->IsInContactWithBody(body) != nullptr;
        if (_TBSimulationSystem* system = other->fGetSystem())
            return object->IsInContactWithSystem(system) != nullptr;
        return 0;
    }
    if (object->fType != FWORLDNODETYPE_SIMULATIONOBJECT)
        return 0;
    if (_TBBody* body = object->fGetBody())
        return fBodyInContact(body, parms->fOnGround);
    if (_TBSimulationSystem* system = object->fGetSystem())
        return fSystemInContact(system, parms->fOnGround);
    return 0;
}
