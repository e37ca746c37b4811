// Placeholder until joints are built: no joint is ever added to a
// simulation, so the passes have nothing to do. Removal unlinks the one
// record it is given.
#include "bCollision/bSimulation/bJoint.h"
#include "bCollision/bSimulation/bSimulation.h"

void bJointAdjustOffsetsOfBody(_TBBody*, const float*) {}

_TBJoint* bcSimulationRemoveJoint(_TBSimulation* sim, _TBJoint* joint)
{
    _TBJoint* next = joint->next;
    joint->prev->next = next;
    next->prev = joint->prev;
    joint->prev = joint->next = nullptr;
    joint->simulation = nullptr;
    --sim->jointCount;
    return next;
}

void bcJointDelete(_TBJoint*) {}
void bSimulationSetJointForce(_TBSimulation*, _TBJoint*) {}
void bUpdateJoints(_TBSimulation*) {}
void bApplyJointForces(_TBSimulation*, float) {}
void bApplyFastSpringForces(_TBSimulation*, float) {}
void bCheckJoints(_TBSimulation*) {}
