// A room's camera-spline manager (manager type 5): the room's position and
// target camera splines, each list with the union of its splines' bounds,
// so that the spline camera's search passes over rooms whose splines lie
// far from the focus. Every room makes its own; the manager registry takes
// its id from its sector.
#pragma once
#include <cstdint>

#include "Cameras/CameraContainers.h"
#include "Framework/Managers/CManagerBase.h"
#include "feCore/fBoundingBox.h"

class CCameraPositionSpline;
class CCameraSpline;
class CCameraTargetSpline;
class CFWorldSector;
class CSplineCamera;

constexpr int CAMERASPLINEMANAGER_GROWTH = 10;

class CCameraSplineManager : public CManagerBase {
public:
    // Registers as manager type 5 for the sector (none: null).
    explicit CCameraSplineManager(CFWorldSector* sector);
    // Its splines forget it.
    ~CCameraSplineManager() override;

    // Appends the spline (once) and widens the position bounds.
    void AddPositionSpline(CCameraPositionSpline* spline);
    // Appends the spline (once) and widens the target bounds.
    void AddTargetSpline(CCameraTargetSpline* spline);
    // Takes the spline out of its list; the bounds stay.
    void RemoveSpline(CCameraSpline* spline);
    // Adds every target spline of this room near the point to the camera's
    // near list: not another camera's, of the character type (any for 0),
    // overlapping the box and within the radius; the current spline is
    // searched only about the current segment and kept at any distance.
    void CalcNearTargetSplineInfo(CSplineCamera* camera, const float* point, const TFBoundingBox* box, float radius,
                                  CCameraSpline* current, int currentSegment, int32_t characterType);

    CFWorldSector* m_pSector;
    CArray<CCameraPositionSpline*> m_positionSplines{CAMERASPLINEMANAGER_GROWTH};
    CArray<CCameraTargetSpline*> m_targetSplines{CAMERASPLINEMANAGER_GROWTH};
    float m_positionMin[4] = {3.4028235e38f, 3.4028235e38f, 3.4028235e38f, 1.0f};
    float m_positionMax[4] = {-3.4028235e38f, -3.4028235e38f, -3.4028235e38f, 1.0f};
    float m_targetMin[4] = {3.4028235e38f, 3.4028235e38f, 3.4028235e38f, 1.0f};
    float m_targetMax[4] = {-3.4028235e38f, -3.4028235e38f, -3.4028235e38f, 1.0f};
};

// Whether the box from min to max overlaps the other on all three axes.
bool CameraBoxesOverlap(const float* min, const float* max, const TFBoundingBox* box);
