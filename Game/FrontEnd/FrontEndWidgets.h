// What the front end's screens, panels and widgets share: the entity-class
// ids by which a panel tells its widgets apart, the few node-flag changes
// every widget makes when it is shown, hidden or taken out of the passes, and
// the end arrows that option widgets and sliders copy from the front-end
// world's templates.
//
// A widget is a world node of the front-end world under a panel (an overlay
// set); the panel, the menu that holds option widgets and the selection set
// dispatch on the widget's entity-class id, so a node without an entity class
// is no widget. Widgets the front end makes itself (labels, end arrows,
// option copies) are copies of template overlays, drawn in their panel's ring
// without a draw parent: their positions are screen positions.
#pragma once
#include <cstdint>

#include "frRuntime/CFWorldNode.h"

class CFWorldNodeOverlay;
class CPanel;

// The entity-class ids of the front end's nodes.
enum EFrontEndClassId : int32_t {
    FRONTENDCLASS_NONE = -1,
    FRONTENDCLASS_PARTICLESYSTEM = 7,
    FRONTENDCLASS_MESHSCROLLBOX = 56,
    FRONTENDCLASS_HUDITEM = 59,
    FRONTENDCLASS_SHOPSCROLLBOX = 84,
    FRONTENDCLASS_ICONSCROLLBOX = 91,
    FRONTENDCLASS_MESH = 95,
    FRONTENDCLASS_SPLASHSCREEN = 97,
    FRONTENDCLASS_CHECKBOX = 133,
    FRONTENDCLASS_COMPONENT = 144,
    FRONTENDCLASS_BRIEFINGSCROLLBOX = 155,
    FRONTENDCLASS_MENU = 157,
    FRONTENDCLASS_MULTISTRING = 174,
    FRONTENDCLASS_COLLECTIBLEMESH = 175,
    FRONTENDCLASS_COLLECTORSCARD = 182,
    FRONTENDCLASS_ITEMRING = 199,
    FRONTENDCLASS_TEXTUREBOX = 203,
    FRONTENDCLASS_PANEL = 244,
    FRONTENDCLASS_ICON = 246,
    FRONTENDCLASS_PROGRESSBAR = 284,
    FRONTENDCLASS_TEXTSCROLLBOX = 325,
    FRONTENDCLASS_BUTTON = 339,
    FRONTENDCLASS_SHOPITEM = 348,
};

// The node's entity-class id, or FRONTENDCLASS_NONE for a null node or one without a class.
int32_t FrontEndClassOf(const CFWorldNode* node);
// The node as the widget class of the entity-class id, or null when it has
// another class or was not made as that widget (a world file may give a
// widget's class to a plain overlay).
template <class Widget> Widget* FrontEndWidgetAs(CFWorldNode* node, int32_t classId)
{
    return FrontEndClassOf(node) == classId ? dynamic_cast<Widget*>(node) : nullptr;
}
// The node's entity class as the generated class of the id, or null when it has another.
template <class EntityClass> const EntityClass* FrontEndClassData(const CFWorldNode* node, int32_t classId)
{
    return FrontEndClassOf(node) == classId ? static_cast<const EntityClass*>(node->fEntityClass) : nullptr;
}
// The nearest ancestor of the node whose entity class is a panel's, or null.
CPanel* FrontEndPanelAbove(const CFWorldNode* node);
// Sets the node's update and foreground polling bits (31 and 27) to `on`.
void FrontEndSetPolled(CFWorldNode* node, bool on);
// Shows and enables the node, or hides and disables it.
void FrontEndSetShownAndEnabled(CFWorldNode* node, bool on);
// Whether the node's enabled bit is set.
bool FrontEndIsEnabled(const CFWorldNode* node);

// The two end arrows copied from the front-end manager's templates
// "MultiEnd_Left" and "MultiEnd_Right" as children of `owner`, taken out of
// the rings they joined and put at the end of the draw ring of the panel
// above `owner`, with the owner's draw order. Both stay null when either
// template is missing, when the owner lies in no panel or when a copy cannot
// be made. With `underPanel` the copies are moved under the panel node.
void FrontEndMakeEndArrows(CFWorldNodeOverlay* owner, bool underPanel, CFWorldNodeOverlay* arrows[2]);
// A 32-bit word of a settings block (blocks live in memory only: host order, any alignment).
void FrontEndPutWord(unsigned char* block, int32_t value);
int32_t FrontEndGetWord(const unsigned char* block);

// Takes an end arrow out of its ring and deletes it; the pointer becomes null.
void FrontEndDeleteEndArrow(CFWorldNodeOverlay*& arrow);
