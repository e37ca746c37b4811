// Placeholder until stencil shadows are built: only the switch.
#include "bActor/bStencilShadow.h"

int bStencilShadowsOn;
