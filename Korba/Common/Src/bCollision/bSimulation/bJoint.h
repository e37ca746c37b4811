// Joints between bodies.
#pragma once

struct _TBBody;

// Moves the anchor of every joint that involves the body by offset (body
// space) on the body's side: the joints of its simulation's ring and those of
// its system in another simulation.
void bJointAdjustOffsetsOfBody(_TBBody* body, const float* offset);
