// The gameplay hint camera: follows the player character from behind and
// above at a distance and pitch taken from one of fifteen presets.
//
// The active preset comes from a four-deep settings stack (top first). A
// push copies the preset's yaw limits, distances and look-at heights at
// once and derives the camera heights and full distances from them; its
// pitch limits and default pitch follow through the settings delay, at the
// next update for some rows and 0.75 s later for the others. A flush goes
// back to the base preset (normal play, the robot rival, danger or the
// ribbon power-up). The distance curves give the horizontal distance and
// height for a pitch: a blend of the low and high distances between the
// low and high pitches, a constant full distance outside them, all scaled
// by the distance modifier that pulls the camera in when the view is blocked.
#pragma once
#include <cstdint>

#include "Cameras/CCamera.h"
#include "Cameras/FP_CCollisionSystem.h"
#include "Framework/Util/Homers.h"
#include "bCollision/bCollisionTypes.h"
#include "bCollision/bSimulation/bCollisionGeometry.h"
#include "feCore/CFTransform.h"

class FP_CCameraLookAtInfo;
class CWorldNodeSpline;
class FP_CCameraManager;
struct _TBBody;

// One preset: pitches in degrees in the table (radians once active), yaw
// limits in radians, distances and heights in world units.
struct FP_CHintCameraSettings {
    float m_minPitch;
    float m_maxPitch;
    float m_lowPitch;    // where the horizontal distance is the low distance
    float m_highPitch;   // where it is the high distance
    float m_defaultPitch;
    float m_resetYawMin;   // relative to the heading behind the target
    float m_resetYawMax;
    float m_yawMin;
    float m_yawMax;
    float m_lowDistance;
    float m_spare10;
    float m_highDistance;
    float m_lowLookAtHeight;
    float m_highLookAtHeight;
    uint32_t m_spare14;
    uint32_t m_altitudeFlag;   // into the look-at target's altitude-lowering flag
};

enum FP_EHintCameraSetting : int32_t {
    HINTCAM_NORMAL = 0,
    HINTCAM_IDLE = 1,
    HINTCAM_POLESWING = 2,
    HINTCAM_MEKKO = 3,
    HINTCAM_FIREMANSPOLE = 4,
    HINTCAM_LEDGE = 5,
    HINTCAM_WALLKICK = 6,
    HINTCAM_LEDGEHALFTURN = 7,
    HINTCAM_SKIDROLL = 8,
    HINTCAM_DANGER = 9,
    HINTCAM_RACE = 10,
    HINTCAM_REVROLL = 11,
    HINTCAM_REVROLLING = 12,
    HINTCAM_RIBBON = 13,
    HINTCAM_BOSSDEATH = 14,
    HINTCAM_SETTINGCOUNT = 15,
};

// Hint camera flags.
enum : uint32_t {
    HINTCAMFLAG_FIXEDYAWOFFSET = 0x80,
    HINTCAMFLAG_PULLPITCHTODEFAULT = 0x100,
    HINTCAMFLAG_FREEZELOOKAHEAD = 0x200,
    HINTCAMFLAG_IDLEDRIFTDONE = 0x800,
    HINTCAMFLAG_FASTVERTICALFOLLOW = 0x1000,
    HINTCAMFLAG_INDANGER = 0x2000,
    HINTCAMFLAG_FIXEDPOSITION = 0x4000,
    HINTCAMFLAG_REVROLLING = 0x8000,
    HINTCAMFLAG_TARGETMOVEDFAR = 0x10000,
    HINTCAMFLAG_MODIFIERLOWERED = 0x20000,
    HINTCAMFLAG_TOOFAR = 0x40000,
    HINTCAMFLAG_ALLRAYSBLOCKED = 0x80000,
    HINTCAMFLAG_COLLIDED = 0x100000,
    HINTCAMFLAG_TURNINGAWAY = 0x200000,
    HINTCAMFLAG_FIRSTPERSON = 0x400000,
    HINTCAMFLAG_STICKMOVED = 0x800000,
    HINTCAMFLAG_LOOKAHEAD = 0x2000000,
    HINTCAMFLAG_FIRSTPERSONALLOWED = 0x4000000,
    HINTCAMFLAG_LOCKPITCHDOWN = 0x8000000,
    HINTCAMFLAG_LOCKPITCHUP = 0x10000000,
    HINTCAMFLAG_LOCKYAWUP = 0x20000000,
    HINTCAMFLAG_LOCKYAWDOWN = 0x40000000,
    HINTCAMFLAG_NOROTATIONCHECKS = 0x80000000,
};

// The four rotation-check rays around the line from the target to the camera.
enum FP_EHintCameraPosition : int32_t {
    HINTCAMPOS_ABOVE = 0,
    HINTCAMPOS_BELOW = 1,
    HINTCAMPOS_RIGHT = 2,
    HINTCAMPOS_LEFT = 3,
    HINTCAMPOS_NONE = 4,
};

// An angle request: where to turn and how fast.
struct FP_SHintCameraRequest {
    float m_angle;
    float m_speed;         // radians per sixtieth; 0 or less: at once
    int32_t m_active;
    int32_t m_relative;    // the angle is an offset
    int32_t m_direction;   // yaw: 0 the shorter way, 1 increasing, 2 decreasing; pitch: 0
};

enum EPSEHintCameraElevation : int32_t {
    HINTCAMELEVATION_KEEP = 0,
    HINTCAMELEVATION_LOW = 1,
    HINTCAMELEVATION_LOWDEFAULT = 2,   // halfway between the low and default pitches
    HINTCAMELEVATION_DEFAULT = 3,
    HINTCAMELEVATION_HIGH = 4,
};

enum EPSEHintCameraSpeed : int32_t {
    HINTCAMSPEED_VERYSLOW = 0,   // 1/600 of the angle's unit per sixtieth
    HINTCAMSPEED_SLOW = 1,
    HINTCAMSPEED_MEDIUM = 2,
    HINTCAMSPEED_FAST = 3,
    HINTCAMSPEED_VERYFAST = 4,
};

constexpr uint32_t HINTCAMFLAG_LOCKS =
    HINTCAMFLAG_LOCKPITCHDOWN | HINTCAMFLAG_LOCKPITCHUP | HINTCAMFLAG_LOCKYAWUP | HINTCAMFLAG_LOCKYAWDOWN;
constexpr int HINTCAM_STACKDEPTH = 4;
// The pitch never goes past 89.43 degrees either way, so its tangent stays finite.
constexpr float HINTCAM_MAXPITCH = 1.5607964f;
constexpr float HINTCAM_MINDISTANCEMODIFIER = 0.45f;
constexpr float HINTCAM_SETTINGSDELAY = 0.75f;   // seconds
constexpr float g_HINTCAMERA_MIN_DANGER_TIME_S = 15.0f;
constexpr float HINTCAM_DEGREES = 0.017453292f;

class FP_CHintCamera : public CCamera {
public:
    // Follows the look-at target from row 0, with its sphere and body at the origin.
    FP_CHintCamera(FP_CCameraManager* manager, FP_CCameraLookAtInfo* lookAt, FP_CCollisionSystem* collision);
    // Deletes the body and the sphere's geometry.
    ~FP_CHintCamera() override;
    // Behind the target at a clear angle from the default pitch; nothing
    // under the reset lock or without a camera context.
    void ResetCamera() override;
    // Eases the look-at point and the camera towards their goals, sweeps the
    // sphere, turns away from obstructions and orients the camera (the argument is not used).
    void Update(float) override;
    // After the collision step: resets when blocked too long, stops pushing
    // into obstacles, lets the modifier out, checks rotations, orients.
    virtual void PostCollisionUpdate(float step);
    // Files the pad's pitch and yaw requests and the look button's hint or first person.
    void Input(float step) override;
    // Back to third person behind where the eye looked.
    void ExitFirstPerson();
    // In first person: eases into the character's eyes and turns with the sticks.
    void UpdateFirstPerson(float dt);
    // Before the collision step; nothing here.
    void PreCollUpdate() {}
    // The look-ahead in world space for the movements at that camera distance.
    void CalculateLookAheadVector(float* out, float (*rotation)[4], float* movement, float* horizontal,
                                  float distance);
    // Leads the look-at point 5% further along the last movement; 1 once it is within 10.
    int PerformStaticLookahead();
    // Casts the four rays to the predicted position and turns or pitches away from a blocked one.
    void CheckRotations(float step);
    // 1 when the side's ray from the target to that camera position is clear.
    int CheckOneLOSLine(float* camera, float* target, FP_EHintCameraPosition side);
    // The four rays from the target to the camera, each start 75 towards the camera and each end 2.5 beyond.
    void CreateLOSRays(FP_CLineOfSightData* rays, float* camera, float* target, float (*cameraOffsets)[4],
                       float (*targetOffsets)[4]);
    // Locks the side's turn (once) and keeps the look-at goal where it happened.
    void LockRotation(FP_EHintCameraPosition side);
    // The first clear yaw near behind the character into yaw and goal; 1
    // when one was clear or partly clear.
    int FindClosePointBehindCharacter(float* goal, float& yaw, int direction);
    // 1 when the view from the reference at the angle is clear (goal set);
    // a blocked view that reaches further than the best so far becomes the best.
    int TestAngle(float* reference, float angle, float distance, float& best, float& yaw, float* goal);
    // Holds the camera, once, at the first point on the way above the target from which it can watch the fall.
    void DeathDrop();
    // 1 when every ray from the centre to the points around it is clear.
    int RadialCheckForObstructions(float startAngle, int count, float span, float height, float radius,
                                   float* centre);
    // The camera transform's view (70 degrees), or the transition's blended view while one runs.
    void GetFinalState(float* position, float* orientation, float* fov) override;

    // Takes the preset's yaw limits, distances and heights, and derives the full distances.
    void CopyCameraSettings(const FP_CHintCameraSettings& preset);
    // The preset on top of the stack, its pitches after the settings delay.
    void PushCameraSettings(FP_EHintCameraSetting row);
    // Back to the preset beneath; the bottom becomes row 0.
    void PopCameraSettings();
    // Takes the first entry of the row out of the stack; nothing when absent.
    void PopCameraSettings(FP_EHintCameraSetting row);
    // The whole stack back to the base preset.
    void FlushCameraSettings();
    // The first step of the update: once the delay passes 0.75 s, the top
    // preset's pitches (degrees) become the active ones (radians).
    void UpdateSettingsDelay(float seconds);
    void PushRibbonMode();
    void PopRibbonMode();
    void PushMekkoMode();
    void PopMekkoMode();
    // The danger preset for at least 15 seconds (again from now when already in danger).
    void InDanger(int on);
    void OutOfDanger();

    // The heading behind the look-at target.
    float GetYAngleBehindTarget();
    // The horizontal distance at the pitch, scaled by the distance modifier.
    float GetXZDistAtXAngle(float pitch);
    // The height above the look-at point at that distance and pitch.
    float GetHeightAtXAngle(float xzDistance, float pitch);
    // The look-at height for a camera at that height, within the preset's two.
    float GetLookAtHeightAtCurrentXAngle(float cameraHeight);
    // Where the camera sits around the reference at the yaw, its distance from the current pitch.
    void FindCameraPosition(float* reference, float* out, float yaw, float pitch);

    // Follows another target, easing the homers back in over the blend time.
    void SetLookAtInfo(FP_CCameraLookAtInfo* target, float blendTime);
    void SetIsRevRolling(int on);
    void SetIsRevRollCharging(int on);
    // Keeps the yaw's offset to the target's heading while it lies within the yaw limits.
    void KeepFixedYAngleOffset();
    // Told while a character falls; nothing to do.
    void CharacterFalling(int falling, float speed);

    // Turns the pitch towards its request by this frame's unscaled step (the arguments are not used).
    void UpdateXAngleRequest(float, float);
    // Turns the yaw towards its request, then holds it within the yaw limits,
    // resetting behind the target past the reset limits.
    void UpdateYAngleRequest(float);
    // Turns to the heading (or the opposite one when that is nearer, unless
    // exact) and to the elevation, at the speed.
    void UseHintInfo(float yaw, EPSEHintCameraElevation elevation, EPSEHintCameraSpeed speed, bool exact,
                     bool elevationOnly);
    // Turns along the spline's tangent nearest the camera; the elevation alone without one.
    void UseHintInfo(CWorldNodeSpline* spline, EPSEHintCameraElevation elevation, EPSEHintCameraSpeed speed,
                     bool exact);
    // Turns to the far side of the target, looking past it towards the point.
    void UseHintTarget(const float* point, EPSEHintCameraElevation elevation, EPSEHintCameraSpeed speed, bool exact);
    // Both requests stop.
    void CancelHintInfo();
    // Resets keeping the current yaw as the place to start from.
    void ResetThisCamera();
    // Puts the camera and the look-at point at once where the yaw places
    // them, and the world's room where the camera is.
    void ResetCameraToYAngle(float yaw);
    // The first of 16 yaws from the one given whose view from the reference
    // is clear; blocked all round, the clearest, pulling the camera in.
    float GetGoodResetAngle(float yaw, float* reference);
    // Pulls the camera in once a frame, down to 0.45; 1 when it did.
    int AdjustDistanceModifier(float step);
    // Lets it out again towards 1.0 unless pulled in this frame.
    void ResetDistanceModifier(float step);
    // The look-at point for the target at that distance (-1: the current
    // one) into out; the reference height.
    float GetCameraReference(float* out, FP_CCameraLookAtInfo* target, float distance);

    static const FP_CHintCameraSettings s_settingValues[HINTCAM_SETTINGCOUNT];

    FP_CHintCameraSettings m_settings;
    int32_t m_behindSearchHold;
    float m_fixedPosition[4];
    FP_CCameraManager* m_pCameraManager;
    FP_CCollisionSystem* m_pCollisionSystem;
    FP_CCameraLookAtInfo* m_pLookAt;
    CFMovingTransform m_movingTransform;
    CFTransform m_collisionTransform;
    CHomerVectorInertia m_lookAhead;
    CHomerIndependantVectorInertia m_position;
    CHomerIndependantVectorInertia m_reference;
    float m_previousTargetPosition[4];
    float m_pitch;
    float m_yaw;
    float m_distanceModifier;
    int32_t m_blockedSide;   // 0 to 3, 4 none
    FP_SHintCameraRequest m_yawRequest;
    FP_SHintCameraRequest m_pitchRequest;
    CHomerInertia m_lookAtHeight;
    FP_CLineOfSightData m_rays[4];
    int32_t m_settingsStack[HINTCAM_STACKDEPTH];
    float m_firstPersonOrientation[4];
    float m_firstPersonPitch;
    float m_firstPersonYaw;
    float m_firstPersonBlend;
    float m_lookButtonTime;
    float m_collisionTime;
    float m_blockedTime;
    float m_rotationLockPosition[4];
    _TBCollisionGeometry m_geometry;
    _TBCollisionSphere m_sphere;
    float m_collisionNormal[4];
    float m_dangerTime;   // seconds
    float m_maxCameraHeight;
    float m_minCameraHeight;
    float m_highFullDistance;
    float m_lowFullDistance;
    float m_freezeTime;       // seconds
    float m_freezeDuration;
    float m_targetVerticalSpeed;
    float m_startVerticalSpeed;
    CHomerLinear m_slope;
    float m_cameraRayOffsets[4][4];
    float m_targetRayOffsets[4][4];
    float m_idleTime;   // seconds
    float m_fixedYawStartYaw;
    float m_fixedYawStartHeading;
    float m_savedTargetOrientation[4];
    float m_stationaryTime;
    int32_t m_staticLookAheadDone;
    float m_timeSinceStaticLookAhead;
    float m_staticLookAheadHeading;
    int32_t m_staticRetry;
    float m_lastMovement[4];
    float m_lastHorizontalMovement[4];
    float m_settingsDelay;   // seconds since the last push
    int32_t m_settingsAnglesApplied;
    _TBBody* m_pBody;
    int32_t m_basePreset;
    int32_t m_resetLock;
    uint32_t m_flags;

private:
    // The top preset's pitches (degrees) become the active ones (radians).
    void ApplyAngles(int row);
    // The position homer's factors, and the reference homer's across and up.
    void SetHomerFactors(float position, float referenceAcross, float referenceUp);
};
