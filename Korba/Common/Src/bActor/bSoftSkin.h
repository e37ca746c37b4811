// Soft skins, as far as loading actors, counting morph targets, drawing and
// the shaders reach them.
#pragma once
#include <cstdint>

#include "bActor/bActorTypes.h"

struct _TBSoftSkin {
    _TBMorphHeader* morph;   // the skin's morph-target record, or null
};

// Skin flags the shaders read.
enum : uint32_t {
    BSKINFLAG_DISPLAYLIST = 0x2,
    BSKINFLAG_SHADERLIST = 0x4,       // a display-list skin the shaders can still recolour
    BSKINFLAG_HARDWAREENVMAP = 0x8,   // environment maps keep hardware skinning
};

// Builds the actor's soft skin from the record in its header.
void bFixupSoftSkin(_TBActor* actor);
void bDeleteSoftSkin(_TBActor* actor);
// Draws a soft-skinned instance in the passes asked for (1 solid, 2 colour key, 4 alpha).
void bDrawSoftSkin(_TBActorInstance* instance, int passes);
// The flags of the actor's soft skin; 0 without one.
uint32_t bSoftSkinFlags(const _TBActor* actor);
// Sets the frame of the skin's animated textures (by time when asked); 1 when
// one was set.
int bSetSoftSkinTextureFrames(_TBActor* actor, int frameOrTime, int byTime);
// Makes the skin drawing skin on the CPU while set (environment maps).
extern int bForceCPUSkinning;
