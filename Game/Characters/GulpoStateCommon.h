// What the hero's own move states share: the tunable rows of their records,
// optional effect nodes found by name (static world first, then the level
// world), the frame-rate independent velocity lerp, the pad's logical
// controls, the steering turn rate kept between rolls, and the face that
// only changes while the hero is neither chomping nor hurt.
#pragma once
#include <cstdint>

#include "Characters/CPropPlayableCharacter.h"

class CEffectManager;
class CFSoundResource;
class CFWorldNode;
class CFWorldNodeEffect;
class CPropGulpo;

// The hero's pad channels by name.
enum : int {
    GULPOCHANNEL_STICKX = 0,
    GULPOCHANNEL_CIRCLE = 5,
};

// The logical controls the move states read (entries of g_playerControls).
enum : int {
    GULPOCONTROL_JUMP = 0,
    GULPOCONTROL_BUTTBOUNCE = 5,
    GULPOCONTROL_REVROLL = 6,
    GULPOCONTROL_REVKICK = 7,
    GULPOCONTROL_WALLKICK = 8,
    GULPOCONTROL_PUNCH = 11,
};

// The shipped record of the hero's slot (the first row when the slot has none).
const SStatePhysicsProperties& GulpoTunable(int slot);
// The effect node of the name in the static world, else in the level world; null in neither.
CFWorldNodeEffect* FindWorldEffect(const char* name);
// The game's effect manager, or null.
CEffectManager* GameEffects();
// The body lerps toward the velocity by 1 - (1 - t)^dt60 (nothing without a body).
void LerpBodyVelocity(CPropPlayableCharacter* c, const float* target, float t);
// The logical control was pressed this frame.
bool ControlPressed(CPropPlayableCharacter* c, int control);
// The logical control is held.
bool ControlHeld(CPropPlayableCharacter* c, int control);
// The pad channel was pressed this frame.
bool ChannelPressed(CPropPlayableCharacter* c, int channel);
// The hero when his face is free (not chomping, not hurt), else null.
CPropGulpo* FreeFace(CPropGulpo* hero);
// Sets or clears node flag bits.
void SetNodeFlags(CFWorldNode* node, uint32_t bits, bool on);
// The effect goes on with the hero: enabled, shown, reset, at his node, untimed, at his position and orientation.
void StartFollowingEffect(CFWorldNodeEffect* effect, CFWorldNode* hero);
// The untimed effect ends: no-timeout cleared, duration 0.
void EndFollowingEffect(CFWorldNodeEffect* effect);
// The hero turns to face his heading (both transforms).
void FaceHeading(CPropGulpo* hero);
// The rev speed grows by 32 a frame up to 3072 (1/1024ths) and "revrollstart" plays at it.
void RevUpAnim(CPropGulpo* hero, int32_t* revAnimSpeed);
// While below 44100 the rev loop's pitch rises by 400 a frame, at volume 190; the other loop (may be
// null) follows it. Without a rev loop the pitch stays.
void RaiseRevPitch(int32_t* pitch, CFSoundResource* revLoop, CFSoundResource* otherLoop);
// A looping rev sound following the hero, not started (none without a hero).
CFSoundResource* RevLoopSound(CPropGulpo* hero, const char* sample, uint32_t flags);
// The rev loop's starting pitch (Hz) and the rev speed on entry (1/1024ths).
constexpr int32_t REV_PITCH_START = 32000;
constexpr int32_t REV_ANIM_SPEED_START = 1024;

// The hero's heading from the forward direction of his orientation.
float HeadingOfFacing(CPropPlayableCharacter* c);

extern float g_PLAYERTURNSPEED;

// The steering's turn rate (radians a sixtieth); kept from one roll to the next.
extern float m_revTurnSpeed;
// Steers the hero's heading with the stick: the turn rate grows with it and decays without it.
void SteerRevRoll(CPropGulpo* hero);
