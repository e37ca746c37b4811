// Actors: animated models made of a tree of named nodes.
//
// An actor arrives in a package as an "ACTR" resource. The loader
// (bActorLoad.cpp) checks the file image and builds native records from it:
// the actor with its node table, the nodes linked into sibling rings (the
// root level is one ring, each node's children another), each node with its
// position, scale and rotation key tracks, its animation events and morph
// header, and the table of animation segments (named frame ranges grouped
// into variants). The image itself is kept, since meshes and skins are drawn
// from it in place.
//
// An instance (bActorInstance.cpp) is one placed copy of an actor: one node
// instance per node, in depth-first order, with the local pose, the matrices
// preparation builds from it, hide bits, controllers and extra transforms.
// Each frame the owner calls baUpdateNodes, which advances the instance's
// animation queue (bAnimQueue.cpp, bAnimState.cpp): the head entry plays a
// segment, plain or blending in, wraps, repeats or hands over to the next
// entry, raises the animation events it passes (bAnimEvent.cpp), extracts root
// motion from the node named "motion", and finally poses the node instances
// from the key tracks (bAnimPose.cpp, bAnimTrack.cpp). Owner callbacks are
// collected during the update and called at its end. Preparation
// (bActorPrep.cpp) then turns the poses into matrices for drawing and the node
// queries.
//
// An instance made in tree mode is animated by an animation tree instead
// (bAnimTree.h): nodes that play segments and nodes that blend their
// children by weights, per actor node and in layers.
//
// Drawing (bMesh.h) walks the node instances and draws each mesh node's mesh
// (batches of primitives sharing their textures, found by name when the
// actor loads) once for each of the instance's three render-mode slots
// (bActorShader.h), whose shaders reprogram the colour-combining stages and
// colour channels around the slot's geometry, and for each render pass
// asked for: solid, colour key, alpha. Light sources (bLight.h) light the
// colour channels per vertex.
//
// Instances also have a handle in a table of live instances
// (bActorHandles.cpp): event text names an instance by it, never by address.
#pragma once

#include "bActor/bActorInstance.h"
#include "bActor/bActorTypes.h"
#include "bActor/bAnimation.h"

// The parts the actor module starts, in order, and stops in the reverse
// order; a table so that tests can put recording stand-ins in.
constexpr int BACTOR_MODULE_PARTS = 5;
struct TBActorModuleParts {
    struct {
        int (*init)();
        void (*shutdown)();
    } part[BACTOR_MODULE_PARTS];   // drawing side, lights, sets, cameras, extras
};
extern TBActorModuleParts bActorModuleParts;

// Starts the actor module: drawing side, lights, sets, cameras, extras; 1 on
// success, 0 with whatever had started stopped again.
int bInitActor();
// Stops what bInitActor started, in the reverse order.
void bShutdownActor();
