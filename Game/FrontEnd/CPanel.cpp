/*
 * Keeps a page's child nodes in a fixed table and passes whatever is done to the page on to them
 * through the FrontEndWidget functions. Init fills the table in child order, and the later walks
 * run over the used slots and skip the null ones. Saving, loading and measuring share that slot
 * order, so a block must be read back into a table filled the same way. RemoveWidgets shuts the
 * widgets down and empties the table, after which Init can fill it again.
 */
#include "FrontEnd/CPanel.h"

#include "FrontEnd/FrontEndWidgetTable.h"
#include "FrontEnd/FrontEndWidgets.h"
#include "GameSchema/fEntityClasses.h"
#include "bKernel/bString.h"
#include "bKernel/heap/bHeap.h"

void CPanel::PostLoadFixup(CFMode_World* world, int pass)
{
    CFWorldNodeOverlaySet::PostLoadFixup(world, pass);
    // The cast holds only for the panel class, so the class is tested first; any other node keeps
    // number 0.
    if (pass == 0 && FrontEndClassOf(this) == FRONTENDCLASS_PANEL)
        m_panelId = static_cast<CECFrontEnd_Panel*>(fEntityClass)->fWidgetId;
}

void CPanel::Init()
{
    // Keeps a repeated Init from taking and initialising the same children twice.
    if (m_widgetCount == 0)
        AddWidgets();
    SetPollingFlags(FNODEPOLL_FOREGROUND, FNODEPOLL_FOREGROUND);
    ShowNode(1);
}

// Only the children the panel had before: the copies a widget adds to the
// panel as it is initialised (labels, end arrows) join the end of the ring,
// are owned by that widget and go with it, and would otherwise be taken
// into slots that still name them once their widget has deleted them.
void CPanel::AddWidgets()
{
    CFWorldNode* first = fFirstChild;
    // The siblings form a ring, so the one before the first is the last.
    CFWorldNode* last = first ? first->fPrevSibling : nullptr;
    for (CFWorldNode* child = first; child;) {
        // Read before the child is initialised, since that can add nodes to the ring.
        CFWorldNode* next = child->fNextSibling;
        CreateWidgit(child);
        if (child == last)
            break;
        child = next;
    }
}

void CPanel::CreateWidgit(CFWorldNode* child)
{
    if (m_widgetCount >= PANEL_MAX_WIDGETS)
        return;
    switch (FrontEndWidgetSlot(child)) {
    case WIDGETSLOT_SKIPPED:
        return;
    case WIDGETSLOT_EMPTY:
        // An empty slot still takes up a place in the table, which is why the walks test for null.
        m_widgets[m_widgetCount++] = nullptr;
        return;
    case WIDGETSLOT_PLAIN:
        m_widgets[m_widgetCount++] = child;
        return;
    case WIDGETSLOT_WIDGET:
        FrontEndWidgetInit(child);
        m_widgets[m_widgetCount++] = child;
        return;
    }
}

void CPanel::RemoveWidgets()
{
    for (int i = 0; i < m_widgetCount; ++i)
        if (m_widgets[i])
            DeleteWidgit(m_widgets[i]);
    m_widgetCount = 0;
}

void CPanel::DeleteWidgit(CFWorldNode* child) { FrontEndWidgetShutdown(child); }

void CPanel::AddExternalWidget(CFWorldNodeOverlay* overlay)
{
    AddOverlay(overlay);
    // Cleared after the add, so that nothing AddOverlay may have set there remains. The overlay
    // gets no slot, so showing, activating and saving the panel's widgets do not reach it.
    overlay->fParentOverlay = nullptr;
}

void CPanel::SetVisible(bool visible)
{
    ShowNode(visible);
    EnableNode(visible);
    FrontEndSetPolled(this, visible);
    m_visible = visible;
    for (int i = 0; i < m_widgetCount; ++i)
        if (m_widgets[i])
            FrontEndWidgetSetVisible(m_widgets[i], visible);
}

void CPanel::SetActive(bool active, CSelectionSet* set)
{
    // A new panel already counts as active, so SetActive(true) on it returns here and adds nothing
    // to the set; it has to be deactivated first. LoadSettings also changes this flag without
    // activating anything.
    if (active == bool(m_active))
        return;
    ShowNode(active);
    EnableNode(active);
    SetPollingFlags(active ? uint32_t(FNODEPOLL_UPDATE) : 0u, FNODEPOLL_UPDATE);
    m_active = active;
    for (int i = 0; i < m_widgetCount; ++i)
        if (m_widgets[i])
            FrontEndWidgetActivate(m_widgets[i], active, set);
}

int CPanel::GetSaveSize() const
{
    // The two flag bytes come first: widgets of sizes 1 and 4 make 7. SaveSettings does not check
    // the room, so the block must hold at least this many bytes.
    int size = 2;
    for (int i = 0; i < m_widgetCount; ++i)
        if (m_widgets[i])
            size += FrontEndWidgetSaveSize(m_widgets[i]);
    return size;
}

int CPanel::SaveSettings(unsigned char* block)
{
    block[0] = m_active;
    block[1] = m_visible;
    int at = 2;
    for (int i = 0; i < m_widgetCount; ++i)
        if (m_widgets[i])
            at += FrontEndWidgetSave(m_widgets[i], block + at);
    return at;
}

int CPanel::LoadSettings(const unsigned char* block)
{
    m_active = block[0];
    m_visible = block[1];
    // The block carries no slot numbers or lengths. Each widget must read as many bytes as it
    // wrote, or the ones after it start at the wrong place.
    int at = 2;
    for (int i = 0; i < m_widgetCount; ++i)
        if (m_widgets[i])
            at += FrontEndWidgetLoad(m_widgets[i], block + at);
    return at;
}

CFWorldNodeOverlay* CPanel::GetWidget(unsigned int widgetId) const
{
    // If two widgets share a number, the one in the lower slot is found.
    for (int i = 0; i < m_widgetCount; ++i)
        if (CFWorldNodeOverlay* found = m_widgets[i] ? FrontEndWidgetFind(m_widgets[i], widgetId) : nullptr)
            return found;
    return nullptr;
}

CFWorldNode* CPanel::GetNodeByName(const char* name) const
{
    return SearchNode(fFirstChild, bkStringLwrCRC(name, 0));
}

CFWorldNode* CPanel::SearchNode(CFWorldNode* from, unsigned int crc)
{
    // A node is tested before its children, and these before its next sibling: for A with child C,
    // followed by B, the order is A, C, B. The walk ends on coming back to the start of the ring
    // or on a null link, and a null start finds nothing.
    for (CFWorldNode* node = from; node;) {
        if (node->fNameCRC == crc)
            return node;
        if (CFWorldNode* below = SearchNode(node->fFirstChild, crc))
            return below;
        node = node->fNextSibling;
        if (node == from)
            break;
    }
    return nullptr;
}
