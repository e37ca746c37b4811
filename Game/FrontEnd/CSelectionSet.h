// The selection set: the focus model of one screen.
//
// A ring of members in the designer's order (each widget's order key), one of
// them current. Panels add their navigable widgets as they are activated and
// take them out as they are deactivated. Left and right step through the ring
// (or change the current menu item's option first), wrapping by key; up and
// down move inside a menu first, then follow the focus links each widget
// names. Disabled widgets are stepped over. The current member shows its
// selected look (a highlighted button or check box, a menu's focus look).
//
// Moves answer 0 (none), 1 (the focus moved) or 2 (a menu item's option
// changed); nothing moves while the set is inactive or while the current
// member is a pressed button.
#pragma once
#include <cstdint>

class CFWorldNode;
class CFWorldNodeOverlay;

constexpr int SELECTIONSET_MAX_MEMBERS = 40;

// A member's kind.
enum ESelectionKind : int32_t {
    SELECTIONKIND_BUTTON = 0,
    SELECTIONKIND_MENU = 2,
    SELECTIONKIND_CHECKBOX = 4,
    SELECTIONKIND_ICONSCROLLBOX = 9,
    SELECTIONKIND_ITEMRING = 10,
    SELECTIONKIND_MESHSCROLLBOX = 12,
    SELECTIONKIND_SHOPSCROLLBOX = 13,
};

struct SSelectionMember {
    CFWorldNodeOverlay* widget;
    SSelectionMember* previous;
    SSelectionMember* next;
    CFWorldNode* focusUp;     // null when none
    CFWorldNode* focusDown;
    int32_t kind;
    uint8_t key;              // the order key
};

class CSelectionSet {
public:
    CSelectionSet() = default;
    // Deletes the members.
    ~CSelectionSet();

    // Adds the widget in key order (nothing for null, a widget without a class, or a full set).
    void AddWidgetToSelection(CFWorldNodeOverlay* widget);
    // Takes the widget's member out; the first member becomes current when it was.
    void RemoveWidgetFromSelection(CFWorldNodeOverlay* widget);
    // The current widget (a menu's current item for a menu), or null.
    CFWorldNodeOverlay* GetCurrentWidget() const;
    // Makes the member of the node current (nothing when none holds it).
    void SetCurrentWidget(CFWorldNode* node);
    void SetActive(bool active) { m_active = active; }
    // Moves the focus by keys towards the target key (see the .cpp).
    void SetFocus(int8_t key);

    int Increment(bool force);
    int Decrement(bool force);
    int FocusUp();
    int FocusDown();
    // The plain steps; 1 when the focus moved.
    int IncrementWidget();
    int DecrementWidget();
    int FocusUpWidget();
    int FocusDownWidget();

    int GetSaveSize() const { return 1; }
    // The position counter; 1.
    int SaveSettings(unsigned char* block) const;
    // The counter back, and the current member made current again; 1.
    int LoadSettings(const unsigned char* block);

    SSelectionMember* m_pFirst = nullptr;
    SSelectionMember* m_pLast = nullptr;
    SSelectionMember* m_pCurrent = nullptr;
    uint8_t m_active = 1;
    uint8_t m_firstKey = 0;
    uint8_t m_lastKey = 0;
    uint8_t m_count = 0;
    uint8_t m_index = 0;

private:
    // Gives or takes the current member's selected look.
    void SetSelected(SSelectionMember* member, bool on) const;
    // The common guard of the four moves: inactive, or a pressed button current.
    bool Blocked() const;
    // Steps one member on (or back), counting the position.
    void Step(bool forward);
    // The plain sideways step (see IncrementWidget).
    int StepWidget(bool forward);
    // The plain step along the focus links (see FocusDownWidget).
    int FollowFocus(bool down);
    // Increment and Decrement.
    int Sideways(bool forward, bool force);
    // FocusDown and FocusUp.
    int Vertical(bool down);
    // The member holding the node, or null.
    SSelectionMember* Find(const CFWorldNode* node) const;
};
