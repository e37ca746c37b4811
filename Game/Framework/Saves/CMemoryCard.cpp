/*
 * Drives the library's save menu for one card operation at a time and passes what it reports to
 * the load/save screen. Init takes the string table and textures and fills the two descriptions;
 * the operation starters refill them, look up the messages and start the menu on one of them, and
 * Update then polls it. The menu answers through the static callbacks, which get the card object
 * back from their context pointer and set the screen's texts, prompts and slots. They also mark
 * what was drawn in m_drawn, which RefreshButtons uses to hide prompts no longer drawn. The data
 * pointers must be set before an operation that needs them.
 */
#include "Framework/Saves/CMemoryCard.h"

#include <cstdio>
#include <cstring>

#include "Framework/Modes/CMode_Game.h"
#include "Framework/Modes/CMode_Overlays.h"
#include "Framework/Modes/GameResourceClients.h"
#include "Framework/Player/CControllers.h"
#include "Framework/Saves/CHighscore.h"
#include "FrontEnd/CComponent_LoadSave.h"
#include "bInput/bInput.h"
#include "bKernel/bString.h"
#include "bKernel/heap/bHeap.h"
#include "bKernel/bStringTable.h"
#include "feCore/CFResource.h"
#include "frRuntime/CFMode_World.h"

namespace {

constexpr const char* STRING_TABLE = "strings\\masterstrings.str";
constexpr const char* ICON_TEXTURE = "savegameicons\\gamecube\\gcicon.bmp";
constexpr const char* BANNER_TEXTURE = "savegameicons\\gamecube\\gcbanner.bmp";
constexpr const char* GAME_PREFIX = "ZRK5";
constexpr const char* OPTIONS_PREFIX = "OPTZRK5";
constexpr const char* END_GAME = "END_GAME";
// The order matters: the first four are the game-file wording and the next four the options
// wording of the same messages, paired by position. DisplayTextCallback relies on this, so a new
// message needs an entry in both halves.
constexpr const char* MESSAGE_KEYS[MEMORYCARD_MESSAGES] = {
    "MCARD_LOADNOSAVE",         "MCARD_SAVENEWYN",         "MCARD_SAVEOVERWRITEYN",     "MCARD_LOADCORRUPT",
    "MCARD_OPT_LOADNOSAVE",     "MCARD_OPT_SAVENEWYN",     "MCARD_OPT_SAVEOVERWRITEYN", "MCARD_OPT_LOADCORRUPT",
};
constexpr int OPTIONS_VARIANT = 4;   // a game-file message's options wording lies this many entries on

// The six lines' rectangles: status, then OK, cancel, retry, yes and no.
constexpr float LINE_RECTANGLES[MEMORYCARD_LINES][4] = {
    {100, 350, 440, 80}, {100, 300, 60, 40}, {480, 300, 60, 40},
    {290, 300, 60, 40},  {200, 300, 60, 40}, {380, 300, 60, 40},
};
constexpr uint8_t BUTTON_BITS[] = {MEMORYCARD_DRAWN_OK, MEMORYCARD_DRAWN_CANCEL, MEMORYCARD_DRAWN_RETRY,
                                   MEMORYCARD_DRAWN_YES, MEMORYCARD_DRAWN_NO};
constexpr uint16_t COMPANY_CODE = 0x0101;

// The pad's press of this frame on a channel.
bool Pressed(int channel)
{
    const CControllers* controllers = CControllers::ms_pControllers;
    // Without controllers, or with a channel the pad does not have, the button counts as not
    // pressed; the range is checked before the array is read.
    if (!controllers || channel >= controllers->m_controller.fChannelCount)
        return false;
    const _TBIInputChannel* ch = controllers->m_controller.fChannels[channel];
    return ch && ch->pressed;
}

// Appends ASCII text to a 16-bit string of `units` units.
void Append(char16_t* out, int units, const char* text)
{
    // Writing starts at the present terminator, so the buffer must already hold a terminated
    // string. Text that does not fit is cut, with the last unit kept for the terminator.
    int n = bkStringLength16(out);
    for (; *text && n < units - 1; text++)
        out[n++] = char16_t(uint8_t(*text));
    out[n] = 0;
}

void Copy16(char16_t* out, int units, const char16_t* text)
{
    // A null text gives an empty string, and a long one is cut to units - 1 characters.
    int n = 0;
    for (; text && text[n] && n < units - 1; n++)
        out[n] = text[n];
    out[n] = 0;
}

}   // namespace

CMemoryCard::CMemoryCard()
{
    for (int line = 0; line < MEMORYCARD_LINES; line++) {
        _TBFontFormatting& format = m_formats[line];
        format.x = LINE_RECTANGLES[line][0];
        format.y = LINE_RECTANGLES[line][1];
        format.width = LINE_RECTANGLES[line][2];
        format.height = LINE_RECTANGLES[line][3];
        format.horzAlign = 2;
        format.vertAlign = 2;
        format.wrap = 1;
        format.lineSpacing = 5.0f;
    }
}

CMemoryCard::~CMemoryCard() { ReleaseResources(); }

void CMemoryCard::ReleaseResources()
{
    ReleaseGameClient(m_pStringTable);
    ReleaseGameClient(m_pIcon);
    ReleaseGameClient(m_pBanner);
    // The descriptions pointed into them.
    for (_TBSaveMenuInfo* info : {&m_gameInfo, &m_optionsInfo}) {
        info->stringTable = nullptr;
        info->banner = nullptr;
        info->icon = nullptr;
        for (const char16_t*& line : info->commentLines)
            line = nullptr;
    }
    // The messages are entries of the string table just given back. DisplayTextCallback tests them
    // for null, and LookUpTexts finds them again. The data pointers and sizes stay, since they do
    // not come from the resources.
    for (_TBStringTableString*& message : m_messages)
        message = nullptr;
}

void CMemoryCard::ForgetWorld(CFMode_World* world)
{
    // Only the world last given to Init may release the resources: if a newer screen has already
    // taken them over, the older one's going must not pull them away.
    if (world != m_pWorld)
        return;
    ReleaseResources();
    m_pWorld = nullptr;
}

// Null when there is no world or when it is not a load/save screen, so each user tests the result
// before touching the screen.
CComponent_LoadSave* CMemoryCard::Screen() const { return dynamic_cast<CComponent_LoadSave*>(m_pWorld); }

const char16_t* CMemoryCard::Text(int index) const
{
    return m_pStringTable ? m_pStringTable->FindStringByIndex(index) : CFStringTableResource::badString;
}

void CMemoryCard::Init(CFMode_World* world)
{
    // A second push takes the resources again for the new world.
    ReleaseResources();
    m_pWorld = world;
    m_lastResult = 2;
    const unsigned int resident = bkStringCRC(CMode_Overlays::s_pResidentPackageName, 0);
    m_pStringTable = RegisterGameClient(new ("File", 0, BALLOC_GAME) CFStringTableResource(resident, STRING_TABLE),
                                        static_cast<CFMode*>(world));
    m_pIcon = RegisterGameClient(new ("File", 0, BALLOC_GAME) CFTextureResource(resident, ICON_TEXTURE),
                                 static_cast<CFMode*>(world));
    m_pBanner = RegisterGameClient(new ("File", 0, BALLOC_GAME) CFTextureResource(resident, BANNER_TEXTURE),
                                   static_cast<CFMode*>(world));
    FillDescription(m_gameInfo, GAME_PREFIX, m_gameTitle, "SAVE_GAME_TITLE", MEMORYCARD_STRING_GAMECOMMENT, 3);
    // This points at the member buffer, so a later SetLevelName changes the description's text
    // without another fill.
    m_gameInfo.description = m_levelName;
    InitGameOptions(world);
}

void CMemoryCard::InitGameOptions(CFMode_World*)
{
    FillDescription(m_optionsInfo, OPTIONS_PREFIX, m_optionsTitle, "SAVE_OPTIONS_TITLE",
                    MEMORYCARD_STRING_OPTIONSCOMMENT, 1);
    // 255 is none of the slots 0 to 2, so the next FileDisplayCallback passes its current slot to
    // the screen even if it is the slot shown last.
    m_lastCurrentFile = 255;
    m_drawn = 0;
}

void CMemoryCard::FillDescription(_TBSaveMenuInfo& info, const char* prefix, char* title, const char* titleKey,
                                  int firstComment, int comments)
{
    info.fileName = prefix;
    info.stringTable = m_pStringTable ? m_pStringTable->fTable : nullptr;
    // The title of the card's directory: 8-bit, at most 32 bytes.
    title[0] = '\0';
    if (m_pStringTable) {
        const char16_t* wide = m_pStringTable->FindString(titleKey, 0);
        int n = 0;
        // Only the low byte of each 16-bit unit is kept. The count stops at 32, which leaves
        // title[32] for the terminator.
        for (; wide && wide[n] && n < MEMORYCARD_TITLE_SIZE - 1; n++)
            title[n] = char(uint8_t(wide[n]));
        title[n] = '\0';
    }
    info.gameName = title;
    info.font = CMode_Overlays::m_pMainFont ? static_cast<_TBFont*>(CMode_Overlays::m_pMainFont->fResource) : nullptr;
    info.messageIDs = bDefaultSaveMessageIDs;
    // Unused comment lines must be null. The options file has one comment, entry 321; going on to
    // 322 and 323 would show the empty-slot and damaged-slot texts as comments.
    for (int i = 0; i < 3; i++)
        info.commentLines[i] = i < comments ? Text(firstComment + i) : nullptr;
    info.menuFormat = m_formats[0];
    info.okFormat = m_formats[1];
    info.cancelFormat = m_formats[2];
    info.retryFormat = m_formats[3];
    info.yesFormat = m_formats[4];
    info.noFormat = m_formats[5];
    info.fileDisplayCallback = FileDisplayCallback;
    // The callbacks cast this pointer straight back to CMemoryCard, so it must be the card object
    // itself, and the object must stay in place while the menu uses the description.
    info.fileDisplayContext = this;
    info.textDisplayCallback = DisplayTextCallback;
    info.textDisplayContext = this;
    info.statusChangeCallback = StatusChangeCallback;
    info.statusChangeContext = this;
    // A single ID of four characters, stored without a terminator.
    info.detectIDs = &m_detectID;
    info.detectResults = &m_detectResult;
    info.detectCount = 1;
    info.maker[0] = char(COMPANY_CODE >> 8);
    info.maker[1] = char(COMPANY_CODE & 0xff);
    info.banner = m_pBanner ? m_pBanner->fTexture : nullptr;
    info.icon = m_pIcon ? m_pIcon->fTexture : nullptr;
}

void CMemoryCard::LookUpTexts()
{
    // The resources may have finished loading since Init: the descriptions take them now.
    FillDescription(m_gameInfo, GAME_PREFIX, m_gameTitle, "SAVE_GAME_TITLE", MEMORYCARD_STRING_GAMECOMMENT, 3);
    FillDescription(m_optionsInfo, OPTIONS_PREFIX, m_optionsTitle, "SAVE_OPTIONS_TITLE",
                    MEMORYCARD_STRING_OPTIONSCOMMENT, 1);
    for (int i = 0; i < MEMORYCARD_MESSAGES; i++)
        m_messages[i] = m_pStringTable ? m_pStringTable->FindStringTableEntry(MESSAGE_KEYS[i], 0) : nullptr;
}

void CMemoryCard::Start(int mode, bool options, int flags, int statusEntry)
{
    m_lastCurrentFile = 255;
    SuspendMusic();
    LookUpTexts();
    // Set before the menu starts, because DisplayTextCallback picks the wording by it.
    m_usingOptions = options;
    biSaveMenuStart(mode, options ? &m_optionsInfo : &m_gameInfo, unsigned(flags));
    if (CComponent_LoadSave* screen = Screen(); screen && statusEntry >= 0)
        screen->SetStatusString(Text(statusEntry));
    m_mode = mode;
}

void CMemoryCard::LoadGame(int flags) { Start(MODE_LOAD, false, flags, MEMORYCARD_STRING_LOADGAME); }

void CMemoryCard::SaveGame(int flags) { Start(MODE_SAVE, false, flags, MEMORYCARD_STRING_SAVEGAME); }

void CMemoryCard::LoadGameOptions(int flags) { Start(MODE_LOAD, true, flags, MEMORYCARD_STRING_LOADOPTIONS); }

void CMemoryCard::SaveGameOptions(int flags)
{
    // The high scores of this moment go into the block before it is written.
    const CMode_Game* game = CMode_Game::Get();
    // If the game, its high scores or the block is absent, or the block ends before the scores
    // would, the copy is skipped and the save still starts with the block as it is.
    if (game && game->m_pHighscore && m_optionsInfo.data &&
        m_optionsInfo.dataSize >= GAMEOPTION_HIGHSCORES + HIGHSCORE_SAVED_SIZE)
        std::memcpy(static_cast<uint8_t*>(m_optionsInfo.data) + GAMEOPTION_HIGHSCORES, game->m_pHighscore->m_bytes.bytes,
                    HIGHSCORE_SAVED_SIZE);
    Start(MODE_SAVE, true, flags, MEMORYCARD_STRING_SAVEOPTIONS);
}

void CMemoryCard::Bootcheck(int flags)
{
    LookUpTexts();
    m_lastCurrentFile = 255;
    // Although the options description is used, the flag stays false, so the messages keep their
    // game-file wording during the boot check.
    m_usingOptions = false;
    biSaveMenuStart(MODE_BOOTCHECK, &m_optionsInfo, unsigned(flags));
    m_mode = MODE_BOOTCHECK;
}

// Does not go through Start, so no opening status text is set; the line changes when the menu
// draws its own text.
void CMemoryCard::Delete(int flags)
{
    LookUpTexts();
    m_lastCurrentFile = 255;
    m_usingOptions = false;
    biSaveMenuStart(MODE_DELETE, &m_gameInfo, unsigned(flags));
    m_mode = MODE_DELETE;
}

int CMemoryCard::Update(bool confirm, bool cancel)
{
    // The slots are hidden before each poll and FileDisplayCallback shows them again, so they stay
    // up only while the menu keeps reporting files.
    if (CComponent_LoadSave* screen = Screen())
        screen->DisplayFiles(false);
    // The three pad buttons come first; despite their names, the two parameters are the menu's
    // next and previous inputs.
    m_lastResult = biSaveMenuPoll(Pressed(CONTROLLERCHANNEL_BUTTONBOTTOM), Pressed(CONTROLLERCHANNEL_BUTTONRIGHT),
                                  Pressed(CONTROLLERCHANNEL_BUTTONTOP), confirm, cancel);
    RefreshButtons();
    return m_lastResult;
}

void CMemoryCard::RefreshButtons()
{
    // Every second poll: a button keeps showing only while the menu keeps drawing it.
    if (m_updates++ % 2 == 0)
        return;
    CComponent_LoadSave* screen = Screen();
    for (int button = 0; button < 5; button++) {
        const bool drawn = m_drawn & BUTTON_BITS[button];
        // Cleared once read, so the menu must draw the button again before the next refresh. The
        // status bit is not in the table and is left set.
        m_drawn &= uint8_t(~BUTTON_BITS[button]);
        if (screen)
            screen->SetPromptVisible(button + 1, drawn);
    }
}

void CMemoryCard::SetData(void* data, unsigned int size)
{
    // The pointer is kept, not the bytes, so the buffer must outlive the operations that use it.
    m_gameInfo.data = data;
    m_gameInfo.dataSize = int32_t(size);
}

void CMemoryCard::SetOptionSaveData(void* data, unsigned int size)
{
    // Also kept by pointer, and the block must be writable: SaveGameOptions copies the high scores
    // into it.
    m_optionsInfo.data = data;
    m_optionsInfo.dataSize = int32_t(size);
}

void CMemoryCard::SetLevelName(const char* name, float)
{
    const CMode_Game* game = CMode_Game::Get();
    if (game && (game->m_gameFlags & GAMEFLAG_FINALLEVELENDED) && m_pStringTable) {
        Copy16(m_levelName, BGAMESAVE_DESCRIPTION_UNITS, m_pStringTable->FindString(END_GAME, 0));
        return;
    }
    char text[BGAMESAVE_DESCRIPTION_UNITS];
    // At least five characters, padded on the left, and at most 26: "Ab" becomes three spaces and
    // "Ab", and a null name becomes five spaces.
    std::snprintf(text, sizeof text, "%5.26s", name ? name : "");
    // Emptied first because Append goes on from the existing terminator; otherwise the new name
    // would follow the old one.
    m_levelName[0] = 0;
    Append(m_levelName, BGAMESAVE_DESCRIPTION_UNITS, text);
}

int CMemoryCard::DisplayTextCallback(int line, _TBStringTableString* text, const _TBFontFormatting*, int, int,
                                     void* context)
{
    auto* card = static_cast<CMemoryCard*>(context);
    CComponent_LoadSave* screen = card->Screen();
    if (!text)
        return 0;
    if (line == 0) {
        // Matches by key CRC and swaps in the partner four entries on: MCARD_LOADCORRUPT, entry 3,
        // becomes entry 7, MCARD_OPT_LOADCORRUPT. If either entry was not found, the menu's own
        // text stays.
        if (card->m_usingOptions)
            for (int i = 0; i < OPTIONS_VARIANT; i++)
                if (card->m_messages[i] && card->m_messages[i + OPTIONS_VARIANT] &&
                    text->keyCrc == card->m_messages[i]->keyCrc)
                    text = card->m_messages[i + OPTIONS_VARIANT];
        if (screen) {
            screen->SetStatusString(text->text);
            screen->SetStatusStringVisible(true);
        }
        card->m_drawn |= MEMORYCARD_DRAWN_STATUS;
        return 0;
    }
    // Keeps the index into BUTTON_BITS within 0 to 4.
    if (line < 1 || line > 5)
        return 0;
    if (screen) {
        screen->SetPromptString(line, text->keyCrc);
        screen->SetPromptVisible(line, true);
    }
    card->m_drawn |= BUTTON_BITS[line - 1];
    return 0;
}

int CMemoryCard::FileDisplayCallback(EBSaveMenuDisplayReason, _TBSaveMenuFileStatus* files, int current,
                                     void* context)
{
    auto* card = static_cast<CMemoryCard*>(context);
    CComponent_LoadSave* screen = card->Screen();
    if (!screen || !files)
        return 0;
    // The status line gives way to the slots; the next status text from the menu makes it visible
    // again.
    screen->SetStatusStringVisible(false);
    for (int slot = 0; slot < 3; slot++) {
        const _TBSaveMenuFileStatus& file = files[slot];
        char16_t name[BGAMESAVE_NAME_UNITS];
        if (file.state == 1) {
            // A readable file is named by its slot's comment and its save time: slot 1 takes entry
            // 319, then month, day and year, with hours and minutes padded to two digits.
            Copy16(name, BGAMESAVE_NAME_UNITS, card->Text(MEMORYCARD_STRING_GAMECOMMENT + slot));
            const _TBGameSaveTime& t = file.entry.time;
            char stamp[40];
            std::snprintf(stamp, sizeof stamp, " - %d/%d/%d, %02d:%02d", t.month, t.day, t.year, t.hours, t.minutes);
            Append(name, BGAMESAVE_NAME_UNITS, stamp);
            screen->SetSaveString(uint8_t(slot), name, file.entry.description, 1);
        } else if (file.state == 2) {
            // A damaged file gets no description, but passes 1 as the last argument like a
            // readable one; an empty slot passes 0.
            screen->SetSaveString(uint8_t(slot), card->Text(MEMORYCARD_STRING_DAMAGEDSLOT), nullptr, 1);
        } else {
            screen->SetSaveString(uint8_t(slot), card->Text(MEMORYCARD_STRING_EMPTYSLOT), file.entry.description, 0);
        }
    }
    // The screen is told of the current slot only when it changes, not at each display.
    if (current != card->m_lastCurrentFile) {
        card->m_lastCurrentFile = uint8_t(current);
        screen->SetCurrentFile(uint8_t(current));
    }
    screen->DisplayFiles(true);
    return 0;
}

bool CMemoryCard::StatusChangeCallback(int statusClass, void* context)
{
    static_cast<CMemoryCard*>(context)->m_cardStatus = uint8_t(statusClass);
    return false;
}
