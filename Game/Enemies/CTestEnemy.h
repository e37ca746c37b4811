// The test enemy: any actor made a plain patrolling, chasing and attacking
// enemy. It is built only of the generic states, and the spawner's class
// names the animation each of them plays (written in at every spawn); the
// pooled master's class may name an animation set of its own for the actor.
#pragma once

#include "Enemies/CAIBase.h"

class CFAnimationResource;

class CTestEnemy : public CAIBase {
public:
    // Type 23 with the generic patrol, chase, attack, hurt and death states, none with animations yet.
    CTestEnemy();

    // Gives up the animation set when no shutdown pass did.
    ~CTestEnemy() override;

    // Sees the player (in the cone when its sight-cone flag is set) and, with an outline, the player is inside it.
    int EnterChaseCondition() override;
    // The player is outside the outline, or without one out of sight; 0 without a player.
    int ExitChaseCondition() override;
    // The player is within 150 on the ground plane, whatever the height.
    int AttackCondition() override;
    // The generic attack state's and hurt state's finished flags.
    int FinishAttackCondition() override;
    int FinishHurtCondition() override;
    // The base's; on pass 0 the master class's animation set, when it names one.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // The animation set is given up on the last pass.
    void PreShutdown(int pass) override;
    // Nothing while parked; the own set bound again when the actor lost it; the base update.
    void Update() override;
    // The attribute block and health of the spawner's class, and the animation of each state.
    void CopyAttributesFromSpawner(CFWorldNode* spawnerNode) override;

    CFAnimationResource* m_animResource = nullptr;
};
