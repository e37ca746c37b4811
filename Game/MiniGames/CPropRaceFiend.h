// The race's rival: a character rolling round a spline of its own with a
// trail, kept near the local racer by a rubber band. Its lead is measured
// along the manager's track (0 up to one lap); past half a lap it counts as
// behind. Close, it slows the further it leads beyond its preferred 2000 and
// catches up below it; behind, it boosts. Each bump the racer lands wears a
// third of its health away once its hit cooldown (which only runs while it
// is close) has run out; the fourth counted bump beats it and finishes the
// race. Ready (2.5 s), roll and finished are its states.
#pragma once
#include <cstdint>

#include "Framework/Props/CPropCharacter.h"
#include "Framework/States/CState.h"

class CMunTrail;
class CRaceManager;
class CWorldNodeSpline;

extern float s_raceFiendStandardMaxSpeed;
extern float s_raceFiendStandardBaseSpeed;
extern float s_raceFiendBoostSpeed;
extern float s_raceFiendMaxRollAnimSpeed;
extern float s_raceFiendSnapBackDist;
extern float s_accelSpeed;
extern float s_deccelSpeed;
extern float s_distanceAheadForMaxCatchUp;
extern float s_distanceToPrefer;
// Health lost per counted bump: the single-precision value nearest 100 / 3.
extern float s_raceFiendHealthHit;

class CPropRaceFiend : public CPropCharacter {
public:
    // The trail made; no manager, spline or states yet.
    CPropRaceFiend();
    ~CPropRaceFiend() override;
    // An animation-tree actor of 11 slots.
    CFActorResource* CreateActorResource(unsigned int packageCrc, char* name) override;
    // Pass 0 the states; the last pass the start position, trail colours, spline, manager and idle animation.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // The last pass deletes the trail and states.
    void PreShutdown(int pass) override;
    // Only once a manager has started a race.
    void Update() override;
    // The base's, then the trail.
    void Render_Foreground(TFRoomViewInfo* view) override;

    // Back at the start, full health, ready.
    void Initialise();
    // The lead over the local racer along the manager's track.
    void CalculateDistanceAheadOfPlayer();
    // A bump from the racer: counted once the cooldown has run out.
    void CollidedWithGulpo();
    // The wanted roll speed at the lead a: 2500 at the preferred lead, 0 at 10000 and beyond.
    static float WantedSpeed(float a);

    float m_startPosition[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    CRaceManager* m_pManager = nullptr;
    CWorldNodeSpline* m_pSpline = nullptr;
    CMunTrail* m_pTrail = nullptr;
    float m_currentParameter = 0.0f;
    float m_distanceAhead = 0.0f;
    float m_health = 100.0f;
    float m_hitCooldown = 0.0f;
    int32_t m_close = 1;
    int32_t m_initialised = 0;
    CState* m_pReadyState = nullptr;
    CState* m_pRollState = nullptr;
    CState* m_pFinishedState = nullptr;

    // Requests the state (immediate, not forced).
    void Request(CState* state);
    bool InState(const CState* state) const;

private:
    void DeleteStates();
};

class CRaceFiendStateReady : public CState {
public:
    CRaceFiendStateReady();
    void EnterState(void* owner, void* data) override;
    int Update(void* owner) override;
    void LeaveState(void*) override {}

    float m_time = 0.0f;
};

class CRaceFiendStateRoll : public CState {
public:
    CRaceFiendStateRoll();
    void EnterState(void* owner, void* data) override;
    int Update(void* owner) override;
    void LeaveState(void* owner) override;
    void Boost() { m_boost = 1; }
    // The speed step by lead and boost (steps 4 and 5 of the update).
    void UpdateSpeed(const CPropRaceFiend* rival, float dt);

    float m_time = 0.0f;
    float m_speed = 0.0f;
    int32_t m_boost = 0;
};

class CRaceFiendStateFinished : public CState {
public:
    CRaceFiendStateFinished();
    void EnterState(void* owner, void* data) override;
    int Update(void* owner) override;
    void LeaveState(void*) override {}
};
