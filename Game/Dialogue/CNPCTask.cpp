/*
 * Gives a character's task its data and its stored progress. The settings are read from the entity
 * class through one checked cast, so an object of another class behaves like a task with no
 * conversations, ids or nodes. Loading first puts the task's nodes out of play; the owning
 * CPropNPC later enables the task node when the task becomes current. Completion is stored here
 * and passed to that owner, which does the talking and the briefing changes. Checkpoints keep the
 * completed flag and the task node's enabled state.
 */
#include "Dialogue/CPropNPC.h"

#include "FrontEnd/CComponent_Zovudezorez.h"
#include "Framework/Managers/CCharacterManager.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Util/UtilDraw.h"
#include "Framework/Util/UtilStream.h"
#include "GameSchema/fEntityClasses.h"
#include "GameSchema/fFirstSettings.h"
#include "Props/PlatformRecordReader.h"
#include "bKernel/bDebug.h"
#include "bKernel/heap/bHeap.h"
#include "frRuntime/CFWorldNodeTrigger.h"

namespace {

// Hidden and disabled; the first setting its class adds to the prop body (a collectible's "active at start")
// cleared in a class of its own, so that the other nodes sharing its class keep theirs.
void HoldBack(CFWorldNode* node)
{
    if (!node)
        return;
    node->ShowNode(0);
    node->EnableNode(0);
    // A class that does not descend from the prop body has no such setting, so it is left shared.
    if (node->fEntityClass && node->fEntityClass->HasParentClass(FENTITYCLASSID_PROPBODYBASE))
        fClearFirstSettingBelow(UtilOwnEntityClass(node), FENTITYCLASSID_PROPBODYBASE);
}

}   // namespace

CNPCTask::~CNPCTask()
{
    // Disown unlinks the task and clears it as the owner's current one; otherwise the owner would
    // keep pointers to a destroyed task.
    if (m_pOwner)
        m_pOwner->Disown(this);
}

const CECNPCTask* CNPCTask::TaskClass() const
{
    if (fEntityClass && fEntityClass->HasClass(FENTITYCLASSID_NPCTASK))
        return static_cast<const CECNPCTask*>(fEntityClass);
    return nullptr;
}

uint32_t CNPCTask::Conversation(ENPCConversation which) const
{
    const CECNPCTask* task = TaskClass();
    if (!task)
        return 0;
    // Pairs of string table and key: the key is the second word.
    return which == NPCCONVERSATION_WRONGCHARACTER ? task->fWrongCharacter[1] : task->fConversations[2 * which + 1];
}

uint32_t CNPCTask::BriefingId(int i) const
{
    const CECNPCTask* task = TaskClass();
    // Id 0 is word 1 and id 1 is word 3; i is not checked.
    return task ? task->fBriefingTasks[2 * i + 1] : 0;
}

CNPCTask* CNPCTask::NextTask() const
{
    const CECNPCTask* task = TaskClass();
    return task ? dynamic_cast<CNPCTask*>(task->fNextTask.node) : nullptr;
}

CFWorldNode* CNPCTask::TaskNode() const { return TaskClass() ? TaskClass()->fTaskNode.node : nullptr; }
CFWorldNode* CNPCTask::GivenNode() const { return TaskClass() ? TaskClass()->fGivenNode.node : nullptr; }
CFWorldNode* CNPCTask::RewardNode() const { return TaskClass() ? TaskClass()->fRewardNode.node : nullptr; }
CFWorldNode* CNPCTask::TriggerZone() const { return TaskClass() ? TaskClass()->fTriggerZone.node : nullptr; }
CFWorldNode* CNPCTask::TalkPosition() const { return TaskClass() ? TaskClass()->fTalkPosition.node : nullptr; }

void CNPCTask::PostLoadFixup(CFMode_World* world, int pass)
{
    CRefPoint::PostLoadFixup(world, pass);
    if (pass != fFirstFixupPassNumber)
        return;
    // This must come before the owner's last pass, where the first task becomes current and its
    // node is enabled; done later, it would switch that node off again.
    if (CFWorldNode* node = TaskNode())
        node->EnableNode(0);
    HoldBack(GivenNode());
    HoldBack(RewardNode());
    CMode_Game* game = CMode_Game::Get();
    if (auto* status = dynamic_cast<CComponent_Zovudezorez*>(game ? game->m_pStatusScreen : nullptr))
        for (int i = 0; i < 2; i++)
            if (BriefingId(i))
                status->AddBriefingTask(BriefingId(i));
    if (TriggerZone() && !frIsTriggerZone(TriggerZone()))
        bkPrintf("NPCTask \"%s\" has a trigger zone of llegal type - must be a sphere, box or beam\n", fName);
}

void CNPCTask::SetTaskCompleted(int completed, int advance)
{
    // The value is kept even without an owner, so a character that takes the task on later finds
    // it already completed.
    m_completed = completed;
    if (m_pOwner)
        m_pOwner->SetCurrentTaskCompleted(completed, advance);
    else
        bkPrintf("NPCTask \"%s\" has been completed out of order - this is not supported\n", fName);
}

int CNPCTask::IsCharacterTypeValid(uint32_t type) const
{
    const CECNPCTask* task = TaskClass();
    // Without a task class all bits are set, which reads as negative and admits everyone.
    const uint32_t mask = task ? task->fCharacterMask : 0xFFFFFFFFu;
    if (int32_t(mask) < 0)
        return 1;
    // Types count down from the top bit: mask 0x50000000 has bits 30 and 28 set and so admits
    // types 1 and 3. Types of 32 and above are refused before the shift, which would be undefined
    // for them.
    return type < 32 && (mask >> (31 - type) & 1) ? 1 : 0;
}

int CNPCTask::IsCurrentCharacterValid() const
{
    const CPropCharacter* character = CCharacterManager::CurrentCharacter();
    CFEntityClass* kind = character ? character->fEntityClass : nullptr;
    // No character, or one that is not playable, fails even when the mask admits every type.
    if (!kind || !kind->HasClass(FENTITYCLASSID_PLAYABLECHARACTER))
        return 0;
    return IsCharacterTypeValid(static_cast<const CECPlayableCharacter*>(kind)->fPlayableCharacterType);
}

int CNPCTask::SaveNode(char** cursor)
{
    // LoadNode reads these two bytes in the same order; a task without a node writes 0 for the
    // second.
    UtilWriteChar(cursor, char(m_completed ? 1 : 0));
    const CFWorldNode* node = TaskNode();
    UtilWriteChar(cursor, char(node && (node->fFlags & FWORLDNODE_ENABLED) ? 1 : 0));
    return 1;
}

void CNPCTask::LoadNode(char** cursor)
{
    CPlatformRecordReader in(cursor);
    int32_t completed = m_completed;
    int32_t enabled = 0;
    in.Char(completed);
    in.Char(enabled);
    // Both bytes are read before either is used, so a failed read changes nothing. The flag is
    // then set directly and not through SetTaskCompleted, which would have the owner announce the
    // completion again.
    if (!in.ok)
        return;
    m_completed = completed ? 1 : 0;
    if (CFWorldNode* node = TaskNode())
        node->EnableNode(enabled ? 1 : 0);
}

CFWorldNode* NodeFactory_CNPCTask() { return new ("File", 0, BALLOC_GAME) CNPCTask; }
