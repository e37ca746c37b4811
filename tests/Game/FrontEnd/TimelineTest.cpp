// The museum's timeline: the two page records as a ring forward and back
// across every page, the start and the far end of the scroll, and the tiles'
// quads.
#include <gtest/gtest.h>

#include <cstdint>

#include "FrontEnd/CComponent_Timeline.h"
#include "Game/Framework/GameTestEnv.h"

namespace {

struct Timeline : GameModeTest {
    CComponent_Timeline* screen = nullptr;

    void SetUp() override
    {
        GameModeTest::SetUp();
        screen = new ("File", 0, BALLOC_GAME) CComponent_Timeline;
        // Stand-ins for the 28 tiles' textures, told apart by address only.
        for (int i = 0; i < TIMELINE_TILES; i++)
            screen->m_pTiles[i] = reinterpret_cast<CFTextureResource*>(uintptr_t(0x1000 + 0x10 * i));
        screen->Start();
    }
    void TearDown() override
    {
        screen->Release();
        GameModeTest::TearDown();
    }
    // The tile index a page's tile k shows.
    int Tile(STimeLineGridScreen* page, int k) const
    {
        return int((reinterpret_cast<uintptr_t>(page->tiles[k].texture) - 0x1000) / 0x10);
    }
    void Scroll(int direction, int frames)
    {
        for (int i = 0; i < frames; i++)
            screen->Scroll(direction);
    }
};

TEST_F(Timeline, ThePagesRingForwardAndBackAcrossEveryPage)
{
    EXPECT_EQ(Tile(screen->PageA(), 0), 0);
    EXPECT_EQ(Tile(screen->PageB(), 3), 7);
    STimeLineGridScreen* recordA = screen->PageA();
    // Forward: 103 frames of 5 units cross each 512-unit boundary.
    for (int page = 1; page <= 5; page++) {
        while (screen->m_currentPage < page)
            screen->Scroll(1);
        EXPECT_EQ(screen->m_firstTileA, 4 * page) << page;
        EXPECT_EQ(screen->m_firstTileB, 4 * page + 4) << page;
        EXPECT_EQ(Tile(screen->PageA(), 0), 4 * page) << page;
        EXPECT_EQ(Tile(screen->PageB(), 3), 4 * page + 7) << page;
        EXPECT_FLOAT_EQ(screen->m_offset, 0.0f) << "A starts the page";
    }
    // The far end: the last page (tiles 24 to 27) fully in view.
    Scroll(1, 200);
    EXPECT_FLOAT_EQ(screen->m_position, -3072.0f);
    EXPECT_FLOAT_EQ(screen->m_offset, -512.0f);
    EXPECT_EQ(Tile(screen->PageB(), 0), 24);
    EXPECT_FLOAT_EQ(screen->PageB()->tiles[0].vertices[0].position[0], -256.0f);
    EXPECT_FLOAT_EQ(screen->PageB()->tiles[3].vertices[3].position[0], 256.0f);
    EXPECT_EQ(screen->m_lastPage, 5) << "the ring went no further";
    // Back: each boundary moves the ring back a page.
    for (int page = 4; page >= 0; page--) {
        while (screen->m_currentPage > page)
            screen->Scroll(-1);
        EXPECT_EQ(screen->m_firstTileA, 4 * page) << page;
        EXPECT_EQ(screen->m_firstTileB, 4 * page + 4) << page;
        EXPECT_FLOAT_EQ(screen->m_offset, -512.0f) << page;
    }
    Scroll(-1, 200);
    EXPECT_FLOAT_EQ(screen->m_position, 0.0f) << "never past the start";
    EXPECT_FLOAT_EQ(screen->m_offset, 0.0f);
    EXPECT_EQ(screen->PageA(), recordA) << "ten moves of a ring of two";
    for (int k = 0; k < TIMELINE_PAGE_TILES; k++) {
        EXPECT_EQ(Tile(screen->PageA(), k), k);
        EXPECT_EQ(Tile(screen->PageB(), k), 4 + k);
    }
}

TEST_F(Timeline, APageIsTwoByTwoTilesCentredOnItsPlace)
{
    STimeLineGridScreen page{};
    screen->CreateGridScreen(&page, 8, 100.0f, 10.0f);
    const struct {
        int tile;
        float left, top;
    } cases[] = {{0, -156.0f, 234.0f}, {1, 100.0f, 234.0f}, {2, -156.0f, 10.0f}, {3, 100.0f, 10.0f}};
    for (const auto& c : cases) {
        const STimeLineTile& tile = page.tiles[c.tile];
        EXPECT_EQ(Tile(&page, c.tile), 8 + c.tile);
        EXPECT_EQ(tile.visible, 1);
        EXPECT_FLOAT_EQ(tile.vertices[0].position[0], c.left) << c.tile;
        EXPECT_FLOAT_EQ(tile.vertices[0].position[1], c.top) << c.tile;
        EXPECT_FLOAT_EQ(tile.vertices[3].position[0], c.left + 256.0f) << c.tile;
        EXPECT_FLOAT_EQ(tile.vertices[3].position[1], c.top - 224.0f) << c.tile;
        EXPECT_FLOAT_EQ(tile.vertices[3].u, 1.0f);
        EXPECT_FLOAT_EQ(tile.vertices[1].v, 1.0f);
        EXPECT_EQ(tile.vertices[2].colour[3], 127);
    }
    // Past the 28th tile a page shows nothing there.
    screen->CreateGridScreen(&page, 26, 0.0f, 0.0f);
    EXPECT_EQ(page.tiles[2].texture, nullptr);
    CComponent_Timeline::SetGridScreenVisible(&page, false);
    EXPECT_EQ(page.tiles[0].visible, 0);
}

}   // namespace
