// The front-end manager's calls against its records and the screen base's
// channels and settings, over the fixture world; the limits of screens,
// panels and selection sets over the crowded world.
#include "FrontEndFixtureEnv.h"

#include <vector>

#include "FrontEnd/CButton.h"
#include "FrontEnd/CMenu.h"
#include "FrontEnd/CMultiStringOverlay.h"
#include "FrontEnd/CSelectionSet.h"
#include "FrontEnd/FrontEndWidgets.h"
#include "GameSchema/fEntityClasses.h"

namespace {

// Numbers without a screen (none made, or outside the table) answer as
// empty and every call on them leaves the records as they are.
TEST_F(FrontEndFixture, CallsOnNumbersWithoutAScreenDoNothing)
{
    for (int n : {-1, 0, 4, 9, 16, 17, 100}) {
        SCOPED_TRACE(n);
        manager->StartPanel(n);
        manager->StartPanelAsChild(n, FRONTEND_PLAIN);
        manager->ClosePanel(n);
        manager->StopPanel(n, false);
        manager->ResetPanel(n);
        manager->SetToTop(n);
        manager->AllocSettingsMemory(n);
        manager->SaveSettings(n);
        EXPECT_EQ(manager->LoadSettings(n), 0);
        Frame();
        EXPECT_FALSE(manager->IsActive(n));
        EXPECT_EQ(manager->GetComponent(n), nullptr);
        EXPECT_EQ(manager->GetComponentParent(n), FRONTEND_NONE);
    }
    EXPECT_EQ(Screen(FRONTEND_PLAIN)->m_locked, 0) << "no child started";
    for (int n : {FRONTEND_PLAIN, FRONTEND_STATUS, FRONTEND_CONFIRM})
        EXPECT_EQ(StackIndex(Screen(n)) < 3, true) << n;
}

// A screen closed and started again in one frame is still stopped by the
// next update: the closing flag stands.
TEST_F(FrontEndFixture, ClosedAndStartedInOneFrameAScreenStopsAtTheNextUpdate)
{
    manager->StartPanel(FRONTEND_STATUS);
    Frame();
    ASSERT_TRUE(manager->IsActive(FRONTEND_STATUS));
    manager->ClosePanel(FRONTEND_STATUS);
    manager->StartPanel(FRONTEND_STATUS);
    EXPECT_TRUE(manager->IsActive(FRONTEND_STATUS));
    Frame();
    EXPECT_FALSE(manager->IsActive(FRONTEND_STATUS));
    EXPECT_EQ(StackIndex(Screen(FRONTEND_STATUS)), 0);
}

// A child's hand-back: the parent unlocked and its PostChildUpdate called;
// ResetPanel hands back without a move on the stack. Shutdown freezes the
// stack order: a stop leaves the screen where it stands.
TEST_F(FrontEndFixture, AChildHandsBackAndShutdownFreezesTheStack)
{
    manager->StartPanel(FRONTEND_STATUS);
    manager->StartPanelAsChild(FRONTEND_CONFIRM, FRONTEND_STATUS);
    Frame();
    EXPECT_EQ(Screen(FRONTEND_STATUS)->m_locked, 1);
    manager->ResetPanel(FRONTEND_CONFIRM);
    EXPECT_EQ(Screen(FRONTEND_STATUS)->m_locked, 0);
    EXPECT_FALSE(manager->IsActive(FRONTEND_CONFIRM));
    EXPECT_EQ(manager->GetComponentParent(FRONTEND_CONFIRM), FRONTEND_NONE);

    manager->StartPanel(FRONTEND_CONFIRM);
    Frame();
    const int at = StackIndex(Screen(FRONTEND_CONFIRM));
    EXPECT_GT(at, 0);
    manager->SetShutdownOnAllPanels();
    manager->ClosePanel(FRONTEND_CONFIRM);
    Frame();
    EXPECT_FALSE(manager->IsActive(FRONTEND_CONFIRM));
    EXPECT_EQ(StackIndex(Screen(FRONTEND_CONFIRM)), at) << "frozen";
    manager->SetToTop(FRONTEND_STATUS);
    feModeStack->fRunActionQueue();
    EXPECT_NE(StackIndex(Screen(FRONTEND_STATUS)), feModeStack->fModeCount - 1);
}

// Restored panel flags are not put into force: a panel deactivated after its
// screen saved reopens marked active with its widgets outside the selection set.
TEST_F(FrontEndFixture, APanelDeactivatedAfterTheSaveReopensWithItsWidgetsOutsideTheSet)
{
    CFrontEnd_Component* main = Screen(FRONTEND_PLAIN);
    manager->StartPanel(FRONTEND_PLAIN);
    Frame();
    EXPECT_EQ(main->m_pSelectionSet->m_count, 4);
    manager->ClosePanel(FRONTEND_PLAIN);   // saves: panel 0 active
    main->GetPanel(0)->SetActive(false, main->m_pSelectionSet);
    Frame();
    manager->StartPanel(FRONTEND_PLAIN);
    Frame();
    EXPECT_TRUE(main->GetPanel(0)->IsActive());
    EXPECT_EQ(main->m_pSelectionSet->m_count, 0);
    EXPECT_EQ(main->m_pSelectionSet->GetCurrentWidget(), nullptr);
}

// The settings blocks: the screen's size, saved and restored; an option
// widget reads back the byte it wrote; freed by ResetSettings.
TEST_F(FrontEndFixture, SettingsBlocksRoundTrip)
{
    CFrontEnd_Component* main = Screen(FRONTEND_PLAIN);
    const SComponentRecord& record = manager->m_records[FRONTEND_PLAIN];
    ASSERT_NE(record.settings, nullptr);
    EXPECT_EQ(record.settingsEmpty, 1);
    EXPECT_EQ(manager->LoadSettings(FRONTEND_PLAIN), 0) << "nothing saved yet";
    auto* difficulty = Named<CMultiStringOverlay>("Difficulty");
    difficulty->Increment();
    difficulty->Increment();
    manager->SaveSettings(FRONTEND_PLAIN);
    EXPECT_EQ(record.settingsEmpty, 0);
    difficulty->Decrement();
    EXPECT_EQ(manager->LoadSettings(FRONTEND_PLAIN), 1);
    EXPECT_EQ(difficulty->GetCurrentState(), 2);
    std::vector<unsigned char> block(size_t(main->GetSaveSize()));
    EXPECT_EQ(main->SaveSettings(block.data()), main->GetSaveSize());
    EXPECT_EQ(main->LoadSettings(block.data()), main->GetSaveSize());
    unsigned char option = 0;
    EXPECT_EQ(difficulty->SaveSettings(&option), 1);
    EXPECT_EQ(option, 2);
    option = 1;
    EXPECT_EQ(difficulty->LoadSettings(&option), 1);
    EXPECT_EQ(difficulty->GetCurrentState(), 1);
    manager->ResetSettings();
    EXPECT_EQ(record.settings, nullptr);
    EXPECT_EQ(manager->LoadSettings(FRONTEND_PLAIN), 0);
}

// A blocked channel makes no event; one blocked until zero is freed when it
// returns to 0; FreeInputChannel toggles the blocked bit, so freeing a free
// channel blocks it.
TEST_F(FrontEndFixture, BlockedChannelsMakeNoEventsAndFreeingTogglesTheBit)
{
    CFrontEnd_Component* main = Screen(FRONTEND_PLAIN);
    manager->StartPanel(FRONTEND_PLAIN);
    Frame();
    main->m_pSelectionSet->SetCurrentWidget(Named<CFWorldNode>("PlayButton"));
    main->BlockInputChannelUntilZero(CONTROL_CROSS);
    Pads("0 0 buttons=A\n3 0 buttons=\n");
    std::vector<int32_t> kinds;
    for (int frame = 0; frame < 5; frame++) {
        Frame();
        kinds.push_back(main->m_eventKind);
    }
    EXPECT_EQ(kinds, std::vector<int32_t>(5, FRONTENDEVENT_NONE));
    EXPECT_EQ(main->m_blockedChannels, 0u) << "freed once let go";
    Pads("0 0 buttons=A\n1 0 buttons=\n");
    Frame();
    EXPECT_EQ(main->m_eventKind, FRONTENDEVENT_BUTTONPRESSED);

    main->BlockInputChannel(CONTROL_START);
    EXPECT_EQ(main->m_blockedChannels, 1u << CONTROL_START);
    main->FreeInputChannel(CONTROL_START);
    EXPECT_EQ(main->m_blockedChannels, 0u);
    main->FreeInputChannel(CONTROL_START);
    EXPECT_EQ(main->m_blockedChannels, 1u << CONTROL_START) << "toggled";
    main->FreeInputChannel(FRONTEND_CHANNELS);
    main->BlockInputChannel(-1);
    EXPECT_EQ(main->m_blockedChannels, 1u << CONTROL_START);
}

// The hint icons: the first five fade over half a second to grey or out by
// their bits, the last two show or hide at once.
TEST_F(FrontEndFixture, HintIconsFadeByTheirBits)
{
    CFrontEnd_Component* main = Screen(FRONTEND_PLAIN);
    main->SetupHintPanel(main->GetPanel(1), 50, 51, 52, 53, 54, 55, 56);
    for (int i = 0; i < FRONTEND_HINTWIDGETS; i++)
        ASSERT_NE(main->m_hintWidgets[i], nullptr) << i;
    main->m_hintFlags = 1u << 31 | 1u << 25;   // the first and the last icon
    manager->StartPanel(FRONTEND_PLAIN);
    Frame();
    Frame();   // the screen's first update sees the flags
    EXPECT_TRUE(main->GetPanel(1)->IsActive());
    const auto alpha = [&](int i) { return main->m_hintWidgets[i]->fProperties[FOVERLAYPROP_ALPHA].value * 128.0f; };
    EXPECT_LT(alpha(0), 127.0f / 10);
    for (int frame = 0; frame < 15; frame++)
        Frame();
    EXPECT_NEAR(alpha(0), 127.0f / 2, 127.0f / 10) << "half way after a quarter of a second";
    for (int frame = 0; frame < 30; frame++)
        Frame();
    EXPECT_FLOAT_EQ(alpha(0), 127.0f);
    EXPECT_EQ(alpha(1), 0.0f);
    EXPECT_TRUE(FrontEndIsEnabled(main->m_hintWidgets[6]));
    EXPECT_FALSE(FrontEndIsEnabled(main->m_hintWidgets[5]));
}

// A widget outside a panel gets no arrows, nor any widget when a template is missing.
TEST_F(FrontEndFixture, EndArrowsNeedAPanelAndBothTemplates)
{
    CFWorldNodeOverlay* arrows[2] = {};
    FrontEndMakeEndArrows(Named<CFWorldNodeOverlay>("StockOverlay"), false, arrows);
    EXPECT_TRUE(!arrows[0] && !arrows[1]) << "outside a panel";
    CFWorldNodeTextureOverlay* left = manager->m_pMultiEndLeft;
    manager->m_pMultiEndLeft = nullptr;
    FrontEndMakeEndArrows(Named<CFWorldNodeOverlay>("Sound"), false, arrows);
    EXPECT_TRUE(!arrows[0] && !arrows[1]) << "a template missing";
    manager->m_pMultiEndLeft = left;
    // Each option widget of several options has its two arrows.
    EXPECT_NE(Named<CMultiStringOverlay>("Difficulty")->m_pLeftEnd, nullptr);
    EXPECT_EQ(Named<CMultiStringOverlay>("SlotA")->m_pLeftEnd, nullptr) << "one option: none";
}

// Marker numbers: a marker outside 0 to 16 is passed over; a second marker
// of one number ends the scan, the markers after it making nothing.
TEST_F(FrontEndFixture, MarkersOutsideTheTableArePassedOverAndASecondOfOneNumberEndsTheScan)
{
    auto number = [&](const char* marker) -> int32_t& {
        return static_cast<CECFrontEnd_Component*>(Named<CFWorldNode>(marker)->fEntityClass)->fValue1;
    };
    const struct {
        int main, pause, confirm;
        std::vector<int> made;
    } cases[] = {
        {17, 5, 8, {5, 8}},
        {-1, 5, 8, {5, 8}},
        {2, 2, 8, {2}},   // the second 2 ends the scan before 8
        {2, 5, 2, {2, 5}},
    };
    for (const auto& c : cases) {
        manager->UnloadPanels();
        feModeStack->fRunActionQueue();
        number("MainMenuScreen") = c.main;
        number("PauseScreen") = c.pause;
        number("ConfirmScreen") = c.confirm;
        manager->LoadPanels(true);
        feModeStack->fRunActionQueue();
        std::vector<int> made;
        for (int n = 0; n < FRONTEND_COMPONENTS; n++)
            if (Screen(n))
                made.push_back(n);
        EXPECT_EQ(made, c.made) << c.main << " " << c.pause << " " << c.confirm;
    }
}

// The crowded world: 12 of 13 panels, 40 of 41 buttons, 40 members.
struct FrontEndCrowd : FrontEndFixture {
    FrontEndCrowd() { worldName = "frontendcrowd"; }
};

TEST_F(FrontEndCrowd, AScreenTakes12PanelsAPanel40WidgetsASet40Members)
{
    CFrontEnd_Component* crowd = Screen(FRONTEND_PLAIN);
    ASSERT_NE(crowd, nullptr);
    EXPECT_EQ(crowd->m_panelCount, FRONTEND_MAX_PANELS);
    EXPECT_EQ(crowd->GetPanel(12), nullptr);
    EXPECT_EQ(crowd->GetPanel(0)->m_widgetCount, PANEL_MAX_WIDGETS);
    EXPECT_EQ(crowd->GetPanel(0)->GetWidget(40), nullptr) << "the 41st";
    EXPECT_NE(crowd->GetPanel(0)->GetWidget(39), nullptr);
    crowd->GetPanel(0)->SetActive(true, crowd->m_pSelectionSet);
    crowd->GetPanel(1)->SetActive(true, crowd->m_pSelectionSet);
    EXPECT_EQ(crowd->m_pSelectionSet->m_count, SELECTIONSET_MAX_MEMBERS);
    manager->StartPanel(FRONTEND_PLAIN);
    for (int frame = 0; frame < 3; frame++)
        Frame();
    EXPECT_TRUE(manager->IsActive(FRONTEND_PLAIN));
}

}   // namespace
