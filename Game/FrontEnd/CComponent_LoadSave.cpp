/*
 * Runs one memory-card operation at a time behind a front-end screen. Pushed fetches the card
 * object, Start binds the widgets and clears the last run, and one of the six start methods then
 * sets the card going through Begin. From there Update polls the card each frame until it reports
 * an end, applies the outcome to the root game mode and calls Close. In between, the setters put
 * texts, prompts and slots on screen through the bound widget pointers, and skip a widget whose
 * pointer is null. An operation has to begin after Start, because Start sets m_operation back to
 * LOADSAVE_NONE and Update polls nothing in that state.
 */
#include "FrontEnd/CComponent_LoadSave.h"

#include <cstring>

#include "Framework/Modes/CMode_Game.h"
#include "Framework/Modes/CMode_Overlays.h"
#include "Framework/Saves/CHighscore.h"
#include "Framework/Saves/CLoadSave.h"
#include "Framework/Saves/CMemoryCard.h"
#include "FrontEnd/CFrontEnd_Manager.h"
#include "FrontEnd/CMenu.h"
#include "FrontEnd/CMultiStringOverlay.h"
#include "FrontEnd/CPanel.h"
#include "FrontEnd/FrontEndWidgets.h"
#include "bInput/bInput.h"
#include "feCore/CFModeStack.h"
#include "feCore/CFResource.h"
#include "frRuntime/CFWorldNodeStringOverlay.h"

namespace {

constexpr int PANEL_CARD = 24;
constexpr int PANEL_DESCRIPTIONS = 42;
constexpr int PANEL_BACKGROUND = 37;
constexpr unsigned int WIDGET_FILEMENU = 135;
constexpr unsigned int WIDGET_STATUS = 143;
// The prompts' widgets by the save menu's line: OK, cancel, retry, yes, no.
constexpr unsigned int PROMPT_WIDGETS[6] = {0, 144, 145, 291, 292, 293};
constexpr const char* DESCRIPTION_NODES[LOADSAVE_SLOTS] = {"LoadSave_LevelDesc1", "LoadSave_LevelDesc2",
                                                           "LoadSave_LevelDesc3"};
constexpr const char* TITLE_NODE = "LoadSave_Title";
constexpr int PADLAYOUT_SCREEN = 15;
constexpr int MUSEUM_LEVEL = 43;
constexpr uint32_t SCREEN_OPAQUE_CLEARED = 0x50000000;
constexpr uint32_t SCREEN_OPAQUE_SET = 0x80000000;
constexpr uint32_t SCREEN_POLLED = 0x50000000;
// One of the two bits in SCREEN_POLLED (0x50000000 = 0x40000000 + 0x10000000); Update tests it
// before it updates the panels.
constexpr uint32_t SCREEN_POLL_PANELS = 0x40000000;
constexpr uint32_t PADLAYOUT_OPAQUE = 0xffffffc4;
constexpr uint32_t NODEFLAG_PANEL_ENABLED = 1u << 22;
constexpr uint8_t USED_COLOUR[4] = {0, 204, 255, 127};
constexpr uint8_t EMPTY_COLOUR[4] = {127, 127, 127, 0};

// Null when there is no root game mode, so callers test the result before using it.
CFrontEnd_Manager* LoadSaveManager()
{
    CMode_Game* game = CMode_Game::Get();
    return game ? game->m_pFrontEndManager : nullptr;
}

// Whether the channel went from its positive (or negative) side back to rest this frame.
bool ReleasedFrom(uint8_t state, bool negative)
{
    // The masked bit is turned into a bool first, since its raw value need not be 1 and would then
    // never equal true. With both bits set, the call with negative = true returns true and the one
    // with false returns false, so one state never counts as both directions.
    return (state & FRONTENDCHANNEL_RELEASED) && bool(state & FRONTENDCHANNEL_NEGATIVE) == negative;
}

void ShowText(CFWorldNode* text, bool visible)
{
    // dynamic_cast of a null pointer gives null, so a missing text falls through both branches and
    // nothing happens.
    if (auto* multi = dynamic_cast<CMultiStringOverlay*>(text))
        multi->SetVisible(visible);
    else if (text)
        FrontEndSetShownAndEnabled(text, visible);
}

}   // namespace

CComponent_LoadSave::CComponent_LoadSave(CFWorldNode* rootNode) : CFrontEnd_Component("LoadSave", rootNode, 2000) {}

CComponent_LoadSave::~CComponent_LoadSave()
{
    // The card's resources belong to this mode; the card may already be gone.
    if (CMode_Game* game = CMode_Game::Get(); game && game->m_pMemoryCard)
        game->m_pMemoryCard->ForgetWorld(this);
    if (CFrontEnd_Manager* manager = LoadSaveManager())
        manager->RemoveComponent(FRONTEND_LOADSAVE);
}

void CComponent_LoadSave::Pushed(void* parameter)
{
    // Set before the base class runs, so that its Pushed already finds this screen's id in place.
    m_componentId = FRONTEND_LOADSAVE;
    CFrontEnd_Component::Pushed(parameter);
    CMode_Game* game = CMode_Game::Get();
    // Kept for the life of the screen and null without a root game mode; later uses test it. The
    // widgets are not bound yet at this point.
    m_pMemoryCard = game ? game->m_pMemoryCard : nullptr;
    for (int panel : {PANEL_CARD, PANEL_BACKGROUND, PANEL_DESCRIPTIONS})
        EnablePanel(panel, false);
    if (m_pMemoryCard)
        m_pMemoryCard->Init(this);
}

// Names the world mode's Render directly, so an override in CFrontEnd_Component, if there is one,
// is passed over.
void CComponent_LoadSave::Render() { CFMode_World::Render(); }

// A missing panel, a missing widget or one of another type each end as a null pointer, never as an
// error. Start rebinds on every run; ForceBackground binds too when it has no title yet.
void CComponent_LoadSave::BindWidgets()
{
    m_pCardPanel = GetPanel(PANEL_CARD);
    m_pDescriptionPanel = GetPanel(PANEL_DESCRIPTIONS);
    m_pBackgroundPanel = GetPanel(PANEL_BACKGROUND);
    m_pFileMenu = m_pCardPanel ? dynamic_cast<CMenu*>(m_pCardPanel->GetWidget(WIDGET_FILEMENU)) : nullptr;
    m_pStatusText = m_pCardPanel ? dynamic_cast<CMultiStringOverlay*>(m_pCardPanel->GetWidget(WIDGET_STATUS)) : nullptr;
    for (int prompt = LOADSAVE_PROMPT_OK; prompt <= LOADSAVE_PROMPT_NO; prompt++)
        m_pPrompts[prompt] = m_pCardPanel ? dynamic_cast<CMultiStringOverlay*>(
                                                m_pCardPanel->GetWidget(PROMPT_WIDGETS[prompt]))
                                          : nullptr;
    for (int slot = 0; slot < LOADSAVE_SLOTS; slot++)
        m_pDescriptions[slot] = m_pDescriptionPanel ? dynamic_cast<CFWorldNodeStringOverlay*>(
                                                          m_pDescriptionPanel->GetNodeByName(DESCRIPTION_NODES[slot]))
                                                    : nullptr;
    m_pTitle = m_pBackgroundPanel ? dynamic_cast<CFWorldNodeStringOverlay*>(m_pBackgroundPanel->GetNodeByName(TITLE_NODE))
                                  : nullptr;
}

void CComponent_LoadSave::Start()
{
    CMode_Game* game = CMode_Game::Get();
    CFrontEnd_Manager* manager = LoadSaveManager();
    EnablePanel(PANEL_CARD, true);
    const bool playing = game && (game->m_gameFlags & GAMEFLAG_INGAMEMENUS);
    const bool completed = game && (game->m_gameFlags & GAMEFLAG_COMPLETED);
    // During play the background appears only if the confirm screen is the parent. With the
    // completed flag alone it always appears. With neither flag it stays off here, and that is the
    // one case in which the file menu is shown below.
    if (playing || completed) {
        const bool underConfirm = manager && manager->GetComponentParent(FRONTEND_LOADSAVE) == FRONTEND_CONFIRM;
        if (underConfirm || !playing)
            EnablePanel(PANEL_BACKGROUND, true);
    }
    // Has to precede the menu, prompt, file and status steps below: they work through these
    // pointers and would leave the texts untouched while the pointers are null.
    BindWidgets();
    if (m_pFileMenu)
        m_pFileMenu->SetVisible(!playing && !completed);
    if (feModeStack)
        feModeStack->MoveMode(FMODEMOVE_TOP, this, nullptr);
    SetOpaqueFlags(SCREEN_OPAQUE_SET, SCREEN_OPAQUE_CLEARED | SCREEN_OPAQUE_SET);
    SetPollFlags(SCREEN_POLLED, SCREEN_POLLED);
    CFModeStack::ForceUpdateFlags();
    for (int prompt = LOADSAVE_PROMPT_OK; prompt <= LOADSAVE_PROMPT_NO; prompt++)
        SetPromptVisible(prompt, false);
    DisplayFiles(false);
    // The cast chooses the string-id overload; a plain 0 would be ambiguous, as it also converts
    // to a null text pointer.
    SetStatusString(uint32_t(0));
    // A button still held from before the screen opened must be let go before it can count as an
    // answer here.
    BlockInputChannelUntilZero(CONTROL_CIRCLE);
    BlockInputChannelUntilZero(CONTROL_CROSS);
    // A null name means that no level was found for a museum save; the card then keeps whatever
    // name it had.
    if (const char* name = LevelNameForSave(); name && m_pMemoryCard)
        m_pMemoryCard->SetLevelName(name, 0.0f);
    m_result = LOADSAVE_RUNNING;
    m_operation = LOADSAVE_NONE;
}

// The result is an empty string without a game mode, null only on the museum path, and otherwise a
// pointer into m_saveName, which the next call overwrites.
const char* CComponent_LoadSave::LevelNameForSave()
{
    const CMode_Game* game = CMode_Game::Get();
    if (!game)
        return "";
    const SLevelInfo& row = game->m_currentLevelInfo;
    const char* shortName = row.m_shortName;
    if (row.m_levelId == MUSEUM_LEVEL) {
        // The museum saves the level the existing save records: its world name
        // lies within the header's 64 bytes, whatever the card held.
        shortName = nullptr;
        const char* header = game->m_pLoadSave ? game->m_pLoadSave->GetDataHeader() : nullptr;
        if (header) {
            char world[CHECKPOINT_LEVELNAME_SIZE];
            std::memcpy(world, header + CHECKPOINT_LEVELNAME, sizeof world - 1);
            world[sizeof world - 1] = '\0';
            // A save made at the end of a level counts for the following row. If the world matches
            // row 4, the name comes from index 4, or from index 5 when the end-of-level byte is
            // nonzero. Rows without a world name are skipped, so an empty saved name matches
            // nothing, and the search goes on past a match whose short name is null.
            const bool completedLevel = header[CHECKPOINT_ENDOFLEVEL] != 0;
            for (int r = 0; r < LEVEL_TABLE_ROWS && !shortName; r++)
                if (g_levelInfo[r].m_worldName[0] && std::strcmp(g_levelInfo[r].m_worldName, world) == 0)
                    shortName = GetCurrentLevelStructAt(uint8_t(completedLevel ? r + 1 : r)).m_shortName;
        }
        if (!shortName)
            return nullptr;
    }
    // strncpy writes no terminator when the source fills the space, so the last byte is set by
    // hand. A name of 30 characters keeps its first 28.
    std::strncpy(m_saveName, shortName ? shortName : "", sizeof m_saveName - 1);
    m_saveName[sizeof m_saveName - 1] = '\0';
    return m_saveName;
}

void CComponent_LoadSave::Update()
{
    CFrontEnd_Component::Update();
    CheckPanels();
    if (m_operation != LOADSAVE_NONE && m_pMemoryCard) {
        // Both directions are read from the same channel state, so the card gets at most one of
        // them as true in a frame.
        const uint8_t stick = m_channelState[CONTROL_Y1];
        m_result = m_pMemoryCard->Update(ReleasedFrom(stick, false), ReleasedFrom(stick, true));
        CMode_Game* game = CMode_Game::Get();
        if (m_result == LOADSAVE_RUNNING) {
            // Cleared in each frame that the options load is still running, and set again below
            // once it ends, whether it worked or not.
            if (m_operation == LOADSAVE_OPTIONS && game)
                game->m_gameFlags &= ~GAMEFLAG_LOADSAVEBUSY;
        } else {
            const bool done = m_result == LOADSAVE_DONE;
            // The operation is read once here, so Close may reset m_operation inside a case
            // without changing which case runs. Any result other than running or done is handled
            // as a failure.
            switch (m_operation) {
            case LOADSAVE_LOADGAME:
                // The screen closes on failure too; only a successful load copies the checkpoint
                // data and sets the flag.
                Close(true);
                if (done && game) {
                    if (game->m_pLoadSave)
                        game->m_pLoadSave->CopyCheckpointDataToLevelStartData();
                    game->m_gameFlags |= GAMEFLAG_MEMCARDGAME;
                }
                break;
            case LOADSAVE_OPTIONS:
                // The high scores travel inside the options block. After a successful load they
                // are copied from there into the high-score object, while a failed load calls
                // InitGameOptions and leaves that object alone.
                if (!done && game)
                    game->InitGameOptions();
                Close(true);
                if (game) {
                    game->m_gameFlags |= GAMEFLAG_LOADSAVEBUSY;
                    if (done && game->m_pHighscore)
                        std::memcpy(game->m_pHighscore->m_bytes.bytes, game->m_options.bytes + GAMEOPTION_HIGHSCORES,
                                    HIGHSCORE_SAVED_SIZE);
                }
                break;
            case LOADSAVE_SAVEGAME:
                if (done && game) {
                    // A save made with the museum flag set leaves the level-start data as it was;
                    // the unlockables' backup is updated either way.
                    if (!(game->m_gameFlags & GAMEFLAG_MUSEUM) && game->m_pLoadSave)
                        game->m_pLoadSave->CopyCheckpointDataToLevelStartData();
                    game->UpdateUnlockablesBackup();
                }
                Close(true);
                if (done && game)
                    game->m_gameFlags |= GAMEFLAG_MEMCARDGAME;
                break;
            case LOADSAVE_SAVEOPTIONS: Close(true); break;
            // Reached by the boot check and the delete, which close without the select sound.
            default: Close(false); break;
            }
        }
    }
    if (fPollFlags & SCREEN_POLL_PANELS)
        for (int i = 0; i < m_panelCount; i++)
            if (m_panels[i] && (m_panels[i]->fFlags & NODEFLAG_PANEL_ENABLED))
                m_panels[i]->Update();
}

// Resetting m_operation ends the polling. m_result is left alone, so the outcome can still be read
// until the next Start clears it.
void CComponent_LoadSave::Close(bool sound)
{
    if (sound)
        FrontEndPlaySound(m_soundSelect, 255, 0);
    if (CFrontEnd_Manager* manager = LoadSaveManager())
        manager->ClosePanel(FRONTEND_LOADSAVE);
    BlockInputChannelUntilZero(CONTROL_CROSS);
    BlockInputChannelUntilZero(CONTROL_CIRCLE);
    m_operation = LOADSAVE_NONE;
}

void CComponent_LoadSave::Stop()
{
    for (int panel : {PANEL_CARD, PANEL_BACKGROUND, PANEL_DESCRIPTIONS})
        EnablePanel(panel, false);
}

void CComponent_LoadSave::PostChildUpdate(int child)
{
    if (child != PADLAYOUT_SCREEN)
        return;
    BlockInputChannelUntilZero(CONTROL_START);
    BlockInputChannelUntilZero(CONTROL_CROSS);
    BlockInputChannelUntilZero(CONTROL_CIRCLE);
    SetOpaqueFlags(PADLAYOUT_OPAQUE, PADLAYOUT_OPAQUE);
}

// The operation is recorded after the card's method returns, so a call back into this screen from
// inside that method still sees the old m_operation. A new operation needs a card method with this
// signature, and its own case in Update unless a silent close is enough.
void CComponent_LoadSave::Begin(ELoadSaveStates operation, void (CMemoryCard::*start)(int), int flags)
{
    if (m_pMemoryCard)
        (m_pMemoryCard->*start)(flags);
    m_operation = operation;
}

void CComponent_LoadSave::LoadGame() { Begin(LOADSAVE_LOADGAME, &CMemoryCard::LoadGame, 1); }
void CComponent_LoadSave::LoadOptions() { Begin(LOADSAVE_OPTIONS, &CMemoryCard::LoadGameOptions, 0); }
void CComponent_LoadSave::SaveGame() { Begin(LOADSAVE_SAVEGAME, &CMemoryCard::SaveGame, 1); }
void CComponent_LoadSave::SaveOptions() { Begin(LOADSAVE_SAVEOPTIONS, &CMemoryCard::SaveGameOptions, 0); }
void CComponent_LoadSave::BootCheck() { Begin(LOADSAVE_BOOTCHECK, &CMemoryCard::Bootcheck, 0); }
void CComponent_LoadSave::Delete() { Begin(LOADSAVE_DELETE, &CMemoryCard::Delete, 0); }

// Handed straight to the card object: the screen keeps neither the pointer nor the size, and
// without a card the call is dropped.
void CComponent_LoadSave::SetData(void* data, unsigned int size)
{
    if (m_pMemoryCard)
        m_pMemoryCard->SetData(data, size);
}

void CComponent_LoadSave::SetOptionsData(void* data, unsigned int size)
{
    if (m_pMemoryCard)
        m_pMemoryCard->SetOptionSaveData(data, size);
}

void CComponent_LoadSave::SetStatusString(const char16_t* text)
{
    if (text && m_pStatusText)
        m_pStatusText->SetString(text);
}

void CComponent_LoadSave::SetStatusString(uint32_t id)
{
    if (m_pStatusText)
        m_pStatusText->SetString(id, 0);
}

void CComponent_LoadSave::SetPromptString(int prompt, uint32_t id)
{
    if (prompt >= LOADSAVE_PROMPT_OK && prompt <= LOADSAVE_PROMPT_NO && m_pPrompts[prompt])
        m_pPrompts[prompt]->SetString(id, 0);
}

void CComponent_LoadSave::SetStatusStringVisible(bool visible) { ShowText(m_pStatusText, visible); }

void CComponent_LoadSave::SetPromptVisible(int prompt, bool visible)
{
    if (prompt >= LOADSAVE_PROMPT_OK && prompt <= LOADSAVE_PROMPT_NO)
        ShowText(m_pPrompts[prompt], visible);
}

void CComponent_LoadSave::SetSaveString(uint8_t slot, const char16_t* name, const char16_t* details, uint8_t used)
{
    // The slot is checked before it indexes m_pDescriptions. A null name leaves the whole slot as
    // it was, whereas null details only keep the old description text.
    if (slot >= LOADSAVE_SLOTS || !name)
        return;
    CMultiStringOverlay* item = m_pFileMenu ? m_pFileMenu->GetOverlayAtIndex(slot) : nullptr;
    CFWorldNodeStringOverlay* description = m_pDescriptions[slot];
    if (item)
        item->SetString(name);
    if (description && details)
        description->SetString(details);
    // An unused slot is refused only while a game is being loaded: with used = 0,
    // LOADSAVE_LOADGAME gives false and LOADSAVE_SAVEGAME gives true, since a save may go into an
    // empty slot.
    const bool choosable = used || m_operation != LOADSAVE_LOADGAME;
    if (item)
        item->SetActive(choosable);
    // Tested only now, so that the menu item is already up to date even when the slot has no
    // description node.
    if (!description)
        return;
    if (used) {
        FrontEndSetShownAndEnabled(description, true);
        description->AlterToColour(USED_COLOUR[0], USED_COLOUR[1], USED_COLOUR[2], USED_COLOUR[3], 0.0f, 0);
    } else {
        FrontEndSetShownAndEnabled(description, false);
        if (choosable)
            description->AlterToColour(EMPTY_COLOUR[0], EMPTY_COLOUR[1], EMPTY_COLOUR[2], EMPTY_COLOUR[3], 0.0f, 0);
    }
}

void CComponent_LoadSave::DisplayFiles(bool show)
{
    // Works on the items and not on the menu itself, whose own visibility is decided in Start. The
    // descriptions' panel follows even if there is no menu.
    if (m_pFileMenu)
        for (int slot = 0; slot < LOADSAVE_SLOTS; slot++)
            if (CMultiStringOverlay* item = m_pFileMenu->GetOverlayAtIndex(slot))
                item->SetVisible(show);
    EnablePanel(PANEL_DESCRIPTIONS, show);
}

void CComponent_LoadSave::SetCurrentFile(uint8_t slot)
{
    // The slot is unsigned, so a -1 passed in arrives as 255 and is ignored like any other value
    // above 2.
    if (slot < LOADSAVE_SLOTS && m_pFileMenu)
        m_pFileMenu->SetCurrentIndex(slot);
}

void CComponent_LoadSave::ForceBackground(ELoadSaveStates state)
{
    EnablePanel(PANEL_BACKGROUND, true);
    // Lets the background be asked for before Start has bound anything; without this the title
    // would be skipped.
    if (!m_pTitle)
        BindWidgets();
    // The title for loading a game also serves the states without a case below, such as
    // LOADSAVE_DELETE.
    const char* key = "MUNTRO_OPTIONS_LOADGAME";
    switch (state) {
    case LOADSAVE_OPTIONS: key = "LOAD_GAME_OPTIONS"; break;
    case LOADSAVE_SAVEGAME: key = "MUNTRO_OPTIONS_SAVEGAME"; break;
    case LOADSAVE_SAVEOPTIONS: key = "SAVE_GAME_OPTIONS"; break;
    case LOADSAVE_ENDLEVEL: key = "ENDLEVEL_SAVESTATE"; break;
    case LOADSAVE_BOOTCHECK: key = "BOOT_CHECK_MSG"; break;
    case LOADSAVE_HIGHSCORES: key = "HIGHSCORES_SAVE"; break;
    default: break;
    }
    // Without a string table the title keeps its previous text, though the background is already
    // showing.
    if (m_pTitle && CMode_Overlays::m_pStringTable)
        m_pTitle->SetString(CMode_Overlays::m_pStringTable->FindString(key, 0));
}
