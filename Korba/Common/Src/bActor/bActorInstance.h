// Actor instances: creation, preparation, the node hierarchy and its queries,
// retargeting, and the handles that name instances in text.
#pragma once
#include <cstddef>
#include <cstdint>

#include "bActor/bActorTypes.h"

// Bytes of skinning work per soft-skin bone in each instance.
constexpr uint32_t BACTOR_SKINWORK_PER_BONE = 196;

// ---------------------------------------------------------------- the file
// The number of nodes in a sibling ring and all their descendants.
int CountActorNodes(_TBActorNode* first);

// ---------------------------------------------------------------- life
// Sets up an instance of the actor (allocated when `instance` is null) with
// `count` queue slots, or tree nodes with flags 0x40; 0x1000 asks for no-scale
// mode. `file` and `line` tag the node block. The instance, or null.
_TBActorInstance* bInitActorInstance(_TBActorInstance* instance, _TBActor* actor, int count, unsigned int flags,
                                     const char* file, int line);
// Frees the node block, and the instance itself when the library made it.
void baFreeActorInstance(_TBActorInstance* instance);

// ---------------------------------------------------------------- preparation
// Builds the object matrix and tests the bounds against the view; flags bit 0
// also builds every node's matrices. The visibility when no nodes are asked for.
int baPrepActorInstance(_TBActorInstance* instance, int flags);
// The same as baPrepActorInstance.
int baFastPrepActorInstance(_TBActorInstance* instance, int flags);
// Builds the matrices of every node (and morph lists when the actor asks).
void bPrepActorInstance_NodeList(_TBActorInstance* instance);
// Builds the matrices of a node and its descendants, with scale and additions.
void bPrepActorNodeList(_TBActorNodeInstance* first, _TBActorInstance* instance);
// The same from rotation and position only.
void bFastPrepActorNodeList(_TBActorNodeInstance* first, _TBActorInstance* instance);

// ---------------------------------------------------------------- nodes
// The node instance of that name CRC in the ring from `first` and below; null when none.
_TBActorNodeInstance* baFindNodeByCRC(_TBActorNodeInstance* first, unsigned int crc);
// The same by name (case-sensitive).
_TBActorNodeInstance* baFindNode(_TBActorNodeInstance* first, const char* name);
// Sets the hide bits (0x7000 in use) of a node, and of its descendants when recursive.
void baHideNode(_TBActorNodeInstance* node, int recursive, int bits);
// Clears the bits of a node; its descendants, when recursive, lose all three hide bits.
void baShowNode(_TBActorNodeInstance* node, int recursive, int bits);
// Sets and clears flags of a node (every root-level node when null), and below when recursive.
void baSetActorNodeFlags(_TBActorInstance* instance, _TBActorNodeInstance* node, unsigned int set,
                         unsigned int clear, int recursive);
// The node's world position: `offset` (when given) or its origin, through its world matrix.
void baGetNodesWorldPosition(_TBActorInstance* instance, _TBActorNodeInstance* node, float* result,
                             const float* offset);
// The node's world orientation as a quaternion.
void baGetNodesWorldOrientation(_TBActorInstance* instance, _TBActorNodeInstance* node, float* quaternion);
// Both of the above.
void baGetNodesWorldPositionOrientation(_TBActorInstance* instance, _TBActorNodeInstance* node, float* position,
                                        float* quaternion);
// The node's world matrix.
void baGetNodesWorldMatrix(_TBActorInstance* instance, _TBActorNodeInstance* node, float (*matrix)[4]);
// The node's position relative to the instance.
void baGetNodesLocalPosition(_TBActorInstance* instance, _TBActorNodeInstance* node, float* position);
// Adds a position to the node's animated one; the instance, when given, learns of it.
void baSetAdditionalNodePosition(_TBActorNodeInstance* node, const float* position, _TBActorInstance* instance);
// Turns the node by a further rotation (a bone's in its bind space).
void baSetAdditionalNodeOrientation(_TBActorNodeInstance* node, const float* quaternion,
                                    _TBActorInstance* instance);
// Installs a callback called after each pose the queue applies.
void baSetActorNodeController(_TBActorNodeInstance* node, TBNodeController controller, void* context);
// The most morph targets any node below `node` (the whole instance when null) has.
int baCountMorphTargets(_TBActorInstance* instance, _TBActorNodeInstance* node);

// ---------------------------------------------------------------- retargeting
// Animates the instance from another actor's nodes of the same names.
void baRetargetActorAnimation(_TBActor* animationActor, _TBActorInstance* instance);
// Draws the instance with another actor's meshes; the two must have the same shape.
void baRetargetActorMesh(_TBActor* meshActor, _TBActorInstance* instance);

// ---------------------------------------------------------------- handles
// The live instance that a handle names, or null when it is unknown or stale.
_TBActorInstance* baFindActorInstanceByHandle(uint32_t handle);
// The node instance that event text names by index + 1, or null.
_TBActorNodeInstance* baFindNodeInstanceByNumber(_TBActorInstance* instance, uint32_t number);
// Writes an event's text naming the instance and node ("%08x %08x %s": the
// handle, the node's index + 1, then the text), cut to the size.
void baFormatEventText(char* out, size_t size, const _TBActorInstance* instance, const _TBActorNodeInstance* node,
                       const char* text);
