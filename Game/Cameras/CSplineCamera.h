// The spline camera: the eye runs on the camera splines a designer laid
// beside the player's path.
//
// Each frame it finds the target splines nearest the top camera focus
// (within 3000, searched room by room through the rooms' camera-spline
// managers), keeps them in a list of ten sorted by distance, evaluates for
// each the camera state its partner position spline gives, with the
// framing offset, and blends them by distance: the nearest counts fully,
// the others pull every value halfway towards their own by a weight that
// falls to 0 at 800. The camera then eases towards the blend. The nearest
// spline is the current one: its segment's switches can keep the camera on
// it (stay) or searching only about its current segment (keep). A pushed
// spline camera can be handed a position spline to start on, for one
// activation.
#pragma once
#include <cstdint>

#include "Cameras/CCamera.h"
#include "Cameras/CCameraSpline.h"

class CCameraSpline;
class CWorldNodeCamera;

constexpr int SPLINECAMERA_NEARSPLINES = 10;
constexpr float SPLINECAMERA_RADIUS = 3000.0f;

// The motion tuning block a spline camera carries; the spline camera itself does not read it.
struct CCameraMotionInfo {
    float m_vectors[4][4] = {{0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f},
                             {0.0f, 0.0f, 0.0f, 1.0f}};
    float m_first[6] = {100.0f, 2.0f, 0.0125f, 0.0125f, 0.25f, 0.025f};
    float m_second[8] = {100.0f, 2.0f, 0.05f, 0.0125f, 1.0f, 0.025f, 0.05f, 0.1f};
};

// The factor by which the eye's distance from the look-at point is scaled (1.0).
extern float g_cameraDistScale;

class CSplineCamera : public CCamera {
public:
    // The spline kind for the node, flags 0xE0000000.
    CSplineCamera(const char* name, CWorldNodeCamera* node);

    // Starts on its goal, without easing, at the position and target rates 0.075.
    void Activate() override;
    // The camera stick turns the view, smoothed, while the manager's stick switch is on.
    void Input(float step) override;
    // Eases towards the goal on unscaled time, within its limits and the distance scale.
    void Update(float step) override;

    // The goal: the near splines found and blended; with none near, the eye
    // stays and looks at the focus, the offsets the reset state's.
    void CalcCameraPositionAndTarget(float* position, float* target, float* targetOffset, float* positionOffset,
                                     const float* focus, float radius, int32_t characterType, int activating);
    // Chooses this frame's near splines: the forced spline on activation, or
    // the current spline alone when its segment says stay, else a search.
    void CalcNearTargetSplineInfo(const float* focus, float radius, int32_t characterType, int activating);
    // Empties the list and searches every room near the focus, keeping the
    // current spline and segment when keepSegment is set.
    void FindNearTargetSplines(const float* focus, float radius, int32_t characterType, int keepSegment,
                               int segment);
    // Inserts the spline by distance (newest first among equals), dropping the eleventh.
    void AddCameraSplineInfoToNearSplineList(const SCameraSplineInfo* info);
    // Blends the near splines' states by distance into the four outputs.
    void CalcCameraPositionAndTargetFromSplineInfo(float* position, float* target, float* targetOffset,
                                                   float* positionOffset, const float* focus);
    // The eye moved along the look-at line by g_cameraDistScale.
    void ScaleCameraDist(CCameraState* state);
    // Lets go of a spline that goes: out of the near list and the forced slot.
    void ForgetSpline(CCameraSpline* spline);

    SCameraSplineInfo m_nearSplines[SPLINECAMERA_NEARSPLINES] = {};
    int32_t m_nearCount = 0;
    CCameraState m_nearStates[SPLINECAMERA_NEARSPLINES];
    CCameraStateConstraints m_nearLimits[SPLINECAMERA_NEARSPLINES];
    CCameraMotionInfo m_motionInfo;
    CCameraPositionSpline* m_pForcedPositionSpline = nullptr;   // for the next activation only

private:
    // The list becomes the spline alone, its closest point about the segment (-1: the whole spline).
    void UseSplineAlone(CCameraTargetSpline* spline, const float* focus, int segment);
    // The goal written into the reset state at the radius, for the focus's character type.
    void ComputeGoal(int activating);
};
