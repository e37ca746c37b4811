// Placeholder until actor cameras and light sources are built: the view stays
// as the setters left it and there are no lights to follow it.
#include "bDisplay/bView.h"

void bUpdateViewFromCamera() {}
void bUpdateAllLights() {}
