// Morph targets: a mesh node may carry a morph record, a base pose for a
// subset of its vertices and any number of targets stored as offsets from it.
// A list of up to six (target, weight) pairs is blended into the vertex data
// the hardware draws from, in place: vertex-buffer meshes into their buffer's
// vertices, display-list meshes into their position and byte-normal arrays.
// A soft skin's record (found through the actor) blends into the skin's
// vertices, arrays or CPU source records by the skin's kind.
// Weights come from the game, from lip sync and from node preparation's
// morph-weight tracks. Node-instance flag 0x10 records that a morph is
// applied, so that a list of no weights restores the base pose once.
#pragma once
#include "bActor/bActorTypes.h"

struct _TBMesh;

// Blends up to six (target, weight) pairs into the node's vertex data (null:
// every node of the root ring); flags bit 0 also applies them below the node,
// bit 1 blends the normals too. Weights of target 0 are zeroed in the array.
void baSetMorphTargetList(_TBActorInstance* instance, _TBActorNodeInstance* node, unsigned int count,
                          unsigned char* targets, float* weights, unsigned int flags);
// The number of morph targets of the soft skin's record or the node's; 0 for none.
int baGetNumberOfMorphTargets(_TBActorInstance* instance, _TBActorNodeInstance* node);
// Sets three (target, weight) pairs of the node.
void baSetMorphTarget(_TBActorInstance* instance, _TBActorNodeInstance* node, unsigned int targetA, float weightA,
                      unsigned int targetB, float weightB, unsigned int targetC, float weightC, unsigned int flags);

// The mesh part of a list: the node (or the root ring), and with flags bit 0
// its descendants, blended or restored.
void bSetMorphTargetMesh(_TBActorInstance* instance, _TBActorNodeInstance* node, unsigned int count,
                         unsigned char* targets, float* weights, unsigned int flags);
// Position[v] = base + the sum of weight x offset for each base record's
// vertex v; with flags bit 1 the normals too, made unit length.
void bBlendMorphTargetMesh(_TBMesh* mesh, const _TBMorphHeader* morph, unsigned int count,
                           const unsigned char* targets, const float* weights, unsigned int flags);
// Display-list meshes and one-weight display-list skins: three-float
// positions and byte normals.
void bBlendMorphTargetDLIndexed(float* positions, int8_t* normals, const _TBMorphHeader* morph, unsigned int count,
                                const unsigned char* targets, const float* weights, unsigned int flags);
// The skin part of a list: blended into the destination of the skin's kind.
void bSetMorphTargetSkin(_TBActorInstance* instance, unsigned int count, unsigned char* targets, float* weights,
                         unsigned int flags);
// Vertex-buffer skins: the blended vertices' positions and normals.
void bBlendMorphTargetSkin(_TBSoftSkin* skin, const _TBMorphHeader* morph, unsigned int count,
                           const unsigned char* targets, const float* weights, unsigned int flags);
// Display-list skins of more weights: the CPU's position and normal sources.
void bBlendMorphTargetDLExtraIndexed(_TBSoftSkin* skin, const _TBMorphHeader* morph, unsigned int count,
                                     const unsigned char* targets, const float* weights, unsigned int flags);
