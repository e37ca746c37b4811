/*
 * Shows the story levels or the mazes as a scrolling box of picture icons and starts the table row
 * the player chooses. Pushed binds the panels' widgets and fills the box with copies of a template
 * icon; Start lays out the pictures and puts the selection back on the first icon. Update then
 * reads the buttons, and a choice only starts a fade: the player is set up and the row handed over
 * as the pending level once the fade is over. The display type, needed before the push, and the
 * unlock mask decide which rows, pictures and descriptions apply.
 */
#include "FrontEnd/CComponent_LevelSelect.h"

#include "Framework/Movies.h"
#include "Framework/Modes/CDiskError.h"
#include "Framework/Modes/CGameMode_World.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Modes/LevelTable.h"
#include "Framework/Player/CControllers.h"
#include "Framework/Player/DebugMessage.h"
#include "FrontEnd/CComponent_MainMenu.h"
#include "FrontEnd/CFrontEnd_Manager.h"
#include "FrontEnd/CGameMode_FrontEndWorld.h"
#include "FrontEnd/CIcon.h"
#include "FrontEnd/CIconScrollBox.h"
#include "FrontEnd/CPanel.h"
#include "FrontEnd/FrontEndWidgets.h"
#include "bKernel/bDebug.h"
#include "bKernel/bString.h"
#include "bKernel/bStringTable.h"
#include "bKernel/heap/bHeap.h"
#include "feCore/CFModeStack.h"
#include "feCore/CFPackageHandler.h"
#include "feCore/CFResource.h"
#include "feCore/CFResourceHandler.h"
#include "frRuntime/CFWorldNodeStringOverlay.h"

namespace {

// The pictures' package, asked for while the screen shows.
constexpr const char* PICTURE_PACKAGE = "levelselectpictures_world";
constexpr const char* REPLACE_PICTURE = "replace";
constexpr const char* LEVEL_QUESTION = "t_what_level_is_this";
constexpr const char* MAZE_QUESTION = "t_what_maze_is_this";
// In the order of LayOutIcons's steps, not of the icons: a step whose row gets no icon still uses
// up its entry here.
constexpr const char* LEVEL_PICTURES[LEVELSELECT_STORY_STEPS] = {
    "f_bot_boneyard",     "f_banni-wastelands", "replace",          "f_spectral_cliffs",
    "f_gogekka-central",  "f_spectral_vale",    "f_zephyr_heights", "f_ancient-catacombs",
    "f_gogekka_heights",  "f_banni_canyon",     "f_mekko_battle",   "f_cragstone-bridge",
    "f_zarvos_fortress",  "f_dungen gunden",    "f_spectral_zenith", "f_shadow_temple",
};
// Also read by step, counted from the first maze row, so the order must follow the maze rows of
// the table.
constexpr const char* MAZE_PICTURES[LEVELSELECT_MAZE_STEPS] = {
    "t_bot_bone_maze29",     "t_ban_was_maze26",      "t_spec_cliff_maze32",   "t_gog_cen_gal_maze03",
    "t_gog_cen_sy_maze06",   "t_spec_vale_sy_maze23", "t_zep_hght_gal_maze09", "t_zep_hght_sy_maze08",
    "t_anc_cata_gal_maze12", "t_anc_cata_gal_maze34", "t_gog_hght_maze13",     "t_ban_was_maze28",
    "t_crag_brdg_gal_maze27", "t_crag_brdg_sy_maze22", "t_erw_fort_maze16",    "t_dun_gun_gal_maze17",
    "t_dun_gun_sy_maze33",   "t_spec_zen_maze04",
};
constexpr const char* ARROW_NAMES[LEVELSELECT_ARROWS] = {"LevelSelect_ArrowUp", "LevelSelect_ArrowDown",
                                                         "LevelSelect_ArrowLeft", "LevelSelect_ArrowRight"};
constexpr const char* FIRST_LEVEL_KEY = "LEVEL_ZARVOSPIT";
constexpr const char* FIRST_MAZE_KEY = "LEVEL_MUNMAZE1";
constexpr const char* LEVEL_LOCKED_KEY = "LEVEL_LOCKED";
constexpr const char* MAZE_LOCKED_KEY = "MAZE_LOCKED";
constexpr const char* MISSING_LABEL =
    "LevelSelect string not found - check that the overlay worlds have been built using the same language as the "
    "code!";
constexpr const char* OPENING_SUBTITLES = "cutscenesubtitles\\cs1_subtitles.wav";
constexpr const char* OPENING_VIDEO = "Media\\ZRK5_CS1";
// The rows the walk looks at, and the row of the story level whose start plays the opening video.
constexpr int WALK_ROWS = 45;
constexpr int FIRST_LEVEL_ROW = 1;
// After the last story row the walk goes on at the first maze.
constexpr int LAST_STORY_ROW = 17;
constexpr int MAZE_START_ROW = 18;
// The story display uses the icons before this index; those from here on are turned on for the
// mazes only.
constexpr int HIDDEN_STORY_ICONS = 15;
constexpr uint32_t LEVELSELECT_OPAQUE = 0xd0000000;
constexpr uint32_t CHILD_OPAQUE = 0xffffffc4;
constexpr int START_LIVES = 3;
// The child whose stop blocks the buttons again.
constexpr int LEVELSELECT_DISCERROR_CHILD = 15;

CMode_Game* Game() { return CMode_Game::m_pModeGame; }

CFrontEnd_Manager* Manager() { return Game() ? Game()->m_pFrontEndManager : nullptr; }

// A picture client of the front end's texture package, registered for the mode.
CFTextureResource* Picture(const char* name, CFMode* mode)
{
    // Without a resource handler or a mode the new client is returned unregistered, so the caller
    // still gets an object to hold.
    auto* texture = new ("File", 0, BALLOC_GAME) CFTextureResource(bkStringLwrCRC(PICTURE_PACKAGE, 0), name);
    return feResourceHandler && mode
               ? static_cast<CFTextureResource*>(feResourceHandler->RegisterClient(texture, mode, 1))
               : texture;
}

// A row without a display name does not count as a heading.
bool Heading(const SLevelInfo& row) { return row.m_displayName && row.m_displayName[0] == '#'; }

// The range is tested before the table is read, so callers may pass a row they have worked out
// from an icon index without checking it first.
bool RowSelectable(int row) { return row >= 0 && row < LEVEL_TABLE_ROWS && g_levelInfo[row].m_selectable != 0; }

// A mask of 5 has items 0 and 2 open. An index outside 0 to 31 counts as closed, which also keeps
// the shift within the width of the word.
bool Bit(uint32_t mask, int i) { return i >= 0 && i < 32 && (mask >> i) & 1u; }

}   // namespace

CComponent_LevelSelect::CComponent_LevelSelect(CFWorldNode* rootNode)
    : CFrontEnd_Component("LevelSelect", rootNode, 2000)
{
    m_componentId = FRONTEND_LEVELSELECT;
}

CComponent_LevelSelect::~CComponent_LevelSelect()
{
    // Taken back only if it is this screen's own, since Pushed leaves a watcher it finds in place.
    // Left set, it would have the box write into this object after it is gone.
    if (m_pScrollBox && m_pScrollBox->fWatcher == reinterpret_cast<CFWorldNode**>(&m_pScrollBox))
        m_pScrollBox->fWatcher = nullptr;
    if (CFrontEnd_Manager* manager = Manager())
        manager->RemoveComponent(FRONTEND_LEVELSELECT);
}

// The channel indexes the state array without a check, so it must be a valid one; the same holds
// for Released.
bool CComponent_LevelSelect::Down(int channel) const { return m_channelState[channel] & FRONTENDCHANNEL_DOWN; }

bool CComponent_LevelSelect::Released(int channel) const
{
    return m_channelState[channel] & FRONTENDCHANNEL_RELEASED;
}

uint32_t CComponent_LevelSelect::Mask(bool mazes) const
{
    CMode_Game* const game = Game();
    // Without a game the mask is empty, so everything shows as locked and nothing can be chosen.
    return game ? game->m_unlockables.U32(mazes ? UNLOCK_MAZEMASK : UNLOCK_LEVELMASK) : 0u;
}

// 1. The pictures registered, the panels hidden, the widgets bound and the
// template taken out of its panel's drawing.
// 2. The first description by the display type.
// 3. Eighteen copies of the template in the box, each with the labels' stand-in
// texts; the walk over the table finds the row before the first level and the
// first maze row.
void CComponent_LevelSelect::Pushed(void* parameter)
{
    m_componentId = FRONTEND_LEVELSELECT;
    CFrontEnd_Component::Pushed(parameter);
    CFMode* const resourceWorld = Manager() ? Manager()->GetResourceWorld() : nullptr;
    // This picture is registered for the screen itself, while the others below belong to the
    // manager's resource world.
    m_pReplace = Picture(REPLACE_PICTURE, this);
    for (int i = 0; i < LEVELSELECT_MAZE_STEPS; i++)
        m_mazePictures[i] = Picture(MAZE_PICTURES[i], resourceWorld);
    for (int i = 0; i < LEVELSELECT_STORY_STEPS; i++)
        m_levelPictures[i] = Picture(LEVEL_PICTURES[i], resourceWorld);
    m_pLevelLocked = Picture(LEVEL_QUESTION, resourceWorld);
    m_pMazeLocked = Picture(MAZE_QUESTION, resourceWorld);
    // Both panels stay hidden while they are being filled; Start is what turns them on.
    EnablePanel(LEVELSELECT_PANEL, false);
    EnablePanel(LEVELSELECT_ARROWPANEL, false);
    CPanel* const panel = GetPanel(LEVELSELECT_PANEL);
    if (panel) {
        m_pScrollBox = FrontEndWidgetAs<CIconScrollBox>(panel->GetWidget(LEVELSELECT_SCROLLBOX),
                                                        FRONTENDCLASS_ICONSCROLLBOX);
        // The box lives in the front-end world, which can go before this screen's last pop.
        if (m_pScrollBox && !m_pScrollBox->fWatcher)
            m_pScrollBox->fWatcher = reinterpret_cast<CFWorldNode**>(&m_pScrollBox);
        m_pTemplateIcon = FrontEndWidgetAs<CIcon>(panel->GetWidget(0), FRONTENDCLASS_ICON);
        m_pDescription = dynamic_cast<CFWorldNodeStringOverlay*>(panel->GetNodeByName("DescriptionString"));
        if (m_pTemplateIcon)
            panel->RemoveOverlay(m_pTemplateIcon);
    }
    if (CPanel* arrows = GetPanel(LEVELSELECT_ARROWPANEL))
        for (int i = 0; i < LEVELSELECT_ARROWS; i++)
            m_arrows[i] = dynamic_cast<CFWorldNodeOverlay*>(arrows->GetNodeByName(ARROW_NAMES[i]));
    // 2.
    CFStringTableResource* const table = m_pDescription ? m_pDescription->fStringTable : nullptr;
    const bool mazes = m_displayType == LEVELDISPLAY_MAZES;
    // The other descriptions are reached by counting entries from this one, so their order in the
    // string table matters.
    m_pFirstDescription = table ? table->FindStringTableEntry(mazes ? FIRST_MAZE_KEY : FIRST_LEVEL_KEY, 0) : nullptr;
    // 3.
    const int start = mazes ? MAZE_START_ROW : 0;
    bool levelFound = false;
    m_firstMazeRow = 0;
    for (int step = 0; step < WALK_ROWS && start + step < LEVEL_TABLE_ROWS; step++) {
        const int row = start + step;
        // Once the box has its icons the walk goes on only to look at the rows.
        if (step < LEVELSELECT_ICONS && m_pTemplateIcon && m_pScrollBox) {
            auto* icon = static_cast<CIcon*>(
                m_pTemplateIcon->ReplicateNode(m_pScrollBox, m_pScrollBox->fSector, FATTACH_CHILD, "CopyOf%s", 0));
            if (icon) {
                icon->SetActive(true);
                m_pScrollBox->AddIconToScrollBox(icon);
                if (CFWorldNodeStringOverlay* label = icon->GetLabel(0)) {
                    // Each copy gets the same text, the display name of row 2; LayOutIcons later
                    // clears the labels of the icons it fills.
                    char16_t name[LEVEL_WORLD_NAME_SIZE];
                    bkString8to16(name, g_levelInfo[2].m_displayName);
                    label->SetString(name);
                } else {
                    FatalError(MISSING_LABEL);
                    bkPrintf("%s\n", MISSING_LABEL);
                }
                if (CFWorldNodeStringOverlay* label = icon->GetLabel(1))
                    label->SetString(u"");
            }
        }
        const SLevelInfo& info = g_levelInfo[row];
        // Only the first row that fits is taken. A first level in row 1 gives a row before it of
        // 0.
        if (!levelFound && info.m_levelId > LEVEL_SECTION_HEADING && info.m_levelId != LEVEL_UNUSED) {
            m_rowBeforeFirstLevel = row - 1;
            levelFound = true;
        }
        if (info.m_mazeLevel) {
            // The first maze row ends the walk. The field was set to 0 before it, so 0 afterwards
            // means that no maze was met.
            m_firstMazeRow = row;
            break;
        }
    }
    m_introRow = g_levelInfo[0].m_levelId == 0;
    if (!m_firstMazeRow)
        ShowEntry(mazes ? FIRST_MAZE_KEY : FIRST_LEVEL_KEY, 0);
}

void CComponent_LevelSelect::PostPop(void*)
{
    // The watcher clears the pointer when the front-end world has gone first, so the test covers
    // that order of events as well.
    if (m_pScrollBox)
        m_pScrollBox->Reset();
}

void CComponent_LevelSelect::Render() { CFMode::Render(); }

void CComponent_LevelSelect::Stop()
{
    // Gives back the priority that Start raised, so the picture package is no longer asked for
    // while the screen is not showing.
    if (fePackageHandler)
        fePackageHandler->SetPackagePriority(PICTURE_PACKAGE, FPACKAGEPRIORITY_NONE, this, 0);
    EnablePanel(LEVELSELECT_PANEL, false);
    EnablePanel(LEVELSELECT_ARROWPANEL, false);
}

void CComponent_LevelSelect::PostChildUpdate(int child)
{
    if (child != LEVELSELECT_DISCERROR_CHILD)
        return;
    // The press that closed the error message may still be held. The buttons are blocked until
    // they read zero, so that it does not also choose a level or leave the screen.
    BlockInputChannelUntilZero(CONTROL_START);
    BlockInputChannelUntilZero(CONTROL_CROSS);
    BlockInputChannelUntilZero(CONTROL_CIRCLE);
    SetOpaqueFlags(CHILD_OPAQUE, CHILD_OPAQUE);
}

// The box's own overlay is made transparent: only its icons show.
void CComponent_LevelSelect::Start()
{
    SetOpaqueFlags(0, LEVELSELECT_OPAQUE);
    m_componentId = FRONTEND_LEVELSELECT;
    if (fePackageHandler)
        fePackageHandler->SetPackagePriority(PICTURE_PACKAGE, FPACKAGEPRIORITY_TOP, this, 0);
    CFModeStack::ForceUpdateFlags();
    if (CMode_Game* game = Game())
        game->FadeUp(1.0f, 0);
    const bool mazes = m_displayType == LEVELDISPLAY_MAZES;
    CFStringTableResource* const table = m_pDescription ? m_pDescription->fStringTable : nullptr;
    // Looked up again because the display type may have changed since the push, and the first
    // description depends on it.
    m_pFirstDescription = table ? table->FindStringTableEntry(mazes ? FIRST_MAZE_KEY : FIRST_LEVEL_KEY, 0) : nullptr;
    // The story has fewer icons than the mazes, so the last ones are hidden and made inactive for
    // it and brought back for the mazes.
    if (m_pScrollBox)
        for (int i = HIDDEN_STORY_ICONS; i < LEVELSELECT_ICONS; i++)
            if (CIcon* icon = m_pScrollBox->GetItemAt(i)) {
                icon->SetVisible(mazes);
                icon->SetActive(mazes);
            }
    EnablePanel(LEVELSELECT_PANEL, true);
    EnablePanel(LEVELSELECT_ARROWPANEL, true);
    // The press that opened the screen may still be down and must not choose the first icon.
    BlockInputChannelUntilZero(CONTROL_CROSS);
    LayOutIcons();
    if (m_pScrollBox) {
        m_pScrollBox->AlterToColour(0, 0, 0, 0, 0.0f, 0);
        m_pScrollBox->SetSelectedItem(0);
        m_pScrollBox->SetSelectorPosition();
    }
    UpdateArrows();
    // Clears a start that an earlier showing may have left unfinished; otherwise Update would go
    // on with the old row instead of reading input.
    m_starting = 0;
    ShowDescription(0);
}

// Headings take no step; the cutscene row and rows that cannot be chosen
// take a step but no icon. Pictures are by step; the lock by icon.
void CComponent_LevelSelect::LayOutIcons()
{
    const bool mazes = m_displayType == LEVELDISPLAY_MAZES;
    const uint32_t mask = Mask(mazes);
    const int steps = mazes ? LEVELSELECT_MAZE_STEPS : LEVELSELECT_STORY_STEPS;
    // The maze display depends on the row Pushed found, so the push must have come before.
    int row = mazes ? m_firstMazeRow : FIRST_LEVEL_ROW;
    int icon = 0;
    for (int step = 0; step < steps && row < LEVEL_TABLE_ROWS; step++, row++) {
        // Passes over several headings in a row without using up a step. The table's end is tested
        // here too, as headings could be the last rows.
        while (row < LEVEL_TABLE_ROWS && Heading(g_levelInfo[row]))
            row++;
        if (row >= LEVEL_TABLE_ROWS)
            break;
        const SLevelInfo& info = g_levelInfo[row];
        if (info.m_levelId == LEVEL_CUTSCENETEST2 || !info.m_selectable)
            continue;
        CIcon* const node = m_pScrollBox ? m_pScrollBox->GetItemAt(icon) : nullptr;
        if (node) {
            for (int label = 0; label < ICON_LABELS; label++)
                if (CFWorldNodeStringOverlay* text = node->GetLabel(label))
                    text->SetString(u"");
            node->AlterToColour(255, 255, 255, 127, 0.0f, 0);
            // The bit is that of the icon while the picture is that of the step, so the two
            // indices must not be swapped. A locked entry keeps its place in the box and shows the
            // question picture.
            const bool open = Bit(mask, icon) && info.m_selectable;
            if (mazes)
                node->SetTexture(open ? m_mazePictures[step] : m_pMazeLocked);
            else
                node->SetTexture(open ? m_levelPictures[step] : m_pLevelLocked);
        }
        // Counted even when the box had no icon at this index, so the lock bits stay matched to
        // the rows.
        icon++;
        if (!mazes && row == LAST_STORY_ROW)
            row = m_firstMazeRow - 1;
    }
}

void CComponent_LevelSelect::UpdateArrows()
{
    // The arrows are all turned on first and the ones not needed turned off after, so without a
    // box they all stay shown.
    for (CFWorldNodeOverlay* arrow : m_arrows)
        if (arrow)
            FrontEndSetShownAndEnabled(arrow, true);
    if (!m_pScrollBox)
        return;
    const bool needed[LEVELSELECT_ARROWS] = {
        m_pScrollBox->NeedsScrollIndicatorUp(), m_pScrollBox->NeedsScrollIndicatorDown(),
        m_pScrollBox->NeedsScrollIndicatorLeft(), m_pScrollBox->NeedsScrollIndicatorRight()};
    for (int i = 0; i < LEVELSELECT_ARROWS; i++)
        if (m_arrows[i] && !needed[i])
            FrontEndSetShownAndEnabled(m_arrows[i], false);
}

// A key, when given, wins and the offset is not used. Without one, the entry is found by counting
// from the first description; if that was not found, the text stays as it was.
void CComponent_LevelSelect::ShowEntry(const char* key, int offset)
{
    if (!m_pDescription)
        return;
    if (key) {
        m_pDescription->SetString(bkStringCRC(key, 0), 0);
        return;
    }
    if (m_pFirstDescription)
        m_pDescription->SetString(m_pFirstDescription->keyCrc, offset);
}

// The story descriptions count the cutscene row, which has an entry but no
// icon: from the third icon on, the entry one further on.
void CComponent_LevelSelect::ShowDescription(int index)
{
    // For the mazes one index serves for the lock bit, the row after the first maze row and the
    // offset of the description.
    if (m_displayType == LEVELDISPLAY_MAZES) {
        if (!Bit(Mask(true), index) || !RowSelectable(m_firstMazeRow + index))
            ShowEntry(MAZE_LOCKED_KEY, 0);
        else
            ShowEntry(nullptr, index);
        return;
    }
    if (!Bit(Mask(false), index) || !RowSelectable(index + 1))
        ShowEntry(LEVEL_LOCKED_KEY, 0);
    else
        ShowEntry(nullptr, index < 2 ? index : index + 1);
}

void CComponent_LevelSelect::Choose(int index)
{
    int row;
    bool open;
    if (m_displayType == LEVELDISPLAY_MAZES) {
        row = m_firstMazeRow + index;
        open = Bit(Mask(true), index) && RowSelectable(row);
    } else {
        row = index + 1;
        open = Bit(Mask(false), index) && RowSelectable(row);
        // Steps over the cutscene row in the same way: icon 1 is row 2 and icon 2 is row 4.
        if (index >= 2)
            row++;
    }
    // A locked choice ends here without a sound or a fade, and the screen goes on as before.
    if (!open)
        return;
    // Only noted at this point. Update hands it to the game when the fade is over, and m_starting
    // keeps it from reading input until then.
    m_chosenRow = row;
    if (CMode_Game* game = Game())
        game->FadeDown(1.0f, 0, 0, 0);
    m_starting = 1;
    FrontEndPlaySound(m_soundStart, 255, 0);
}

void CComponent_LevelSelect::Leave()
{
    // Shared by starting a level and going back. The settings are saved before the panel is
    // closed, and the main menu is unlocked even when there is no manager.
    if (CFrontEnd_Manager* manager = Manager()) {
        manager->SaveSettings(FRONTEND_LEVELSELECT);
        manager->ClosePanel(FRONTEND_LEVELSELECT);
    }
    if (CMode_Game* game = Game(); game && game->m_pMainMenu)
        game->m_pMainMenu->LockComponent(false);
}

// 1. The base update and the panel check.
// 2. While starting: once the fade is over and no disc error is pending, the
// player's start, the screen closed, the opening video for the first level,
// the chosen row pending; nothing else that frame.
// 3. Input keeps the main menu from going idle.
// 4. The arrows. 5. The description. 6. "Cross" chooses. 7. "Circle" goes back.
void CComponent_LevelSelect::Update()
{
    CFrontEnd_Component::Update();
    CheckPanels();
    CMode_Game* const game = Game();
    if (m_starting) {
        // Tried again on each frame until the conditions hold; a pending return to the menu after
        // a disc error holds the start back.
        if (!game || !game->FadeFinished() || g_diskError.m_resetToMenuRequested)
            return;
        // A chosen level begins as a fresh game: no score, three lives and full health.
        game->m_player.Score(0);
        game->m_player.GameScore(0);
        game->m_player.Lives(START_LIVES);
        game->m_player.SetMaxHealth();
        Leave();
        // Only the first story row has the opening video; its subtitles are started before the
        // video is.
        if (m_chosenRow == FIRST_LEVEL_ROW) {
            StartSubtitles(OPENING_SUBTITLES);
            PlayVideo(OPENING_VIDEO, true, false, 0, 1);
        }
        game->SetPendingLevel(m_chosenRow);
        m_starting = 0;
        return;
    }
    // Held buttons count here, not just released ones. The cast gives null without a game or when
    // the menu is of another type, and then no timer is touched.
    if (Down(CONTROL_TRIANGLE) || Down(CONTROL_CIRCLE) || Down(CONTROL_CROSS) || Down(CONTROL_X1) || Down(CONTROL_Y1))
        if (auto* menu = dynamic_cast<CComponent_MainMenu*>(game ? game->m_pMainMenu : nullptr))
            menu->m_stateTimer = 0.0f;
    UpdateArrows();
    // Read once, so the description shown and the row chosen in this frame belong to the same
    // icon.
    const int index = m_pScrollBox ? m_pScrollBox->GetSelectedItemIndex() : 0;
    ShowDescription(index);
    if (Released(CONTROL_CROSS)) {
        Choose(index);
        // When both buttons are released in one frame the choice comes first and going back is
        // passed over, even if the choice was a locked one.
        return;
    }
    if (Released(CONTROL_CIRCLE)) {
        Leave();
        if (game && feModeStack && feModeStack->fActionCount < FMODESTACK_MAX_ACTIONS) {
            if (game->m_pLevelWorld)
                feModeStack->MoveMode(FMODEMOVE_TOP, game->m_pLevelWorld, nullptr);
            // Asked for after the level world, so that the front-end world ends up above it.
            if (game->m_pFrontEndWorld)
                feModeStack->MoveMode(FMODEMOVE_TOP, game->m_pFrontEndWorld, nullptr);
        }
    }
}
