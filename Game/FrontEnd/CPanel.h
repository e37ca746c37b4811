// A panel: one page of a screen, an overlay set under the screen's marker
// with entity class FrontEnd_Panel (its first value the panel number).
//
// The panel makes no widgets: its children are world nodes of their own
// classes. It takes them into a table of 40 slots in child order, each
// initialised by its entity-class id (FrontEndWidgetTable.h says what each
// class does); then it shows and hides them, activates them (adding the
// navigable ones to the screen's selection set, or taking them out), finds
// them by widget number and saves and restores their settings.
//
// Settings block: the active and visible flags, then each slot's widget
// settings in slot order.
#pragma once
#include <cstdint>

#include "frRuntime/CFWorldNodeOverlaySet.h"

class CSelectionSet;

constexpr int PANEL_MAX_WIDGETS = 40;

class CPanel : public CFWorldNodeOverlaySet {
public:
    // The set's fix-up; on pass 0 the panel number from the entity class.
    void PostLoadFixup(CFMode_World* world, int pass) override;

    // Takes the widgets when none is taken yet; drawn and shown.
    void Init();
    // CreateWidgit for each child in ring order.
    void AddWidgets();
    // Initialises and stores the child by its class (nothing once 40 slots are used).
    void CreateWidgit(CFWorldNode* child);
    // Each widget's Shutdown; no slot is used afterwards.
    void RemoveWidgets();
    // The widget's Shutdown, when its class has one.
    void DeleteWidgit(CFWorldNode* child);
    // Adds an overlay made elsewhere to the end of the panel's draw ring, without a draw parent.
    void AddExternalWidget(CFWorldNodeOverlay* overlay);
    // Shows or hides the panel and its widgets.
    void SetVisible(bool visible);
    // Activates or deactivates the panel: its navigable widgets join or leave the set.
    void SetActive(bool active, CSelectionSet* set);
    void DeactivateAll(CSelectionSet* set) { SetActive(false, set); }
    bool IsActive() const { return m_active; }
    int GetID() const { return m_panelId; }

    // 2 plus the widgets' sizes.
    int GetSaveSize() const;
    // The flags and the widgets' settings; the bytes written.
    int SaveSettings(unsigned char* block);
    // Stores the two flags as read (nothing shown or activated) and reads the widgets'; the bytes read.
    int LoadSettings(const unsigned char* block);

    // The widget of the number, items inside menus included; null when none.
    CFWorldNodeOverlay* GetWidget(unsigned int widgetId) const;
    // The first descendant of the panel, depth first, with the name's lower-case CRC; null when none.
    CFWorldNode* GetNodeByName(const char* name) const;
    // The first node with the CRC in `from`'s ring and below, depth first; null when none.
    static CFWorldNode* SearchNode(CFWorldNode* from, unsigned int crc);

    CFWorldNode* m_widgets[PANEL_MAX_WIDGETS] = {};
    uint8_t m_widgetCount = 0;
    int32_t m_panelId = 0;
    uint8_t m_active = 1;
    uint8_t m_visible = 1;
    uint8_t m_eventsOn = 1;
    int32_t m_hudSelected = 0;
};
