// Camera splines: fix-up and registration, the per-spline camera state and
// the framing offset.
#include "Cameras/CCameraSpline.h"

#include <algorithm>
#include <cmath>

#include "Cameras/CCameraManager.h"
#include "Cameras/CCameraSplineManager.h"
#include "Cameras/CSplineCamera.h"
#include "Cameras/CWorldNodeCamera.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Nodes/CRoom.h"
#include "GameSchema/fEntityClasses.h"
#include "bMaths/bMathsMatrix.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldNode.h"

namespace {

// Turns a pair of designer-laid splines into a camera state. The first fix-up pass records a
// spline's owner camera, length and bounds; on the last pass it joins its room's manager, and a
// target spline pairs itself with a child position spline. EvalCameraState then writes eye,
// look-at point and limits at a curve parameter, and CalcCameraOffset derives both framing offsets
// from the state it is given, so eye, target, roll and field of view must be in place before it
// runs.
constexpr float CAMERASPLINE_DEGREES = 0.017453292f;
// Compared exactly, so a knot or class cannot ask for a real value of -1, though -0.99 works.
constexpr float CAMERASPLINE_UNSET = -1.0f;

// The knot's class of the id, or null when it has none or another.
template <class Class>
const Class* KnotClass(const TFSplineKnot* knot, EFEntityClassId id)
{
    // The id must match exactly: a class derived from the wanted one but carrying its own id gives
    // null. The test is what makes the unchecked cast valid.
    const CFEntityClass* entityClass = knot ? knot->entityClass : nullptr;
    return entityClass && entityClass->fId == id ? static_cast<const Class*>(entityClass) : nullptr;
}

template <class Class>
const Class* NodeClass(const CFWorldNode* node, EFEntityClassId id)
{
    const CFEntityClass* entityClass = node->fEntityClass;
    return entityClass && entityClass->fId == id ? static_cast<const Class*>(entityClass) : nullptr;
}

// A limit from two knots' values and the spline's default, each -1 when
// unset: both unset gives the default (in force when it is set); otherwise
// an unset knot takes the default, or the fallback, and the two are lerped.
float KnotLimit(float a, float b, float fallback, float defaultValue, float f, bool* inForce)
{
    if (a == CAMERASPLINE_UNSET && b == CAMERASPLINE_UNSET) {
        *inForce = defaultValue != CAMERASPLINE_UNSET;
        return defaultValue;
    }
    // With a = -1, b = 6, fallback 0 and f = 0.5, an unset default turns a into 0 and gives 3; a
    // default of 2 gives 4.
    const float missing = defaultValue != CAMERASPLINE_UNSET ? defaultValue : fallback;
    if (a == CAMERASPLINE_UNSET)
        a = missing;
    if (b == CAMERASPLINE_UNSET)
        b = missing;
    *inForce = true;
    return a + (b - a) * f;
}

// A framing scale from two knots' values (-1 unset) and the class default.
float KnotScale(float a, float b, float defaultValue, float f)
{
    // There is no fallback here, so the default must be a usable scale: -1 and 0.5 with default 1
    // at f = 0.5 give 0.75.
    if (a == CAMERASPLINE_UNSET && b == CAMERASPLINE_UNSET)
        return defaultValue;
    if (a == CAMERASPLINE_UNSET)
        a = defaultValue;
    if (b == CAMERASPLINE_UNSET)
        b = defaultValue;
    return a + (b - a) * f;
}

}   // namespace

CCameraSpline::CCameraSpline() = default;

CCameraSpline::~CCameraSpline()
{
    // Leaving the manager also clears the partner pointer of each listed spline that names this
    // one; the next test covers a partner the manager does not list.
    if (m_pManager)
        m_pManager->RemoveSpline(this);
    if (m_pPartner && m_pPartner->m_pPartner == this)
        m_pPartner->m_pPartner = nullptr;
    // A spline camera may hold it in its near list from frame to frame.
    CMode_Game* game = CMode_Game::Get();
    // Without a game mode this stays null and the loop below does not run, so splines can be
    // deleted after the game has gone.
    CCameraManager* cameras = game ? game->m_pCameraManager : nullptr;
    for (int i = 0; cameras && i < cameras->m_cameraList.m_count; i++)
        if (auto* camera = dynamic_cast<CSplineCamera*>(cameras->m_cameraList[i]))
            camera->ForgetSpline(this);
}

CCameraSplineManager* CCameraSpline::RoomManager() const
{
    // A missing room or one of another type gives null, and the callers then leave the spline
    // unregistered.
    auto* room = dynamic_cast<CRoom*>(fRoom);
    return room ? room->m_pCameraSplineManager : nullptr;
}

void CCameraSpline::PostLoadFixup(CFMode_World* world, int pass)
{
    CWorldNodeSpline::PostLoadFixup(world, pass);
    if (pass != fFirstFixupPassNumber)
        return;
    // The parent's camera is read once, so it must exist by this pass. A null owner leaves the
    // spline open to every spline camera in the near query.
    auto* cameraNode = dynamic_cast<CWorldNodeCamera*>(fParent);
    m_pOwnerCamera = cameraNode && NodeClass<CFEntityClass>(cameraNode, FENTITYCLASSID_SPLINECAMERA)
                         ? dynamic_cast<CSplineCamera*>(cameraNode->m_pCamera)
                         : nullptr;
    // The box starts inside out so that the first point taken in replaces both corners. Left like
    // this, it fails every overlap test.
    TFBoundingBox box{{3.4028235e38f, 3.4028235e38f, 3.4028235e38f, 1.0f},
                      {-3.4028235e38f, -3.4028235e38f, -3.4028235e38f, 1.0f}};
    m_length = GetLength(&box);
    bmVectorCopy(m_boundsMin, box.min);
    bmVectorCopy(m_boundsMax, box.max);
}

int CCameraSpline::SegmentAndFraction(float t, float* fraction) const
{
    *fraction = 0.0f;
    if (segmentCount <= 0)
        return -1;
    t = std::clamp(t, 0.0f, float(segmentCount));
    // The end of the curve belongs to the last segment: with 3 segments, t = 3 gives segment 2 and
    // fraction 1 rather than an index past the array, while t = 1.25 gives segment 1 and 0.25.
    const int segment = std::min(int(t), segmentCount - 1);
    *fraction = t - float(segment);
    return segment;
}

// The cast is unchecked. The fix-up below pairs a target only with a position spline, and other
// code that sets m_pPartner must keep to that.
CCameraTargetSpline* CCameraPositionSpline::GetTargetSpline() { return static_cast<CCameraTargetSpline*>(m_pPartner); }

CCameraPositionSpline* CCameraTargetSpline::GetPositionSpline()
{
    return static_cast<CCameraPositionSpline*>(m_pPartner);
}

void CCameraPositionSpline::PostLoadFixup(CFMode_World* world, int pass)
{
    CCameraSpline::PostLoadFixup(world, pass);
    // Joining widens the manager's bounds by this spline's box, which has to be measured by the
    // first pass before that.
    if (pass != fLastFixupPassNumber)
        return;
    if (CCameraSplineManager* manager = RoomManager())
        manager->AddPositionSpline(this);
}

void CCameraTargetSpline::PostLoadFixup(CFMode_World* world, int pass)
{
    CCameraSpline::PostLoadFixup(world, pass);
    if (pass != fLastFixupPassNumber)
        return;
    if (CCameraSplineManager* manager = RoomManager())
        manager->AddTargetSpline(this);
    CFWorldNode* child = fFirstChild;
    // Siblings may form a ring: the walk ends on null or on coming back to the first child, and i
    // == 0 lets that child through the first time.
    for (int i = 0; child && (i == 0 || child != fFirstChild); i++, child = child->fNextSibling) {
        if (child->fType != FWORLDNODETYPE_SPLINE || !NodeClass<CFEntityClass>(child, FENTITYCLASSID_CAMERAPOSITIONSPLINE))
            continue;
        auto* position = dynamic_cast<CCameraPositionSpline*>(child);
        if (!position)
            continue;
        m_pPartner = position;
        // The first target to claim a position keeps it. A later one still points at it, which
        // leaves a one-way link that RemoveSpline has to search for.
        if (!position->m_pPartner)
            position->m_pPartner = this;
        break;
    }
}

float CCameraPositionSpline::OffsetScale() const
{
    const auto* settings = NodeClass<CECCameraPositionSpline>(this, FENTITYCLASSID_CAMERAPOSITIONSPLINE);
    return settings ? settings->fOffsetScale : 0.0f;
}

void CCameraPositionSpline::EvalCameraState(CCameraState& state, const SCameraSplineInfo* info, const float* focus,
                                            CSplineCamera*, CCameraStateConstraints* constraints)
{
    float f = 0.0f;
    // The parameter was measured on the target spline and is used unchanged here, so the two
    // curves correspond by segment number and fraction, not by distance.
    const int segment = SegmentAndFraction(info->m_t, &f);
    if (segment < 0)
        return;
    const TFSplineSegment& span = segments[segment];
    const auto* a = KnotClass<CECCameraPositionSplineKnot>(span.start, FENTITYCLASSID_CAMERAPOSITIONSPLINEKNOT);
    const auto* b = KnotClass<CECCameraPositionSplineKnot>(span.end, FENTITYCLASSID_CAMERAPOSITIONSPLINEKNOT);
    if (!a || !b)
        return;
    // A blend of 0 looks at the focus and 1 at the target spline's point. Knots 0 and 1 at f =
    // 0.25 give k = 0.25, so focus x 10 and point x 20 give 12.5.
    const float k = a->fTargetBlend + (b->fTargetBlend - a->fTargetBlend) * f;
    state.m_mode = CAMERASTATE_LOOKAT;
    for (int axis = 0; axis < 3; axis++)
        state.m_target[axis] = focus[axis] + (info->m_point[axis] - focus[axis]) * k;
    state.m_target[3] = focus[3];
    GetPointOnCurve(info->m_t, state.m_position, 1);

    const auto* spline = NodeClass<CECCameraPositionSpline>(this, FENTITYCLASSID_CAMERAPOSITIONSPLINE);
    const float unset = CAMERASPLINE_UNSET;
    // The fallbacks are loose limits, so a knot without a limit eases towards freedom: maximum
    // distances of -1 and 20 with no class default give 5010 halfway.
    const struct {
        float a, b, fallback, defaultValue;
        uint32_t bit;
        float* value;
        bool elevation;
    } limits[] = {
        {a->fMinDistance, b->fMinDistance, 0.0f, spline ? spline->fMinDistance : unset, CAMERACONSTRAINT_MINDISTANCE,
         &constraints->m_minDistance, false},
        {a->fMaxDistance, b->fMaxDistance, 10000.0f, spline ? spline->fMaxDistance : unset,
         CAMERACONSTRAINT_MAXDISTANCE, &constraints->m_maxDistance, false},
        {a->fMinElevation, b->fMinElevation, -90.0f, spline ? spline->fMinElevation : unset,
         CAMERACONSTRAINT_MINELEVATION, &constraints->m_minElevation, true},
        {a->fMaxElevation, b->fMaxElevation, 90.0f, spline ? spline->fMaxElevation : unset,
         CAMERACONSTRAINT_MAXELEVATION, &constraints->m_maxElevation, true},
    };
    for (const auto& limit : limits) {
        bool inForce = false;
        float value = KnotLimit(limit.a, limit.b, limit.fallback, limit.defaultValue, f, &inForce);
        // An elevation that comes out at exactly -1 degree reads as unset.
        if (limit.elevation) {
            // Tested before the conversion, because the unset marker is in degrees and would no
            // longer match in radians.
            inForce = inForce && value != CAMERASPLINE_UNSET;
            value *= CAMERASPLINE_DEGREES;
        }
        *limit.value = value;
        // The bit is cleared as well as set, so a limit from an earlier evaluation does not
        // linger. The value is written even when not in force, so readers must check the flag
        // first.
        constraints->m_flags = inForce ? constraints->m_flags | limit.bit : constraints->m_flags & ~limit.bit;
    }
}

void CCameraTargetSpline::CalcCameraOffset(CCameraState* state, CSplineCamera*, float t)
{
    const CCameraFocus* focus = TopCameraFocus();
    CFEntityClass* focusClass = focus && focus->m_pNode ? focus->m_pNode->fEntityClass : nullptr;
    // A focus without a node counts as a character.
    const bool character =
        focus && (!focus->m_pNode || (focusClass && focusClass->HasParentClass(FENTITYCLASSID_PLAYABLECHARACTER)));
    bmVectorZero(state->m_positionOffset);
    bmVectorZero(state->m_targetOffset);
    if (!character) {
        state->m_mode = CAMERASTATE_LOOKAT;
        return;
    }
    const auto* spline = NodeClass<CECCameraTargetSpline>(this, FENTITYCLASSID_CAMERATARGETSPLINE);
    float side = spline ? spline->fSideScale : 1.0f, ahead = spline ? spline->fAheadScale : 0.0f,
          behind = spline ? spline->fBehindScale : 0.0f;
    float f = 0.0f;
    const int segment = SegmentAndFraction(t, &f);
    if (segment >= 0) {
        const TFSplineSegment& span = segments[segment];
        const auto* a = KnotClass<CECCameraTargetSplineKnot>(span.start, FENTITYCLASSID_CAMERATARGETSPLINEKNOT);
        const auto* b = KnotClass<CECCameraTargetSplineKnot>(span.end, FENTITYCLASSID_CAMERATARGETSPLINEKNOT);
        const float unset = CAMERASPLINE_UNSET;
        side = KnotScale(a ? a->fSideScale : unset, b ? b->fSideScale : unset, side, f);
        ahead = KnotScale(a ? a->fAheadScale : unset, b ? b->fAheadScale : unset, ahead, f);
        behind = KnotScale(a ? a->fBehindScale : unset, b ? b->fBehindScale : unset, behind, f);
    }
    const float* eye = state->m_position;
    // Outside look-at mode the eye stands in for the target; the distance is then 0 and so is the
    // length h.
    const float* looked = state->m_mode == CAMERASTATE_LOOKAT ? state->m_target : eye;
    // Behind the character, half the view's half-width at the look-at distance long.
    float v[4] = {0.0f, 0.0f, -1.0f, 1.0f};
    if (focus->m_pTransform)
        bmQuatRotateVector(focus->m_pTransform->fOrientation, v);
    // With a 90 degree field of view and a look-at distance of 10, h is 1 x 10 x 0.5 = 5.
    const float h = std::tan(state->m_fov * CAMERASPLINE_DEGREES * 0.5f) * bmVectorDistance(eye, looked) * 0.5f;
    bmVectorCMul(v, h);
    float view[4][4], inverse[4][4];
    bmMatLookAt(view, eye, looked, state->m_roll);
    if (!bmMatInverse(inverse, view))
        std::copy(&bIdentityMatrix[0][0], &bIdentityMatrix[0][0] + 16, &inverse[0][0]);
    // Taken into the camera's axes, sideways, vertical and depth can be scaled apart; multiplying
    // by view afterwards turns the result back.
    bmMatMultiply33Vector(inverse, v);
    // The sign of the depth picks the factor: v = (3, 0, -4) with side 1, ahead 0.5 and behind
    // 0.25 becomes (3, 0, -1).
    float target[4] = {v[0] * side, v[1], v[2] * (v[2] > 0.0f ? ahead : behind), 1.0f};
    bmMatMultiply33Vector2(state->m_targetOffset, view, target);
    CMode_Game* game = CMode_Game::Get();
    if (game && (game->m_gameFlags & GAMEFLAG_MAZE3D))
        state->m_targetOffset[1] = 0.0f;
    state->m_targetOffset[3] = 1.0f;
    // The eye's offset has no depth, so it slides across the view instead of closing in: (3, 2,
    // -4) becomes (3, 1, 0).
    const float lead[4] = {v[0], v[1] * 0.5f, 0.0f, 1.0f};
    bmMatMultiply33Vector2(state->m_positionOffset, view, lead);
    CCameraPositionSpline* position = GetPositionSpline();
    // A target spline without a partner moves only the look-at point, since the eye's offset is
    // scaled to 0.
    bmVectorCMul(state->m_positionOffset, position ? position->OffsetScale() : 0.0f);
    state->m_positionOffset[3] = 1.0f;
}
