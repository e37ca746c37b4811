// The game's camera nodes: parsing, fix-up and shutdown, and the kinds'
// cameras.
#include "Cameras/CWorldNodeCamera.h"

#include "Cameras/CCameraManager.h"
#include "Cameras/CFixedCamera.h"
#include "Cameras/CIntroCamera.h"
#include "Cameras/CSlideCamera.h"
#include "Cameras/CSplineCamera.h"
#include "Framework/Modes/CMode_Game.h"
#include "GameSchema/fEntityClasses.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFMode_World.h"
#include "frRuntime/CFWorldFileParser.h"

namespace {

// Ties a camera's life to its world node. Parsing creates the camera through the kind's
// CreateCamera, the first fix-up pass records the placed pose, applies class limits and registers
// it with the camera manager, and shutdown takes it out again before the engine node deletes it.
// fCamera and m_pCamera refer to the same camera, and m_registered keeps adding and removing
// paired.
constexpr float CAMERANODE_RADIANS_TO_DEGREES = 57.29578f;
constexpr float CAMERANODE_DEGREES = 0.017453292f;
constexpr float CAMERANODE_UNSET = -1.0f;

// Null while there is no game mode or it has no manager; callers check for that.
CCameraManager* Cameras()
{
    CMode_Game* game = CMode_Game::Get();
    return game ? game->m_pCameraManager : nullptr;
}

// The class's four limits on the camera; a limit of exactly -1 is off.
void ApplyDesignerLimits(CCamera* camera, const CECCamera* settings)
{
    // Distances pass unscaled, while elevations turn from degrees into radians: 30 becomes about
    // 0.5236.
    const struct {
        float value, scale;
        uint32_t bit;
        float* limit;
    } limits[] = {
        {settings->fMinDistance, 1.0f, CAMERACONSTRAINT_MINDISTANCE, &camera->m_limits.m_minDistance},
        {settings->fMaxDistance, 1.0f, CAMERACONSTRAINT_MAXDISTANCE, &camera->m_limits.m_maxDistance},
        {settings->fMinElevation, CAMERANODE_DEGREES, CAMERACONSTRAINT_MINELEVATION, &camera->m_limits.m_minElevation},
        {settings->fMaxElevation, CAMERANODE_DEGREES, CAMERACONSTRAINT_MAXELEVATION, &camera->m_limits.m_maxElevation},
    };
    for (const auto& limit : limits) {
        *limit.limit = limit.value * limit.scale;
        // The test uses the unscaled value, so an elevation of exactly -1 degree cannot be set.
        // The number is written either way; the flag alone decides whether it applies.
        if (limit.value == CAMERANODE_UNSET)
            camera->m_limits.m_flags &= ~limit.bit;
        else
            camera->m_limits.m_flags |= limit.bit;
    }
}

}   // namespace

// Does nothing if PreShutdown has already unregistered the camera.
CWorldNodeCamera::~CWorldNodeCamera() { Unregister(); }

// Stores the pointer under the game's camera type and returns it as the engine's type, which
// ParseNode puts in fCamera.
CFCamera* CWorldNodeCamera::Keep(CCamera* camera)
{
    m_pCamera = camera;
    return camera;
}

void CWorldNodeCamera::Unregister()
{
    if (!m_registered)
        return;
    // Cleared even if the manager is already gone, so a later call returns at once.
    m_registered = false;
    if (CCameraManager* cameras = Cameras(); cameras && m_pCamera)
        cameras->RemoveCamera(m_pCamera);
}

void CWorldNodeCamera::ParseNode(CFMode_World* world)
{
    CFWorldNodeAdvanced::ParseNode(world);
    // Comes after the base parse because the new camera is given the node's name.
    fCamera = CreateCamera();
    if (m_pCamera)
        m_pCamera->m_pAttachedTransform = fTransform;
    CFWorldFileParser& parser = world->fParser;
    // The world file holds radians and SetFov gets degrees: 1.0472 becomes about 60.
    m_fov = parser.fGetNextFloat() * CAMERANODE_RADIANS_TO_DEGREES;
    // The engine's node reads these as clip planes; the game's cameras keep their own.
    parser.fGetNextFloat();
    // Both values have to be consumed although they are unused, or the next read would start too
    // early.
    parser.fGetNextFloat();
    if (fCamera)
        fCamera->SetFov(m_fov, -1.0f, FCHANGE_ATONCE, 1.0f);
}

void CWorldNodeCamera::PostLoadFixup(CFMode_World* world, int pass)
{
    CFWorldNodeCamera::PostLoadFixup(world, pass);
    // Later passes must not repeat the work below.
    if (pass != fFirstFixupPassNumber || !m_pCamera)
        return;
    if (const CFTransform* placed = GetSafeTransform()) {
        bmVectorCopy(m_placedPosition, placed->fPosition);
        bmVectorCopy(m_placedOrientation, placed->fOrientation);
    }
    CFEntityClass* entityClass = fEntityClass;
    // Spline cameras are left out because they overwrite these four limits with the blend of their
    // near splines.
    const bool splineCamera = entityClass && entityClass->fId == FENTITYCLASSID_SPLINECAMERA;
    if (entityClass && !splineCamera &&
        (entityClass->fId == FENTITYCLASSID_CAMERA || entityClass->HasParentClass(FENTITYCLASSID_CAMERA)))
        ApplyDesignerLimits(m_pCamera, static_cast<const CECCamera*>(entityClass));
    // Without a manager the node stays unregistered, and shutdown then has nothing to remove.
    if (CCameraManager* cameras = Cameras(); cameras && !m_registered) {
        cameras->AddCamera(m_pCamera);
        m_registered = true;
    }
}

void CWorldNodeCamera::PreShutdown(int pass)
{
    // The engine node deletes the camera at pass 0: it leaves the manager first.
    if (pass == fLastShutdownPassNumber || pass == 0)
        Unregister();
    CFWorldNodeCamera::PreShutdown(pass);
    // Once the base has dropped its camera, the second pointer must go too, or it would dangle.
    if (!fCamera)
        m_pCamera = nullptr;
}

// Called from ParseNode. The four overrides differ only in the camera type they allocate.
CFCamera* CWorldNodeSplineCamera::CreateCamera()
{
    return Keep(new ("File", 0, BALLOC_GAME) CSplineCamera(fName, this));
}

CFCamera* CWorldNodeFixedCamera::CreateCamera()
{
    return Keep(new ("File", 0, BALLOC_GAME) CFixedCamera(fName, this));
}

CFCamera* CWorldNodeSlideCamera::CreateCamera()
{
    return Keep(new ("File", 0, BALLOC_GAME) CSlideCamera(fName, this));
}

CFCamera* CWorldNodeIntroCamera::CreateCamera()
{
    return Keep(new ("File", 0, BALLOC_GAME) CIntroCamera(fName, this));
}

void CCinematicCamera::PostLoadFixup(CFMode_World* world, int pass)
{
    CWorldNodeCamera::PostLoadFixup(world, pass);
    const auto* settings = fEntityClass && fEntityClass->fId == FENTITYCLASSID_CINEMATICCAMERA
                               ? static_cast<const CECCinematicCamera*>(fEntityClass)
                               : nullptr;
    // The settings are read in passes other than 0, and only for the exact class id.
    if (pass == 0 || !settings)
        return;
    m_pSpline = settings->fSpline.node;
    bmVectorCopy(m_vector, settings->fCinematicVector);
    m_vector[3] = 1.0f;
    m_value = settings->fCinematicScale;
    m_integer = settings->fCinematicInt;
    m_pNodeReference = settings->fCinematicNode.node;
    // The node reference can be of another type; then length and point are left alone.
    auto* spline = dynamic_cast<CWorldNodeSpline*>(m_pSpline);
    if (!spline)
        return;
    // Turns a distance into a curve parameter counted in segments: 50 along a length of 200 with 4
    // segments gives 1.0. This spreads the length evenly over the segments, whatever their own
    // lengths.
    m_length = spline->GetLength(nullptr);
    // A spline of no length has no distance to measure: its start.
    const float t = m_length > 0.0f ? m_distance / m_length * float(spline->segmentCount) : 0.0f;
    spline->GetPointOnCurve(t, m_point, 0);
}
