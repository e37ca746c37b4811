// The handlers of the event table's rows (CEventSystem.h): foot steps, sound
// effects, the valid-action window, eye changes and the enemies' attack
// windows and projectiles. Each does nothing when what it needs is missing
// (a sample, an actor, the hero and his face, an enemy).
#pragma once
#include "Characters/CPropPlayableCharacter.h"
#include "Characters/CPropGulpo.h"
#include "Enemies/CMightyVidovi.h"
#include "Framework/Events/TActorEventData.h"
#include "Props/CPropFungusEmitter.h"

// The range every sound started by an event is heard in.
extern float g_genericSampleMinDistance;
extern float g_genericSampleMaxDistance;

// The foot-step sample "gulpo_foot00.wav" at the node, at volume 100, 160 and 255; the right foot's rows
// play the same.
void EventStepLeftLight(TActorEventData* event);
void EventStepLeftMedium(TActorEventData* event);
void EventStepLeftHeavy(TActorEventData* event);
// The sample named by the first word at the node at the second word's volume; a looping sample is tracked
// where it started.
void EventPlaySample(TActorEventData* event);
// Stops every channel playing the sample named by the first word.
void EventStopSample(TActorEventData* event);
// Nothing.
void EventAttach(TActorEventData* event);
void EventDetach(TActorEventData* event);
// "r_blink_m" sets the hero's eyes to expression 5, "gulpo_eye_right_m" to 1; anything else nothing.
void EventChangeEye(TActorEventData* event);
// The enemy whose actor raised the event makes its node harmful, harmless, or fires from it.
void EventAttackStart(TActorEventData* event);
void EventAttackEnd(TActorEventData* event);
void EventStartProjectileFromNode(TActorEventData* event);
