// Mesh data and drawing, as far as loading and preparing actors call it: the
// fix-ups and deleters of mesh nodes and patches, the matrix palette of skin
// bones, and the drawing side's start-up.
#pragma once
#include <cstdint>

#include "bActor/bActorTypes.h"

// Starts the drawing side; 1 on success.
int bInitActorPlatformSpecific();
void bShutdownActorPlatformSpecific();

// Builds the mesh of a node of type 2, 5 or 6 from the node's record in the image.
void bFixupMesh(uint8_t* image, _TBActorNode* node, _TBActor* actor);
// Builds the mesh of a node of type 4.
void bFixupAsyncMesh(_TBActorNode* node, uint8_t* image, _TBActor* actor);
// Builds a node's patches from the patch header in the image.
void bFixupPatchMesh(uint8_t* image, uint8_t* patchHeader, _TBActor* actor);
void bDeleteMesh(_TBActorNode* node);
void bDeleteAsyncMesh(_TBActorNode* node);
// Writes a skin bone's palette entry for the instance; returns the entry.
int bSetMatrixPaletteEntry(_TBActorInstance* instance, _TBActorNodeInstance* node);
