// Placeholder until joint records are built: no body has joints yet.
#include "bCollision/bSimulation/bJoint.h"

void bJointAdjustOffsetsOfBody(_TBBody*, const float*) {}
