// Placeholder until actor cameras are built: the view stays as the setters
// left it.
#include "bDisplay/bView.h"

void bUpdateViewFromCamera() {}
