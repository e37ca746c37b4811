// The icon scroll box: its geometry, its icons, the selector and its settings.
#include "FrontEnd/CIconScrollBox.h"

#include <algorithm>
#include <cmath>

#include "FrontEnd/CGameMode_FrontEndWorld.h"
#include "FrontEnd/CIcon.h"
#include "FrontEnd/FrontEndWidgets.h"
#include "GameSchema/fEntityClasses.h"

namespace {

// The icon sizes by size code 0 to 3; code 4 takes the designer's.
constexpr float ICON_SIZES[] = {32.0f, 48.0f, 64.0f, 128.0f};
constexpr int ICON_SIZE_OWN = 4;

const CECFrontEnd_IconScrollBox* IconBoxClassOf(const CFWorldNode* node)
{
    return FrontEndClassData<CECFrontEnd_IconScrollBox>(node, FRONTENDCLASS_ICONSCROLLBOX);
}

bool IsIconNode(const CFWorldNode* node)
{
    // Collector's card nodes are not among these two classes, so Init passes them over;
    // AddIconToScrollBox makes no such test. The cast checks the C++ type as well, which is what
    // makes the static_cast in Init valid.
    const int32_t id = FrontEndClassOf(node);
    return (id == FRONTENDCLASS_ICON || id == FRONTENDCLASS_SHOPITEM) && dynamic_cast<const CIcon*>(node);
}

// A count of cells within 1..most from sizes in floats; 1 where they are not
// numbers (a damaged world's).
uint8_t CellCount(float cells, float most) { return std::isnan(cells) ? 1 : uint8_t(std::clamp(cells, 1.0f, most)); }

}   // namespace

// Geometry, with W and H the box's size and x0 its left edge plus the margin:
// the icon and cell sizes, the window of whole cells that fits (at least one
// row; the columns rounded up), and the bounds one cell outside it.
void CIconScrollBox::PostLoadFixup(CFMode_World* world, int pass)
{
    CScrollBox::PostLoadFixup(world, pass);
    const CECFrontEnd_IconScrollBox* data = IconBoxClassOf(this);
    // Every pass after 0 runs the rest again. The values depend only on the record and the box's
    // size, but each run also puts the window back at the grid's start.
    if (!data || pass == 0)
        return;
    m_scrollBoxId = data->fWidgetId;
    m_leftMargin = data->fValue2;
    m_topMargin = data->fValue3;
    m_columnGap = data->fValue4;
    m_rowGap = data->fValue5;
    m_slideTime = data->fValue6;
    // At least one, because the rows and every icon's cell are found by dividing by the column
    // count.
    m_totalColumns = std::max<uint8_t>(data->fByte3, 1);
    m_carousel = data->fByte4;
    m_carouselColumn = data->fByte5;
    m_pSelector = dynamic_cast<CFWorldNodeOverlay*>(data->fNode3.node);
    m_hasSelector = m_pSelector != nullptr;
    // 1. Sizes.
    if (data->fValue7 >= 0 && data->fValue7 < ICON_SIZE_OWN) {
        m_iconWidth = m_iconHeight = ICON_SIZES[data->fValue7];
    } else {
        // Not only code 4 but any value outside 0 to 3 comes here. The coded sizes are square;
        // these need not be.
        m_iconWidth = data->fValue8;
        m_iconHeight = data->fValue9;
    }
    m_cellWidth = m_iconWidth + m_columnGap;
    m_cellHeight = m_iconHeight + m_rowGap;
    // Whole rows that the icon array can fill: 7 columns give 8 rows. More than 60 columns give 0,
    // which is why the row limit below is raised to 1.
    m_maxRows = uint8_t(ICONSCROLLBOX_MAX_ICONS / Columns());
    // 2. The window; a cell of no size shows one column and one row.
    if (m_cellWidth > 0.0f && m_cellHeight > 0.0f) {
        // A column that fits only in part counts, a row does not. With a box of 300 by 300, icons
        // of 64, gaps of 16 and a top margin of 4, the cells are 80: 300 / 80 = 3.75 gives 4
        // columns (if the grid has as many) and 280 / 80 = 3.5 gives 3 rows.
        m_shownColumns = CellCount(std::ceil(fWidth / m_cellWidth), float(Columns()));
        const float rows = std::trunc((fHeight - (m_rowGap + m_topMargin)) / m_cellHeight);
        m_shownRows = CellCount(rows, float(std::max<int>(m_maxRows, 1)));
    } else {
        m_shownColumns = m_shownRows = 1;
    }
    m_iconsPerWindow = uint8_t(m_shownColumns * m_shownRows);
    // 3. The bounds.
    const float x0 = OriginX();
    // The bounds are icon centres, in the box's own space with y growing upwards. For the same box
    // with its pivot in the middle and no left margin, x0 is -150, so left is -198, right is 202,
    // top is 178 and bottom is -142.
    m_leftBound = x0 - m_cellWidth + m_iconWidth / 2;
    m_rightBound = x0 + float(m_shownColumns) * m_cellWidth + m_iconWidth / 2;
    m_topBound = m_iconHeight / 2 + fHeight * fPivotY - m_topMargin;
    m_bottomBound = m_topBound - float(m_shownRows + 1) * m_cellHeight;
    // 4. The window at the start.
    m_firstRow = m_firstColumn = 0;
    m_nextColumn = m_rowsUsed = 0;
}

float CIconScrollBox::OriginX() const { return -fWidth * fPivotX + m_leftMargin; }

float CIconScrollBox::HomeX(int column) const
{
    // Column 0 is the window's first, so -1 lands on the left bound and the count of shown columns
    // on the right one: with the figures above, column 0 stands at -118 and column -1 at -198. A
    // carousel shifts the whole line so that the window's first column stands in the carousel
    // column.
    float x = OriginX() + m_iconWidth / 2 + float(std::min<int>(column, m_shownColumns)) * m_cellWidth;
    if (m_carousel)
        x += float(m_carouselColumn) * m_cellWidth;
    return std::clamp(x, m_leftBound, m_rightBound);
}

float CIconScrollBox::HomeY(int place) const
{
    // Place 1 is the first shown row, one cell below the top bound; place 0 or less gives the top
    // bound, and anything past the last shown row the bottom one. With the figures above, places 1
    // to 3 stand at 98, 18 and -62.
    const float y = m_topBound - float(std::min<int>(place, m_shownRows + 1)) * m_cellHeight;
    return std::clamp(y, m_bottomBound, m_topBound);
}

void CIconScrollBox::PlaceAtOnce(CIcon* icon, float x, float y)
{
    icon->AlterToPosition(x, y, 0.0f, 0, 0);
    // The labels are siblings of the icon, not its children, so they do not move with it and have
    // to be sent along.
    icon->UpdateTextPositions(x, y, 0.0f);
}

void CIconScrollBox::FitSelector(float height)
{
    // Written as "not greater than zero" so that a size that is not a number is refused too,
    // before the divisions below.
    if (!m_pSelector || !(m_pSelector->fWidth > 0.0f) || !(m_pSelector->fHeight > 0.0f))
        return;
    // In a grid of one column the selector spans the whole box rather than one icon.
    const float width = Columns() < 2 ? fWidth : m_iconWidth;
    m_pSelector->AlterToScale(width / m_pSelector->fWidth, height / m_pSelector->fHeight, 0.0f, 0, 0);
}

// Children in ring order; a child icon stands at its cell's home and shows
// while its cell lies in the window. A last row that is not full counts.
void CIconScrollBox::Init()
{
    int column = 0, row = 0;
    for (CFWorldNode* child = fFirstChild; child && m_iconCount < ICONSCROLLBOX_MAX_ICONS;) {
        // Taken before the icon is initialised, because that adds its labels to this same ring of
        // siblings. The last child links back to the first, which is turned into null to end the
        // walk.
        CFWorldNode* const next = child->fNextSibling == fFirstChild ? nullptr : child->fNextSibling;
        if (IsIconNode(child)) {
            auto* icon = static_cast<CIcon*>(child);
            m_icons[m_iconCount++] = icon;
            icon->Init();
            icon->SetSize(m_iconWidth, m_iconHeight);
            // Unlike HomeX this does not clamp to the bounds, so columns beyond the window start
            // at their true grid place, hidden, until a slide or Reset moves them.
            float x = OriginX() + m_iconWidth / 2 + float(column) * m_cellWidth;
            if (m_carousel)
                x += float(m_carouselColumn) * m_cellWidth;
            // In the box's own space, from the box's top edge less the margin
            // (the home positions' top line stands half an icon above it).
            const float y = fHeight * fPivotY - m_topMargin - float(std::min<int>(row, m_maxRows) + 1) * m_cellHeight;
            icon->AlterToPosition(x, y, 0.0f, 0, 0);
            icon->AlterToColour(255, 255, 255, 127, 0.0f, 0);
            icon->UpdateTextPositions(x, y, 0.0f);
            icon->DirtyColour();
            icon->m_state = BUTTON_NORMAL;
            const bool inWindow = column >= m_firstColumn && column < m_firstColumn + m_shownColumns &&
                                  row >= m_firstRow && row < m_firstRow + m_shownRows;
            icon->SetVisible(inWindow);
            // Only icons advance the cell; children of other kinds leave no gap in the grid.
            if (++column == Columns()) {
                column = 0;
                row++;
            }
        }
        child = next;
    }
    // Seven icons in 3 columns end with column 1 and row 2: three rows in use, the highest being
    // 2. With no icons both the rows in use and the highest row are 0.
    m_nextColumn = int8_t(column);
    m_rowsUsed = int8_t(row + (column > 0));
    m_totalLines = uint8_t(m_rowsUsed);
    m_highestRow = uint8_t(std::max(m_rowsUsed - 1, 0));
    if (m_pSelector) {
        // The scale is worked out from the size the selector has before SetSize, so this call
        // comes first.
        FitSelector(m_iconHeight);
        m_pSelector->SetSize(Columns() < 2 ? fWidth : m_iconWidth, m_iconHeight);
        SetSelectorPosition();
    }
}

void CIconScrollBox::AddIconToScrollBox(CIcon* icon)
{
    if (!icon || m_iconCount >= ICONSCROLLBOX_MAX_ICONS)
        return;
    // The first icon goes to row 0, which is not above the highest row of an empty box, so the
    // test below would not count its row.
    if (m_rowsUsed == 0)
        m_totalLines = m_rowsUsed = 1;
    // The count before the addition is the new icon's index: with 4 columns and 9 icons it gets
    // column 1 of row 2.
    const int column = m_iconCount % Columns();
    const int row = m_iconCount / Columns();
    if (row > m_highestRow) {
        m_highestRow++;
        m_rowsUsed++;
        m_totalLines++;
    }
    m_icons[m_iconCount] = icon;
    icon->Init();
    icon->SetSize(m_iconWidth, m_iconHeight);
    // Grid column and row serve here as places in the window, which holds while the window stands
    // at the grid's start. Rows past the window end up on the bottom bound.
    PlaceAtOnce(icon, HomeX(column), HomeY(m_rowsUsed));
    // An icon added while the box is inactive is dimmed to about a quarter.
    const uint8_t shade = m_active ? 255 : 64;
    icon->AlterToColour(shade, shade, shade, 127, 0.0f, 0);
    icon->DirtyColour();
    icon->m_state = BUTTON_NORMAL;
    icon->SetVisible(true);
    if (m_nextColumn < m_shownColumns)
        m_nextColumn++;
    m_iconCount++;
    if (m_pSelector) {
        FitSelector(Columns() < 2 ? m_cellHeight : m_iconHeight);
        SetSelectorPosition();
    }
}

void CIconScrollBox::SetSelectorPosition()
{
    if (!m_pSelector) {
        if (CIcon* icon = GetItemAt(m_selectedIndex))
            icon->SetState(BUTTON_HIGHLIGHTED);
        return;
    }
    // Icons are placed in the box's own space, but the selector is not, so the box's position is
    // added to its coordinates.
    const float boxX = fProperties[FOVERLAYPROP_X].value, boxY = fProperties[FOVERLAYPROP_Y].value;
    const float y = boxY + fHeight * fPivotY + m_pSelector->fHeight * m_pSelector->fPivotY - m_topMargin -
                    float(m_selectedRow - m_firstRow + 1) * m_cellHeight;
    float x;
    if (m_carousel) {
        // An inactive carousel leaves the selector as it stands, neither moved nor hidden; the
        // other mode hides it.
        if (!m_active)
            return;
        x = -fWidth * fPivotX + boxX + m_leftMargin + m_iconWidth / 2 + float(m_carouselColumn) * m_cellWidth;
    } else {
        if (m_selectedRow < m_firstRow || m_selectedRow >= m_firstRow + m_maxRows || !m_active) {
            FrontEndSetShownAndEnabled(m_pSelector, false);
            return;
        }
        // A selector that spans the box stands at the box's own x plus the margin. With more
        // columns it goes to the centre of the selected cell, counted from the window's first
        // column.
        x = boxX + m_leftMargin;
        if (Columns() >= 2)
            x = -fWidth * fPivotX + boxX + m_leftMargin + m_iconWidth / 2 + float(m_selectedColumn) * m_cellWidth;
    }
    m_pSelector->AlterToPosition(x, y, 0.0f, 0, 0);
    FrontEndSetShownAndEnabled(m_pSelector, true);
}

void CIconScrollBox::SetVisible(bool visible)
{
    CScrollBox::SetVisible(visible);
    for (int i = 0; i < m_iconCount; i++)
        m_icons[i]->SetVisible(visible && m_icons[i]->IsActive());
}

void CIconScrollBox::SetVisiblyActive(bool active)
{
    // The flag has to change first, since SetSelectorPosition reads it to decide whether the
    // selector shows.
    SetActive(active);
    SetSelectorPosition();
}

CIcon* CIconScrollBox::GetItemAt(int index) const
{
    return index >= 0 && index < m_iconCount ? m_icons[index] : nullptr;
}

bool CIconScrollBox::ActiveAt(int index) const
{
    const CIcon* icon = GetItemAt(index);
    return icon && icon->IsActive();
}

void CIconScrollBox::SetSelectedItem(int index)
{
    // The index doubles as a grid column, which suits a selection on the first row in carousel
    // mode, where the selected column is the grid's. The row is left alone, and neither icons nor
    // selector move.
    m_leftColumn = int8_t(index);
    m_selectedIndex = int8_t(index);
    m_firstColumn = uint8_t(index);
    m_selectedColumn = int8_t(index);
}

CFWorldNode* CIconScrollBox::GetFocusUpNode() const
{
    const CECFrontEnd_IconScrollBox* data = IconBoxClassOf(this);
    return data ? CGameMode_FrontEndWorld::GetNodeByCrc(data->fFocusUp.crc) : nullptr;
}

CFWorldNode* CIconScrollBox::GetFocusDownNode() const
{
    const CECFrontEnd_IconScrollBox* data = IconBoxClassOf(this);
    return data ? CGameMode_FrontEndWorld::GetNodeByCrc(data->fFocusDown.crc) : nullptr;
}

// The designer's seventh value, which the box itself does not read.
uint8_t CIconScrollBox::GetOrderKey() const
{
    const CECFrontEnd_IconScrollBox* data = IconBoxClassOf(this);
    return data ? data->fByte2 : 0;
}

bool CIconScrollBox::NeedsScrollIndicatorRight() const
{
    if (m_carousel) {
        if (m_firstColumn >= Columns() - 1)
            return false;
        // The same test by which ScrollRight refuses a carousel step, so the indicator shows only
        // where the next cell holds an active icon.
        if (!ActiveAt(m_selectedRow * Columns() + m_firstColumn + 1))
            return false;
    }
    return CScrollBox::NeedsScrollIndicatorRight();
}

int CIconScrollBox::SaveSettings(unsigned char* block) const
{
    // The order of the three bytes has to match LoadSettings.
    block[0] = uint8_t(m_selectedColumn);
    block[1] = uint8_t(m_selectedRow);
    block[2] = uint8_t(m_selectedIndex);
    return 3;
}

int CIconScrollBox::LoadSettings(const unsigned char* block)
{
    // Only the numbers change here; the selector or highlight follows at the next
    // SetSelectorPosition.
    m_selectedColumn = int8_t(block[0]);
    m_selectedRow = int8_t(block[1]);
    m_selectedIndex = int8_t(block[2]);
    return 3;
}

void CIconScrollBox::Reset()
{
    // The base keeps its own top line and left column beside this window's first row and column.
    // Both pairs go back together, or later scrolls would start from different places. The
    // selection itself is kept.
    m_firstRow = m_firstColumn = 0;
    CScrollBox::m_topLine = 0;
    m_leftColumn = 0;
    // Drops a slide that is still running, so moves are accepted again at once.
    m_scrollDirection = SCROLL_NONE;
    m_scrollTimer = 0.0f;
    for (int i = 0; i < m_iconCount; i++) {
        // HomeY counts places from 1, hence the added one: icon 7 in 3 columns goes to column 1,
        // place 3. Icons outside the window gather on its bounds.
        PlaceAtOnce(m_icons[i], HomeX(i % Columns()), HomeY(i / Columns() + 1));
        m_icons[i]->m_state = BUTTON_NORMAL;
    }
}
