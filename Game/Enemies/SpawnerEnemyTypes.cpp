#include "Enemies/SpawnerEnemyTypes.h"

#include "GameSchema/fEntityClasses.h"

namespace {

// The enemy of a tiered kind: `low` for the tier's first value, then `low` + 1 and `low` + 2. A one-off
// class counts tiers from 0, a generic class from 1 (its other tiers, 0 included, give `low`).
EEnemyType Tiered(int low, ESpawnerKind kind, int tier)
{
    if (kind == SPAWNERKIND_ONEOFF)
        return EEnemyType(tier == 0 ? low : tier == 1 ? low + 1 : low + 2);
    return EEnemyType(tier == 1 ? low + 1 : tier == 2 ? low + 2 : low);
}

// The scrutter's tiers, the same for both kinds: 1 the fast one, 2 the big one, any other the plain one.
EEnemyType ScrutterTier(int tier)
{
    return tier == 1 ? ENEMYTYPE_SCRUTTER_T2 : tier == 2 ? ENEMYTYPE_SCRUTTER_T3 : ENEMYTYPE_SCRUTTER_T1;
}

// The tier field of the classes that have one (the one-off classes' subtype, the generic classes' variant);
// the id names the class, so one cast reads it.
template <class Class>
int FieldOf(const CFEntityClass* c)
{
    auto* typed = dynamic_cast<const Class*>(c);
    if constexpr (requires { typed->fSubtype; })
        return typed ? int(typed->fSubtype) : 0;
    else
        return typed ? int(typed->fVariant) : 0;
}

int TierOf(const CFEntityClass* c)
{
    switch (int32_t(c->fId)) {
    case FENTITYCLASSID_SCRUTTERENEMY:
        return FieldOf<CECScrutterEnemy>(c);
    case FENTITYCLASSID_SPINNER:
        return FieldOf<CECSpinner>(c);
    case FENTITYCLASSID_CRUMPETMONSTER:
        return FieldOf<CECCrumpetMonster>(c);
    case FENTITYCLASSID_ROBOTICGRUNT:
        return FieldOf<CECRoboticGrunt>(c);
    case FENTITYCLASSID_MIGHTYVIDOVI:
        return FieldOf<CECMightyVidovi>(c);
    case FENTITYCLASSID_SCRUTTERSPAWNER:
    case FENTITYCLASSID_MECHVIDOVISCRUTTERSPAWNER:
        return FieldOf<CECScrutterSpawner>(c);
    case FENTITYCLASSID_SPINNERSPAWNER:
        return FieldOf<CECSpinnerSpawner>(c);
    case FENTITYCLASSID_CRUMPETMONSTERSPAWNER:
        return FieldOf<CECCrumpetMonsterSpawner>(c);
    case FENTITYCLASSID_ROBOTICGRUNTSPAWNER:
        return FieldOf<CECRoboticGruntSpawner>(c);
    default:
        return 0;
    }
}

}   // namespace

EEnemyType SpawnedEnemyType(EFEntityClassId id, ESpawnerKind kind, int tier)
{
    switch (int32_t(id)) {
    case FENTITYCLASSID_FLOORBUG:
    case FENTITYCLASSID_FLOORBUGSPAWNER:
        return ENEMYTYPE_FLOORBUG;
    case FENTITYCLASSID_WALLBUG:
        return ENEMYTYPE_WALLBUG;
    case FENTITYCLASSID_SCRUTTERENEMY:
    case FENTITYCLASSID_SCRUTTERSPAWNER:
    case FENTITYCLASSID_MECHVIDOVISCRUTTERSPAWNER:
        return ScrutterTier(tier);
    case FENTITYCLASSID_SPINNER:
    case FENTITYCLASSID_SPINNERSPAWNER:
        return Tiered(ENEMYTYPE_SPINNER_T1, kind, tier);
    case FENTITYCLASSID_HENCHMANENEMY:
    case FENTITYCLASSID_HENCHMANSPAWNER:
        return ENEMYTYPE_HENCHMAN;
    case FENTITYCLASSID_SPECTRALHUNTER:
    case FENTITYCLASSID_SPECTRALHUNTERSPAWNER:
        return ENEMYTYPE_SPECTRAL_HUNTER;
    case FENTITYCLASSID_SPECTRALSNEAKER:
    case FENTITYCLASSID_SPECTRALSNEAKERSPAWNER:
        return ENEMYTYPE_SPECTRAL_SNEAKER;
    case FENTITYCLASSID_SPECTRALSPITTER:
    case FENTITYCLASSID_SPECTRALSPITTERSPAWNER:
        return ENEMYTYPE_SPECTRAL_SPITTER;
    case FENTITYCLASSID_CRUMPETMONSTER:
    case FENTITYCLASSID_CRUMPETMONSTERSPAWNER:
        return Tiered(ENEMYTYPE_CRUMPET_T1, kind, tier);
    case FENTITYCLASSID_ROBOTICGRUNT:
    case FENTITYCLASSID_ROBOTICGRUNTSPAWNER:
        return Tiered(ENEMYTYPE_ROBOGRUNT_T1, kind, tier);
    case FENTITYCLASSID_MIGHTYVIDOVI:
        return tier == 1 ? ENEMYTYPE_VIDOVI_T2 : ENEMYTYPE_VIDOVI_T1;
    case FENTITYCLASSID_ANCIENTDEFENDER:
    case FENTITYCLASSID_ANCIENTDEFENDERSPAWNER:
        return ENEMYTYPE_ANCIENTDEFENDER;
    case FENTITYCLASSID_GUNNERDRONE:
    case FENTITYCLASSID_GUNNERDRONESPAWNER:
        return ENEMYTYPE_GUNNERDRONE;
    case FENTITYCLASSID_BOMBERDRONE:
    case FENTITYCLASSID_BOMBERDRONESPAWNER:
        return ENEMYTYPE_BOMBERDRONE;
    case FENTITYCLASSID_TESTENEMY:
        return ENEMYTYPE_TESTENEMY;
    default:
        return ENEMYTYPE_FLOORBUG;
    }
}

EEnemyType SpawnedEnemyType(const CFEntityClass* spawnerClass, ESpawnerKind kind)
{
    return spawnerClass ? SpawnedEnemyType(spawnerClass->fId, kind, TierOf(spawnerClass)) : ENEMYTYPE_FLOORBUG;
}
