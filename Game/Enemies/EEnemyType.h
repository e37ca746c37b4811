// The enemy types: they index the enemy manager's pools and every per-type
// table (size scales, action-sound words, steering scales, scores). Several
// enemy classes cover three tiers as three consecutive types.
#pragma once
#include <cstdint>

#include "Characters/CPropPlayableCharacter.h"

enum EEnemyType : int32_t {
    ENEMYTYPE_FLOORBUG = 0,
    ENEMYTYPE_WALLBUG = 1,
    ENEMYTYPE_SCRUTTER_T3 = 2,
    ENEMYTYPE_SCRUTTER_T1 = 3,
    ENEMYTYPE_SCRUTTER_T2 = 4,
    ENEMYTYPE_SPINNER_T1 = 5,
    ENEMYTYPE_SPINNER_T2 = 6,
    ENEMYTYPE_SPINNER_T3 = 7,
    ENEMYTYPE_HENCHMAN = 8,
    ENEMYTYPE_SPECTRAL_HUNTER = 9,
    ENEMYTYPE_SPECTRAL_SNEAKER = 10,
    ENEMYTYPE_SPECTRAL_SPITTER = 11,
    ENEMYTYPE_CRUMPET_T1 = 12,
    ENEMYTYPE_CRUMPET_T2 = 13,
    ENEMYTYPE_CRUMPET_T3 = 14,
    ENEMYTYPE_ROBOGRUNT_T1 = 15,
    ENEMYTYPE_ROBOGRUNT_T2 = 16,
    ENEMYTYPE_ROBOGRUNT_T3 = 17,
    ENEMYTYPE_VIDOVI_T1 = 18,
    ENEMYTYPE_VIDOVI_T2 = 19,
    ENEMYTYPE_ANCIENTDEFENDER = 20,
    ENEMYTYPE_GUNNERDRONE = 21,
    ENEMYTYPE_BOMBERDRONE = 22,
    ENEMYTYPE_TESTENEMY = 23,
};

// Whether the type is one of the three spectral creatures.
inline bool IsSpectralEnemyType(int type) { return type >= ENEMYTYPE_SPECTRAL_HUNTER && type <= ENEMYTYPE_SPECTRAL_SPITTER; }
