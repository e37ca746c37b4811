// A platform driven along a spline by the hero revving on its rev-roll
// plate. Revving speeds it up to its top speed; when he stops it slows and
// stops, and at the far end it stops for good, bounces back, wraps to the
// start, or (in return mode) waits and rolls back to the start by itself,
// waiting first whenever it begins to roll back unless its class says to
// roll back at once.
//
// Each frame the speed and the distance along the spline change, the ends
// are handled, the sounds follow the changes of speed and direction, and the
// point at the distance goes into the node's target transform; the body
// takes the velocity of the step (and, turning to face along the spline,
// the spin of the turn), so that what stands on it goes with it.
#pragma once
#include <cstdint>

#include "Framework/Props/CPropObjectBase.h"
#include "Props/CMovingPlatformAudio.h"
#include "Props/PlatformTravel.h"

class CECRevRollPlatform;
class CPropRevRollPlate;
class CWorldNodeSpline;

class CPropRevRollPlatform : public CPropObjectBase {
public:
    // Sounds stopped; the sound context that owns them frees them.
    ~CPropRevRollPlatform() override;
    // First pass: the class values, the body's flag, groups and dynamic flag, the sounds. Last pass: knot 0.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // The base update, then a frame of travel driven by the plate (nothing without one, or while disabled).
    void Update() override;
    // The base record, then the travel state, the spline's and the parent's names; 1.
    int SaveNode(char** cursor) override;
    // Restores what SaveNode wrote, as far as it holds, and places the platform at its distance.
    void LoadNode(char** cursor) override;

    // Whether the platform is at the knot this frame, or passed it.
    int IsPlatformAtKnot(int knot) const;
    // At the start (0) or at the end (1) this frame; 0 for anything else.
    int IsPlatformAtEnd(EPSEMovingPlatformChangeInfoTimes when) const;
    // Takes the spline from its knot 0, only while at the start or at the end; enables the platform.
    void ChangeSpline(CWorldNodeSpline* spline);
    // Enables or disables; disabling a moving platform plays the stop sound and stills its body.
    void SetPlatformEnabled(int enabled);
    // Stops for good: disabled, still, not dynamic, the stop sound.
    void DeactivatePlatform();
    // Turns the platform to face along the spline a little ahead; the direction it faces.
    void OrientPlatformToSpline(float* direction);
    // Stops a playing middle or stop sound; starts the start sound unless it plays.
    void PlayStartSound();
    // Stops a playing start or middle sound; starts the stop sound unless it plays.
    void PlayStopSound();

    const CECRevRollPlatform* Class() const;

    float m_distance = 0.0f;
    int32_t m_direction = PLATFORM_FORWARD;
    float m_speed = 0.0f;   // negative while rolling back in return mode
    TBVector m_prevPos = {0.0f, 0.0f, 0.0f, 1.0f};
    TBVector m_prevNodePos = {0.0f, 0.0f, 0.0f, 1.0f};
    TBVector m_pos = {0.0f, 0.0f, 0.0f, 1.0f};
    int32_t m_waiting = 0;
    float m_waitTimer = 0.0f;
    float m_waitTime = 0.0f;
    int32_t m_enabled = 1;
    float m_yaw = 0.0f;
    float m_distanceBeforeEnds = 0.0f;
    int32_t m_atEnd = 0, m_atStart = 0;
    CWorldNodeSpline* m_pSpline = nullptr;
    CPropRevRollPlate* m_pPlate = nullptr;
    float m_accel = 0.0f, m_decel = 0.0f, m_maxSpeed = 0.0f;
    int32_t m_bounce = 0, m_loop = 0, m_returnMode = 0;
    int32_t m_orientToSpline = 0;
    int32_t m_rollBackAtOnce = 0;
    float m_rollBackAccel = -1.0f;       // class value; -1.0: the acceleration
    float m_rollBackSpeedFloor = -1.0f;  // class value; -1.0: none
    SPlatformSounds m_sounds;            // the audio node and the three sounds

private:
    // The node's target transform: the next one, else the current one.
    CFTransform* Target() const;
    // The speed and distance of a frame without return mode.
    void RunFree(float dt, bool driven);
    // The speed, waiting and distance of a frame in return mode.
    void RunReturning(float dt, bool driven, EPlatformDirections oldDirection);
    // Past either end: the end handling; false when the platform stopped for good.
    bool HandleEnds(bool wasAtEnd);
    // Back at knot 0 to run the spline again.
    void Restart();
    // The body faces along the spline at a speed above 25, turning at the spin that takes it there.
    void FaceAlongSpline(float dt);
    // Points the node at the yaw about the vertical axis.
    void SetYaw(float yaw);
};
