/*
 * Sets up and steers a platform's simulated body, and hangs a platform's node under a parent found
 * by name. PlatformMarkBody prepares the body, collision groups included; the others then change
 * its motion, place or velocity. The body functions do nothing on a null body, so a platform
 * without one may call them.
 */
#include "Props/PlatformBody.h"

#include "Framework/Modes/CGameMode_World.h"

#include "bCollision/bCollisionSpace.h"
#include "bCollision/bSimulation/bBody.h"
#include "bCollision/bSimulation/bSimulation.h"

void PlatformSetCollisionGroups(_TBBody* body)
{
    if (body && body->collisionNode)
        bcCollisionNodeSetCollisionGroups(body->collisionNode, PLATFORM_COLLISION_GROUP, PLATFORM_COLLISION_GROUP,
                                          PLATFORM_COLLISION_EXCLUSION, PLATFORM_COLLISION_EXCLUSION, 1, 1);
}

void PlatformMarkBody(_TBBody* body, int material)
{
    if (!body)
        return;
    if (material >= 0)
        body->material = material;
    bcBodySetFlags(body, PLATFORM_BODY_FLAG, PLATFORM_BODY_FLAG);
    PlatformSetCollisionGroups(body);
}

void PlatformSetBodyDynamic(_TBBody* body, bool dynamic)
{
    if (!body)
        return;
    // The first flag argument picks the bit and the second gives its value, so the other flags
    // stay as they are.
    bcBodySetFlags(body, BBODYFLAG_MOVING, dynamic ? uint32_t(BBODYFLAG_MOVING) : 0u);
    if (dynamic)
        return;
    if (body->simulation)
        bcSimulationRemoveBodyContacts(body->simulation, body);
    body->mainContact = nullptr;
}

void PlatformPlaceBody(_TBBody* body, const float* point)
{
    if (!body)
        return;
    bcBodyEnable(body, 0);
    bBodyStop(body);
    bBodySetPosition(body, point, BBODYPOSREF_ROTATION, 0);
    // Comes after the move, so the contacts are worked out at the new point.
    if (body->simulation)
        bSimUpdateBodyContacts(body->simulation, body);
}

void PlatformSetBodyVelocity(_TBBody* body, const float* velocity, const float* angularVelocity)
{
    static const float still[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    if (!body)
        return;
    bcBodySetVelocity(body, velocity ? velocity : still, BBODYSPACE_WORLD);
    bcBodySetAngularVelocity(body, angularVelocity ? angularVelocity : still, BBODYSPACE_WORLD);
}

void PlatformReattach(CFWorldNode* node, uint32_t parentCrc)
{
    CGameMode_World* world = CGameMode_World::Current();
    CFWorldNode* parent = world && parentCrc ? world->FindNodeByCrc(parentCrc, nullptr, 1) : nullptr;
    // A CRC of 0, an unknown name or the present parent leaves the node where it is.
    if (parent && parent != node->fParent)
        node->ReattachNode(parent, nullptr);
}
