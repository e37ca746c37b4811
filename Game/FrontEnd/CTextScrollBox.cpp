// The text and briefing scroll boxes: wrapping, the ring of rows and the slides.
#include "FrontEnd/CTextScrollBox.h"

#include <algorithm>
#include <cstring>

#include "FrontEnd/CGameMode_FrontEndWorld.h"
#include "FrontEnd/FrontEndWidgets.h"
#include "FrontEnd/FrontEndCopies.h"
#include "GameSchema/fEntityClasses.h"
#include "bDisplay/bFont.h"
#include "feCore/CFProperty.h"
#include "feCore/CFResource.h"
#include "feCore/CFSystem.h"
#include "frRuntime/CFWorldNodeStringOverlay.h"

namespace {

// One element of each line is kept for the terminator, which leaves 79 characters.
constexpr int LINE_CHARS_MAX = TEXTSCROLLBOX_LINE_CHARS - 1;
constexpr char16_t PARAGRAPH_BREAK = u'@';
constexpr char16_t SPACE = u' ';

// Both kinds of box keep their text settings in the text box's class data, so either class number
// is accepted. For another class the result is null, and the callers test for that.
const CECFrontEnd_TextScrollBox* TextBoxClassOf(const CFWorldNode* node)
{
    const int32_t id = FrontEndClassOf(node);
    if (id != FRONTENDCLASS_TEXTSCROLLBOX && id != FRONTENDCLASS_BRIEFINGSCROLLBOX)
        return nullptr;
    return static_cast<const CECFrontEnd_TextScrollBox*>(node->fEntityClass);
}

// Without a font every text measures 0, so for a positive width the wrapping is then limited by
// the character count alone.
float Extent(const _TBFont* font, const char16_t* text, int length)
{
    float width = 0.0f;
    if (font && length > 0)
        bdFontExtent(font, text, length, &width, nullptr, nullptr, nullptr);
    return width;
}

int Length(const char16_t* text)
{
    int n = 0;
    while (text[n])
        n++;
    return n;
}

// The row's overlay shown (and polled) or not.
void ShowRow(CFWorldNodeStringOverlay* row, bool on)
{
    row->ShowNode(on);
    FrontEndSetPolled(row, on);
}

}   // namespace

// Init clears the table again, but Line and the rows may rely on terminated text from the start.
CTextScrollBox::CTextScrollBox() { std::memset(m_lines, 0, sizeof(m_lines)); }

void CTextScrollBox::PostLoadFixup(CFMode_World* world, int pass)
{
    CScrollBox::PostLoadFixup(world, pass);
    // The row count is fByte1 plus 2, held at 20: a value of 3 gives 5 rows, and 18 or more gives
    // 20. Init sizes the ring of rows from it.
    const CECFrontEnd_TextScrollBox* data = TextBoxClassOf(this);
    if (pass == 0 || !data)
        return;
    // At most the rows the box has overlays for.
    m_shownRows = uint8_t(std::min(int(data->fByte1) + 2, TEXTSCROLLBOX_ROWS));
    m_scrollBoxId = data->fWidgetId;
    m_slideTime = data->fValue4;
}

float CTextScrollBox::LineHeight() const { return m_pFont ? m_pFont->lineHeight : 0.0f; }

// A number outside the lines gives an empty text, so rows beyond the end of a short text come out
// blank.
const char16_t* CTextScrollBox::Line(int n) const { return n >= 0 && n < m_totalLines ? m_lines[n] : u""; }

void CTextScrollBox::AddBlankLine()
{
    if (m_totalLines >= TEXTSCROLLBOX_LINES)
        return;   // lines past the table are dropped
    m_lines[m_totalLines][0] = 0;
    m_totalLines++;
}

// The text "ab@cd" becomes the lines "ab", empty, "cd", empty. A break at the very end still
// starts a last, empty paragraph. A null or empty text adds no lines.
void CTextScrollBox::DivideString(const char16_t* text, float width, const _TBFont* font)
{
    if (!text || !text[0])
        return;
    const char16_t* start = text;
    for (;;) {
        const char16_t* end = start;
        while (*end && *end != PARAGRAPH_BREAK)
            end++;
        // A longer paragraph is cut at 511 characters.
        char16_t paragraph[TEXTSCROLLBOX_PARAGRAPH_CHARS + 1];
        // What lies past the cut is dropped, not carried over, because the next paragraph starts
        // after the break at `end`.
        const int length = std::min(int(end - start), TEXTSCROLLBOX_PARAGRAPH_CHARS);
        std::memcpy(paragraph, start, size_t(length) * sizeof(char16_t));
        paragraph[length] = 0;
        DivideLine(paragraph, nullptr, width, font);
        AddBlankLine();
        if (!*end)
            return;
        start = end + 1;
    }
}

// Words go on the current line, each followed by a space, until the next
// would pass 79 characters or reach the wrap width. A word wider than the
// width on its own thus starts a new line after an empty one. A paragraph
// that does not fit and has no space is broken at the box's edge instead,
// so that its text is not lost.
void CTextScrollBox::DivideLine(const char16_t* paragraph, char16_t*, float width, const _TBFont* font)
{
    const float spaceWidth = Extent(font, &SPACE, 1);
    const int length = Length(paragraph);
    // A paragraph that fits is copied whole, without the trailing space that the word loop adds.
    // At the limit of 79 characters the terminator takes the last of the 80 elements.
    if (length <= LINE_CHARS_MAX && Extent(font, paragraph, length) < width) {
        if (m_totalLines < TEXTSCROLLBOX_LINES) {
            std::memcpy(m_lines[m_totalLines], paragraph, size_t(length + 1) * sizeof(char16_t));
            m_totalLines++;
        }
        return;
    }
    if (!std::char_traits<char16_t>::find(paragraph, size_t(length), SPACE)) {
        BreakWord(paragraph, length, width, font);
        return;
    }
    int chars = 0;
    float lineWidth = 0.0f;
    // m_totalLines is the index of the line being filled, and raising it closes that line. Once it
    // reaches the table's size nothing more is written, but the loop runs on to the paragraph's
    // end.
    const auto newLine = [&] {
        if (m_totalLines < TEXTSCROLLBOX_LINES)
            m_totalLines++;
        if (m_totalLines < TEXTSCROLLBOX_LINES)
            m_lines[m_totalLines][0] = 0;
        chars = 0;
        lineWidth = 0.0f;
    };
    if (m_totalLines < TEXTSCROLLBOX_LINES)
        m_lines[m_totalLines][0] = 0;
    const char16_t* word = paragraph;
    for (;;) {
        const char16_t* end = word;
        while (*end && *end != SPACE)
            end++;
        // A longer word is cut at 63 characters.
        const int wordLength = std::min(int(end - word), TEXTSCROLLBOX_WORD_CHARS);
        const float advance = Extent(font, word, wordLength) + spaceWidth;
        // The word's trailing space counts in both limits. With 70 characters on the line a word
        // of 8 still fits (70 + 8 + 1 = 79), while a word of 9 makes 80 and starts a new line.
        if (chars + wordLength + 1 > LINE_CHARS_MAX || lineWidth + advance >= width)
            newLine();
        // The character limit holds by now, as a new line has room for the longest word (63 + 1),
        // so in effect this guards against a full table.
        if (m_totalLines < TEXTSCROLLBOX_LINES && chars + wordLength + 1 <= LINE_CHARS_MAX) {
            char16_t* line = m_lines[m_totalLines];
            std::memcpy(line + chars, word, size_t(wordLength) * sizeof(char16_t));
            line[chars + wordLength] = SPACE;
            line[chars + wordLength + 1] = 0;
        }
        chars += wordLength + 1;
        lineWidth += advance;
        if (!*end)
            break;
        // Two spaces in a row give an empty word here, which adds just its own space, so repeated
        // spaces are kept.
        word = end + 1;
    }
    // The last line is still open when the loop ends and has to be counted, or the next paragraph
    // would overwrite it.
    if (m_totalLines < TEXTSCROLLBOX_LINES)
        m_totalLines++;
}

// Each pass takes the longest prefix narrower than the width. With characters 10 wide and a width
// of 100, a line gets 9 of them, since 10 would reach the width. Text left over when the table is
// full is dropped.
void CTextScrollBox::BreakWord(const char16_t* text, int length, float width, const _TBFont* font)
{
    while (length > 0 && m_totalLines < TEXTSCROLLBOX_LINES) {
        // At least one character a line, however narrow the box.
        int take = 1;
        while (take < length && take < LINE_CHARS_MAX && Extent(font, text, take + 1) < width)
            take++;
        std::memcpy(m_lines[m_totalLines], text, size_t(take) * sizeof(char16_t));
        m_lines[m_totalLines][take] = 0;
        m_totalLines++;
        text += take;
        length -= take;
    }
}

// `row` picks the overlay and `place` its position counted from the top, with y falling as the
// place rises. Both pivots are taken out, so the margins are measured between edges. Take a box at
// y 100, height 200, pivot 0.5, with a top margin of 10, and a row of height 20, pivot 0.5, with a
// line height of 20: place 0 lies at 100 + 100 - 10 - 10 - 20 = 160, and place 1 at 140.
void CTextScrollBox::PlaceRow(int row, int place)
{
    CFWorldNodeStringOverlay* overlay = m_rows[row];
    if (!overlay)
        return;
    const float x = fProperties[FOVERLAYPROP_X].value - fWidth * fPivotX + m_leftMargin +
                    overlay->fWidth * overlay->fPivotX;
    const float y = fProperties[FOVERLAYPROP_Y].value + fHeight * fPivotY + m_topMargin -
                    overlay->fHeight * overlay->fPivotY - LineHeight() * float(place + 1);
    overlay->AlterToPosition(x, y, 0.0f, 0, 0);
}

void CTextScrollBox::Init()
{
    // 1.
    m_scrollDirection = SCROLL_NONE;
    m_visible = 1;
    m_totalLines = 0;
    m_topLine = 0;
    std::memset(m_lines, 0, sizeof(m_lines));
    // The ring starts in order, row 0 at the top, which matches the PlaceRow(r, r) calls below.
    m_topRow = 0;
    m_bottomRow = uint8_t(m_shownRows - 1);
    // 2. The template's table and font, and the text.
    m_pTemplate = dynamic_cast<CFWorldNodeStringOverlay*>(CGameMode_FrontEndWorld::GetNodeByName("StockOverlay"));
    m_pStringTable = m_pTemplate ? m_pTemplate->fStringTable : nullptr;
    m_pFont = m_pTemplate ? m_pTemplate->fFont() : nullptr;
    const CECFrontEnd_TextScrollBox* data = TextBoxClassOf(this);
    // Without a template, class data or text name the entry stays null, and the table then holds
    // just the empty first line.
    const _TBStringTableString* entry =
        m_pStringTable && data && data->fString1[0] ? m_pStringTable->FindStringTableEntry(data->fString1, 0) : nullptr;
    if (data) {
        m_leftMargin = data->fValue2;
        m_topMargin = data->fValue3;
    }
    // 3.
    AddBlankLine();
    // The margins must be read before this, as they set the wrap width: a box 400 wide with a left
    // margin of 10 wraps at 370.
    DivideString(entry ? entry->text : nullptr, fWidth - (m_leftMargin + TEXTSCROLLBOX_RIGHT_SPACE), m_pFont);
    if (!m_pTemplate)
        return;
    // 4. The rows.
    for (int r = 0; r < m_shownRows; r++) {
        // Rows from an earlier Init are kept and only given their text and place again. A failed
        // copy leaves a null entry, which the other methods skip.
        if (!m_rows[r]) {
            m_rows[r] = static_cast<CFWorldNodeStringOverlay*>(
                m_pTemplate->ReplicateNode(this, fSector, FATTACH_CHILD, "CopyOf%s", 0));
            if (!m_rows[r])
                continue;
            FrontEndDrawInPanel(m_rows[r], this, 1);
        }
        CFWorldNodeStringOverlay* row = m_rows[r];
        for (int p = FOVERLAYPROP_RED; p <= FOVERLAYPROP_ALPHA; p++)
            row->fProperties[p].composeFlags &= uint8_t(~FPROPERTY_COMPOSE);
        PlaceRow(r, r);
        row->SetString(Line(r));
        FrontEndSetShownAndEnabled(row, true);
        FrontEndSetPolled(row, true);
    }
    // 5.
    FrontEndSetShownAndEnabled(m_pTemplate, false);
    FrontEndSetPolled(m_pTemplate, false);
}

void CTextScrollBox::ResetLines()
{
    for (int r = 0; r < m_shownRows; r++) {
        if (!m_rows[r])
            continue;
        m_rows[r]->SetString(Line(m_topLine + r));
        PlaceRow(r, r);
    }
}

void CTextScrollBox::SetCurrentLine(int line)
{
    CScrollBox::SetCurrentLine(line);
    ResetLines();
}

// The loop covers the whole row array, so entries that were never made are null and passed over.
void CTextScrollBox::SetVisible(bool visible)
{
    CScrollBox::SetVisible(visible);
    for (CFWorldNodeStringOverlay* row : m_rows)
        if (row)
            ShowRow(row, visible);
}

void CTextScrollBox::ScrollDown(unsigned char lines, unsigned char unused)
{
    if (m_scrollDirection != SCROLL_NONE)
        return;
    CScrollBox::ScrollDown(lines, unused);
    // The base decides whether the scroll happens; if the direction is not set, the rows must stay
    // where they are.
    if (m_scrollDirection != SCROLL_DOWN)
        return;
    // The final argument 1 makes the move relative, unlike in PlaceRow. Every row rises one line
    // height, and the new bottom line appears only when Update ends the slide.
    for (int r = 0; r < m_shownRows; r++)
        if (m_rows[r])
            m_rows[r]->AlterToPosition(0.0f, LineHeight(), m_slideTime, 0, 1);
}

void CTextScrollBox::ScrollUp(unsigned char lines, unsigned char unused)
{
    if (m_scrollDirection != SCROLL_NONE)
        return;
    CScrollBox::ScrollUp(lines, unused);
    if (m_scrollDirection != SCROLL_UP)
        return;
    // With 5 rows 20 high and the top row at y 140, the bottom row stands at 60. It starts at 60 +
    // 100 = 160, one place above the top, and slides to 60 + 80 = 140, while the others sink by
    // 20. Its text changes at the start of the slide, so the old bottom line vanishes at once.
    const float height = LineHeight();
    for (int r = 0; r < m_shownRows; r++) {
        CFWorldNodeStringOverlay* row = m_rows[r];
        if (!row)
            continue;
        if (r == m_bottomRow) {
            // From above the box into the top row.
            row->SetString(Line(m_topLine));
            const float x = row->fProperties[FOVERLAYPROP_X].value;
            const float y = row->fProperties[FOVERLAYPROP_Y].value;
            row->AlterPosition(x, y + height * float(m_shownRows), x, y + height * float(m_shownRows - 1),
                               m_slideTime, 0.0f, 0, 0, 0);
        } else {
            row->AlterToPosition(0.0f, -height, m_slideTime, 0, 1);
        }
    }
}

void CTextScrollBox::Update()
{
    // The test for no rows also protects the remainders by m_shownRows below.
    if (m_scrollDirection == SCROLL_NONE || m_shownRows == 0)
        return;
    m_scrollTimer += CFSystem::deltaTSeconds;
    if (m_scrollTimer < m_slideTime)
        return;
    if (m_scrollDirection == SCROLL_DOWN) {
        // The row that left the top takes the bottom row with the new bottom line.
        if (CFWorldNodeStringOverlay* row = m_rows[m_topRow]) {
            if (row->fFlags & FWORLDNODE_SHOWN) {
                // After the slide this row is one place above the top, so moving it down by the
                // full number of rows lands it in the bottom place: with 5 rows 20 high, from 160
                // to 60.
                row->AlterToPosition(0.0f, -LineHeight() * float(m_shownRows), 0.0f, 0, 1);
                row->DirtyMatrix();
            }
            row->SetString(Line(m_topLine + m_shownRows - 1));
            ShowRow(row, true);
        }
        // Only the indices turn, not the array: with 5 rows, top 0 and bottom 4 become top 1 and
        // bottom 0.
        m_topRow = uint8_t((m_topRow + 1) % m_shownRows);
        m_bottomRow = uint8_t((m_bottomRow + 1) % m_shownRows);
    } else {
        // ScrollUp has already moved the old bottom row and set its text, so only the indices turn
        // back: top 0 and bottom 4 become top 4 and bottom 3.
        m_topRow = uint8_t(m_topRow == 0 ? m_shownRows - 1 : m_topRow - 1);
        m_bottomRow = uint8_t(m_bottomRow == 0 ? m_shownRows - 1 : m_bottomRow - 1);
    }
    // Returning to idle is what lets the next scroll start.
    m_scrollDirection = SCROLL_NONE;
}

void CBriefingScrollBox::Init()
{
    CTextScrollBox::Init();
    // The lines were copied into m_lines by the base's Init, so the rows no longer need the table.
    m_pStringTable = nullptr;
    // The pictures are linked and copied only while slot 0 is empty, so a repeated Init does not
    // make more copies. Without a linked overlay all slots stay null, and the loops over them do
    // nothing.
    if (!m_pictures[0].node) {
        const auto* data = FrontEndClassData<CECFrontEnd_BriefingScrollBox>(this, FRONTENDCLASS_BRIEFINGSCROLLBOX);
        m_pictures[0].node = data ? dynamic_cast<CFWorldNodeOverlay*>(data->fLinkedNode.node) : nullptr;
        if (CFWorldNodeOverlay* picture = m_pictures[0].node) {
            FrontEndSetShownAndEnabled(picture, false);
            for (int i = 1; i < BRIEFINGSCROLLBOX_PICTURES; i++)
                m_pictures[i].node = static_cast<CFWorldNodeOverlay*>(
                    picture->ReplicateNode(picture, picture->fSector, FATTACH_CHILD, "CopyOf%s", 0));
        }
    }
    for (SBriefingPicture& slot : m_pictures)
        slot.active = slot.word = 0;
}

void CBriefingScrollBox::Update()
{
    CTextScrollBox::Update();
    for (SBriefingPicture& slot : m_pictures)
        if (slot.node)
            FrontEndSetShownAndEnabled(slot.node, false);
}

void CBriefingScrollBox::SlidePictures(float distance)
{
    for (SBriefingPicture& slot : m_pictures)
        if (slot.node)
            slot.node->AlterToPosition(0.0f, distance, m_slideTime, 0, 1);
}

void CBriefingScrollBox::ScrollUp(unsigned char lines, unsigned char unused)
{
    // The text box makes the same test, but it is needed here too: during an upward slide the
    // direction is already SCROLL_UP after the call, and the pictures would be moved a second
    // time.
    if (m_scrollDirection != SCROLL_NONE)
        return;
    CTextScrollBox::ScrollUp(lines, unused);
    if (m_scrollDirection == SCROLL_UP)
        SlidePictures(-LineHeight());
}

void CBriefingScrollBox::ScrollDown(unsigned char lines, unsigned char unused)
{
    if (m_scrollDirection != SCROLL_NONE)
        return;
    CTextScrollBox::ScrollDown(lines, unused);
    // The distance has the same sign as the rows' own move, which keeps the pictures level with
    // the text.
    if (m_scrollDirection == SCROLL_DOWN)
        SlidePictures(LineHeight());
}
