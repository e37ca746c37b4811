// The game's script conditions: where the camera or a node stands against
// the engine's trigger boxes, spheres and planes, distances between nodes,
// the level-logic counters, timers, countdowns and pulse generators, chance,
// and the state of the game (loading, the camera, conversations, cutscenes,
// briefings and the mini-games).
//
// The world runtime's evaluator calls each handler (declared with its block
// in the generated fScriptHandlers.h) once per evaluation of its operand and
// applies the operand's modifier; a handler answers 1 for true, 0 for
// false. A missing node, or one of another kind, gets the answer for a
// missing node: false, except for the three the table of the conditions
// settles otherwise (a missing target is in front of a plane, a missing
// cutscene locator has finished). Only two kinds of handler change state:
// the plane-crossing ones keep the position of their last evaluation in
// their block, and "IsRandomOdds" draws from the shared generator.
//
// A plane's signed distance is positive in front of it; its rectangle, of
// the plane's width and height centred on its node, lies in the local axes
// its axis word picks: 0 (x, z), 1 (x, y), 2 (z, y). A plane of another
// axis word has no normal, so it is never crossed, in front or behind.
#pragma once

class CFWorldNodeTriggerPlane;

// 1 when the segment from one point to the other passes from one side of the
// plane to the other (a point on the plane counts as its front) through the
// plane's rectangle, bounds included; else 0.
int CollideLine(const float* from, const float* to, CFWorldNodeTriggerPlane* plane);
