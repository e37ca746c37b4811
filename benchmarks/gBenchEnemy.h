// The enemy of the game's benchmarks: the enemy base with every condition
// false and no settings taken from its spawner.
#pragma once
#include "Enemies/CAIBase.h"

class CBenchEnemy : public CAIBase {
public:
    int EnterChaseCondition() override { return 0; }
    int ExitChaseCondition() override { return 0; }
    int AttackCondition() override { return 0; }
    int FinishAttackCondition() override { return 0; }
    int FinishHurtCondition() override { return 0; }
    void CopyAttributesFromSpawner(CFWorldNode*) override {}
};
