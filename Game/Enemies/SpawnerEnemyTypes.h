// Which enemy a spawner asks the pools for: one function of the spawner
// class's id, the kind of spawner and the class's tier. The two kinds agree
// for tiers 0 to 2; beyond them each kind keeps its own rule.
#pragma once
#include "Enemies/EEnemyType.h"
#include "frRuntime/CFEntityClass.h"

enum ESpawnerKind : int {
    SPAWNERKIND_ONEOFF = 0,
    SPAWNERKIND_GENERIC = 1,
};

// The enemy type of the class id for the kind and tier; type 0 for a class of another family.
EEnemyType SpawnedEnemyType(EFEntityClassId id, ESpawnerKind kind, int tier);
// The enemy type of the spawner class (its tier read from the class where it has one); 0 for none.
EEnemyType SpawnedEnemyType(const CFEntityClass* spawnerClass, ESpawnerKind kind);
