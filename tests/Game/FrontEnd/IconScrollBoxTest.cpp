// Icons, icon scroll boxes and shop items over the fixture world
// "tests\iconfixture" (screen 0's panel of boxes, see the world's source):
// the boxes' geometry, icons handed over and laid out, the selection moved
// with slides, inactive icons skipped, the carousel, the settings and the
// shop item's description.
#include "FrontEndFixtureEnv.h"
#include "HudPopUps.h"

#include <cmath>
#include <string>

#include "Characters/CPropPlayableCharacter.h"
#include "Framework/Managers/CCharacterManager.h"
#include "Framework/Modes/CGameMode_World.h"
#include "FrontEnd/CIcon.h"
#include "FrontEnd/CIconScrollBox.h"
#include "FrontEnd/CSelectionSet.h"
#include "GameSchema/fEntityClasses.h"
#include "Game/Characters/TestPlayableCharacter.h"
#include "Props/CCollectible.h"
#include "Props/CCollectiblesManager.h"
#include "bKernel/bStringTable.h"
#include "bKernel/heap/bHeap.h"

namespace {

struct Icons : FrontEndFixture {
    Icons() { worldName = "iconfixture"; }
    void SetUp() override
    {
        FrontEndFixture::SetUp();
        screen = Screen(FRONTEND_TEST);
        ASSERT_NE(screen, nullptr);
        manager->StartPanel(FRONTEND_TEST);
        feModeStack->fRunActionQueue();
        screen->EnablePanel(0, true);   // the test screen activates its panel without showing it
        Frame();
    }
    CIconScrollBox* Box(unsigned int id) { return WidgetOf<CIconScrollBox>(FRONTEND_TEST, 0, id); }
    // A copy of the template icon, active, handed to the box.
    CIcon* AddCopy(CIconScrollBox* box)
    {
        auto* source = Named<CIcon>("TemplateIcon");
        auto* icon = static_cast<CIcon*>(source->ReplicateNode(box, box->fSector, FATTACH_CHILD, "CopyOf%s", 0));
        icon->SetActive(true);
        box->AddIconToScrollBox(icon);
        return icon;
    }
    static float X(const CFWorldNodeOverlay* node) { return node->fProperties[FOVERLAYPROP_X].value; }
    static float Y(const CFWorldNodeOverlay* node) { return node->fProperties[FOVERLAYPROP_Y].value; }
    void Frames(int n)
    {
        for (int i = 0; i < n; i++)
            Frame();
    }

    CFrontEnd_Component* screen = nullptr;
};

// Size code 2 in a box 200 wide: cells of 64 and the ceiling of 3.125
// columns; the box 100 high shows one row.
TEST_F(Icons, TheGeometryOfASizeCodeAndABox)
{
    const struct {
        unsigned int id;
        float cellWidth, cellHeight;
        int shownColumns, shownRows, maxRows;
        float left, right, top, bottom;
    } cases[] = {
        // x0 = -100: bounds at x0 - 64 + 32 and x0 + 4 x 64 + 32; top 32 + 50.
        {301, 64.0f, 64.0f, 4, 1, 10, -132.0f, 188.0f, 82.0f, 82.0f - 2 * 64.0f},
        // Three columns, two shown (the ceiling of 100 / 64), three rows (200 / 64).
        {302, 64.0f, 64.0f, 2, 3, 20, -82.0f, 110.0f, 132.0f, 132.0f - 4 * 64.0f},
        // Size 4: 48 and gaps of 8; the rows below the top margin... none: (180 - 8) / 56.
        {303, 56.0f, 56.0f, 3, 3, 20, -84.0f - 56.0f + 24.0f, -84.0f + 168.0f + 24.0f, 24.0f + 90.0f,
         24.0f + 90.0f - 4 * 56.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        CIconScrollBox* box = Box(c.id);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->m_cellWidth, c.cellWidth);
        EXPECT_EQ(box->m_cellHeight, c.cellHeight);
        EXPECT_EQ(box->m_shownColumns, c.shownColumns);
        EXPECT_EQ(box->m_shownRows, c.shownRows);
        EXPECT_EQ(box->m_maxRows, c.maxRows);
        EXPECT_EQ(box->m_iconsPerWindow, c.shownColumns * c.shownRows);
        EXPECT_FLOAT_EQ(box->m_leftBound, c.left);
        EXPECT_FLOAT_EQ(box->m_rightBound, c.right);
        EXPECT_FLOAT_EQ(box->m_topBound, c.top);
        EXPECT_FLOAT_EQ(box->m_bottomBound, c.bottom);
    }
}

// A record of no columns takes one; a cell of no size shows one column and
// one row, as do a size and a margin that are not numbers.
TEST_F(Icons, BadGeometryStillMakesAWindow)
{
    CIconScrollBox* box = Box(301);
    auto* data = static_cast<CECFrontEnd_IconScrollBox*>(box->fEntityClass);
    const uint8_t columns = data->fByte3;
    const int32_t size = data->fValue7;
    data->fByte3 = 0;
    box->PostLoadFixup(world, 1);
    EXPECT_EQ(box->m_totalColumns, 1);
    EXPECT_EQ(box->m_maxRows, 60);
    EXPECT_EQ(box->m_shownColumns, 1);
    data->fByte3 = 6;
    data->fValue7 = 4;
    data->fValue8 = 0.0f;
    box->PostLoadFixup(world, 1);
    EXPECT_EQ(box->m_shownColumns, 1);
    EXPECT_EQ(box->m_shownRows, 1);
    data->fValue7 = size;
    const float width = box->fWidth, margin = data->fValue3;
    box->fWidth = std::nanf("");
    data->fValue3 = std::nanf("");
    box->PostLoadFixup(world, 1);
    EXPECT_EQ(box->m_shownColumns, 1);
    EXPECT_EQ(box->m_shownRows, 1);
    box->fWidth = width;
    data->fValue3 = margin;
    data->fByte3 = columns;
    box->PostLoadFixup(world, 1);
    EXPECT_EQ(box->m_shownColumns, 4);
}

// The box's own icons (48 high in cells of 56, three columns, box 168 by 180
// about its centre, no margins) stand in its space from its top edge (90) a
// whole cell down per row: rows at 90 - 56 (r + 1) = 34, -22, -78; columns
// at -84 + 24 + 56 c = -60, -4, 52.
TEST_F(Icons, TheBoxsOwnIconsStandACellBelowItsTopEdgePerRow)
{
    CIconScrollBox* box = Box(303);
    ASSERT_EQ(box->m_iconCount, 9);
    const float xs[] = {-60.0f, -4.0f, 52.0f}, ys[] = {34.0f, -22.0f, -78.0f};
    for (int i = 0; i < 9; i++) {
        EXPECT_FLOAT_EQ(X(box->GetItemAt(i)), xs[i % 3]) << i;
        EXPECT_FLOAT_EQ(Y(box->GetItemAt(i)), ys[i / 3]) << i;
    }
}

// Five icons in three columns: icons 3 and 4 in the second row, each at its
// cell's home with its labels beside it; two rows used; no sixth icon.
TEST_F(Icons, IconsHandedToTheBoxFillItsGridRowByRow)
{
    CIconScrollBox* box = Box(302);
    CIcon* icons[5];
    for (CIcon*& icon : icons)
        icon = AddCopy(box);
    EXPECT_EQ(box->m_iconCount, 5);
    EXPECT_EQ(box->m_rowsUsed, 2);
    EXPECT_EQ(box->m_totalLines, 2);
    EXPECT_EQ(box->GetItemAt(4), icons[4]);
    EXPECT_EQ(box->GetItemAt(5), nullptr);
    EXPECT_EQ(box->GetItemAt(-1), nullptr);
    // Homes: x0 = -50, so columns at -18 and 46, the third on the right bound 110; rows at 68 and 4.
    const float xs[] = {-18.0f, 46.0f, 110.0f, -18.0f, 46.0f};
    const float ys[] = {68.0f, 68.0f, 68.0f, 4.0f, 4.0f};
    for (int i = 0; i < 5; i++) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(X(icons[i]), xs[i]);
        EXPECT_FLOAT_EQ(Y(icons[i]), ys[i]);
        EXPECT_EQ(icons[i]->fWidth, 64.0f) << "sized to the cell's icon";
        ASSERT_NE(icons[i]->GetLabel(0), nullptr);
        ASSERT_NE(icons[i]->GetLabel(1), nullptr);
        EXPECT_FLOAT_EQ(X(icons[i]->GetLabel(0)), xs[i]);
        EXPECT_FLOAT_EQ(Y(icons[i]->GetLabel(0)), ys[i] - 30.0f);
        EXPECT_FLOAT_EQ(Y(icons[i]->GetLabel(1)), ys[i] + 30.0f);
        EXPECT_FLOAT_EQ(icons[i]->GetLabel(1)->fProperties[FOVERLAYPROP_SCALEX].value, 0.5f);
    }
    EXPECT_EQ(icons[0]->GetLabel(2), nullptr);
}

// From column 1 of two shown, a step right keeps the selection in the
// window's last column and slides the window one column right, for the slide
// time of one cell (1 s); moves meanwhile do nothing. Icons leaving stop on
// the bound, shown.
TEST_F(Icons, AStepPastTheWindowSlidesItByOneCell)
{
    CIconScrollBox* box = Box(302);
    CIcon* icons[6];
    for (CIcon*& icon : icons)
        icon = AddCopy(box);
    box->SetVisiblyActive(true);
    box->IncrementColumn();
    EXPECT_EQ(box->GetSelectedColumn(), 1);
    EXPECT_EQ(box->GetSelectedItemIndex(), 1);
    EXPECT_FALSE(box->Sliding());
    box->IncrementColumn();
    EXPECT_EQ(box->GetSelectedColumn(), 1) << "kept in the window's last column";
    EXPECT_EQ(box->GetSelectedItemIndex(), 2);
    EXPECT_EQ(box->m_firstColumn, 1);
    EXPECT_EQ(box->m_scrollDirection, SCROLL_RIGHT);
    box->DecrementColumn();
    EXPECT_EQ(box->GetSelectedItemIndex(), 2) << "no move while sliding";
    Frames(59);
    EXPECT_TRUE(box->Sliding());
    Frames(2);
    EXPECT_FALSE(box->Sliding()) << "over after a second";
    // The first column left for the left bound; the third came to the second's home.
    EXPECT_FLOAT_EQ(X(icons[0]), box->m_leftBound);
    EXPECT_TRUE(icons[0]->fFlags & FWORLDNODE_SHOWN);
    EXPECT_FLOAT_EQ(X(icons[2]), 46.0f);
    EXPECT_FLOAT_EQ(X(icons[5]), 46.0f);
    // The selector stands on the selection: the box's x plus the second column.
    ASSERT_NE(box->m_pSelector, nullptr);
    EXPECT_FLOAT_EQ(X(box->m_pSelector), 100.0f + 46.0f);
    EXPECT_TRUE(box->m_pSelector->fFlags & FWORLDNODE_SHOWN);
    // At the grid's last column a step right changes nothing.
    box->IncrementColumn();
    EXPECT_EQ(box->GetSelectedItemIndex(), 2);
    EXPECT_FALSE(box->Sliding());
}

// Row moves skip inactive icons: from row 0, past an inactive icon in row 1
// to row 2; none above row 0; a column whose rows below are all inactive keeps
// the selection.
TEST_F(Icons, RowMovesSkipInactiveIcons)
{
    CIconScrollBox* box = Box(303);
    ASSERT_EQ(box->m_iconCount, 9);
    EXPECT_EQ(box->m_rowsUsed, 3);
    for (int i = 0; i < 9; i++)
        box->GetItemAt(i)->SetActive(i != 3 && i != 5 && i != 8);
    const struct {
        int column, fromRow;
        bool down;
        int row, index;   // after the move
    } cases[] = {
        {0, 0, true, 2, 6},    // past the inactive icon 3
        {0, 2, false, 0, 0},   // and back up past it
        {1, 0, false, 0, 1},   // row 0: nothing
        {2, 0, true, 0, 2},    // icons 5 and 8 inactive: nothing
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.column);
        box->m_selectedColumn = int8_t(c.column);
        box->m_selectedRow = int8_t(c.fromRow);
        box->m_selectedIndex = int8_t(c.fromRow * 3 + c.column);
        if (c.down)
            box->IncrementRow();
        else
            box->DecrementRow();
        EXPECT_EQ(box->GetSelectedRow(), c.row);
        EXPECT_EQ(box->GetSelectedItemIndex(), c.index);
        EXPECT_FALSE(box->Sliding()) << "the whole grid is in the window";
    }
    // Without a selector the selection is the icon's highlighted look.
    EXPECT_EQ(box->GetItemAt(0)->GetState(), BUTTON_HIGHLIGHTED);
}

// A carousel whose next icon is inactive does not slide right and needs no
// right arrow; with it active, the icons slide past the selection's column.
TEST_F(Icons, ACarouselStopsBeforeAnInactiveIcon)
{
    CIconScrollBox* box = Box(304);
    ASSERT_EQ(box->m_iconCount, 5);
    box->SetVisiblyActive(true);
    for (int i = 0; i < 5; i++)
        box->GetItemAt(i)->SetActive(i != 1);
    EXPECT_FALSE(box->NeedsScrollIndicatorRight());
    box->IncrementColumn();
    EXPECT_EQ(box->GetSelectedColumn(), 0);
    EXPECT_EQ(box->GetSelectedItemIndex(), 0);
    EXPECT_FALSE(box->Sliding());
    box->GetItemAt(1)->SetActive(true);
    EXPECT_TRUE(box->NeedsScrollIndicatorRight());
    box->IncrementColumn();
    EXPECT_EQ(box->GetSelectedColumn(), 1);
    EXPECT_EQ(box->GetSelectedItemIndex(), 1);
    EXPECT_TRUE(box->Sliding());
    Frames(62);
    // x0 = -84 + 0: the selection in the carousel column (1) at -84 + 24 + 56.
    EXPECT_FLOAT_EQ(X(box->GetItemAt(1)), -84.0f + 24.0f + 56.0f);
    EXPECT_FLOAT_EQ(X(box->GetItemAt(0)), -84.0f + 24.0f) << "one column left of it";
    // The selector stays in the carousel column.
    EXPECT_EQ(box->m_pSelector, nullptr);
}

// Settings are the three selection bytes; the selection as a whole.
TEST_F(Icons, TheSelectionIsSavedAndSetDirectly)
{
    CIconScrollBox* box = Box(302);
    for (int i = 0; i < 5; i++)
        AddCopy(box);
    EXPECT_EQ(box->GetSaveSize(), 6);
    box->m_selectedColumn = 1;
    box->m_selectedRow = 1;
    box->m_selectedIndex = 4;
    unsigned char block[6] = {};
    EXPECT_EQ(box->SaveSettings(block), 3);
    EXPECT_EQ(block[0], 1);
    EXPECT_EQ(block[1], 1);
    EXPECT_EQ(block[2], 4);
    box->m_selectedColumn = box->m_selectedRow = box->m_selectedIndex = 0;
    EXPECT_EQ(box->LoadSettings(block), 3);
    EXPECT_EQ(box->GetSelectedItemIndex(), 4);
    EXPECT_EQ(box->GetSelectedRow(), 1);
    // SetSelectedItem(0) selects the first icon; a larger index is written
    // into the column bytes as it is (a true selection only in a one-row box).
    const struct {
        int index, column, first;
    } cases[] = {{0, 0, 0}, {4, 4, 4}};
    for (const auto& c : cases) {
        box->SetSelectedItem(c.index);
        EXPECT_EQ(box->GetSelectedItemIndex(), c.index);
        EXPECT_EQ(box->GetSelectedColumn(), c.column);
        EXPECT_EQ(box->m_firstColumn, c.first);
        EXPECT_EQ(box->m_leftColumn, c.first);
    }
    // Past 60 icons nothing is taken.
    box->m_iconCount = ICONSCROLLBOX_MAX_ICONS;
    auto* extra = static_cast<CIcon*>(Named<CIcon>("TemplateIcon"));
    box->AddIconToScrollBox(extra);
    EXPECT_EQ(box->m_iconCount, ICONSCROLLBOX_MAX_ICONS);
    box->m_iconCount = 5;
}

// The panel takes the box into the selection set as a member of kind 9 and
// raises event kind 9 with the selected index while it is current.
TEST_F(Icons, ThePanelAndTheSelectionSetTakeTheBox)
{
    CIconScrollBox* box = Box(302);
    for (int i = 0; i < 3; i++)
        AddCopy(box);
    CSelectionSet* set = screen->m_pSelectionSet;
    ASSERT_NE(set, nullptr);
    SSelectionMember* member = set->m_pFirst;
    for (int i = 0; i < set->m_count && member->widget != box; i++)
        member = member->next;
    ASSERT_EQ(member->widget, box);
    EXPECT_EQ(member->kind, SELECTIONKIND_ICONSCROLLBOX);
    set->SetCurrentWidget(box);
    EXPECT_EQ(set->Increment(false), 0) << "a column moved inside the box";
    EXPECT_EQ(box->GetSelectedItemIndex(), 1);
    screen->CheckPanels();
    EXPECT_EQ(screen->m_eventKind, FRONTENDEVENT_ICONSCROLLBOX);
    EXPECT_EQ(screen->m_eventWidget, 302);
    EXPECT_EQ(screen->m_eventValue, 1);
}

// "A%xB%y" with price 150 and maximum 3: "A 150B 3"; the counts by kind.
TEST_F(Icons, AShopItemShowsItsPriceMaximumAndCounts)
{
    auto* item = Named<CShopItem>("ShopItem0");
    auto* lives = Named<CShopItem>("ShopItem1");
    ASSERT_NE(item, nullptr);
    ASSERT_NE(lives, nullptr);
    EXPECT_EQ(item->m_price, 150);
    EXPECT_EQ(item->m_maximum, 3);
    ASSERT_NE(item->m_pFirstCount, nullptr);
    ASSERT_NE(item->GetLabel(1), nullptr);
    // Outside a level nothing is written.
    const std::u16string before = HudTextOf(item->GetLabel(1));
    item->UpdateDescriptionString();
    EXPECT_EQ(HudTextOf(item->GetLabel(1)), before);
    // A level with a character.
    auto* level = new ("File", 0, BALLOC_GAME) CGameMode_World(nullptr, FWORLDFLAG_AUXILIARY, "ShopLevel");
    auto* characters = new ("File", 0, BALLOC_GAME) CCharacterManager;
    auto* hero = new ("File", 0, BALLOC_GAME) CTestPlayableCharacter;
    hero->m_pPlayer = &game->m_player;
    characters->m_pCurrentCharacter = hero;
    CCharacterManager* const own = level->m_pCharacterManager;
    level->m_pCharacterManager = characters;
    game->m_pLevelWorld = level;
    game->m_player.Lives(7);
    game->m_pCollectiblesManager->m_collected[COLLECTIBLETYPE_CHROMEPILL] = 2;
    const std::u16string templates[][2] = {
        {u"A%xB%y", u"A 150B 3"},
        {u"Buy%p", u"Buy 150 3"},
        {u"Plain", u"Plain 150 3"},
        {u"%a%b rest", u" 150 3 rest"},
    };
    for (const auto& t : templates) {
        _TBStringTableString entry = {nullptr, t[0].c_str(), uint32_t(t[0].size()), nullptr, 0, nullptr, nullptr, 0};
        item->m_labelEntries[1] = &entry;
        item->UpdateDescriptionString();
        EXPECT_EQ(HudTextOf(item->GetLabel(1)), t[1]);
    }
    item->m_labelEntries[1] = nullptr;
    EXPECT_EQ(HudTextOf(item->m_pFirstCount), u"2\n") << "chrome pills";
    EXPECT_EQ(HudTextOf(item->m_pSecondCount), u"0\n") << "nothing sets the second count";
    lives->UpdateDescriptionString();
    EXPECT_EQ(HudTextOf(lives->m_pFirstCount), u"7\n") << "kind 4: the player's lives";
    game->m_pLevelWorld = nullptr;
    level->m_pCharacterManager = own;
    delete level;
    delete characters;
    delete hero;
}

}   // namespace
