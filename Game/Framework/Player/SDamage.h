// Damage: what a prop's Damage and an enemy's InflictDamage are given, and
// the amount of each cause.
#pragma once
#include <cstdint>

class CPropObjectBase;

enum EDamagedBy : int32_t {
    DAMAGEDBY_SCRIPT = 0,
    DAMAGEDBY_LIGHTHIT = 1,
    DAMAGEDBY_HIT = 2,
    DAMAGEDBY_HEAVYHIT = 3,
    DAMAGEDBY_CRUSH = 4,
    DAMAGEDBY_BITE = 5,
    DAMAGEDBY_SCRATCH = 6,
    DAMAGEDBY_SHOCK = 7,
    DAMAGEDBY_BLAST = 8,
    DAMAGEDBY_STING = 9,
    DAMAGEDBY_CRUMPETMONSTER = 10,
    DAMAGEDBY_ROBOTICGRUNT = 11,
    DAMAGEDBY_CHARGE = 12,
    DAMAGEDBY_PROJECTILE = 13,
    DAMAGEDBY_HARMFULSURFACE = 14,
    DAMAGEDBY_GAS = 15,
    DAMAGEDBY_FIRE = 16,
    DAMAGEDBY_FALLINGOBJECT = 17,
    DAMAGEDBY_SPIKES = 18,
    DAMAGEDBY_DANGEROUSOBJECT = 19,
    DAMAGEDBY_ELECTRICITY = 20,
    DAMAGEDBY_ELECTRICATTACK = 21,
    DAMAGEDBY_EXPLOSION = 22,
    DAMAGEDBY_NOTHING = 23,
    DAMAGEDBY_BOSSHEAVY = 24,
    DAMAGEDBY_BOSSMEDIUM = 25,
    DAMAGEDBY_RIVALPUNCH = 26,
    DAMAGEDBY_RIVALSPIN = 27,
    DAMAGEDBY_RIVALSTOMP = 28,
    DAMAGEDBY_BOSSLIGHT = 29,
    DAMAGEDBY_WATER = 30,
    DAMAGEDBY_INSTANTDEATH = 31,
    DAMAGEDBY_HEROCONTACT = 32,
    DAMAGEDBY_DEATHDROP = 33,
    DAMAGEDBY_COUNT = 34,
};

extern int32_t g_DamageValues[DAMAGEDBY_COUNT];

struct _TBCollision;

struct SDamage {
    // The table's amount for the cause; 0 for a cause outside 0 to 33.
    static int GetDamage(EDamagedBy cause);
    // The table's amount of the cause at the position (w 1), along the
    // direction made unit (none for a direction of no length), from no source.
    static SDamage Of(EDamagedBy cause, const float* position, const float* direction);

    EDamagedBy m_cause;
    int32_t m_amount;
    float m_position[4];
    float m_direction[4];
    CPropObjectBase* m_pSource;   // may be null
    _TBCollision* m_pCollision = nullptr;   // the contact of the blow, when one struck a collision mesh
};
