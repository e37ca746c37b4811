// The patrol state most enemies put in their patrol slot. Each update it
// moves the enemy in one of three ways, by what its spawner gave it:
//
//  - towards its go-to node (its second path node), then stands there, or
//    lets go of it and patrols its spline;
//  - along its patrol spline, a look-ahead point ahead of the nearest point,
//    turning back, looping or stopping at the ends as its behaviour flags
//    say, and standing for its patrol parameter at each knot;
//  - wandering inside its avoidance outline between random targets near
//    the outline's knots, going round islands through the obstacle avoider
//    and walking back in after 20 updates outside.
//
// Walking alternates with pauses in which a pause animation plays once. The
// patrol base (CAIPatrolState) watches for the player meanwhile.
#pragma once
#include <cstdint>

#include "Enemies/CAIState.h"

class CFSoundResource;

// What a patrol does at an end of its spline.
enum : int32_t {
    PATROLEND_STOP = 0,
    PATROLEND_TURN = 1,   // back and forth
    PATROLEND_GOON = 2,   // forwards: loop to the first knot; backwards: on past it
};

class CAIGenericPatrolState : public CAIPatrolState {
public:
    // The animations (an idle of 0 is "breathe"), pauses when pauses is 1, walk rate, look-ahead (-1: from the
    // body speed), the walking time between pauses, and a looping walk sound (0: none).
    CAIGenericPatrolState(CAIBase* owner, unsigned int walkAnim, unsigned int idleAnim, unsigned int pauseAnim,
                          int pauses, float walkRate, float lookAhead, float longestWalk, float shortestWalk,
                          unsigned int sound);
    // The entry below, the data ignored.
    void EnterState(void* owner, void* data) override;
    // Ready to walk: new target, first knot, spline direction by the nearer end, pause timer.
    virtual void EnterState(void* owner);
    // The update in six steps (see the source); 0.
    int Update(void* owner) override;
    // The walk sound stops; the enemy's bounds flags are cleared.
    void LeaveState(void* owner) override;
    // The target and steer points.
    void DebugRender() override;

    // The spline look-ahead: the segment nearest the enemy, the look-ahead segment and whether to move; the
    // fraction within the look-ahead segment.
    float EvalTValue(int* segment, int* lookSegment, bool* moving);
    // Clamps the segment index into the spline (t follows at the ends).
    void CheckBounds(int* segment, float* t);

    float m_targetPoint[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float m_steerPoint[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    uint32_t m_walkAnim;
    float m_walkRate;
    uint32_t m_idleAnim;
    uint32_t m_pauseAnim;
    int32_t m_lastSegment = -1;
    float m_dwellTimer = 0.0f;
    int32_t m_stuckCount = 0;
    int32_t m_returning = 0;
    float m_progressTimer = 0.5f;
    float m_previousPosition[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    int32_t m_waypointFailures = 0;
    float m_arrivalDistance = 25.0f;
    int32_t m_splineDirection = 1;
    int32_t m_stopped = 0;
    int32_t m_wrapping = 0;
    int32_t m_atEnd = 0;
    int32_t m_needNewTarget = 1;
    float m_lookAhead;
    int32_t m_pauseStage;
    float m_pauseTimer = 0.0f;
    float m_longestWalk;
    float m_shortestWalk;
    float m_previousEndPoint[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    CFSoundResource* m_pPatrolSound = nullptr;
    float m_splinePoint[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float m_wanderTarget[4] = {0.0f, 0.0f, 0.0f, 1.0f};

private:
    // The walk animation at a slightly random rate, and the walk sound.
    void PlayWalk();
    // The idle animation; the walk sound stops.
    void PlayIdle();
    // A random walking time before the next pause.
    void NewPauseTimer();
    // Picks a wander target near a random knot of the outline; none from an outline without knots.
    void ChooseWanderTarget();
    // The length of the spline's segment, its index clamped into the spline.
    float SegmentLength(int segment);
    // At an end of the spline: the end becomes the previous end point, the dwell starts, and the behaviour
    // flags choose what follows (a PATROLEND_ value).
    int ReachEnd(bool atFirstKnot);
    // The fraction within the look-ahead segment of t looked ahead from segment.
    float Fraction(float t, int segment, int lookSegment);
};
