// What the fruit, health, life, coin and pellet pick-ups share:
//
//  - the collection glow: a template effect of the world, found by name at
//    level start, that a collection moves into the pick-up's sector and
//    room (when it is elsewhere), places at the pick-up and restarts;
//  - carried effects: copies the effect manager starts at the pick-up,
//    kept (not deleted when they finish), following it each frame, hidden
//    when it is taken and shown again when it comes back; kept as handles,
//    since the copies belong to the effect manager;
//  - the score pop-up of a pick-up's points on the HUD.
#pragma once
#include <cstdint>

#include "Effects/CEffectManager.h"

class CBaseWorld;
class CCollectible;
class CFWorldNode;

// The world's node of the name, or null (no world, no node).
CFWorldNode* FindGlowTemplate(CBaseWorld* world, const char* name);
// Plays the glow template at the pick-up (nothing without a template).
void PlayCollectionGlow(CFWorldNode* glow, CCollectible* pickUp);

// A kept copy of the template started at the pick-up; empty without an effect manager or template.
SEffectHandle StartCarriedEffect(const char* name, CCollectible* pickUp);
// The carried copy while it lives, else null.
CFWorldNodeEffect* CarriedEffect(const SEffectHandle& handle);
// Shows and enables the copy, or hides and disables it.
void ShowCarriedEffect(const SEffectHandle& handle, bool on);
// Stops the copy while it lives (the manager deletes it).
void StopCarriedEffect(const SEffectHandle& handle);
// The copy moves to the pick-up.
void PlaceCarriedEffect(const SEffectHandle& handle, CCollectible* pickUp);
// Particles stop emitting (no-timeout cleared, duration 0), or start again (no-timeout, reset, shown, enabled).
void StopCarriedParticles(const SEffectHandle& handle);
void RestartCarriedParticles(const SEffectHandle& handle);

// The node's first child, when it is an effect node, switched on or off.
void SwitchFirstChildEffect(CFWorldNode* node, bool on);

// The position on the screen (x, y) of a world point.
void PickUpScreenPoint(const float* position, float* screen);
// The points to the hero's level and game scores, and their pop-up rising 60 from the screen point over the seconds.
void ScorePickUpPoints(int points, const float* screen, float seconds);
