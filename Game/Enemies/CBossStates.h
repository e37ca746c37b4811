// The states every boss shares. CBossState is the base of every boss state
// and mode: it knows its boss and runs a timer. The boss base makes one each
// of the idle, vulnerable and zapped body states and runs them on its
// character state manager: a zap (every crystal lit) strikes the shield for
// a few seconds, then the boss falls, its shield drops on landing and it can
// be hurt until the shield flickers back, then it idles until its mode
// machine resumes.
#pragma once
#include <cstdint>

#include "Framework/States/CState.h"

class CPropBoss;

// Seconds of the zapped state, its camera shake and tilt, and the shield's turn-on time.
extern float g_BOSS_ZAPPED_DURATION;
extern float g_BOSS_ZAPPED_CAM_SHAKE_VIOLENCE;
extern float g_BOSS_ZAPPED_CAM_TILT;

class CBossState : public CState {
public:
    // The state of the name, bound to the boss, no timeout.
    CBossState(const char* name, CPropBoss* boss);
    // 0 while the timer is 0; else counts it down and reports 1 once it has run out.
    int Update(void* owner) override;

    CPropBoss* m_boss;
    float m_timer = 0.0f;   // seconds; 0: no timeout
};

class CGenericBossStateIdle : public CBossState {
public:
    explicit CGenericBossStateIdle(CPropBoss* boss);
    ~CGenericBossStateIdle() override;
    // "breathe" while the boss lives.
    void EnterState(void* owner, void* data) override;
    // When the timer runs out the mode of the current slot is asked for again; 1 then.
    int Update(void* owner) override;
    // The modes run again; no timeout.
    void LeaveState(void* owner) override;
};

class CGenericBossStateVulnerable : public CBossState {
public:
    explicit CGenericBossStateVulnerable(CPropBoss* boss);
    ~CGenericBossStateVulnerable() override;
    // The boss falls with its shield flickering as if going out.
    void EnterState(void* owner, void* data) override;
    // Shield off on landing, back in over its last seconds, then "recover"; 1 when over.
    int Update(void* owner) override;
    // Once per visit: shield, crystals and modes as they were, a checkpoint.
    void LeaveState(void* owner) override;
    // The boss touched the floor: the first time in a visit it lands.
    void HitFloor();

    int32_t m_dropped = 0;
    int32_t m_landed = 0;
    int32_t m_left = 0;
};

class CGenericBossStateZapped : public CBossState {
public:
    explicit CGenericBossStateZapped(CPropBoss* boss);
    ~CGenericBossStateZapped() override;
    // Lightning from the crystals, the zap camera, the vulnerable and idle states queued.
    void EnterState(void* owner, void* data) override;
    // The bolts grow and the view shakes; 1 after the zap's seconds.
    int Update(void* owner) override;
    // Bolts off, the camera back, the crystal test and modes on again.
    void LeaveState(void* owner) override;
};
