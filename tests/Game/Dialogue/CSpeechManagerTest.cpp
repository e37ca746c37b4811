// The speech manager's lines without a speech package: the stream name the
// speaker key gives, the durations worked out, the frames a line lasts,
// pausing, stopping, and the subtitle and chat items hidden and shown again.
#include <gtest/gtest.h>

#include <string>

#include "Audio/CAudioManager.h"
#include "Dialogue/CSpeechManager.h"
#include "Dialogue/CConversationManager.h"
#include "FrontEnd/CComponent_Hud.h"
#include "FrontEnd/CFrontEnd_Manager.h"
#include "Framework/Modes/CMode_Game.h"
#include "Game/Cameras/CameraLevelTestEnv.h"
#include "Game/Dialogue/DialogueTestWorld.h"
#include "bKernel/bString.h"
#include "bKernel/bStringTable.h"
#include "feCore/CFResource.h"
#include "feCore/CFSystem.h"

namespace {

struct Speech : CameraLevelTest {
    void SetUp() override
    {
        LevelWorldTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(LoadSource("Empty", kDialogueEmptyWorld));
        speech = game->m_pSpeechManager;
        ASSERT_NE(speech, nullptr);
        game->m_pHud = new ("File", 0, BALLOC_GAME) CComponent_Hud;
    }
    void TearDown() override
    {
        if (speech)
            speech->StopSpeech(1, 1, 1);
        delete game->m_pHud;
        game->m_pHud = nullptr;
        CameraLevelTest::TearDown();
    }
    // An entry of that many characters spoken by the key.
    _TBStringTableString* Line(const char* key, uint32_t length)
    {
        entry = {};
        entry.sideText = key;
        entry.word = length;
        entry.keyCrc = 77;
        return &entry;
    }
    // Frames of a sixtieth until the manager is idle; the count.
    int FramesToIdle(int bound = 1000)
    {
        int frames = 0;
        for (; frames < bound && speech->m_state != SPEECHSTATE_IDLE; frames++)
            speech->Update();
        return frames;
    }

    CSpeechManager* speech = nullptr;
    _TBStringTableString entry = {};
    TFColour colour = {10, 20, 30, 40};
};

TEST_F(Speech, TheKeyNamesTheStreamWithWavAddedUnlessItHasIt)
{
    const std::pair<const char*, const char*> cases[] = {
        {"ch1_hello", "ch1_hello.wav"},
        {"ch1_hello.wav", "ch1_hello.wav"},
        {"CH1_Hello", "ch1_hello.wav"},
    };
    for (const auto& [key, stream] : cases) {
        EXPECT_EQ(speech->PlaySpeech(Line(key, 10), colour, nullptr, 5), 0) << "no package: shown at once";
        EXPECT_EQ(speech->m_current.soundCRC, bkStringLwrCRC(stream, 0)) << key;
        speech->StopSpeech(1, 0, 1);
    }
    speech->PlaySpeech(Line(nullptr, 10), colour, nullptr, 0);
    EXPECT_EQ(speech->m_current.soundCRC, 0u) << "no key, no sound";
}

// Without a stream or lip-sync data a line lasts 0.02 s a character plus 1 s,
// and 2 s without text; the line ends 0.04 s after its time.
TEST_F(Speech, ALineWithoutStreamLastsByItsLength)
{
    struct Case {
        uint32_t length;
        float duration;
        int frames;
    };
    const Case cases[] = {{50, 2.0f, 123}, {0, 2.0f, 123}, {10, 1.2f, 75}};
    for (const Case& c : cases) {
        speech->PlaySpeech(Line("nobody", c.length), colour, nullptr, 9);
        EXPECT_EQ(speech->m_state, SPEECHSTATE_SPEAKING);
        EXPECT_NEAR(speech->m_duration, c.duration, 1e-5f) << c.length;
        EXPECT_EQ(FramesToIdle(), c.frames) << c.length;
    }
}

TEST_F(Speech, TheChatItemShowsTheLineForItsTimeAndAQuarter)
{
    CFStringTableResource table(0, "talk");
    game->m_pConversationManager->SetStringTable(&table);
    speech->PlaySpeech(Line("ch2_hi", 50), colour, nullptr, 1234);
    CComponent_Hud* hud = game->m_pHud;
    EXPECT_EQ(speech->m_current.faceIcon, 1234u);
    // Shown for the line's time and a quarter (the bare HUD has no panel to slide the item in).
    EXPECT_NEAR(hud->m_items[HUDITEM_CHAT].stayTime, 2.25f, 1e-5f);
    for (int i = 0; i < 30; i++)
        speech->Update();
    EXPECT_NEAR(speech->GetTValue(), 0.25f, 1e-3f);
    speech->SetSubtitle(&entry);
    EXPECT_NEAR(hud->m_items[HUDITEM_CHAT].stayTime, 1.75f, 1e-3f) << "the rest of the line";
    game->m_pConversationManager->SetStringTable(nullptr);
}

TEST_F(Speech, PausedTimeDoesNotRunAndAStopIsIdleAtOnce)
{
    speech->PlaySpeech(Line("nobody", 50), colour, nullptr, 0);
    for (int i = 0; i < 10; i++)
        speech->Update();
    speech->Pause();
    for (int i = 0; i < 100; i++)
        speech->Update();
    EXPECT_NEAR(speech->m_elapsed, 10.0f / 60.0f, 1e-4f);
    EXPECT_EQ(speech->m_state, SPEECHSTATE_SPEAKING);
    speech->Unpause();
    // A line queued while one speaks waits; StopSpeech(1, 0, 1) drops it and is idle at once.
    EXPECT_EQ(speech->PlaySpeech(Line("other", 5), colour, nullptr, 0), 1);
    EXPECT_EQ(speech->m_queued.entry, &entry);
    speech->StopSpeech(1, 0, 1);
    EXPECT_EQ(speech->m_state, SPEECHSTATE_IDLE);
    EXPECT_EQ(speech->m_queued.entry, nullptr);
    EXPECT_EQ(speech->m_current.entry, &entry) << "the chat item keeps its line";
    EXPECT_EQ(speech->GetTValue(), 0.0f);
}

TEST_F(Speech, ALongPackageNameIsRefused)
{
    EXPECT_EQ(speech->OpenSpeechPakAndLoadResources(std::string(200, 'a').c_str()), 0);
    EXPECT_EQ(speech->m_pPackage, nullptr);
    EXPECT_EQ(speech->OpenSpeechPakAndLoadResources("NoSuchLevel"), 0);
    EXPECT_EQ(speech->OpenSpeechPakAndLoadResources(nullptr), 0);
}

// A pause screen opening over a spoken line hides the subtitle and chat items
// with the time they had left; closing it shows them again for that time, the
// chat item only while a conversation plays, with its face icon.
TEST_F(Speech, SubtitlesHiddenAroundAPauseComeBackWithTheirTime)
{
    CComponent_Hud* hud = game->m_pHud;
    CFrontEnd_Manager* screens = game->m_pFrontEndManager;
    CFrontEnd_Manager* made = nullptr;
    if (!screens)
        screens = game->m_pFrontEndManager = made = new ("File", 0, BALLOC_GAME) CFrontEnd_Manager;
    const bool wasActive = screens->m_records[FRONTEND_HUD].active;
    for (int item : {HUDITEM_SUBTITLE, HUDITEM_CHAT}) {
        hud->m_items[item].state = HUDSLIDE_ON;
        hud->m_items[item].stayTime = 3.0f;
    }
    screens->m_records[FRONTEND_HUD].active = false;
    speech->HideSubtitles();
    EXPECT_EQ(speech->m_subtitleHidden, 0) << "nothing while the HUD screen is not active";
    screens->m_records[FRONTEND_HUD].active = true;
    speech->HideSubtitles();
    EXPECT_EQ(speech->m_subtitleHidden, 1);
    EXPECT_EQ(speech->m_chatHidden, 1);
    EXPECT_EQ(speech->m_chatTimeLeft, 3.0f);
    EXPECT_EQ(hud->m_items[HUDITEM_CHAT].state, uint32_t(HUDSLIDE_OUTREQUESTED));
    EXPECT_EQ(hud->m_items[HUDITEM_CHAT].stayTime, 0.0f);
    // No conversation plays: only the subtitle comes back.
    game->m_pConversationManager->m_flags = 0;
    speech->UnhideSubtitles();
    EXPECT_EQ(hud->m_items[HUDITEM_SUBTITLE].state, uint32_t(HUDSLIDE_INREQUESTED));
    EXPECT_EQ(hud->m_items[HUDITEM_SUBTITLE].stayTime, 3.0f);
    EXPECT_EQ(speech->m_chatHidden, 1);
    game->m_pConversationManager->m_flags = CONVERSATION_PLAYING;
    speech->UnhideSubtitles();
    EXPECT_EQ(speech->m_chatHidden, 0);
    EXPECT_EQ(hud->m_items[HUDITEM_CHAT].state, uint32_t(HUDSLIDE_INREQUESTED));
    EXPECT_EQ(hud->m_items[HUDITEM_CHAT].stayTime, 3.0f);
    game->m_pConversationManager->m_flags = 0;
    screens->m_records[FRONTEND_HUD].active = wasActive;
    if (made) {
        game->m_pFrontEndManager = nullptr;
        delete made;
    }
}

}   // namespace
