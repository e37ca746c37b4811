// Placeholder until the pole jump and the bounce-pad jump are built: what the
// hero's collisions read and write of those states. The pole jump has run no
// time, and the bounce-pad jump keeps nothing.
#pragma once

class CPropObjectBase;
class CState;

// The pole jump's elapsed value (sixtieths).
inline float PoleJumpElapsed(const CState*) { return 0.0f; }
// The bounce-pad jump records the pad.
inline void SetCurrentBDoing(CState*, CPropObjectBase*) {}
