// The level list.
#include "FrontEnd/CMode_Frontend.h"

#include <algorithm>
#include <cstdio>

#include "Framework/Modes/CLoadingScreen.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Modes/CMode_Overlays.h"
#include "Framework/Modes/GameResourceClients.h"
#include "Framework/Modes/LevelTable.h"
#include "Framework/Overlays/COverlaySet.h"
#include "Framework/Overlays/CStringOverlay.h"
#include "Framework/Overlays/CTextureOverlay.h"
#include "Framework/Player/CControllers.h"
#include "FrontEnd/FrontEndInput.h"
#include "bDisplay/bTexture.h"
#include "bKernel/bString.h"
#include "bKernel/heap/bHeap.h"
#include "feCore/CFModeStack.h"
#include "feCore/CFPackageHandler.h"
#include "feCore/CFResource.h"

namespace {

constexpr const char* LIST_PACKAGE = "frontend";
constexpr const char* LIST_SPLASH = "control screen.bmp";
constexpr uint32_t LIST_SET_FLAGS = 0xc0000000;
constexpr uint32_t LIST_LINE_FLAGS = 0x1200000;
constexpr uint32_t LIST_GRADIENT_FLAGS = OVERLAYFLAG_ALPHABLEND | OVERLAYFLAG_VGRADIENT;
constexpr int LIST_LINE_CHARACTERS = 64;
// y grows upward, so each line stands at this height less the height of the lines above it.
constexpr float LIST_TOP = 180.0f;
constexpr float LIST_SECTION_ABOVE = 8.0f;
constexpr float LIST_SECTION_BELOW = 24.0f;
constexpr float LIST_ROW_HEIGHT = 16.0f;
constexpr float LIST_ROW_SCALE = 0.8f;
// The furthest scroll is the list's height less this: a list 500 high scrolls up to 150, and one
// of 350 or less doesn't scroll.
constexpr float LIST_VISIBLE = 350.0f;
constexpr float LIST_SCROLL_STEP = 16.0f;
constexpr float LIST_SCROLL_MARGIN = 100.0f;
constexpr float LIST_SCROLL_60THS = 6.0f;
constexpr float LIST_HIGHLIGHT_60THS = 3.0f;
constexpr float LIST_FADE_60THS = 30.0f;
constexpr float LIST_CURSOR_GAP = 40.0f;
constexpr float LIST_SOAK_SECONDS = 5.0f;
constexpr float LIST_FADEUP_SECONDS = 0.5f;
constexpr float LIST_FADEOUT_SECONDS = 1.0f;
constexpr uint32_t LIST_PACKAGE_READY_MASK = 0xc000000;

const float kSectionColour[4] = {0.0f, 1.0f, 0.0f, 1.0f};
// The resting colours. BuildRows creates the lines with them and Highlight returns a row to them
// when the cursor leaves it.
const float kRowColour[4] = {0.7f, 0.7f, 0.7f, 1.0f};
const float kLockedColour[4] = {0.7f, 0.2f, 0.2f, 1.0f};

// A row without a name reads as an empty string, so callers can look at the first character
// without a null test.
const char* DisplayName(const SLevelInfo& row) { return row.m_displayName ? row.m_displayName : ""; }

float LineY(const COverlay* overlay) { return overlay->m_info[OVERLAYINFO_POSITION].value[1]; }

// A shadowed line of the list in the main font.
CStringOverlay* MakeLine(const char* text, float y, const float* colour, float scale)
{
    // The array is zero-filled and one longer than the limit, so a text cut at 64 characters still
    // ends in a zero.
    char16_t text16[LIST_LINE_CHARACTERS + 1] = {};
    for (int i = 0; i < LIST_LINE_CHARACTERS && text[i]; ++i)
        text16[i] = char16_t(static_cast<unsigned char>(text[i]));
    // The main font may still be null at this point; JoinLayer gives it to such lines later.
    auto* line = new ("File", 0, BALLOC_GAME) CStringOverlay(0.0f, y, text16, CMode_Overlays::m_pMainFont, colour[0],
                                                             colour[1], colour[2], colour[3], LIST_LINE_FLAGS,
                                                             STRINGFLAG_SHADOW);
    line->m_shadowOffsetX = line->m_shadowOffsetY = 2.0f;
    line->m_shadowAlpha = 1.0f;
    line->SetInfo(OVERLAYINFO_SCALE, scale, scale, 0.0f, 0.0f);
    return line;
}

// The overlay's colour (and second colour) to transparent over the time.
void FadeAway(COverlay* overlay, bool secondToo)
{
    if (!overlay)
        return;
    // The current red, green and blue are passed back as the target, so only the alpha changes.
    const float* c = overlay->m_info[OVERLAYINFO_COLOUR].value;
    overlay->AlterTo(OVERLAYINFO_COLOUR, c[0], c[1], c[2], 0.0f, LIST_FADE_60THS, 0.0f, 0, 0);
    if (secondToo) {
        const float* c2 = overlay->m_info[OVERLAYINFO_COLOUR2].value;
        overlay->AlterTo(OVERLAYINFO_COLOUR2, c2[0], c2[1], c2[2], 0.0f, LIST_FADE_60THS, 0.0f, 0, 0);
    }
}

}   // namespace

CMode_Frontend::CMode_Frontend() : CFMode("CMode_Frontend"), m_pLevelTable(g_levelInfo)
{
    SetPollFlags(fFocusBit(FMODEFOCUS_UPDATE) | fFocusBit(FMODEFOCUS_RENDER),
                 fFocusBit(FMODEFOCUS_UPDATE) | fFocusBit(FMODEFOCUS_RENDER));
}

// PostPop may have taken everything down already. TakeDown leaves null pointers behind, so a
// second run deletes nothing.
CMode_Frontend::~CMode_Frontend()
{
    TakeDown(CMode_Overlays::m_pOverlayManager != nullptr);
    ReleaseGameClient(m_pControlSplash);
}

// Only rows that BuildRows counted can be sections, so this answers false until the list is built
// and again after TakeDown.
bool CMode_Frontend::IsSection(int row) const
{
    return row >= 0 && row < m_rowCount && DisplayName(m_pLevelTable[row])[0] == '#';
}

// Bounded by the whole table and not by the list, so the soak can ask about rows that aren't
// listed. It doesn't look for the section mark, so Update tests IsSection as well.
bool CMode_Frontend::IsSelectable(int row) const
{
    return row >= 0 && row < LEVEL_TABLE_ROWS && m_pLevelTable[row].m_selectable;
}

// A line's index in m_pRowOverlays is its row in the level table, and so also the level number
// that Update hands to the game. A section followed by two levels gives y = 180 - 8 = 172, then
// 180 - 32 = 148, then 132, and a list height of 64.
void CMode_Frontend::BuildRows()
{
    float h = 0.0f;
    bool levelSeen = false;
    int row = 0;
    for (; row < FRONTEND_LIST_ROWS; ++row) {
        const SLevelInfo& info = m_pLevelTable[row];
        const char* name = DisplayName(info);
        // An empty world name or a leading asterisk ends the list, even if more rows follow.
        // Section rows need a world name too.
        if (!info.m_worldName[0] || name[0] == '*')
            break;
        if (name[0] == '#') {
            h += LIST_SECTION_ABOVE;
            m_pRowOverlays[row] = MakeLine(name + 1, LIST_TOP - h, kSectionColour, 1.0f);
            h += LIST_SECTION_BELOW;
            continue;
        }
        char text[LIST_LINE_CHARACTERS + 1];
        std::snprintf(text, sizeof text, "%s%s", name, info.m_mazeLevel ? " (Maze)" : "");
        m_pRowOverlays[row] = MakeLine(text, LIST_TOP - h, info.m_selectable ? kRowColour : kLockedColour,
                                       LIST_ROW_SCALE);
        h += LIST_ROW_HEIGHT;
        // The cursor starts on the first row that isn't a section, whether or not it can be
        // selected.
        if (!levelSeen)
            m_cursorRow = row;
        levelSeen = true;
    }
    m_rowCount = row;
    m_listHeight = h;
}

// Builds everything but shows nothing yet: the overlays join their sets only once Update finds the
// game and the package ready. The rows must be built before the cursor, which is placed by the
// width of row 0.
void CMode_Frontend::Pushed(void* parameter)
{
    CFMode::Pushed(parameter);
    m_pFrontendPackage =
        fePackageHandler ? fePackageHandler->SetPackagePriority(LIST_PACKAGE, FPACKAGEPRIORITY_FRONTEND, this, 0)
                         : nullptr;
    m_ready = 0;
    m_pControlSplash = RegisterGameClient(
        new ("File", 0, BALLOC_GAME) CFSplashResource(bkStringLwrCRC(LIST_PACKAGE, 0), LIST_SPLASH), this);
    m_pFrontendSet = new ("File", 0, BALLOC_GAME) COverlaySet(0.0f, "Frontend", LIST_SET_FLAGS);
    m_pBordersSet = new ("File", 0, BALLOC_GAME) COverlaySet(0.0f, "FrontendBorders", LIST_SET_FLAGS);
    BuildRows();

    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    // A provisional place for the cursor; the first Highlight moves it to its real row.
    const float rowHalfWidth = m_pRowOverlays[0] ? m_pRowOverlays[0]->m_halfWidth : 0.0f;
    m_pCursorOverlay = new ("File", 0, BALLOC_GAME) CStringOverlay(
        -LIST_CURSOR_GAP - rowHalfWidth, LIST_TOP, u"@(X)", CMode_Overlays::m_pMainFont, white[0], white[1], white[2],
        white[3], OVERLAYFLAG_ALPHABLEND, 0);
    m_pContinueOverlay = new ("File", 0, BALLOC_GAME) CStringOverlay(
        200.0f, -200.0f, u"@(X) To Continue", CMode_Overlays::m_pMainFont, white[0], white[1], white[2], white[3],
        OVERLAYFLAG_ALPHABLEND, 0);
    // The text starts wholly transparent, so adding it to the set doesn't make it visible.
    m_pContinueOverlay->SetInfo(OVERLAYINFO_COLOUR, 0.0f, 0.0f, 0.0f, 0.0f);

    m_listScroll = 0.0f;
    m_pFrontendSet->AlterTo(OVERLAYINFO_POSITION, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0, 0);

    // Two solid black bands at 200 to 240 above and below the centre, each met by a 20-high
    // gradient from 180 to 200 that clears towards the list, so lines fade at the edges. They have
    // a set of their own because the list's set moves when it scrolls.
    const struct {
        float y, height, top, bottom;
        uint32_t flags;
    } borders[FRONTEND_BORDERS] = {
        {220.0f, 40.0f, 1.0f, 1.0f, OVERLAYFLAG_ALPHABLEND},
        {-220.0f, 40.0f, 1.0f, 1.0f, OVERLAYFLAG_ALPHABLEND},
        {190.0f, 20.0f, 1.0f, 0.0f, LIST_GRADIENT_FLAGS},
        {-190.0f, 20.0f, 0.0f, 1.0f, LIST_GRADIENT_FLAGS},
    };
    for (int i = 0; i < FRONTEND_BORDERS; ++i)
        m_pBorderOverlays[i] = new ("File", 0, BALLOC_GAME)
            CTextureOverlay(0.0f, borders[i].y, 640.0f, borders[i].height, nullptr, 0.0f, 0.0f, 0.0f, borders[i].top,
                            0.0f, 0.0f, 0.0f, borders[i].bottom, borders[i].flags, 0);
    // Any value other than the cursor's row makes the first choosing update call Highlight, which
    // lights the starting row.
    m_previousRow = m_cursorRow + 1;
    JoinLayer();
}

void CMode_Frontend::JoinLayer()
{
    // Pushed among the start-up commands, the list may come before the overlay layer and its font.
    COverlayManager* manager = CMode_Overlays::m_pOverlayManager;
    // Called from Pushed and again when the list becomes ready. m_setsInLayer keeps the sets from
    // being added twice, and TakeDown reads it to tell who owns them.
    if (!manager || m_setsInLayer)
        return;
    manager->AddOverlaySet(m_pFrontendSet, 1);
    manager->AddOverlaySet(m_pBordersSet, 1);
    m_setsInLayer = true;
    for (CStringOverlay* line : m_pRowOverlays)
        if (line && !line->m_pFont)
            line->SetFont(CMode_Overlays::m_pMainFont);
    for (CStringOverlay* text : {m_pCursorOverlay, m_pContinueOverlay})
        if (text && !text->m_pFont)
            text->SetFont(CMode_Overlays::m_pMainFont);
}

// Update has already tested that the game exists, so it isn't tested here. The next row is
// advanced even when the current one can't be selected, so a refused row is passed over and the
// following one tried on the next update. With rows 3 to 5 and the next row at 6, it wraps to 3
// and leaves 4 for next time.
bool CMode_Frontend::ChooseSoakRow()
{
    CMode_Game* game = CMode_Game::Get();
    if (!game->m_soak || game->m_soakTimer <= LIST_SOAK_SECONDS)
        return false;
    if (game->m_soakNextRow > game->m_soakLastRow)
        game->m_soakNextRow = game->m_soakFirstRow;
    const int row = game->m_soakNextRow++;
    if (!IsSelectable(row))
        return false;
    m_cursorRow = row;
    return true;
}

// Steps over section lines in the direction of travel. With rows section, level, level, section,
// level, moving down from 2 lands on 4. Moving up from 1 meets a section at the end of the list
// and goes back to 1, so the row is unchanged and Highlight isn't called.
void CMode_Frontend::MoveCursor(bool down)
{
    m_previousRow = m_cursorRow;
    if (m_rowCount <= 0)
        return;
    const int step = down ? 1 : -1;
    const int end = down ? m_rowCount - 1 : 0;
    m_cursorRow = std::clamp(m_cursorRow + step, 0, m_rowCount - 1);
    while (IsSection(m_cursorRow) && m_cursorRow != end)
        m_cursorRow += step;
    if (IsSection(m_cursorRow))
        m_cursorRow = m_previousRow;
    const CStringOverlay* line = m_pRowOverlays[m_cursorRow];
    if (!line)
        return;
    const float y = LineY(line);
    float scroll = m_listScroll;
    // A line appears at its own y plus the scroll. With no scroll, a row at -108 is below -100, so
    // a list 400 high moves by 16, the lesser of 16 and 400 - 350 = 50, and the row appears at
    // -92. Moving up mirrors this above 100 and stops at 0.
    if (down && y < -m_listScroll - LIST_SCROLL_MARGIN)
        scroll = std::max(0.0f, std::min(m_listScroll + LIST_SCROLL_STEP, m_listHeight - LIST_VISIBLE));
    else if (!down && y > LIST_SCROLL_MARGIN - m_listScroll)
        scroll = std::max(m_listScroll - LIST_SCROLL_STEP, 0.0f);
    // An unchanged scroll must not start a new movement of the set.
    if (scroll == m_listScroll)
        return;
    m_listScroll = scroll;
    m_pFrontendSet->AlterTo(OVERLAYINFO_POSITION, 0.0f, m_listScroll, 0.0f, 0.0f, LIST_SCROLL_60THS, 0.0f, 0, 0);
}

// Lights the cursor's row, white if it can be selected and red if not, and returns the row it left
// to its resting colour. Setting m_previousRow to the cursor's row at the end stops Update from
// calling this again until the next move.
void CMode_Frontend::Highlight()
{
    CStringOverlay* line = m_cursorRow >= 0 && m_cursorRow < m_rowCount ? m_pRowOverlays[m_cursorRow] : nullptr;
    if (line) {
        if (IsSelectable(m_cursorRow))
            line->AlterTo(OVERLAYINFO_COLOUR, 1.0f, 1.0f, 1.0f, 1.0f, LIST_HIGHLIGHT_60THS, 0.0f, 0, 0);
        else
            line->AlterTo(OVERLAYINFO_COLOUR, 1.0f, 0.0f, 0.0f, 1.0f, LIST_HIGHLIGHT_60THS, 0.0f, 0, 0);
    }
    // On the first call m_previousRow is the row after the cursor, which may be past the end or a
    // section, so both are tested. Sections keep their own colour.
    if (m_previousRow >= 0 && m_previousRow < m_rowCount && !IsSection(m_previousRow) && m_pRowOverlays[m_previousRow]) {
        const float* rest = IsSelectable(m_previousRow) ? kRowColour : kLockedColour;
        m_pRowOverlays[m_previousRow]->AlterTo(OVERLAYINFO_COLOUR, rest[0], rest[1], rest[2], rest[3],
                                               LIST_HIGHLIGHT_60THS, 0.0f, 0, 0);
    }
    m_previousRow = m_cursorRow;
    // A row with half width 60 puts the cursor at -40 - 60 = -100. The line's y is used without
    // the scroll, because the cursor is in the same set and moves with it.
    if (line)
        m_pCursorOverlay->AlterTo(OVERLAYINFO_POSITION, -LIST_CURSOR_GAP - line->m_halfWidth, LineY(line), 0.0f,
                                  0.0f, LIST_HIGHLIGHT_60THS, 0.0f, 0, 0);
}

void CMode_Frontend::FadeOut()
{
    m_pSplashToDraw = nullptr;
    for (int row = 0; row < m_rowCount; ++row)
        FadeAway(m_pRowOverlays[row], false);
    FadeAway(m_pCursorOverlay, false);
    // The gradient borders carry their alpha in both colours, so both must fade or one edge would
    // stay dark.
    for (CTextureOverlay* border : m_pBorderOverlays)
        FadeAway(border, true);
    m_pFrontendSet->AlterTo(OVERLAYINFO_POSITION, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0, 0);
}

// Waits until the list is ready, then runs at most one selection state per call: choosing, chosen,
// fading out, starting. Only the choosing state moves the cursor, so m_cursorRow still holds the
// choice when the last state reads it.
void CMode_Frontend::Update()
{
    CFMode::Update();
    CMode_Game* game = CMode_Game::Get();
    if (!game || !m_pFrontendSet)
        return;
    if (!m_ready) {
        // Without a package handler there is nothing to wait for, so the package counts as loaded.
        const bool packageIn =
            !fePackageHandler || fePackageHandler->IsPackageLoaded(LIST_PACKAGE, LIST_PACKAGE_READY_MASK);
        // Nothing shows and nothing is chosen over the boot's splash and card prompt.
        if (game->BootCheckDone() && game->FadeFinished() && packageIn) {
            game->FadeUp(LIST_FADEUP_SECONDS, 0);
            m_ready = 1;
            // From here the overlays belong to their sets, which TakeDown judges by m_ready. The
            // return below means that choosing starts on the next update.
            for (int row = 0; row < m_rowCount; ++row)
                m_pFrontendSet->AddOverlay(m_pRowOverlays[row], 1);
            m_pFrontendSet->AddOverlay(m_pCursorOverlay, 1);
            m_pFrontendSet->AddOverlay(m_pContinueOverlay, 1);
            for (CTextureOverlay* border : m_pBorderOverlays)
                m_pBordersSet->AddOverlay(border, 1);
            JoinLayer();
        }
        return;
    }
    switch (m_selectState) {
    case FRONTEND_CHOOSING: {
        // The soak's choice needs no button, but the controllers are still read in the same
        // update.
        bool chosen = ChooseSoakRow();
        const CControllers* controllers = CControllers::ms_pControllers;
        bool pressed = false;
        FrontEndChannelValue(controllers, CONTROLLERCHANNEL_BUTTONBOTTOM, &pressed);
        if (pressed && IsSelectable(m_cursorRow) && !IsSection(m_cursorRow))
            chosen = true;
        pressed = false;
        const int32_t stick = FrontEndChannelValue(controllers, CONTROLLERCHANNEL_STICK1Y, &pressed);
        // A positive stick value moves down the list.
        if (pressed)
            MoveCursor(stick > 0);
        if (m_cursorRow != m_previousRow)
            Highlight();
        if (chosen)
            m_selectState = FRONTEND_CHOSEN;
        break;
    }
    case FRONTEND_CHOSEN:
        m_selectState = FRONTEND_FADINGOUT;
        game->FadeDown(LIST_FADEOUT_SECONDS, 0, 0, 0);
        FadeOut();
        if (feModeStack)
            feModeStack->MoveMode(FMODEMOVE_TOP, this, nullptr);
        break;
    case FRONTEND_FADINGOUT:
        // The loading screen starts only after the fade down has finished, and the level is handed
        // over on a later update.
        if (game->FadeFinished()) {
            game->m_pLoadingScreen->Start(0);
            m_selectState = FRONTEND_STARTING;
        }
        break;
    case FRONTEND_STARTING:
        // The level plays without the menus of play being loaded: the mark lets the hero and the screens act
        // as in play.
        game->m_gameFlags |= GAMEFLAG_INGAMEMENUS;
        // List rows and table rows share one index, so the cursor's row is passed on unchanged.
        // This must be done before the mode is taken off the stack below.
        game->SetPendingLevel(m_cursorRow);
        if (feModeStack)
            feModeStack->ExtractMode(this, nullptr);
        break;
    default:
        break;
    }
}

void CMode_Frontend::Render()
{
    CFMode::Render();
    if (m_pSplashToDraw && m_pSplashToDraw->fIsLoaded() && m_pSplashToDraw->fSplash)
        bdDrawSplash(m_pSplashToDraw->fSplash, -1, -1, 1);
}

// Settles who deletes what. If the layer still exists or never received the sets, the lines are
// deleted here and then the sets. If the layer went with the sets in it and the list was ready,
// nothing is left to delete. If the list wasn't ready, the lines had not joined the sets, so only
// they are deleted here.
void CMode_Frontend::TakeDown(bool inLayer)
{
    // Sets left in a layer that has gone went with it, and the lines in them.
    const bool setsGone = !inLayer && m_setsInLayer;
    if (!setsGone || !m_ready) {
        for (CStringOverlay* line : m_pRowOverlays)
            delete line;
        delete m_pCursorOverlay;
        delete m_pContinueOverlay;
        for (CTextureOverlay* border : m_pBorderOverlays)
            delete border;
    }
    if (!setsGone) {
        delete m_pFrontendSet;
        delete m_pBordersSet;
    }
    // Clearing every pointer and the layer mark makes a second call harmless, as happens when the
    // destructor follows PostPop.
    for (CStringOverlay*& line : m_pRowOverlays)
        line = nullptr;
    for (CTextureOverlay*& border : m_pBorderOverlays)
        border = nullptr;
    m_pCursorOverlay = m_pContinueOverlay = nullptr;
    m_pFrontendSet = m_pBordersSet = nullptr;
    m_setsInLayer = false;
    m_rowCount = 0;
}

// Undoes Pushed: the overlays go first, then the splash client, then the hold on the package, and
// the base comes last.
void CMode_Frontend::PostPop(void* parameter)
{
    TakeDown(CMode_Overlays::m_pOverlayManager != nullptr);
    ReleaseGameClient(m_pControlSplash);
    m_pSplashToDraw = nullptr;
    if (m_pFrontendPackage && fePackageHandler) {
        // The package is marked temporary before its priority drops to none, so the mark is in
        // place when the handler acts on the change.
        m_pFrontendPackage->fSetFlag(FPACKAGE_TEMPORARY, 1);
        fePackageHandler->SetPackagePriority(m_pFrontendPackage, FPACKAGEPRIORITY_NONE, this, 1);
    }
    m_pFrontendPackage = nullptr;
    CFMode::PostPop(parameter);
}

CFFactoryClass* ClassFactory_CMode_Frontend() { return new ("File", 0, BALLOC_GAME) CMode_Frontend; }
