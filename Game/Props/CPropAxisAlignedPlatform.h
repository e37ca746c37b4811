// A platform that moves in a straight line from where it stands: along one
// of its own axes for a set distance, or by a vector of its class, on the
// moving platforms' accelerate-cruise-decelerate profile but without a
// spline. It goes one way and stops for good, loops (jumping back to the
// start), or goes back and forth with a pause at each end. Scripts start it
// from a pause and turn it round. On a simulated parent it adds the parent's
// motion to its own, so that it rides along even while paused.
//
// Each frame it writes its position into the node's target transform and
// gives its body the velocity of the step, which carries what stands on it.
#pragma once
#include <cstdint>

#include "Framework/Props/CPropObjectBase.h"
#include "Props/CMovingPlatformAudio.h"
#include "Props/PlatformTravel.h"

class CECAxisAlignedPlatform;

class CPropAxisAlignedPlatform : public CPropObjectBase {
public:
    // Sounds stopped; the sound context that owns them frees them.
    ~CPropAxisAlignedPlatform() override;
    // First pass: the profile, the start offset, both ends, the body's material and groups, the sounds.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // The base update, then a frame of travel or of pause (nothing once stopped for good).
    void Update() override;
    // The base enable; enabling a moving platform makes its body dynamic.
    void EnableNode(int enable) override;
    // The base post-update; then a simulated parent's motion added to the body's.
    void PostUpdate() override;
    // Restores the record SaveNode wrote, as far as it holds, and places the platform.
    void LoadNode(char** cursor) override;
    // The base record, then the travel state and the parent's name; 1.
    int SaveNode(char** cursor) override;

    // Sets a paused platform moving again.
    void StartPlatform();
    // Pauses where it stands: the stop sound, the body still and not dynamic.
    void PausePlatform();
    // Turns round: the time mirrored within the pass, the direction flipped.
    void ChangeDirection();
    // Stops a playing middle and stop sound, starts the start sound unless it plays.
    void PlayStartSound();
    // Stops a playing middle and start sound, starts the stop sound unless it plays.
    void PlayStopSound();
    // The position (w 1) at the time into the pass in the current direction.
    void PositionAtTime(float time, float* position) const;

    const CECAxisAlignedPlatform* Class() const;

    int32_t m_active = 1;   // 0 once stopped for good
    float m_pauseTimer = 0.0f;
    float m_time = 0.0f;
    SPlatformProfile m_profile;   // pass, acceleration, deceleration and cruise times; speeds
    TBVector m_startPos = {0.0f, 0.0f, 0.0f, 1.0f};
    TBVector m_endPos = {0.0f, 0.0f, 0.0f, 1.0f};
    TBVector m_lastPos = {0.0f, 0.0f, 0.0f, 1.0f};
    int32_t m_direction = 0;   // 0 towards the end, 1 back
    int32_t m_state = 0;       // 0 moving, 1 paused
    float m_distance = 0.0f;
    SPlatformSounds m_sounds;

private:
    // The end of a pass: stop for good, wrap, or turn round with a pause or the sounds; false when
    // the platform stopped for good.
    bool EndPass(int pingPong, int loop);
    // The position at the time written into the target transform; the body's velocity the step.
    void Place(float dt);
    CFTransform* Target() const;
};
