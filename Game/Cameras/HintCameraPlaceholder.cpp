// Placeholder hint camera: its collision sphere and body, and its resets.
#include "Cameras/HintCameraPlaceholder.h"

#include "bCollision/bSimulation/bBody.h"
#include "bCollision/bSimulation/bCollisionGeometry.h"

namespace {

// Builds the hint camera as a hint-kind game camera that carries a collision sphere and a body at
// its starting transform, and counts its resets. The body is made from the geometry, so the two
// are created in that order and deleted in reverse.
constexpr float HINTCAM_SPHERE_RADIUS = 50.0f;
constexpr float HINTCAM_SPHERE_MASS = 100.0f;

}   // namespace

FP_CHintCamera::FP_CHintCamera(FP_CCameraManager* manager, FP_CCameraLookAtInfo* lookAt,
                               FP_CCollisionSystem* collision)
    : CCamera("HintCam", nullptr, CAMERA_HINTFLAGS), m_pCameraManager(manager), m_pLookAt(lookAt),
      m_pCollisionSystem(collision), m_sphere{{0.0f, 0.0f, 0.0f, 1.0f}, HINTCAM_SPHERE_RADIUS}
{
    m_kind = CAMERAKIND_HINT;
    m_pGeometry = bcCollisionGeometryCreate(nullptr, BBODYTYPE_SPHERE, &m_sphere, HINTCAM_SPHERE_MASS, nullptr, 0);
    // Without geometry no body is made; m_pBody then keeps its null initial value and the
    // destructor skips it.
    if (m_pGeometry)
        m_pBody = bcBodyCreate(nullptr, m_pGeometry, nullptr, fTransform->fPosition, fTransform->fOrientation, 0, 0,
                               nullptr);
}

FP_CHintCamera::~FP_CHintCamera()
{
    if (m_pBody)
        bcBodyDelete(m_pBody, 0);
    if (m_pGeometry)
        bcCollisionGeometryDelete(m_pGeometry, 0);
}

void FP_CHintCamera::ResetCamera()
{
    CCamera::ResetCamera();
    m_resets++;
}
