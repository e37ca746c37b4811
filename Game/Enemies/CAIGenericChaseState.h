// The chase most enemies put in their chase slot. Each update it moves the
// enemy at the player in one of four ways, by what its spawner gave it:
//
//  1. inside an avoidance outline: runs at the player, steered round the
//     outline's islands by the obstacle avoider;
//  2. on a patrol spline: turns side-on to the player and side-steps along
//     the spline towards the player's nearest point, the shorter way round a
//     looping path, and stands while turning or once within 50 units;
//  3. with a go-to node: stands and faces the player;
//  4. otherwise: nothing moves it.
//
// Unless its animation drives it, the enemy's body velocity then blends
// towards the chosen run or side-step velocity. The chase base
// (CAIChaseState) decides last whether the chase goes on.
#pragma once
#include <cstdint>

#include "Enemies/CAIState.h"

class CAIGenericChaseState : public CAIChaseState {
public:
    // The run animation (0: none), the idle (0: "breathe"), the run rate (also the speed in units a second
    // when the animation does not drive movement) and the side-steps towards local -x and +x.
    CAIGenericChaseState(CAIBase* owner, unsigned int runAnim, unsigned int idleAnim, float speed,
                         unsigned int sideAnimNegative, unsigned int sideAnimPositive);
    // The entry below, the data ignored.
    void EnterState(void* owner, void* data) override;
    // The run animation at a slightly random rate and start.
    virtual void EnterState(void* owner);
    // The update by the four cases, then the chase base's; 0.
    int Update(void* owner) override;
    // The target (green) and waypoint (red) spheres.
    void DebugRender() override;

    // Of a spline chase at tE towards the player's tP on a spline of n segments: whether the enemy goes
    // forwards (towards higher t). On a looping path the shortest of tP - tE, tP - n - tE and tP + n - tE
    // decides, tP + n - tE first on ties, then tP - n - tE.
    static bool SplineChaseForwards(float tE, float tP, int n, bool looping);

    float m_target[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float m_waypoint[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    uint32_t m_runAnim;
    uint32_t m_sideAnims[2];
    uint32_t m_idleAnim;
    float m_speed;

private:
    // The run animation at the entry's random rate, from the start.
    void PlayRun(float start);
    // Case 2: the side-step along the patrol spline; the velocity along local x (0: standing).
    float SplineChase(const float* player);
};
