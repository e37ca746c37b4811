// The cutscene and conversation cameras and the camera focus reference.
#include "Cameras/CCameraManager.h"
#include "Cameras/CWorldNodeCamera.h"
#include "Cameras/CameraBoxPose.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Player/DebugMessage.h"
#include "Framework/Props/CSimpleAnimObject.h"
#include "GameSchema/fEntityClasses.h"
#include "bActor/bActorInstance.h"
#include "bActor/bAnimation.h"
#include "feCore/CFActorResource.h"
#include "feCore/CFAnimationResource.h"
#include "feCore/CFSystem.h"

namespace {

// Drives a camera from an animated scene object. AssociateObject picks the object, PlayAnim starts
// its animation, and each Update poses the object's actor, applies the resulting pose to the
// camera and then updates the camera itself. The conversation variant finds its object in its
// entity class settings once loading reaches the last fixup pass. The focus reference is separate:
// while it exists, it changes the focus height in the camera manager's tuning.
constexpr float g_CAMERA_CUTSCENE_NEARCLIP = 15.0f;
constexpr float CAMERA_CUTSCENE_FARCLIP = 100000.0f;
constexpr uint32_t CAMERANODE_CONVERSATION = 0x80000000;
constexpr uint16_t ACTORINSTANCE_CUTSCENEPOSE = 0x2000;   // cleared while the cutscene camera poses it

}   // namespace

void CCutsceneCamera::AssociateObject(CSimpleAnimObject* object)
{
    m_pObject = object;
    // The object serves only as a source of poses, so its shown flag is cleared. Passing null
    // drops the association, and a previous object's flag is not set again.
    if (object)
        object->fFlags &= ~FWORLDNODE_SHOWN;
    if (fCamera)
        fCamera->SetClipPlanes(g_CAMERA_CUTSCENE_NEARCLIP, CAMERA_CUTSCENE_FARCLIP);
}

void CCutsceneCamera::Update(float step)
{
    if (!m_pCamera)
        return;
    m_pCamera->fFlags &= ~(FCAMERA_UPDATEACTIVE | FCAMERA_UPDATEALWAYS);
    // The frame time is global, so a forced step replaces it for the posing and the camera update,
    // and the saved value is put back at the end.
    const float frameTime = CFSystem::deltaTSeconds;
    const bool forced = m_forceStep != 0;
    if (forced) {
        step = m_forcedStep;
        CFSystem::deltaTSeconds = m_forcedStep;
    }
    if (m_pObject && m_pObject->fActorResource) {
        CFActorResource* actor = m_pObject->fActorResource;
        // The instance is fetched only after this call, so the pointer used below reflects
        // whatever the call did to it.
        actor->PreparePosition();
        if (_TBActorInstance* instance = actor->fInstance) {
            instance->flags &= ~ACTORINSTANCE_CUTSCENEPOSE;
            baPrepActorInstance(instance, 1);
            // The nodes are updated before the camera takes its pose; the other way round it would
            // use the pose from before this update.
            baUpdateNodes(instance, 0.0f, nullptr, nullptr);
            ApplyCameraBoxPose(m_pCamera, m_pObject, m_turnAround != 0);
        } else {
            // Nothing to pose from this frame: the camera keeps its last pose.
            FatalError("Cutscene Camera \"%s\" has no mesh - check that it is being deployed (for a start, make sure "
                       "that the \"Don't Need Visible Mesh\" option is NOT ticked)",
                       m_pObject->fName);
        }
    }
    m_pCamera->Update(step);
    if (forced) {
        CFSystem::deltaTSeconds = frameTime;
        // A forced step lasts for one update. Without a camera the early return leaves it pending.
        m_forceStep = 0;
    }
}

int CCutsceneCamera::PlayAnim(unsigned int animation, EFAnimLoopStyle loop, unsigned int flags, float blend,
                              float speed)
{
    if (!m_pObject)
        return 0;
    m_pObject->Reset();
    return m_pObject->PlayAnim(0.0f, animation, loop, flags, blend, speed);
}

int CCutsceneCamera::IsAnimPlaying(unsigned int animation)
{
    // The cast gives null for a missing resource as well as for one of another type, so 0 means
    // either not playing or nothing that could play.
    auto* actor = m_pObject ? dynamic_cast<CFBaseAnimActorResource*>(m_pObject->fActorResource) : nullptr;
    return actor ? actor->IsAnimPlaying(animation) : 0;
}

CConversationCamera::CConversationCamera() { fFlags |= CAMERANODE_CONVERSATION; }

void CConversationCamera::PostLoadFixup(CFMode_World* world, int pass)
{
    CCutsceneCamera::PostLoadFixup(world, pass);
    // The base class runs on every pass, the rest only on the last.
    if (pass != fLastFixupPassNumber)
        return;
    // The id is compared before the cast because the static cast checks nothing; a class that
    // merely derives from this one is not accepted.
    const auto* settings = fEntityClass && fEntityClass->fId == FENTITYCLASSID_CONVERSATIONCAMERA
                               ? static_cast<const CECConversationCamera*>(fEntityClass)
                               : nullptr;
    if (auto* object = settings ? dynamic_cast<CSimpleAnimObject*>(settings->fSceneObject.node) : nullptr)
        AssociateObject(object);
    // The node is disabled whether or not an object was found.
    EnableNode(0);
}

CCameraFocusRef::CCameraFocusRef()
{
    if (CMode_Game* game = CMode_Game::Get(); game && game->m_pCameraManager)
        game->m_pCameraManager->m_tuning.m_focusHeight = 0.0f;
}

CCameraFocusRef::~CCameraFocusRef()
{
    // The destructor writes the default of 1, which is 100 units in use, rather than the height
    // found at construction.
    if (CMode_Game* game = CMode_Game::Get(); game && game->m_pCameraManager)
        game->m_pCameraManager->m_tuning.m_focusHeight = 1.0f;
}

void CCameraFocusRef::PostLoadFixup(CFMode_World* world, int pass) { CFWorldNodeAdvanced::PostLoadFixup(world, pass); }
