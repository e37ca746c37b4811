// Placeholder until the game's actor wrappers are built.
#include "Framework/Props/AnimTreePlayerPlaceholder.h"

SAnimTreePlayRequest g_lastAnimTreePlay;
int32_t g_animTreePlays;

// Answers 0 for each request, so callers take the animation as not started; the tree pointer is
// stored without being used.
int PlayAnimOnTree(CFAnimTreeActorResource* tree, unsigned int animCrc, int loop, int flags, float blend, float speed,
                   float clearBlend)
{
    g_lastAnimTreePlay = {tree, animCrc, loop, flags, blend, speed, clearBlend};
    g_animTreePlays++;
    return 0;
}
