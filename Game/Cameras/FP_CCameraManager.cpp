// The level's camera context: its hint boxes, the camera shake and the
// context overrides.
#include "Cameras/FP_CCameraManager.h"

#include "Cameras/FP_CHintCamera.h"
#include "Framework/Modes/CGameMode_World.h"
#include "Framework/Nodes/CTriggerBoxes.h"
#include "GameSchema/fEntityClasses.h"
#include "Props/CWorldNodeSpline.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFTransform.h"
#include "feCore/fRing.h"
#include "frRuntime/CFWorldNode.h"
#include "frRuntime/CFWorldSector.h"

namespace {

// The box's hint settings, or null for a box without a hint-camera class.
const CECHintCameraBox* HintSettings(const FP_CTriggerBoxBase* box)
{
    // The class id is tested before the static cast, since the cast itself checks nothing.
    const CFEntityClass* entityClass = box ? box->fEntityClass : nullptr;
    return entityClass && entityClass->fId == FENTITYCLASSID_HINTCAMERABOX
               ? static_cast<const CECHintCameraBox*>(entityClass)
               : nullptr;
}

bool Enabled(const CFWorldNode* node) { return node->fFlags & FWORLDNODE_ENABLED; }

bool InVisibleSector(const CFWorldNode* node) { return node->fSector && (node->fSector->fSectorFlags & FSECTOR_VISIBLE); }

}   // namespace

FP_CHintBoxEntry::FP_CHintBoxEntry(FP_CCameraManager* owner, FP_CTriggerBoxBase* box, FP_CHintBoxEntry** holder)
    : m_pBox(box), m_pOwner(owner), m_pHolder(holder)
{
    // The slot is filled here, so the holder can reach its entry before AddHintBox returns.
    if (m_pHolder)
        *m_pHolder = this;
}

FP_CHintBoxEntry::~FP_CHintBoxEntry()
{
    // The slot may name a different entry by now, so it is cleared only while it still names this
    // one.
    if (m_pHolder && *m_pHolder == this)
        *m_pHolder = nullptr;
    // Otherwise the next CheckHintBoxes would read the box through a destroyed entry.
    if (m_pOwner && m_pOwner->m_pActiveHintBox == this)
        m_pOwner->m_pActiveHintBox = nullptr;
}

FP_CCameraManager::FP_CCameraManager() : CFCameraContext("FP_CCameraManager") {}

// The list's destructor destroys the entries, which let go of their boxes.
FP_CCameraManager::~FP_CCameraManager() { m_hintBoxes.Clear(1); }

FP_CHintBoxEntry* FP_CCameraManager::AddHintBox(FP_CTriggerBoxBase* box, FP_CHintBoxEntry** holder)
{
    const CECHintCameraBox* settings = HintSettings(box);
    // Settings are checked once here; CheckHintBoxes relies on it and uses the settings of listed
    // boxes without a null test.
    if (!settings || (settings->fHintNode1.node && settings->fHintNode2.node))
        return nullptr;
    auto* entry = new ("File", 0, BALLOC_GAME) FP_CHintBoxEntry(this, box, holder);
    m_hintBoxes.AddEntry(entry, true);
    return entry;
}

void FP_CCameraManager::CheckHintBoxes(const float* point)
{
    if (m_pActiveHintBox) {
        FP_CTriggerBoxBase* box = m_pActiveHintBox->m_pBox;
        // The sector's visibility is not asked here, only on entry: an active box stays active
        // when its sector stops being visible.
        if (!Enabled(box) || !box->ContainsPointRecursive(point, true)) {
            m_pActiveHintBox = nullptr;
            if (m_pDefaultCamera)
                m_pDefaultCamera->CancelHintInfo();
        }
    }
    // Also reached when the box was left just above, so a target can pass from one box straight
    // into another within a single call.
    if (!m_pActiveHintBox) {
        CListEntry* entry = m_hintBoxes.GetFirst();
        for (int i = 0; i < m_hintBoxes.m_count; i++, entry = m_hintBoxes.GetNext(entry)) {
            auto* hint = static_cast<FP_CHintBoxEntry*>(entry);
            FP_CTriggerBoxBase* box = hint->m_pBox;
            if (!Enabled(box) || !InVisibleSector(box) || !box->ContainsPointRecursive(point, true))
                continue;
            m_pActiveHintBox = hint;
            const CECHintCameraBox* settings = HintSettings(box);
            // The cast gives null when the first node is empty or is not a CWorldNodeSpline, and
            // the hint camera then gets its elevation and speed without a spline. A box with a
            // target node is left to the code after the loop.
            if (!settings->fHintNode2.node && m_pDefaultCamera)
                m_pDefaultCamera->UseHintInfo(dynamic_cast<CWorldNodeSpline*>(settings->fHintNode1.node),
                                              EPSEHintCameraElevation(settings->fHintValue1),
                                              EPSEHintCameraSpeed(settings->fHintValue2), settings->fHintByte != 0);
            break;
        }
        if (!m_pActiveHintBox)
            return;
    }
    // Runs on each call with an active box, the one that entered it included, so a target hint
    // follows a node that moves.
    const CECHintCameraBox* settings = HintSettings(m_pActiveHintBox->m_pBox);
    CFWorldNode* target = settings->fHintNode2.node;
    if (target && target->GetSafeTransform() && m_pDefaultCamera)
        m_pDefaultCamera->UseHintTarget(target->GetSafeTransform()->fPosition,
                                        EPSEHintCameraElevation(settings->fHintValue1),
                                        EPSEHintCameraSpeed(settings->fHintValue2), true);
}

void FP_CCameraManager::SetDefaultCamera(FP_CHintCamera* camera)
{
    // The old camera has to leave the context's list before the pointer is replaced, as nothing
    // else here remembers it.
    if (m_pDefaultCamera)
        RemoveCamera(m_pDefaultCamera);
    m_pDefaultCamera = camera;
}

void FP_CCameraManager::StartCameraShake(float violence, float duration, const float* position, float range)
{
    CGameMode_World* level = CGameMode_World::Current();
    CFCameraContext* context = level ? level->fCameraContext : nullptr;
    if (!context)
        return;
    // Without an active camera there is no distance to fall off by.
    if (position && range != 0.0f && context->fActiveCamera) {
        // The distance is measured from the camera that shows the level, not from the character.
        const float d = bmVectorDistance(position, context->fActiveCamera->fTransform->fPosition);
        if (d >= range)
            return;
        // A violence of 2 with a range of 10 at a distance of 2.5 becomes 2 * (1 - 0.25) = 1.5.
        violence *= 1.0f - d / range;
    }
    // The wobble takes a time 60 times smaller than the duration given: 30 becomes 0.5.
    context->Wobble(violence, duration / 60.0f, FWOBBLE_SHAKE, 2.0f);
}

void FP_CCameraManager::fInput(float step)
{
    if (!m_viewSuspended)
        InputCameraList(step);
}

void FP_CCameraManager::InputCameraList(float step)
{
    // The active camera is left out here so that it never takes the same input twice; it gets its
    // turn last, and only with FCAMERA_UPDATEACTIVE set.
    fRingForEach(fCameras, [this, step](CFCamera* camera) {
        if ((camera->fFlags & FCAMERA_UPDATEALWAYS) && camera != fActiveCamera)
            camera->Input(step);
    });
    if (fActiveCamera && (fActiveCamera->fFlags & FCAMERA_UPDATEACTIVE))
        fActiveCamera->Input(step);
}

void FP_CCameraManager::SetActiveCamera(CFCamera* camera, EFChangeType type, float time)
{
    if (m_pDefaultCamera)
        m_pDefaultCamera->ExitFirstPerson();
    // Must come before the base call, which changes the active camera; afterwards the previous one
    // could no longer be read.
    m_pPreviousCamera = fActiveCamera;
    CFCameraContext::SetActiveCamera(camera, type, time);
    m_forcedYawSet = 0;
}

void FP_CCameraManager::SetupView()
{
    if (!m_viewSuspended)
        CFCameraContext::SetupView();
}
