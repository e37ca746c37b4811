// Four small generic AI states enemy classes put in their slots:
//
//  - the attack: one attack animation, finished when it ends;
//  - the idle: stands, fidgets now and then, and breaks into a chase when it
//    sees the player;
//  - the confused spin every enemy has: "ribbonlooped" turning the way that
//    carries it round the player's side; it never leaves by itself;
//  - the spline entrance every enemy has: walks in along its spawner's
//    entrance spline, a tenth of its length at a time, then patrols.
#pragma once
#include <cstdint>

#include "Enemies/CAIState.h"

class CWorldNodeSpline;

class CAIGenericAttackState : public CAIAttackState {
public:
    CAIGenericAttackState(CAIBase* owner, unsigned int attackAnim);
    // The entry below, the data ignored.
    void EnterState(void* owner, void* data) override;
    // The attack animation once; not finished.
    virtual void EnterState(void* owner);
    // Bounds kept; finished once the animation ends; then the attack base's; 0.
    int Update(void* owner) override;

    uint32_t m_attackAnim;
    int32_t m_finished = 0;
};

class CAIGenericIdleState : public CAIEntryState {
public:
    // The idle, the fidget type (0: no fidgets), an unused integer and the fidget timing a and b.
    CAIGenericIdleState(CAIBase* owner, unsigned int idleAnim, unsigned int fidgetAnim, int unused, float a, float b);
    // The entry below, the data ignored.
    void EnterState(void* owner, void* data) override;
    // The idle looping and a fidget timer; the entry flags stay as they are.
    virtual void EnterState(void* owner);
    // Idling and fidgeting, then the entry base's chase check; 0.
    int Update(void* owner) override;

    uint32_t m_idleAnim;
    uint32_t m_fidgetAnim;
    int32_t m_unused;
    float m_a;
    float m_b;
    float m_fidgetTimer = 0.0f;
    int32_t m_stage = 0;   // 0 idling, 1 fidgeting

private:
    // b + r x (b - a).
    float FidgetTime() const;
};

class CAIGenericConfusedState : public CAIState {
public:
    explicit CAIGenericConfusedState(CAIBase* owner);
    // The entry below, the data ignored.
    void EnterState(void* owner, void* data) override;
    // The spin starts.
    virtual void EnterState(void* owner);
    // The spin starts again whenever it ends; 0.
    int Update(void* owner) override;
    // "ribbonlooped" at the spin rate for the enemy's side of the player.
    void PlayConfusedAnim();
    // The spin rate: 1.0 (forwards) when the angle from the player's facing to the enemy is below 0, else -1.0.
    static float SpinRate(const float* playerPosition, const float* playerOrientation, const float* enemyPosition);
};

class CAIGenericSplineEntranceState : public CAIEntryState {
public:
    explicit CAIGenericSplineEntranceState(CAIBase* owner);
    // The entry below, the data ignored.
    void EnterState(void* owner, void* data) override;
    // The spawner's entrance spline and animation, the first point a tenth along; patrol at once without a
    // spline of some length.
    virtual void EnterState(void* owner);
    // The next point once past the last; patrol at the spline's end; faces the next point; 0.
    int Update(void* owner) override;

    CWorldNodeSpline* m_pSpline = nullptr;
    float m_distance = 0.0f;
    float m_step = 0.0f;
    float m_nextPoint[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float m_previousPoint[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    int32_t m_evaluate = 0;
    uint32_t m_entranceAnim = 0;

private:
    // The spline's point at the distance, clamped to its ends.
    void EvaluateNext();
};
