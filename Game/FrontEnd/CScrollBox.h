// The scroll-box base of the text, briefing, icon, mesh and shop scroll
// boxes: a window of rows and columns over a longer list. Scrolling moves
// the top line or left column and names the direction the derived box then
// animates (setting it back to none when the slide ends). There is no node
// factory of its own: only the derived boxes are made.
#pragma once
#include <cstdint>

#include "frRuntime/CFWorldNodeTextureOverlay.h"

enum EScrollDirection : int32_t {
    SCROLL_NONE = 0,
    SCROLL_UP = 1,
    SCROLL_LEFT = 2,
    SCROLL_RIGHT = 3,
    SCROLL_DOWN = 4,
};

class CScrollBox : public CFWorldNodeTextureOverlay {
public:
    // Nothing: the derived boxes animate their own scrolls.
    void Update() override {}

    virtual void ScrollUp(unsigned char lines, unsigned char unused);
    // Past the last full page the top line stops there and no scroll starts.
    virtual void ScrollDown(unsigned char lines, unsigned char unused);
    virtual void ScrollLeft(unsigned char columns, unsigned char unused);
    // Within the columns (up to the last column with `toLastColumn`).
    virtual void ScrollRight(unsigned char columns, bool toLastColumn);
    // The top line, at most the last full page.
    virtual void SetCurrentLine(int line);
    virtual bool NeedsScrollIndicatorRight() const;
    virtual int GetSaveSize() const { return 3; }
    // The visible flag, top line and left column; 3.
    virtual int SaveSettings(unsigned char* block) const;
    // Reads them, the top line at most the last full page; 3.
    virtual int LoadSettings(const unsigned char* block);

    bool NeedsScrollIndicatorUp() const { return m_topLine != 0; }
    bool NeedsScrollIndicatorDown() const { return m_topLine + m_shownRows != m_totalLines; }
    bool NeedsScrollIndicatorLeft() const { return m_leftColumn != 0; }
    // The shown flag and drawing follow `visible`.
    void SetVisible(bool visible);
    void SetActive(bool active) { m_active = active; }
    int GetID() const { return m_scrollBoxId; }
    // The last top line that shows a full page: never below 0.
    int LastTopLine() const;

    float m_scrollTimer = 0.0f;   // run by the derived boxes while a scroll moves
    int8_t m_topLine = 0;
    int8_t m_leftColumn = 0;
    uint8_t m_shownRows = 1;
    uint8_t m_shownColumns = 0;
    uint8_t m_totalLines = 0;
    uint8_t m_totalColumns = 0;
    uint8_t m_visible = 1;
    uint8_t m_active = 1;
    int32_t m_scrollBoxId = 0;
    int32_t m_scrollDirection = SCROLL_NONE;

private:
    // Starts a scroll in the direction.
    void StartScroll(EScrollDirection direction);
    // ScrollUp and ScrollLeft on their position.
    void ScrollBack(int8_t& position, int count, EScrollDirection direction);
};
