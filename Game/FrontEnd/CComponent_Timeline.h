// The museum's timeline: one long picture of 28 tiles, shown as pages of
// 512 by 448 units (2 by 2 tiles of 256 by 224) that the stick scrolls
// sideways. Two page records, A on the left and B on the right, are drawn
// as textured quads; they form a ring of two that moves on by a page as
// the scroll crosses a page boundary, so only two pages are ever built.
// "Circle" closes the screen and re-enables the museum's trigger.
#pragma once
#include <cstdint>

#include "FrontEnd/CFrontEnd_Component.h"
#include "bDisplay/bPrimitive.h"

class CFTextureResource;

constexpr int TIMELINE_TILES = 28;
constexpr int TIMELINE_PAGE_TILES = 4;
constexpr int TIMELINE_PANEL = 64;
constexpr float TIMELINE_PAGE_WIDTH = 512.0f;
constexpr float TIMELINE_SCROLL_LIMIT = 3072.0f;
constexpr float TIMELINE_SCROLL_SPEED = 5.0f;   // units a frame
constexpr int TIMELINE_LAST_PAGE = 5;           // the last page in A; B then shows page 6

// One tile: a quad in strip order (top-left, bottom-left, top-right, bottom-right).
struct STimeLineTile {
    _TBPrimVertex vertices[4];
    CFTextureResource* texture;
    int32_t visible;
};

// One page: 2 by 2 tiles, top-left, top-right, bottom-left, bottom-right.
struct STimeLineGridScreen {
    STimeLineTile tiles[TIMELINE_PAGE_TILES];
};

class CComponent_Timeline : public CFrontEnd_Component {
public:
    // Screen 16 ("Timeline", 500 vertices); opaque over the modes below.
    explicit CComponent_Timeline(CFWorldNode* rootNode = nullptr);

    // Registers the 28 tiles and builds the first two pages.
    void Pushed(void* parameter) override;
    // The panel check, then "Circle" or the scroll.
    void Update() override;
    void PostPop(void*) override {}
    // The mode, then the two pages as textured quads.
    void Render() override;
    // Shows panel 64 from the start of the picture.
    void Start() override;
    // Hides panel 64.
    void Stop() override;
    // Child 15 (the disc error) ends: the buttons wait to be released.
    void PostChildUpdate(int child) override;

    // The page's four tiles for a page centred at (x, y), from the first tile on.
    void CreateGridScreen(STimeLineGridScreen* page, uint8_t firstTile, float x, float y);
    // Draws the page's visible tiles that are loaded.
    void RenderGridScreen(STimeLineGridScreen* page);
    // Shows or hides the page's four tiles.
    static void SetGridScreenVisible(STimeLineGridScreen* page, bool visible);
    // Moves the ring on or back when the scroll has crossed into another page.
    void SetActivePages();
    // One frame of the stick: negative to the start, positive to the end.
    void Scroll(int direction);

    STimeLineGridScreen* PageA() { return &m_pages[m_slotA]; }
    STimeLineGridScreen* PageB() { return &m_pages[m_slotB]; }

    CFTextureResource* m_pTiles[TIMELINE_TILES] = {};
    STimeLineGridScreen m_pages[2] = {};
    int32_t m_slotA = 0;
    int32_t m_slotB = 1;
    int32_t m_firstTileA = 0;
    int32_t m_firstTileB = 4;
    float m_position = 0.0f;   // 0 down to -3072
    float m_offset = 0.0f;     // the x of page A
    int32_t m_currentPage = 0;
    int32_t m_lastPage = 0;
    float m_scrollLimit = TIMELINE_SCROLL_LIMIT;
};
