// The front end's widgets and its manager over the fixture world: the object
// bank, menu slots, bars, texture boxes, scroll boxes, the manager's calls
// against its records, and the faults each of them mends.
#include "FrontEndFixtureEnv.h"

#include <vector>

#include "FrontEnd/CButton.h"
#include "FrontEnd/CCheckbox.h"
#include "FrontEnd/CFrontEnd_TextureBox.h"
#include "FrontEnd/CMenu.h"
#include "FrontEnd/CMultiStringOverlay.h"
#include "FrontEnd/CProgressBar.h"
#include "FrontEnd/CScrollBox.h"
#include "FrontEnd/CSelectionSet.h"
#include "feCore/CFSharedVertexBuffer.h"
#include "frRuntime/CFWorldNodeOverlaySet.h"
#include "frRuntime/CFWorldNodeStringOverlay.h"

namespace {

// Only collectible meshes of a type from 0 to 31 are filed, each under its
// type; a mesh of another type and a node of another class are not (their
// word at the type's place was once taken as a type, whatever it held).
TEST_F(FrontEndFixture, TheObjectBankFilesOnlyCollectibleMeshesOfTypesUpTo31)
{
    std::vector<int> filed;
    for (int type = 0; type < FRONTEND_OBJECTBANK_SLOTS; type++)
        if (manager->GetMeshFromObjectBank(type))
            filed.push_back(type);
    EXPECT_EQ(filed, (std::vector<int>{3, 31}));
    EXPECT_EQ(manager->GetMeshFromObjectBank(3), Named<CFWorldNodeOverlay>("Gem3"));
    EXPECT_EQ(manager->GetMeshFromObjectBank(31), Named<CFWorldNodeOverlay>("Gem31"));
    EXPECT_EQ(manager->GetMeshFromObjectBank(32), nullptr);
    EXPECT_EQ(manager->GetMeshFromObjectBank(-1), nullptr);
    EXPECT_EQ(Named<CFWorldNodeOverlay>("Gem3")->fOwningSet, nullptr) << "taken out of the bank's ring";
}

// Items take their slots: the second of slot 1 and the one of slot 25 are
// not taken; the empty entries 0 and 2 are passed over and refused.
TEST_F(FrontEndFixture, AMenuTakesEachItemAtAFreeSlotBelow20AndPassesEmptyEntriesOver)
{
    auto* menu = Named<CMenu>("SlotMenu");
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->GetNumberOfEntries(), 4);
    EXPECT_EQ(menu->GetOverlayAtIndex(0), nullptr);
    EXPECT_EQ(menu->GetOverlayAtIndex(1), Named<CMultiStringOverlay>("SlotA"));
    EXPECT_EQ(menu->GetOverlayAtIndex(2), nullptr);
    EXPECT_EQ(menu->GetOverlayAtIndex(3), Named<CMultiStringOverlay>("SlotD"));
    EXPECT_EQ(menu->GetWidget(63), nullptr) << "slot 1 was taken";
    EXPECT_EQ(menu->GetWidget(64), nullptr) << "slot 25 is past the 20";
    menu->SetCurrentIndex(1);
    menu->SetCurrentIndex(2);
    EXPECT_EQ(menu->GetCurrentIndex(), 1) << "an empty entry is refused";
    menu->SetCurrentIndex(20);
    EXPECT_EQ(menu->GetCurrentIndex(), 1);
    menu->Increment();
    EXPECT_EQ(menu->GetCurrentIndex(), 3);
    EXPECT_EQ(menu->GetCurrentOverlay(), Named<CMultiStringOverlay>("SlotD"));
    menu->Decrement();
    EXPECT_EQ(menu->GetCurrentIndex(), 1);
}

// The option keys the table lacks are left out: the sound option has its
// own and "opt_on", not "opt_missing".
TEST_F(FrontEndFixture, AnOptionKeyTheTableLacksIsLeftOut)
{
    auto* sound = Named<CMultiStringOverlay>("Sound");
    auto* difficulty = Named<CMultiStringOverlay>("Difficulty");
    ASSERT_TRUE(sound && difficulty);
    EXPECT_EQ(sound->GetNumberOfStates(), 2);
    EXPECT_EQ(difficulty->GetNumberOfStates(), 3);
    EXPECT_EQ(Named<CMultiStringOverlay>("SlotA")->GetNumberOfStates(), 1) << "no keys of its own";
}

// A menu with its own layout places each option's end arrows beside the
// option where the layout put it, 4 above it, not at one point shared by
// every option. The menu (-260, 190), top-left pivots, 30 between lines:
// the difficulty (slot 0) at (-260, 160), the sound (slot 1) at (-260, 130);
// the arrows (16 wide) left of x and right of x + the widest text, each
// top-aligned option's arrows lowered to its tallest text's top.
TEST_F(FrontEndFixture, AMenuPlacesEachOptionsEndArrowsBesideIt)
{
    const auto at = [](const CFWorldNodeOverlay* node, int property) { return node->fProperties[property].value; };
    const struct {
        const char* name;
        float x, y;
    } cases[] = {{"Difficulty", -260.0f, 160.0f}, {"Sound", -260.0f, 130.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* item = Named<CMultiStringOverlay>(c.name);
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(item->m_pLeftEnd && item->m_pRightEnd);
        EXPECT_FLOAT_EQ(at(item, FOVERLAYPROP_X), c.x);
        EXPECT_FLOAT_EQ(at(item, FOVERLAYPROP_Y), c.y);
        EXPECT_FLOAT_EQ(at(item->m_pLeftEnd, FOVERLAYPROP_X), c.x - 16.0f);
        EXPECT_FLOAT_EQ(at(item->m_pRightEnd, FOVERLAYPROP_X), c.x + item->m_totalWidth + 16.0f);
        const float y = c.y + 4.0f + (26.0f - item->m_greatestHeight);
        EXPECT_FLOAT_EQ(at(item->m_pLeftEnd, FOVERLAYPROP_Y), y);
        EXPECT_FLOAT_EQ(at(item->m_pRightEnd, FOVERLAYPROP_Y), y);
    }
}

// A maximum of 0 counts as 1: the value is a fraction of 1, clamped.
TEST_F(FrontEndFixture, ABarsMaximumOf0CountsAs1)
{
    auto* bar = Named<CProgressBar>("VolumeSlider");
    ASSERT_NE(bar, nullptr);
    const struct {
        uint16_t maximum, value;
        float fraction;
    } cases[] = {{10, 5, 0.5f}, {10, 20, 1.0f}, {0, 0, 0.0f}, {0, 1, 1.0f}, {0, 7, 1.0f}};
    for (const auto& c : cases) {
        bar->m_maxValue = c.maximum;
        bar->SetPercentageByValue(c.value);
        EXPECT_EQ(bar->GetCurrentPercentage(), c.fraction) << c.maximum << " " << c.value;
    }
}

// Two boxes of one texture with a string overlay drawn between them: the
// second binds its texture again, since the text bound the font's.
TEST_F(FrontEndFixture, ATextureBoxBindsAgainAfterATextBoundAnotherTexture)
{
    auto* first = Named<CFrontEnd_TextureBox>("Frame");
    auto* second = Named<CFrontEnd_TextureBox>("ConfirmBox");
    auto* text = Named<CFWorldNodeStringOverlay>("Difficulty");
    ASSERT_TRUE(first && second && text);
    _TBTexture* picture = first->fResourceTexture();
    ASSERT_NE(picture, nullptr);
    ASSERT_EQ(second->fResourceTexture(), picture);
    first->SetVisible(true);
    second->SetVisible(true);
    CFWorldNodeOverlaySet::lastTexture = nullptr;
    first->Render();
    EXPECT_EQ(CFWorldNodeOverlaySet::lastTexture, picture);
    text->Render();
    EXPECT_NE(CFWorldNodeOverlaySet::lastTexture, picture) << "the text bound its font";
    second->Render();
    EXPECT_EQ(CFWorldNodeOverlaySet::lastTexture, picture);
}

// The plain screen's ring in key order (the menu, play, the disabled quit
// button, the check box): sideways steps pass the disabled button over and
// wrap at the ends; a menu holding the focus keeps it; an option that wraps
// goes round, one that does not stops at its last.
TEST_F(FrontEndFixture, TheSelectionSetStepsInKeyOrderWrapsAndAHeldMenuKeepsTheFocus)
{
    manager->StartPanel(FRONTEND_PLAIN);
    CSelectionSet* set = Screen(FRONTEND_PLAIN)->m_pSelectionSet;
    auto* menu = Named<CMenu>("OptionsMenu");
    auto* play = Named<CFWorldNodeOverlay>("PlayButton");
    auto* box = Named<CFWorldNodeOverlay>("MusicBox");
    ASSERT_EQ(set->m_count, 4);
    EXPECT_EQ(set->GetCurrentWidget(), menu->GetCurrentOverlay()) << "the menu's current item";
    std::vector<CFWorldNodeOverlay*> seen;
    for (int step = 0; step < 4; step++) {
        set->Increment(true);
        seen.push_back(set->GetCurrentWidget());
    }
    EXPECT_EQ(seen, (std::vector<CFWorldNodeOverlay*>{play, box, menu->GetCurrentOverlay(), play}));
    set->Decrement(true);
    set->Decrement(true);
    EXPECT_EQ(set->GetCurrentWidget(), box) << "wrapped back to the last";

    set->SetCurrentWidget(menu);
    auto* sound = Named<CMultiStringOverlay>("Sound");
    menu->SetCurrentIndex(1);
    EXPECT_EQ(set->Increment(false), 2) << "the option changes first";
    EXPECT_EQ(sound->GetCurrentState(), 1);
    menu->HoldFocus(true);
    EXPECT_EQ(set->Increment(false), 0) << "at its last option, held";
    EXPECT_EQ(set->GetCurrentWidget(), sound);
    menu->HoldFocus(false);
    EXPECT_EQ(set->Increment(false), 1);
    EXPECT_EQ(set->GetCurrentWidget(), play);

    auto* difficulty = Named<CMultiStringOverlay>("Difficulty");
    std::vector<int> states;
    for (int step = 0; step < 4; step++) {
        difficulty->Increment();
        states.push_back(difficulty->GetCurrentState());
    }
    EXPECT_EQ(states, (std::vector<int>{1, 2, 0, 1})) << "wraps";
    sound->Increment();
    EXPECT_EQ(sound->GetCurrentState(), 1) << "stops at its last";
}

// With fewer than 8 vertices left in the buffer a texture box draws nothing
// and takes nothing.
TEST_F(FrontEndFixture, ATextureBoxStopsDrawingWhenFewerThan8VerticesRemain)
{
    auto* box = Named<CFrontEnd_TextureBox>("Frame");
    ASSERT_NE(box, nullptr);
    box->SetVisible(true);
    CFSharedVertexBuffer& buffer = world->f3DVertexBuffer;
    for (int left : {0, 1, 7}) {
        buffer.fUsed = buffer.fCapacity - left;
        box->Render();
        EXPECT_EQ(buffer.fUsed, buffer.fCapacity - left) << left << " left";
    }
    buffer.Flip();
}

// A button's restored look is stored before its colour is asked for, so the
// colour stays as it was; the same state set afresh changes it.
TEST_F(FrontEndFixture, AButtonsRestoredLookIsNotAppliedToItsColour)
{
    manager->StartPanel(FRONTEND_PLAIN);
    auto* play = Named<CButton>("PlayButton");
    ASSERT_NE(play, nullptr);
    ASSERT_EQ(play->GetState(), BUTTON_NORMAL);
    const auto colour = [&] {
        for (int frame = 0; frame < 90; frame++)
            Frame();
        std::vector<float> rgba;
        for (int p = FOVERLAYPROP_RED; p <= FOVERLAYPROP_ALPHA; p++)
            rgba.push_back(play->fProperties[p].value);
        return rgba;
    };
    const std::vector<float> normal = colour();
    unsigned char block[8];
    play->SaveSettings(block);
    block[0] = BUTTON_HIGHLIGHTED;   // the state word, host order
    block[1] = block[2] = block[3] = 0;
    play->LoadSettings(block);
    EXPECT_EQ(play->GetState(), BUTTON_HIGHLIGHTED);
    EXPECT_EQ(colour(), normal);
    play->SetState(BUTTON_NORMAL);
    play->SetState(BUTTON_HIGHLIGHTED);
    EXPECT_NE(colour(), normal);
}

// A box showing more rows than it has lines never puts its top line below
// 0; sums past a signed byte are clamped, not wrapped.
TEST(ScrollBox, TheTopLineAndLeftColumnStayWithinTheBox)
{
    CScrollBox box;
    const struct {
        uint8_t total, shown;
        int start;
        const char* move;
        int amount;
        int top;
        int direction;
    } cases[] = {
        {3, 5, 0, "down", 1, 0, SCROLL_NONE},     // more rows than lines
        {3, 5, 0, "line", 2, 0, SCROLL_NONE},
        {10, 4, 0, "down", 2, 2, SCROLL_DOWN},
        {10, 4, 5, "down", 2, 6, SCROLL_NONE},    // stops at the last full page
        {10, 4, 8, "line", 9, 6, SCROLL_NONE},
        {10, 4, 1, "up", 3, 0, SCROLL_NONE},
        {10, 4, 3, "up", 1, 2, SCROLL_UP},
        {200, 4, 120, "down", 100, 127, SCROLL_NONE},   // past a signed byte
    };
    for (const auto& c : cases) {
        box.m_totalLines = c.total;
        box.m_shownRows = c.shown;
        box.m_topLine = int8_t(c.start);
        box.m_scrollDirection = SCROLL_NONE;
        const std::string move = c.move;
        if (move == "down")
            box.ScrollDown(uint8_t(c.amount), 0);
        else if (move == "up")
            box.ScrollUp(uint8_t(c.amount), 0);
        else
            box.SetCurrentLine(c.amount);
        EXPECT_EQ(box.m_topLine, c.top) << c.move << " " << int(c.total) << "/" << int(c.shown) << " from " << c.start;
        EXPECT_EQ(box.m_scrollDirection, c.direction) << c.move << " from " << c.start;
        EXPECT_GE(box.LastTopLine(), 0);
    }
    // Columns: within the columns, never below 0.
    box.m_totalColumns = 2;
    box.m_shownColumns = 5;
    box.m_leftColumn = 0;
    box.m_scrollDirection = SCROLL_NONE;
    box.ScrollRight(1, false);
    EXPECT_EQ(box.m_leftColumn, 0);
    EXPECT_EQ(box.m_scrollDirection, SCROLL_NONE);
    box.ScrollRight(2, true);
    EXPECT_EQ(box.m_leftColumn, 2);
    EXPECT_EQ(box.m_scrollDirection, SCROLL_RIGHT);
    // Saved lines read back at most the last full page.
    box.m_totalLines = 3;
    box.m_shownRows = 5;
    const unsigned char block[3] = {1, 9, 0};
    box.LoadSettings(block);
    EXPECT_EQ(box.m_topLine, 0);
}

}   // namespace
