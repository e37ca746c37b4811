// Placeholder until the hint camera's resets are built: the camera base's
// reset, counted.
#include "Cameras/FP_CHintCamera.h"

void FP_CHintCamera::ResetCamera()
{
    CCamera::ResetCamera();
    m_resets++;
}
