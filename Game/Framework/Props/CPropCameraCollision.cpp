/*
 * Sets up a prop that is left out of the drawing passes and whose body is put into the camera's
 * collision group.
 */
#include "Framework/Props/CPropCameraCollision.h"

#include "Framework/Main/GameNodeFactories.h"
#include "bCollision/bCollisionSpace.h"
#include "bCollision/bSimulation/bBody.h"
#include "bKernel/heap/bHeap.h"

namespace {
// The group only the camera's collision tests look for.
constexpr int kCameraCollisionGroup = 0x4010000;
}   // namespace

CPropCameraCollision::CPropCameraCollision()
{
    SetPollingFlags(0, FNODEPOLL_BACKGROUND | FNODEPOLL_MIDGROUND | FNODEPOLL_FOREGROUND);
}

void CPropCameraCollision::PostLoadFixup(CFMode_World* world, int pass)
{
    CPropObjectBase::PostLoadFixup(world, pass);
    _TBBody* const body = fGetBody();
    // The groups and flags are set once, on the first pass; without a body there is nothing to
    // set.
    if (pass != fFirstFixupPassNumber || !body)
        return;
    if (body->collisionNode)
        bcCollisionNodeSetCollisionGroups(body->collisionNode, kCameraCollisionGroup, kCameraCollisionGroup, 0, 0, 1,
                                          1);
    // Clears the moving flag, so the simulation treats the body as fixed.
    bcBodySetFlags(body, BBODYFLAG_MOVING, 0);
}

CFWorldNode* NodeFactory_CPropCameraCollision() { return new ("File", 0, BALLOC_GAME) CPropCameraCollision; }
