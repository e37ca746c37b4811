// Non-player characters and the tasks they give.
//
// A non-player character stands in a level breathing, offers the player's
// character "PRESS_X_TO_SPEAK" when it comes near, and talks through the
// conversation manager according to its current task. A task (a reference
// point whose class names its conversations, hand-out nodes, briefing ids,
// admitted characters, zone and talking place) moves through three states
// on its character: not given, given (first meeting heard), thanked. A
// conversation that changes the state leaves its effect pending until the
// conversation ends: then the given or reward node is collected, the
// status screen's briefing list is updated and, once thanked, the next task
// becomes current. Level scripts complete tasks; the character and every
// task keep their progress in checkpoints.
#pragma once
#include <cstdint>

#include "Framework/Nodes/CRefPoint.h"
#include "Framework/Props/CPropCharacter.h"

class CECNPCTask;
class CECNpc;
class CFWorldNodeGroup;
class CPropNPC;

// Within this distance of a non-player character the player's character is offered the talk prompt.
constexpr float g_NPC_CONVERSATION_RADIUS = 200.0f;

enum ENPCTaskState : int32_t {
    NPCTASK_NOTGIVEN = 0,
    NPCTASK_GIVEN = 1,
    NPCTASK_THANKED = 2,
};

// A task class's conversations: the seven of its list in their order, then the wrong-character one.
enum ENPCConversation : int32_t {
    NPCCONVERSATION_FIRSTMEETING = 0,
    NPCCONVERSATION_REMINDER,
    NPCCONVERSATION_ANNOUNCEGIVEN,      // completed after it was given
    NPCCONVERSATION_THANKS,
    NPCCONVERSATION_AFTERTHANKS,
    NPCCONVERSATION_ANNOUNCENOTGIVEN,   // completed before it was given
    NPCCONVERSATION_COMPLETEDNOTGIVEN,
    NPCCONVERSATION_WRONGCHARACTER,
};

class CNPCTask : public CRefPoint {
public:
    // The owner forgets the task (a sector of tasks may go before the character's).
    ~CNPCTask() override;
    // First pass: its node disabled, the hand-out nodes hidden and disabled (a collectible's "active at
    // start" cleared in a class of its own), the briefing ids added, a zone of another kind reported.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // Stores the value and tells the owner; without an owner it is reported and nothing else happens.
    void SetTaskCompleted(int completed, int advance);
    // Whether the class's character mask admits the playable type (a negative mask admits every one).
    int IsCharacterTypeValid(uint32_t type) const;
    // The same for the current character of the current world; false without one.
    int IsCurrentCharacterValid() const;
    // Reads the completed byte and the node's enabled byte.
    void LoadNode(char** cursor) override;
    // Writes the completed byte and whether the task's node is enabled; 1.
    int SaveNode(char** cursor) override;

    // The key CRC of the conversation, or 0 when the class names none.
    uint32_t Conversation(ENPCConversation which) const;
    // The status screen's briefing id i (0 or 1), or 0 for none.
    uint32_t BriefingId(int i) const;
    // The class's node references, or null.
    CNPCTask* NextTask() const;
    CFWorldNode* TaskNode() const;
    CFWorldNode* GivenNode() const;
    CFWorldNode* RewardNode() const;
    CFWorldNode* TriggerZone() const;
    CFWorldNode* TalkPosition() const;

    int32_t m_completed = 0;
    // The character it was last handed to; a task no longer current keeps it, so that completing it still
    // tells that character.
    CPropNPC* m_pOwner = nullptr;
    CNPCTask* m_pNextOwned = nullptr;   // the owner's list of the tasks it has had

private:
    // The task class, or null for a class of another kind.
    const CECNPCTask* TaskClass() const;
};

class CPropNPC : public CPropCharacter {
public:
    CPropNPC();
    // Every task it has had forgets it, so that none reaches it once it is gone.
    ~CPropNPC() override;
    // "breathe" looping; on the last pass the camera group, the first task and the zone check.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // The character's update, then the pending effect, the range test and the talk prompt.
    void Update() override;

    // Makes the task current (null allowed) with this character as its owner; its node enabled.
    void SetCurrentTask(CNPCTask* task);
    // The current task's completion changed: the announcement, the briefing states, the next task.
    void SetCurrentTaskCompleted(int completed, int advance);
    // Starts the conversation the task and its state call for; the conversation manager's answer, 0 without
    // a task or a conversation.
    int StartConversationWithPlayer();
    // Where the player stands to talk: the task's place, else the character's; null without either.
    float* GetPlayerPos();
    // The prop's record, the current task's name CRC and the state.
    void LoadNode(char** cursor) override;
    int SaveNode(char** cursor) override;

    // Whether the character is in talking range: inside the zone when there is one (null zone: within the
    // class radius of this character).
    bool InRange(CPropCharacter* character, CFWorldNode* zone) const;

    int32_t m_taskState = NPCTASK_NOTGIVEN;
    CNPCTask* m_pCurrentTask = nullptr;
    int32_t m_pending = 0;
    int32_t m_inRangeLastFrame = 0;
    CFWorldNodeGroup* m_pCameraGroup = nullptr;
    uint32_t m_spectralImpCRC = 0;
    CNPCTask* m_pOwnedTasks = nullptr;   // every task handed to it, linked through m_pNextOwned

    // Takes the task into its list of owned tasks, out of a former owner's.
    void Own(CNPCTask* task);
    // Takes the task out of its list.
    void Disown(CNPCTask* task);

private:
    // The class, or null for one of another kind.
    const CECNpc* NpcClass() const;
    // The conversation of the key at the priority, with this character, its place and camera group; 0 for key 0.
    int Converse(uint32_t key, int priority);
    // The hand-out node is collected (when it is a collectible).
    static void HandOut(CFWorldNode* node);
};

// The centre of the character's collision sphere (its body's geometry centre, else its position; w 1);
// false when it has neither.
bool NPCSphereCentre(const CPropObjectBase* prop, float* centre);
