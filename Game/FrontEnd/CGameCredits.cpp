// The credits roll.
#include "FrontEnd/CGameCredits.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "Audio/CMusicManager.h"
#include "Framework/Modes/CLoadingScreen.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Modes/CMode_Overlays.h"
#include "Framework/Modes/GameResourceClients.h"
#include "Framework/Overlays/COverlaySet.h"
#include "Framework/Overlays/CStringOverlay.h"
#include "Framework/Overlays/CTextureOverlay.h"
#include "FrontEnd/FrontEndInput.h"
#include "Framework/Player/CControllers.h"
#include "bKernel/bString.h"
#include "bKernel/bStringTable.h"
#include "bKernel/heap/bHeap.h"
#include "feCore/CFPackageHandler.h"
#include "feCore/CFResource.h"
#include "feCore/CFSystem.h"

namespace {

constexpr const char* CREDITS_PACKAGE = "GameCredits";
constexpr const char* CREDITS_PACKAGE_LOWER = "gamecredits";
constexpr const char* CREDITS_TABLE = "gamecreditsstringtable.str";
constexpr const char* CREDITS_MUSIC_PACKAGE = "music\\m_ep_&_at";
constexpr const char* CREDITS_MUSIC = "mu_frontend.wav";
constexpr uint32_t CREDITS_SET_FLAGS = 0xc0000000;
constexpr uint32_t CREDITS_SHOWN = OVERLAYFLAG_ALPHABLEND;
constexpr uint32_t CREDITS_PUTAWAY = 0x82000000;
// The range is symmetrical about y 0. The waiting height doubles as a marker: `Waiting` takes an
// overlay at or below it, with no move running, for one that was never sent up.
constexpr float CREDITS_WAITING_Y = -350.0f;
constexpr float CREDITS_TOP_Y = 350.0f;
// Set a little under the top, so an overlay counts as finished without its move having to land
// exactly on 350.
constexpr float CREDITS_FINISHED_Y = 345.0f;
constexpr float CREDITS_RISE_60THS = 900.0f;
constexpr float CREDITS_FIRST_LINES = 0.5f;
constexpr float CREDITS_PAUSE_UNIT = 0.5f;
constexpr float CREDITS_STOP_FADE = 0.5f;
constexpr float CREDITS_MUSIC_FADE = 3.0f;
// Includes the terminating zero, so at most 63 characters of an argument are kept.
constexpr int CREDITS_ARGUMENT_SIZE = 64;

float PositionY(const COverlay* overlay) { return overlay->m_info[OVERLAYINFO_POSITION].value[1]; }

void PlaceAt(COverlay* overlay, float x, float y) { overlay->SetInfo(OVERLAYINFO_POSITION, x, y, 0.0f, 0.0f); }

// Puts an overlay away: back to its waiting place, hidden.
void PutAway(COverlay* overlay)
{
    PlaceAt(overlay, 0.0f, CREDITS_WAITING_Y);
    overlay->m_flags = CREDITS_PUTAWAY;
}

// A slot the roll passed over (a picture number outside the header): still
// waiting where it was put, with nothing moving it.
bool Waiting(const COverlay* overlay)
{
    return overlay->m_info[OVERLAYINFO_POSITION].taskCount == 0 && PositionY(overlay) <= CREDITS_WAITING_Y;
}

// Puts away the finished overlays of one ring (see ResetFinishedStrings).
template <class Overlay>
void ResetFinished(Overlay* const* overlays, int size, int8_t& oldest, int8_t next, int8_t& inFlight, int mode,
                   bool batchDue)
{
    // The ring is walked from its oldest slot and stops at the first overlay still on its way,
    // since later ones started no earlier. `inFlight` counts the overlays really shown, while
    // `oldest` also steps over slots that were passed over.
    if (mode == CREDITSMODE_SCROLLING) {
        // Stepping over a waiting slot does not lower `inFlight`, so the walk is also bounded to
        // one turn of the ring; otherwise a ring with only waiting slots would loop for ever.
        int steps = size;
        while (inFlight > 0 && steps-- > 0) {
            COverlay* overlay = overlays[oldest];
            if (PositionY(overlay) >= CREDITS_FINISHED_Y) {
                PutAway(overlay);
                --inFlight;
            } else if (!Waiting(overlay)) {
                break;
            }
            oldest = int8_t(oldest + 1 == size ? 0 : oldest + 1);
        }
        return;
    }
    // Paged overlays do not move, so their position says nothing about being finished. The whole
    // batch stays until the clock reaches the next event, then goes together.
    if (!batchDue)
        return;
    for (int i = 0, index = oldest; i < inFlight; ++i, index = index + 1 == size ? 0 : index + 1)
        PutAway(overlays[index]);
    inFlight = 0;
    // Lines the ring up with the slot the next batch will fill first, which also drops any slots
    // passed over in between.
    oldest = next;
}

// The argument text of a command, bounded; p is past the opening parenthesis.
// Null when the closing parenthesis is missing.
const char* ReadArgument(const char* p, char* argument)
{
    // The first closing parenthesis ends the argument, so arguments can't nest. From "2)o(10)" the
    // argument is "2" and the result points at "o(10)".
    const char* close = std::strchr(p, ')');
    if (!close)
        return nullptr;
    // Only the copy is cut short. The returned pointer still follows the real parenthesis, so the
    // parsing of later commands stays in step after an overlong argument.
    const size_t length = std::min<size_t>(size_t(close - p), CREDITS_ARGUMENT_SIZE - 1);
    std::memcpy(argument, p, length);
    argument[length] = '\0';
    return close + 1;
}

int IntegerOf(const char* text)
{
    // Text after the number is ignored, and text that does not begin with a number counts as 0.
    int value = 0;
    return std::sscanf(text, "%d", &value) == 1 ? value : 0;
}

// A table text in 8-bit characters, bounded by the buffer.
void Narrow(char* out, const char16_t* text, size_t size)
{
    // A null text gives an empty string. Only the low byte of each character survives, which is
    // enough for the digits and the picture names read from the header.
    size_t i = 0;
    for (; text && text[i] && i + 1 < size; ++i)
        out[i] = char(text[i] & 0xff);
    out[i] = '\0';
}

CMode_Game* Game() { return CMode_Game::Get(); }

CMusicManager* Music()
{
    // Null while there is no game mode or it has no music manager, so callers test the result each
    // time.
    CMode_Game* game = Game();
    return game ? game->m_pMusicManager : nullptr;
}

}   // namespace

CGameCredits::CGameCredits()
{
    for (CStringOverlay*& overlay : m_pStringOverlays)
        overlay = new ("File", 0, BALLOC_GAME)
            CStringOverlay(0.0f, 0.0f, u" ", CMode_Overlays::m_pMainFont, 1.0f, 1.0f, 1.0f, 1.0f, CREDITS_SHOWN, 0);
    for (CTextureOverlay*& overlay : m_pTextureOverlays)
        overlay = new ("File", 0, BALLOC_GAME)
            CTextureOverlay(0.0f, 0.0f, 64.0f, 64.0f, nullptr, 1.0f, 1.0f, 1.0f, 1.0f, CREDITS_SHOWN, 0);
}

CGameCredits::~CGameCredits()
{
    // Has to come first: it clears the texture pointer in each picture overlay, so those overlays
    // must still exist.
    ReleaseResources();
    // Ownership depends on whether `Init` has run. Once the set exists it deletes the overlays it
    // holds, and running the loops below as well would delete them twice. Before that, the
    // overlays belong to this object alone.
    if (m_pCreditsOverlaySet) {
        OverlayManagerClosing();
        delete m_pCreditsOverlaySet;   // with the overlays in it
        return;
    }
    for (CStringOverlay* overlay : m_pStringOverlays)
        delete overlay;
    for (CTextureOverlay* overlay : m_pTextureOverlays)
        delete overlay;
}

void CGameCredits::OverlayManagerClosing()
{
    // The set must leave the manager before the destructor deletes it, or the manager would keep a
    // dangling pointer.
    if (m_pManager && m_pCreditsOverlaySet)
        m_pManager->RemoveOverlaySet(m_pCreditsOverlaySet);
    // With the manager forgotten, a later `Init` can hand the same set to a new one.
    m_pManager = nullptr;
}

int8_t CGameCredits::IncrementListIndex(int8_t i) { return int8_t(i + 1 >= CREDITS_STRINGS ? i + 1 - CREDITS_STRINGS : i + 1); }

int8_t CGameCredits::IncrementTextureIndex(int8_t i)
{
    return int8_t(i + 1 >= CREDITS_TEXTURES ? i + 1 - CREDITS_TEXTURES : i + 1);
}

void CGameCredits::Init(COverlayManager* manager)
{
    // Without a package handler the pointer stays null, which the loading state in `Update` treats
    // like a failed package and ends the roll.
    m_pCreditsPackage = fePackageHandler
                            ? fePackageHandler->SetPackagePriority(CREDITS_PACKAGE, FPACKAGEPRIORITY_TOP, Game(), 0)
                            : nullptr;
    if (CMusicManager* music = Music())
        music->LoadMusicPackage(CREDITS_MUSIC_PACKAGE);
    m_creditsState = CREDITS_LOADING;
    m_requestedMode = m_currentMode = CREDITSMODE_PAGED;
    // The set and its contents are built once and kept for later runs; a second `Init` only renews
    // the package, the music and the state.
    if (!m_overlaysAdded) {
        m_pCreditsOverlaySet = new ("File", 0, BALLOC_GAME) COverlaySet(0.0f, nullptr, CREDITS_SET_FLAGS);
        for (CStringOverlay* overlay : m_pStringOverlays) {
            m_pCreditsOverlaySet->AddOverlay(overlay, 1);
            overlay->m_flags = CREDITS_SHOWN;
        }
        for (CTextureOverlay* overlay : m_pTextureOverlays) {
            m_pCreditsOverlaySet->AddOverlay(overlay, 1);
            overlay->m_flags = OVERLAYFLAG_HIDDEN;
        }
    }
    // A layer made again since the last run gets the set again.
    if (manager && !m_pManager) {
        manager->AddOverlaySet(m_pCreditsOverlaySet, 1);
        m_pManager = manager;
    }
    m_endRequested = 0;
    m_overlaysAdded = 1;
    m_textureSizeX = m_textureSizeY = -1;
}

void CGameCredits::Start()
{
    // A call before the package has loaded, or while a roll is already running, does nothing. The
    // caller may therefore have to ask again.
    if (m_creditsState != CREDITS_READY)
        return;
    // The pointers are about to be overwritten, so whatever an earlier run still holds is given
    // back first.
    ReleaseResources();
    m_pStringTable = RegisterGameClient(
        new ("File", 0, BALLOC_GAME) CFStringTableResource(bkStringLwrCRC(CREDITS_PACKAGE_LOWER, 0), CREDITS_TABLE),
        Game());
    m_creditsState = CREDITS_ROLLING;
    m_creditsTime = 0.0f;
    m_currentLine = 0;
    // Needs the string table registered just above, and replaces the zero in `m_currentLine` with
    // the first line after the header.
    ProcessCreditsHeader();
    m_pCreditsOverlaySet->m_flags = CREDITS_SET_FLAGS;
    // Every overlay starts from the waiting place. `CreateTexture` relies on this for scrolling
    // pictures, as it gives them a destination but no starting position.
    for (CStringOverlay* overlay : m_pStringOverlays) {
        overlay->m_flags = CREDITS_SHOWN;
        PlaceAt(overlay, 0.0f, CREDITS_WAITING_Y);
    }
    for (CTextureOverlay* overlay : m_pTextureOverlays) {
        overlay->m_flags = CREDITS_SHOWN;
        PlaceAt(overlay, 0.0f, CREDITS_WAITING_Y);
    }
    m_oldestStringOverlay = m_nextStringOverlay = m_stringsInFlight = 0;
    m_nextTextureOverlay = m_oldestTextureOverlay = m_texturesInFlight = 0;
    m_endRequested = 0;
    m_pendingTexture = m_textureSizeX = m_textureSizeY = -1;
    // The clock starts at 0, so the first batch is processed half a second into the roll.
    m_nextEventTime = CREDITS_FIRST_LINES;
    if (CMusicManager* music = Music())
        music->PlayStream(bkStringCRC(CREDITS_MUSIC, 0), EFStreamPlayMode(1), 2, 1.0f, 1.0f);
}

const char* CGameCredits::LineCommands(int line) const
{
    const _TBStringTable* table = m_pStringTable ? m_pStringTable->fTable : nullptr;
    // The negative test must come before the unsigned cast, which would turn -1 into a huge index.
    if (!table || line < 0 || uint32_t(line) >= table->stringCount)
        return nullptr;
    const char* side = table->strings[line].sideText;
    // Empty and null mean different things to `ProcessStrings`: an empty text is a plain line to
    // show, null is the end of the table and stops the roll.
    return side ? side : "";
}

void CGameCredits::ProcessCreditsHeader()
{
    const _TBStringTable* table = m_pStringTable ? m_pStringTable->fTable : nullptr;
    const int lines = table ? int(table->stringCount) : 0;
    // The header line, then the count line.
    int line = 1;
    // Stays 0 when the line has no opening parenthesis, so the credits then follow directly.
    int count = 0;
    if (line < lines) {
        char text[CREDITS_ARGUMENT_SIZE];
        Narrow(text, table->strings[line].text, sizeof text);
        if (const char* open = std::strchr(text, '('))
            count = IntegerOf(open + 1);
        ++line;
    }
    // At most six are registered; the lines are passed over by the count all the same.
    count = std::max(count, 0);
    m_textureCount = std::min(count, CREDITS_TEXTURES);
    const unsigned int package = bkStringLwrCRC(CREDITS_PACKAGE_LOWER, 0);
    for (int i = 0; i < count && line < lines; ++i, ++line) {
        if (i >= CREDITS_TEXTURES)
            continue;
        char name[CREDITS_ARGUMENT_SIZE * 2];
        Narrow(name, table->strings[line].text, sizeof name);
        m_pTextureResources[i] =
            RegisterGameClient(new ("File", 0, BALLOC_GAME) CFTextureResource(package, name), Game());
    }
    // A table that ends inside its header leaves the current line at the end, never beyond it.
    m_currentLine = std::min(line, lines);
}

int CGameCredits::ProcessCommands(const char* commands)
{
    // Offset, colour and visibility go back to their defaults for each line, so a command affects
    // only the line that carries it. The mode, the picture size and the pending picture are not
    // reset here.
    m_lineOffsetX = 0.0f;
    m_lineColour[0] = m_lineColour[1] = m_lineColour[2] = m_lineColour[3] = 1.0f;
    m_showLine = 1;
    // The line is counted as shown in advance; `noText` takes it back when a command turns out to
    // carry no text.
    if (m_currentMode == CREDITSMODE_PAGED)
        ++m_pageLineCount;
    // A line without commands ends the batch and leaves `m_nextEventTime` as it was. That time has
    // already passed, so the next batch follows on the next frame.
    if (!commands || !*commands)
        return 0;
    int pause = 0;
    auto noText = [this] {
        m_showLine = 0;
        // In scrolling mode the count is never raised, and the test keeps it from going below
        // zero.
        if (m_pageLineCount > 0)
            --m_pageLineCount;
    };
    const char* p = commands;
    char argument[CREDITS_ARGUMENT_SIZE];
    while (*p) {
        const char letter = char(std::tolower(static_cast<unsigned char>(*p++)));
        char second = 0;
        // Only s and t may have a second letter. "t(3)" leaves `second` at 0 and picks a picture,
        // while "ts(64)" sets a size.
        if ((letter == 's' || letter == 't') && *p && *p != '(')
            second = char(std::tolower(static_cast<unsigned char>(*p++)));
        // Malformed text ends the parsing, but the commands read before it keep their effect and
        // the pause below is still applied.
        if (*p != '(')
            break;
        p = ReadArgument(p + 1, argument);
        if (!p)
            break;
        switch (letter) {
        case 'g':
            pause = IntegerOf(argument);
            break;
        case 'o':
            if (std::sscanf(argument, "%f", &m_lineOffsetX) != 1)
                m_lineOffsetX = 0.0f;
            break;
        case 'c': {
            // Components missing from the argument stay 0, alpha included, so "c(1,1,1)" gives a
            // fully transparent line.
            float colour[4] = {};
            std::sscanf(argument, "%f,%f,%f,%f", &colour[0], &colour[1], &colour[2], &colour[3]);
            std::memcpy(m_lineColour, colour, sizeof colour);
            break;
        }
        // Only the request is recorded. `Update` makes the switch between batches, so the rest of
        // this batch keeps the current mode.
        case 's':
            if (second == 'c')
                m_requestedMode = CREDITSMODE_SCROLLING;
            else if (second == 't')
                m_requestedMode = CREDITSMODE_PAGED;
            noText();
            break;
        case 't':
            if (second == 's')
                m_textureSizeX = m_textureSizeY = IntegerOf(argument);
            else
                m_pendingTexture = IntegerOf(argument);
            noText();
            break;
        case 'e':
            m_endRequested = 1;
            noText();
            break;
        default:   // an unknown letter: its argument is passed over
            break;
        }
    }
    // At clock 10.0, "g(4)" sets the next event to 12.0 and ends the batch. Without a pause the
    // event time is simply now, and the batch goes on to the next line.
    m_nextEventTime = m_creditsTime + float(pause) * CREDITS_PAUSE_UNIT;
    return pause == 0 ? 1 : 0;
}

void CGameCredits::ProcessStrings()
{
    const _TBStringTable* table = m_pStringTable ? m_pStringTable->fTable : nullptr;
    // With all 30 text overlays in use nothing is consumed; the event time stays in the past, so
    // `Update` tries again each frame until one is free.
    if (!LineCommands(m_currentLine) || m_stringsInFlight > CREDITS_STRINGS - 1)
        return;
    m_pageLineCount = 0;
    int goesOn = 1;
    while (goesOn) {
        const char* commands = LineCommands(m_currentLine);
        if (!commands) {
            // The table ended without its end command: the roll ends as that would.
            Stop(0);
            break;
        }
        // The commands come before the text is shown because they decide its colour, its offset
        // and whether it is shown at all.
        goesOn = ProcessCommands(commands);
        if (m_showLine) {
            CStringOverlay* overlay = m_pStringOverlays[m_nextStringOverlay];
            overlay->SetString(table->strings[m_currentLine].text);
            overlay->m_flags = CREDITS_SHOWN;
            overlay->AlterTo(OVERLAYINFO_COLOUR, m_lineColour[0], m_lineColour[1], m_lineColour[2], m_lineColour[3],
                             0.0f, 0.0f, 0, 0);
            if (m_currentMode == CREDITSMODE_SCROLLING) {
                // Sets the line's own x at the start as well as the end, so the rise changes only
                // y.
                PlaceAt(overlay, m_lineOffsetX, CREDITS_WAITING_Y);
                overlay->AlterTo(OVERLAYINFO_POSITION, m_lineOffsetX, CREDITS_TOP_Y, 0.0f, 0.0f, CREDITS_RISE_60THS,
                                 0.0f, 0, 0);
            }
            ++m_stringsInFlight;
            m_nextStringOverlay = IncrementListIndex(m_nextStringOverlay);
        }
        if (m_pendingTexture >= 0) {
            // The limit keeps a large number from wrapping in the narrow type: 256 would become 0
            // and show the first picture, whereas 127 is beyond the picture count and is refused.
            CreateTexture(int8_t(std::min(m_pendingTexture, 127)));
            // The size is cleared only once a picture has been taken up, so a "ts" on one line
            // still applies to a "t" on a later one.
            m_pendingTexture = m_textureSizeX = m_textureSizeY = -1;
            m_nextTextureOverlay = IncrementTextureIndex(m_nextTextureOverlay);
        }
        ++m_currentLine;
        // `Stop` gives back the string table that `table` points into, so the loop must be left
        // straight after it.
        if (m_endRequested) {
            m_endRequested = 0;
            Stop(0);
            break;
        }
        // Every text overlay in flight: the batch waits for one to come back.
        if (m_stringsInFlight > CREDITS_STRINGS - 1)
            break;
    }
    if (m_currentMode != CREDITSMODE_PAGED)
        return;
    // The first overlay's height serves as the line height for the page. Five lines of height 20
    // start at y 40 and step down through 20, 0 and -20 to -40.
    const float h = 2.0f * m_pStringOverlays[0]->m_halfHeight;
    float y = float(m_pageLineCount / 2) * h;
    // In paged mode the oldest slot is the first of this batch, because the previous batch was
    // cleared before this one began.
    for (int i = 0, index = m_oldestStringOverlay; i < m_pageLineCount && i < m_stringsInFlight;
         ++i, index = IncrementListIndex(int8_t(index))) {
        PlaceAt(m_pStringOverlays[index], m_lineOffsetX, y);
        y -= h;
    }
}

void CGameCredits::CreateTexture(int8_t index)
{
    // A refused picture leaves its overlay in the waiting place, though the caller still moves on
    // to the next slot; `ResetFinished` later steps over it.
    if (index >= m_textureCount || m_texturesInFlight > CREDITS_TEXTURES - 1)
        return;
    CFTextureResource* texture = m_pTextureResources[index];
    CTextureOverlay* overlay = m_pTextureOverlays[m_nextTextureOverlay];
    if (texture)
        texture->SetFrame(0);
    overlay->m_pTexture = texture;
    overlay->SetSize(0.0f, 0.0f);
    if (m_currentMode == CREDITSMODE_PAGED) {
        PlaceAt(overlay, 0.0f, 0.0f);
        overlay->m_flags = CREDITS_SHOWN;
        overlay->SetInfo(OVERLAYINFO_SCALE, 1.0f, 1.0f, 0.0f, 0.0f);
    } else {
        overlay->AlterTo(OVERLAYINFO_POSITION, 0.0f, CREDITS_TOP_Y, 0.0f, 0.0f, CREDITS_RISE_60THS, 0.0f, 0, 0);
        overlay->m_flags = CREDITS_SHOWN;
        // The scale is the requested size over the texture's own, per axis: "ts(128)" on a 256 by
        // 64 texture gives 0.5 and 2. The size tests prevent a division by zero. Paged pictures
        // keep scale 1 whatever was requested.
        if (m_textureSizeY != -1 && texture && texture->fWidth > 0 && texture->fHeight > 0)
            overlay->SetInfo(OVERLAYINFO_SCALE, float(m_textureSizeX) / float(texture->fWidth),
                             float(m_textureSizeY) / float(texture->fHeight), 0.0f, 0.0f);
    }
    ++m_texturesInFlight;
}

void CGameCredits::ResetFinishedStrings()
{
    ResetFinished(m_pStringOverlays, CREDITS_STRINGS, m_oldestStringOverlay, m_nextStringOverlay, m_stringsInFlight,
                  m_currentMode, m_creditsTime >= m_nextEventTime);
}

void CGameCredits::ResetFinishedTextures()
{
    ResetFinished(m_pTextureOverlays, CREDITS_TEXTURES, m_oldestTextureOverlay, m_nextTextureOverlay,
                  m_texturesInFlight, m_currentMode, m_creditsTime >= m_nextEventTime);
}

void CGameCredits::Update()
{
    switch (m_creditsState) {
    case CREDITS_LOADING:
        // A package still on its way matches neither test, so the roll just waits here.
        if (m_pCreditsPackage && m_pCreditsPackage->fState == FPACKAGESTATE_LOADED)
            m_creditsState = CREDITS_READY;
        else if (!m_pCreditsPackage || (m_pCreditsPackage->fFlags & FPACKAGE_FAILED))
            Stop(1);   // no credits on the disc: the roll ends as "Cross" ends it
        break;
    case CREDITS_ROLLING: {
        bool cross = false;
        FrontEndChannelValue(CControllers::ms_pControllers, CONTROLLERCHANNEL_BUTTONBOTTOM, &cross);
        if (cross) {
            Stop(1);
            return;
        }
        m_creditsTime += CFSystem::deltaTSeconds;
        // Finished overlays are put away before new lines are processed, so their slots can be
        // used again in the same frame.
        ResetFinishedStrings();
        ResetFinishedTextures();
        if (m_creditsTime < m_nextEventTime)
            break;
        // A mode change takes a frame of its own, with no lines processed. Leaving paged mode can
        // happen at once, since the due batch has just been put away; leaving scrolling mode waits
        // until the last text overlay has risen out.
        if (m_requestedMode == m_currentMode)
            ProcessStrings();
        else if (m_currentMode == CREDITSMODE_PAGED || m_stringsInFlight == 0)
            m_currentMode = m_requestedMode;
        break;
    }
    case CREDITS_RELEASING:
        // The music fade starts only when the package has really gone idle, not when its release
        // was requested.
        if (!m_pCreditsPackage || m_pCreditsPackage->fState == FPACKAGESTATE_IDLE) {
            m_fadeTimer = CREDITS_MUSIC_FADE;
            m_creditsState = CREDITS_FADING;
        }
        break;
    case CREDITS_FADING:
        m_fadeTimer -= CFSystem::deltaTSeconds;
        // The volume runs from 255 down with the timer: 1.5 seconds left gives 127. The last step
        // takes the timer below zero, hence the lower limit of 0.
        if (CMusicManager* music = Music())
            music->SetStreamVolume(music->m_groupCRC[MUSICGROUP_MUSIC],
                                   std::max(0, int(m_fadeTimer / CREDITS_MUSIC_FADE * 255.0f)));
        // The music package goes only after the volume has reached 0, and the idle state keeps
        // `QuitGame` from being called again on the next frame.
        if (m_fadeTimer < 0.0f) {
            if (CMusicManager* music = Music())
                music->UnloadMusicPackage(CREDITS_MUSIC_PACKAGE);
            if (CMode_Game* game = Game())
                game->QuitGame();
            m_creditsState = CREDITS_IDLE;
        }
        break;
    default:
        break;
    }
}

void CGameCredits::ReleaseResources()
{
    // The overlays let go of the textures before these are released, so none is left pointing at a
    // released picture.
    for (CTextureOverlay* overlay : m_pTextureOverlays)
        overlay->m_pTexture = nullptr;
    for (CFTextureResource*& texture : m_pTextureResources)
        ReleaseGameClient(texture);
    ReleaseGameClient(m_pStringTable);
    // With the count at 0, `CreateTexture` refuses every index until a new header has been read.
    m_textureCount = 0;
}

void CGameCredits::Stop(int fade)
{
    CMode_Game* game = Game();
    if (fade == 1 && game)
        game->FadeDown(CREDITS_STOP_FADE, 0, 0, 0);
    // Every ending passes through here, whether by command, button, end of table or failed
    // package; `Update` then carries on from the releasing state through the fade to `QuitGame`.
    m_creditsState = CREDITS_RELEASING;
    if (fePackageHandler)
        fePackageHandler->SetPackagePriority(CREDITS_PACKAGE_LOWER, FPACKAGEPRIORITY_NONE, game, 1);
    for (CStringOverlay* overlay : m_pStringOverlays)
        overlay->m_flags = OVERLAYFLAG_HIDDEN;
    for (CTextureOverlay* overlay : m_pTextureOverlays)
        overlay->m_flags = OVERLAYFLAG_HIDDEN;
    ReleaseResources();
    if (game) {
        game->m_gameFlags &= ~GAMEFLAG_PLAYCREDITS;
        game->m_pLoadingScreen->Start(0);
    }
}
