// What every platform does to its simulated body: the collision groups that
// keep platforms out of each other's way, the dynamic flag that lets the
// body carry what stands on it, placing it at a point, and the velocity it
// is given so that riders move with it.
#pragma once
#include <cstdint>

class CFWorldNode;
struct _TBBody;

// The platforms' collision group (bit 27) and the groups they ignore.
constexpr int PLATFORM_COLLISION_GROUP = 0x8000000;
constexpr int PLATFORM_COLLISION_EXCLUSION = 0x8000005;
// The body flag (bit 20) every travelling platform sets.
constexpr unsigned PLATFORM_BODY_FLAG = 0x100000;

// Sets the platform group and exclusions on the body's collision node and its children.
void PlatformSetCollisionGroups(_TBBody* body);
// The body flag, the collision groups and, when not negative, the material index.
void PlatformMarkBody(_TBBody* body, int material);
// The dynamic flag on or off; off also removes the body's contacts and clears its contact link.
void PlatformSetBodyDynamic(_TBBody* body, bool dynamic);
// Wakes the body, stops it, sets its position and refreshes its contacts in its simulation.
void PlatformPlaceBody(_TBBody* body, const float* point);
// The body's world-space velocity and angular velocity (null: zero).
void PlatformSetBodyVelocity(_TBBody* body, const float* velocity, const float* angularVelocity);
// Reattaches the node to the current world's node of the name CRC when that is found and is not its parent.
void PlatformReattach(CFWorldNode* node, uint32_t parentCrc);
