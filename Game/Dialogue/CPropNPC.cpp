/*
 * Runs a character's talk with the player as a small state machine over its current task. Update
 * watches the range and may start a conversation; StartConversationWithPlayer picks it from the
 * task's completed flag and m_taskState, moves the state at once and sets m_pending. Once no
 * conversation is playing, Update carries out the effect: hand-out, briefing entry and perhaps the
 * next task. Completion comes in separately through SetCurrentTaskCompleted. The character also
 * links the tasks it has been given, so that either side can be destroyed first without leaving
 * the other a stale pointer.
 */
#include "Dialogue/CPropNPC.h"

#include "Characters/CPropPlayableCharacter.h"
#include "Dialogue/CConversationManager.h"
#include "FrontEnd/CComponent_Hud.h"
#include "FrontEnd/CComponent_Zovudezorez.h"
#include "Framework/Managers/CCharacterManager.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Util/UtilStream.h"
#include "GameSchema/fEntityClasses.h"
#include "Props/CCollectible.h"
#include "Props/PlatformRecordReader.h"
#include "bCollision/bSimulation/bBody.h"
#include "bKernel/bDebug.h"
#include "bKernel/bString.h"
#include "bKernel/heap/bHeap.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFMode_World.h"
#include "frRuntime/CFWorldNodeTrigger.h"

namespace {

constexpr float kBreatheBlend = 0.2f;
constexpr float kPromptTime = 0.2f;
constexpr int kPromptPriority = 10;   // the conversations that change the task's state

CConversationManager* Conversations()
{
    CMode_Game* game = CMode_Game::Get();
    return game ? game->m_pConversationManager : nullptr;
}

bool ConversationPlaying()
{
    // This is true for any conversation in the game, not just one of this character's.
    const CConversationManager* conversations = Conversations();
    return conversations && (conversations->m_flags & CONVERSATION_PLAYING);
}

// The status screen's briefing entry of the id (0: none) goes to the state.
void SetBriefingState(uint32_t id, int state)
{
    CMode_Game* game = CMode_Game::Get();
    auto* status = dynamic_cast<CComponent_Zovudezorez*>(game ? game->m_pStatusScreen : nullptr);
    if (status && id)
        status->SetBriefingTaskState(id, state);
}

}   // namespace

// The buffer needs room for four floats. A null prop gives false, and on false the buffer is left
// untouched.
bool NPCSphereCentre(const CPropObjectBase* prop, float* centre)
{
    if (const _TBBody* body = prop ? prop->GetMainBody() : nullptr) {
        bcBodyGetPosition(body, centre, BBODYPOSREF_GEOMETRY);
    } else if (prop && prop->fTransform) {
        for (int i = 0; i < 3; i++)
            centre[i] = prop->fTransform->fPosition[i];
    } else {
        return false;
    }
    centre[3] = 1.0f;
    return true;
}

// Worked out once here and compared with fNameCRC in Update, where a character of this name gets
// no talk prompt.
CPropNPC::CPropNPC() : m_spectralImpCRC(bkStringLwrCRC("SpectralImp", 0)) {}

CPropNPC::~CPropNPC()
{
    for (CNPCTask* task = m_pOwnedTasks; task;) {
        // The link is read before it is cleared, or the walk would stop at the first task. The
        // tasks themselves are not deleted.
        CNPCTask* next = task->m_pNextOwned;
        task->m_pOwner = nullptr;
        task->m_pNextOwned = nullptr;
        task = next;
    }
}

void CPropNPC::Own(CNPCTask* task)
{
    // Linking a task twice would make it point at itself and the list would never end.
    if (task->m_pOwner == this)
        return;
    // A task has a single link, so it must leave the former owner's list before it joins this one;
    // the former owner also drops it as its current task.
    if (task->m_pOwner)
        task->m_pOwner->Disown(task);
    task->m_pOwner = this;
    task->m_pNextOwned = m_pOwnedTasks;
    m_pOwnedTasks = task;
}

void CPropNPC::Disown(CNPCTask* task)
{
    // Walking the address of each link lets the head of the list and a later entry be removed in
    // the same way.
    for (CNPCTask** link = &m_pOwnedTasks; *link; link = &(*link)->m_pNextOwned)
        if (*link == task) {
            *link = task->m_pNextOwned;
            break;
        }
    if (m_pCurrentTask == task)
        m_pCurrentTask = nullptr;
    task->m_pOwner = nullptr;
    task->m_pNextOwned = nullptr;
}

const CECNpc* CPropNPC::NpcClass() const
{
    if (fEntityClass && fEntityClass->HasClass(FENTITYCLASSID_NPC))
        return static_cast<const CECNpc*>(fEntityClass);
    return nullptr;
}

void CPropNPC::PostLoadFixup(CFMode_World* world, int pass)
{
    CPropCharacter::PostLoadFixup(world, pass);
    SetDefaultAnim(bkStringLwrCRC("breathe", 0), 1, kBreatheBlend);
    if (pass != fLastFixupPassNumber)
        return;
    const CECNpc* npc = NpcClass();
    // A reference that is empty or of another kind gives null here, and the character then has no
    // camera group or no task.
    m_pCameraGroup = npc ? dynamic_cast<CFWorldNodeGroup*>(npc->fConversationCameras.node) : nullptr;
    SetCurrentTask(npc ? dynamic_cast<CNPCTask*>(npc->fFirstTask.node) : nullptr);
    if (npc && npc->fTriggerZone.node && !frIsTriggerZone(npc->fTriggerZone.node))
        bkPrintf("NPC \"%s\" has a trigger zone of llegal type - must be a sphere, box or beam\n", fName);
}

void CPropNPC::SetCurrentTask(CNPCTask* task)
{
    // A null task leaves m_taskState as it was; the task's former node is not disabled by a change
    // of task.
    m_pCurrentTask = task;
    if (!task)
        return;
    Own(task);
    // A task with no first meeting has nothing to announce, so it starts as given and the first
    // talk is the reminder, or the thanks if it is already completed.
    m_taskState = task->Conversation(NPCCONVERSATION_FIRSTMEETING) ? NPCTASK_NOTGIVEN : NPCTASK_GIVEN;
    if (CFWorldNode* node = task->TaskNode())
        node->EnableNode(1);
}

void CPropNPC::SetCurrentTaskCompleted(int completed, int advance)
{
    CNPCTask* task = m_pCurrentTask;
    if (!task)
        return;
    if (!completed) {
        // Taking a completion back also takes back the thanks, because thanked with an uncompleted
        // task is a state StartConversationWithPlayer refuses.
        if (m_taskState == NPCTASK_THANKED)
            m_taskState = NPCTASK_GIVEN;
        return;
    }
    Converse(task->Conversation(m_taskState == NPCTASK_NOTGIVEN ? NPCCONVERSATION_ANNOUNCENOTGIVEN
                                                                : NPCCONVERSATION_ANNOUNCEGIVEN),
             0);
    // Over a task's life entry 0 goes to 1 when it is given and to 2 here; entry 1 goes to 1 here
    // and to 2 when the player has been thanked.
    SetBriefingState(task->BriefingId(0), 2);
    SetBriefingState(task->BriefingId(1), 1);
    // Advancing replaces the current task at once, so this one's thanks and reward are passed
    // over.
    if (advance && task->NextTask())
        SetCurrentTask(task->NextTask());
}

int CPropNPC::Converse(uint32_t key, int priority)
{
    CConversationManager* conversations = Conversations();
    if (!key || !conversations)
        return 0;
    return conversations->StartConversation(key, this, GetPlayerPos(), priority, m_pCameraGroup, nullptr);
}

int CPropNPC::StartConversationWithPlayer()
{
    CNPCTask* task = m_pCurrentTask;
    if (!task)
        return 0;
    // The wrong-character talk leaves the task's state alone and is started at priority 0.
    if (!task->IsCurrentCharacterValid())
        return Converse(task->Conversation(NPCCONVERSATION_WRONGCHARACTER), 0);
    // The conversation of the state, and whether it moves the task on (to the state given).
    ENPCConversation which;
    // -1 means that the talk changes nothing, as with reminders and the talk after the thanks.
    int32_t next = -1;
    if (!task->m_completed) {
        if (m_taskState == NPCTASK_THANKED) {
            bkPrintf("NPC \"%s\" has thanked player but task is not completed!\n", fName);
            return 0;
        }
        which = m_taskState == NPCTASK_NOTGIVEN ? NPCCONVERSATION_FIRSTMEETING : NPCCONVERSATION_REMINDER;
        if (m_taskState == NPCTASK_NOTGIVEN)
            next = NPCTASK_GIVEN;
    } else if (m_taskState == NPCTASK_THANKED) {
        which = NPCCONVERSATION_AFTERTHANKS;
    } else {
        // Both cases end in thanked: a player who finished the job before hearing of it gets its
        // own conversation and skips the given state.
        which = m_taskState == NPCTASK_NOTGIVEN ? NPCCONVERSATION_COMPLETEDNOTGIVEN : NPCCONVERSATION_THANKS;
        next = NPCTASK_THANKED;
    }
    // A talk that moves the task on asks for priority 10, the others for 0.
    const int started = Converse(task->Conversation(which), next >= 0 ? kPromptPriority : 0);
    // The result is not consulted. With no conversation for this step and none playing, the next
    // Update carries out the effect straight away, so a task without a thanks conversation still
    // gives its reward.
    if (next >= 0) {
        m_pending = 1;
        m_taskState = next;
    }
    return started;
}

float* CPropNPC::GetPlayerPos()
{
    CFWorldNode* place = m_pCurrentTask ? m_pCurrentTask->TalkPosition() : nullptr;
    if (!place) {
        const CECNpc* npc = NpcClass();
        place = npc ? npc->fTalkPosition.node : nullptr;
    }
    // The result points into the node's transform and is no copy. A task place without a transform
    // gives null; the character's own place is not tried then.
    return place && place->fTransform ? place->fTransform->fPosition : nullptr;
}

void CPropNPC::HandOut(CFWorldNode* node)
{
    if (auto* collectible = dynamic_cast<CCollectible*>(node))
        collectible->Collected(1);
}

bool CPropNPC::InRange(CPropCharacter* character, CFWorldNode* zone) const
{
    float at[4];
    if (!NPCSphereCentre(character, at))
        return false;
    // The zone is tested against the centre point alone, not the extent of the character's sphere.
    if (zone)
        return frTriggerZoneContainsPoint(zone, at) != 0;
    float own[4];
    const CECNpc* npc = NpcClass();
    if (!npc || !NPCSphereCentre(this, own))
        return false;
    float squared = 0.0f;
    for (int i = 0; i < 3; i++)
        squared += (at[i] - own[i]) * (at[i] - own[i]);
    // Squares are compared, which needs no root, and the edge counts as inside: with radius 50, an
    // offset of (30, 40, 0) gives 2500 against 2500 and is in range.
    return squared <= npc->fConversationRadius * npc->fConversationRadius;
}

void CPropNPC::Update()
{
    CPropCharacter::Update();
    // 1.
    if (m_pending) {
        // The range test and the prompt rest as well while the talk lasts, and m_inRangeLastFrame
        // keeps its value. A player who stayed inside is therefore not counted as entering again
        // afterwards.
        if (ConversationPlaying())
            return;
        m_pending = 0;
        if (CNPCTask* task = m_pCurrentTask) {
            // m_taskState already holds the new state, so it tells which effect is due.
            if (m_taskState == NPCTASK_GIVEN) {
                HandOut(task->GivenNode());
                SetBriefingState(task->BriefingId(0), 1);
            } else if (m_taskState == NPCTASK_THANKED) {
                HandOut(task->RewardNode());
                SetBriefingState(task->BriefingId(1), 2);
                // This comes last, since SetCurrentTask replaces both the current task and the
                // state that the steps above use.
                if (task->NextTask())
                    SetCurrentTask(task->NextTask());
            }
        }
        return;
    }
    // 2.
    CPropCharacter* character = CCharacterManager::CurrentCharacter();
    if (!character)
        return;
    CNPCTask* task = m_pCurrentTask;
    // The task's zone goes before the class's; with neither, the null zone makes InRange use the
    // class radius.
    CFWorldNode* zone = task && task->TriggerZone() ? task->TriggerZone() : nullptr;
    if (!zone) {
        const CECNpc* npc = NpcClass();
        zone = npc ? npc->fTriggerZone.node : nullptr;
    }
    // 3.
    int inRange = 0;
    // A character the task does not admit counts as out of range, so changing to an admitted one
    // inside the zone counts as an entry.
    if (task && task->IsCurrentCharacterValid()) {
        inRange = InRange(character, zone) ? 1 : 0;
        // Talks start by themselves only on entry, and only when they would move the task on.
        // Without the test of the last frame, the talk could start again on each update in range.
        if (inRange && !m_inRangeLastFrame &&
            (m_taskState == NPCTASK_NOTGIVEN || (task->m_completed && m_taskState != NPCTASK_THANKED)))
            StartConversationWithPlayer();
    }
    // 4.
    float at[4], own[4];
    auto* playable = dynamic_cast<CPropPlayableCharacter*>(character);
    // The prompt does not depend on the zone or on the task's character mask, so a character the
    // task refuses is offered the talk too.
    if (playable && fNameCRC != m_spectralImpCRC && NPCSphereCentre(character, at) && NPCSphereCentre(this, own)) {
        float squared = 0.0f;
        for (int i = 0; i < 3; i++)
            squared += (at[i] - own[i]) * (at[i] - own[i]);
        // The limit is 200 between the two centres: an offset of (120, 160, 0) gives 40000 and
        // still passes.
        if (squared <= g_NPC_CONVERSATION_RADIUS * g_NPC_CONVERSATION_RADIUS) {
            // When several characters are near, the last one updated is the one kept.
            playable->m_pTalkNPC = this;
            CMode_Game* game = CMode_Game::Get();
            CConversationManager* conversations = Conversations();
            if (game && game->m_pHud)
                game->m_pHud->DisplaySubtitleText(conversations ? conversations->m_pStringTable : nullptr,
                                                  bkStringCRC("PRESS_X_TO_SPEAK", 0), g_white, kPromptTime, 0, 0.0f,
                                                  1.0f, 1.0f);
        }
    }
    // 5.
    m_inRangeLastFrame = inRange;
}

int CPropNPC::SaveNode(char** cursor)
{
    CPropObjectBase::SaveNode(cursor);
    // 0 stands for no current task, and LoadNode does not search for it.
    UtilWriteUint32(cursor, m_pCurrentTask ? m_pCurrentTask->fNameCRC : 0u);
    UtilWriteInt(cursor, m_taskState);
    return 1;
}

void CPropNPC::LoadNode(char** cursor)
{
    CPropObjectBase::LoadNode(cursor);
    CPlatformRecordReader in(cursor);
    uint32_t name = 0;
    int32_t state = NPCTASK_NOTGIVEN;
    in.Uint(name);
    in.Int(state);
    CFMode_World* world = fSector ? fGetWorld() : nullptr;
    CFWorldNode* found = name && world ? world->FindNodeByCrc(name, nullptr, 1) : nullptr;
    // This must come before the state is restored, because SetCurrentTask sets a starting state of
    // its own.
    SetCurrentTask(dynamic_cast<CNPCTask*>(found));
    // A stored value outside 0 to 2 falls back to not given, so 3 becomes 0.
    m_taskState = state >= NPCTASK_NOTGIVEN && state <= NPCTASK_THANKED ? state : NPCTASK_NOTGIVEN;
    // An effect left waiting from before the load would otherwise be carried out on the restored
    // task.
    m_pending = 0;
}

CFWorldNode* NodeFactory_CPropNPC() { return new ("File", 0, BALLOC_GAME) CPropNPC; }
