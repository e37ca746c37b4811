// The wall bug: a critter on a wall spline. It comes out of the wall at the
// spline's first knot, runs along the spline by as much as its run
// animation's root moved each frame, and at the end turns back, wraps round
// to the start, or goes into the wall and comes out at the start again. It
// never chases or attacks, and its one hit point goes at the first blow.
//
// The patrol places the body itself, segment by segment (at most one
// segment a frame), and faces it by the wall spline's per-segment
// orientations; the animation does not drive its movement.
#pragma once
#include <cstdint>

#include "Enemies/CAIBase.h"
#include "Enemies/CAIState.h"

class CFAnimationResource;
class CWallBug;
class CWallSpline;

// The stages of the wall patrol.
enum : int32_t {
    WALLBUG_START = 0,
    WALLBUG_COMINGOUT = 1,
    WALLBUG_RUNNING = 2,
    WALLBUG_GOINGIN = 3,
};

class CAIWallBugPatrolState : public CAIPatrolState {
public:
    // The run animation ("run" for 0), segment 0 forwards.
    CAIWallBugPatrolState(CAIBase* owner, unsigned int runAnim);
    // Back to the start stage; the data ignored.
    void EnterState(void* owner, void* data) override;
    // The stage's step, then the patrol base's; 0.
    int Update(void* owner) override;
    // Out of the wall at the first knot, facing along the first segment, "out_ground" playing.
    void StartSpline(CWallBug* bug);

    int32_t m_segment = 0;
    int32_t m_forward = 1;
    float m_t = 0.0f;
    uint32_t m_runAnim;
    int32_t m_stage = WALLBUG_START;

private:
    // Moves the parameter by the bug's step; false when it went into the wall at the end.
    bool Advance(CWallBug* bug);
    // The body at the spline's point for the parameter, facing along the segment.
    void Place(CWallBug* bug);
};

class CWallBug : public CAIBase {
public:
    // Type 1 with one hit point, no blob shadow, movement not from the animation; the wall patrol and the
    // generic death.
    CWallBug();

    // Never: the bug only runs its wall.
    int EnterChaseCondition() override;
    int ExitChaseCondition() override;
    int AttackCondition() override;
    int FinishAttackCondition() override;
    int FinishHurtCondition() override;
    // Gives up the animation set when no shutdown pass did.
    ~CWallBug() override;

    // The base's; on pass 0 the set "critter&mine_animations" for the actor.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // The animation set is given up on the last pass.
    void PreShutdown(int pass) override;
    // Nothing while parked; the run's root step, the base update, the own set bound again when lost.
    void Update() override;
    // The wall spline and the two end flags of the spawner's class.
    void CopyAttributesFromSpawner(CFWorldNode* spawnerNode) override;

    CFAnimationResource* m_animResource = nullptr;
    int32_t m_reverseAtEnds = 0;
    int32_t m_wrapAtEnd = 1;
    CWallSpline* m_wallSpline = nullptr;
    float m_step = 0.0f;
};
