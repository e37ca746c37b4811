// The movement tunables of a playable character's own states
// (g_<OWNER>STATE_<STATE>_<FIELD>): one row per record slot it fills.
#pragma once
#include "Characters/CPropPlayableCharacter.h"

struct SCharacterStateTunables {
    int slot;
    const char* name;
    SStatePhysicsProperties properties;
};

// Fills the character's records from the rows (nothing without records).
void FillStateRecords(CPropPlayableCharacter* character, const SCharacterStateTunables* rows, int count);
