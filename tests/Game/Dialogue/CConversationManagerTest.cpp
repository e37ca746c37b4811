// Conversations over a string table made in memory, without characters or
// cameras: the variants and lines by their keys, the priorities, the command
// language, the lines' timing with their speech and waits, the skip, and the
// face icon taken from the speaker key.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Cameras/CWorldNodeCamera.h"
#include "Dialogue/CConversationManager.h"
#include "Dialogue/CSpeechManager.h"
#include "FrontEnd/CComponent_Hud.h"
#include "Framework/Modes/CGameMode_World.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Player/CControllers.h"
#include "Game/Cameras/CameraLevelTestEnv.h"
#include "Game/Dialogue/DialogueTestWorld.h"
#include "Game/Dialogue/MemoryStringTable.h"
#include "GameSchema/fEntityClasses.h"
#include "GameSchema/fScriptBlocks.h"
#include "GameSchema/fScriptHandlers.h"
#include "bInput/bInput.h"
#include "bKernel/bString.h"
#include "bKernel/bStringTable.h"
#include "feCore/CFResource.h"
#include "feCore/CFSystem.h"

namespace {

// Runs the conversation manager and the speech manager of a loaded, empty level by hand, one frame
// of 1/60 s at a time, so that durations can be checked as frame counts. A test installs its
// strings with Use, begins a conversation with Start, moves it on with Frame or FramesToNextLine,
// and then reads the manager's own fields. Both managers belong to the game; the fixture owns the
// HUD and the string table, and the manager keeps a plain pointer into that table. It must
// therefore be reset before the table is freed or replaced.
struct Conversations : CameraLevelTest {
    void SetUp() override
    {
        // Goes past CameraLevelTest to the level's own set-up, while TearDown ends through
        // CameraLevelTest.
        LevelWorldTest::SetUp();
        // A fatal failure inside a helper only leaves the helper; the macro makes it leave SetUp
        // too, with talk and speech still null.
        ASSERT_NO_FATAL_FAILURE(LoadSource("Empty", kDialogueEmptyWorld));
        talk = game->m_pConversationManager;
        speech = game->m_pSpeechManager;
        ASSERT_NE(talk, nullptr);
        ASSERT_NE(speech, nullptr);
        game->m_pHud = new ("File", 0, BALLOC_GAME) CComponent_Hud;
        // The step is a global of the engine, so the old value is kept for TearDown to put back.
        savedStep = CFSystem::deltaTSeconds;
        CFSystem::deltaTSeconds = 1.0f / 60.0f;
    }
    void TearDown() override
    {
        // SetUp may have stopped before the managers were fetched, hence the null checks. Reset
        // also makes the manager drop its string table, which has to happen before table.reset()
        // below.
        if (talk)
            talk->Reset();
        if (speech)
            speech->StopSpeech(1, 1, 1);
        // Releases the button even if a test left early on a failed assertion while holding it.
        Cross(0);
        CFSystem::deltaTSeconds = savedStep;
        delete game->m_pHud;
        game->m_pHud = nullptr;
        table.reset();
        CameraLevelTest::TearDown();
    }
    void Use(const std::vector<SLine>& lines)
    {
        // The old table is freed by this assignment, while the manager still points to it until
        // the next line. Call Use with no conversation running: once per test, or after a Reset as
        // the command cases do.
        table = std::make_unique<CMemoryTable>(lines);
        talk->SetStringTable(&table->m_resource);
    }
    // One frame of the game's managers.
    void Frame()
    {
        // Speech goes first, so the conversation's update sees the speech state of the same frame.
        // The frame counts expected below assume this order.
        speech->Update();
        talk->Update();
    }
    // Frames until the current line moves on or the conversation ends; the count.
    int FramesToNextLine(int bound = 2000)
    {
        const int line = talk->m_currentLine;
        int frames = 0;
        // The playing flag ends the loop after the last line, whatever index the manager leaves
        // behind. The bound, 2000 frames or about 33 s, keeps a stuck line from hanging the test;
        // a result equal to it means that nothing moved.
        while (frames < bound && talk->m_currentLine == line && (talk->m_flags & CONVERSATION_PLAYING)) {
            Frame();
            frames++;
        }
        return frames;
    }
    void Cross(float value)
    {
        CFController& pad = game->m_controllers.m_controller;
        // Does nothing when the pad has no channels or too few of them, so TearDown can call it at
        // any time.
        if (pad.fChannels && CONTROLLERCHANNEL_BUTTONBOTTOM < pad.fChannelCount)
            pad.fChannels[CONTROLLERCHANNEL_BUTTONBOTTOM]->value = value;
    }
    // The commands listed, in order.
    std::vector<CConversationCommand*> Listed()
    {
        std::vector<CConversationCommand*> listed;
        // An empty list gives a null first entry; otherwise the walk is over when it comes back to
        // the list's head, which is not a command and must not be cast.
        for (CListEntry* e = talk->m_commandList.GetFirst(); e && e != &talk->m_commandList.m_head; e = e->m_pNext)
            listed.push_back(static_cast<CConversationCommand*>(e));
        return listed;
    }
    int Start(const char* key, int priority = 1)
    {
        // Gives 1 when the conversation started and 0 when it was refused. The default priority of
        // 1 matters only against a conversation that is already running.
        return talk->StartConversation(bkStringCRC(key, 0), nullptr, nullptr, priority, nullptr, nullptr);
    }

    CConversationManager* talk = nullptr;
    CSpeechManager* speech = nullptr;
    std::unique_ptr<CMemoryTable> table;
    float savedStep = 0.0f;
};

TEST_F(Conversations, VariantsAndLinesByTheirKeysAndVariantsAlternate)
{
    // Variant 0 is K with K_1 and K_2, three lines; variant 1 is K_a with K_a_1, two lines. A
    // number after the key marks a line, a letter marks a variant.
    Use({{"K", "n_bob_1", nullptr, 10},
         {"K_1", "n_bob_1", nullptr, 10},
         {"K_2", "n_bob_1", nullptr, 10},
         {"K_a", "n_bob_1", nullptr, 10},
         {"K_a_1", "n_bob_1", nullptr, 10},
         {"Other", nullptr, nullptr, 10}});
    EXPECT_EQ(talk->CountConversationVariations(bkStringCRC("K", 0)), 2);
    EXPECT_EQ(talk->CountConversationVariations(bkStringCRC("Other", 0)), 1);
    EXPECT_EQ(talk->CountConversationVariations(bkStringCRC("None", 0)), 0);
    // Nothing has been started yet, so the two keys the generators build on are set by hand. The
    // generators only compute keys: K_c comes out although the table has no such entry.
    talk->m_conversationCRC = talk->m_variantCRC = bkStringCRC("K", 0);
    EXPECT_EQ(talk->GenerateVariantCRC(1), bkStringCRC("K_a", 0));
    EXPECT_EQ(talk->GenerateVariantCRC(3), bkStringCRC("K_c", 0));
    EXPECT_EQ(talk->GenerateLineCRC(12), bkStringCRC("K_12", 0));

    // No variant has the number -1, so the first round accepts either one. With two variants, the
    // later rounds must then strictly alternate.
    int lastVariant = -1;
    for (int round = 0; round < 4; round++) {
        SCOPED_TRACE(round);
        ASSERT_EQ(Start("K"), 1);
        EXPECT_NE(talk->m_lastVariant, lastVariant) << "never the variant played last";
        lastVariant = talk->m_lastVariant;
        EXPECT_EQ(talk->m_lineCount, lastVariant == 0 ? 3 : 2);
        EXPECT_EQ(talk->m_variantCRC, bkStringCRC(lastVariant == 0 ? "K" : "K_a", 0));
        // The camera seed is the key that was asked for, even when variant K_a plays.
        EXPECT_EQ(talk->m_cameraSeed, bkStringCRC("K", 0));
        EXPECT_TRUE(talk->m_flags & CONVERSATION_PLAYING);
        talk->StopConversation();
        // Masking both bits and comparing once shows that playing was cleared and just-finished
        // was set.
        EXPECT_EQ(talk->m_flags & (CONVERSATION_PLAYING | CONVERSATION_JUSTFINISHED), CONVERSATION_JUSTFINISHED);
        EXPECT_EQ(talk->m_conversationCRC, bkStringCRC("K", 0)) << "kept after the stop";
        talk->Update();
        EXPECT_FALSE(talk->m_flags & CONVERSATION_JUSTFINISHED) << "for one update";
    }
}

TEST_F(Conversations, StartsRefusedByKeyTableAndPriority)
{
    EXPECT_EQ(Start("K"), 0) << "no string table";
    Use({{"K", nullptr, nullptr, 10}, {"L", nullptr, nullptr, 10}});
    // A key of 0 is refused even with a table installed.
    EXPECT_EQ(talk->StartConversation(0, nullptr, nullptr, 1, nullptr, nullptr), 0);
    EXPECT_EQ(Start("Missing"), 0);
    EXPECT_FALSE(talk->m_flags & CONVERSATION_PLAYING);
    ASSERT_EQ(Start("K", 2), 1);
    EXPECT_EQ(Start("L", 2), 0) << "an equal priority is refused";
    EXPECT_EQ(talk->m_conversationCRC, bkStringCRC("K", 0)) << "and changes nothing";
    EXPECT_EQ(talk->m_priority, 2);
    ASSERT_EQ(Start("L", 3), 1) << "a higher one stops the running one";
    EXPECT_EQ(talk->m_conversationCRC, bkStringCRC("L", 0));
    EXPECT_EQ(talk->m_priority, 3);
    talk->Reset();
    EXPECT_EQ(talk->m_flags, 0u);
    EXPECT_EQ(talk->m_pStringTable, nullptr);
}

TEST_F(Conversations, CommandsReadWithTheirFractionsAndFlags)
{
    struct Case {
        const char* commands;
        // The kinds, as the cases show them: 0 for A, 1 for E, 2 for M, 3 for L, 4 for C, 5 for S,
        // 6 for F and 7 for D. T, W and N are never listed: T sets the fraction for what follows,
        // W the wait, and N hides the face icon.
        std::vector<std::pair<int, float>> listed;   // kind and start fraction
        uint32_t flags;                              // of wait, free and the random cameras
        float wait;
        int showFaceIcon;
    };
    const uint32_t watched = CONVERSATION_WAIT | CONVERSATION_FREE | CONVERSATION_RANDOMNEXT | CONVERSATION_RANDOMEVERY;
    // T is a percentage held to 0 to 100, so 150 gives 1.0 and -10 gives 0.0. Letters work in
    // either case. The third argument of C decides whether the random-next flag survives: r clears
    // it, n keeps it. An unknown command is skipped, one without its brackets or its closing
    // bracket adds nothing, and of twelve commands only the first ten fit.
    const Case cases[] = {
        {"T(50) A(p wave l)", {{0, 0.5f}}, CONVERSATION_RANDOMNEXT, 0.0f, 1},
        {"T(150) M(n happy)", {{2, 1.0f}}, CONVERSATION_RANDOMNEXT, 0.0f, 1},
        {"T(-10) e(m smile)", {{1, 0.0f}}, CONVERSATION_RANDOMNEXT, 0.0f, 1},
        {"W(2)", {}, CONVERSATION_WAIT | CONVERSATION_RANDOMNEXT, 2.0f, 1},
        {"F()", {{6, 0.0f}}, CONVERSATION_RANDOMNEXT, 0.0f, 1},
        {"T(20) F()", {{6, 0.2f}}, CONVERSATION_RANDOMNEXT, 0.0f, 1},
        {"C(r 12 r 0.5)", {{4, 0.0f}}, 0, 0.0f, 1},
        {"T(10) C(r 12 n 0.5)", {{4, 0.1f}}, CONVERSATION_RANDOMNEXT, 0.0f, 1},
        {"N() L(left) S(node) D()", {{3, 0.0f}, {5, 0.0f}, {7, 0.0f}}, CONVERSATION_RANDOMNEXT, 0.0f, 0},
        {"Q(what) a(p x)   m(p y)", {{0, 0.0f}, {2, 0.0f}}, CONVERSATION_RANDOMNEXT, 0.0f, 1},
        {"A(p x) M p y", {{0, 0.0f}}, CONVERSATION_RANDOMNEXT, 0.0f, 1},
        {"A(p x) M(p y", {{0, 0.0f}}, CONVERSATION_RANDOMNEXT, 0.0f, 1},
        {"", {}, CONVERSATION_RANDOMNEXT, 0.0f, 1},
        {"A(p 1) A(p 2) A(p 3) A(p 4) A(p 5) A(p 6) A(p 7) A(p 8) A(p 9) A(p 10) A(p 11) A(p 12)",
         std::vector<std::pair<int, float>>(10, {0, 0.0f}),
         CONVERSATION_RANDOMNEXT,
         0.0f,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.commands);
        // The commands sit on the conversation's second line, read there directly.
        Use({{"K", nullptr, "T(100) L()", 100}, {"K_1", nullptr, c.commands, 100}});
        ASSERT_EQ(Start("K"), 1);
        // The first line's T(100) L() is still waiting for the line's end and would otherwise show
        // up in the list and use a place in the pool.
        talk->m_commandList.Clear(0);
        // Random-next is set beforehand so that a C command clearing it can be seen; the other
        // watched flags start clear so that only the commands read here can set them.
        talk->m_flags = (talk->m_flags & ~watched) | CONVERSATION_RANDOMNEXT;
        talk->m_currentLine = 1;
        talk->m_showFaceIcon = 1;
        talk->ReadCommands(talk->m_pStringTable->FindStringTableEntry("K_1", 0));
        const std::vector<CConversationCommand*> listed = Listed();
        // Fatal, because the loop below indexes both lists by the same i.
        ASSERT_EQ(listed.size(), c.listed.size());
        for (size_t i = 0; i < listed.size(); i++) {
            EXPECT_EQ(listed[i]->m_kind, c.listed[i].first) << i;
            EXPECT_FLOAT_EQ(listed[i]->m_start, c.listed[i].second) << i;
        }
        EXPECT_EQ(talk->m_flags & watched, c.flags);
        EXPECT_FLOAT_EQ(talk->m_waitTime, c.wait);
        EXPECT_EQ(talk->m_showFaceIcon, c.showFaceIcon);
        speech->StopSpeech(1, 1, 1);
        talk->Reset();
    }
}

TEST_F(Conversations, AFreeOnTheFirstLineAtItsStartTakesNothing)
{
    // Both commands are due at fraction 0, so Start alone runs them and no frame is needed.
    Use({{"K", nullptr, "F() C(r 1 n 0)", 10}});
    ASSERT_EQ(Start("K"), 1);
    EXPECT_TRUE(talk->m_flags & CONVERSATION_FREE);
    EXPECT_FALSE(talk->m_flags & CONVERSATION_FACING);
    EXPECT_EQ(talk->m_pCurrentCamera, nullptr);
    EXPECT_TRUE(talk->m_commandList.GetFirst() == nullptr) << "the camera command ran at fraction 0";
}

TEST_F(Conversations, TokensAreBoundedAndAMissingOneIsEmpty)
{
    const std::string longMood(100, 'h');
    // M(n ...) stands before any T and runs at the start; M(p) waits for fraction 0.5. The letter
    // n picks character 1 and p picks character 0.
    const std::string commands = "M(n " + longMood + ") T(50) M(p)";
    Use({{"K", nullptr, commands.c_str(), 10}});
    ASSERT_EQ(Start("K"), 1);
    // One place of the token buffer goes to the terminating zero, hence the - 1.
    EXPECT_EQ(std::string(talk->m_characters[1].m_mood), longMood.substr(0, CONVERSATION_TOKEN - 1))
        << "cut to fit";
    EXPECT_STREQ(talk->m_characters[0].m_mood, "neutral");
    // Runs the commands due at half the speech directly, without playing frames up to it.
    talk->ProcessCommands(0.5f);
    EXPECT_STREQ(talk->m_characters[0].m_mood, "") << "a missing mood is empty, not a piece of the next command";
}

TEST_F(Conversations, TheTagBitsOfATokenAndACamerasDefaultTag)
{
    // The tags are the 32 characters from '1' to 'P', the first in the top bit: the bit is 31 - (c
    // - '1'). So '1' gives bit 31, '2' bit 30, and 'P', 31 places on, bit 0.
    EXPECT_EQ(CConversationManager::TagBits("1"), 0x80000000u);
    EXPECT_EQ(CConversationManager::TagBits("P"), 1u);
    EXPECT_EQ(CConversationManager::TagBits("12"), 0xC0000000u);
    // Space and '!' lie below '1' and 'z' lies above 'P'.
    EXPECT_EQ(CConversationManager::TagBits("1 !z"), 0x80000000u) << "characters outside the tags add nothing";
    EXPECT_EQ(CConversationManager::CameraTags(nullptr), 0x80000000u);
    // A camera of the class: its mask as the world file stores it (the designer's bit i as tag '1' + i,
    // reversed), so that the default is tag "1" and the designer's bits 0 and 2 are tags "1" and "3".
    auto* cameraClass = new ("File", 0, BALLOC_GAME) CECConversationCamera;
    cameraClass->InitEntityClass();
    auto* camera = new ("File", 0, BALLOC_GAME) CConversationCamera;
    camera->fEntityClass = cameraClass;
    EXPECT_EQ(CConversationManager::CameraTags(camera), CConversationManager::TagBits("1"));
    // Bits 31 and 29, which are tags '1' and '3'.
    cameraClass->fTags = 0xA0000000u;
    EXPECT_EQ(CConversationManager::CameraTags(camera), CConversationManager::TagBits("13"));
    // Unhooked first, so the camera's destructor has no class to reach and the class is deleted
    // once, below.
    camera->fEntityClass = nullptr;
    delete camera;
    delete cameraClass;
    EXPECT_EQ(talk->PickRandomCamera(), nullptr) << "no group";
}

TEST_F(Conversations, ALineLastsForItsSpeechAndItsWait)
{
    // 10 characters: 1.2 s and the stop's 0.04 s; a wait of 2 s outlasts it; 50 characters last 2.04 s.
    Use({{"K", "n_a_1", nullptr, 10}, {"K_1", "n_a_1", "W(2)", 10}, {"K_2", "n_a_1", nullptr, 50}});
    ASSERT_EQ(Start("K"), 1);
    // At 60 frames a second, 1.24 s is 74.4 frames, so the line ends on the 75th. The tolerance of
    // 1 allows for rounding in the summed steps.
    EXPECT_NEAR(FramesToNextLine(), 75, 1);
    EXPECT_EQ(talk->m_currentLine, 1);
    EXPECT_TRUE(talk->m_flags & CONVERSATION_WAIT);
    // The wait runs alongside the speech, not after it: 2 s is 120 frames, where 1.24 s and 2 s
    // added together would be about 194.
    EXPECT_NEAR(FramesToNextLine(), 120, 1);
    EXPECT_FALSE(talk->m_flags & CONVERSATION_WAIT) << "cleared by the next line";
    // 2.04 s is 122.4 frames, so 123.
    EXPECT_NEAR(FramesToNextLine(), 123, 1);
    EXPECT_FALSE(talk->m_flags & CONVERSATION_PLAYING);
    EXPECT_TRUE(talk->m_flags & CONVERSATION_JUSTFINISHED);
}

TEST_F(Conversations, CommandsRunAtTheirFractionOfTheSpeech)
{
    Use({{"K", "n_a_1", "T(50) M(n happy) T(150) M(p sad)", 50}});
    ASSERT_EQ(Start("K"), 1);
    int frames = 0;
    // The bound stops the loop if the command never runs; the count check below then fails.
    while (std::strcmp(talk->m_characters[1].m_mood, "happy") != 0 && frames < 500) {
        Frame();
        frames++;
    }
    EXPECT_NEAR(frames, 60, 2) << "half of 2 s";
    EXPECT_STREQ(talk->m_characters[0].m_mood, "neutral") << "T(150) waits for the line's end";
    // Plays out the rest of the only line, which ends the conversation and runs the command held
    // at fraction 1.
    FramesToNextLine();
    EXPECT_STREQ(talk->m_characters[0].m_mood, "sad");
}

TEST_F(Conversations, TheSkipIsIgnoredInALinesFirstFifthOfASecond)
{
    Use({{"K", "n_a_1", nullptr, 50}, {"K_1", "n_a_1", nullptr, 50}});
    ASSERT_EQ(Start("K"), 1);
    // Held from the first frame on, so only the line's age can keep the skip from working.
    Cross(1.0f);
    // 11 frames make 0.183 s, still under 0.2 s; the twelfth reaches it.
    for (int i = 0; i < 11; i++)
        Frame();
    EXPECT_EQ(talk->m_currentLine, 0) << "0.18 s in";
    Frame();
    Frame();
    EXPECT_EQ(talk->m_currentLine, 1) << "0.2 s in the speech stops and the line ends";
    Cross(0.0f);
    EXPECT_LT(talk->m_lineTime, 0.02f);
}

TEST_F(Conversations, NextSubtitleMovesOnWithoutSpeakingTheSkippedLine)
{
    Use({{"K", "n_a_1", "T(50) D()", 50}, {"K_1", "n_a_1", nullptr, 50}, {"K_2", "n_a_1", nullptr, 10}});
    ASSERT_EQ(Start("K"), 1);
    FramesToNextLine();
    EXPECT_EQ(talk->m_currentLine, 1) << "the D moved to line 1 at half the speech";
    // The speech manager's current entry has moved along with the line index.
    EXPECT_EQ(speech->m_current.entry, talk->m_pStringTable->FindStringTableEntry("K_1", 0));
    FramesToNextLine();
    EXPECT_EQ(talk->m_currentLine, 2) << "the line after the skipped one";
}

TEST_F(Conversations, TheFaceIconComesFromTheSpeakerKey)
{
    struct Case {
        const char* key;
        const char* icon;   // null: the previous one kept
        int player;
    };
    // The icon's name is the part between the first two underscores: ch2_bob_hi gives bob. Without
    // a second underscore, or with nothing between the two, the previous icon stays. A key
    // beginning with p or P belongs to character 0, the others to character 1.
    const Case cases[] = {
        {"ch2_bob_hi", "t_icon_bob_hud", 0},
        {"p_gulpo_1", "t_icon_gulpo_hud", 1},
        {"P_x", nullptr, 1},
        {"a__b", nullptr, 0},
        {"n_", nullptr, 0},
        {"a_b_", "t_icon_b_hud", 0},
    };
    // Carried from case to case, so the order of the cases matters: P_x expects the gulpo icon set
    // just before it.
    uint32_t icon = 0;
    for (const Case& c : cases) {
        CConversationCharacter* who = talk->GetCharacterFromString(c.key, 1);
        if (c.icon)
            icon = bkStringCRC(c.icon, 0);
        EXPECT_EQ(talk->m_faceIconCRC, icon) << c.key;
        EXPECT_EQ(who, &talk->m_characters[c.player ? 0 : 1]) << c.key;
    }
}

}   // namespace

namespace {

TEST_F(Conversations, EachLineHasTheWholePool)
{
    // T(100) holds all six until the line's end. Two lines together would need twelve places and
    // the pool has ten, so each line must give its own back before the next is read.
    const char* six = "T(100) L(1) L(2) L(3) L(4) L(5) L(6)";
    Use({{"K", "n_a_1", six, 10}, {"K_1", "n_a_1", six, 10}, {"K_2", "n_a_1", six, 10}});
    ASSERT_EQ(Start("K"), 1);
    for (int line = 0; line < 3; line++) {
        SCOPED_TRACE(line);
        EXPECT_EQ(talk->m_currentLine, line);
        EXPECT_EQ(Listed().size(), 6u) << "the line's own six; the last line's ran at its end";
        // On the third round this ends the conversation instead of reaching another line.
        FramesToNextLine();
    }
    EXPECT_TRUE(Listed().empty());
    EXPECT_FALSE(talk->m_flags & CONVERSATION_PLAYING);
}

}   // namespace

namespace {

TEST_F(Conversations, TheScriptActionStartsTheConversationAtPriorityZero)
{
    Use({{"K", "n_a_1", nullptr, 10}, {"L", "n_a_1", nullptr, 10}});
    CGameMode_World* world = CGameMode_World::Current();
    ASSERT_NE(world, nullptr);
    CFStartConversationWithPlayer parms;
    parms.fTable = 0xDEADBEEF;   // not read
    parms.fConversation = bkStringCRC("Missing", 0);
    // The action is first tried with a place, so the node has to exist in the empty world; the
    // null place is tried at the end.
    parms.fPlace.node = world->FindNode("Nothing", nullptr, 1);
    ASSERT_NE(parms.fPlace.node, nullptr);
    StartConversationWithPlayer(&parms);
    EXPECT_FALSE(talk->m_flags & CONVERSATION_PLAYING) << "no such conversation";
    parms.fConversation = bkStringCRC("K", 0);
    StartConversationWithPlayer(&parms);
    EXPECT_TRUE(talk->m_flags & CONVERSATION_PLAYING);
    EXPECT_EQ(talk->m_conversationCRC, bkStringCRC("K", 0));
    // Priority 0 is enough when nothing is playing, but it can never replace a running
    // conversation, as the L request below shows.
    EXPECT_EQ(talk->m_priority, 0);
    EXPECT_EQ(talk->m_pCameraGroup, nullptr);
    parms.fConversation = bkStringCRC("L", 0);
    StartConversationWithPlayer(&parms);
    EXPECT_EQ(talk->m_conversationCRC, bkStringCRC("K", 0)) << "a second at the same priority is refused";
    parms.fPlace.node = nullptr;
    // K has to be stopped first, or L would be refused for its equal priority and the missing
    // place would not be tested.
    talk->StopConversation();
    StartConversationWithPlayer(&parms);
    EXPECT_EQ(talk->m_conversationCRC, bkStringCRC("L", 0)) << "without a place the player stays where he is";
}

}   // namespace
