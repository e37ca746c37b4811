/*
 * Runs a text widget that offers up to four string-table entries, either by swapping its own text
 * or by colouring one string in a row of copies. PostLoadFixup takes the settings from the entity
 * class and leaves the widget hidden. Init then finds and measures the options and makes the
 * copies and arrows, so it must run before stepping, selecting or placing the arrows. From then on
 * m_currentState is the shared state: Step, SetCurrentState and LoadSettings change it, and the
 * text, the colouring, the arrows and the saved byte are taken from it. Shutdown deletes what Init
 * made.
 */
#include "FrontEnd/CMultiStringOverlay.h"

#include <algorithm>
#include <cstring>

#include "Framework/Modes/CMode_Overlays.h"
#include "FrontEnd/FrontEndWidgets.h"
#include "GameSchema/fEntityClasses.h"
#include "bDisplay/bFont.h"
#include "bKernel/bString.h"
#include "bKernel/bStringTable.h"
#include "feCore/CFResource.h"

namespace {

constexpr uint8_t OPTION_GREY = 127;
// The entity class's fields 3, 5 and 7, in its run of six keys from field 2.
constexpr int OPTION_KEY_FIELDS[MULTISTRING_MAX_STATES - 1] = {1, 3, 5};

const CECFrontEnd_MultiString* MultiStringClassOf(const CFWorldNode* node)
{
    return FrontEndClassData<CECFrontEnd_MultiString>(node, FRONTENDCLASS_MULTISTRING);
}

// The entry's length in characters: its stored length, at most the text's.
int EntryLength(const _TBStringTableString* entry)
{
    const int length = bkStringLength16(entry->text);
    return entry->word < uint32_t(length) ? int(entry->word) : length;
}

// Width and height of `length` characters of the text in the font, at scale 1; 0 without a font.
void Measure(const _TBFont* font, const char16_t* text, int length, float* width, float* height)
{
    *width = *height = 0.0f;
    if (font)
        bdFontExtent(font, text, length, width, height, nullptr, nullptr);
}

void ClearCompose(CFWorldNodeOverlay* overlay, std::initializer_list<int> properties)
{
    for (int p : properties)
        overlay->fProperties[p].composeFlags &= ~FPROPERTY_COMPOSE;
}

}   // namespace

// A node of another class keeps the members' defaults. The settings are plain copies, so running
// this again in a later pass gives the same result.
void CMultiStringOverlay::PostLoadFixup(CFMode_World*, int)
{
    if (const CECFrontEnd_MultiString* data = MultiStringClassOf(this)) {
        m_widgetId = data->fWidgetId;
        m_wrap = data->fByte1;
        m_unusedValue = data->fValue1;
        m_active = data->fByte3;
        m_displayType = data->fValue2;
        m_optionSpacing = data->fValue3;
        m_gradient = data->fByte4 ? 1 : 0;
        std::memcpy(m_topColour, data->fColour1, 4);
        std::memcpy(m_bottomColour, data->fColour2, 4);
    }
    ShowNode(0);
    FrontEndSetPolled(this, false);
    SetPollingFlags(FNODEPOLL_TESTVISIBILITY, FNODEPOLL_TESTVISIBILITY);
}

int CMultiStringOverlay::GetMenuSlot() const
{
    const CECFrontEnd_MultiString* data = MultiStringClassOf(this);
    return data ? data->fByte2 : 0;
}

// Option 0 is the widget's own entry; the class's keys that the table holds
// follow. Without its own entry, or with fewer than two options, the widget
// is a plain text: no copies, no arrows.
void CMultiStringOverlay::Init()
{
    const CECFrontEnd_MultiString* data = MultiStringClassOf(this);
    m_stateCount = 1;
    // Without a table or a key, option 0 is null and Init returns below, before the loop uses
    // fStringTable.
    m_options[0] = fStringTable && fKey ? fStringTable->FindStringTableEntryByCRC(fKey, 0) : nullptr;
    if (!data || !m_options[0])
        return;
    // Keys that are zero or absent from the table leave no gap. If the first and third keys are
    // found and the second is not, they become options 1 and 2 and the count is 3, so a state
    // number is not the position of a key in the class.
    for (int field : OPTION_KEY_FIELDS)
        if (const uint32_t key = data->fTexts[field])
            if (_TBStringTableString* entry = fStringTable->FindStringTableEntryByCRC(key, 0))
                m_options[m_stateCount++] = entry;
    if (m_stateCount < 2)
        return;
    // The order matters: the arrows are placed from the total width measured here and from the
    // width of the left arrow, and the side-by-side layout also moves the widget, so its position
    // is read only afterwards.
    MeasureAndLayOut();
    MakeEnds();
    SetEndPositions(fProperties[FOVERLAYPROP_X].value, fProperties[FOVERLAYPROP_Y].value);
    SetEndActive(false);
}

// The total width is that of the widest option when one is shown at a time, so the arrows need not
// move as the text changes; side by side it is the sum of the widths and gaps. Options 40 and 60
// wide with a spacing of 10 give 60 in the first case and 110 in the second.
void CMultiStringOverlay::MeasureAndLayOut()
{
    m_totalWidth = m_greatestHeight = 0.0f;
    if (m_displayType == MULTISTRING_ONEATATIME) {
        const auto* font = CMode_Overlays::m_pMainFont ? static_cast<const _TBFont*>(CMode_Overlays::m_pMainFont->fResource)
                                                       : nullptr;
        for (int k = 0; k < m_stateCount; ++k) {
            float height;
            Measure(font, m_options[k]->text, EntryLength(m_options[k]), &m_optionWidths[k], &height);
            m_totalWidth = std::max(m_totalWidth, m_optionWidths[k]);
            m_greatestHeight = std::max(m_greatestHeight, height);
        }
        return;
    }
    for (int k = 0; k < m_stateCount; ++k) {
        float height;
        Measure(fFont(), m_options[k]->text, bkStringLength16(m_options[k]->text), &m_optionWidths[k], &height);
        m_totalWidth += m_optionWidths[k];
        // Option 0 is shown by the widget itself and needs no copy. Without a sector no copies are
        // made, but the widths still count.
        if (k == 0 || !fSector)
            continue;
        auto* copy = static_cast<CFWorldNodeStringOverlay*>(ReplicateNode(this, fSector, FATTACH_CHILD, "CopyOf%s", 0));
        m_copies[k - 1] = copy;
        if (!copy)
            continue;
        ClearCompose(copy, {FOVERLAYPROP_X, FOVERLAYPROP_Y, FOVERLAYPROP_SCALEX, FOVERLAYPROP_SCALEY, FOVERLAYPROP_RED,
                            FOVERLAYPROP_GREEN, FOVERLAYPROP_BLUE, FOVERLAYPROP_ALPHA});
        copy->fHorzAlign = FSTRINGALIGN_CENTRE;
        copy->SetString(m_options[k]->keyCrc, 0);
        copy->AlterToColour(OPTION_GREY, OPTION_GREY, OPTION_GREY, OPTION_GREY, 0.0f, 0);
        copy->AlterToPosition(0.0f, 0.0f, 0.0f, 0, 0);
        copy->fRebuild = 1;
        copy->DirtyMatrix();
    }
    m_totalWidth += m_optionSpacing * float(m_stateCount - 1);
    // Moves the widget left by half the row. For widths 40, 60 and 50 with spacing 10 the total is
    // 170, so it moves by 85, and the copies below get the offsets 50 and 120. The shift starts
    // from the present position, so running the layout again would shift it again.
    AlterToPosition(fProperties[FOVERLAYPROP_X].value - m_totalWidth / 2.0f, fProperties[FOVERLAYPROP_Y].value, 0.0f,
                    0, 0);
    // The copies stand where the widget does, their parent overlay.
    float x = m_optionWidths[0] + m_optionSpacing;
    // The offset advances even where a copy is missing, so the later options keep their places.
    for (int k = 1; k < m_stateCount; ++k) {
        if (m_copies[k - 1])
            m_copies[k - 1]->AlterToPosition(x, 0.0f, 0.0f, 0, 0);
        x += m_optionWidths[k] + m_optionSpacing;
    }
}

void CMultiStringOverlay::MakeEnds()
{
    CFWorldNodeOverlay* arrows[2];
    FrontEndMakeEndArrows(this, false, arrows);
    m_pLeftEnd = arrows[0];
    m_pRightEnd = arrows[1];
    if (!m_pLeftEnd)
        return;
    // State 0 has nothing before it, so the left arrow is of use only with wrap. Init switches
    // both arrows off right after this, until SetEndActive turns them on.
    FrontEndSetShownAndEnabled(m_pLeftEnd, m_wrap != 0);
    FrontEndSetShownAndEnabled(m_pRightEnd, true);
    for (CFWorldNodeOverlay* arrow : {m_pLeftEnd, m_pRightEnd})
        ClearCompose(arrow, {FOVERLAYPROP_RED, FOVERLAYPROP_GREEN, FOVERLAYPROP_BLUE, FOVERLAYPROP_ALPHA});
}

// A state outside the options leaves the present text standing.
void CMultiStringOverlay::ShowOption(int state)
{
    if (state >= 0 && state < m_stateCount && m_options[state])
        SetString(m_options[state]->keyCrc, 0);
}

// While the ends are off this does nothing; SetEndActive works both arrows out afresh from the
// current state when they are switched on.
void CMultiStringOverlay::ShowEnd(CFWorldNodeOverlay* arrow, bool on) const
{
    if (arrow && m_endsActive)
        FrontEndSetShownAndEnabled(arrow, on);
}

CFWorldNodeStringOverlay* CMultiStringOverlay::GetCurrentString()
{
    // State k is shown by copy k - 1. State 0, or a copy that could not be made, falls back to the
    // widget itself.
    if (m_displayType == MULTISTRING_SIDEBYSIDE && m_currentState > 0 && m_copies[m_currentState - 1])
        return m_copies[m_currentState - 1];
    return this;
}

void CMultiStringOverlay::SetCurrentState(int state, uint8_t newRed, uint8_t newGreen, uint8_t newBlue,
                                          uint8_t newAlpha, int, uint8_t oldRed, uint8_t oldGreen, uint8_t oldBlue,
                                          uint8_t oldAlpha, int oldBlend)
{
    // The count starts at 1 and Init only raises it, so the upper bound is not below the lower
    // one. With three options, 7 becomes 2 and -1 becomes 0.
    state = std::clamp(state, 0, m_stateCount - 1);
    const int last = m_stateCount - 1;
    if (m_displayType == MULTISTRING_ONEATATIME && m_stateCount >= 2) {
        ShowEnd(m_pLeftEnd, state != 0);
        ShowEnd(m_pRightEnd, state < last);
    }
    // The old colour must go on before m_currentState changes, because SetCurrentColour colours
    // whichever overlay shows the current state.
    if (m_displayType == MULTISTRING_SIDEBYSIDE)
        SetCurrentColour(oldRed, oldGreen, oldBlue, oldAlpha, oldBlend, 0);
    m_currentState = int8_t(state);
    if (m_displayType == MULTISTRING_ONEATATIME)
        ShowOption(state);
    else
        SetCurrentColour(newRed, newGreen, newBlue, newAlpha, fBlendMode, 0);
}

void CMultiStringOverlay::SetCurrentColour(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha, int blend, uint8_t)
{
    CFWorldNodeStringOverlay* shown = GetCurrentString();
    shown->AlterToColour(red, green, blue, alpha, 0.0f, 0);
    shown->fBlendMode = blend;
}

void CMultiStringOverlay::SetAllColours(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha)
{
    if (m_displayType != MULTISTRING_SIDEBYSIDE)
        return;
    AlterToColour(red, green, blue, alpha, 0.0f, 0);
    for (CFWorldNodeStringOverlay* copy : m_copies)
        if (copy)
            copy->AlterToColour(red, green, blue, alpha, 0.0f, 0);
}

// Past the last option (or before the first): with wrap round to the other
// end (the arrows as they are), without it no change and the arrow of that
// end hidden.
int CMultiStringOverlay::Step(int direction)
{
    if (m_stateCount < 2 || !IsActive())
        return 0;
    // With three options, a step forward has end 2, the left arrow behind and the right one ahead;
    // a step back has end 0 and the arrows exchanged.
    const int end = direction > 0 ? m_stateCount - 1 : 0;
    CFWorldNodeOverlay* behind = direction > 0 ? m_pLeftEnd : m_pRightEnd;
    CFWorldNodeOverlay* ahead = direction > 0 ? m_pRightEnd : m_pLeftEnd;
    // There is room to move back once a step is made, and also when the step is refused at the
    // end, so this arrow is shown in either case.
    ShowEnd(behind, true);
    if (m_currentState != end) {
        m_currentState = int8_t(m_currentState + direction);
        if (m_currentState == end)
            ShowEnd(ahead, false);
    } else if (!m_wrap) {
        ShowEnd(ahead, false);
        return 0;
    } else {
        // Gives the opposite end: with three options, 2 becomes 0 going forward and 0 becomes 2
        // going back.
        m_currentState = int8_t(m_stateCount - 1 - end);
    }
    // Side by side, only the state changes here. The colours stay as they were, so the caller has
    // to recolour the old and the new option.
    if (m_displayType == MULTISTRING_SIDEBYSIDE) {
        for (CFWorldNodeOverlay* arrow : {m_pLeftEnd, m_pRightEnd})
            if (arrow)
                FrontEndSetShownAndEnabled(arrow, false);
    } else {
        ShowOption(m_currentState);
    }
    return 1;
}

int CMultiStringOverlay::Increment() { return Step(1); }

int CMultiStringOverlay::Decrement() { return Step(-1); }

void CMultiStringOverlay::SetVisible(bool visible)
{
    m_visible = visible;
    ShowNode(visible);
    FrontEndSetPolled(this, visible);
    if (m_displayType != MULTISTRING_SIDEBYSIDE)
        return;
    // The copies are nodes of their own and are shown and polled one by one. The arrows are left
    // alone here; SetEndActive governs them.
    for (CFWorldNodeStringOverlay* copy : m_copies)
        if (copy) {
            copy->ShowNode(visible);
            FrontEndSetPolled(copy, visible);
        }
}

void CMultiStringOverlay::SetEndPositions(float x, float y)
{
    if (!m_pLeftEnd || !m_pRightEnd)
        return;
    // Both sides use the left arrow's width. With x 300, text 100 wide and an arrow of 20, centred
    // text puts the arrows at 230 and 370, left-aligned text at 280 and 420, and right-aligned
    // text at 180 and 320.
    const float w = m_totalWidth, a = m_pLeftEnd->fWidth;
    float left = x - a, right = x + w + a;
    if (fHorzAlign == FSTRINGALIGN_CENTRE) {
        left = x - w / 2.0f - a;
        right = x + w / 2.0f + a;
    } else if (fHorzAlign == FSTRINGALIGN_RIGHT) {
        left = x - w - a;
        right = x + a;
    }
    // Shifts the arrows by the difference between the widget's height and the tallest option: for
    // 30 and 24, y grows by 6 with top alignment and shrinks by 6 with bottom alignment. Other
    // alignments keep y.
    if (fVertAlign == FSTRINGALIGN_TOP)
        y += fHeight - m_greatestHeight;
    else if (fVertAlign == FSTRINGALIGN_BOTTOM)
        y -= fHeight - m_greatestHeight;
    m_pLeftEnd->AlterToPosition(left, y, 0.0f, 0, 0);
    m_pRightEnd->AlterToPosition(right, y, 0.0f, 0, 0);
    m_pLeftEnd->DirtyMatrix();
    m_pRightEnd->DirtyMatrix();
}

void CMultiStringOverlay::SetEndActive(bool on)
{
    // Side by side the arrows stay off whatever the caller asks, because colour marks the current
    // option there.
    m_endsActive = m_displayType == MULTISTRING_SIDEBYSIDE ? 0 : on;
    if (m_pLeftEnd)
        FrontEndSetShownAndEnabled(m_pLeftEnd, m_endsActive && m_currentState != 0);
    if (m_pRightEnd)
        FrontEndSetShownAndEnabled(m_pRightEnd, m_endsActive && m_currentState < m_stateCount - 1);
}

void CMultiStringOverlay::Shutdown()
{
    FrontEndDeleteEndArrow(m_pLeftEnd);
    FrontEndDeleteEndArrow(m_pRightEnd);
    if (m_displayType != MULTISTRING_SIDEBYSIDE)
        return;
    // Only the side-by-side layout makes copies. Clearing each pointer lets a second Shutdown pass
    // over it and makes GetCurrentString fall back to the widget.
    for (CFWorldNodeStringOverlay*& copy : m_copies)
        if (copy) {
            copy->Delete();
            copy = nullptr;
        }
}

int CMultiStringOverlay::SaveSettings(unsigned char* block) const
{
    // One byte, which must stay in step with GetSaveSize and with the count LoadSettings returns.
    block[0] = uint8_t(m_currentState);
    return 1;
}

// The byte is the state this widget's SaveSettings wrote; only an option
// that exists is shown.
int CMultiStringOverlay::LoadSettings(const unsigned char* block)
{
    m_currentState = int8_t(block[0]);
    // Only the text is brought up to date. The arrows and the side-by-side colours keep their old
    // look until SetEndActive and the colour methods are called.
    if (m_displayType == MULTISTRING_ONEATATIME)
        ShowOption(m_currentState);
    return 1;
}

void CMultiStringOverlay::fCornerColours(const _TFGlyph& glyph, const _TFGlyphPosColour& position,
                                         uint32_t colours[4]) const
{
    // The base fills all four corners first, so picture glyphs and widgets without a gradient keep
    // its colours.
    CFWorldNodeStringOverlay::fCornerColours(glyph, position, colours);
    if (!m_gradient || (glyph.flags & FGLYPH_PICTURE))
        return;
    // Red goes in the highest byte and alpha in the lowest: 255, 128, 0 with alpha 255 packs to
    // 0xFF8000FF. Alpha comes from the glyph, so the fourth byte of the stored colours plays no
    // part and the text still fades as a whole.
    const auto pack = [&](const uint8_t c[4]) {
        return uint32_t(c[0]) << 24 | uint32_t(c[1]) << 16 | uint32_t(c[2]) << 8 | position.alpha;
    };
    colours[0] = colours[1] = pack(m_topColour);
    colours[2] = colours[3] = pack(m_bottomColour);
}
