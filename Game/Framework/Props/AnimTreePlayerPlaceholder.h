// Placeholder until the game's actor wrappers are built: the blending player
// of the animation-tree wrapper, which plays a segment by name on the tree
// and blends the older animations out. The stand-in keeps the last request
// and how many it had, and plays nothing.
#pragma once
#include <cstdint>

class CFAnimTreeActorResource;

struct SAnimTreePlayRequest {
    CFAnimTreeActorResource* tree;
    uint32_t animCrc;
    int32_t loop;
    int32_t flags;
    float blend;
    float speed;
    float clearBlend;   // seconds over which the older animations blend out
};

// Plays the segment of the name on the tree; 1 when it plays.
int PlayAnimOnTree(CFAnimTreeActorResource* tree, unsigned int animCrc, int loop, int flags, float blend, float speed,
                   float clearBlend);

extern SAnimTreePlayRequest g_lastAnimTreePlay;
extern int32_t g_animTreePlays;
