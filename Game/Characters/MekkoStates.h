// The robot rival's five states. Punch, spin and gun blast play their attack
// as a layer at the root of the actor's animation tree (CMekkoState): on the
// whole body while the rival stands, on the upper body alone (above "spine1")
// while it walks or runs with the stick, the legs keeping their own
// animation. The spin builds up for 1 s, then turns the upper body faster and
// faster with both fists out, heating the rival; let go, it winds down to the
// facing it started from, or hands over to a punch or blast queued meanwhile;
// at full heat it overheats and the rival stays dizzy for 2 s. Hurt and dead
// play "gethit" and "death"; death in the rival's battle (level 12) starts the
// game-over screen.
#pragma once
#include <cstdint>

#include "Effects/CEffectManager.h"
#include "Framework/States/CState.h"

class CPropMekko;
struct _TBAnimTreeNode;

extern float g_MEKKO_PUNCH_BLEND_TIME;
extern float MEKKO_SECOND_PUNCH_TIME;
extern float g_MEKKO_BOO_BLEND_TIME;
extern float g_MEKKO_BOO_CAM_SHAKE_VIOLENCE;
extern float g_MEKKO_BOO_CAM_SHAKE_DURATION;
extern float g_MEKKO_SPIN_MIN_ANGLE_SPEED;
extern float g_MEKKO_SPIN_MAX_ANGLE_SPEED;
extern float g_MEKKO_SPIN_ANGLE_ACCEL;
extern float g_MEKKO_SPIN_BUILD_UP_SPEED;
extern float g_MEKKO_SPIN_BUILD_UP_STRETCH;
extern float g_MEKKO_SPIN_START_TIME;
extern float g_MEKKO_SPIN_END_SPEED;
extern float g_MEKKO_SPIN_END_INERTIA;
extern float g_MEKKO_SPIN_END_ANGLE_INERTIA;
extern float g_MEKKO_SPIN_END_ANGLE_INERTIA_ATTACK;
extern float g_MEKKO_SPIN_END_ANGLE_MIN_SPEED;
extern float g_MEKKO_SPIN_OVERHEAT_DIZZY_TIME;
extern float g_MEKKO_SPIN_BLEND_TIME;
extern float g_MEKKO_SPIN_BUILDUP_BLEND_TIME;
extern float g_MEKKO_SPIN_TEMP_INCREASE_SPEED;

// The rival's stick: 0 standing, 1 walking, 2 running.
enum EMekkoMoveState : int32_t {
    MEKKOMOVE_STAND = 0,
    MEKKOMOVE_WALK = 1,
    MEKKOMOVE_RUN = 2,
};

// The attacks' base: the move state and the attack's node.
class CMekkoState : public CState {
public:
    using CState::CState;

    // The move state from the stick's magnitude.
    void SetMoveState(CPropMekko* rival);
    // The animation as a layer at the tree's root (byte 132), blended in to 1 over the time; its weight on
    // the root node the upper body's (1 standing, 0 moving) and 1 on the spine. Nothing without it.
    void Animate(CPropMekko* rival, const char* animation, int loop, float rate, float blendTime);
    // The legs follow the stick (when asked), the upper body's weight eases, the analogue walk.
    void UpdateGeneric(CPropMekko* rival, int followStick, int spinning);
    // Whether the attack's node still plays its animation.
    bool AttackPlaying(CPropMekko* rival) const;
    // The attack's node lets go (its keep bit cleared) and fades out over 0.05 s; forgotten.
    void ReleaseAttack(CPropMekko* rival);

    int32_t m_moveState = MEKKOMOVE_STAND;
    float m_upperBodyWeight = 1.0f;
    _TBAnimTreeNode* m_pAnimNode = nullptr;

protected:
    // The stick's move state now.
    static int32_t MoveStateOf(CPropMekko* rival);
    // Run, walk or breathe by the stick.
    static void MoveOn(CPropMekko* rival);
    // Whether the node is still one of the actor's live tree nodes playing the attack.
    bool NodeLive(CPropMekko* rival) const;

    uint32_t m_animCrc = 0;   // the attack's animation, as its node plays it
};

class CMekkoStatePunch : public CMekkoState {
public:
    CMekkoStatePunch() : CMekkoState("CMekkoStatePunch") {}
    void EnterState(void* owner, void* data) override;
    int Update(void* owner) override;
    void LeaveState(void* owner) override;

    int32_t m_bHitWindowSeen = 0;
    int32_t m_bButtonReleased = 0;
    // Kept as a handle: the copy belongs to the effect manager and may go first.
    SEffectHandle m_pPunchEffect;
    int32_t m_side = 0;   // 0 right, 1 left
};

class CMekkoStateSpin : public CMekkoState {
public:
    CMekkoStateSpin() : CMekkoState("CMekkoStateSpin") {}
    void EnterState(void* owner, void* data) override;
    int Update(void* owner) override;
    void LeaveState(void* owner) override;
    // Winds down from now on.
    void Stop(CPropMekko* rival);
    // Both fist effects finished and forgotten.
    void SwitchOffEffects();

    int32_t m_bStopRequested = 0;
    float m_temperature = 0.0f;
    int32_t m_bSpinning = 0;
    int32_t m_bOverheated = 0;
    int32_t m_bFollowUp = 0;
    float m_dizzyTimer = 0.0f;
    float m_angle = 0.0f;
    float m_angleSpeed = 0.0f;
    float m_lastHeading = 0.0f;
    SEffectHandle m_pFistEffects[2];

private:
    // The wind-down's step; 1 when the queued attack may begin, -1 when the state asked to move on.
    int WindDown(CPropMekko* rival, float dt, float dt60);
    // The build-up is over: the fists' effects and the spin animation.
    void StartSpinning(CPropMekko* rival);
    // The temperature reached 1: dizzy.
    void Overheat(CPropMekko* rival);
    // The heading of the rival's placement about y.
    static float Heading(CPropMekko* rival);
};

class CMekkoStateBoo : public CMekkoState {
public:
    CMekkoStateBoo() : CMekkoState("CMekkoStateBoo") {}
    void EnterState(void* owner, void* data) override;
    int Update(void* owner) override;
    void LeaveState(void* owner) override;
    // The blast: the camera shakes, the effect restarts.
    void Boo(CPropMekko* rival);

    CFWorldNodeEffect* m_pEffect = nullptr;
    int32_t m_bReleased = 0;
};

class CMekkoStateHurt : public CState {
public:
    CMekkoStateHurt() : CState("CMekkoStateHurt") {}
    void EnterState(void* owner, void* data) override;
    int Update(void* owner) override;
    void LeaveState(void*) override {}
};

class CMekkoStateDead : public CState {
public:
    CMekkoStateDead() : CState("CMekkoStateDead") {}
    void EnterState(void* owner, void* data) override;
    int Update(void* owner) override;
    void LeaveState(void* owner) override;
};

// The rival's battle: the level whose id its dead state ends in the game-over screen.
constexpr int MEKKO_BATTLE_LEVEL = 12;
// The spin keeps its elapsed seconds in the state's spare value.
inline float& SpinTime(CMekkoStateSpin* spin) { return spin->m_spareFloat; }
