// The panel's table of widget classes: what a panel does with each child, by
// the child's entity-class id. Only the classes built so far are widgets; a
// child of another class (a widget class still to come among them) takes a
// slot that stays empty, so that every walk over the slots passes it over.
//
// | class          | taken            | shown by      | in the selection set     | settings | found |
// | check box      | Init             | its SetVisible| yes                      | its own  | yes   |
// | menu           | Init             | its SetVisible| after SetVisiblyActive   | its own  | yes, and its items |
// | option widget  | Init             | its SetVisible| no                       | its own  | yes   |
// | texture box    | Init             | its SetVisible| no                       | none     | yes   |
// | progress bar   | Init             | its SetVisible| no                       | none     | yes   |
// | button         | Init             | its SetVisible| after its SetActive      | its own  | yes   |
// | icon scroll box| Init             | its SetVisible| after SetVisiblyActive   | its own  | yes   |
// | icon           | stored, no Init  | its SetVisible| no                       | button's | yes   |
// | shop item      | Init             | no            | no                       | none     | no    |
// | mesh           | Init             | its SetVisible| no                       | its own  | yes   |
// | collectible mesh| Init            | no            | no                       | none     | no    |
// | collector card | stored, no Init  | its SetVisible| no                       | none     | yes   |
// | item ring      | Init             | its SetVisible| yes                      | none     | yes   |
// | text box       | Init             | its SetVisible| no                       | scroll box's | yes |
// | briefing box   | its Init         | text box's    | no                       | scroll box's | yes |
// | mesh, shop box | Init             | its SetVisible| after SetVisiblyActive   | its own  | yes   |
//
// A child without an entity class that is an overlay of subtype 1 to 4 is
// a plain overlay: stored, shown and hidden with the panel while it is
// enabled. A splash-screen node, particle systems, HUD items and splash
// screens are passed over without a slot.
#pragma once

class CFWorldNode;
class CFWorldNodeOverlay;
class CSelectionSet;

// How a panel takes a child.
enum EWidgetSlot : int {
    WIDGETSLOT_SKIPPED = 0,   // no slot
    WIDGETSLOT_EMPTY,         // a slot that stays empty
    WIDGETSLOT_PLAIN,         // a plain overlay
    WIDGETSLOT_WIDGET,        // a widget, initialised
};

// How a panel takes the child.
EWidgetSlot FrontEndWidgetSlot(const CFWorldNode* child);
// Initialises a widget as the panel takes it.
void FrontEndWidgetInit(CFWorldNode* widget);
// Shows or hides a widget (a plain overlay only while it is enabled).
void FrontEndWidgetSetVisible(CFWorldNode* widget, bool visible);
// Activates a widget: the navigable ones join or leave the set.
void FrontEndWidgetActivate(CFWorldNode* widget, bool active, CSelectionSet* set);
// The widget's settings size (0 for classes without settings).
int FrontEndWidgetSaveSize(const CFWorldNode* widget);
// Writes the widget's settings; the bytes written.
int FrontEndWidgetSave(CFWorldNode* widget, unsigned char* block);
// Reads the widget's settings; the bytes read.
int FrontEndWidgetLoad(CFWorldNode* widget, const unsigned char* block);
// The widget (or an item of a menu) of the number, or null.
CFWorldNodeOverlay* FrontEndWidgetFind(CFWorldNode* widget, unsigned int widgetId);
// The widget's Shutdown, for the classes that have one.
void FrontEndWidgetShutdown(CFWorldNode* widget);
