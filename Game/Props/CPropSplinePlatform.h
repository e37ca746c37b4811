// What the moving and advanced moving platforms share: travel along a spline
// on the timed speed profile, the pause at a knot or for a time, the spline
// waiting to be taken at a knot the two share, the settings waiting for a
// leg boundary, the sounds, and the commands scripts give them. Each frame
// runs the pause or a step of travel; the platforms differ in how they put
// themselves on the spline and turn, which they give through the hooks.
#pragma once
#include <cstdint>

#include "Framework/Props/CPropObjectBase.h"
#include "Props/CMovingPlatformAudio.h"
#include "Props/PlatformTravel.h"

class CWorldNodeSpline;

// The polling bit the prop drawing reads when it chooses a platform's lighting.
constexpr uint32_t PROPPOLL_PLATFORM = 0x10000000;

class CPropSplinePlatform : public CPropObjectBase {
public:
    // Marks the node as a platform for the drawing.
    CPropSplinePlatform();

    // The body's; the sounds stop at the first pass.
    void PreShutdown(int pass) override;
    // The base update, then a frame of travel or of pause (nothing without a spline to travel).
    void Update() override;

    // Stores the first six settings, applied at the time given (shares in percent of the leg time).
    virtual void SetMovingPlatform(int pingPong, int loop, int orientToSpline, float legTime, float accelPercent,
                                   float decelPercent, float rotationSpeed, int reverseRotation,
                                   EPSEMovingPlatformChangeInfoTimes when);
    // Pauses at the knot (-1: at once) for the milliseconds (-1.0: until started); nothing without a spline.
    void PausePlatform(int knot, float milliseconds);
    // Sets a paused platform moving.
    void StartPlatform();
    // Whether the platform is paused at the knot.
    int IsPlatformPausedAtKnot(int knot) const;
    // The spline is taken at the next knot the two share.
    void ChangeSpline(CWorldNodeSpline* spline);
    // A ping-pong platform turns round where it is: the time mirrored about the next leg boundary.
    void ChangeDirection();
    // Takes the waiting spline when the knot of the current one lies on its first or last knot; 1 if taken.
    int TestKnotForNewSpline(int knot);
    // Splits the running time into time in leg, fraction and direction.
    void FindTime(float time, float* timeInLeg, float* fraction, EPlatformDirections* direction) const;
    // The position, speed and distance at the leg fraction; the segment, or -1.
    int FindPosSpeedDirectionAtTime(float fraction, float* pos, float* speed, EPlatformDirections direction,
                                    float* distance);

    // Takes the spline at once, at its start (0), its end (1) or as loaded (3).
    virtual void SetNewSpline(CWorldNodeSpline* spline, EPSEMovingPlatformChangeInfoTimes when) = 0;
    // Applies the pending settings at the start (0) or end (1) of a leg.
    virtual void InitPlatform(EPSEMovingPlatformChangeInfoTimes when) = 0;
    // Pauses: the middle sound stops, the stop sound plays.
    virtual void SetPlatformStatePaused();
    // The stop sound as the platform halts.
    virtual void PlayStopSound() = 0;

    int32_t m_pingPong = 0;
    int32_t m_loop = 0;
    int32_t m_orientToSpline = 0;
    SPlatformProfile m_profile;   // leg, acceleration, deceleration and cruise times; speeds
    int32_t m_reverseRotation = 0;
    int32_t m_newPingPong = 0, m_newLoop = 0, m_newOrientToSpline = 0;
    float m_newLegTime = 0.0f, m_newAccelTime = 0.0f, m_newDecelTime = 0.0f;
    int32_t m_newInfoPending = 0;
    EPSEMovingPlatformChangeInfoTimes m_newInfoTime = PLATFORMINFO_NONE;
    int32_t m_state = 0;   // 0 moving, 1 paused
    TBVector m_startPos = {0.0f, 0.0f, 0.0f, 1.0f};
    TBVector m_endPos = {0.0f, 0.0f, 0.0f, 1.0f};
    int32_t m_keepYawAtStart = 0, m_keepYawAtEnd = 0;   // set when an end's direction is vertical; never cleared
    int32_t m_legIndex = 0;
    float m_time = 0.0f;
    float m_timeInLeg = 0.0f;
    float m_legFraction = 0.0f;
    int32_t m_pauseKnot = -1;
    float m_pauseTimer = 0.0f;
    float m_pauseDistance = 0.0f;
    int32_t m_snappedToKnot = 0;
    EPlatformDirections m_direction = PLATFORM_FORWARD;
    CWorldNodeSpline* m_pSpline = nullptr;
    CWorldNodeSpline* m_pNewSpline = nullptr;
    SPlatformSounds m_sounds;   // the audio node, the three sounds and the middle one's rates
    TBVector m_angularVelocity = {0.0f, 0.0f, 0.0f, 1.0f};
    float m_minSpeed = 0.0f;

protected:
    // Which pause a leg boundary began.
    enum ELegEndPause { LEGPAUSE_NONE, LEGPAUSE_AT_END, LEGPAUSE_AT_START };

    // A frame of travel.
    virtual void UpdateMoving(float dt) = 0;
    // A frame of pause.
    virtual void UpdatePaused(float dt) = 0;
    // Puts the platform at the point on its spline for this frame.
    virtual void PlaceOnSpline(const float* point) = 0;
    // A pause that begins at once, where the platform stands.
    virtual void PausedWhereItStands() {}
    // A paused platform set moving by command: its start sound.
    virtual void StartedByCommand() = 0;
    // The end of travel for a platform that does not loop: no spline, the stop sound, the body still.
    virtual void Stop();

    // The first steps of a frame of travel: the time runs on by dt, the platform is put where it is
    // now and the body given the velocity towards where it will be next frame (travel: its
    // direction; speed and distance: the profile's now). False when the step reaches the pause
    // knot or takes the waiting spline, which ends the frame.
    bool StepAlongSpline(float dt, float* travel, float* speed, float* distance);
    // A frame of pause: the platform put on its pause knot once, the timer run down; when it runs
    // out the platform moves again (the waiting spline tested at the knot). The knot the pause
    // ended at (-1 for none), or -2 while it goes on.
    int RunPause(float dt);
    // The pauses at the ends a leg boundary begins (b 1: the platform just turned at the far end).
    ELegEndPause PauseAtLegEnd(int b, float pauseAtStart, float pauseAtEnd);
    // Pauses at the knot for the seconds (the platform is put on it next frame).
    void PauseAtKnot(int knot, float seconds);
    // The pending settings due at this leg boundary applied; true when they were, which ends the frame.
    bool AppliesPendingSettings(int b);
    // Paused without end until started (a class that does not start moving).
    void HoldUntilStarted();
    // The class's spline and profile (shares in percent of the leg time); the slowest speed of a leg.
    void TakeClassProfile(CWorldNodeSpline* spline, float legTime, float accelPercent, float decelPercent);
    // Takes the spline, its start and the profile's speeds for its length.
    void TakeSpline(CWorldNodeSpline* spline);
    // The end position and the directions leaving the start and reaching the end (the keep flags
    // set for a vertical one).
    void FindEndDirections(float* start, float* end);
    // The pending settings made current: ping-pong, loop, orientation and profile.
    void TakePendingSettings();
    // The leg fraction and direction at the running time, and the platform put at its point.
    void PlaceAtTime();
    // Places the platform at the percent of its cycle; false when it cannot travel. way: the
    // direction of travel towards the next frame's point, at the distance and segment given.
    bool PlaceAtOffset(float percent, float* way, float* nextDistance, int* nextSegment,
                       EPlatformDirections* nextDirection);
    // The body's linear and angular velocity (null: zero).
    void SetBodyVelocity(const float* velocity, const float* angularVelocity);
    // First pass: the body's material, flag and collision groups.
    void MarkBodyAsPlatform();
    // Whether the spline, the leg time and a transform to move let the platform travel at all.
    bool CanTravel() const;
    float Length() const;
    int LastKnot() const;
    // The target transform (the node's next one, else its own).
    CFTransform* Target() const;

private:
    // The step from d (this frame) to d2 (the next) reaches the pause knot or a knot where the
    // waiting spline is taken; true when either ends the frame.
    bool StepEndsFrame(EPlatformDirections next, float d, float d2);
};
