// The icon scroll box: icons laid out in a grid of a fixed number of
// columns, a window of whole cells of it shown, and a selection moved over it
// with the pad.
//
// Icons are kept in grid order (index = row x columns + column): the box's
// own icon children, taken by Init, or icons a screen hands over with
// AddIconToScrollBox. Positions are the box's own (icons are drawn under the
// box): a cell's home position lies inside the window; a cell outside the
// window stands on the bound beside it (one cell left or right of the window,
// the line above it or the bound below it).
//
// Moving the selection past the window slides it by whole cells: the icons
// concerned move to their new homes over the slide time per cell (a vertical
// slide ends half a second later), their labels with them, and moves are
// ignored until the slide has ended. Moving between rows skips inactive
// icons. The selection is marked by a selector overlay when the designer
// names one, else by the icon's highlighted look. In carousel mode the
// selection stays in one column and the icons slide past it.
//
// The selected row counts from the grid's first row; the selected column
// counts from the window's first column, except in carousel mode, where it
// is the grid's column.
#pragma once
#include <cstdint>

#include "FrontEnd/CScrollBox.h"

class CIcon;
class CFWorldNodeOverlay;

constexpr int ICONSCROLLBOX_MAX_ICONS = 60;
// The extra time a vertical slide takes before the box is idle again.
constexpr float ICONSCROLLBOX_VERTICAL_EXTRA = 0.5f;

class CIconScrollBox : public CScrollBox {
public:
    // The scroll box's fix-up; after pass 0 the settings and the geometry (see the .cpp).
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // Its colour marked, the icons updated, a slide ended once its time has passed.
    void Update() override;
    // Every icon at its home with the window at the grid's start, at once; idle.
    void Reset() override;
    bool NeedsScrollIndicatorRight() const override;
    // The base's size and the three selection bytes.
    int GetSaveSize() const override { return CScrollBox::GetSaveSize() + 3; }
    // The selected column, row and index; 3.
    int SaveSettings(unsigned char* block) const override;
    // Reads them back (the window is not moved); 3.
    int LoadSettings(const unsigned char* block) override;
    // Slides the window by whole cells (see the .cpp); only while idle.
    void ScrollUp(unsigned char rows, unsigned char unused) override;
    void ScrollDown(unsigned char rows, unsigned char unused) override;
    void ScrollLeft(unsigned char columns, unsigned char unused) override;
    void ScrollRight(unsigned char columns, bool unused) override;

    // Takes the icon children (at most 60) into the grid.
    void Init();
    // Appends the icon to the grid, initialised and shown at its home; refused past 60 icons.
    void AddIconToScrollBox(CIcon* icon);
    // Marks the selection: the selector moved there, or the icon highlighted.
    void SetSelectorPosition();
    // The selection one column right or left, one row down or up (see the .cpp).
    void IncrementColumn();
    void DecrementColumn();
    void IncrementRow();
    void DecrementRow();
    // The scroll box's SetVisible; each icon shown while it is active, else hidden.
    void SetVisible(bool visible);
    // Active or not, and the selection marked again.
    void SetVisiblyActive(bool active);
    int GetSelectedItemIndex() const { return m_selectedIndex; }
    int GetSelectedRow() const { return m_selectedRow; }
    int GetSelectedColumn() const { return m_selectedColumn; }
    // The icon of the index, or null past the icons.
    CIcon* GetItemAt(int index) const;
    // The window's and the box's first column, the selected index and column all become `index`.
    void SetSelectedItem(int index);
    // The nodes the designer named for moving up and down, looked up now; null when none.
    CFWorldNode* GetFocusUpNode() const;
    CFWorldNode* GetFocusDownNode() const;
    // The order key in the selection set.
    uint8_t GetOrderKey() const;

    // Where a cell's icon stands: column c (from the window's first) and k, the
    // row's place in the window counted from 1; outside the window on its bounds.
    float HomeX(int column) const;
    float HomeY(int place) const;
    // Whether a slide runs.
    bool Sliding() const { return m_scrollDirection != SCROLL_NONE; }

    float m_slideTime = 1.0f;
    CFWorldNodeOverlay* m_pSelector = nullptr;
    int32_t m_hasSelector = 0;
    int8_t m_nextColumn = 0;
    int8_t m_rowsUsed = 0;
    uint8_t m_carousel = 0;
    uint8_t m_carouselColumn = 0;

    CIcon* m_icons[ICONSCROLLBOX_MAX_ICONS] = {};
    uint8_t m_iconCount = 0;
    uint8_t m_maxRows = 0;
    uint8_t m_firstRow = 0;
    uint8_t m_firstColumn = 0;
    uint8_t m_highestRow = 0;
    float m_leftBound = 0.0f;
    float m_rightBound = 0.0f;
    float m_topBound = 0.0f;   // the y of the line above the window's first row
    float m_bottomBound = 0.0f;
    int8_t m_selectedRow = 0;
    int8_t m_selectedColumn = 0;
    int8_t m_selectedIndex = 0;
    uint8_t m_iconsPerWindow = 0;
    uint8_t m_slideSteps = 0;
    float m_columnGap = 0.0f;
    float m_rowGap = 0.0f;
    float m_leftMargin = 0.0f;
    float m_topMargin = 0.0f;
    float m_iconWidth = 0.0f;
    float m_iconHeight = 0.0f;
    float m_cellWidth = 0.0f;
    float m_cellHeight = 0.0f;

private:
    // The grid's columns (at least 1).
    int Columns() const { return m_totalColumns ? m_totalColumns : 1; }
    // The x of the window's left edge plus the left margin.
    float OriginX() const;
    // The grid column of the selection.
    int SelectedGridColumn() const;
    // Whether the icon of the index exists and is active.
    bool ActiveAt(int index) const;
    // The next active icon in the selection's column, rows stepping by `step`; -1 for none.
    int FindActiveInColumn(int step, int* row) const;
    // The icon at once at (x, y), its labels too.
    void PlaceAtOnce(CIcon* icon, float x, float y);
    // The icon and its labels to (x, y) over the slide's time.
    void SlideTo(CIcon* icon, float x, float y, int steps);
    // The selector scaled to the box's cell (the first form of the height at Init, the second on an addition).
    void FitSelector(float height);
    // The icons of the old and the new window moved to their homes in the new one.
    void SlideWindow(int oldFirstColumn, int oldFirstRow, int newFirstColumn, int newFirstRow, int steps);
    // The carousel's horizontal slide from the old first column.
    void SlideCarousel(int oldFirstColumn, int steps);
    // The icons' slide once the base has started it, the window moved by the columns and rows.
    void SlideBy(int columns, int rows, int steps);
};
