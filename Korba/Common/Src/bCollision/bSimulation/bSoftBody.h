// Soft bodies: a system (kind 7) of bodies held by fast springs, whose
// surface is a triangle list spanned between the bodies and carried by one
// collision body. Each awake sub-step rebuilds the surface from the bodies'
// next positions and places the collision body on it; with SPRINGS the
// springs pull here, each with damping applied to the bodies' velocities.
#pragma once
#include "bCollision/bCollisionTypes.h"
#include "bCollision/bSimulation/bCollisionGeometry.h"
#include "bCollision/bSimulation/bSystem.h"

struct _TBSpring;

enum : uint32_t {
    BSOFTBODY_SPRINGS = 0x80,   // the springs are applied by the soft body's update
};

struct _TBSoftBody : _TBSimulationSystem {
    uint32_t softFlags;   // BSOFTBODY_
    int32_t springCount;
    _TBSpring** springs;
    _TBCollisionTriangleList triangleList;
    int32_t (*triangleBodies)[3];   // the body indices of each triangle's corners
    _TBBody* collisionBody;
    _TBCollisionGeometry collisionGeometry;   // the triangle list's
};
using TBSoftBody = _TBSoftBody;
