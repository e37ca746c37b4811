// The script actions on cameras: pushing and popping cameras and focuses
// on the root game mode's camera manager, shaking the view, and going back
// to the level's follow camera or to an intro camera. A camera node's
// camera is the CCamera the node owns; a node of another kind, like a
// missing one, does nothing.
#include <cmath>

#include "Cameras/CCameraManager.h"
#include "Cameras/CCameraSpline.h"
#include "Cameras/CIntroCamera.h"
#include "Cameras/CWorldNodeCamera.h"
#include "Cameras/FP_CCameraLookAtInfo.h"
#include "Cameras/FP_CCameraManager.h"
#include "Cameras/FP_CHintCamera.h"
#include "Framework/Modes/CGameMode_World.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Props/CSimpleAnimObject.h"
#include "Framework/ScriptHandlers/fScriptNodes.h"
#include "GameSchema/fScriptBlocks.h"
#include "GameSchema/fScriptHandlers.h"
#include "bMaths/bMathsQuat.h"
#include "feCore/CFCamera.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFActionListEntry.h"

namespace {

constexpr float FOCUS_GAIN = 0.6f;
constexpr uint32_t LOOKAT_FLAG_BIT28 = 0x10000000u;
// A flattened forward shorter than this is a camera looking straight up or
// down: its yaw is only rounding noise.
constexpr float FLAT_FORWARD_MIN = 1e-4f;

CCameraManager* Cameras()
{
    CMode_Game* game = CMode_Game::Get();
    return game ? game->m_pCameraManager : nullptr;
}

// The camera a camera node owns, or null.
CCamera* NodeCamera(const TFNodeReference& reference)
{
    auto* node = ScriptNode<CWorldNodeCamera>(reference);
    return node ? node->m_pCamera : nullptr;
}

EPSECameraTransitionType Transition(int32_t type) { return EPSECameraTransitionType(type); }

// The yaw of the top camera's forward vector (the way back from what it
// looks at to the camera, as a follow camera's yaw is measured) flattened;
// false when there is no top camera or it looks straight up or down.
bool TopCameraYaw(CCameraManager* cameras, float* yaw)
{
    CCamera* top = cameras->TopCamera();
    const CFTransform* transform = top ? top->fTransform : nullptr;
    if (!transform)
        return false;
    TBVector direction;
    bmQuatToForwardVector(direction, transform->fOrientation);
    const float length = std::sqrt(direction[0] * direction[0] + direction[2] * direction[2]);
    if (!(length > FLAT_FORWARD_MIN))
        return false;
    *yaw = std::atan2(direction[0] / length, direction[2] / length);
    return true;
}

}   // namespace

void StartCamera(CFStartCamera* parms)
{
    CCameraManager* cameras = Cameras();
    CCamera* camera = NodeCamera(parms->fCamera);
    if (cameras && camera)
        cameras->PushCamera(camera, Transition(parms->fTransitionType), parms->fTransitionTime, 1,
                            ScriptNode<CCameraPositionSpline>(parms->fPositionSpline), parms->fEase);
}

void PushCamera(CFPushCamera* parms)
{
    CCameraManager* cameras = Cameras();
    CCamera* camera = NodeCamera(parms->fCamera);
    if (cameras && camera)
        cameras->PushCamera(camera, Transition(parms->fTransitionType), parms->fTransitionTime, parms->fEmptyStack,
                            ScriptNode<CCameraPositionSpline>(parms->fPositionSpline), parms->fEase);
}

void PopCamera(CFPopCamera* parms)
{
    if (CCameraManager* cameras = Cameras())
        cameras->PopCamera(Transition(parms->fTransitionType), parms->fTransitionTime, parms->fEase, 0);
}

void PushCameraFocus(CFPushCameraFocus* parms)
{
    CCameraManager* cameras = Cameras();
    if (cameras && parms->fNode.node)
        cameras->PushFocus(parms->fNode.node, Transition(parms->fTransitionType), parms->fTransitionTime,
                           parms->fEmptyStack, FOCUS_GAIN);
}

void PopCameraFocus(CFPopCameraFocus* parms)
{
    if (CCameraManager* cameras = Cameras())
        cameras->PopFocus(Transition(parms->fTransitionType), parms->fTransitionTime, FOCUS_GAIN);
}

void StartCameraShake(CFStartCameraShake* parms)
{
    CGameMode_World* level = CGameMode_World::Current();
    if (level && level->m_pHintCameraManager)
        level->m_pHintCameraManager->StartCameraShake(parms->fViolence, parms->fDuration,
                                                      ScriptNodePosition(fCurrentActionNode), parms->fRange);
}

void StartFollowCam(CFStartFollowCam* parms)
{
    CGameMode_World* level = CGameMode_World::Current();
    FP_CHintCamera* hint = level ? level->m_pHintCamera : nullptr;
    FP_CCameraManager* context = level ? level->m_pHintCameraManager : nullptr;
    CCameraManager* cameras = Cameras();
    if (!hint || !context || !cameras || static_cast<CFCamera*>(hint) == fCurrentCamera)
        return;
    FP_CCameraLookAtInfo* lookAt = hint->m_pLookAt;
    const uint32_t kept = lookAt ? lookAt->m_flags & LOOKAT_FLAG_BIT28 : 0u;
    if (lookAt)
        lookAt->m_flags &= ~LOOKAT_FLAG_BIT28;
    float yaw;
    if (parms->fTransitionType == 1 && parms->fYaw == -1.0f && TopCameraYaw(cameras, &yaw)) {
        context->m_forcedYaw = yaw;
        context->m_forcedYawSet = 1;
    }
    if (parms->fYaw != -1.0f) {
        context->m_forcedYaw = parms->fYaw * 0.017453292f;
        context->m_forcedYawSet = 1;
    }
    const int32_t preset = hint->m_settingsStack[0];
    if (preset != HINTCAM_DANGER && preset != HINTCAM_MEKKO && preset != HINTCAM_RIBBON)
        hint->PushCameraSettings(HINTCAM_NORMAL);
    hint->ResetCamera();
    if (lookAt)
        lookAt->m_flags |= kept;
    cameras->PushCamera(hint, Transition(parms->fTransitionType), parms->fTransitionTime, 1, nullptr, parms->fEase);
    context->m_forcedYawSet = 0;
}

void LeaveBattleCam(CFLeaveBattleCam*)
{
    CGameMode_World* level = CGameMode_World::Current();
    if (level && level->m_pHintCamera)
        level->m_pHintCamera->OutOfDanger();
}

void StartIntroCam(CFStartIntroCam* parms)
{
    CCameraManager* cameras = Cameras();
    auto* camera = dynamic_cast<CIntroCamera*>(NodeCamera(parms->fCamera));
    auto* object = ScriptNode<CSimpleAnimObject>(parms->fScene);
    if (!cameras || !camera || !object)
        return;
    camera->AssociateObject(object);
    camera->PlayAnim(parms->fAnimation, EFAnimLoopStyle(0), 0, 0.12f, 1.0f);
    cameras->PushCamera(camera, Transition(parms->fTransitionType), parms->fTransitionTime, parms->fEmptyStack,
                        nullptr, parms->fEase);
}
