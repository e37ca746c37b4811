// Draw and node helpers shared by game objects: a wire sphere for markers, a
// decal quad, a rotating texture window, a camera-facing cover of lines,
// the premultiplied colour of additive drawing; showing and hiding branches
// of an actor's nodes; and walking a world node's attachments to copy,
// update or switch them, or to pick a random actor node.
//
// What they draw goes through the display layer with the current object
// matrix; what they change on nodes goes through the engine's node
// operations.
#pragma once
#include <cstdint>

#include "bDisplay/bPrimitive.h"

class CFActorResource;
class CFEntityClass;
class CFWorldNode;
class CFWorldNodeAdvanced;
struct TFColour;
struct _TBActorInstance;
struct _TBActorNodeInstance;
struct _TBVertexBuffer;

constexpr int UTIL_SPHERE_VERTS = 80;

// The wire sphere: a spiral of four turns from the top to the bottom of the unit sphere.
extern _TBPrimVertex utilDrawSphereVerts[UTIL_SPHERE_VERTS];
extern int utilNoofDrawSphereVerts;

// Builds the wire sphere.
void InitUtilDrawShapes();
// Draws the wire sphere at the centre, scaled by the radius.
void UtilDrawSphere(float* centre, float radius, int r, int g, int b, int a);
// Draws the wire sphere in the colour with the current object matrix.
void UtilDrawSphere(int r, int g, int b, int a);
// Fills four vertices (a strip) of a square of side 2 x size in the plane
// through pos perpendicular to the normal; draws nothing.
void DrawDecal(const float* pos, const float* normal, float size, int r, int g, int b, int a, _TBPrimVertex* out,
               float u0, float uSpan);
// Texture coordinates of four vertices: the unit square turned about its centre.
void UtilRotateTexture(_TBPrimVertex* quad, float angle);
// Premultiplied for additive drawing: channels x alpha / 512, alpha 127.
void UtilDeWysiwygAdditiveColour(TFColour* colour);
// A buffer of six vertical white lines across -1 to 1, alpha 63; null when none could be made.
_TBVertexBuffer* UtilInitBoundsCover(unsigned int flags);
// Fills a full-screen strip of (display width / 32 + 1) x 2 vertices at
// depth 1: x from -W to W in steps of 64, y at -h and h (h = W x the
// perspective's x factor over its y factor), texture coordinates 0.
void UtilInitScreenCover3D(_TBPrimVertex* vertices);
// An object matrix that places the cover at the centre, scaled, facing the camera.
void UtilTransformBoundsCover(const float* centre, float scale);

// Shows or hides the node (and below it, when recursive): hide bits, flag 4 and scale.
void UtilShowNode(bool show, bool recursive, _TBActorInstance* actor, _TBActorNodeInstance* node);
// Gives dst a copy of each of src's attachments, attached to dst.
void UtilReplicateNodeAttachments(CFWorldNodeAdvanced* dst, CFWorldNodeAdvanced* src);
// The node takes a class of its own, a copy of the one it shares, so that what is written into it stays its
// own; its resource clients move to the copy. The copy, or null for a node without a class.
CFEntityClass* UtilOwnEntityClass(CFWorldNode* node);
// Switches the effects attached to the node on or off (only particle systems with particlesOnly).
void UtilActivateAttachedEffects(CFWorldNodeAdvanced* node, int on, int particlesOnly);
// Places and updates every attachment of the node, depth first.
void UtilUpdateAttachedNodes(CFWorldNodeAdvanced* node);
// A random node of the actor's instance, none of whose ancestors has the
// excluded name CRC (0: any); null without an instance or nodes.
_TBActorNodeInstance* UtilPickRandomNode(CFActorResource* actor, unsigned int excludeCRC);
