// A platform that turns about one of its own axes in phases: it turns for a
// set time (or for ever), easing in and out, pauses for a set time (or until
// resumed), and repeats, turning the other way after each pause when asked.
// Scripts pause and resume it, change its axis while it pauses, and turn a
// for-ever platform round smoothly. Its travelling sound is pitched by how
// fast it turns.
//
// The turn is kept as Euler angles on top of the rotation it was loaded
// with; each frame that changes them the pose goes into the node's target
// transform (or its attachment offset), and the body is given the angular
// velocity, turned into the world by that rotation, to carry what stands on it.
#pragma once
#include <cstdint>

#include "Framework/Props/CPropObjectBase.h"
#include "Props/CMovingPlatformAudio.h"

class CECRotatingPlatform;

// The axis a rotating platform turns about, of its own frame.
enum EPSEAxes : int32_t {
    PSEAXIS_X = 0,
    PSEAXIS_Y = 1,
    PSEAXIS_Z = 2,
};

// The rotating platform's states.
enum ERotatingPlatformStates : int32_t {
    ROTATING_TURNING = 0,
    ROTATING_PAUSING = 1,
    ROTATING_STOPPED = 2,   // for good
    ROTATING_CHANGING_DIRECTION = 3,
    ROTATING_PAUSED_BY_SCRIPT = 4,
};

// The timer of a pause that lasts until the platform is resumed.
constexpr float ROTATING_ENDLESS_PAUSE = 1000000.0f;

class CPropRotatingPlatform : public CPropObjectBase {
public:
    // Reports contacts.
    CPropRotatingPlatform();
    // Sounds stopped; the sound context that owns them frees them.
    ~CPropRotatingPlatform() override;
    // First pass: the phase it starts in, the speeds, the loaded pose, the sounds, the start offset.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // A frame of the phase, the sounds by the speed, the body's spin and the pose; the base update last.
    void Update() override;
    // The base record, then the turn, the timer and the state.
    void LoadNode(char** cursor) override;
    int SaveNode(char** cursor) override;

    // While turning: holds the turn where it is until resumed or for the time it had left.
    void PausePlatform(float unused);
    // Ends a pause at the next update, or resumes a script's pause.
    void ResumeRotatingPlatform();
    // While pausing, the axis of the next turns.
    void SetRotationAxis(EPSEAxes axis);
    // A for-ever platform turning: slows to a stop over half the time and turns the other way.
    void ChangeDirection(float time);

    // The speed of a for-ever or timed turn at this frame's timer, signed by the direction.
    void CalculatePlatformSpeedAtTime();
    // The speed t seconds into a timed turn (unsigned): easing in, cruising, easing out.
    float CalcNonInfinitePlatformSpeedAtTime(float t) const;
    // The angle turned t seconds into a turn, wrapped into [-pi, pi].
    float FindRotationAtTime(float t) const;
    // Places the platform at the fraction of its cycle (turning or pausing, turned as far as then).
    void SetPlatformOffset(float fraction);

    const CECRotatingPlatform* Class() const;

    TBQuaternion m_baseRotation = {0.0f, 0.0f, 0.0f, 1.0f};
    TBVector m_spin = {0.0f, 0.0f, 0.0f, 1.0f};
    TBVector m_angles = {0.0f, 0.0f, 0.0f, 1.0f};
    float m_spare = 0.0f;   // only carried by checkpoints
    float m_timer = 0.0f;
    float m_easeInTime = 0.0f, m_easeOutTime = 0.0f;
    int32_t m_reversed = 0;
    EPSEAxes m_axis = PSEAXIS_Y;
    float m_turnSpeed = 0.0f;
    float m_turnTime = 0.0f;
    TBVector m_loadPos = {0.0f, 0.0f, 0.0f, 1.0f};
    float m_pausedTimer = 0.0f;
    float m_speed = 0.0f;
    SPlatformSounds m_sounds;
    int32_t m_state = ROTATING_TURNING;

    // The speed on the axis as the current update began.
    static float startSpeed;

private:
    float& Omega() { return m_spin[m_axis]; }
    float& Theta() { return m_angles[m_axis]; }
    // The turn's length T, the pause P and whether pauses turn it round, from the class.
    float TurnTime() const;
    float PauseTime() const;
    bool Reverses() const;
    bool AttachedWithRotation() const;
    // The pose: the turn on top of the loaded rotation.
    void PoseRotation(float* quaternion) const;
    // The sounds by the speed's change this frame.
    void UpdateSounds();
};
