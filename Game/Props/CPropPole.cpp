/*
 * Puts a pole's body into the pole collision groups once the base fix-up has run, and answers how
 * the bar is held and how long it is.
 */
#include "Props/CPropPole.h"

#include "Framework/Main/GameNodeFactories.h"
#include "GameSchema/fEntityClasses.h"
#include "bCollision/bCollisionSpace.h"
#include "bCollision/bSimulation/bBody.h"
#include "bKernel/heap/bHeap.h"

CPropPole::CPropPole() { fPollingFlags |= FNODEPOLL_MIDGROUND; }

void CPropPole::PostLoadFixup(CFMode_World* world, int pass)
{
    CPropObjectBase::PostLoadFixup(world, pass);
    _TBBody* body = GetMainBody();
    if (body && body->collisionNode)
        bcCollisionNodeSetCollisionGroups(body->collisionNode, POLE_COLLISION_GROUPS, POLE_COLLISION_GROUPS, 0, 0,
                                          1, 1);
}

bool CPropPole::CentreGrab() const
{
    // A node that fails the class test gets false before its class is read as a CECPole.
    return IsClass(FENTITYCLASSID_POLE) && static_cast<const CECPole*>(fEntityClass)->fFixedSwingStart != 0;
}

// A size of 350 gives 3.5.
float CPropPole::Length() const { return bcBodyPrimitiveSize(GetMainBody()) / 100.0f; }

CFWorldNode* NodeFactory_CPropPole() { return new ("File", 0, BALLOC_GAME) CPropPole; }
CFWorldNode* NodeFactory_CPropFiremanPole() { return new ("File", 0, BALLOC_GAME) CPropFiremanPole; }
