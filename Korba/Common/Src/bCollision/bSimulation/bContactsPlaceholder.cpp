// Placeholder until contacts are built: there are never any contacts, so
// nothing is kept, answered or refreshed, and impact resolution only moves
// every awake body to the pose its integration reached.
#include "bCollision/bSimulation/bSimulation.h"

void bUpdateOldContacts(_TBSimulation*) {}

float bResolveCollisions(_TBSimulation* sim, float length)
{
    _TBBody* sentinel = sim->activeSentinel;
    for (_TBBody* body = sentinel->nextActive; body != sentinel; body = body->nextActive)
        bBodyMove(body);
    return length;
}

void bCheckContacts(_TBSimulation*) {}
void bAddNewContacts(_TBSimulation*) {}
void bResolveNewContacts(_TBSimulation*) {}

void bcSimulationRemoveBodyContacts(_TBSimulation*, _TBBody* body)
{
    bcBodyEnable(body, 0);
    for (_TBBodyContactSlot& slot : body->contacts)
        slot = {nullptr, -1};
    body->mainContact = nullptr;
    body->state &= ~uint32_t(0x180);
}

void bSimUpdateBodyContacts(_TBSimulation*, _TBBody*) {}
void bSimulationSimplePenetrationResponse(_TBSimulation*, _TBSimulationContact*, float) {}
void bSimulationSimpleCollisionResponse(_TBSimulation*, _TBSimulationCollision*, float) {}
void bSimulationSimpleContactResponse(_TBSimulation*, _TBSimulationContact*, float) {}
void bSimulationDeleteStickySprings(_TBSimulation*) {}
