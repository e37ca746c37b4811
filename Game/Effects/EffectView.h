// What the effects read of the current view: the camera's axes (rows 0 to 2
// of the root game mode's transposed view matrix: right, up, forward) and a
// point's depth along the forward axis, in units of the view's half-height.
#pragma once

// The camera's axis (0 right, 1 up, 2 forward) in world space.
const float* EffectCameraAxis(int axis);
// The shortest angle between two headings (radians), 0 to pi.
float EffectAngleBetween(float a, float b);
// The depth of the point along the camera's forward axis from the view
// position, times the view's projection scale; at least 1e-8.
float EffectViewDepth(const float* point);
