// The level-select screen (screen 14): any unlocked story level or maze
// started straight from the front end.
//
// At push it copies its template icon into its icon scroll box (panel 40,
// widget 214) eighteen times. At start it walks the level table: each story
// level (or maze) gets the next icon with its picture when the unlockables'
// level mask (or maze mask) unlocks it and the row is selectable, else a
// question mark; headings take no place, the cutscene row and rows that
// cannot be chosen take a place but no icon. The description text follows
// the selection (the entries after "LEVEL_ZARVOSPIT" or "LEVEL_MUNMAZE1" in
// table order, "LEVEL_LOCKED" or "MAZE_LOCKED" for a locked one); the arrows
// of panel 53 show where the box can scroll. "Cross" on an unlocked icon
// fades out and, once the fade is over (and no disc error is pending), makes
// its row the pending level, playing the opening video first for the first
// level. "Circle" goes back to the main menu, which opened the screen as its
// child.
#pragma once
#include <cstdint>

#include "FrontEnd/CFrontEnd_Component.h"

class CFTextureResource;
class CFWorldNodeOverlay;
class CFWorldNodeStringOverlay;
class CIcon;
class CIconScrollBox;
struct _TBStringTableString;

enum ELevelDisplayType : int32_t {
    LEVELDISPLAY_STORY = 0,
    LEVELDISPLAY_MAZES = 1,
};

constexpr int LEVELSELECT_PANEL = 40;
constexpr int LEVELSELECT_ARROWPANEL = 53;
constexpr int LEVELSELECT_SCROLLBOX = 214;
constexpr int LEVELSELECT_ICONS = 18;
constexpr int LEVELSELECT_STORY_STEPS = 16;
constexpr int LEVELSELECT_MAZE_STEPS = 18;
constexpr int LEVELSELECT_ARROWS = 4;

class CComponent_LevelSelect : public CFrontEnd_Component {
public:
    // Mode "LevelSelect", 2,000 vertices, story levels.
    explicit CComponent_LevelSelect(CFWorldNode* rootNode = nullptr);
    // Leaves the manager's screens while the root game mode exists.
    ~CComponent_LevelSelect() override;

    // The pictures registered, the widgets bound, the icons made (see the .cpp).
    void Pushed(void* parameter) override;
    // The icons back at their homes.
    void PostPop(void* parameter) override;
    // The frame's steps (see the .cpp).
    void Update() override;
    // The mode's world only.
    void Render() override;
    // The pictures' package asked for; the list of the display type laid out and shown.
    void Start() override;
    // Panels 40 and 53 hidden, the pictures' package let go.
    void Stop() override;
    // After the disc-error screen (15): the buttons blocked until let go, the screen opaque again.
    void PostChildUpdate(int child) override;

    // Story levels (0) or mazes (1); the main menu sets it before starting the screen.
    void SetDisplayType(ELevelDisplayType type) { m_displayType = type; }

    ELevelDisplayType m_displayType = LEVELDISPLAY_STORY;
    CIconScrollBox* m_pScrollBox = nullptr;
    CIcon* m_pTemplateIcon = nullptr;
    CFWorldNodeStringOverlay* m_pDescription = nullptr;
    CFWorldNodeOverlay* m_arrows[LEVELSELECT_ARROWS] = {};   // up, down, left, right
    CFTextureResource* m_pReplace = nullptr;
    CFTextureResource* m_mazePictures[LEVELSELECT_MAZE_STEPS] = {};
    CFTextureResource* m_levelPictures[LEVELSELECT_STORY_STEPS] = {};
    CFTextureResource* m_pLevelLocked = nullptr;
    CFTextureResource* m_pMazeLocked = nullptr;
    const _TBStringTableString* m_pFirstDescription = nullptr;
    int32_t m_rowBeforeFirstLevel = 0;
    int32_t m_firstMazeRow = 0;
    int32_t m_introRow = 0;
    uint8_t m_starting = 0;
    int32_t m_chosenRow = 0;

private:
    bool Down(int channel) const;
    bool Released(int channel) const;
    // The unlockables' level or maze mask.
    uint32_t Mask(bool mazes) const;
    // The icons' pictures and places from the level table (Start's fourth step).
    void LayOutIcons();
    // The four arrows shown, then the ones the box does not need hidden.
    void UpdateArrows();
    // The description of the selected icon, or of icon 0.
    void ShowDescription(int index);
    // The entry `offset` places after the first description, or the key's entry.
    void ShowEntry(const char* key, int offset);
    // Starts the chosen icon's row when it is unlocked; a locked choice does nothing.
    void Choose(int index);
    // Saves the settings, closes the screen and hands the main menu back its input.
    void Leave();
};
