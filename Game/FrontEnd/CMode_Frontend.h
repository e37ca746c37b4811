// The level list: a developers' launcher that lists the rows of the level
// table as lines of text in the 2D overlay layer and starts the chosen one.
//
// Pushed by name ("mode=CMode_Frontend" among the start-up commands), never
// by the game itself. `Pushed` asks for the package "frontend" and builds
// the lines (green section headings, grey rows, red rows that cannot be
// loaded, " (Maze)" after maze rows), a cursor and black borders; once the
// root mode's fade has finished and the package is in, the list fades up.
// "Y1" moves the cursor over the rows (headings passed over), scrolling the
// list by 16 units when the cursor's line would leave the middle of the
// screen; "Cross" on a loadable row, or the soak test's next row, fades out,
// starts the loading screen, hands the row to the root mode and leaves.
#pragma once
#include <cstdint>

#include "feCore/CFMode.h"

class CFPackage;
class CFSplashResource;
class COverlaySet;
class CStringOverlay;
class CTextureOverlay;
struct SLevelInfo;

constexpr int FRONTEND_LIST_ROWS = 48;
constexpr int FRONTEND_BORDERS = 4;

// How far the choice has come.
enum EFrontendSelectState : int32_t {
    FRONTEND_CHOOSING = 0,
    FRONTEND_CHOSEN = 1,
    FRONTEND_STARTING = 2,
    FRONTEND_FADINGOUT = 4,
};

class CMode_Frontend : public CFMode {
public:
    // Polled in the update and render phases; nothing built.
    CMode_Frontend();
    // What PostPop did not take down.
    ~CMode_Frontend() override;

    // Asks for the package and builds the list (not yet shown).
    void Pushed(void* parameter) override;
    // The base update, then waiting for the fade and the package, or one step of the choice.
    void Update() override;
    // The base render, then the splash to draw, if any.
    void Render() override;
    // Takes the list down and releases the package.
    void PostPop(void* parameter) override;

    // Whether the listed row is a section heading.
    bool IsSection(int row) const;
    // Whether the row can be loaded.
    bool IsSelectable(int row) const;

    const SLevelInfo* m_pLevelTable;   // the level table read (tests give their own)
    CFPackage* m_pFrontendPackage = nullptr;
    CFSplashResource* m_pControlSplash = nullptr;
    CFSplashResource* m_pSplashToDraw = nullptr;
    COverlaySet* m_pFrontendSet = nullptr;
    COverlaySet* m_pBordersSet = nullptr;
    CStringOverlay* m_pRowOverlays[FRONTEND_LIST_ROWS] = {};
    int32_t m_rowCount = 0;
    CStringOverlay* m_pCursorOverlay = nullptr;
    CStringOverlay* m_pContinueOverlay = nullptr;
    CTextureOverlay* m_pBorderOverlays[FRONTEND_BORDERS] = {};
    int32_t m_cursorRow = 0;
    int32_t m_previousRow = 0;
    float m_listHeight = 0.0f;
    float m_listScroll = 0.0f;
    int32_t m_ready = 0;
    int32_t m_selectState = FRONTEND_CHOOSING;

private:
    // Makes the row lines; the list's height.
    void BuildRows();
    // The soak test's next row, when it is time for one and it can be selected.
    bool ChooseSoakRow();
    // "Y1": the cursor up or down over the rows, and the scroll.
    void MoveCursor(bool down);
    // The cursor row highlighted, the previous one back to rest, the cursor beside it.
    void Highlight();
    // Everything fades away; the list back at its start.
    void FadeOut();
    // The sets into the overlay layer, once there is one, and its font for lines made without it.
    void JoinLayer();
    // Deletes the overlays and sets still held (inLayer: the overlay layer is still there).
    void TakeDown(bool inLayer);

    bool m_setsInLayer = false;
};

CFFactoryClass* ClassFactory_CMode_Frontend();
