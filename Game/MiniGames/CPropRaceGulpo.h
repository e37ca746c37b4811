// The hero as a racer: a playable character that revs on the start line,
// then rolls round the race manager's track under the player's steering
// while the track pulls him along at a settling speed, leaving a trail in
// his slot's colours. He counts laps against the start line, knocks
// destructible objects dead (and rolls through them once broken), bumps the
// rival, and may eat a race ghost while his power timer runs (nothing in the
// race raises it). Hits never hurt him: he only blinks.
//
// Three states drive him: ready (the rev: a rising engine note and
// animation, dust, turned to the track), roll (the steering below) and
// finished. Each picks its record (slots 12 to 14) of the racer's physics
// table. A racer registers itself in its class's slot of the character
// manager's racer table when it loads; one that is not the manager's local
// racer is parked where it loaded.
#pragma once
#include <cstdint>

#include "Characters/CPropPlayableCharacter.h"
#include "Characters/CharacterStateTunables.h"
#include "Framework/States/CState.h"

class CFActorNodeTransform;
class CFSoundResource;
class CFWorldNodeEffect;
class CGulpoAttachmentManager;
class CMunTrail;
class CRaceManager;
class CWorldNodeSpline;

enum ERaceGulpoStateSlot : int {
    RACEGULPOSLOT_READY = 12,
    RACEGULPOSLOT_ROLL = 13,
    RACEGULPOSLOT_FINISHED = 14,
    RACEGULPOSLOT_COUNT = 15,
};

// The three race states' records (g_RACEGULPOSTATE_<STATE>_<FIELD>).
extern SCharacterStateTunables g_RACEGULPOSTATE_[3];

// The roll's tuning: units a second, distances in world units.
extern float s_raceGulpoStandardTopSpeed;
extern float s_raceGulpoStandardBaseSpeed;
extern float s_raceGulpoStandardMinSpeed;
extern float s_raceGulpoSidewaysMultiplierOnSpeed;
extern float s_raceGulpoSidewaysMultiplierMin;
extern float s_raceGulpoAccelSpeed;
extern float s_raceGulpoDeccelSpeed;
extern float s_raceGulpoLerpToRequest;
extern float s_raceGulpoSnapBackDist;
extern float s_raceGulpoMaxRollAnimSpeed;

// The trail's head colour by racer slot; the tail is (1, 1, 1, 0) for every slot.
extern const float g_raceGulpoTrailHead[4][4];
extern const float g_raceTrailTail[4];

// The engine note's rise during the rev (Hz) and the rev animation's speed (1/1024ths).
constexpr int32_t RACE_REV_FREQUENCY_START = 32000;
constexpr int32_t RACE_REV_FREQUENCY_TOP = 44100;
constexpr int32_t RACE_REV_ANIM_START = 1024;
constexpr int32_t RACE_REV_ANIM_TOP = 3064;

class CPropRaceGulpo : public CPropPlayableCharacter {
public:
    // The physics table, the game's player record (full health, three lives), the trail.
    CPropRaceGulpo();
    ~CPropRaceGulpo() override;

    // Pass 0 the states and head transform; the last pass the racer slot, trail colours, face and parking place.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // The body's; the first pass detaches the face, the last deletes the states, head transform and trail.
    void PreShutdown(int pass) override;
    void InitPhysicsPropertiesForStates() override;
    // Only while a manager has started: trail, character update, environment map, parking, blink.
    void Update() override;
    // The base's, then the trail.
    void Render_Foreground(TFRoomViewInfo* view) override;
    // Lit by the world's merged light "RefPoint 1" when there is one.
    void Render_Midground(TFRoomViewInfo* view) override;
    // Destructible objects knocked dead, the rival bumped, ghosts eaten; broken objects passed through.
    int CollidedWith(EFEntityClassId otherClass, CPropObjectBase* other, _TBSimulationCollision* collisions,
                     int count) override;
    // No harm: a blink of 120 sixtieths unless one runs; 0.
    int Damage(SDamage* damage) override;
    void ActivateCharacter() override;
    void DeactivateCharacter() override;
    // The racer reads no action buttons and never drops to its death.
    void CheckActions() override {}
    void DeathDrop() override {}

    // Back at the start position; no blink.
    void Initialise();
    // Laps 0, ready state, the track parameters from the closest point.
    void StartReving();
    void StartRolling();
    void StopRacing();
    // A crossing of the start parameter from below: one more lap; whether it was one.
    bool PassedStartLine();
    // The rev dust on the racer, untimed.
    void InitRevDustEffect();
    // Damage of cause 8 from the racer to the other.
    void CheckCauseCollisionDamage(CPropObjectBase* other, _TBSimulationCollision* collision, int flag);

    // The manager's track, or null.
    CWorldNodeSpline* Track() const;
    // The racer's slot from its class (0 to 255).
    int Slot() const;
    // Turns toward the track's tangent at the closest point (flat), at fixed speed 1.0.
    void TurnToTrack();
    // The world's environment texture matrix for the racer under the specular light.
    void UpdateEnvironmentMap();

    // The physics table, its entry in force and the player record are the playable base's
    // (m_pStateProperties, m_pCurrentProperties, m_pPlayer).
    float m_startPosition[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    CGulpoAttachmentManager* m_pAttachmentManager = nullptr;
    CRaceManager* m_pRaceManager = nullptr;
    CFActorNodeTransform* m_pHeadTransform = nullptr;
    CMunTrail* m_pTrail = nullptr;
    CFWorldNodeEffect* m_pRevDust = nullptr;
    float m_powerTimer = 0.0f;
    float m_startParameter = 0.0f;
    float m_currentParameter = 0.0f;
    float m_previousParameter = 0.0f;
    float m_blinkTimer = 0.0f;
    int32_t m_laps = 0;
    CState* m_pReadyState = nullptr;
    CState* m_pRollState = nullptr;
    CState* m_pFinishedState = nullptr;
    float m_parkedPosition[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float m_parkBlend = 0.0f;

private:
    void DeleteStates();
};

// The rev on the start line.
class CRaceGulpoStateReady : public CState {
public:
    // The looping rev sound on the racer.
    explicit CRaceGulpoStateReady(CPropRaceGulpo* racer);
    void EnterState(void* owner, void* data) override;
    int Update(void* owner) override;
    void LeaveState(void* owner) override;

    CFSoundResource* m_pRevLoop = nullptr;
    int32_t m_frequency = RACE_REV_FREQUENCY_START;
    int32_t m_animValue = RACE_REV_ANIM_START;
};

// The steered roll round the track.
class CRaceGulpoStateRoll : public CState {
public:
    CRaceGulpoStateRoll();
    void EnterState(void* owner, void* data) override;
    int Update(void* owner) override;
    void LeaveState(void* owner) override;
    // A ghost touched without power: nothing happens.
    void HitGhost() {}

    // The velocity the racer wants: the track's pull F at the current speed and the stick's request I.
    void WantedVelocity(const float* track, const float* request, float* out) const;

    float m_time = 0.0f;
    float m_topSpeed = 0.0f;
    float m_currentSpeed = 0.0f;
    float m_minSpeed = 0.0f;
};

class CRaceGulpoStateFinished : public CState {
public:
    CRaceGulpoStateFinished();
    void EnterState(void* owner, void* data) override;
    int Update(void* owner) override;
    void LeaveState(void*) override {}
};
