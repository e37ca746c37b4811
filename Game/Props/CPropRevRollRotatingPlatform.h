// A platform a rev-roll plate turns about one of its own axes: revving on
// the plate turns it faster, up to its top speed, towards its range limit;
// letting go slows it. At a limit it stops for good, bounces, wraps to 0 or
// (in return mode) waits and turns back to its start angle by itself. A
// negative platform turns from 0 down to minus its range.
//
// The angle about the axis is one of three Euler angles; each frame the
// pose, that turn applied before the rotation the node was loaded with,
// goes into the target transform, and the body takes the turn's spin.
#pragma once
#include <cstdint>

#include "Framework/Props/CPropObjectBase.h"
#include "Props/CMovingPlatformAudio.h"
#include "Props/PlatformTravel.h"

class CECRevRollRotatingPlatform;
class CPropRevRollPlate;

class CPropRevRollRotatingPlatform : public CPropObjectBase {
public:
    // Sounds stopped; the sound context that owns them frees them.
    ~CPropRevRollRotatingPlatform() override;
    // First pass: the class values in radians, the base rotation, the body's flag and groups, the sounds.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // The base update, then a frame of turning driven by the plate (nothing without one, or while disabled).
    void Update() override;
    // The angles, direction, wait and enabled flag (no base record); 1.
    int SaveNode(char** cursor) override;
    // Restores what SaveNode wrote, as far as it holds, and poses the platform.
    void LoadNode(char** cursor) override;

    // At the start (0) or at the end (1); 0 for anything else.
    int IsPlatformAtEnd(EPSEMovingPlatformChangeInfoTimes when) const;
    // Stops a playing middle or stop sound; starts the start sound unless it plays.
    void PlayStartSound();
    // Stops a playing start or middle sound; starts the stop sound unless it plays.
    void PlayStopSound();

    const CECRevRollRotatingPlatform* Class() const;

    int32_t m_axis = 0;   // 0 x, 1 y, 2 z
    TBQuaternion m_baseRotation = {0.0f, 0.0f, 0.0f, 1.0f};
    float m_range = 0.0f;
    TBVector m_angles = {0.0f, 0.0f, 0.0f, 1.0f};
    int32_t m_direction = 0;   // 0 turning out, 1 turning back
    int32_t m_negative = 0;
    float m_speed = 0.0f;
    int32_t m_waiting = 0;
    float m_waitTimer = 0.0f;
    float m_waitTime = 0.0f;
    int32_t m_enabled = 1;
    int32_t m_atEnd = 0, m_atStart = 0;
    CPropRevRollPlate* m_pPlate = nullptr;
    float m_accel = 0.0f, m_decel = 0.0f;
    float m_maxSpeed = 0.0f;
    int32_t m_bounce = 0, m_loop = 0, m_returnMode = 0;
    TBVector m_angularVelocity = {0.0f, 0.0f, 0.0f, 1.0f};
    SPlatformSounds m_sounds;   // the audio node and the three sounds
    float m_rollBackAccel = -1.0f;
    float m_rollBackMaxSpeed = -1.0f;

private:
    // The speed a frame changes it by while the plate is not driven, waiting counted down.
    void Coast(float dt);
    // Whether the speed turns the wrong way for the platform's sign.
    bool WrongWay(float speed) const { return m_negative ? speed > 0.0f : speed < 0.0f; }
    // Stops for good at the angle: posed there, disabled, still, the stop sound.
    void StopAt(float angle);
    // The turn of the angles applied before the base rotation, into the transforms given.
    void WritePose(bool both);
    // Whether the class sets a roll-back acceleration or top speed.
    bool HasRollBackAccel() const;
    bool HasRollBackMaxSpeed() const;
};
