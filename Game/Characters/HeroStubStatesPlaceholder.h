// Placeholder until the pole jump, the skid roll and the bounce-pad jump are
// built: what the hero's collisions read and write of those states. The pole
// jump has run no time, and the skid roll and the bounce-pad jump keep
// nothing.
#pragma once

class CPropObjectBase;
class CState;

// The pole jump's elapsed value (sixtieths).
inline float PoleJumpElapsed(const CState*) { return 0.0f; }
// The skid roll was entered from an enemy.
inline void SetSkidRollEnteredFromEnemy(CState*) {}
// The bounce-pad jump records the pad.
inline void SetCurrentBDoing(CState*, CPropObjectBase*) {}
