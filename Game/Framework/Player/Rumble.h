// Rumble of the game's pad, through the root game mode's rumble option.
#pragma once
#include "bInput/bRumble.h"

// Rumbles pad 0 (whatever the first argument) at strength x 32767 x the
// option's strength for the duration; nothing while the option is off.
void AddRumble(int pad, float strength, float durationSeconds, EBRumbleStyle style);
// Stops a pad's rumble (-1: every pad).
void StopRumble(int pad);
