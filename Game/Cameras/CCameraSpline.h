// Camera splines: the pairs of splines a designer lays for the spline camera.
//
// A target spline follows the path the player walks; its child position
// spline is where the eye should run. The two know each other as partners
// once fixed up, and a pair under a spline camera node belongs to that
// camera alone. Both register with the camera-spline manager of their room
// on the last pass, with the bounds their length query gives.
//
// For one near target spline, the position spline evaluates a camera state
// at the same curve parameter (EvalCameraState): the eye on the position
// spline, the look-at point between the focus and the target spline by the
// knots' target blend, and the four eye limits from the knots (or the
// spline's defaults). The target spline then adds a framing offset that
// leads the view where the focused character faces (CalcCameraOffset),
// scaled by its knots' side, ahead and behind factors.
#pragma once
#include <cstdint>

#include "Props/CWorldNodeSpline.h"

class CCameraPositionSpline;
class CCameraSplineManager;
class CCameraState;
class CCameraStateConstraints;
class CCameraTargetSpline;
class CSplineCamera;

// One near target spline: its closest point to the focus, that point's
// distance and curve parameter (segment index plus fraction).
struct SCameraSplineInfo {
    CCameraTargetSpline* m_pSpline;
    float m_point[4];
    float m_distance;
    float m_t;
};

class CCameraSpline : public CWorldNodeSpline {
public:
    CCameraSpline();
    // Leaves its manager and its partner, and every spline camera's lists.
    ~CCameraSpline() override;
    // The spline's own; on the first pass, the owner camera and the length and bounds.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // The pair's position spline, or null for one.
    virtual CCameraPositionSpline* GetPositionSpline() = 0;
    // The pair's target spline, or null for one.
    virtual CCameraTargetSpline* GetTargetSpline() = 0;

    // The segment holding t (clamped to the curve) and the fraction within it; -1 without segments.
    int SegmentAndFraction(float t, float* fraction) const;

    CSplineCamera* m_pOwnerCamera = nullptr;   // the parent spline camera node's camera, or null
    float m_boundsMin[4] = {3.4028235e38f, 3.4028235e38f, 3.4028235e38f, 1.0f};
    float m_boundsMax[4] = {-3.4028235e38f, -3.4028235e38f, -3.4028235e38f, 1.0f};
    float m_length = 0.0f;
    CCameraSpline* m_pPartner = nullptr;
    CCameraSplineManager* m_pManager = nullptr;   // the manager it registered with, while both live

protected:
    // The camera-spline manager of the node's room, or null.
    CCameraSplineManager* RoomManager() const;
};

class CCameraPositionSpline : public CCameraSpline {
public:
    // The camera spline's; on the last pass, joins its room's manager.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    CCameraPositionSpline* GetPositionSpline() override { return nullptr; }
    CCameraTargetSpline* GetTargetSpline() override;

    // The camera state for the near target spline: nothing written unless
    // both knots of the segment carry designer data.
    void EvalCameraState(CCameraState& state, const SCameraSplineInfo* info, const float* focus,
                         CSplineCamera* camera, CCameraStateConstraints* constraints);
    // The class's position-offset scale, 0 without a class.
    float OffsetScale() const;
};

class CCameraTargetSpline : public CCameraSpline {
public:
    // The camera spline's; on the last pass, joins its room's manager and
    // takes its first child position spline as its partner.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    CCameraPositionSpline* GetPositionSpline() override;
    CCameraTargetSpline* GetTargetSpline() override { return nullptr; }

    // Both offsets of the state become the framing offset at t (none for a focus that is no character).
    void CalcCameraOffset(CCameraState* state, CSplineCamera* camera, float t);
};
