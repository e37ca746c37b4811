// The orange playable ghost (entity class 258): a playable ghost (CPropGhost)
// with a scare attack, the boo, a cone effect pushed out in front of it (or
// down, from the air) that carries damage. Three boo effects of the level
// ("FX_DorranBoo" and two copies, found when the static world is set) take
// turns, so that quick boos do not cut each other off. The uber boo costs
// one unit of uber-boo energy (0 to 3), shakes the camera and uses a bigger
// effect ("FX_DorranUberBoo"); an energy fountain of the orange ghost's kind
// refills the energy, at 1 a second, while the ghost stands in it.
//
// Its eyes come from its own assets world ("DorranWorld", the world
// "dorranAssetsWorld"), pushed at fix-up: the first ghost attachment manager
// found there, once it has loaded, is worn.
#pragma once
#include <cstdint>

#include "Characters/CPropGhost.h"

class CFSoundResource;
class CFWorldNodeEffect;
class CGameMode_World;
class CPropEnergyFountain;

enum EDorranStateSlot : int {
    DORRANSLOT_BOO = 14,
    DORRANSLOT_COUNT = 15,
};

constexpr int DORRAN_BOO_EFFECTS = 3;

extern float g_DORRAN_BOO_DOWN_Z;
extern float g_DORRAN_BOO_DOWN_Y;
extern float g_DORRAN_BOO_VEL_MUL;
extern float g_DORRAN_BOO_MOTION_BONE_DELAY;
extern float g_DORRAN_RELOAD_BOO_TIMER;
extern float g_DORRAN_UBER_BOO_CHARGE_SPEED;
extern int g_DORRAN_UBER_BOO_MAX_AMMO;
extern float g_DORRAN_POWER_UP_PITCH_SHIFT;
extern float g_UBER_BOO_CAM_SHAKE_VIOLENCE;
extern float g_UBER_BOO_CAM_SHAKE_DURATION;
extern SCharacterStateTunables g_DORRANSTATE_[1];

class CPropDorran : public CPropGhost {
public:
    // The ghost's; 15 movement records, no energy, its walk speed and hang drops.
    CPropDorran();
    ~CPropDorran() override;

    // The ghost's; pass 0 the charging loop, the boo state, the assets world, the manager's slot, the boo
    // effects worn, the start position.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // The ghost's; the last pass deletes the boo state and takes the assets world off the stack.
    void PreShutdown(int pass) override;
    // The charging loop, the air boo given back on the ground, the eyes found; then the ghost's.
    void Update() override;
    // The object base's record, the position and the current state's name CRC; 1.
    int SaveNode(char** cursor) override;
    // The playable record; then, in level 7 within 100 of the start, the saved place and Breathe.
    void LoadNode(char** cursor) override;
    // No energy; the ghost's; the HUD's energy and the ghost objects' look.
    void ActivateCharacter() override;
    // The loop stopped, the basic animations back, airborne ledges searched; the ghost's.
    void DeactivateCharacter() override;
    // Boo, uber boo or the ghost's choice (see the source).
    void CheckActions() override;
    // The ghost's records, then the boo's.
    void InitPhysicsPropertiesForStates() override;
    // The ghost's states and the boo state (once).
    void CreateStates() override;

    // Finds the level's boo effects in the static world (the entries cleared first).
    static void GlobalInitAtLevelStart(CFMode_World* world);
    // Whether an uber boo went off since the boo state's last update.
    int UberBooedThisFrame() const;
    // A frame in a fountain: the energy grows by the frame (to the maximum), shown; charging. Only the
    // frame's first report counts.
    void FountainContacted(CPropEnergyFountain* fountain);

    static CFWorldNodeEffect* ms_pBooEffect[DORRAN_BOO_EFFECTS];
    static CFWorldNodeEffect* ms_pUberBooEffect;

    CGameMode_World* m_pAssetsWorld = nullptr;
    float m_startPosition[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    CFSoundResource* m_pPowerUpLoopSound = nullptr;
    int32_t m_bCharging = 0;
    CState* m_pStateBoo = nullptr;
    int32_t m_bAirBooAvailable = 0;
    float m_uberBooEnergy = 0.0f;
};

class CDorranStateBoo : public CState {
public:
    CDorranStateBoo() : CState("DorranStateBoo") {}
    // Record 14, the air or ground variant, the effect, animation and damage.
    void EnterState(void* owner, void* data) override;
    // Release on the valid-action event, then the chain, walk, run or jump, or the end; 0.
    int Update(void* owner) override;
    // The action flag and the animation's marks cleared; the body falls again.
    void LeaveState(void* owner) override;
    // The release: sound or shake, the effect placed and restarted.
    void Boo(void* owner);

    int32_t m_bUberBooedThisFrame = 0;
    int32_t m_bUber = 0;
    int32_t m_bReleased = 0;
    int32_t m_bAirBoo = 0;
    float m_reloadTimer = 0.0f;
    CFWorldNodeEffect* m_pEffect = nullptr;
    struct _TBAnimTreeNode* m_pAnimNode = nullptr;
    int32_t m_nextEffect = 0;
};
