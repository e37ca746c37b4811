// The front end over the fixture world, headless, as the game drives it: the
// markers make screens 2, 5 and 8 at the bottom of the stack, stopped; a pad
// script moves through the main menu's widgets; the confirm screen started as
// its child locks it and hands back; closed and reopened, it shows what the
// player left.
#include "FrontEndFixtureEnv.h"
#include "RecordingSounds.h"

#include <vector>

#include "FrontEnd/CButton.h"
#include "FrontEnd/CCheckbox.h"
#include "FrontEnd/CMenu.h"
#include "FrontEnd/CMultiStringOverlay.h"
#include "FrontEnd/CSelectionSet.h"
#include "bDisplay/bDisplay.h"

namespace {

// What the main menu's panel check saw in one frame.
struct SEvent {
    int32_t kind, panel, widget, value;
    bool operator==(const SEvent&) const = default;
};
std::ostream& operator<<(std::ostream& out, const SEvent& e)
{
    return out << "{" << e.kind << ", " << e.panel << ", " << e.widget << ", " << e.value << "}";
}

TEST_F(FrontEndFixture, MarkersMakeTheirScreensAtTheBottomStopped)
{
    for (int n = 0; n < FRONTEND_COMPONENTS; n++) {
        SCOPED_TRACE(n);
        const bool made = n == FRONTEND_PLAIN || n == FRONTEND_STATUS || n == FRONTEND_CONFIRM;
        ASSERT_EQ(Screen(n) != nullptr, made);
        EXPECT_FALSE(manager->IsActive(n));
        if (!made)
            continue;
        EXPECT_LT(StackIndex(Screen(n)), 3) << "below the world";
        EXPECT_EQ(Screen(n)->GetID(), n);
        EXPECT_EQ(Screen(n)->fBehaviour[FMODEFOCUS_UPDATE], FMODEBEHAVIOUR_NEVER);
        EXPECT_EQ(manager->GetComponentParent(n), FRONTEND_NONE);
    }
    EXPECT_EQ(StackIndex(world), 3);
    EXPECT_EQ(Screen(FRONTEND_PLAIN)->m_panelCount, 2);
    // The panel's own seven children; the check box's label and the bar's
    // arrows, copies their widgets add to the panel and delete, take no slot.
    EXPECT_EQ(Screen(FRONTEND_PLAIN)->GetPanel(0)->m_widgetCount, 7);
    EXPECT_EQ(Screen(FRONTEND_CONFIRM)->m_panelCount, 1);
    EXPECT_EQ(manager->m_pObjectBank, CGameMode_FrontEndWorld::GetNodeByName("objectbank"));
    EXPECT_NE(manager->m_pMultiEndLeft, nullptr);
    EXPECT_NE(manager->m_pMultiEndRight, nullptr);
}

struct FrontEndPadScript : FrontEndFixture {
    void SetUp() override
    {
        FrontEndFixture::SetUp();
        kept = world->fSoundContext;
        world->fSoundContext = &sounds;
    }
    void TearDown() override
    {
        world->fSoundContext = kept;
        FrontEndFixture::TearDown();
    }
    // Runs the frames, noting each frame's event that is not "none" with its frame.
    std::vector<std::pair<int, SEvent>> Run(CFrontEnd_Component* screen, int frames)
    {
        std::vector<std::pair<int, SEvent>> events;
        for (int frame = 0; frame < frames; frame++) {
            Frame();
            if (screen->m_eventKind != FRONTENDEVENT_NONE)
                events.push_back({frame, {screen->m_eventKind, screen->m_eventPanel, screen->m_eventWidget,
                                          screen->m_eventValue}});
        }
        return events;
    }

    RecordingSounds sounds;
    CFSoundContext* kept = nullptr;
};

// The stick moves by a press each (the first frame it leaves the centre);
// the option widgets answer every frame they are current, a button every
// frame Cross is down or let go, a check box once, as Cross is let go.
TEST_F(FrontEndPadScript, WorksTheMainMenuAndTheConfirmScreenHandsBackAndItReopensAsLeft)
{
    CFrontEnd_Component* main = Screen(FRONTEND_PLAIN);
    CFrontEnd_Component* confirm = Screen(FRONTEND_CONFIRM);
    manager->StartPanel(FRONTEND_PLAIN);
    Frame();
    ASSERT_TRUE(manager->IsActive(FRONTEND_PLAIN));
    EXPECT_EQ(StackIndex(world), feModeStack->fModeCount - 1) << "the world above the screen";
    EXPECT_EQ(StackIndex(main), feModeStack->fModeCount - 2);
    auto* menu = WidgetOf<CMenu>(FRONTEND_PLAIN, 0, 10);
    auto* difficulty = WidgetOf<CMultiStringOverlay>(FRONTEND_PLAIN, 0, 11);
    auto* box = Named<CCheckbox>("MusicBox");
    auto* play = WidgetOf<CButton>(FRONTEND_PLAIN, 0, 20);
    ASSERT_TRUE(menu && difficulty && box && play);
    EXPECT_EQ(main->m_pSelectionSet->m_count, 4) << "the menu, two buttons and the check box";

    // Right changes the difficulty; down twice walks the menu, down again
    // leaves it for the play button; right reaches the check box (the
    // disabled quit button passed over), A toggles it; left goes back and A
    // presses play; right while it is pressed moves nothing.
    Pads("0 0 stick=72,0\n2 0 stick=0,0\n"
         "4 0 stick=0,-72\n6 0 stick=0,0\n"
         "8 0 stick=0,-72\n10 0 stick=0,0\n"
         "12 0 stick=0,-72\n14 0 stick=0,0\n"
         "16 0 stick=72,0\n18 0 stick=0,0\n"
         "20 0 buttons=A\n22 0 buttons=\n"
         "24 0 stick=-72,0\n26 0 stick=0,0\n"
         "28 0 buttons=A\n30 0 buttons=\n"
         "32 0 stick=72,0\n34 0 stick=0,0\n");
    const auto events = Run(main, 36);
    const std::vector<std::pair<int, SEvent>> expected = {
        {0, {FRONTENDEVENT_FOCUSMOVED, 0, 11, 1}},   {1, {FRONTENDEVENT_MULTISTRING, 0, 11, 1}},
        {2, {FRONTENDEVENT_MULTISTRING, 0, 11, 1}},  {3, {FRONTENDEVENT_MULTISTRING, 0, 11, 1}},
        {4, {FRONTENDEVENT_FOCUSMOVED, 0, 12, 0}},   {5, {FRONTENDEVENT_MULTISTRING, 0, 12, 0}},
        {6, {FRONTENDEVENT_MULTISTRING, 0, 12, 0}},  {7, {FRONTENDEVENT_MULTISTRING, 0, 12, 0}},
        {8, {FRONTENDEVENT_FOCUSMOVED, 0, 13, 0}},   {9, {FRONTENDEVENT_MULTISTRING, 0, 13, 0}},
        {10, {FRONTENDEVENT_MULTISTRING, 0, 13, 0}}, {11, {FRONTENDEVENT_MULTISTRING, 0, 13, 0}},
        {12, {FRONTENDEVENT_FOCUSMOVED, 0, 20, 0}},
        {16, {FRONTENDEVENT_FOCUSMOVED, 0, 0, 0}},   // the check box answers 0 as its number
        {22, {FRONTENDEVENT_CHECKBOX, 0, 0, CHECKBOX_HIGHLIGHTED}},
        {24, {FRONTENDEVENT_FOCUSMOVED, 0, 20, 0}},
        {28, {FRONTENDEVENT_BUTTONPRESSED, 0, 20, 0}}, {29, {FRONTENDEVENT_BUTTONPRESSED, 0, 20, 0}},
        {30, {FRONTENDEVENT_BUTTONPRESSED, 0, 20, 0}},
        {32, {FRONTENDEVENT_FOCUSMOVED, 0, 20, 0}},   // held by the pressed button
    };
    EXPECT_EQ(events, expected);
    EXPECT_EQ(menu->GetCurrentIndex(), 2);
    EXPECT_EQ(difficulty->GetCurrentState(), 1);
    EXPECT_TRUE(box->IsChecked());
    EXPECT_EQ(play->GetState(), BUTTON_PRESSED);
    const uint32_t move = main->m_soundMove, toggle = main->m_soundToggle;
    EXPECT_EQ(sounds.played, (std::vector<uint32_t>{toggle, move, move, move, move, move}));

    // The confirm screen as its child: the main menu is locked and answers nothing.
    manager->StartPanelAsChild(FRONTEND_CONFIRM, FRONTEND_PLAIN);
    Frame();
    EXPECT_TRUE(manager->IsActive(FRONTEND_CONFIRM));
    EXPECT_EQ(manager->GetComponentParent(FRONTEND_CONFIRM), FRONTEND_PLAIN);
    EXPECT_EQ(main->m_locked, 1);
    EXPECT_GT(StackIndex(confirm), StackIndex(main));
    Pads("0 0 stick=-72,0\n2 0 stick=0,0\n");
    EXPECT_TRUE(Run(main, 4).empty());
    // Closed, it stops at the next update and hands back: the main menu is
    // unlocked and moved up above it.
    manager->ClosePanel(FRONTEND_CONFIRM);
    EXPECT_TRUE(manager->IsActive(FRONTEND_CONFIRM)) << "until the next update";
    Frame();
    EXPECT_FALSE(manager->IsActive(FRONTEND_CONFIRM));
    EXPECT_EQ(manager->GetComponentParent(FRONTEND_CONFIRM), FRONTEND_NONE);
    EXPECT_EQ(main->m_locked, 0);
    EXPECT_EQ(StackIndex(confirm), 0) << "at the bottom";
    EXPECT_GT(StackIndex(main), StackIndex(confirm));

    // Closed and reopened, the main menu shows what it showed.
    manager->ClosePanel(FRONTEND_PLAIN);
    Frame();
    EXPECT_FALSE(manager->IsActive(FRONTEND_PLAIN));
    menu->SetCurrentIndex(0);
    difficulty->Decrement();
    box->SetChecked(false);
    manager->StartPanel(FRONTEND_PLAIN);
    Frame();
    EXPECT_EQ(menu->GetCurrentIndex(), 2);
    EXPECT_EQ(difficulty->GetCurrentState(), 1);
    EXPECT_TRUE(box->IsChecked());
}

// The main menu with its second item highlighted: the frame against the
// stored picture. Overlay space is 640 by 480 about the centre, y up, on 512
// by 448 pixels: x' = 256 + 0.8 x, y' = 224 - 0.9333 y. So the frame box (600 by
// 420 at 0, 10) spans x' 16 to 496 and y' 19 to 411; the slider (200 long
// from 20, 120) x' 272 to 432 at y' 112; the vertical bar (150 long up
// from 200, -160, 30 wide tapering to 10) x' 404 to 428 at its top y' 233,
// 8 wide at its foot y' 373.
TEST_F(FrontEndPadScript, TheMainMenuLooksAsStored)
{
    manager->StartPanel(FRONTEND_PLAIN);
    Frame();
    Pads("0 0 stick=0,-72\n2 0 stick=0,0\n");
    for (int frame = 0; frame < 90; frame++)
        Frame();
    const std::vector<uint8_t> frame = ShownFrame();
    ASSERT_FALSE(frame.empty());
    const auto at = [&](int x, int y) { return Pixel(frame, x, y); };
    EXPECT_TRUE(Dark(at(13, 200)));
    EXPECT_FALSE(Dark(at(17, 200))) << "the frame's left edge";
    EXPECT_FALSE(Dark(at(494, 200)));
    EXPECT_TRUE(Dark(at(499, 200)));
    EXPECT_TRUE(Dark(at(256, 15)));
    EXPECT_FALSE(Dark(at(256, 21))) << "the frame's top edge";
    EXPECT_FALSE(Dark(at(256, 408)));
    EXPECT_TRUE(Dark(at(256, 414)));
    const std::vector<int> inside = at(256, 330);
    EXPECT_NE(at(280, 112), inside) << "the slider";
    EXPECT_NE(at(425, 112), inside);
    EXPECT_EQ(at(265, 112), inside);
    EXPECT_NE(at(406, 236), inside) << "the bar's wide top";
    EXPECT_NE(at(426, 236), inside);
    EXPECT_EQ(at(406, 370), inside) << "narrow at its foot";
    EXPECT_NE(at(416, 370), inside);

    ExpectAsStored(frame, "mainmenu.png");

    // Moved by a screen offset of 10 across and 6 down, the shown picture
    // moves by 8 pixels (10 of the VI's 640 on the frame buffer's 512, whole
    // pairs) and 6 rows, black where nothing reaches.
    bdSetScreenOffset(10, 6, 0);
    Frame();
    bdSetScreenOffset(0, 0, 0);
    const std::vector<uint8_t> moved = ShownFrame();
    ASSERT_FALSE(moved.empty());
    const auto movedAt = [&](int x, int y) { return Pixel(moved, x, y); };
    EXPECT_EQ(movedAt(7, 200), (std::vector<int>{0, 0, 0}));
    EXPECT_FALSE(Dark(movedAt(17 + 8, 200 + 6))) << "the frame's left edge, moved";
    EXPECT_TRUE(Dark(movedAt(13 + 8, 200 + 6)));
    EXPECT_FALSE(Dark(movedAt(256 + 8, 21 + 6))) << "the frame's top edge, moved";
    int black = 0;
    for (int y = 0; y < 448; y++)
        for (int x = 0; x < (y < 6 ? 512 : 8); x++)
            black += movedAt(x, y) != std::vector<int>{0, 0, 0};
    EXPECT_EQ(black, 0) << "the rows and columns nothing reaches";
}

}   // namespace
