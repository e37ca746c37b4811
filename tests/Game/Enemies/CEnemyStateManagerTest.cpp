// The enemy state manager's arbitration: from a current state, a request with
// the attacker limit, the attacker and menace counts and the enemy's health,
// the state entered (or the refusal) and the attacker list after it.
#include "Game/Enemies/EnemyTestEnv.h"

namespace {

// Checks the arbitration in two ways. The table test puts one enemy into a state without
// arbitration, writes the attacker and menace lists by hand, makes a single arbitrated request and
// compares the returned state, the current state and the attacker list. The second test sets
// conditions on a test enemy and calls the manager's Update, following one enemy through patrol,
// chase, attack, hurt and entry; its steps depend on the state the previous step left.
enum Slot { NONE, PATROL, CHASE, ATTACK, DEATH, HURT, MENACE };

// Gives the enemy's own state object, so results compare by pointer. NONE falls to the default and
// gives nullptr, which is also what a refused request returns.
CAIState* SlotState(CAIBase* enemy, Slot slot)
{
    switch (slot) {
    case PATROL: return enemy->m_pPatrolState;
    case CHASE: return enemy->m_pChaseState;
    case ATTACK: return enemy->m_pAttackState;
    case DEATH: return enemy->m_pDeathState;
    case HURT: return enemy->m_pHurtState;
    case MENACE: return enemy->m_pMenaceState;
    default: return nullptr;
    }
}

using EnemyStates = EnemyTest;

TEST_F(EnemyStates, RequestsAreArbitrated)
{
    CTestAIEnemy* enemy = Enemy();
    CAIBase* others[15];
    // A reference to the pointer, so that the assignment fills the array and not a copy.
    for (CAIBase*& other : others)
        other = Enemy(500.0f);
    // One situation and its expected outcome. The rows share one enemy, so each names everything
    // the loop must set again.
    struct Row {
        const char* what;
        Slot current;
        Slot request;
        bool limit;
        int attackers;   // others already attacking
        int menacing;    // the menace count before
        int health;
        int lastReason;
        bool spectral;
        Slot result;     // NONE: refused
        Slot after;      // the current state after
        bool attacking;  // the enemy is in the attacker list after
    };
    // Pairs of rows differ in little, to show what decides. With the limit on, one other attacker
    // turns a chase into a menace; with it off, three do not matter. A menace count of 14 admits
    // one more and 15 refuses. A repeated death is refused after reason 1 but allowed after 2 and
    // 17.
    const Row rows[] = {
        {"chase unlimited", PATROL, CHASE, false, 3, 0, 5, 17, false, CHASE, CHASE, true},
        {"chase at the limit menaces", PATROL, CHASE, true, 1, 0, 5, 17, false, MENACE, MENACE, false},
        {"menacing, chase again refused", MENACE, CHASE, true, 1, 0, 5, 17, false, NONE, MENACE, false},
        {"a slot frees", MENACE, CHASE, true, 0, 0, 5, 17, false, CHASE, CHASE, true},
        {"ring full", PATROL, CHASE, true, 1, 15, 5, 17, false, NONE, PATROL, false},
        {"menace asked with the ring full", PATROL, MENACE, false, 0, 15, 5, 17, false, NONE, PATROL, false},
        {"fourteen menacing still joins", PATROL, MENACE, false, 0, 14, 5, 17, false, MENACE, MENACE, false},
        {"attack keeps the slot", CHASE, ATTACK, false, 0, 0, 5, 17, false, ATTACK, ATTACK, true},
        {"hurt keeps the slot", CHASE, HURT, false, 0, 0, 5, 17, false, HURT, HURT, true},
        {"patrol gives it up", CHASE, PATROL, false, 0, 0, 5, 17, false, PATROL, PATROL, false},
        {"patrol again refused", PATROL, PATROL, false, 0, 0, 5, 17, false, NONE, PATROL, false},
        {"hurt again allowed", HURT, HURT, false, 0, 0, 5, 17, false, HURT, HURT, true},
        {"the dead stay dead", DEATH, PATROL, false, 0, 0, 0, 17, false, NONE, DEATH, false},
        {"a spectral creature may leave", DEATH, PATROL, false, 0, 0, 0, 17, true, PATROL, PATROL, false},
        {"death again after no hit", DEATH, DEATH, false, 0, 0, 0, 17, false, DEATH, DEATH, false},
        {"death again after a knock-back", DEATH, DEATH, false, 0, 0, 0, 1, false, NONE, DEATH, false},
        {"death again after a bite", DEATH, DEATH, false, 0, 0, 0, 2, false, DEATH, DEATH, false},
    };
    for (const Row& row : rows) {
        // The current state set without arbitration, then the lists as the row has them.
        enemy->m_pStateManager->FlushQueue();
        // Naming the base class bypasses the enemy manager's own override, so the row's state is
        // entered even where arbitration would refuse it.
        enemy->m_pStateManager->CStateManager::RequestStateChange(SlotState(enemy, row.current), false, false,
                                                                  nullptr, true);
        // Comes after the state change because entering a chase lists the enemy as an attacker.
        // Emptying the lists first would leave that entry mixed with the row's own.
        manager->LoadNode(nullptr);
        for (int i = 0; i < row.attackers; i++)
            manager->m_attackers[i] = others[i];
        // In these three states the enemy already holds an attacker slot, so it is put right
        // behind the others.
        if (row.current == CHASE || row.current == HURT || row.current == ATTACK)
            manager->m_attackers[row.attackers] = enemy;
        // The comparison adds one when the enemy was listed. "hurt keeps the slot" has no others,
        // so the count is 0 + 1; "chase unlimited" has three others and an empty fourth entry, so
        // it stays 3.
        manager->m_attackerCount = row.attackers + (manager->m_attackers[row.attackers] == enemy);
        // Just the number is set; the ring's entries stay empty, as the limit is tested on the
        // count.
        manager->m_menaceCount = row.menacing;
        // A menacing enemy also needs its ring entry, and it counts on top of the row's number.
        if (row.current == MENACE) {
            manager->m_menaceRing[0].enemy = enemy;
            manager->m_menaceCount++;
        }
        enemy->m_behaviourFlags = row.limit ? uint32_t(AIBEHAVIOUR_LIMITATTACKERS) : 0u;
        enemy->m_health = int16_t(row.health);
        enemy->m_lastHurtReason = EAIBaseHurtReason(row.lastReason);
        static_cast<CECMasterEnemy*>(enemy->fEntityClass)->fId =
            row.spectral ? FENTITYCLASSID_MASTERSPECTRALHUNTER : FENTITYCLASSID_MASTERENEMY;
        CState* result = enemy->m_pStateManager->RequestStateChange(SlotState(enemy, row.request), false, false,
                                                                    nullptr, false);
        // The returned state need not be the one requested: a chase at the limit returns the
        // menace state. After a refusal this is nullptr while the current state stays as it was.
        EXPECT_EQ(result, SlotState(enemy, row.result)) << row.what;
        EXPECT_EQ(enemy->CurrentState(), SlotState(enemy, row.after)) << row.what;
        bool attacking = false;
        // Searches the counted entries alone, since the count decides who is an attacker.
        for (int i = 0; i < manager->m_attackerCount; i++)
            attacking |= manager->m_attackers[i] == enemy;
        EXPECT_EQ(attacking, row.attacking) << row.what;
    }
    // Puts back the class id the rows changed and clears the lists filled by hand.
    static_cast<CECMasterEnemy*>(enemy->fEntityClass)->fId = FENTITYCLASSID_MASTERENEMY;
    manager->LoadNode(nullptr);
}

TEST_F(EnemyStates, TheBasesTurnConditionsIntoRequests)
{
    CTestAIEnemy* enemy = Enemy();
    Place(hero, 0.0f, 0.0f, 300.0f);
    enemy->RequestState(enemy->m_pPatrolState);
    enemy->m_pStateManager->Update();
    EXPECT_EQ(enemy->CurrentState(), enemy->m_pPatrolState);
    enemy->enterChase = 1;
    // The chase condition already holds, so the player's flag for this enemy type is all that
    // keeps the patrol going. Setting it to 1 lets the next Update start the chase.
    hero->m_enemyTypeTargets[ENEMYTYPE_TESTENEMY] = 0;
    enemy->m_pStateManager->Update();
    EXPECT_EQ(enemy->CurrentState(), enemy->m_pPatrolState) << "the player does not engage the type";
    hero->m_enemyTypeTargets[ENEMYTYPE_TESTENEMY] = 1;
    enemy->m_pStateManager->Update();
    EXPECT_EQ(enemy->CurrentState(), enemy->m_pChaseState);
    enemy->attack = 1;
    enemy->m_pStateManager->Update();
    EXPECT_EQ(enemy->CurrentState(), enemy->m_pAttackState);
    // Set by hand during the attack, so that the zero after it shows the state change cleared it.
    enemy->m_harmfulNodeCount = 1;
    enemy->finishAttack = 1;
    enemy->m_pStateManager->Update();
    EXPECT_EQ(enemy->CurrentState(), enemy->m_pChaseState);
    EXPECT_EQ(enemy->m_harmfulNodeCount, 0) << "leaving the attack clears the harmful nodes";
    enemy->exitChase = 1;
    enemy->m_pStateManager->Update();
    EXPECT_EQ(enemy->CurrentState(), enemy->m_pPatrolState);
    // Within the auto-attack distance the patrol attacks at once.
    enemy->m_autoAttackDistance = 301.0f;
    enemy->m_pStateManager->Update();
    EXPECT_EQ(enemy->CurrentState(), enemy->m_pAttackState);
    // The hurt state waits for its condition.
    enemy->RequestState(enemy->m_pHurtState);
    enemy->m_pStateManager->Update();
    EXPECT_EQ(enemy->CurrentState(), enemy->m_pHurtState);
    // The hurt state interrupted an attack, yet it ends in patrol.
    enemy->finishHurt = 1;
    enemy->m_pStateManager->Update();
    EXPECT_EQ(enemy->CurrentState(), enemy->m_pPatrolState);
    // An entry state suspends bounds checking while it runs.
    CAIEntryState entry(enemy, false);
    // Raised beforehand, so that the zero sum after leaving the entry state covers this flag too.
    enemy->m_outOfBounds = 1;
    enemy->m_pStateManager->RequestStateChange(&entry, false, false, nullptr, false);
    EXPECT_EQ(enemy->m_boundsCheckSuspended, 1);
    EXPECT_EQ(enemy->m_inEntryState, 1);
    enemy->m_pStateManager->Update();
    EXPECT_EQ(enemy->CurrentState(), &entry) << "chase not allowed";
    enemy->RequestState(enemy->m_pPatrolState);
    EXPECT_EQ(enemy->m_boundsCheckSuspended + enemy->m_inEntryState + enemy->m_outOfBounds, 0);
    manager->LoadNode(nullptr);
}

}   // namespace
