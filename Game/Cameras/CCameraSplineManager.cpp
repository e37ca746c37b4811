// A room's camera-spline manager: its splines with their union bounds, and
// the near-spline query of the spline camera.
#include "Cameras/CCameraSplineManager.h"

#include <algorithm>

#include "Cameras/CCameraSpline.h"
#include "Cameras/CSplineCamera.h"
#include "GameSchema/fEntityClasses.h"
#include "bMaths/bMathsVector.h"

namespace {

// Widens the bounds by the spline's box, component by component.
void Widen(float* min, float* max, const CCameraSpline* spline)
{
    // The union only grows: RemoveSpline does not narrow it, so it can be larger than the splines
    // still listed.
    for (int axis = 0; axis < 3; axis++) {
        min[axis] = std::min(min[axis], spline->m_boundsMin[axis]);
        max[axis] = std::max(max[axis], spline->m_boundsMax[axis]);
    }
}

template <class Spline>
void Append(CArray<Spline*>& list, Spline* spline, float* min, float* max, CCameraSplineManager* manager)
{
    // Null and repeated splines are ignored, which keeps each spline in its list once.
    if (!spline || list.Find(spline) >= 0)
        return;
    // When the list cannot take the spline, its manager pointer and the bounds stay untouched, so
    // a spline does not point at a manager that failed to list it.
    if (!list.Append(spline))
        return;
    spline->m_pManager = manager;
    Widen(min, max, spline);
}

}   // namespace

bool CameraBoxesOverlap(const float* min, const float* max, const TFBoundingBox* box)
{
    // Touching counts as overlap: a maximum of 5 meets a box minimum of 5. One separated axis is
    // enough to reject.
    for (int axis = 0; axis < 3; axis++)
        if (min[axis] > box->max[axis] || max[axis] < box->min[axis])
            return false;
    return true;
}

CCameraSplineManager::CCameraSplineManager(CFWorldSector* sector)
    : CManagerBase(MANAGERTYPE_CAMERASPLINE), m_pSector(sector)
{
}

CCameraSplineManager::~CCameraSplineManager()
{
    // Splines can outlive the manager, and their destructor calls RemoveSpline through this
    // pointer, so it must be cleared in both lists.
    for (int i = 0; i < m_positionSplines.m_count; i++)
        m_positionSplines[i]->m_pManager = nullptr;
    for (int i = 0; i < m_targetSplines.m_count; i++)
        m_targetSplines[i]->m_pManager = nullptr;
}

void CCameraSplineManager::AddPositionSpline(CCameraPositionSpline* spline)
{
    Append(m_positionSplines, spline, m_positionMin, m_positionMax, this);
}

void CCameraSplineManager::AddTargetSpline(CCameraTargetSpline* spline)
{
    Append(m_targetSplines, spline, m_targetMin, m_targetMax, this);
}

void CCameraSplineManager::RemoveSpline(CCameraSpline* spline)
{
    // Walks backwards so that removing an entry does not make the loop skip the one that moves
    // into its place.
    for (int i = m_positionSplines.m_count - 1; i >= 0; i--)
        if (static_cast<CCameraSpline*>(m_positionSplines[i]) == spline)
            m_positionSplines.RemoveAt(i);
    for (int i = m_targetSplines.m_count - 1; i >= 0; i--)
        if (static_cast<CCameraSpline*>(m_targetSplines[i]) == spline)
            m_targetSplines.RemoveAt(i);
    // A spline that names it as its partner without being named back must not keep it.
    const auto letGo = [spline](CCameraSpline* other) {
        if (other->m_pPartner == spline)
            other->m_pPartner = nullptr;
    };
    for (int i = 0; i < m_positionSplines.m_count; i++)
        letGo(m_positionSplines[i]);
    for (int i = 0; i < m_targetSplines.m_count; i++)
        letGo(m_targetSplines[i]);
    spline->m_pManager = nullptr;
}

void CCameraSplineManager::CalcNearTargetSplineInfo(CSplineCamera* camera, const float* point,
                                                    const TFBoundingBox* box, float radius, CCameraSpline* current,
                                                    int currentSegment, int32_t characterType)
{
    // The tests run from cheap to costly, with the curve query last. Results are added to the
    // camera's near list, and nothing here empties that list first.
    for (int i = 0; i < m_targetSplines.m_count; i++) {
        CCameraTargetSpline* spline = m_targetSplines[i];
        if (spline->m_pOwnerCamera && spline->m_pOwnerCamera != camera)
            continue;
        const auto* settings = spline->fEntityClass && spline->fEntityClass->fId == FENTITYCLASSID_CAMERATARGETSPLINE
                                   ? static_cast<const CECCameraTargetSpline*>(spline->fEntityClass)
                                   : nullptr;
        // Type 0 on the spline admits every character; a caller passing 0 matches only those
        // unrestricted splines.
        if (settings && settings->fCharacterType != 0 && settings->fCharacterType != characterType)
            continue;
        // The current spline gets no exemption here: once its bounds leave the box it drops out,
        // whatever its distance.
        if (!CameraBoxesOverlap(spline->m_boundsMin, spline->m_boundsMax, box))
            continue;
        SCameraSplineInfo info{spline, {0.0f, 0.0f, 0.0f, 1.0f}, 0.0f, 0.0f};
        const bool isCurrent = spline == current;
        float at[4] = {point[0], point[1], point[2], 1.0f};
        // Only the current spline passes on its known segment, as the number means nothing on
        // another curve.
        info.m_t = spline->GetClosestPoint3D(info.m_point, at, isCurrent ? currentSegment : -1,
                                             GETPOINT_RESOLUTION_HIGH);
        // A spline without segments takes no part.
        if (info.m_t < 0.0f)
            continue;
        info.m_distance = bmVectorDistance(point, info.m_point);
        // The current spline stays in beyond the radius, so the camera does not lose it at the
        // edge: with radius 10 and distance 12, another spline is dropped but the current one is
        // kept.
        if (info.m_distance > radius && !isCurrent)
            continue;
        camera->AddCameraSplineInfoToNearSplineList(&info);
    }
}
