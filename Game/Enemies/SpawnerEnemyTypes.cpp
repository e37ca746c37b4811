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

// The tier field of the classes that have one (the one-off classes' subtype, the generic classes' variant).
int TierOf(const CFEntityClass* c)
{
    if (auto* one = dynamic_cast<const CECScrutterEnemy*>(c))
        return int(one->fSubtype);
    if (auto* one = dynamic_cast<const CECSpinner*>(c))
        return int(one->fSubtype);
    if (auto* one = dynamic_cast<const CECCrumpetMonster*>(c))
        return int(one->fSubtype);
    if (auto* one = dynamic_cast<const CECRoboticGrunt*>(c))
        return int(one->fSubtype);
    if (auto* one = dynamic_cast<const CECMightyVidovi*>(c))
        return int(one->fSubtype);
    if (auto* many = dynamic_cast<const CECScrutterSpawner*>(c))
        return int(many->fVariant);
    if (auto* many = dynamic_cast<const CECSpinnerSpawner*>(c))
        return int(many->fVariant);
    if (auto* many = dynamic_cast<const CECCrumpetMonsterSpawner*>(c))
        return int(many->fVariant);
    if (auto* many = dynamic_cast<const CECRoboticGruntSpawner*>(c))
        return int(many->fVariant);
    return 0;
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
