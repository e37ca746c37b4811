// Animation: the queue, segments, key tracks and animation events.
#pragma once
#include <cstdint>

#include "bActor/bActorTypes.h"

// ---------------------------------------------------------------- the queue
// Queues a plain (type 1) or blended (type 2) play of the segment; step 0 plays
// at the segment's frame time, start -1 at its first frame. 1 when queued.
int baQueueAnim(_TBActorInstance* instance, unsigned char type, _TBActorAnimSegment* segment, int step,
                int startFrame, float blendRate, unsigned int flags, TBQueueCallback callback, void* context,
                int repeatCount);
// baQueueAnim for a plain play.
int baQueueAnimNormal(_TBActorInstance* instance, _TBActorAnimSegment* segment, int step, int startFrame,
                      unsigned int flags, TBQueueCallback callback, void* context, int repeatCount);
// Drops every entry but the first `keep` from the head, calling them back at once.
void baFlushAnimQueue(_TBActorInstance* instance, int keep);
// Changes the playing entry: mask bit 0 the step, bit 1 the blend rate, bit 2 the weight.
void baSetAnimSpeed(_TBActorInstance* instance, int step, float blendRate, float blendWeight, unsigned int mask);
// 1 when an entry plays (its segment stored when asked), else 0.
int baIsActorAnimPlaying(_TBActorInstance* instance, _TBActorAnimSegment** segment);
// Advances the animation by timeStep sixtieths of a second and poses the nodes;
// a translation output switches root motion on. The queue entries processed.
int baUpdateNodes(_TBActorInstance* instance, float timeStep, float* motionTranslation, float* motionRotation);
// Poses every animated node at the frame of the animation actor's tracks.
void baSetActorInstanceFrame(_TBActorInstance* instance, _TBActor* animationActor, unsigned int frame);
// Moves every node the weight's share of the way from its pose to the frame's.
void baSetAnimBlendTargetValue(_TBActorInstance* instance, _TBActor* animationActor, unsigned int frame,
                               float weight);
// Poses the nodes at a fraction (0 to 1) of the segment.
void baSetAnimSegmentFrame(_TBActorInstance* instance, _TBActorAnimSegment* segment, float fraction);
// Poses every node that has a source, whatever its flags.
void baForceNodeInstanceFrame(_TBActorInstance* instance, _TBActor* animationActor, unsigned int frame);

// ---------------------------------------------------------------- segments
// The first segment of that name CRC, or null.
_TBActorAnimSegment* baFindAnimSegmentByCRC(_TBActor* actor, unsigned int crc);
// Variant `variant` of the group of that type CRC (a random one when negative), or null.
_TBActorAnimSegment* baFindAnimSegmentOfTypeByCRC(_TBActor* actor, unsigned int typeCrc, int variant);
// Seconds that a fraction of the segment lasts.
float baAnimSegmentDeltaToTime(_TBActorAnimSegment* segment, float fraction);
// The frame (1/1024) at a fraction of the segment.
int baAnimSegmentDeltaToFrame(_TBActorAnimSegment* segment, float fraction);
// The fraction of the segment a frame lies at; 0 for a segment of no length.
float baAnimSegmentFrameToDelta(_TBActorAnimSegment* segment, int frame);

// ---------------------------------------------------------------- tracks
// A position or scale track at a frame (1/1024), clamped to its first and last key.
void baEvalAnimTrack3(float* result, _TBAnimTrack3* track, int frame);
// A rotation track at a frame.
void baEvalAnimTrack4(float* result, _TBAnimTrack4* track, int frame);
// Six morph weights and their target numbers at a frame.
void baEvalAnimTrackTarget3(float* weights, unsigned char* targets, _TBAnimTrackTarget3* track, int frame);

// ---------------------------------------------------------------- events
using TBAnimEventFileHook = void (*)(_TBActor* actor, _TBActorNode* node, _TBActorAnimEvent* event);
using TBAnimEventPlayHook = void (*)(_TBActorInstance* instance, _TBActorNodeInstance* node,
                                     _TBActorAnimEvent* event);
// Installs the engine's hooks for scripted events: at load, at deletion, when played.
void bSetAnimEventCallbacks(TBAnimEventFileHook fixup, TBAnimEventFileHook free, TBAnimEventPlayHook play);
// Raises the node's events between two frames (1/1024) of a play in the direction's sense.
void bPlayAnimEvents(_TBActorInstance* instance, _TBActorNodeInstance* nodeInstance, _TBActorNode* node, int from,
                     int to, int direction, int inclusive, _TBActorAnimSegment* segment);
// Raises the events of every animated node that lie from the earlier frame up to the later.
void PlayAnimTreeEvents(_TBActorInstance* instance, _TBActor* animationActor, int a, int b);
