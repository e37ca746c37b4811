/*
 * Moves a window over a longer list by whole rows and columns, keeping its position in two signed
 * bytes. A scroll that is accepted sets the direction and restarts the timer, and while a
 * direction is set further scroll calls are ignored. SetCurrentLine and LoadSettings place the
 * window at once, without a direction.
 */
#include "FrontEnd/CScrollBox.h"

#include <algorithm>
#include <cstdint>

#include "FrontEnd/FrontEndWidgets.h"

namespace {

// A position as the signed byte keeps it: sums are made in int and clamped here.
int8_t Position(int value) { return int8_t(std::clamp(value, 0, int(INT8_MAX))); }

}   // namespace

// A box showing more rows than it has lines has no page past the first.
int CScrollBox::LastTopLine() const { return std::max(0, int(m_totalLines) - int(m_shownRows)); }

void CScrollBox::StartScroll(EScrollDirection direction)
{
    m_scrollDirection = direction;
    m_scrollTimer = 0.0f;
}

void CScrollBox::ScrollDown(unsigned char lines, unsigned char)
{
    if (m_scrollDirection != SCROLL_NONE)
        return;
    const int top = m_topLine + lines;
    // With 10 lines and 4 rows the last top line is 6: from 4, two lines down scrolls to 6; from 5
    // the sum is 7, so the top snaps to 6 without a scroll.
    if (top <= LastTopLine()) {
        m_topLine = Position(top);
        StartScroll(SCROLL_DOWN);
    } else {
        m_topLine = Position(LastTopLine());
    }
}

// Back by the count: a position below 0 stops at 0 and starts no scroll.
void CScrollBox::ScrollBack(int8_t& position, int count, EScrollDirection direction)
{
    if (m_scrollDirection != SCROLL_NONE)
        return;
    // Kept unclamped for the test below: from 2 back by 3 gives -1, which stores 0 and starts
    // nothing, while landing exactly on 0 does scroll.
    const int moved = position - count;
    position = Position(moved);
    if (moved >= 0)
        StartScroll(direction);
}

void CScrollBox::ScrollUp(unsigned char lines, unsigned char) { ScrollBack(m_topLine, lines, SCROLL_UP); }

void CScrollBox::ScrollLeft(unsigned char columns, unsigned char) { ScrollBack(m_leftColumn, columns, SCROLL_LEFT); }

void CScrollBox::ScrollRight(unsigned char columns, bool toLastColumn)
{
    if (m_scrollDirection != SCROLL_NONE)
        return;
    const int left = m_leftColumn + columns;
    const int limit = toLastColumn ? int(m_totalColumns) : std::max(0, int(m_totalColumns) - int(m_shownColumns));
    if (left <= limit) {
        m_leftColumn = Position(left);
        StartScroll(SCROLL_RIGHT);
    } else {
        m_leftColumn = Position(limit);
    }
}

// A negative line becomes 0 in Position.
void CScrollBox::SetCurrentLine(int line) { m_topLine = Position(std::min(line, LastTopLine())); }

bool CScrollBox::NeedsScrollIndicatorRight() const { return m_leftColumn < int(m_totalColumns) - 1; }

void CScrollBox::SetVisible(bool visible)
{
    m_visible = visible;
    ShowNode(visible);
    FrontEndSetPolled(this, visible);
}

int CScrollBox::SaveSettings(unsigned char* block) const
{
    block[0] = m_visible;
    block[1] = uint8_t(m_topLine);
    block[2] = uint8_t(m_leftColumn);
    return GetSaveSize();
}

int CScrollBox::LoadSettings(const unsigned char* block)
{
    m_visible = block[0];
    // The byte is read as signed and limited again, since the list may now be shorter than when it
    // was saved.
    m_topLine = Position(std::min(int(int8_t(block[1])), LastTopLine()));
    m_leftColumn = int8_t(block[2]);
    return GetSaveSize();
}
