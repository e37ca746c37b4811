// The playable robot rival (entity class 293), steered in its own levels,
// where it is the character manager's main character. It walks and runs
// with the generic states but has no jump; it punches left ("L2") and right
// ("R1"), spins with both fists out ("Square"; the spin heats it, and an
// overheat leaves it dizzy for 2 s), fires a gun blast ("Circle") when its
// class gives it the gun, and crushes the enemies it walks over (but never a
// master drone). Its health and spin temperature show on the HUD in a mode of
// its own; health pick-ups refill it. Its states are in MekkoStates.h.
//
// The attacks hit the level's enemy closest to the rival (the punch only in
// front of it, through the fist the punch animation's event names) and, in
// the target-wave game, the game's targets.
#pragma once
#include <cstdint>

#include "Characters/CPropPlayableCharacter.h"
#include "Characters/CharacterStateTunables.h"

class CAIBase;
class CFResourceClient;
class CFWorldNodeEffect;
class CMekkoTargetManager;
struct _TBActorInstance;
struct _TBAnimTreeNode;
struct _TFNodeInstancePtr;
enum EBAnimTreeCallbackReason : int;
enum EFResourceClientReason : int;
enum EDamagedBy : int32_t;

enum EMekkoStateSlot : int {
    MEKKOSLOT_PUNCH = 12,
    MEKKOSLOT_SPIN = 13,
    MEKKOSLOT_BOO = 14,
    MEKKOSLOT_COUNT = 15,
};

extern float g_MEKKO_TURN_SPEED;
extern float g_MEKKO_PUNCH_RADIUS;
extern float g_MEKKO_STOMP_RADIUS;
extern float MEKKO_HURT_TIME;
extern float g_MEKKO_SPIN_TEMP_DECREASE_SPEED;
extern SCharacterStateTunables g_MEKKOSTATE_[3];

class CPropMekko : public CPropPlayableCharacter {
public:
    // Walk speeds, 15 movement records, the enemies' targets, full health.
    CPropMekko();
    // The records freed; the states too when never shut down.
    ~CPropMekko() override;

    // The playable character's; pass 0 nodes, states, main character, hint camera, gun effect; later passes
    // health and Breathe.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // The body's; the last pass deletes the states.
    void PreShutdown(int pass) override;
    // The gun check, hit time, cooling, HUD, the playable update and the stomp (see the source).
    void Update() override;
    // The object base's record, the position (compressed) and the health; 1.
    int SaveNode(char** cursor) override;
    // The playable record, then the position and health; teleported; Breathe.
    void LoadNode(char** cursor) override;
    // A hit (see the source); 1 when taken, 0 when refused in the hit time.
    int Damage(SDamage* damage) override;
    // Current: the camera's focus, the HUD's rival mode, Breathe, the hint camera's rival preset.
    void ActivateCharacter() override;
    // The focus popped, the HUD's main mode, the hint camera's rival preset left.
    void DeactivateCharacter() override;
    // Punch, spin, gun blast or breathe, walk and run (only from those three).
    void CheckActions() override;
    // The base's records, the rival's turn speed and its three attacks.
    void InitPhysicsPropertiesForStates() override;

    // Finds the gun blast effect in the static world.
    static void GlobalInitAtLevelStart(CFMode_World* world);
    // A health pick-up taken: 0 at full health (refused), else the health grows to at most the maximum; 1.
    int CollectHealth();
    // The punch's hit window: the fist at the enemy in front, and the targets.
    void CheckPunchCollision();
    // Both fists of a spin against the enemy and the targets.
    void CheckSpinCollision();
    // Both feet over the enemy (never a master drone).
    void CheckStomping();
    // The actor's callback: once its requirements have arrived, the tree's callback on its root.
    static void ActorResourceCallback(EFResourceClientReason reason, CFResourceClient* client,
                                      CFResourceClient* requirement, void* rival);
    // The tree's callback: reason 5 looks the gun's base node up; 0.
    static int AnimTreeCallback(EBAnimTreeCallbackReason reason, _TBActorInstance* instance, _TBAnimTreeNode* node,
                                void* rival);

    // Whether the current state is the one given (by name CRC).
    bool InState(const CState* state) const;
    // Whether the class gives the rival the gun.
    bool HasGun() const;
    // The spin's temperature (0 without a spin state).
    float Temperature() const;

    static CFWorldNodeEffect* ms_pBooEffect;

    int32_t m_bGunChecked = 0;
    CState* m_pStatePunch = nullptr;
    CState* m_pStateSpin = nullptr;
    CState* m_pStateBoo = nullptr;
    CState* m_pStateDead = nullptr;
    CState* m_pStateHurt = nullptr;
    float m_healthRatio = 1.0f;
    CMekkoTargetManager* m_pTargetManager = nullptr;
    int32_t m_health = 0;
    int32_t m_maxHealth = 0;
    int32_t m_bSpinning = 0;
    _TFNodeInstancePtr* m_pSpineNode = nullptr;
    _TFNodeInstancePtr* m_pWristNodes[2] = {};
    _TFNodeInstancePtr* m_pAnkleNodes[2] = {};

    // Makes the five states (once).
    void CreateStates();

private:
    void DeleteStates();
    // The enemy closest to the rival (not dying, not entering), or null.
    CAIBase* ClosestEnemy() const;
    // The enemy is damaged by the cause from the rival, along the direction from the point to it.
    void HitEnemy(CAIBase* enemy, EDamagedBy cause, const float* from);
    // The world position of the actor node; false without an instance or node.
    bool NodePosition(_TFNodeInstancePtr* node, float* out) const;
    // The health ratio from the health (0 without a positive maximum).
    void UpdateHealthRatio();
};
