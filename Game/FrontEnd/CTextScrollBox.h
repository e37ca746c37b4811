// The text scroll box: a long text of the string table shown a few lines at
// a time in a box, and the briefing box, which carries pictures as well.
//
// Init word-wraps the 16-bit text by the font's measured widths into a table
// of lines: the text is cut into paragraphs at each at sign, each paragraph
// wrapped into lines and followed by an empty line (line 0 is empty too). A
// ring of copies of the template "StockOverlay", one per shown row, shows a
// window of the lines. Scrolling slides every row one line height over the
// slide time; at the end of a downward slide the row that left the top
// jumps to the bottom with the next line's text (the ring indices name the
// rows that show the top and bottom lines), and an upward slide brings the
// bottom row in from above the top.
#pragma once
#include <cstdint>

#include "FrontEnd/CScrollBox.h"

class CFStringTableResource;
class CFWorldNodeStringOverlay;
struct _TBFont;

constexpr int TEXTSCROLLBOX_LINES = 50;
constexpr int TEXTSCROLLBOX_LINE_CHARS = 80;   // 79 characters and a terminator
constexpr int TEXTSCROLLBOX_ROWS = 20;
constexpr int TEXTSCROLLBOX_PARAGRAPH_CHARS = 511;
constexpr int TEXTSCROLLBOX_WORD_CHARS = 63;
// The wrap width leaves this much of the box free beside the left margin.
constexpr float TEXTSCROLLBOX_RIGHT_SPACE = 20.0f;
constexpr int BRIEFINGSCROLLBOX_PICTURES = 8;

class CTextScrollBox : public CScrollBox {
public:
    CTextScrollBox();

    // The base's fix-up; after pass 0 the shown rows (at most 20), the widget number and the slide time.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // Advances a slide (see the .cpp).
    void Update() override;
    // Start a slide of one line height; only while idle.
    void ScrollUp(unsigned char lines, unsigned char unused) override;
    void ScrollDown(unsigned char lines, unsigned char unused) override;
    // The base's top line, then every row laid out again at once.
    void SetCurrentLine(int line) override;

    // Wraps the text into the lines and makes the rows.
    void Init();
    // Splits the text into paragraphs at each at sign and wraps each.
    void DivideString(const char16_t* text, float width, const _TBFont* font);
    // Wraps one paragraph into the next free lines.
    void DivideLine(const char16_t* paragraph, char16_t* unused, float width, const _TBFont* font);
    // A text without a space, wider than the width, into lines each as long as fits (one character at least).
    void BreakWord(const char16_t* text, int length, float width, const _TBFont* font);
    // An empty line at the next free line.
    void AddBlankLine();
    // Row r shows line top + r at its row position, at once.
    void ResetLines();
    // The base's SetVisible, then every row's shown bit.
    void SetVisible(bool visible);

    // The row's place below the box's top edge, at once.
    void PlaceRow(int row, int place);
    float LineHeight() const;

    char16_t m_lines[TEXTSCROLLBOX_LINES][TEXTSCROLLBOX_LINE_CHARS];
    CFWorldNodeStringOverlay* m_rows[TEXTSCROLLBOX_ROWS] = {};
    float m_leftMargin = 0.0f;
    float m_topMargin = 0.0f;
    float m_slideTime = 1.0f;
    uint8_t m_topRow = 0;      // the row showing the top line
    uint8_t m_bottomRow = 0;   // the row showing the bottom line
    CFStringTableResource* m_pStringTable = nullptr;
    const _TBFont* m_pFont = nullptr;
    CFWorldNodeStringOverlay* m_pTemplate = nullptr;

private:
    // Line n's text (empty past the lines).
    const char16_t* Line(int n) const;
};

// A picture slot of a briefing box.
struct SBriefingPicture {
    CFWorldNodeOverlay* node;
    int32_t active;
    int32_t word;
    int32_t spare;
};

class CBriefingScrollBox : public CTextScrollBox {
public:
    // The text box's, then every picture hidden.
    void Update() override;
    // The text box's slide, the pictures sliding with it.
    void ScrollUp(unsigned char lines, unsigned char unused) override;
    void ScrollDown(unsigned char lines, unsigned char unused) override;

    // The text box's Init, then the designer's picture and seven copies of it in the slots.
    virtual void Init();

    SBriefingPicture m_pictures[BRIEFINGSCROLLBOX_PICTURES] = {};
    int32_t m_word = 0;

private:
    // Every picture slides by the distance over the slide time.
    void SlidePictures(float distance);
};
