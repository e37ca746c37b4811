/*
 * Passes a front-end marker's load fix-up straight to the advanced node's.
 */
#include "FrontEnd/CFrontEndComponent.h"

void CFrontEndComponent::PostLoadFixup(CFMode_World* world, int pass) { CFWorldNodeAdvanced::PostLoadFixup(world, pass); }
