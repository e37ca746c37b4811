/*
 * Keeps a circular, doubly linked list of members sorted by key and moves one current pointer
 * round it. Adding a widget copies its kind, key and focus links into a member, and the moves then
 * work from that copy. Increment and Decrement go through Sideways, FocusUp and FocusDown through
 * Vertical; both first offer the move to the current menu or scroll box, and only then pass it to
 * the ring or the links. Moves that change the current member take the selected look from the old
 * one before giving it to the new.
 */
#include "FrontEnd/CSelectionSet.h"

#include "FrontEnd/CButton.h"
#include "FrontEnd/CCheckbox.h"
#include "FrontEnd/CIconScrollBox.h"
#include "FrontEnd/CItemRing.h"
#include "FrontEnd/CMenu.h"
#include "FrontEnd/CMeshScrollBox.h"
#include "FrontEnd/CMultiStringOverlay.h"
#include "FrontEnd/FrontEndWidgets.h"
#include "bKernel/heap/bHeap.h"

namespace {

// The member a widget makes, by its class; false for a class that takes no part.
bool DescribeMember(CFWorldNodeOverlay* widget, SSelectionMember* member)
{
    // The ring pointers are left null here, and AddWidgetToSelection fills them in. Key and focus
    // links are read once, so a later change in the widget does not reach its member.
    switch (FrontEndClassOf(widget)) {
    case FRONTENDCLASS_BUTTON: {
        auto* button = static_cast<CButton*>(widget);
        *member = {widget, nullptr, nullptr, button->GetFocusUpNode(), button->GetFocusDownNode(),
                   SELECTIONKIND_BUTTON, button->GetOrderKey()};
        return true;
    }
    case FRONTENDCLASS_MENU: {
        auto* menu = static_cast<CMenu*>(widget);
        *member = {widget, nullptr, nullptr, menu->GetFocusUpNode(), menu->GetFocusDownNode(), SELECTIONKIND_MENU,
                   menu->GetOrderKey()};
        return true;
    }
    // A check box has no focus links, so FollowFocus answers 0 for it and only sideways moves
    // leave it.
    case FRONTENDCLASS_CHECKBOX:
        *member = {widget, nullptr, nullptr, nullptr, nullptr, SELECTIONKIND_CHECKBOX,
                   static_cast<CCheckbox*>(widget)->GetOrderKey()};
        return true;
    case FRONTENDCLASS_ICONSCROLLBOX: {
        auto* box = static_cast<CIconScrollBox*>(widget);
        *member = {widget, nullptr, nullptr, box->GetFocusUpNode(), box->GetFocusDownNode(),
                   SELECTIONKIND_ICONSCROLLBOX, box->GetOrderKey()};
        return true;
    }
    case FRONTENDCLASS_ITEMRING:
        // The ring leads back to itself both ways.
        *member = {widget, nullptr, nullptr, widget, widget, SELECTIONKIND_ITEMRING,
                   static_cast<CItemRing*>(widget)->GetOrderKey()};
        return true;
    // Both classes are handled through CMeshScrollBox; only the kind tells them apart.
    case FRONTENDCLASS_MESHSCROLLBOX:
    case FRONTENDCLASS_SHOPSCROLLBOX: {
        auto* box = static_cast<CMeshScrollBox*>(widget);
        const bool shop = FrontEndClassOf(widget) == FRONTENDCLASS_SHOPSCROLLBOX;
        *member = {widget, nullptr, nullptr, box->GetFocusUpNode(), box->GetFocusDownNode(),
                   shop ? SELECTIONKIND_SHOPSCROLLBOX : SELECTIONKIND_MESHSCROLLBOX, box->GetOrderKey()};
        return true;
    }
    default:
        return false;
    }
}

// Serves as test and cast in one: null for a null member or another kind.
CIconScrollBox* IconBoxOf(const SSelectionMember* member)
{
    return member && member->kind == SELECTIONKIND_ICONSCROLLBOX ? static_cast<CIconScrollBox*>(member->widget)
                                                                  : nullptr;
}

// Where an icon box's selection stands, to tell whether a move changed it.
struct SIconSelection {
    // The first row and column are compared as well, so a move that only shifts the window still
    // counts as a change.
    int index, row, column, firstColumn, firstRow;
    bool operator==(const SIconSelection&) const = default;
};

SIconSelection SelectionOf(const CIconScrollBox* box)
{
    return {box->GetSelectedItemIndex(), box->GetSelectedRow(), box->GetSelectedColumn(), box->m_firstColumn,
            box->m_firstRow};
}

CMeshScrollBox* MeshBoxOf(const SSelectionMember* member)
{
    return member && (member->kind == SELECTIONKIND_MESHSCROLLBOX || member->kind == SELECTIONKIND_SHOPSCROLLBOX)
               ? static_cast<CMeshScrollBox*>(member->widget)
               : nullptr;
}

CMenu* MenuOf(const SSelectionMember* member)
{
    return member && member->kind == SELECTIONKIND_MENU ? static_cast<CMenu*>(member->widget) : nullptr;
}

}   // namespace

CSelectionSet::~CSelectionSet()
{
    SSelectionMember* member = m_pFirst;
    // The ring has no null end, so the count stops the walk, and next is read before its member is
    // deleted. The widgets themselves are not deleted.
    for (int i = 0; i < m_count && member; ++i) {
        SSelectionMember* next = member->next;
        delete member;
        member = next;
    }
}

void CSelectionSet::AddWidgetToSelection(CFWorldNodeOverlay* widget)
{
    SSelectionMember described;
    // DescribeMember comes last because it reads the widget's class, and `described` holds values
    // only when it answers true.
    if (m_count >= SELECTIONSET_MAX_MEMBERS || !widget || !widget->fEntityClass || !DescribeMember(widget, &described))
        return;
    auto* member = new ("File", 0, BALLOC_GAME) SSelectionMember(described);
    if (!m_pFirst) {
        // A lone member is its own neighbour on both sides, so stepping and inserting need no null
        // test.
        member->previous = member->next = member;
        m_pFirst = m_pLast = m_pCurrent = member;
        // SetSelected leaves a menu alone while the set has fewer than two members, so a first
        // menu gets its focus look here.
        if (CMenu* menu = MenuOf(member))
            menu->SetVisiblyActive(true);
    } else {
        // Before the first member after the first whose key is not smaller, or at the end.
        SSelectionMember* before = nullptr;
        // With keys 1, 3 and 5, a new 0 goes before the 1 and becomes first, a new 3 goes before
        // the old 3, and a new 1 goes after the old 1, which stays first.
        if (member->key < m_pFirst->key) {
            before = m_pFirst;
        } else {
            for (SSelectionMember* at = m_pFirst->next; at != m_pFirst && !before; at = at->next)
                if (at->key >= member->key)
                    before = at;
        }
        // With no later member found, the new one goes after the last, whose next is the first, so
        // the ring stays closed.
        SSelectionMember* after = before ? before->previous : m_pLast;
        member->previous = after;
        member->next = after->next;
        // The old neighbour must be reached through after->next before the next line overwrites
        // that pointer.
        after->next->previous = member;
        after->next = member;
        if (before == m_pFirst)
            m_pFirst = member;
        if (!before)
            m_pLast = member;
    }
    m_count++;
    // The last key is taken from the count, not from the members, so the wrap in Sideways relies
    // on keys numbered from 0 without gaps: three members give 2.
    m_lastKey = uint8_t(m_count - 1);
}

void CSelectionSet::RemoveWidgetFromSelection(CFWorldNodeOverlay* widget)
{
    SSelectionMember* member = Find(widget);
    if (!member)
        return;
    // The only member links to itself, so the pointers are cleared instead of being moved to a
    // neighbour.
    if (m_count == 1) {
        m_pFirst = m_pLast = m_pCurrent = nullptr;
    } else {
        if (member == m_pFirst)
            m_pFirst = member->next;
        if (member == m_pLast)
            m_pLast = member->previous;
        // Must follow the update of m_pFirst: when the member removed is both first and current,
        // the current pointer then lands on its successor and not on the member about to be
        // deleted.
        if (member == m_pCurrent)
            m_pCurrent = m_pFirst;
        member->previous->next = member->next;
        member->next->previous = member->previous;
    }
    delete member;
    m_count--;
    // Counts the current member's place again from the first, since a removal ahead of it shifts
    // it. In an empty set both pointers are null and the index is 0.
    m_index = 0;
    for (const SSelectionMember* at = m_pFirst; at && at != m_pCurrent; at = at->next)
        m_index++;
    m_lastKey = m_count ? uint8_t(m_count - 1) : 0;
}

SSelectionMember* CSelectionSet::Find(const CFWorldNode* node) const
{
    SSelectionMember* member = m_pFirst;
    // Bounded by the count, as the links never reach null; with a count of 0 the null first
    // pointer is not followed.
    for (int i = 0; i < m_count; ++i, member = member->next)
        if (member->widget == node)
            return member;
    return nullptr;
}

CFWorldNodeOverlay* CSelectionSet::GetCurrentWidget() const
{
    if (!m_pCurrent)
        return nullptr;
    // The answer for a menu is one of its items, which is not itself the widget of the menu's
    // member.
    if (CMenu* menu = MenuOf(m_pCurrent))
        return menu->GetCurrentOverlay();
    return m_pCurrent->widget;
}

void CSelectionSet::SetCurrentWidget(CFWorldNode* node)
{
    // Moves the pointer only: no look is given or taken here.
    if (SSelectionMember* member = node ? Find(node) : nullptr) {
        m_pCurrent = member;
        m_index = 0;
    }
}

void CSelectionSet::SetSelected(SSelectionMember* member, bool on) const
{
    switch (member->kind) {
    case SELECTIONKIND_BUTTON:
        static_cast<CButton*>(member->widget)->SetState(on ? BUTTON_HIGHLIGHTED : BUTTON_NORMAL);
        break;
    case SELECTIONKIND_MENU:
        // A menu alone in the set keeps its look, as the focus has nowhere else to go.
        if (m_count >= 2)
            static_cast<CMenu*>(member->widget)->SetVisiblyActive(on);
        break;
    case SELECTIONKIND_CHECKBOX:
        static_cast<CCheckbox*>(member->widget)->SetHighlighted(on);
        break;
    case SELECTIONKIND_ICONSCROLLBOX:
        static_cast<CIconScrollBox*>(member->widget)->SetVisiblyActive(on);
        break;
    case SELECTIONKIND_MESHSCROLLBOX:
    case SELECTIONKIND_SHOPSCROLLBOX:
        static_cast<CMeshScrollBox*>(member->widget)->SetVisiblyActive(on);
        break;
    // An item ring lands here: it can be current, but no look is set on it.
    default:
        break;
    }
}

// Needs a current member. The index wraps with the ring: of three members, forward from 2 gives 0
// and back from 0 gives 2.
void CSelectionSet::Step(bool forward)
{
    m_pCurrent = forward ? m_pCurrent->next : m_pCurrent->previous;
    if (forward)
        m_index = m_index + 1 >= m_count ? 0 : uint8_t(m_index + 1);
    else
        m_index = m_index == 0 ? uint8_t(m_count - 1) : uint8_t(m_index - 1);
}

// Steps towards the target key (forward when the current key is not above
// it, at least once) and stops at it, or after one full circuit.
void CSelectionSet::SetFocus(int8_t key)
{
    if (!m_pCurrent)
        return;
    SetSelected(m_pCurrent, false);
    // A negative key only takes the look away; the current member stays the same.
    if (key < 0)
        return;
    const uint8_t target = uint8_t(key);
    // The direction comes from the keys, not from the shorter way round: from key 3 to 0 it walks
    // back over 2 and 1. When the current key already equals the target it steps forward first, so
    // from 1 with target 1 and keys 0 to 3 it stops at 2.
    const bool forward = m_pCurrent->key <= target;
    for (int steps = 0; steps < m_count; ++steps) {
        Step(forward);
        if (forward ? m_pCurrent->key >= target : m_pCurrent->key <= target)
            break;
    }
    SetSelected(m_pCurrent, true);
}

bool CSelectionSet::Blocked() const
{
    // Also true when there is no current member, so callers may use m_pCurrent once this has
    // answered false.
    if (!m_active || !m_pCurrent)
        return true;
    return m_pCurrent->kind == SELECTIONKIND_BUTTON &&
           static_cast<const CButton*>(m_pCurrent->widget)->GetState() == BUTTON_PRESSED;
}

int CSelectionSet::StepWidget(bool forward)
{
    if (m_count < 2 || !m_pCurrent)
        return 0;
    SSelectionMember* start = m_pCurrent;
    SetSelected(start, false);
    // Stops at the next enabled member or back at the start. With A, B and C and B disabled,
    // forward from A lands on C. If every other member is disabled, the start gets its look back
    // and the answer is 0.
    do
        Step(forward);
    while (m_pCurrent != start && !FrontEndIsEnabled(m_pCurrent->widget));
    SetSelected(m_pCurrent, true);
    return m_pCurrent != start;
}

int CSelectionSet::IncrementWidget() { return StepWidget(true); }
int CSelectionSet::DecrementWidget() { return StepWidget(false); }

// Follows the links while the member reached is disabled. A walk that comes
// back, reaches no member or runs through more links than there are members
// (disabled members linked in a loop) ends where it started.
int CSelectionSet::FollowFocus(bool down)
{
    // A missing link ends the move before any look is changed.
    if (!m_pCurrent || !(down ? m_pCurrent->focusDown : m_pCurrent->focusUp))
        return 0;
    SSelectionMember* start = m_pCurrent;
    SetSelected(start, false);
    SSelectionMember* reached = start;
    // From A to a disabled B whose link names C, the walk goes on to C. A link to a node outside
    // the set makes Find answer null and ends it.
    for (int links = 0; links <= m_count; ++links) {
        CFWorldNode* link = down ? reached->focusDown : reached->focusUp;
        reached = link ? Find(link) : nullptr;
        if (!reached || reached == start || FrontEndIsEnabled(reached->widget))
            break;
    }
    // Enabled is tested again because the loop can also run out of links while on a disabled
    // member.
    if (!reached || reached == start || !FrontEndIsEnabled(reached->widget)) {
        SetSelected(start, true);
        return 0;
    }
    m_pCurrent = reached;
    m_index = 0;
    SetSelected(reached, true);
    return 1;
}

int CSelectionSet::FocusDownWidget() { return FollowFocus(true); }
int CSelectionSet::FocusUpWidget() { return FollowFocus(false); }

// A menu first changes its current item's option (unless forced, or the item
// is at that end), or keeps the focus while it holds it; then the focus wraps
// by key at the ring's end, or steps to the next enabled member.
int CSelectionSet::Sideways(bool forward, bool force)
{
    if (Blocked())
        return 0;
    if (CMenu* menu = MenuOf(m_pCurrent)) {
        const CMultiStringOverlay* item = menu->GetCurrentOverlay();
        // The end is the last option going forward and 0 going back. With three options, forward
        // from 1 changes the option and answers 2 if the menu accepts it; from 2 the move goes on
        // to the focus.
        const int end = forward && item ? item->GetNumberOfStates() - 1 : 0;
        if (item && item->GetNumberOfStates() > 1 && item->GetCurrentState() != end && !force)
            return (forward ? menu->IncrementState() : menu->DecrementState()) ? 2 : 0;
        if (menu->DoesHoldFocus() && !force)
            return 0;
        if (m_count > 1)
            menu->SetVisiblyActive(false);
    }
    if (CIconScrollBox* box = IconBoxOf(m_pCurrent)) {
        const SIconSelection before = SelectionOf(box);
        if (forward)
            box->IncrementColumn();
        else
            box->DecrementColumn();
        // A move inside the box uses up the press and answers 0, because the focus stays on the
        // same member.
        if (!(SelectionOf(box) == before))
            return 0;
    }
    // At the end key the move becomes a SetFocus to the opposite end: with keys 0 to 3, forward
    // from 3 asks for key 0.
    if (m_pCurrent->key == (forward ? m_lastKey : m_firstKey)) {
        SetFocus(int8_t(forward ? m_firstKey : m_lastKey));
        return 0;
    }
    return StepWidget(forward);
}

int CSelectionSet::Increment(bool force) { return Sideways(true, force); }

int CSelectionSet::Decrement(bool force) { return Sideways(false, force); }

// A menu moves to its next (or previous) item first; past its end the links
// decide. A menu reached by the links starts at its first (or last) entry.
int CSelectionSet::Vertical(bool down)
{
    if (Blocked())
        return 0;
    if (CMenu* menu = MenuOf(m_pCurrent)) {
        const int before = menu->GetCurrentIndex();
        const int result = down ? menu->Increment() : menu->Decrement();
        // An unchanged index means the menu could not move further, and only then are the links
        // tried.
        return menu->GetCurrentIndex() == before ? FollowFocus(down) : result;
    }
    if (CIconScrollBox* box = IconBoxOf(m_pCurrent)) {
        const SIconSelection before = SelectionOf(box);
        if (down)
            box->IncrementRow();
        else
            box->DecrementRow();
        if (!(SelectionOf(box) == before))
            return 0;
        return FollowFocus(down);
    }
    // Only the row is compared for these boxes. Sideways has no branch for them, so left and right
    // leave the box at once.
    if (CMeshScrollBox* box = MeshBoxOf(m_pCurrent)) {
        const int before = box->GetSelectedRow();
        if (down)
            box->IncrementRow();
        else
            box->DecrementRow();
        if (box->GetSelectedRow() != before)
            return 0;
        return FollowFocus(down);
    }
    const int result = FollowFocus(down);
    // The start was no menu, as menus returned above, so a menu found here has just been reached.
    // Going up into one with 5 entries selects index 4.
    if (CMenu* reached = MenuOf(m_pCurrent))
        reached->SetCurrentIndex(uint8_t(down ? 0 : reached->GetNumberOfEntries() - 1));
    return result;
}

int CSelectionSet::FocusDown() { return Vertical(true); }

int CSelectionSet::FocusUp() { return Vertical(false); }

int CSelectionSet::SaveSettings(unsigned char* block) const
{
    // One byte is enough, since the set holds at most 40 members.
    block[0] = m_index;
    return 1;
}

int CSelectionSet::LoadSettings(const unsigned char* block)
{
    m_index = block[0];
    SetCurrentWidget(GetCurrentWidget());
    return 1;
}
