// Non-player characters over a world source: the sage gives task A (a
// first meeting, a given crystal, a reward crystal and two briefing ids)
// and then task B (no first meeting, so it starts as given); the imp, whose
// name shows no prompt, gives a task to the ghosts only, talked about in a
// trigger sphere. The hero is made in code and walked by hand; the
// conversations run over a string table in memory, lines of a few frames.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Characters/CPropGulpo.h"
#include "Dialogue/CConversationManager.h"
#include "Dialogue/CPropNPC.h"
#include "Dialogue/CSpeechManager.h"
#include "FrontEnd/CComponent_Hud.h"
#include "FrontEnd/CComponent_Zovudezorez.h"
#include "Framework/Main/GameNodeFactories.h"
#include "Framework/Managers/CCharacterManager.h"
#include "Framework/Util/UtilStream.h"
#include "Game/Cameras/CameraLevelTestEnv.h"
#include "Game/Dialogue/MemoryStringTable.h"
#include "GameSchema/fEntityClasses.h"
#include "GameSchema/fScriptBlocks.h"
#include "GameSchema/fScriptHandlers.h"
#include "Props/CCollectible.h"
#include "bKernel/bString.h"
#include "feCore/CFTransform.h"
#include "frRuntime/frRegistries.h"

namespace {

const char* const kTalkWorld = R"(
sector World class WorldSector
  node refpoint Spot
    position 0 0 100
  end
  node refpoint DoorA
  end
  node refpoint DoorB
  end
  node simulation_object Gift class "RedCrystal" factory CPropRedCrystal
    position 0 0 -500
    body SimBodySphere fRadius=30 fDynamic=0
  end
  node simulation_object Other class "RedCrystal" factory CPropRedCrystal
    position 0 0 -700
    body SimBodySphere fRadius=30 fDynamic=0
  end
  node simulation_object Reward class "RedCrystal" factory CPropRedCrystal
    position 0 0 -900
    body SimBodySphere fRadius=30 fDynamic=0
  end
  node refpoint TaskA class "NPCTask" factory CNPCTask
    set fNextTask=TaskB fTaskNode=DoorA fGivenNode=Gift fRewardNode=Reward fConversations=0,Meet,0,Remind,0,AnnounceGiven,0,Thanks,0,After,0,AnnounceNotGiven,0,DoneNotGiven fBriefingTasks=0,BriefA,0,BriefB fWrongCharacter=0,Wrong
  end
  node simulation_object Lamp class "Blinker" factory CPropBlinker
    set fStartVisible=1
    position 500 0 -500
    body SimBodySphere fRadius=30 fDynamic=0
  end
  node simulation_object OtherLamp class "Blinker" factory CPropBlinker
    set fStartVisible=1
    position 500 0 -700
    body SimBodySphere fRadius=30 fDynamic=0
  end
  node refpoint TaskB class "NPCTask" factory CNPCTask
    set fTaskNode=DoorB fGivenNode=Lamp fConversations=0,0,0,RemindB,0,0,0,0,0,0,0,0,0,0
  end
  node simulation_object Sage class "npc" factory CPropNPC
    set fFirstTask=TaskA fConversationRadius=300 fTalkPosition=Spot
    position 0 0 0
  end
  node trigger_sphere ImpZone
    position 3000 0 0
    radius 100
  end
  node refpoint GhostTask class "NPCTask" factory CNPCTask
    set fConversations=0,Meet,0,0,0,0,0,0,0,0,0,0,0,0 fCharacterMask=0x00000004 fWrongCharacter=0,Wrong fTriggerZone=ImpZone
  end
  node simulation_object SpectralImp class "npc" factory CPropNPC
    set fFirstTask=GhostTask fTriggerZone=Spot
    position 3000 0 150
  end
end
)";

// A key as the world source writes a name into a hex field: its lower-case CRC (the table's keys are
// written in lower case so that they hash alike).
uint32_t Key(const char* name) { return bkStringLwrCRC(name, 0); }

struct NPCs : CameraLevelTest {
    void SetUp() override
    {
        LevelWorldTest::SetUp();
        frRegisterNodeFactory("CPropNPC", NodeFactory_CPropNPC);
        frRegisterNodeFactory("CNPCTask", NodeFactory_CNPCTask);
        frRegisterNodeFactory("CPropRedCrystal", NodeFactory_CPropRedCrystal);
        frRegisterNodeFactory("CPropBlinker", NodeFactory_CPropBlinker);
        status = new ("File", 0, BALLOC_GAME) CComponent_Zovudezorez;
        game->m_pStatusScreen = status;
        game->m_pHud = new ("File", 0, BALLOC_GAME) CComponent_Hud;
        ASSERT_NO_FATAL_FAILURE(LoadSource("Talk", kTalkWorld));
        talk = game->m_pConversationManager;
        speech = game->m_pSpeechManager;
        ASSERT_NE(talk, nullptr);
        ASSERT_NE(speech, nullptr);
        std::vector<SLine> lines;
        for (const char* key : {"meet", "remind", "announcegiven", "thanks", "after", "announcenotgiven",
                                "donenotgiven", "wrong", "remindb"})
            lines.push_back({key, "x_sage", nullptr, 5});
        table = std::make_unique<CMemoryTable>(lines);
        talk->SetStringTable(&table->m_resource);
        sage = Get<CPropNPC>("Sage");
        imp = Get<CPropNPC>("SpectralImp");
        taskA = Get<CNPCTask>("TaskA");
        taskB = Get<CNPCTask>("TaskB");
        ASSERT_NE(sage, nullptr);
        ASSERT_NE(imp, nullptr);
        ASSERT_NE(taskA, nullptr);
        ASSERT_NE(taskB, nullptr);
        characters = level->GetCharacterManager();
        ASSERT_NE(characters, nullptr);
        HeroAt(5000.0f, 1);
    }
    void TearDown() override
    {
        if (talk)
            talk->Reset();
        if (speech)
            speech->StopSpeech(1, 1, 1);
        if (characters)
            characters->m_pCurrentCharacter = nullptr;
        game->m_pStatusScreen = nullptr;
        delete status;
        delete game->m_pHud;
        game->m_pHud = nullptr;
        table.reset();
        delete hero;   // with its class
        CameraLevelTest::TearDown();
    }
    // The current character, of the playable type, standing at x.
    void HeroAt(float x, uint32_t type)
    {
        if (!hero) {
            hero = new ("File", 0, BALLOC_GAME) CPropGulpo;
            heroClass = new ("File", 0, BALLOC_GAME) CECGulpo;
            heroClass->InitEntityClass();
            hero->fEntityClass = heroClass;
            const float origin[3] = {0.0f, 0.0f, 0.0f};
            auto* transform = new ("File", 0, BALLOC_GAME) CFTransform(origin, FTRANSFORM_ORIENTED);
            hero->SetTransform(transform);
            transform->Release();
        }
        heroClass->fPlayableCharacterType = type;
        hero->fTransform->fPosition[0] = x;
        characters->m_pCurrentCharacter = hero;
    }
    // A frame of the managers and the two characters.
    void Frame()
    {
        speech->Update();
        talk->Update();
        sage->Update();
        imp->Update();
    }
    bool Playing() const { return (talk->m_flags & CONVERSATION_PLAYING) != 0; }
    // Frames until the conversation ends (at most the bound).
    void FinishConversation(int bound = 600)
    {
        for (int i = 0; i < bound && Playing(); i++)
            Frame();
        ASSERT_FALSE(Playing());
    }
    // The logged briefing calls from the index on, as "id:state" words.
    std::vector<std::string> Briefings(int from = 0) const
    {
        std::vector<std::string> out;
        for (int i = from; i < status->m_briefingLogCount; i++) {
            const auto& call = status->m_briefingLog[i];
            const char* name = call.id == Key("BriefA") ? "A" : call.id == Key("BriefB") ? "B" : "?";
            out.push_back(std::string(name) + ":" + std::to_string(call.state));
        }
        return out;
    }

    CConversationManager* talk = nullptr;
    CSpeechManager* speech = nullptr;
    CComponent_Zovudezorez* status = nullptr;
    CCharacterManager* characters = nullptr;
    std::unique_ptr<CMemoryTable> table;
    CPropNPC* sage = nullptr;
    CPropNPC* imp = nullptr;
    CNPCTask* taskA = nullptr;
    CNPCTask* taskB = nullptr;
    CPropGulpo* hero = nullptr;
    CECGulpo* heroClass = nullptr;   // a hero takes pick-ups
};

TEST_F(NPCs, FixUpMakesTheFirstTaskCurrentAndHoldsBackItsHandOutsInAClassOfTheirOwn)
{
    EXPECT_EQ(sage->m_pCurrentTask, taskA);
    EXPECT_EQ(taskA->m_pOwner, sage);
    EXPECT_EQ(sage->m_taskState, NPCTASK_NOTGIVEN);
    EXPECT_EQ(taskB->m_pOwner, nullptr);
    EXPECT_EQ(taskA->Conversation(NPCCONVERSATION_FIRSTMEETING), Key("Meet"));
    EXPECT_EQ(taskA->Conversation(NPCCONVERSATION_COMPLETEDNOTGIVEN), Key("DoneNotGiven"));
    EXPECT_EQ(taskA->Conversation(NPCCONVERSATION_WRONGCHARACTER), Key("Wrong"));
    // The current task's node is enabled, the next one's not yet.
    EXPECT_TRUE(Get("DoorA")->fFlags & FWORLDNODE_ENABLED);
    EXPECT_FALSE(Get("DoorB")->fFlags & FWORLDNODE_ENABLED);
    // The hand-outs are hidden and disabled, and the first setting their class adds to the prop body is 0,
    // whatever the class: a crystal's "active at start", a blinker's "starts visible". The nodes sharing
    // their classes are still in play with theirs.
    for (const char* name : {"Gift", "Reward"}) {
        auto* crystal = Get<CCollectible>(name);
        ASSERT_NE(crystal, nullptr);
        EXPECT_FALSE(crystal->fFlags & (FWORLDNODE_ENABLED | FWORLDNODE_SHOWN)) << name;
        EXPECT_EQ(static_cast<CECCollectible*>(crystal->fEntityClass)->fActiveAtStart, 0) << name;
    }
    auto* other = Get<CCollectible>("Other");
    EXPECT_EQ(other->fFlags & (FWORLDNODE_ENABLED | FWORLDNODE_SHOWN), FWORLDNODE_ENABLED | FWORLDNODE_SHOWN);
    EXPECT_EQ(static_cast<CECCollectible*>(other->fEntityClass)->fActiveAtStart, 1);
    CFWorldNode* lamp = Get("Lamp");
    CFWorldNode* otherLamp = Get("OtherLamp");
    ASSERT_TRUE(lamp && otherLamp && lamp->fEntityClass->HasClass(FENTITYCLASSID_BLINKER));
    EXPECT_FALSE(lamp->fFlags & (FWORLDNODE_ENABLED | FWORLDNODE_SHOWN));
    EXPECT_NE(lamp->fEntityClass, otherLamp->fEntityClass);
    EXPECT_EQ(static_cast<CECBlinker*>(lamp->fEntityClass)->fStartVisible, 0);
    EXPECT_EQ(static_cast<CECBlinker*>(otherLamp->fEntityClass)->fStartVisible, 1);
    // Both briefing ids of task A are added; task B names none.
    EXPECT_EQ(Briefings(), (std::vector<std::string>{"A:-1", "B:-1"}));
    // The imp's own zone is no trigger: reported, and its task's sphere is the one used.
    EXPECT_NE(log.find("NPC \"SpectralImp\" has a trigger zone of llegal type"), std::string::npos) << log;
    EXPECT_EQ(log.find("NPCTask \"GhostTask\" has a trigger zone"), std::string::npos) << log;
}

TEST_F(NPCs, TheConversationOfEachTaskStateAndCharacter)
{
    HeroAt(0.0f, 1);
    const struct {
        const char* name;
        int completed;
        int state;
        uint32_t type;
        const char* conversation;   // null: none starts
        int priority;
        int stateAfter;
        int pending;
    } rows[] = {
        {"wrong character", 0, 0, 2, "Wrong", 0, 0, 0},
        {"first meeting", 0, 0, 1, "Meet", 10, 1, 1},
        {"reminder", 0, 1, 1, "Remind", 0, 1, 0},
        {"thanked but not completed", 0, 2, 1, nullptr, 0, 2, 0},
        {"completed, never given", 1, 0, 1, "DoneNotGiven", 10, 2, 1},
        {"thanks", 1, 1, 1, "Thanks", 10, 2, 1},
        {"after thanks", 1, 2, 1, "After", 0, 2, 0},
    };
    for (const auto& row : rows) {
        talk->StopConversation();
        talk->m_flags = 0;
        talk->m_conversationCRC = 0;
        HeroAt(0.0f, row.type);
        taskA->m_completed = row.completed;
        sage->m_taskState = row.state;
        sage->m_pending = 0;
        const int started = sage->StartConversationWithPlayer();
        EXPECT_EQ(started, row.conversation ? 1 : 0) << row.name;
        EXPECT_EQ(talk->m_conversationCRC, row.conversation ? Key(row.conversation) : 0u) << row.name;
        if (row.conversation) {
            EXPECT_EQ(talk->m_priority, row.priority) << row.name;
        }
        EXPECT_EQ(sage->m_taskState, row.stateAfter) << row.name;
        EXPECT_EQ(sage->m_pending, row.pending) << row.name;
    }
    EXPECT_NE(log.find("NPC \"Sage\" has thanked player but task is not completed!"), std::string::npos);
    // Without a task nothing starts.
    talk->StopConversation();
    sage->SetCurrentTask(nullptr);
    EXPECT_EQ(sage->StartConversationWithPlayer(), 0);
}

TEST_F(NPCs, ATaskGivenCompletedAwayThankedAndFollowedByTheNext)
{
    const int added = status->m_briefingLogCount;
    Frame();
    EXPECT_FALSE(Playing()) << "far away";
    // Walking into range: the first meeting once, at its priority; the sage's place is where the hero talks.
    HeroAt(250.0f, 1);
    Frame();
    ASSERT_TRUE(Playing());
    EXPECT_EQ(talk->m_conversationCRC, Key("Meet"));
    EXPECT_EQ(sage->m_pending, 1);
    auto* gift = Get<CCollectible>("Gift");
    EXPECT_EQ(gift->m_collected, 0) << "held until the conversation ends";
    ASSERT_NO_FATAL_FAILURE(FinishConversation());
    Frame();
    EXPECT_EQ(sage->m_pending, 0);
    EXPECT_EQ(sage->m_taskState, NPCTASK_GIVEN);
    EXPECT_EQ(gift->m_collected, 1);
    EXPECT_EQ(Briefings(added), (std::vector<std::string>{"A:1"}));
    // Standing in range starts nothing more; given and not completed, coming back does not either.
    for (int i = 0; i < 5; i++)
        Frame();
    HeroAt(5000.0f, 1);
    Frame();
    HeroAt(250.0f, 1);
    Frame();
    EXPECT_FALSE(Playing());

    // Completed by a script while the hero is away: the announcement at once, the briefings moved.
    HeroAt(5000.0f, 1);
    Frame();
    CFSetNPCTaskCompleted done = {};
    done.fTask.node = taskA;
    done.fCompleted = 1;
    done.fMoveOn = 0;
    SetNPCTaskCompleted(&done);
    EXPECT_EQ(taskA->m_completed, 1);
    ASSERT_TRUE(Playing());
    EXPECT_EQ(talk->m_conversationCRC, Key("AnnounceGiven"));
    EXPECT_EQ(talk->m_priority, 0);
    EXPECT_EQ(Briefings(added + 1), (std::vector<std::string>{"A:2", "B:1"}));
    ASSERT_NO_FATAL_FAILURE(FinishConversation());

    // The next visit: the thanks, then the reward, the second briefing done and task B current as given.
    HeroAt(250.0f, 1);
    Frame();
    ASSERT_TRUE(Playing());
    EXPECT_EQ(talk->m_conversationCRC, Key("Thanks"));
    ASSERT_NO_FATAL_FAILURE(FinishConversation());
    Frame();
    EXPECT_EQ(Get<CCollectible>("Reward")->m_collected, 1);
    EXPECT_EQ(Briefings(added + 3), (std::vector<std::string>{"B:2"}));
    EXPECT_EQ(sage->m_pCurrentTask, taskB);
    EXPECT_EQ(sage->m_taskState, NPCTASK_GIVEN) << "no first meeting";
    EXPECT_TRUE(Get("DoorB")->fFlags & FWORLDNODE_ENABLED);
    // Its first conversation heard is the reminder, when the hero asks.
    EXPECT_EQ(sage->StartConversationWithPlayer(), 1);
    EXPECT_EQ(talk->m_conversationCRC, Key("RemindB"));
}

TEST_F(NPCs, TheSpeakPromptAndTheZoneOfAGhostsOnlyTask)
{
    // Within 200 of the sage: the prompt, and the hero may speak to it.
    HeroAt(150.0f, 1);
    hero->m_pTalkNPC = nullptr;
    game->m_pHud->m_items[HUDITEM_SUBTITLE].stayTime = 0.0f;
    talk->m_flags = 0;
    sage->m_pending = 0;
    sage->m_taskState = NPCTASK_GIVEN;   // nothing starts on entry
    sage->Update();
    EXPECT_EQ(hero->m_pTalkNPC, sage);
    EXPECT_FLOAT_EQ(game->m_pHud->m_items[HUDITEM_SUBTITLE].stayTime, 0.2f);

    // The imp offers no prompt however near, and its ghosts-only task admits no hero.
    hero->m_pTalkNPC = nullptr;
    HeroAt(3000.0f, 1);
    imp->Update();
    EXPECT_EQ(hero->m_pTalkNPC, nullptr);
    EXPECT_FALSE(Playing()) << "in the zone but not admitted";
    EXPECT_EQ(imp->StartConversationWithPlayer(), 1);
    EXPECT_EQ(talk->m_conversationCRC, Key("Wrong"));
    talk->StopConversation();
    talk->m_flags = 0;

    // A ghost walking into the task's sphere hears the first meeting; at its edge (110 away) not yet.
    HeroAt(2890.0f, 2);
    imp->Update();
    EXPECT_FALSE(Playing());
    HeroAt(2950.0f, 2);
    imp->Update();
    EXPECT_TRUE(Playing());
    EXPECT_EQ(talk->m_conversationCRC, Key("Meet"));
}

TEST_F(NPCs, CheckpointRecordsRoundTrip)
{
    taskA->m_completed = 1;
    sage->m_taskState = NPCTASK_THANKED;
    char buffer[256] = {};
    char* cursor = buffer;
    ASSERT_EQ(sage->SaveNode(&cursor), 1);
    ASSERT_EQ(taskA->SaveNode(&cursor), 1);
    ASSERT_EQ(taskB->SaveNode(&cursor), 1);
    const ptrdiff_t written = cursor - buffer;

    sage->SetCurrentTask(taskB);
    taskA->m_completed = 0;
    Get("DoorA")->EnableNode(0);
    Get("DoorB")->EnableNode(1);
    cursor = buffer;
    sage->LoadNode(&cursor);
    taskA->LoadNode(&cursor);
    taskB->LoadNode(&cursor);
    EXPECT_EQ(cursor - buffer, written);
    EXPECT_EQ(sage->m_pCurrentTask, taskA);
    EXPECT_EQ(sage->m_taskState, NPCTASK_THANKED);
    EXPECT_EQ(taskA->m_completed, 1);
    EXPECT_TRUE(Get("DoorA")->fFlags & FWORLDNODE_ENABLED);
    EXPECT_FALSE(Get("DoorB")->fFlags & FWORLDNODE_ENABLED);

    // A record naming a node of another kind gives no task; a state out of range reads as 0.
    char* at = buffer;
    sage->SaveNode(&at);
    at -= 8;
    UtilWriteUint32(&at, Get("Spot")->fNameCRC);
    UtilWriteInt(&at, 7);
    cursor = buffer;
    sage->LoadNode(&cursor);
    EXPECT_EQ(sage->m_pCurrentTask, nullptr);
    EXPECT_EQ(sage->m_taskState, NPCTASK_NOTGIVEN);
}

TEST_F(NPCs, ATaskCompletedWithoutItsCharacterIsOnlyReported)
{
    taskB->SetTaskCompleted(1, 1);
    EXPECT_EQ(taskB->m_completed, 1);
    EXPECT_FALSE(Playing());
    EXPECT_NE(log.find("NPCTask \"TaskB\" has been completed out of order - this is not supported"), std::string::npos);
}

TEST_F(NPCs, ACharacterAndItsTaskForgetEachOtherWhenEitherGoes)
{
    CNPCTask* ghostTask = Get<CNPCTask>("GhostTask");
    ASSERT_EQ(imp->m_pCurrentTask, ghostTask);
    ghostTask->Delete();
    EXPECT_EQ(imp->m_pCurrentTask, nullptr);
    HeroAt(3000.0f, 2);
    imp->Update();   // reads nothing of the freed task
    EXPECT_EQ(imp->StartConversationWithPlayer(), 0);

    sage->Delete();
    taskA->SetTaskCompleted(1, 0);   // reaches no freed character: reported as out of order
    EXPECT_NE(log.find("NPCTask \"TaskA\" has been completed out of order"), std::string::npos);
}

TEST_F(NPCs, EveryTaskACharacterHadForgetsItWhenItGoes)
{
    ASSERT_EQ(sage->m_pCurrentTask, taskA);
    sage->SetCurrentTask(taskB);
    EXPECT_EQ(taskA->m_pOwner, sage) << "a task no longer current keeps its owner";
    CNPCTask* ghostTask = Get<CNPCTask>("GhostTask");
    sage->SetCurrentTask(ghostTask);   // handed over from the imp, whose current task it was
    EXPECT_EQ(imp->m_pCurrentTask, nullptr);
    imp->SetCurrentTask(ghostTask);
    EXPECT_EQ(sage->m_pCurrentTask, nullptr) << "one owner at a time";

    sage->Delete();
    EXPECT_EQ(taskA->m_pOwner, nullptr);
    EXPECT_EQ(taskB->m_pOwner, nullptr);
    EXPECT_EQ(ghostTask->m_pOwner, imp);
    taskA->SetTaskCompleted(1, 0);   // reaches no freed character: reported as out of order
    EXPECT_NE(log.find("NPCTask \"TaskA\" has been completed out of order"), std::string::npos);
    ghostTask->Delete();
    EXPECT_EQ(imp->m_pCurrentTask, nullptr);
}

}   // namespace
