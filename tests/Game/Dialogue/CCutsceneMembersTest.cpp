// The cutscene's members, segments and cuts, and its speech, subtitles and
// bars: the play order and the marker stepping as tables, the subtitle
// pieces over a hand-made string table, the bars' slides, and the members'
// entry and exit over a locator read from a world source.
#include <gtest/gtest.h>

#include <cfloat>
#include <string>
#include <vector>

#include "Audio/CMusicManager.h"
#include "Dialogue/CCutsceneLocator.h"
#include "Dialogue/CCutsceneManager.h"
#include "FrontEnd/CComponent_Hud.h"
#include "Framework/Main/GameNodeFactories.h"
#include "Framework/Overlays/COverlaySet.h"
#include "Framework/Overlays/CTextureOverlay.h"
#include "Framework/Props/CSimpleAnimObject.h"
#include "Game/Cameras/CameraLevelTestEnv.h"
#include "bActor/bActorTypes.h"
#include "bKernel/bStringTable.h"
#include "feCore/CFResource.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFActionListEntry.h"
#include "frRuntime/frRegistries.h"

namespace {

// Builds a bare actor around each list of start frames and lets GeneratePlayOrder fill an
// otherwise zeroed record. The expected numbers are indices into the actor's segment table, not
// frames, so the table itself is never reordered.
TEST(CutscenePlayOrder, SegmentsPlayByStartFrameKeepingTheTableOrderOfEqualOnes)
{
    struct Case {
        std::vector<int32_t> frames;   // whole frames
        std::vector<int> order;
    };
    // In the last row segment 3 starts first (frame 1), segments 1 and 2 tie at frame 3 and keep
    // their table order, and segment 0 (frame 7) comes last, giving 3, 1, 2, 0. The first row has
    // no segments at all, yet the order still holds one entry, index 0.
    const Case cases[] = {
        {{}, {0}},
        {{40}, {0}},
        {{30, 0, 60}, {1, 0, 2}},
        {{10, 10, 5}, {2, 0, 1}},
        {{7, 3, 3, 1}, {3, 1, 2, 0}},
    };
    for (const Case& c : cases) {
        std::vector<_TBActorAnimSegment> segments(c.frames.size());
        // Start frames are stored with ten fractional bits, so a whole frame 30 goes in as 30 <<
        // 10 = 30720.
        for (size_t i = 0; i < c.frames.size(); i++)
            segments[i].firstFrame = c.frames[i] << 10;
        _TBActor actor = {};
        actor.segments = segments.data();
        actor.segmentCount = uint32_t(segments.size());
        sCutsceneInfo record = {};
        CCutsceneManager::GeneratePlayOrder(&record, &actor);
        // An ASSERT, because the loop below indexes the record by the expected length and would
        // read entries that were not written if the counts differed.
        ASSERT_EQ(record.m_playOrderCount, c.order.size());
        for (size_t i = 0; i < c.order.size(); i++)
            EXPECT_EQ(record.m_playOrder[i], c.order[i]) << i;
    }
}

// The limit is applied to the table before sorting. Start frames run downwards (segment 0 at frame
// 60, segment 59 at frame 1), so sorting all sixty would put 59 first. Index 49 in front shows
// that segments 50 to 59 were left out although they start earliest.
TEST(CutscenePlayOrder, AFiftyFirstSegmentIsNeverPlayed)
{
    std::vector<_TBActorAnimSegment> segments(60);
    for (int i = 0; i < 60; i++)
        segments[i].firstFrame = (60 - i) << 10;
    _TBActor actor = {};
    actor.segments = segments.data();
    actor.segmentCount = 60;
    sCutsceneInfo record = {};
    CCutsceneManager::GeneratePlayOrder(&record, &actor);
    EXPECT_EQ(record.m_playOrderCount, CUTSCENE_SEGMENTS);
    EXPECT_EQ(record.m_playOrder[0], 49);
    EXPECT_EQ(record.m_playOrder[49], 0);
}

TEST(CutsceneSubtitles, OneStepAFrameForTheLatestMarkerPassed)
{
    // StepMarker takes the markers that lie after the last position and up to and including the
    // current one. It returns the index of the latest of them, or -1 when there is none.
    const int markers[] = {100, 200, 300};
    struct Case {
        int last, now, step;
    };
    const Case cases[] = {
        {0, 250, 1},     // 100 and 200 passed: one step, for 200
        {100, 150, -1},  // a marker at the previous position is not taken again
        {150, 200, 1},   // one at the current position is
        {300, 5000, -1},
        {0, 99, -1},
    };
    // Worked through for the first row: from 0 to 250 both 100 and 200 are passed, and the result
    // is index 1 rather than a count of 2, so two markers in one frame cost a single step.
    for (const Case& c : cases)
        EXPECT_EQ(CCutsceneManager::StepMarker(markers, 3, c.last, c.now), c.step) << c.last << " " << c.now;
    // With a count of 0 the marker pointer may be null.
    EXPECT_EQ(CCutsceneManager::StepMarker(nullptr, 0, 0, 100), -1);
}

// Fixture for cutscene tests that need a loaded level. Tests load a world source, then drive the
// manager by hand through Frame, RunUntil and StreamReady; no real speech stream is opened for
// them.
struct CutsceneLevel : CameraLevelTest {
    void SetUp() override
    {
        // Calls the set-up of LevelWorldTest by name, so anything CameraLevelTest might add in a
        // set-up of its own does not run here, while TearDown does go through CameraLevelTest.
        LevelWorldTest::SetUp();
        // The world sources name these factories as text, so they have to be registered before a
        // test calls LoadSource.
        frRegisterNodeFactory("CCutsceneCamera", NodeFactory_CCutsceneCamera);
        frRegisterNodeFactory("CCutsceneLocator", NodeFactory_CCutsceneLocator);
        frRegisterNodeFactory("CSimpleAnimObject", NodeFactory_CSimpleAnimObject);
        manager = game->m_pCutsceneManager;
        game->m_pHud = new ("File", 0, BALLOC_GAME) CComponent_Hud;
        // These are static and outlive a test, so they are cleared both here and in TearDown to
        // keep one test's stream progress from reaching the next.
        CMusicManager::m_preseek = CMusicManager::m_finished = 0;
    }
    void TearDown() override
    {
        // A global that the cut test points at nodes of its own level; left set, it would refer to
        // nodes of a world that is gone.
        fCurrentActionNode = nullptr;
        CMusicManager::m_preseek = CMusicManager::m_finished = 0;
        // The fixture made the HUD, so it deletes it, and clears the game's pointer before the
        // base tear-down runs.
        delete game->m_pHud;
        game->m_pHud = nullptr;
        CameraLevelTest::TearDown();
    }
    // One frame at a step of 1. The backdrop's alpha moves first, then the game's fade, and the
    // manager last, so it runs after the fade of the same frame has advanced.
    void Frame()
    {
        game->m_pScreenFade->m_backdropAlpha.Update(1.0f);
        game->UpdateFade();
        manager->Update(1.0f);
    }
    // Gives up quietly after the bound, so a caller that depends on the state has to check it
    // afterwards.
    void RunUntil(int state, int bound = 200)
    {
        for (int i = 0; i < bound && manager->GetCurrentState() != state; i++)
            Frame();
    }
    // Takes the place of waiting for the speech stream: it may only be called while settling, and
    // the next Frame then brings the manager to playing. A failed ASSERT here leaves just this
    // helper, not the test that called it.
    void StreamReady()
    {
        ASSERT_EQ(manager->GetCurrentState(), CUTSCENESTATE_SETTLING);
        // The handle is merely the address of an int, good for a non-null pointer but not for
        // reading a stream's fields through it.
        manager->m_pSpeechStream = reinterpret_cast<_TFStreamHandle*>(&streamStandIn);
        manager->m_state = CUTSCENESTATE_STARTING;
        CMusicManager::m_preseek = 1;
    }

    CCutsceneManager* manager = nullptr;
    int streamStandIn = 0;
};

const char* const kEmpty = R"(
sector World class WorldSector
  node refpoint Nothing
  end
end
)";

// The file number does not follow from the id: 2 gives cs3, 3 gives cs2 and 8 gives cs1, while 1
// and 9 share the character speech file.
TEST_F(CutsceneLevel, EachIdSpeaksItsOwnFile)
{
    ASSERT_NO_FATAL_FAILURE(LoadSource("Empty", kEmpty));
    const std::pair<int, const char*> cases[] = {
        {1, "CharacterCutsceneSpeech.wav"}, {2, "cs3.wav"}, {3, "cs2.wav"}, {4, "cs4.wav"}, {5, "cs5.wav"},
        {6, "cs6.wav"}, {7, "cs7.wav"}, {8, "cs1.wav"}, {9, "CharacterCutsceneSpeech.wav"},
    };
    for (const auto& [id, file] : cases) {
        // A fresh record for each id, so a name left by the previous one cannot satisfy the check.
        sCutsceneInfo record = {};
        manager->ChooseSpeechFile(&record, id);
        EXPECT_STREQ(record.m_speechFile, file) << id;
    }
}

// A table of three entries: "A@B@C" shows for three markers, then "D", then
// "@E" (an "@" first: an empty piece), "E"; past the table nothing is shown.
TEST_F(CutsceneLevel, SubtitlesStepThroughPiecesAndEntriesAndStopAtTheTablesEnd)
{
    ASSERT_NO_FATAL_FAILURE(LoadSource("Empty", kEmpty));
    _TBStringTableString strings[3] = {};
    strings[0].text = u"A@B@C";
    strings[0].keyCrc = 11;
    strings[0].sideText = "ch2.wav";
    strings[1].text = u"D";
    strings[1].keyCrc = 22;
    strings[2].text = u"@E";
    strings[2].keyCrc = 33;
    _TBStringTable table = {};
    table.strings = strings;
    table.stringCount = 3;
    CFStringTableResource resource(0, "subtitles");
    resource.fTable = &table;
    manager->m_pStringTable = &resource;
    // Sets the manager up as if the first entry had just been chosen: the entry pointer on it, and
    // its whole text still waiting in m_remainingText.
    manager->m_pSubtitleEntry = &strings[0];
    std::u16string text = u"A@B@C";
    // Runs one past the text's length so that the terminator is written too.
    for (size_t i = 0; i <= text.size(); i++)
        manager->m_remainingText[i] = i < text.size() ? text[i] : u'\0';
    CComponent_Hud* hud = game->m_pHud;
    ASSERT_NE(hud, nullptr);
    // A line shown asks the subtitle item to stay until it is taken away (the bare HUD has no
    // panel to slide it in).
    SHudItemRecord& line = hud->m_items[HUDITEM_SUBTITLE];
    int shown = 0;
    // Takes the item away before each step, so a stay time of FLT_MAX afterwards can only come
    // from that step.
    const auto step = [&] {
        line.state = HUDSLIDE_OFF;
        line.stayTime = 0.0f;
        manager->UpdateSubtitleSegment();
        if (line.stayTime == FLT_MAX)
            shown++;
    };
    struct Step {
        std::u16string shown;
        uint32_t key;
    };
    // A piece that ends at an "@" leaves m_shownText empty; the last piece of an entry stays in
    // it, hence C, D and E. The entry pointer remains on an entry while its last piece shows and
    // moves on with the following step, so the key is still 11 at C and becomes 22 at D.
    const Step steps[] = {{u"", 11}, {u"", 11}, {u"C", 11}, {u"D", 22}, {u"", 33}, {u"E", 33}};
    for (const Step& each : steps) {
        step();
        EXPECT_EQ(std::u16string(manager->m_shownText), each.shown);
        ASSERT_NE(manager->m_pSubtitleEntry, nullptr);
        EXPECT_EQ(manager->m_pSubtitleEntry->keyCrc, each.key);
    }
    // All six steps asked for the line to be shown, including the three whose text reads empty.
    EXPECT_EQ(shown, 6);
    EXPECT_EQ(manager->m_speakerColour[0], 1.0f) << "the last entry names no speaker: white";
    step();
    EXPECT_EQ(manager->m_pSubtitleEntry, nullptr) << "no entry past the table";
    // A further step with no entry must be harmless: the count stays at 6.
    step();
    EXPECT_EQ(shown, 6);
    // Table and resource live on this function's stack, so both links are cut before they go out
    // of scope.
    resource.fTable = nullptr;
    manager->m_pStringTable = nullptr;
}

TEST_F(CutsceneLevel, TheSpeakersColourIsStored)
{
    ASSERT_NO_FATAL_FAILURE(LoadSource("Empty", kEmpty));
    _TBStringTableString entry = {};
    entry.text = u"Hello";
    entry.sideText = "ch2.wav";
    manager->m_pSubtitleEntry = &entry;
    // The piece to show is taken from m_remainingText, not from the entry's text; the entry
    // supplies the speaker through its sideText, here ch2.wav with red 0 and green 0.8.
    manager->m_remainingText[0] = u'H';
    manager->m_remainingText[1] = u'\0';
    manager->UpdateSubtitleSegment();
    EXPECT_EQ(manager->m_speakerColour[0], 0.0f);
    EXPECT_EQ(manager->m_speakerColour[1], 0.8f);
    EXPECT_EQ(game->m_pHud->m_items[HUDITEM_SUBTITLE].stayTime, FLT_MAX) << "shown";
}

// A handle the stream handler took back is no stream of ours: nothing steps.
TEST_F(CutsceneLevel, AHandleTakenBackStepsNothing)
{
    ASSERT_NO_FATAL_FAILURE(LoadSource("Empty", kEmpty));
    _TFStreamHandle released = {};
    manager->m_pSpeechStream = &released;
    // The manager holds a non-zero speech CRC while the handle is all zero, which
    // SpeechStreamInUse has to report as not in use.
    manager->m_speechCRC = 1234;
    // An entry with text waiting is in place, so a step would have something to show; the item
    // staying off proves that none was made.
    _TBStringTableString entry = {};
    entry.text = u"X";
    manager->m_pSubtitleEntry = &entry;
    manager->m_remainingText[0] = u'X';
    manager->m_remainingText[1] = u'\0';
    EXPECT_FALSE(manager->SpeechStreamInUse());
    game->m_pHud->m_items[HUDITEM_SUBTITLE].state = HUDSLIDE_OFF;
    manager->ProcessSubtitles();
    EXPECT_EQ(game->m_pHud->m_items[HUDITEM_SUBTITLE].state, uint32_t(HUDSLIDE_OFF));
    manager->m_pSpeechStream = nullptr;
}

// In, the bars cover 60 units at each edge and are opaque black; out, they
// lie wholly outside and are clear. Turned on twice, two sets of changes queue.
TEST_F(CutsceneLevel, TheBarsSlideInAndOutOverASecond)
{
    ASSERT_NO_FATAL_FAILURE(LoadSource("Empty", kEmpty));
    CTextureOverlay* top = manager->m_pTopBar;
    CTextureOverlay* bottom = manager->m_pBottomBar;
    // Out, the bars sit at 270 and -270; in, at 210 and -210, which is the 60 units of travel.
    EXPECT_EQ(top->m_info[OVERLAYINFO_POSITION].value[1], 270.0f);
    EXPECT_EQ(bottom->m_info[OVERLAYINFO_POSITION].value[1], -270.0f);
    manager->EnableWidescreenBars(true);
    // A slide takes 60 updates, so 30 is its middle.
    for (int i = 0; i < 30; i++) {
        top->Update();
        bottom->Update();
    }
    // Half way: the bottom bar (fast, then slow) is further in than the top one (eased).
    EXPECT_GT(270.0f + bottom->m_info[OVERLAYINFO_POSITION].value[1], 270.0f - top->m_info[OVERLAYINFO_POSITION].value[1]);
    // Together with the first 30 this makes 70 updates, ten more than the slide needs, so the bars
    // have come to rest.
    for (int i = 0; i < 40; i++) {
        top->Update();
        bottom->Update();
    }
    EXPECT_NEAR(top->m_info[OVERLAYINFO_POSITION].value[1], 210.0f, 1e-3f);
    EXPECT_NEAR(bottom->m_info[OVERLAYINFO_POSITION].value[1], -210.0f, 1e-3f);
    EXPECT_NEAR(top->m_info[OVERLAYINFO_COLOUR].value[3], 1.0f, 1e-3f);
    manager->EnableWidescreenBars(false);
    for (int i = 0; i < 70; i++) {
        top->Update();
        bottom->Update();
    }
    EXPECT_NEAR(top->m_info[OVERLAYINFO_POSITION].value[1], 270.0f, 1e-3f);
    EXPECT_NEAR(bottom->m_info[OVERLAYINFO_COLOUR].value[3], 0.0f, 1e-3f);
    manager->EnableWidescreenBars(true);
    manager->EnableWidescreenBars(true);
    // No update runs between the two calls, so both position changes are still queued. The
    // finished slides from before no longer count.
    EXPECT_EQ(top->m_info[OVERLAYINFO_POSITION].taskCount, 2u);
}

// Locator Show (id 2) at (0, 0, 1000) with its destination Stage in the same
// sector: a camera box, a crate (a simple animated object), a child of
// another class, and eight more members of which the ninth entered finds
// no record.
const char* const kMembers = R"(
sector World class WorldSector
  node camera CutsceneCamera class CutsceneCamera factory CCutsceneCamera
    position 0 500 -1000
  end
  node refpoint Stage
    position 0 0 500
  end
  node prop Rig class "Simple Anim Object" factory CSimpleAnimObject
    position 0 0 0
  end
  node prop Crate class "Simple Anim Object" factory CSimpleAnimObject
    position 300 0 -200
  end
  node refpoint P1
  end
  node refpoint P2
  end
  node refpoint P3
  end
  node refpoint P4
  end
  node refpoint P5
  end
  node refpoint P6
  end
  node refpoint P7
  end
  node refpoint Show class CutsceneLocator factory CCutsceneLocator
    position 0 0 1000
    set fCutsceneValue=2 fCutsceneNode=Stage
    node refpoint Box class CutsceneMember
      set fMemberNode=Rig fMemberValue=2
    end
    node refpoint CrateMember class CutsceneMember
      set fMemberNode=Crate
    end
    node refpoint Stranger
    end
    node refpoint M1 class CutsceneMember
      set fMemberNode=P1
    end
    node refpoint M2 class CutsceneMember
      set fMemberNode=P2
    end
    node refpoint M3 class CutsceneMember
      set fMemberNode=P3
    end
    node refpoint M4 class CutsceneMember
      set fMemberNode=P4
    end
    node refpoint M5 class CutsceneMember
      set fMemberNode=P5
    end
    node refpoint M6 class CutsceneMember
      set fMemberNode=P6
    end
    node refpoint M7 class CutsceneMember
      set fMemberNode=P7
    end
  end
end
)";

TEST_F(CutsceneLevel, MembersEnterUpToEightAndLeaveBackInPlace)
{
    ASSERT_NO_FATAL_FAILURE(LoadSource("Members", kMembers));
    auto* crate = Get<CSimpleAnimObject>("Crate");
    ASSERT_NE(crate, nullptr);
    // Id 2 is the fCutsceneValue of the locator Show.
    manager->Start(2);
    RunUntil(CUTSCENESTATE_SETTLING);
    // The records go in child order to Rig, Crate and P1 to P6, which makes eight; M7 is the ninth
    // member, so its node P7 gets none.
    EXPECT_EQ(manager->m_memberCount, CUTSCENE_MEMBERS) << "the stranger is passed over, the ninth finds no record";
    EXPECT_EQ(manager->GetCutsceneData(Get("P7")), nullptr);
    const sCutsceneSaveData* record = manager->GetCutsceneData(crate);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->propObject, 0);
    // The record keeps the pose from before the cutscene, which is what puts the crate back at the
    // end.
    EXPECT_EQ(record->position[0], 300.0f);
    EXPECT_EQ(record->sector, crate->fSector);
    // Rig belongs to the member with fMemberValue=2: it becomes the camera box and is hidden
    // rather than shown as an actor.
    EXPECT_EQ(manager->m_pCameraBoxNode, Get("Rig"));
    EXPECT_FALSE(Get("Rig")->fFlags & FWORLDNODE_SHOWN);
    StreamReady();
    Frame();
    ASSERT_EQ(manager->GetCurrentState(), CUTSCENESTATE_PLAYING);
    EXPECT_TRUE(crate->fFlags & FWORLDNODE_SHOWN) << "a simple animated object shows at its start";
    EXPECT_EQ(crate->fTransform->fPosition[0], 0.0f) << "without root motion it stands at the locator's origin pose";
    // Without animations every member finishes its only segment: the cutscene ends.
    Frame();
    Frame();
    EXPECT_EQ(manager->GetCurrentState(), CUTSCENESTATE_STOPPED);
    // Stopping does not yet release the members; their records are gone and their places restored
    // by the time the manager is idle.
    RunUntil(CUTSCENESTATE_IDLE);
    EXPECT_EQ(manager->m_memberCount, 0);
    EXPECT_EQ(crate->fTransform->fPosition[0], 300.0f) << "back in place";
    EXPECT_EQ(crate->fTransform->fPosition[2], -200.0f);
    EXPECT_FALSE(crate->fFlags & FWORLDNODE_SHOWN);
}

TEST_F(CutsceneLevel, CutsHoldUpToThreeNodesAndShowingTakesTheLowBit)
{
    ASSERT_NO_FATAL_FAILURE(LoadSource("Members", kMembers));
    manager->Start(2);
    RunUntil(CUTSCENESTATE_SETTLING);
    // All four are nodes of entered members, so the fourth is refused for lack of room and not for
    // want of a record.
    const char* names[] = {"P1", "P2", "P3", "P4"};
    for (const char* name : names) {
        // StartCut, EndCut and ShowCutsceneActor take no node; they act on the global current
        // action node, which has to be set before each call.
        fCurrentActionNode = Get(name);
        manager->StartCut();
    }
    EXPECT_EQ(manager->m_cutCount, CUTSCENE_CUTS) << "a fourth cut has no place";
    fCurrentActionNode = Get("P2");
    manager->StartCut();
    EXPECT_EQ(manager->m_cutCount, CUTSCENE_CUTS) << "a second cut on a node moves its frame";
    EXPECT_EQ(manager->m_cuts[1].m_fraction, 0.0f) << "no animation package: fraction 0";
    // Ends the cut of P2, the current node. P3 moves down from slot 2 to slot 1 and the freed slot
    // is cleared, so the cuts in use stay packed at the front.
    manager->EndCut();
    EXPECT_EQ(manager->m_cutCount, 2);
    EXPECT_EQ(manager->m_cuts[1].m_pNode, Get("P3"));
    EXPECT_EQ(manager->m_cuts[2].m_pNode, nullptr);
    // A slot is free again by now, so this refusal comes from the node alone: Stranger is a child
    // of the locator but no member refers to it.
    fCurrentActionNode = Get("Stranger");
    manager->StartCut();
    EXPECT_EQ(manager->m_cutCount, 2) << "no member's node";
    fCurrentActionNode = Get("P1");
    // Only bit 0 decides: 2 is binary 10 and hides the node, 3 is binary 11 and shows it.
    manager->ShowCutsceneActor(2);
    EXPECT_FALSE(Get("P1")->fFlags & FWORLDNODE_SHOWN);
    manager->ShowCutsceneActor(3);
    EXPECT_TRUE(Get("P1")->fFlags & FWORLDNODE_SHOWN);
    fCurrentActionNode = nullptr;
}

}   // namespace
