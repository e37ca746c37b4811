// The icon scroll box: moving the selection, sliding the window and ending a slide.
#include <algorithm>

#include "FrontEnd/CIcon.h"
#include "FrontEnd/CIconScrollBox.h"
#include "feCore/CFSystem.h"

int CIconScrollBox::SelectedGridColumn() const
{
    return m_carousel ? m_selectedColumn : m_firstColumn + m_selectedColumn;
}

void CIconScrollBox::SlideTo(CIcon* icon, float x, float y, int steps)
{
    const float time = m_slideTime * float(steps);
    icon->AlterToPosition(x, y, time, 0, 0);
    icon->UpdateTextPositions(x, y, time);
}

// Every icon of the columns (or rows) the old and the new window cover goes to
// its home in the new window; one that would stand on a bound both ways stays
// where it is. Active icons of the new window show; leaving ones stay shown,
// stopped on the bound.
void CIconScrollBox::SlideWindow(int oldFirstColumn, int oldFirstRow, int newFirstColumn, int newFirstRow, int steps)
{
    const int columns = Columns();
    const int fromColumn = std::min(oldFirstColumn, newFirstColumn);
    const int toColumn = std::max(oldFirstColumn, newFirstColumn) + m_shownColumns;
    const int fromRow = std::min(oldFirstRow, newFirstRow);
    const int toRow = std::max(oldFirstRow, newFirstRow) + m_shownRows;
    for (int i = 0; i < m_iconCount; i++) {
        const int column = i % columns, row = i / columns;
        if (column < fromColumn || column >= toColumn || row < fromRow || row >= toRow)
            continue;
        const float x = HomeX(column - newFirstColumn);
        const float y = HomeY(row - newFirstRow + 1);
        const bool onSide = x == m_leftBound || x == m_rightBound;
        const bool onEnd = y == m_topBound || y == m_bottomBound;
        if (onSide && onEnd)
            continue;
        SlideTo(m_icons[i], x, y, steps);
        const bool inWindow = column >= newFirstColumn && column < newFirstColumn + m_shownColumns &&
                              row >= newFirstRow && row < newFirstRow + m_shownRows;
        if (inWindow && m_icons[i]->IsActive())
            m_icons[i]->SetVisible(true);
    }
}

// In every row in use, the window's columns and one either side from the
// carousel's left keep their distance in columns from the selection, which
// stands in the carousel column.
void CIconScrollBox::SlideCarousel(int oldFirstColumn, int steps)
{
    const int columns = Columns();
    const int first = std::max(oldFirstColumn - int(m_carouselColumn) - 1, 0);
    for (int row = 0; row < m_rowsUsed; row++) {
        for (int column = first; column < std::min(first + m_shownColumns + 2, columns); column++) {
            const int index = row * columns + column;
            if (index >= m_iconCount)
                break;
            float x = OriginX() + m_iconWidth / 2 +
                      float(int(m_carouselColumn) + column - m_selectedColumn) * m_cellWidth;
            x = std::clamp(x, m_leftBound, m_rightBound);
            SlideTo(m_icons[index], x, HomeY(row - m_firstRow + 1), steps);
            if (x != m_leftBound && x != m_rightBound && m_icons[index]->IsActive())
                m_icons[index]->SetVisible(true);
        }
    }
}

// After the base has started its slide: the icons move and the window follows.
void CIconScrollBox::SlideBy(int columns, int rows, int steps)
{
    m_slideSteps = uint8_t(steps);
    if (m_carousel && columns)
        SlideCarousel(m_firstColumn, steps);
    else
        SlideWindow(m_firstColumn, m_firstRow, m_firstColumn + columns, m_firstRow + rows, steps);
    m_firstColumn = uint8_t(m_firstColumn + columns);
    m_firstRow = uint8_t(m_firstRow + rows);
}

// The base moves its own column or row first and starts no slide past the
// end; then the icons move and the window follows.
void CIconScrollBox::ScrollRight(unsigned char columns, bool)
{
    if (Sliding())
        return;
    if (m_carousel && !ActiveAt(m_selectedRow * Columns() + m_firstColumn + 1)) {
        m_selectedColumn--;
        return;
    }
    CScrollBox::ScrollRight(columns, m_carousel != 0);
    if (Sliding())
        SlideBy(columns, 0, columns);
}

void CIconScrollBox::ScrollLeft(unsigned char columns, unsigned char)
{
    if (Sliding())
        return;
    CScrollBox::ScrollLeft(columns, 0);
    if (Sliding())
        SlideBy(-columns, 0, columns);
}

void CIconScrollBox::ScrollDown(unsigned char rows, unsigned char)
{
    if (Sliding())
        return;
    CScrollBox::ScrollDown(rows, 0);
    if (Sliding())
        SlideBy(0, rows, rows);
}

void CIconScrollBox::ScrollUp(unsigned char rows, unsigned char)
{
    if (Sliding())
        return;
    CScrollBox::ScrollUp(rows, 0);
    if (Sliding())
        SlideBy(0, -rows, rows);
}

// A step right that finds no icon does nothing; at the grid's last column the
// selection stays. In normal mode the window slides once the selection would
// leave it; in carousel mode on every step.
void CIconScrollBox::IncrementColumn()
{
    if (Sliding())
        return;
    const int columns = Columns();
    if (m_selectedRow * columns + SelectedGridColumn() + 1 >= m_iconCount)
        return;
    m_selectedColumn++;
    if (m_selectedColumn >= columns) {
        m_selectedColumn = int8_t(columns - 1);
        m_selectedIndex = int8_t(columns - 1 + m_selectedRow * columns);
        return;
    }
    if (m_carousel) {
        ScrollRight(1, false);
    } else if (m_selectedColumn >= m_shownColumns) {
        m_selectedColumn = int8_t(m_shownColumns - 1);
        ScrollRight(1, false);
    }
    m_selectedIndex = int8_t(m_selectedRow * columns + SelectedGridColumn());
    SetSelectorPosition();
}

void CIconScrollBox::DecrementColumn()
{
    if (Sliding())
        return;
    m_selectedColumn--;
    if (m_carousel) {
        m_selectedColumn = std::max<int8_t>(m_selectedColumn, 0);
        ScrollLeft(1, 0);
    } else if (m_selectedColumn < 0) {
        m_selectedColumn = 0;
        ScrollLeft(1, 0);
    }
    m_selectedIndex = int8_t(m_selectedRow * Columns() + SelectedGridColumn());
    SetSelectorPosition();
}

// The rows from the selection's on in the step's direction are tried in turn
// for an active icon in the selection's column: its index, with its row in
// `row`; -1 for none, or when an index past the icons ends the search.
int CIconScrollBox::FindActiveInColumn(int step, int* row) const
{
    for (int at = m_selectedRow + step; at >= 0 && at < m_rowsUsed; at += step) {
        const int index = at * Columns() + SelectedGridColumn();
        if (index >= m_iconCount)
            return -1;
        if (ActiveAt(index)) {
            *row = at;
            return index;
        }
    }
    return -1;
}

// A row below with an active icon in the column; a selection below the window
// slides it down until the selection's row is its last (in carousel mode by one).
void CIconScrollBox::IncrementRow()
{
    int row = 0;
    const int index = Sliding() || m_rowsUsed < 2 ? -1 : FindActiveInColumn(1, &row);
    if (index < 0)
        return;
    m_selectedRow = int8_t(row);
    m_selectedIndex = int8_t(index);
    if (m_carousel)
        ScrollDown(1, 0);
    else if (row >= m_firstRow + m_shownRows)
        ScrollDown(uint8_t(row - (m_firstRow + m_shownRows - 1)), 0);
    SetSelectorPosition();
}

// A row above with an active icon in the column; a selection above the window
// slides it up until the selection's row is its first (in carousel mode by one).
void CIconScrollBox::DecrementRow()
{
    int row = 0;
    const int index = Sliding() || m_selectedRow <= 0 || m_rowsUsed < 2 ? -1 : FindActiveInColumn(-1, &row);
    if (index < 0)
        return;
    m_selectedRow = int8_t(row);
    m_selectedIndex = int8_t(index);
    if (m_carousel)
        ScrollUp(1, 0);
    else if (row < m_firstRow)
        ScrollUp(uint8_t(m_firstRow - row), 0);
    SetSelectorPosition();
}

// Icons the sector does not update (not polled) are updated here. A
// horizontal slide ends after its time per cell, a vertical one half a second
// later.
void CIconScrollBox::Update()
{
    CScrollBox::Update();
    DirtyColour();
    for (int i = 0; i < m_iconCount; i++)
        if (!(m_icons[i]->fPollingFlags & FNODEPOLL_UPDATE))
            m_icons[i]->Update();
    if (!Sliding())
        return;
    m_scrollTimer += CFSystem::deltaTSeconds;
    const bool vertical = m_scrollDirection == SCROLL_UP || m_scrollDirection == SCROLL_DOWN;
    const float end = m_slideTime * float(m_slideSteps) + (vertical ? ICONSCROLLBOX_VERTICAL_EXTRA : 0.0f);
    if (m_scrollTimer >= end) {
        m_scrollDirection = SCROLL_NONE;
        m_scrollTimer = 0.0f;
    }
}
