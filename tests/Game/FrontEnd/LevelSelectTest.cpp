// The level-select screen over the demo's own front-end world, opened as the
// main menu's child: the lists of story levels and mazes by the unlockables'
// masks, the descriptions, a choice started or refused, the opening video,
// a pending disc error, "Circle", and how the grid looks.
#include "FrontEndFixtureEnv.h"

#include <string>
#include <vector>

#include "Framework/Modes/CDiskError.h"
#include "Framework/Movies.h"
#include "FrontEnd/CComponent_LevelSelect.h"
#include "FrontEnd/CIcon.h"
#include "FrontEnd/CIconScrollBox.h"
#include "Framework/Modes/LevelTable.h"
#include "Props/CPropStarwispCollectible.h"
#include "bKernel/bString.h"
#include "feCore/CFResource.h"

namespace {

struct LevelSelect : DemoFrontEndWorld {
    void SetUp() override
    {
        DemoFrontEndWorld::SetUp();
        screen = dynamic_cast<CComponent_LevelSelect*>(Screen(FRONTEND_LEVELSELECT));
        ASSERT_NE(screen, nullptr);
        ASSERT_NE(screen->m_pScrollBox, nullptr);
        game->m_pMainMenu = Screen(FRONTEND_MAINMENU);
    }
    void TearDown() override
    {
        g_diskError.m_resetToMenuRequested = 0;
        DemoFrontEndWorld::TearDown();
    }
    void Open(ELevelDisplayType type, uint32_t levels, uint32_t mazes)
    {
        game->m_unlockables.SetU32(UNLOCK_LEVELMASK, levels);
        game->m_unlockables.SetU32(UNLOCK_MAZEMASK, mazes);
        screen->SetDisplayType(type);
        Screen(FRONTEND_MAINMENU)->LockComponent(true);
        manager->StartPanelAsChild(FRONTEND_LEVELSELECT, FRONTEND_MAINMENU);
        feModeStack->fRunActionQueue();
        FadingFrames(2);
    }
    CIcon* Icon(int i) const { return screen->m_pScrollBox->GetItemAt(i); }
    // The name CRC of the icon's picture.
    unsigned int Picture(int i) const
    {
        const CIcon* icon = Icon(i);
        return icon && icon->fTexture ? icon->fTexture->fNameCRC : 0u;
    }
    static unsigned int Crc(const char* name) { return bkStringCRC(name, 0); }
    // The description's key as the entry `offset` places after the first one's key.
    bool DescriptionIs(const char* key, int offset) const
    {
        return screen->m_pDescription->fKey == Crc(key) && screen->m_pDescription->fEntryOffset == offset;
    }
    // Presses "Cross" (or another button) two frames from now and lets it go two frames later.
    void Press(const char* button)
    {
        Pads(std::string("2 0 buttons=") + button + "\n4 0 buttons=");
        FadingFrames(6);
    }
    void Select(int index)
    {
        screen->m_pScrollBox->m_selectedIndex = int8_t(index);
        FadingFrames(1);
    }

    CComponent_LevelSelect* screen = nullptr;
};

TEST_F(LevelSelect, ThePushMadeEighteenIconsAndFoundTheRowsAndTheOpeningLoadsThePictures)
{
    EXPECT_EQ(screen->m_pScrollBox->m_iconCount, LEVELSELECT_ICONS);
    EXPECT_EQ(screen->m_rowBeforeFirstLevel, 0);
    EXPECT_EQ(screen->m_firstMazeRow, 18) << "after the test levels' heading";
    EXPECT_EQ(screen->m_introRow, 0);
    ASSERT_NE(screen->m_pTemplateIcon, nullptr);
    EXPECT_EQ(screen->m_pTemplateIcon->fOwningSet, nullptr) << "out of its panel's drawing";
    for (CFWorldNodeOverlay* arrow : screen->m_arrows)
        EXPECT_NE(arrow, nullptr);
    // The pictures' package is asked for only while the screen shows.
    EXPECT_EQ(screen->m_pLevelLocked->fTexture, nullptr) << "no pictures before the screen opens";
    Open(LEVELDISPLAY_STORY, 1u, 0u);
    FadingFrames(8);
    EXPECT_NE(screen->m_pLevelLocked->fTexture, nullptr) << "the pictures loaded";
    EXPECT_NE(screen->m_levelPictures[0]->fTexture, nullptr);
}

// With only the first level unlocked (a fresh game), the first icon shows its
// picture and the others the question mark; fifteen story icons; a locked
// choice does nothing.
TEST_F(LevelSelect, AFreshGameOffersTheFirstLevelAlone)
{
    Open(LEVELDISPLAY_STORY, 1u, 0u);
    EXPECT_EQ(Picture(0), Crc("f_bot_boneyard"));
    for (int i = 1; i < 15; i++)
        EXPECT_EQ(Picture(i), Crc("t_what_level_is_this")) << i;
    for (int i = 0; i < LEVELSELECT_ICONS; i++) {
        EXPECT_EQ(Icon(i)->IsActive(), i < 15) << i;
        EXPECT_EQ((Icon(i)->fFlags & FWORLDNODE_SHOWN) != 0, i < 15) << i;
    }
    EXPECT_TRUE(DescriptionIs("LEVEL_ZARVOSPIT", 0));
    Select(3);
    EXPECT_TRUE(DescriptionIs("LEVEL_LOCKED", 0));
    Press("A");
    EXPECT_EQ(screen->m_starting, 0) << "a locked level is not started";
    EXPECT_TRUE(manager->IsActive(FRONTEND_LEVELSELECT));
}

// Everything unlocked: each icon its level's picture by the list's places
// (the cutscene's place skipped); the third icon's description and row pass
// over the cutscene row.
TEST_F(LevelSelect, EveryStoryLevelWithItsPictureAndDescription)
{
    Open(LEVELDISPLAY_STORY, 0xffffffffu, 0u);
    const char* pictures[15] = {"f_bot_boneyard",      "f_banni-wastelands", "f_spectral_cliffs",  "f_gogekka-central",
                                "f_spectral_vale",     "f_zephyr_heights",   "f_ancient-catacombs", "f_gogekka_heights",
                                "f_banni_canyon",      "f_mekko_battle",     "f_cragstone-bridge", "f_zarvos_fortress",
                                "f_dungen gunden",     "f_spectral_zenith",  "f_shadow_temple"};
    for (int i = 0; i < 15; i++)
        EXPECT_EQ(Picture(i), Crc(pictures[i])) << i;
    const struct {
        int index, offset;
    } cases[] = {{0, 0}, {1, 1}, {2, 3}, {14, 15}};
    for (const auto& c : cases) {
        Select(c.index);
        EXPECT_TRUE(DescriptionIs("LEVEL_ZARVOSPIT", c.offset)) << c.index;
    }
    Select(2);
    Press("A");
    EXPECT_EQ(screen->m_starting, 1);
    EXPECT_EQ(screen->m_chosenRow, 4) << "the third icon starts row 4";
}

// Eighteen mazes, by the maze mask.
TEST_F(LevelSelect, TheMazesList)
{
    Open(LEVELDISPLAY_MAZES, 1u, 0x5u);
    EXPECT_EQ(Picture(0), Crc("t_bot_bone_maze29"));
    EXPECT_EQ(Picture(1), Crc("t_what_maze_is_this"));
    EXPECT_EQ(Picture(2), Crc("t_spec_cliff_maze32"));
    EXPECT_EQ(Picture(17), Crc("t_what_maze_is_this"));
    for (int i = 0; i < LEVELSELECT_ICONS; i++)
        EXPECT_TRUE(Icon(i)->IsActive()) << i;
    EXPECT_TRUE(DescriptionIs("LEVEL_MUNMAZE1", 0));
    Select(1);
    EXPECT_TRUE(DescriptionIs("MAZE_LOCKED", 0));
    Select(2);
    EXPECT_TRUE(DescriptionIs("LEVEL_MUNMAZE1", 2));
    Press("A");
    EXPECT_EQ(screen->m_chosenRow, 20);
}

// Everything unlocked, each icon chosen in turn starts its own row: the story
// icons the level rows from 1 without the cutscene row 3, the maze icons the
// maze rows 18 to 35. Each start is called off before the fade ends.
TEST_F(LevelSelect, EachIconStartsItsRow)
{
    const struct {
        ELevelDisplayType type;
        std::vector<int> rows;   // by icon
    } lists[] = {
        {LEVELDISPLAY_STORY, {1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
        {LEVELDISPLAY_MAZES, {18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35}},
    };
    for (const auto& list : lists) {
        Open(list.type, 0xffffffffu, 0xffffffffu);
        for (size_t icon = 0; icon < list.rows.size(); icon++) {
            Select(int(icon));
            Press("A");
            EXPECT_EQ(screen->m_starting, 1) << list.type << " icon " << icon;
            EXPECT_EQ(screen->m_chosenRow, list.rows[icon]) << list.type << " icon " << icon;
            screen->m_starting = 0;
            game->FadeUp(0.0f, 0);
        }
        Press("B");
        ASSERT_FALSE(manager->IsActive(FRONTEND_LEVELSELECT));
    }
}


// Each maze icon's picture names the maze of its row: icon 0,
// "t_bot_bone_maze29", starts row 18, whose world is "TestMaze29".
TEST_F(LevelSelect, EachMazePictureNamesTheMazeOfItsRow)
{
    const char* const pictures[LEVELSELECT_MAZE_STEPS] = {
        "t_bot_bone_maze29",     "t_ban_was_maze26",      "t_spec_cliff_maze32",   "t_gog_cen_gal_maze03",
        "t_gog_cen_sy_maze06",   "t_spec_vale_sy_maze23", "t_zep_hght_gal_maze09", "t_zep_hght_sy_maze08",
        "t_anc_cata_gal_maze12", "t_anc_cata_gal_maze34", "t_gog_hght_maze13",     "t_ban_was_maze28",
        "t_crag_brdg_gal_maze27", "t_crag_brdg_sy_maze22", "t_erw_fort_maze16",    "t_dun_gun_gal_maze17",
        "t_dun_gun_sy_maze33",   "t_spec_zen_maze04"};
    Open(LEVELDISPLAY_MAZES, 1u, 0x3FFFFu);
    for (int i = 0; i < LEVELSELECT_MAZE_STEPS; i++) {
        SCOPED_TRACE(pictures[i]);
        EXPECT_EQ(Picture(i), Crc(pictures[i]));
        const std::string picture = pictures[i];
        EXPECT_EQ(std::string(g_levelInfo[screen->m_firstMazeRow + i].m_worldName),
                  "TestMaze" + picture.substr(picture.size() - 2));
    }
}

// Zarvos Pit's arcade token opens the first maze alone, and that icon starts its row once the fade is over.
TEST_F(LevelSelect, ZarvosPitsTokenOpensTheFirstMazeWhichStarts)
{
    const int bit = StarwispUnlockOfLevel(LEVEL_ZARVOS_PIT);
    ASSERT_EQ(bit, 0);
    Open(LEVELDISPLAY_MAZES, 1u, 1u << bit);
    EXPECT_EQ(Picture(0), Crc("t_bot_bone_maze29"));
    for (int i = 1; i < LEVELSELECT_MAZE_STEPS; i++)
        EXPECT_EQ(Picture(i), Crc("t_what_maze_is_this")) << i;
    Select(1);
    Press("A");
    EXPECT_EQ(screen->m_starting, 0) << "a locked maze is refused";
    Select(0);
    Press("A");
    ASSERT_EQ(screen->m_starting, 1);
    FadingFrames(80);
    EXPECT_EQ(screen->m_starting, 0);
    EXPECT_EQ(game->m_pendingLevel, 18);
    EXPECT_STREQ(g_levelInfo[game->m_pendingLevel].m_worldName, "TestMaze29");
}

// The first level: a fade of a second, the player's start, the opening
// video, the row pending; a disc error pending holds the start until it has
// gone.
TEST_F(LevelSelect, TheFirstLevelStartsAfterItsFadeAndVideo)
{
    Open(LEVELDISPLAY_STORY, 1u, 0u);
    game->m_player.Lives(7);
    const int videos = g_videosPlayed;
    Press("A");
    ASSERT_EQ(screen->m_starting, 1);
    g_diskError.m_resetToMenuRequested = 1;
    FadingFrames(80);
    EXPECT_EQ(screen->m_starting, 1) << "waiting while the disc error is pending";
    EXPECT_EQ(g_videosPlayed, videos);
    EXPECT_TRUE(manager->IsActive(FRONTEND_LEVELSELECT));
    g_diskError.m_resetToMenuRequested = 0;
    FadingFrames(2);
    EXPECT_EQ(screen->m_starting, 0);
    EXPECT_EQ(g_videosPlayed, videos + 1);
    EXPECT_EQ(g_lastVideo, "Media\\ZRK5_CS1");
    EXPECT_EQ(game->m_pendingLevel, 1);
    EXPECT_EQ(game->m_player.Lives(), 3);
    EXPECT_FALSE(manager->IsActive(FRONTEND_LEVELSELECT));
    EXPECT_FALSE(Screen(FRONTEND_MAINMENU)->m_locked) << "the main menu has its input back";
}

TEST_F(LevelSelect, CircleGoesBackToTheMainMenu)
{
    Open(LEVELDISPLAY_STORY, 1u, 0u);
    Press("B");
    EXPECT_FALSE(manager->IsActive(FRONTEND_LEVELSELECT));
    EXPECT_FALSE(Screen(FRONTEND_MAINMENU)->m_locked);
    EXPECT_EQ(screen->m_starting, 0);
}

// The grid of fifteen pictures, the selector on the second, the arrows and
// the description. Overlay space maps to the frame as x' = 256 + 0.8 x,
// y' = 224 - 0.9333 y: the box's first row (y 124) at y' 108, its columns
// (x -200 + 80 c) at x' 96 + 64 c.
TEST_F(LevelSelect, TheGridLooksAsStored)
{
    Open(LEVELDISPLAY_STORY, 0x7u, 0u);
    Pads("2 0 stick=127,0\n6 0 stick=0,0");
    FadingFrames(70);
    EXPECT_EQ(screen->m_pScrollBox->GetSelectedItemIndex(), 1);
    const std::vector<uint8_t> frame = ShownFrame();
    ASSERT_FALSE(frame.empty());
    const std::vector<int> selector = Pixel(frame, 160 - 25, 108);
    EXPECT_GT(selector[0], 200) << "the selector's yellow frame left of the second icon";
    EXPECT_GT(selector[1], 200);
    EXPECT_LT(selector[2], 80);
    // The selector (64 by 64) is scaled to the icon (64 by 64), not to the
    // cell (80 high with the gap of 16).
    const CFWorldNodeOverlay* frameOverlay = screen->m_pScrollBox->m_pSelector;
    ASSERT_NE(frameOverlay, nullptr);
    EXPECT_FLOAT_EQ(frameOverlay->fProperties[FOVERLAYPROP_SCALEX].value, 1.0f);
    EXPECT_FLOAT_EQ(frameOverlay->fProperties[FOVERLAYPROP_SCALEY].value, 1.0f);
    ExpectAsStored(frame, "levelselect.png");
}

}   // namespace
