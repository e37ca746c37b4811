// Placeholder until the movie players are built.
#include "bDisplay/bDisplay.h"

int bStopVideo;

void bVideoPause() {}
void bVideoContinue() {}
