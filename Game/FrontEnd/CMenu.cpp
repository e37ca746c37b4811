/*
 * Runs a list of option widgets: where they stand, which one has the focus, how they are coloured
 * and how their state is saved. PostLoadFixup has to copy the colours and layout values before
 * Init, which fills a slot table from the child nodes and places each item. A move searches the
 * table for an active entry and hands it to SetCurrentIndex, which keeps the current index and
 * current item pointer together; option changes go straight to the current item. The table only
 * borrows its widgets, so Shutdown forgets them without deleting them.
 */
#include "FrontEnd/CMenu.h"

#include <algorithm>
#include <cstring>

#include "FrontEnd/CGameMode_FrontEndWorld.h"
#include "FrontEnd/CMultiStringOverlay.h"
#include "FrontEnd/CPanel.h"
#include "FrontEnd/FrontEndWidgets.h"
#include "GameSchema/fEntityClasses.h"

namespace {

constexpr uint8_t MENU_GREY = 127;
// The end arrows of an item sit this far above the item's place.
constexpr float MENU_ARROW_RISE = 4.0f;
constexpr char MENU_PULSE_CURVE = 3;   // ease in and out
constexpr char MENU_PULSE_LOOP = 2;    // back and forth
constexpr int MENU_SETTINGS_HEADER = 5;

const CECFrontEnd_Menu* MenuClassOf(const CFWorldNode* node) { return FrontEndClassData<CECFrontEnd_Menu>(node, FRONTENDCLASS_MENU); }

void Colour(CMultiStringOverlay* item, const uint8_t colour[4], int blend)
{
    item->SetCurrentColour(colour[0], colour[1], colour[2], colour[3], blend, 0);
}

}   // namespace

void CMenu::PostLoadFixup(CFMode_World* world, int pass)
{
    CFWorldNodeTextureOverlay::PostLoadFixup(world, pass);
    const CECFrontEnd_Menu* data = MenuClassOf(this);
    if (!data || pass == 0)
        return;
    // The record's order is normal, highlight, inactive, which differs from the order in which the
    // members are declared.
    std::memcpy(m_normalColour, data->fColour1, 4);
    std::memcpy(m_highlightColour, data->fColour2, 4);
    std::memcpy(m_inactiveColour, data->fColour3, 4);
    m_wrap = data->fByte2;
    m_menuId = data->fWidgetId;
    m_offsetX = data->fValue1;
    m_offsetY = data->fValue2;
    m_lineSpacing = data->fValue3;
    EnableNode(1);
    ShowNode(0);
    FrontEndSetPolled(this, false);
}

uint8_t CMenu::GetOrderKey() const
{
    const CECFrontEnd_Menu* data = MenuClassOf(this);
    return data ? data->fByte1 : 0;
}

CFWorldNode* CMenu::GetFocusUpNode() const
{
    const CECFrontEnd_Menu* data = MenuClassOf(this);
    return data ? CGameMode_FrontEndWorld::GetNodeByCrc(data->fFocusUp.crc) : nullptr;
}

CFWorldNode* CMenu::GetFocusDownNode() const
{
    const CECFrontEnd_Menu* data = MenuClassOf(this);
    return data ? CGameMode_FrontEndWorld::GetNodeByCrc(data->fFocusDown.crc) : nullptr;
}

// Each option-widget child is taken at its menu slot: a slot of 20 or more,
// or one another item holds, is not taken. The entries are the slots up to
// the highest taken; an empty one is passed over like an inactive item.
void CMenu::Init()
{
    const CECFrontEnd_Menu* data = MenuClassOf(this);
    const bool automaticLayout = data && data->fByte3;
    CFWorldNode* first = fFirstChild;
    for (CFWorldNode* child = first; child;) {
        // The link is read before the child is handled, so the walk does not depend on what taking
        // the item does to it.
        CFWorldNode* next = child->fNextSibling;
        if (auto* item = FrontEndWidgetAs<CMultiStringOverlay>(child, FRONTENDCLASS_MULTISTRING)) {
            const int slot = item->GetMenuSlot();
            // The first child to claim a slot keeps it. The table is not cleared here either, so
            // Shutdown must run before a second Init can fill the same slots again.
            if (slot >= 0 && slot < MENU_MAX_ITEMS && !m_items[slot]) {
                m_items[slot] = item;
                item->Init();
                TakeItem(item, automaticLayout);
                // Gaps count as entries: items at slots 0, 1 and 5 give a count of 6, so every
                // walk over the table has to test for null.
                m_itemCount = uint8_t(std::max(int(m_itemCount), slot + 1));
            }
        }
        child = next;
        // The sibling links may lead back to the first child, so the walk ends there as well as on
        // null.
        if (child == first)
            break;
    }
    m_currentIndex = 0;
    // This is null when slot 0 is empty. The calls that work on the current item then do nothing
    // until a move makes one current.
    m_pCurrentItem = m_items[0];
}

void CMenu::TakeItem(CMultiStringOverlay* item, bool automaticLayout)
{
    if (CPanel* panel = FrontEndPanelAbove(this)) {
        // The item leaves the set it is in before the panel takes it. With no panel above the menu
        // it stays where it is.
        if (item->fOwningSet)
            item->fOwningSet->RemoveOverlay(item);
        panel->AddExternalWidget(item);
    }
    FrontEndSetPolled(item, true);
    FrontEndSetShownAndEnabled(item, true);

    const float menuX = fProperties[FOVERLAYPROP_X].value, menuY = fProperties[FOVERLAYPROP_Y].value;
    float x = menuX, y = menuY;
    if (automaticLayout) {
        x = menuX + m_offsetX;
        // The two pivot terms line up the left edges of item and menu, with m_offsetX between
        // them, whatever the width or pivot of either.
        if (item->fHorzAlign == FSTRINGALIGN_LEFT)
            x += item->fWidth * item->fPivotX - fWidth * fPivotX;
        // Starts from the menu's top edge and hangs the item's top edge below it, by slot rather
        // than by order of arrival, so an empty slot leaves a gap. With a menu at y 200, 100 high,
        // items 20 high, both pivots 0.5, spacing 24 and no offset, slot 0 stands at 200 + 50 - 10
        // - 24 = 216 and slot 1 at 192.
        y = menuY + fHeight * fPivotY - item->fHeight * item->fPivotY - m_lineSpacing * float(item->GetMenuSlot() + 1) -
            m_offsetY;
        item->AlterToPosition(x, y, 0.0f, 0, 0);
    } else {
        item->AlterToPosition(menuX, menuY, 0.0f, 0, 1);
        // The resting place is read back from the item, since it is not worked out here as it is
        // in the automatic layout.
        x = item->fProperties[FOVERLAYPROP_X].value;
        y = item->fProperties[FOVERLAYPROP_Y].value;
    }
    // The arrows go beside the item where it now stands.
    item->SetEndPositions(x, y + MENU_ARROW_RISE);

    // A side-by-side item shows its current option in the highlight colour even without the focus;
    // SetCurrentIndex keeps to the same rule when the focus leaves one.
    const bool sideBySide = item->GetDisplayType() == MULTISTRING_SIDEBYSIDE;
    if (sideBySide)
        item->GetCurrentString()->AlterToColour(m_highlightColour[0], m_highlightColour[1], m_highlightColour[2],
                                                m_highlightColour[3], 0.0f, 0);
    else
        item->AlterToColour(MENU_GREY, MENU_GREY, MENU_GREY, MENU_GREY, 0.0f, 0);
    if (item->IsActive())
        Colour(item, sideBySide ? m_highlightColour : m_normalColour, 0);
    else
        Colour(item, m_inactiveColour, 0);
}

void CMenu::Shutdown()
{
    // Clears the whole table, not just the counted entries, because Init takes only slots that are
    // null. The current index is left for Init to reset.
    for (CMultiStringOverlay*& item : m_items)
        item = nullptr;
    m_pCurrentItem = nullptr;
    m_itemCount = 0;
}

void CMenu::SetVisible(bool visible)
{
    m_visible = visible;
    FrontEndSetPolled(this, visible);
    FrontEndSetShownAndEnabled(this, visible);
    for (int i = 0; i < m_itemCount; ++i)
        if (m_items[i])
            m_items[i]->SetVisible(visible);
}

void CMenu::Pulse(CMultiStringOverlay* item) const
{
    // Start and end share the same red, green and blue, so only the alpha swings, between the
    // highlight's own and MENU_PULSE_ALPHA.
    const uint8_t* h = m_highlightColour;
    item->GetCurrentString()->AlterColour(h[0], h[1], h[2], h[3], h[0], h[1], h[2], MENU_PULSE_ALPHA,
                                          MENU_PULSE_SECONDS, 0.0f, MENU_PULSE_CURVE, MENU_PULSE_LOOP);
}

void CMenu::SetVisiblyActive(bool on)
{
    // Asking for the present state returns early, so repeated calls do not restart the pulse.
    // Without a current item the request is not remembered either.
    if (on == bool(m_visiblyActive) || !m_pCurrentItem)
        return;
    m_visiblyActive = on;
    if (on) {
        Colour(m_pCurrentItem, m_highlightColour, m_highlightBlend);
        Pulse(m_pCurrentItem);
    } else {
        Colour(m_pCurrentItem, m_normalColour, 0);
    }
    m_pCurrentItem->SetEndActive(on);
}

bool CMenu::Selectable(int index) const { return m_items[index] && m_items[index]->IsActive(); }

// With wrap the step goes round to the start; without, past the last entry
// it stays where it was.
int CMenu::Step(int direction) const
{
    int index = m_currentIndex;
    do {
        index += direction;
        if (index < 0 || index >= m_itemCount) {
            if (!m_wrap)
                return -1;
            // With five entries, a step on from 4 reaches 5 and becomes 0, and a step back from 0
            // becomes 4. The entry landed on is still tested, so empty and inactive ones at the
            // ends are skipped too.
            index = index < 0 ? m_itemCount - 1 : 0;
        }
    } while (!Selectable(index) && index != m_currentIndex);
    // With wrap the search stops at the latest after a full circle, giving the starting index back
    // when no other entry is active. So -1 comes only from a menu without wrap.
    return index;
}

int CMenu::Move(int direction)
{
    if (m_itemCount == 0)
        return 0;
    const int index = Step(direction);
    // A failed step still passes the present index on, which highlights the item again and
    // restarts its pulse.
    SetCurrentIndex(uint8_t(index < 0 ? m_currentIndex : index));
    return index >= 0;
}

int CMenu::Increment() { return Move(1); }

int CMenu::Decrement() { return Move(-1); }

int CMenu::ChangeState(bool up)
{
    if (!m_pCurrentItem)
        return 0;
    // Colour acts on whichever option is current, so the old option must be set back before the
    // change and the new one highlighted after it.
    Colour(m_pCurrentItem, m_normalColour, 0);
    const int result = up ? m_pCurrentItem->Increment() : m_pCurrentItem->Decrement();
    Colour(m_pCurrentItem, m_highlightColour, m_highlightBlend);
    Pulse(m_pCurrentItem);
    return result;
}

int CMenu::IncrementState() { return ChangeState(true); }

int CMenu::DecrementState() { return ChangeState(false); }

void CMenu::SetCurrentIndex(unsigned char index)
{
    // Only empty slots are refused. Whether the item is active is not asked here; Step does that
    // for moves.
    if (index >= m_itemCount || !m_items[index])
        return;
    if (CMultiStringOverlay* old = m_pCurrentItem) {
        const bool sideBySide = old->GetDisplayType() == MULTISTRING_SIDEBYSIDE;
        if (!sideBySide)
            Colour(old, m_normalColour, 0);
        if (index != m_currentIndex)
            Colour(old, sideBySide ? m_highlightColour : m_normalColour, 0);
        old->SetEndActive(false);
    }
    m_currentIndex = index;
    m_pCurrentItem = m_items[index];
    // Other display types skip this call; a side-by-side item already carries the highlight colour
    // on its current option.
    if (m_pCurrentItem->GetDisplayType() == MULTISTRING_ONEATATIME)
        Colour(m_pCurrentItem, m_highlightColour, m_highlightBlend);
    Pulse(m_pCurrentItem);
    // Set directly because the Colour call above, which also passes the blend, is skipped for some
    // display types.
    m_pCurrentItem->GetCurrentString()->fBlendMode = m_highlightBlend;
    m_pCurrentItem->SetEndActive(true);
}

CMultiStringOverlay* CMenu::GetOverlayAtIndex(int index) const
{
    return index >= 0 && index < m_itemCount ? m_items[index] : nullptr;
}

int CMenu::GetItemStates() const { return m_pCurrentItem ? m_pCurrentItem->GetNumberOfStates() : 0; }

int CMenu::GetItemCurrentState() const { return m_pCurrentItem ? m_pCurrentItem->GetCurrentState() : 0; }

CMultiStringOverlay* CMenu::GetWidget(unsigned int widgetId) const
{
    for (int i = 0; i < m_itemCount; ++i)
        if (m_items[i] && m_items[i]->GetID() == int(widgetId))
            return m_items[i];
    return nullptr;
}

void CMenu::GetNormalColour(uint8_t out[4]) const { std::memcpy(out, m_normalColour, 4); }

void CMenu::GetHighlightColour(uint8_t out[4]) const { std::memcpy(out, m_highlightColour, 4); }

// Changes only the colour. Whether a move can land on the item is still decided by its own
// IsActive.
void CMenu::SetItemActivated(CMultiStringOverlay* item)
{
    if (item)
        Colour(item, m_normalColour, m_highlightBlend);
}

void CMenu::SetItemDeactivated(CMultiStringOverlay* item)
{
    if (item)
        Colour(item, m_inactiveColour, m_highlightBlend);
}

int CMenu::GetSaveSize() const
{
    int size = MENU_SETTINGS_HEADER;
    // Must visit the same items as SaveSettings, since this total is how large a block that call
    // needs.
    for (int i = 0; i < m_itemCount; ++i)
        if (m_items[i])
            size += m_items[i]->GetSaveSize();
    return size;
}

int CMenu::SaveSettings(unsigned char* block) const
{
    // Only the first two bytes of the header are filled in below; the other three stay 0.
    std::memset(block, 0, MENU_SETTINGS_HEADER);
    block[0] = m_currentIndex;
    block[1] = uint8_t(m_visible);
    int at = MENU_SETTINGS_HEADER;
    for (int i = 0; i < m_itemCount; ++i)
        if (m_items[i])
            at += m_items[i]->SaveSettings(block + at);
    return at;
}

int CMenu::LoadSettings(const unsigned char* block)
{
    m_currentIndex = block[0];
    m_visible = block[1];
    int at = MENU_SETTINGS_HEADER;
    // The block carries no slot numbers or sizes. Each item starts where the one before it
    // stopped, so the menu must hold the same items in the same slots as when it was saved.
    for (int i = 0; i < m_itemCount; ++i)
        if (m_items[i])
            at += m_items[i]->LoadSettings(block + at);
    // Comes after the items have loaded, so that the highlight and pulse go to the option just
    // restored rather than the earlier one.
    SetCurrentIndex(m_currentIndex);
    SetVisible(m_visible);
    SetVisiblyActive(false);
    return at;
}
