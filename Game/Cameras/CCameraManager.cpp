// The camera manager: camera list, camera and focus stacks, activation and
// the world's room, the look-at target.
#include "Cameras/CCameraManager.h"

#include "Cameras/CFixedCamera.h"
#include "Cameras/CFollowCamera.h"
#include "Cameras/CSplineCamera.h"
#include "Cameras/FP_CCameraLookAtInfo.h"
#include "Cameras/FP_CHintCamera.h"
#include "Framework/Modes/CGameMode_World.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Overlays/COverlay.h"
#include "Framework/Util/UtilQueries.h"
#include "GameSchema/fEntityClasses.h"
#include "bMaths/bMathsMatrix.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFCameraContext.h"
#include "feCore/CFModeStack.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldNode.h"
#include "frRuntime/CFWorldNodeRoom.h"

namespace {

// The step of the context update that follows a switch: too short to move anything.
constexpr float CAMERAMANAGER_SETTLE_STEP = 0.00001f;
constexpr float CAMERA_PUSH_GAIN = 0.6f;

// The context's view settles on the new top at once.
void SettleContext(CFCameraContext* context)
{
    if (!context)
        return;
    context->fUpdate(CAMERAMANAGER_SETTLE_STEP);
    context->SetupView();
}

// A fixed camera whose designer data leaves it not tracking the focus.
bool IsUntrackedFixedCamera(const CCamera* camera)
{
    // A camera without fixed-camera data gives false here and counts as tracking the focus.
    const CECFixedCamera* settings = FixedCameraClass(camera->m_pNode);
    return settings && settings->fTrackFocus == 0;
}

// Where the node is: its transform's position, the origin without one.
const float* NodePosition(const CFWorldNode* node)
{
    static const float origin[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    return node->fTransform ? node->fTransform->fPosition : origin;
}

}   // namespace

void CCameraFocus::Init()
{
    m_pTransform = nullptr;
    m_pNode = nullptr;
    bmVectorZero(m_offset);
}

// The offset is in the transform's own space: the focus height is added to its y before the
// rotation, so the raised point leans with the node. With no offset, a height of 1.5 and an
// upright transform at (10, 0, 20), the result is (10, 150, 20). Without a transform the offset
// itself is the point, and no height is added.
void CCameraFocus::GetPosition(float* out) const
{
    bmVectorCopy(out, m_offset);
    if (m_pTransform) {
        float raised[4], m[4][4];
        bmVectorCopy(raised, m_offset);
        raised[1] += CCameraTuning::Get().m_focusHeight * 100.0f;
        bmQuatToMatrix(m, m_pTransform->fOrientation);
        bmMatMultiply33Vector2(out, m, raised);
        bmVectorAdd(out, m_pTransform->fPosition);
    }
    // Set last, so that the result is a point with w of 1 whatever the steps above left there.
    out[3] = 1.0f;
}

uint32_t CCameraFocus::GetPlayableCharacterType() const
{
    CFEntityClass* entityClass = m_pNode ? m_pNode->fEntityClass : nullptr;
    // The parent-class test must come before the cast below, which is unchecked. An answer of 0
    // covers no node, no class and a class that is not a playable character.
    if (!entityClass || !entityClass->HasParentClass(FENTITYCLASSID_PLAYABLECHARACTER))
        return 0;
    return static_cast<CECPlayableCharacter*>(entityClass)->fPlayableCharacterType;
}

CCameraManager::CCameraManager() : CManagerBase(MANAGERTYPE_CAMERA)
{
    m_pCameraContext = static_cast<CFCameraContext*>(feCreateClass("CFCameraContext"));
    m_cameraStack.SetCapacity(CAMERAMANAGER_CAMERASTACK);
    m_focusStack.SetCapacity(CAMERAMANAGER_FOCUSSTACK);
    m_pLookAtTransform = new ("File", 0, BALLOC_GAME) CFMovingTransform(0x40000000);
    m_pLookAt = new ("File", 0, BALLOC_GAME) FP_CCameraLookAtInfo(m_pLookAtTransform);
    m_pLookAt->m_flags = (m_pLookAt->m_flags & ~LOOKAT_LOOKAHEAD) | LOOKAT_ALTITUDELOWERING | LOOKAT_ADDOFFSET;
    m_pLookAt->m_localPoint.m_value[1] = m_pLookAt->m_localPoint.m_target[1] = 0.0f;
    m_pLookAt->m_movementRadius = 3.0f;
    // The shared tuning pointer now leads into this object, so it must not outlive the manager;
    // the destructor clears it.
    CCameraTuning::s_pActive = &m_tuning;
}

CCameraManager::~CCameraManager()
{
    // Cleared only while it is still this manager's own, so the tuning of a manager made since
    // then stays active.
    if (CCameraTuning::s_pActive == &m_tuning)
        CCameraTuning::s_pActive = nullptr;
    // The root mode goes before the worlds beneath it when the stack is
    // flushed: a world still looking through the context lets go of it here.
    if (feModeStack)
        for (int i = 0; i < feModeStack->fModeCount; i++)
            if (feModeStack->fModes[i]->fCameraContext == m_pCameraContext)
                feModeStack->fModes[i]->SetCameraContext(nullptr);
    delete m_pCameraContext;
    delete m_pLookAt;
    // Released after the look-at info, which was built on this transform.
    m_pLookAtTransform->Release();
}

void CCameraManager::Initialise()
{
    // A second call keeps the existing default camera and only sets the look-at values below
    // again.
    if (!m_pDefaultCamera) {
        m_pDefaultCamera = new ("File", 0, BALLOC_GAME) CFollowCamera;
        AddCamera(m_pDefaultCamera);
    }
    m_pLookAt->m_altitude.m_target = m_pLookAtTransform->fPosition[1];
    // The look-at info gets pointers here, not copies, so what they lead to must live as long as
    // it is updated.
    m_pLookAt->m_pOrientation = m_pLookAtTransform->fOrientation;
    m_pLookAt->m_pOffsetA = m_lookAtOffsetA;
    m_pLookAt->m_pOffsetB = m_lookAtOffsetB;
}

void CCameraManager::Shutdown()
{
    if (!m_pDefaultCamera)
        return;
    // Taken out of the stack, context and list before the release, so that none of them is left
    // with a camera that may be gone.
    RemoveCamera(m_pDefaultCamera);
    m_pDefaultCamera->Release();
    m_pDefaultCamera = nullptr;
}

void CCameraManager::Reset()
{
    // Both stacks hold bare pointers to cameras and nodes of the level, so they are emptied along
    // with the list.
    m_cameraStack.Clear();
    m_focusStack.Clear();
    // The cameras go with their level, and the room the list grew to with them.
    m_cameraList.Release();
}

void CCameraManager::Update()
{
    // The cameras run on unscaled time, as the overlay layer does.
    m_pLookAt->Update(OverlayFrameTime());
}

void CCameraManager::LoadNode(char**)
{
    CGameMode_World* world = CGameMode_World::Current();
    CCamera* hint = world ? world->m_pHintCamera : nullptr;
    // A level without a hint camera keeps the camera it shows.
    if (!hint)
        return;
    PushCamera(hint, CAMERATRANSITION_CUT, 0.0f, 1, nullptr, CAMERA_PUSH_GAIN);
    // PushCamera returns early when the hint camera is already on top, so the reset and activation
    // are done here for that case too. The reset comes first because the activation works out the
    // room from the camera's position.
    hint->ResetCamera();
    ActivateCamera(hint);
}

int CCameraManager::SaveNode(char**) { return 1; }

void CCameraManager::AddCamera(CCamera* camera)
{
    if (m_pCameraContext)
        m_pCameraContext->AddCamera(camera);
    if (m_cameraList.Find(camera) < 0)
        m_cameraList.Append(camera);
}

void CCameraManager::RemoveCamera(CCamera* camera)
{
    // The whole stack goes, not just this camera's entry, so no stale pointer can remain;
    // TopCamera is null until the next push.
    m_cameraStack.Clear();
    if (m_pCameraContext)
        m_pCameraContext->RemoveCamera(camera);
    m_cameraList.RemoveAt(m_cameraList.Find(camera));
}

CCamera* CCameraManager::FindCameraByCRC(unsigned int crc)
{
    // The first match in list order wins. A camera constructed without a node has a name CRC of 0,
    // so a search for 0 can find one.
    for (int i = 0; i < m_cameraList.m_count; i++)
        if (m_cameraList[i]->m_nameCRC == crc)
            return m_cameraList[i];
    return nullptr;
}

CCamera* CCameraManager::TopCamera()
{
    CCamera** top = m_cameraStack.Top();
    return top ? *top : nullptr;
}

void CCameraManager::PushCamera(CCamera* camera, EPSECameraTransitionType type, float time, int clearStack,
                                CCameraPositionSpline* spline, float gain)
{
    // Read before the stack may be cleared, because the blend at the end starts from this camera.
    // On an empty stack it is null and TransitionFromCamera does nothing, so the new camera shows
    // directly.
    CCamera* previous = TopCamera();
    // Pushing the camera already on top changes nothing: the stack is not cleared and a given
    // spline is not taken over.
    if (!camera || camera == previous)
        return;
    if (clearStack)
        m_cameraStack.Clear();
    if (m_cameraStack.Push(camera)) {
        CCamera* top = TopCamera();
        // The kind is tested because the cast is unchecked; for other kinds the spline is ignored.
        if (spline && top->m_kind == CAMERAKIND_SPLINE)
            static_cast<CSplineCamera*>(top)->m_pForcedPositionSpline = spline;
        // Only a cut resets a plain camera; with another transition type it goes on from the state
        // it has.
        if (type == CAMERATRANSITION_CUT && top->m_kind == CAMERAKIND_PLAIN)
            top->ResetCamera();
        if (top->m_kind == CAMERAKIND_FIXED)
            top->Activate();   // a fixed camera reads its placement again
        ActivateCamera(top);
    }
    // A camera the full stack refused still starts its blend.
    camera->TransitionFromCamera(previous, type, time, gain);
    // Runs after the blend has started, so the context takes up the blended view in place of the
    // one ActivateCamera set up.
    SettleContext(m_pCameraContext);
}

// Returns the camera that was on top, not the last one removed, and blends from it. With A, B and
// C stacked and one extra pop, C and B go, A becomes active, the blend runs from C to A and C is
// returned. Null means the stack was already empty.
CCamera* CCameraManager::PopCamera(EPSECameraTransitionType type, float time, float gain, int extraPops)
{
    CCamera* popped = TopCamera();
    if (!m_cameraStack.Pop())
        return nullptr;
    // Stops early when the stack runs out, so a count larger than the depth simply empties it.
    for (int i = 0; i < extraPops && m_cameraStack.Pop(); i++) {
    }
    CCamera* top = TopCamera();
    if (!top)
        return popped;   // the context keeps showing it
    if (type == CAMERATRANSITION_CUT && top->m_kind == CAMERAKIND_PLAIN)
        top->ResetCamera();
    ActivateCamera(top);
    top->TransitionFromCamera(popped, type, time, gain);
    SettleContext(m_pCameraContext);
    return popped;
}

void CCameraManager::ActivateCamera(CCamera* camera)
{
    // The world's room follows the camera through the focus node: a node at (100, 0, 0) and a
    // camera at (100, 200, -500) give the offset (0, 200, -500) for the search. With no focus
    // node, or with a fixed camera that does not track, the room stays as it was. The camera must
    // not be null.
    CCameraFocus* focus = m_focusStack.Top();
    if (focus && focus->m_pNode && !IsUntrackedFixedCamera(camera)) {
        float offset[4];
        bmVectorSub(offset, camera->fTransform->fPosition, NodePosition(focus->m_pNode));
        SetCurrentRoomAndSectorFromNode(focus->m_pNode, offset);
        // The jump is not a walk through portals.
        if (CGameMode_World* world = CGameMode_World::Current())
            bmVectorCopy(world->fLastCameraPosition, camera->fTransform->fPosition);
    }
    if (!m_pCameraContext)
        return;
    // Comes after the room change, so the view is set up with the world's room already updated.
    m_pCameraContext->SetActiveCamera(camera, FCHANGE_NONE, 1.0f);
    m_pCameraContext->SetupView();
}

void CCameraManager::PushFocus(CFWorldNode* node, EPSECameraTransitionType type, float time, int clearStack,
                               float gain)
{
    CCameraFocus entry;
    entry.Init();
    // A null node is allowed: its entry has no transform, so GetPosition answers with the zero
    // offset, the world origin.
    entry.m_pTransform = node ? node->fTransform : nullptr;
    entry.m_pNode = node;
    CCameraFocus* top = m_focusStack.Top();
    // The same node again leaves the stack and any blend alone, even when a clear was asked for.
    if (top && top->m_pNode == node)
        return;
    if (clearStack)
        m_focusStack.Clear();
    // The camera stays the same through a change of focus, so the blend below runs from its own
    // present view.
    CCamera* camera = TopCamera();
    // The room is looked up only when the stack took the entry and there is a node. Without a
    // camera the zero offset searches at the node itself.
    if (m_focusStack.Push(entry) && node) {
        float offset[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        if (camera)
            bmVectorSub(offset, camera->fTransform->fPosition, NodePosition(node));
        SetCurrentRoomAndSectorFromNode(node, offset);
    }
    // A camera already blending keeps its blend.
    if (camera && !(camera->m_pTransition && camera->m_pTransition->IsActive()))
        camera->TransitionFromCamera(camera, type, time, gain);
}

void CCameraManager::PopFocus(EPSECameraTransitionType type, float time, float gain)
{
    // The last focus is never popped here, so the camera keeps something to follow; with two
    // entries, one pop works and the next does nothing.
    if (m_focusStack.m_count <= 1)
        return;
    m_focusStack.Pop();
    // Unlike PushFocus, this starts a new blend even while another is running, and it leaves the
    // world's room unchanged.
    if (CCamera* camera = TopCamera())
        camera->TransitionFromCamera(camera, type, time, gain);
}

void CCameraManager::SetCurrentRoomAndSectorFromNode(CFWorldNode* node, const float* offset)
{
    CGameMode_World* world = CGameMode_World::Current();
    if (!world || !node)
        return;
    CFWorldNodeRoom* room = nullptr;
    FindRoomFromNodeAndOffset(node, offset, &room);
    // When the search finds no room, the world keeps its present room and sector.
    if (!room)
        return;
    world->SetCurrentRoom(room);
    // The sector is taken from the room just set, so the two agree.
    world->SetCurrentSector(room->fSector);
}

CCameraFocus* TopCameraFocus()
{
    CMode_Game* game = CMode_Game::Get();
    // The result points at the stack's own entry, so use it at once and do not keep it across a
    // push, pop or clear.
    return game && game->m_pCameraManager ? game->m_pCameraManager->m_focusStack.Top() : nullptr;
}

bool TopCameraFocusPoint(float* out)
{
    CCameraFocus* focus = TopCameraFocus();
    // On false the output is left unwritten, so the caller must test the answer before using the
    // point.
    if (!focus)
        return false;
    focus->GetPosition(out);
    return true;
}
