// The states every playable character shares: breathe (standing idle), walk,
// run, jump, cutscene, falling, recoil and landing (PlayerStatesGeneric.cpp),
// and the ledge-grab states: hang, shuffle, drop and jump off
// (PlayerStatesLedgeGrab.cpp).
//
// Each state points the character's m_pCurrentProperties at its record slot
// on entry, so the update's movement follows the state. The states request
// falling, landing, breathe, walk or run themselves when their own
// conditions are met; everything else comes from the subclass's
// CheckActions, which most states call at the end of their Update. The
// ledge-grab states are made by the subclasses that can hang, which also
// give them their names.
#pragma once
#include <cstdint>

#include "Framework/States/CState.h"

class CFSoundResource;
class CPropPlayableCharacter;

extern float g_EDGE_CHECK_JUMP_BACKWARDS_DIST;
extern float g_EDGE_HEIGHT_WOBBLE_BACK;
extern float g_EDGE_WOBBLE_BACK_VEL;
extern float g_EDGE_JUMP_BACK_VEL;
extern float g_PLAYER_BORED_TIME;
extern float g_LAND_LEDGE_GRAB_FORWARDS_TEST;
extern float g_LAND_LEDGE_GRAB_DOWN_TEST;
extern float g_FALL_DEATH_ANIM_DISTANCE;
extern float g_FALL_HARD_LAND_DISTANCE;
extern float g_FALL_HURT_DISTANCE;
extern float t_inertiacutscene;
extern float g_LEDGE_GRAB_OFFSET_Z;
extern float g_LEDGE_GRAB_DROP_TIMER;
extern float g_LEDGE_GRAB_PULL_UP_Y;
extern float g_LEDGE_GRAB_PULL_UP_Z;
extern float g_LEDGE_GRAB_PULL_UP_SPEED;
extern float g_MAX_ANGLE_BEFORE_CAMERA_GETBEHIND;

// A state of a playable character: the character is the owner the state
// manager passes.
class CPlayerState : public CState {
public:
    using CState::CState;
    // Every generic state runs to its own requests: never finished.
    int Update(void* owner) override;

protected:
    // The state's frame, on its character.
    virtual void Frame(CPropPlayableCharacter* character) = 0;
};

class CPlayerStateBreathe : public CPlayerState {
public:
    // With the hero, the balance loop is made; with none, no sound.
    explicit CPlayerStateBreathe(CPropPlayableCharacter* hero);
    void EnterState(void* owner, void* data) override;
    void LeaveState(void* owner) override;
    // Lets the cutscene in always, other states only while the character is the current one.
    int CurrentStateRespondToStateRequest(CState* requested, void* owner) override;
    // After walking off an edge: hangs from a ledge below and behind; 1 when it did.
    int CheckForLedgeGrab(CPropPlayableCharacter* character);

    float m_boredTime = 0.0f;   // sixtieths
    int32_t m_idlePlaying = 0;
    CFSoundResource* m_pBalanceLoop = nullptr;
    float m_wobble = 0.0f;   // seconds; -1 while stepping back
    float m_time = 0.0f;     // seconds in the state

protected:
    void Frame(CPropPlayableCharacter* character) override;
};

class CPlayerStateWalk : public CPlayerState {
public:
    CPlayerStateWalk() : CPlayerState("GenericWalk") {}
    void EnterState(void* owner, void* data) override;
    void LeaveState(void* owner) override;

protected:
    void Frame(CPropPlayableCharacter* character) override;
};

class CPlayerStateRun : public CPlayerState {
public:
    CPlayerStateRun() : CPlayerState("GenericRun") {}
    void EnterState(void* owner, void* data) override;
    void LeaveState(void*) override {}

protected:
    void Frame(CPropPlayableCharacter* character) override;
};

class CPlayerStateJump : public CPlayerState {
public:
    explicit CPlayerStateJump(const char* name) : CPlayerState(name) {}
    void EnterState(void* owner, void* data) override;
    void LeaveState(void* owner) override;

    int32_t m_boosting = 0;
    float m_time = 0.0f;   // sixtieths

protected:
    void Frame(CPropPlayableCharacter* character) override;
    // The jump's launch speed and record slot; the ledge jump's differ.
    virtual float LaunchVelocity(CPropPlayableCharacter* character);
    virtual int Slot() const;
};

class CPlayerStateCutScene : public CPlayerState {
public:
    CPlayerStateCutScene() : CPlayerState("CutSceneState") {}
    void EnterState(void* owner, void* data) override;
    void LeaveState(void* owner) override;

    int32_t m_hasLaunch = 0;
    int32_t m_launched = 0;
    float m_launchVelocity[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    int32_t m_rootMotion = 1;
    int32_t m_landPending = 0;

protected:
    void Frame(CPropPlayableCharacter* character) override;
};

class CPlayerStateFalling : public CPlayerState {
public:
    CPlayerStateFalling() : CPlayerState("FallingState") {}
    void EnterState(void* owner, void* data) override;
    void LeaveState(void* owner) override;
    // Plays the death fall, once per fall.
    void StartDeathFall(CPropPlayableCharacter* character);

    int32_t m_trailStarted = 0;
    float m_startHeight = 0.0f;
    int32_t m_deathFall = 0;

protected:
    void Frame(CPropPlayableCharacter* character) override;
};

class CPlayerStateRecoil : public CPlayerState {
public:
    CPlayerStateRecoil() : CPlayerState("GenericRecoil") {}
    void EnterState(void* owner, void* data) override;
    void LeaveState(void* owner) override;
    // Refuses to replace itself.
    int NewStateRespondToStateRequest(CState* current, void* owner) override;

    int32_t m_boosting = 0;
    float m_time = 0.0f;   // sixtieths
    float m_targetOrientation[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float m_speed = 0.0f;
    float m_launchSpeed = 0.0f;
    int32_t m_steerable = 0;
    float m_pushVelocity[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float m_pushTimer = 0.0f;   // seconds

protected:
    void Frame(CPropPlayableCharacter* character) override;
};

class CPlayerStateLanding : public CPlayerState {
public:
    CPlayerStateLanding() : CPlayerState("GenericStateLanding") {}
    void EnterState(void* owner, void* data) override;
    void LeaveState(void* owner) override;

    int32_t m_hard = 0;
    int32_t m_hurt = 0;

protected:
    void Frame(CPropPlayableCharacter* character) override;
};

class CPlayerStateLedgeGrab : public CPlayerState {
public:
    explicit CPlayerStateLedgeGrab(const char* name) : CPlayerState(name) {}
    void EnterState(void* owner, void* data) override;
    void LeaveState(void* owner) override;
    // Takes the ledge found into the state and the hang point (with adjust, the hang drop by the ledge's kind).
    void GetLedgeGrabPos(CPropPlayableCharacter* character, int adjust);
    // Starts the pull-up when the ledge is level, held and clear above; 1 when it did.
    int PullUp(CPropPlayableCharacter* character);
    // Turns the hint camera to a clear side of the hanging character.
    void DetermineLedgeGrabCameraRoute(CPropPlayableCharacter* character);

    float m_ledgeNormal[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float m_hangPoint[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float m_ledgeSide[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    int32_t m_uneven = 0;
    float m_lostTime = 0.0f;   // sixtieths
    int32_t m_pullingUp = 0;
    float m_rootMotion[4] = {0.0f, 0.0f, 0.0f, 1.0f};

protected:
    void Frame(CPropPlayableCharacter* character) override;
};

class CPlayerStateLedgeGrabShuffle : public CPlayerState {
public:
    // The climb loop is made on the character.
    explicit CPlayerStateLedgeGrabShuffle(CPropPlayableCharacter* character);
    void EnterState(void* owner, void* data) override;
    void LeaveState(void* owner) override;

    float m_ledgeNormal[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float m_hangPoint[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float m_ledgeSide[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    int32_t m_direction = 0;   // 0 right, 1 left
    float m_lostTime = 0.0f;
    CFSoundResource* m_pClimbLoop = nullptr;

protected:
    void Frame(CPropPlayableCharacter* character) override;
};

class CPlayerStateLedgeGrabDrop : public CPlayerState {
public:
    explicit CPlayerStateLedgeGrabDrop(const char* name) : CPlayerState(name) {}
    void EnterState(void* owner, void* data) override;
    void LeaveState(void* owner) override;

protected:
    void Frame(CPropPlayableCharacter* character) override;
};

class CPlayerStateLedgeGrabJump : public CPlayerStateJump {
public:
    explicit CPlayerStateLedgeGrabJump(const char* name) : CPlayerStateJump(name) {}
    void EnterState(void* owner, void* data) override;
    void LeaveState(void* owner) override;

protected:
    void Frame(CPropPlayableCharacter* character) override;
    float LaunchVelocity(CPropPlayableCharacter* character) override;
    int Slot() const override;
};

// When the hanging character nearly faces the wall and the camera looks the
// same way: the camera's yaw limits narrow and it keeps its offset.
void CheckForGulpoReachingLedgeGrabOrientation(float* orientation, float* target, float yaw);
