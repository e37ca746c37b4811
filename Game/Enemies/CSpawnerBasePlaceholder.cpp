// Placeholder until the spawners are built: a spawner base that spawns
// nothing; the slot array, when a test gives one, is the spawner's.
#include "Enemies/CSpawnerBase.h"

#include "bKernel/heap/bHeap.h"

CSpawnerBase::~CSpawnerBase() { bkHeapFree(m_enemies); }

CAIBase* CSpawnerBase::SpawnEnemy(EEnemyType, CFWorldNode*) { return nullptr; }

void CSpawnerBase::Kill() {}
