// The light cutscene: a camera object and up to three scene objects play
// numbered animations in place ("name1", "name2", ...) while the cutscene
// camera follows the camera object; the scene ends when the camera object
// has no next animation, and the controller's action list then runs to
// completion. No speech, subtitles, fades or members.
#include <cstdio>

#include "Cameras/CCameraManager.h"
#include "Cameras/CWorldNodeCamera.h"
#include "Dialogue/CCutsceneManager.h"
#include "Framework/Managers/CCharacterManager.h"
#include "Framework/Modes/CGameMode_World.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Player/DebugMessage.h"
#include "Framework/Props/CPropCharacter.h"
#include "Framework/Props/CSimpleAnimObject.h"
#include "Framework/Util/UtilDraw.h"
#include "GameSchema/fEntityClasses.h"
#include "bKernel/bString.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFActionListEntry.h"

namespace {

// Chains numbered animations on a camera object and its companions, with a counter for each
// telling which number comes next. StartLite checks its needs, stores the controller, starts the
// first animations, then pushes the camera and puts the level's character into a cutscene.
// UpdateLite moves each object on when its animation stops, and undoes the camera and the cutscene
// when the camera object runs out. A non-null m_pLiteController marks a scene as running, and
// LiteName gives both methods their animation CRCs.
constexpr float kLitePushGain = 0.6f;
constexpr float kClearBlend = 0.3f;
constexpr int8_t kInstanceByte = 2;
constexpr int kLiteObjects = 3;
constexpr size_t kNameSize = 80;

// The animation name: the base followed by n, or the bare base for n = 0.
unsigned int LiteName(const CECCutsceneLiteController* controller, int n)
{
    // The base is cut at 63 characters, which with ten digits and the terminator still fits the
    // buffer. Numbers are not padded: base "door" with n = 2 gives "door2".
    char name[kNameSize];
    if (n > 0)
        std::snprintf(name, sizeof name, "%.63s%d", controller->fControllerName, n);
    else
        std::snprintf(name, sizeof name, "%.63s", controller->fControllerName);
    return bkStringCRC(name, 0);
}

bool IsPropBody(CFEntityClass* ec)
{
    // Accepts the class itself or one derived from it; ec must not be null.
    return ec->fId == FENTITYCLASSID_PROPBODYBASE || ec->HasParentClass(FENTITYCLASSID_PROPBODYBASE);
}

bool IsSimpleAnim(CFEntityClass* ec)
{
    return ec->fId == FENTITYCLASSID_SIMPLEANIMOBJECT || ec->HasParentClass(FENTITYCLASSID_SIMPLEANIMOBJECT);
}

// Reset, then the animation once; the queue's answer.
int PlaySimple(CSimpleAnimObject* object, unsigned int crc)
{
    object->Reset();
    return object->PlayAnim(0.0f, crc, EFAnimLoopStyle(0), 0, 0.0f, 1.0f);
}

// Unlike PlaySimple it does not reset the object first. As there, callers take 0 to mean that the
// animation did not start.
int PlayProp(CPropObjectBase* prop, unsigned int crc)
{
    return prop->PlayAnim(crc, EFAnimLoopStyle(0), 0, 0.0f, 1.0f, 0.0f);
}

// Shown, enabled, drawn as a cutscene member is, and posed once with what hangs on it.
void Present(CFWorldNode* node)
{
    node->EnableNode(1);
    node->ShowNode(1);
    if (auto* prop = dynamic_cast<CFWorldNodeProp*>(node)) {
        prop->fVisibilityResult = kInstanceByte;
        // The qualified call runs the base class's Update even if the object's own class overrides
        // it. Attached nodes follow afterwards because they depend on the pose it leaves.
        prop->CFWorldNodeProp::Update();
        UtilUpdateAttachedNodes(prop);
    }
}

CPropCharacter* LevelCharacter()
{
    CMode_Game* game = CMode_Game::Get();
    CGameMode_World* level = game ? game->m_pLevelWorld : nullptr;
    CCharacterManager* characters = level ? level->m_pCharacterManager : nullptr;
    return characters ? characters->m_pCurrentCharacter : nullptr;
}

CCameraManager* Cameras()
{
    CMode_Game* game = CMode_Game::Get();
    return game ? game->m_pCameraManager : nullptr;
}

CFWorldNode* LiteObject(const CECCutsceneLiteController* controller, int place)
{
    const TFNodeReference* objects[kLiteObjects] = {&controller->fNode1, &controller->fNode2, &controller->fNode3};
    return objects[place]->node;
}

}   // namespace

void CCutsceneManager::StartLite(CECCutsceneLiteController* controller)
{
    if (!controller)
        return;
    // Has to run before m_pCutsceneCamera is tested below.
    FindCutsceneCamera();
    auto* cameraObject = dynamic_cast<CSimpleAnimObject*>(controller->fNode4.node);
    // Without a camera to follow a camera object there is no scene.
    if (!m_pCutsceneCamera || !cameraObject)
        return;
    // Nothing is stored until both checks have passed, so a refused start leaves no half-begun
    // scene for UpdateLite.
    m_liteCameraCounter = 0;
    m_pLiteController = controller;
    m_pLiteCameraObject = cameraObject;
    m_pCutsceneCamera->AssociateObject(cameraObject);
    if (cameraObject->fTransform) {
        bmVectorCopy(m_pCutsceneCamera->m_placedPosition, cameraObject->fTransform->fPosition);
        bmQuatCopy(m_pCutsceneCamera->m_placedOrientation, cameraObject->fTransform->fOrientation);
    }
    // The bare name is a fallback for the first animation only. The counter stays 0 either way, so
    // the next one asked for is number 2.
    if (!PlaySimple(cameraObject, LiteName(controller, 1)))
        PlaySimple(cameraObject, LiteName(controller, 0));
    cameraObject->EnableNode(1);
    cameraObject->ShowNode(1);
    cameraObject->fVisibilityResult = kInstanceByte;
    cameraObject->CFWorldNodeProp::Update();
    for (int place = 0; place < kLiteObjects; place++) {
        m_liteCounters[place] = 0;
        CFWorldNode* object = LiteObject(controller, place);
        if (!object)
            continue;
        CFEntityClass* ec = object->fEntityClass;
        auto* prop = dynamic_cast<CPropObjectBase*>(object);
        auto* simple = dynamic_cast<CSimpleAnimObject*>(object);
        if (!ec) {
            FatalError("Object \"%s\" in cutscene lite has no entity class - must derive from either "
                       "SimpleAnimObject or ObjectBase",
                       object->fName);
        } else if (IsPropBody(ec) && prop) {
            // The default animation is cleared first because UpdateLite waits for IsAnimPlaying to
            // turn false before playing the next number.
            prop->ClearDefaultAnim(1, kClearBlend);
            if (!PlayProp(prop, LiteName(controller, 1)))
                PlayProp(prop, LiteName(controller, 0));
        } else if (IsSimpleAnim(ec) && simple) {
            simple->ClearDefaultAnim(1, kClearBlend);
            if (!PlaySimple(simple, LiteName(controller, 1)))
                PlaySimple(simple, LiteName(controller, 0));
        } else {
            // Shown unanimated.
            FatalError("Object \"%s\" in cutscene lite has invalid entity class - must derive from either "
                       "SimpleAnimObject or ObjectBase",
                       object->fName);
        }
        // Comes after the animation has been started, so the single update inside poses the object
        // in it.
        Present(object);
    }
    CCameraManager* cameras = Cameras();
    if (cameras && m_pCutsceneCamera->m_pCamera)
        cameras->PushCamera(m_pCutsceneCamera->m_pCamera, CAMERATRANSITION_CUT, 0.0f, 0, nullptr, kLitePushGain);
    // No record is passed here, and UpdateLite likewise passes null to ExitCutScene.
    if (CPropCharacter* character = LevelCharacter())
        character->EnterCutScene(nullptr, nullptr, 1);
}

void CCutsceneManager::UpdateLite(float dt)
{
    CECCutsceneLiteController* controller = m_pLiteController;
    auto* cameraObject = dynamic_cast<CSimpleAnimObject*>(m_pLiteCameraObject);
    if (!controller)
        return;
    if (m_pCutsceneCamera)
        m_pCutsceneCamera->Update(dt);
    if (!cameraObject || !cameraObject->IsAnimPlaying()) {
        // After the first animation the counter goes from 0 to 1 and number 2 is requested. There
        // is no fallback to the bare name here: it could start again each time and the scene would
        // never end.
        m_liteCameraCounter++;
        if (!cameraObject || !PlaySimple(cameraObject, LiteName(controller, m_liteCameraCounter + 1))) {
            // Balances the push made in StartLite.
            if (CCameraManager* cameras = Cameras())
                cameras->PopCamera(CAMERATRANSITION_CUT, 0.0f, kLitePushGain, 0);
            if (CPropCharacter* character = LevelCharacter())
                character->ExitCutScene(nullptr);
            // The members are cleared before the actions run, and the local controller is used
            // from here on. An action that starts another light scene would otherwise have its new
            // state wiped.
            m_pLiteController = nullptr;
            m_pLiteCameraObject = nullptr;
            if (controller->fActions)
                frExecCompleteActionList(controller->fActions);
            return;
        }
    }
    for (int place = 0; place < kLiteObjects; place++) {
        CFWorldNode* object = LiteObject(controller, place);
        if (!object || !object->fEntityClass)
            continue;
        // Worked out before the counter goes up: at 0, with number 1 just finished, this is number
        // 2.
        const unsigned int next = LiteName(controller, m_liteCounters[place] + 2);
        if (auto* prop = dynamic_cast<CPropObjectBase*>(object); prop && IsPropBody(object->fEntityClass)) {
            if (!prop->IsAnimPlaying()) {
                m_liteCounters[place]++;
                // The result is not checked: an object that has run out of animations does not end
                // the scene, since the camera object alone decides that.
                PlayProp(prop, next);
            }
        } else if (auto* simple = dynamic_cast<CSimpleAnimObject*>(object)) {
            if (!simple->IsAnimPlaying()) {
                m_liteCounters[place]++;
                PlaySimple(simple, next);
            }
        }
    }
}
