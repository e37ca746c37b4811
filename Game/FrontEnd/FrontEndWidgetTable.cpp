/*
 * Looks up a node's entity-class id in a constant table and calls that class's own methods through
 * the row's function pointers, so a panel can treat unlike children alike. One template fills the
 * rows, probing at compile time which methods a class has. The slot kind tells a panel how to take
 * a child; the other calls then initialise, show, activate, save, load, find or shut it down. Each
 * call looks the row up afresh, so no state is kept between them. Plain overlays have no row and
 * are handled apart, for their slot and visibility.
 */
#include "FrontEnd/FrontEndWidgetTable.h"

#include "FrontEnd/CButton.h"
#include "FrontEnd/CCheckbox.h"
#include "FrontEnd/CFrontEnd_Mesh.h"
#include "FrontEnd/CFrontEnd_TextureBox.h"
#include "FrontEnd/CIcon.h"
#include "FrontEnd/CIconScrollBox.h"
#include "FrontEnd/CItemRing.h"
#include "FrontEnd/CMenu.h"
#include "FrontEnd/CMeshScrollBox.h"
#include "FrontEnd/CMultiStringOverlay.h"
#include "FrontEnd/CProgressBar.h"
#include "FrontEnd/CSelectionSet.h"
#include "FrontEnd/CTextScrollBox.h"
#include "FrontEnd/FrontEndWidgets.h"

namespace {

// The passes a plain overlay takes part in while shown: update, foreground and the screen test.
constexpr uint32_t PLAIN_OVERLAY_POLLED = FNODEPOLL_UPDATE | FNODEPOLL_FOREGROUND | FNODEPOLL_TESTVISIBILITY;

// How the selection set takes a widget as its panel is activated.
enum EJoins : int {
    // Also the value of a zeroed row, so a row joins a selection set just when it says so.
    JOINS_NEVER = 0,
    JOINS_PLAIN,          // added or removed as it is
    JOINS_VISIBLYACTIVE,  // its SetVisiblyActive first
    JOINS_ACTIVE,         // its SetActive first
};

// One row per widget class. A null pointer means the class has no such step, and callers test for
// it before the call.
struct SWidgetClass {
    int32_t classId;
    // A second check after the id: whether the node can really be taken as the class the casts
    // below assume.
    bool (*is)(CFWorldNode* node);
    void (*init)(CFWorldNode* node);                        // null: stored without Init
    void (*setVisible)(CFWorldNode* node, bool visible);    // null: the panel leaves it as it is
    EJoins joins;
    void (*activate)(CFWorldNode* node, bool active);   // before joining or leaving; null for none
    // This pointer alone decides whether a class has settings; save and load may be filled in
    // while it is null, so test this one.
    int (*saveSize)(CFWorldNode* node);                 // null: no settings
    int (*save)(CFWorldNode* node, unsigned char* block);
    int (*load)(CFWorldNode* node, const unsigned char* block);
    int (*id)(CFWorldNode* node);                           // null: not found by number
    void (*shutdown)(CFWorldNode* node);                // null: none
};

// What a class's row leaves out of the common treatment.
enum ERowOmits : unsigned {
    // The values are bits and combine: the shop item's 2 | 4 | 8 gives 14, which leaves it Init
    // but no showing, settings or number.
    OMITS_NONE = 0,
    OMITS_INIT = 1,       // stored without Init
    OMITS_SHOWN = 2,      // not shown or hidden with the panel
    OMITS_SETTINGS = 4,   // no settings, whatever the class has
    OMITS_FOUND = 8,      // not found by number
};

// The row of widget class W of entity class ID: its settings and Shutdown where W has them.
template <class W, int32_t ID> constexpr SWidgetClass Row(EJoins joins, unsigned omits = OMITS_NONE)
{
    // Zeroing first makes every step absent, so leaving one out means simply not assigning it.
    SWidgetClass row{};
    row.classId = ID;
    // The lambdas capture nothing, which is what lets them convert to plain function pointers; W
    // and ID come from the template instead.
    row.is = [](CFWorldNode* node) { return FrontEndWidgetAs<W>(node, ID) != nullptr; };
    if (!(omits & OMITS_INIT))
        row.init = [](CFWorldNode* node) { static_cast<W*>(node)->Init(); };
    if (!(omits & OMITS_SHOWN))
        row.setVisible = [](CFWorldNode* node, bool visible) { static_cast<W*>(node)->SetVisible(visible); };
    row.joins = joins;
    if (!(omits & OMITS_FOUND))
        row.id = [](CFWorldNode* node) { return static_cast<W*>(node)->GetID(); };
    // Just SaveSettings is probed, and inherited methods count. A class that has it must also have
    // GetSaveSize and LoadSettings, or its row won't compile.
    if constexpr (requires(W* w, unsigned char* block) { w->SaveSettings(block); }) {
        // OMITS_SETTINGS withholds the size alone; save and load are still assigned below.
        if (!(omits & OMITS_SETTINGS))
            row.saveSize = [](CFWorldNode* node) { return static_cast<W*>(node)->GetSaveSize(); };
        row.save = [](CFWorldNode* node, unsigned char* block) { return static_cast<W*>(node)->SaveSettings(block); };
        row.load = [](CFWorldNode* node, const unsigned char* block) {
            return static_cast<W*>(node)->LoadSettings(block);
        };
    }
    // No omit bit covers Shutdown: a class that has one always gets it in its row.
    if constexpr (requires(W* w) { w->Shutdown(); })
        row.shutdown = [](CFWorldNode* node) { static_cast<W*>(node)->Shutdown(); };
    // If the joins kind names a method the class lacks, activate stays null and the widget joins
    // the set without that call.
    if constexpr (requires(W* w) { w->SetVisiblyActive(true); }) {
        if (joins == JOINS_VISIBLYACTIVE)
            row.activate = [](CFWorldNode* node, bool active) { static_cast<W*>(node)->SetVisiblyActive(active); };
    }
    if constexpr (requires(W* w) { w->SetActive(true); }) {
        if (joins == JOINS_ACTIVE)
            row.activate = [](CFWorldNode* node, bool active) { static_cast<W*>(node)->SetActive(active); };
    }
    return row;
}

// Ids must be distinct, since the search stops at the first match. A new widget class needs a row
// here, otherwise its children get empty slots.
const SWidgetClass WIDGET_CLASSES[] = {
    Row<CCheckbox, FRONTENDCLASS_CHECKBOX>(JOINS_PLAIN),
    Row<CMenu, FRONTENDCLASS_MENU>(JOINS_VISIBLYACTIVE),
    Row<CMultiStringOverlay, FRONTENDCLASS_MULTISTRING>(JOINS_NEVER),
    Row<CFrontEnd_TextureBox, FRONTENDCLASS_TEXTUREBOX>(JOINS_NEVER),
    Row<CProgressBar, FRONTENDCLASS_PROGRESSBAR>(JOINS_NEVER),
    Row<CButton, FRONTENDCLASS_BUTTON>(JOINS_ACTIVE),
    Row<CIconScrollBox, FRONTENDCLASS_ICONSCROLLBOX>(JOINS_VISIBLYACTIVE),
    Row<CIcon, FRONTENDCLASS_ICON>(JOINS_NEVER, OMITS_INIT),
    Row<CShopItem, FRONTENDCLASS_SHOPITEM>(JOINS_NEVER, OMITS_SHOWN | OMITS_SETTINGS | OMITS_FOUND),
    Row<CFrontEnd_Mesh, FRONTENDCLASS_MESH>(JOINS_NEVER),
    Row<CCollectibleMesh, FRONTENDCLASS_COLLECTIBLEMESH>(JOINS_NEVER, OMITS_SHOWN | OMITS_SETTINGS | OMITS_FOUND),
    Row<CCollectorsCard, FRONTENDCLASS_COLLECTORSCARD>(JOINS_NEVER, OMITS_INIT | OMITS_SETTINGS),
    Row<CItemRing, FRONTENDCLASS_ITEMRING>(JOINS_PLAIN),
    Row<CTextScrollBox, FRONTENDCLASS_TEXTSCROLLBOX>(JOINS_NEVER),
    Row<CBriefingScrollBox, FRONTENDCLASS_BRIEFINGSCROLLBOX>(JOINS_NEVER),
    Row<CMeshScrollBox, FRONTENDCLASS_MESHSCROLLBOX>(JOINS_VISIBLYACTIVE),
    Row<CShopScrollBox, FRONTENDCLASS_SHOPSCROLLBOX>(JOINS_VISIBLYACTIVE),
};

// The row of the widget, or null for a node that is no built widget.
const SWidgetClass* RowOf(CFWorldNode* node)
{
    const int32_t id = FrontEndClassOf(node);
    for (const SWidgetClass& row : WIDGET_CLASSES)
        if (row.classId == id)
            return row.is(node) ? &row : nullptr;
    return nullptr;
}

// Classes a panel passes over without a slot.
bool Skipped(int32_t id)
{
    return id == FRONTENDCLASS_PARTICLESYSTEM || id == FRONTENDCLASS_HUDITEM || id == FRONTENDCLASS_SPLASHSCREEN;
}

bool IsPlainOverlay(const CFWorldNode* node)
{
    // The node must not be null. The subtype range includes both ends, so it depends on the order
    // of the subtype values.
    return !node->fEntityClass && node->fType == FWORLDNODETYPE_OVERLAY &&
           node->fSubType >= FWORLDNODESUBTYPE_TEXTUREOVERLAY && node->fSubType <= FWORLDNODESUBTYPE_TEXTUREBOXOVERLAY;
}

}   // namespace

EWidgetSlot FrontEndWidgetSlot(const CFWorldNode* child)
{
    if (!child->fEntityClass) {
        // Overlays are tested first; of the other classless nodes, a screen gets no slot and the
        // rest get an empty one.
        if (IsPlainOverlay(child))
            return WIDGETSLOT_PLAIN;
        return child->fType == FWORLDNODETYPE_SCREEN ? WIDGETSLOT_SKIPPED : WIDGETSLOT_EMPTY;
    }
    // Tested before the table, because these classes have no row and would otherwise take an empty
    // slot.
    if (Skipped(FrontEndClassOf(child)))
        return WIDGETSLOT_SKIPPED;
    return RowOf(const_cast<CFWorldNode*>(child)) ? WIDGETSLOT_WIDGET : WIDGETSLOT_EMPTY;
}

void FrontEndWidgetInit(CFWorldNode* widget)
{
    if (const SWidgetClass* row = RowOf(widget); row && row->init)
        row->init(widget);
}

void FrontEndWidgetSetVisible(CFWorldNode* widget, bool visible)
{
    if (const SWidgetClass* row = RowOf(widget)) {
        // A widget whose row leaves out showing stops here and never reaches the plain overlay
        // branch.
        if (row->setVisible)
            row->setVisible(widget, visible);
    } else if (IsPlainOverlay(widget) && FrontEndIsEnabled(widget)) {
        widget->ShowNode(visible);
        // The same mask is used both ways, so hiding turns off exactly the three passes that
        // showing turns on.
        widget->SetPollingFlags(visible ? PLAIN_OVERLAY_POLLED : 0, PLAIN_OVERLAY_POLLED);
    }
}

void FrontEndWidgetActivate(CFWorldNode* widget, bool active, CSelectionSet* set)
{
    const SWidgetClass* row = RowOf(widget);
    if (!row || row->joins == JOINS_NEVER)
        return;
    // Runs before the set is touched, and also when there is no set, so a button still becomes
    // active without one.
    if (row->activate)
        row->activate(widget, active);
    if (!set)
        return;
    // The cast is unchecked: any class with a joining row must derive from CFWorldNodeOverlay.
    auto* overlay = static_cast<CFWorldNodeOverlay*>(widget);
    if (active)
        set->AddWidgetToSelection(overlay);
    else
        set->RemoveWidgetFromSelection(overlay);
}

int FrontEndWidgetSaveSize(const CFWorldNode* widget)
{
    const SWidgetClass* row = RowOf(const_cast<CFWorldNode*>(widget));
    return row && row->saveSize ? row->saveSize(const_cast<CFWorldNode*>(widget)) : 0;
}

int FrontEndWidgetSave(CFWorldNode* widget, unsigned char* block)
{
    const SWidgetClass* row = RowOf(widget);
    // Tests saveSize, not save, as the size and load calls do. All three thus agree on which
    // widgets take up bytes in the block, and a class with omitted settings writes none.
    return row && row->saveSize ? row->save(widget, block) : 0;
}

int FrontEndWidgetLoad(CFWorldNode* widget, const unsigned char* block)
{
    const SWidgetClass* row = RowOf(widget);
    return row && row->saveSize ? row->load(widget, block) : 0;
}

CFWorldNodeOverlay* FrontEndWidgetFind(CFWorldNode* widget, unsigned int widgetId)
{
    const SWidgetClass* row = RowOf(widget);
    if (!row || !row->id)
        return nullptr;
    // The number is compared as a signed int, so 0xFFFFFFFF matches an id of -1.
    if (row->id(widget) == int(widgetId))
        return static_cast<CFWorldNodeOverlay*>(widget);
    // A menu's own number is tried before its items, so an item sharing the menu's number isn't
    // reached through this call.
    if (auto* menu = FrontEndWidgetAs<CMenu>(widget, FRONTENDCLASS_MENU))
        return menu->GetWidget(widgetId);
    return nullptr;
}

void FrontEndWidgetShutdown(CFWorldNode* widget)
{
    if (const SWidgetClass* row = RowOf(widget))
        if (row->shutdown)
            row->shutdown(widget);
}
