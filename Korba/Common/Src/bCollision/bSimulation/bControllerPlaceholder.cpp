// Placeholder until body controllers are built: a controller acts on nothing.
#include "bCollision/bSimulation/bController.h"

void bApplyControllerEffect(_TBBodyController*, float) {}
