/*
 * Tests points against trigger boxes in the box's local space, and builds prompt and hint-camera
 * boxes on trigger boxes. A prompt box takes its condition and text key at fix-up; each Update
 * then looks up the text and, with the current character inside, shows it and records the box on
 * that character. ExecuteCondition later evaluates the condition, which is otherwise kept
 * disabled. The hint-camera box joins its manager at the last fix-up pass and destroys its entry
 * when it goes.
 */
#include "Framework/Nodes/CTriggerBoxes.h"

#include <cmath>

#include "Cameras/FP_CCameraManager.h"
#include "Characters/CPropPlayableCharacter.h"
#include "FrontEnd/CComponent_Hud.h"
#include "Framework/Managers/CCharacterManager.h"
#include "Framework/Modes/CGameMode_World.h"
#include "Framework/Modes/CMode_Game.h"
#include "GameSchema/fEntityClasses.h"
#include "bMaths/bMathsMatrix.h"
#include "feCore/CFResource.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldNodeCondition.h"

namespace {

CComponent_Hud* TriggerHud() { return CMode_Game::m_pModeGame ? CMode_Game::m_pModeGame->m_pHud : nullptr; }

// Whether the point, in world space, lies strictly inside the box; its local point into `local` when given.
bool BoxContains(CFWorldNodeTriggerBox* box, const float* point, float* local)
{
    // Taking the point through the inverse matrix lets a turned or scaled box be tested with plain
    // per-axis comparisons.
    float inverse[4][4];
    float at[4];
    box->GetSafeTransform()->GetInverseMatrix(inverse);
    bmMatMultiplyVector2(at, inverse, point);
    // Written before the range test, so the caller gets the local point even when the answer is
    // false.
    if (local)
        for (int i = 0; i < 4; i++)
            local[i] = at[i];
    // The negated form also rejects a NaN coordinate, for which every comparison is false.
    for (int axis = 0; axis < 3; axis++)
        if (!(box->boxMin[axis] < at[axis] && at[axis] < box->boxMax[axis]))
            return false;
    return true;
}

// The raise adds up, because children are always called with it on. A point at height 10 passed
// with raise false is tested at 10 here, 11 in the children and 12 in their children; with raise
// true it is 11, 12 and 13.
bool BoxContainsRecursive(CFWorldNodeTriggerBox* box, const float* point, bool raise)
{
    float copy[4] = {point[0], point[1], point[2], point[3]};
    if (raise) {
        copy[1] += 1.0f;
        copy[3] = 1.0f;
    }
    // A box without a transform is not tested itself, but its children still are.
    if (box->GetSafeTransform() && BoxContains(box, copy, nullptr))
        return true;
    CFWorldNode* const first = box->fFirstChild;
    for (CFWorldNode* child = first; child; child = child->fNextSibling) {
        // Only trigger boxes are followed, so a box below a child of another kind is not reached.
        if (child->fType == FWORLDNODETYPE_TRIGGER && child->fSubType == FWORLDNODESUBTYPE_TRIGGERBOX &&
            BoxContainsRecursive(static_cast<CFWorldNodeTriggerBox*>(child), copy, true))
            return true;
        // Siblings may form a ring or end in null; without this test a ring would be walked for
        // ever.
        if (child->fNextSibling == first)
            break;
    }
    return false;
}

// The prompt class of the box's class, or null for a class of another kind or none.
const CECPromptAndActionTrigger* PromptClass(CFEntityClass* entityClass)
{
    if (entityClass && entityClass->HasClass(FENTITYCLASSID_PROMPTANDACTIONTRIGGER))
        return static_cast<const CECPromptAndActionTrigger*>(entityClass);
    return nullptr;
}

// Copies the text into the buffer as 8-bit characters, cut to fit with its terminator.
void CopyNarrowed(char* buffer, int size, const char16_t* text)
{
    // A null text gives an empty string, and a size of 128 keeps at most 127 characters. The size
    // must be at least 1, since the terminator is always written. Only the low byte of each
    // character is kept, so 0x0141 becomes 0x41.
    int i = 0;
    for (; text && text[i] && i < size - 1; i++)
        buffer[i] = char(uint8_t(text[i]));
    buffer[i] = 0;
}

}   // namespace

void CPromptAndTriggerBox::PostLoadFixup(CFMode_World* world, int pass)
{
    CFWorldNodeTriggerBox::PostLoadFixup(world, pass);
    fFlags |= FWORLDNODE_ENABLED | FWORLDNODE_SHOWN;
    SetPollingFlags(0xBC000000, 0xBC000000);
    if (pass == 0)
        return;
    const CECPromptAndActionTrigger* prompt = PromptClass(fEntityClass);
    m_pCondition = prompt ? prompt->fConditionNode.node : nullptr;
    m_promptKey = prompt ? prompt->fPromptKey : 0;
    if (m_pCondition)
        m_pCondition->fFlags &= ~FWORLDNODE_ENABLED;
    for (uint8_t& channel : m_colour)
        channel = 255;
}

void CPromptAndTriggerBox::Update()
{
    CFWorldNodeTriggerBox::Update();
    auto* const character = dynamic_cast<CPropPlayableCharacter*>(CCharacterManager::CurrentCharacter());
    if (!character)
        return;
    // The class's clients are registered after the fix-up passes: the table is taken here.
    const CECPromptAndActionTrigger* prompt = PromptClass(fEntityClass);
    m_pStringTable = prompt ? dynamic_cast<CFStringTableResource*>(prompt->fStringTable.client) : nullptr;
    // Refreshed even while the character is outside; without a table the text becomes empty.
    CopyNarrowed(m_promptText, kPromptTextSize, m_pStringTable ? m_pStringTable->FindStringByCRC(m_promptKey, 0) : nullptr);
    if (!fTransform || !BoxContains(this, character->m_lastPosition, nullptr))
        return;
    if (CComponent_Hud* hud = TriggerHud())
        hud->DisplaySubtitleText(m_pStringTable, m_promptKey,
                                 TFColour{m_colour[0], m_colour[1], m_colour[2], m_colour[3]}, 0.25f, 0, 0.0f, 1.0f,
                                 1.0f);
    // Set even when there is no HUD to show the text.
    character->m_pPromptBox = this;
    character->m_promptPending = 1;
}

void CPromptAndTriggerBox::ExecuteCondition()
{
    // The cast gives null for a missing condition or a node of another kind; the subtitle is
    // hidden all the same.
    if (auto* condition = dynamic_cast<CFWorldNodeCondition*>(m_pCondition)) {
        condition->fFlags |= FWORLDNODE_ENABLED;
        condition->Eval();
        condition->fFlags &= ~FWORLDNODE_ENABLED;
    }
    if (CComponent_Hud* hud = TriggerHud())
        hud->HideItem(HUDITEM_SUBTITLE);
}

void FP_CTriggerBoxBase::PostLoadFixup(CFMode_World* world, int pass)
{
    CFWorldNodeTriggerBox::PostLoadFixup(world, pass);
    // The radius is the distance from the local origin to the scaled maximum corner: (3, 4, 12) at
    // scale 1 gives 9 + 16 + 144 = 169, so 13. boxMin takes no part.
    const float* scale = fTransform ? fTransform->fScale : nullptr;
    float squared = 0.0f;
    for (int axis = 0; axis < 3; axis++) {
        const float v = boxMax[axis] * (scale ? scale[axis] : 1.0f);
        squared += v * v;
    }
    m_boundingRadius = std::sqrt(squared);
}

void FP_CTriggerBoxBase::AfterParsed() {}

void FP_CTriggerBoxBase::PlayerInBox(FP_CPropPlayer*) {}

int FP_CTriggerBoxBase::SaveNode(char**) { return 0; }

void FP_CTriggerBoxBase::LoadNode(char**) {}

bool FP_CTriggerBoxBase::ContainsPoint(const float* point, float* local)
{
    // Without a transform the answer is false and `local` stays unwritten.
    return fTransform && BoxContains(this, point, local);
}

bool FP_CTriggerBoxBase::ContainsPointRecursive(const float* point, bool raise)
{
    return BoxContainsRecursive(this, point, raise);
}

CHintCameraBox::~CHintCameraBox()
{
    if (m_pHintEntry)
        m_pHintEntry->Destroy();
}

void CHintCameraBox::PostLoadFixup(CFMode_World* world, int pass)
{
    FP_CTriggerBoxBase::PostLoadFixup(world, pass);
    auto* level = dynamic_cast<CGameMode_World*>(world);
    if (pass == fLastFixupPassNumber && !m_pHintEntry && level && level->m_pHintCameraManager)
        level->m_pHintCameraManager->AddHintBox(this, &m_pHintEntry);
}
