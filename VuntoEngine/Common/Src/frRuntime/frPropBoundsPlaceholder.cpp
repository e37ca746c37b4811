// Placeholder until prop nodes are built: no owner is a prop.
#include "frRuntime/frPropBounds.h"

void frMarkOwnerPropBounds(void*) {}
