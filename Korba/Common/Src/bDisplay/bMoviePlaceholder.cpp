// Placeholder until the movie players are built: no movie can be opened.
#include "bDisplay/bDisplay.h"
#include "bDisplay/bVideo.h"
#include "bKernel/bDebug.h"

int bStopVideo;

void bVideoPause() {}
void bVideoContinue() {}

int bdVideoPlayStream(char* path, unsigned int, TBVideoCallback, void*, unsigned int, int, void*)
{
    bkPrintf("bdVideoPlayStream: Unable to load %s\n", path ? path : "");
    return BVIDEORESULT_FAILED;
}
