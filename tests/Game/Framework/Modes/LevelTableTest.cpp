// The level table: chosen rows checked field by field against the list the
// level select is made from, the unused rows at its end, the ids, and the
// copy given for a row past the table.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "Framework/Modes/LevelTable.h"

namespace {

void ExpectRow(const SLevelInfo& row, const SLevelInfo& expected)
{
    EXPECT_EQ(row.m_levelId, expected.m_levelId);
    EXPECT_EQ(row.m_mazeLevel, expected.m_mazeLevel);
    EXPECT_STREQ(row.m_worldName, expected.m_worldName);
    EXPECT_STREQ(row.m_displayName, expected.m_displayName);
    EXPECT_STREQ(row.m_packageName, expected.m_packageName);
    EXPECT_STREQ(row.m_musicPackage, expected.m_musicPackage);
    EXPECT_STREQ(row.m_status, expected.m_status);
    EXPECT_EQ(row.m_noFadeUp, expected.m_noFadeUp);
    EXPECT_EQ(row.m_selectable, expected.m_selectable);
    EXPECT_STREQ(row.m_shortName, expected.m_shortName);
}

const SLevelInfo UNUSED_ROW = {LEVEL_UNUSED, 0, "", "", "", "", "", 0, 0, " "};

TEST(LevelTable, RowsAsTheLevelListGivesThem)
{
    const struct {
        int row;
        SLevelInfo expected;
    } cases[] = {
        {0, {ELevelNames(1), 0, "#Main Levels", "#Main Levels", "", "", "", 0, 0, " "}},
        {1,
         {ELevelNames(2), 0, "Zarvos_Pit", "Bot Boneyard", "s_Zarvos_Pit", "music\\m_ep_&_at",
          "Fully Populated/Full Level Art", 0, 1, "Bot Boneyard"}},
        {3,
         {ELevelNames(4), 0, "CutsceneTest2", "Vezez's Lab Cutscene", "", "music\\m_cs2", "Cutscene Level", 0, 1,
          "Vezez's Lab"}},
        {8,
         {ELevelNames(9), 0, "Mountains_2", "Ancient Catacombs", "s_Mountains_2", "music\\m_mountains",
          "Fully Populated/Full Level Art", 0, 1, "AncientCatacombs"}},
        {11,
         {ELevelNames(12), 0, "Outcasts_Mekko", "Mekko Battle", "s_OO2_Mekko", "music\\m_cs5", "Mekko Training Level",
          0, 1, "Mekko Battle"}},
        {13,
         {ELevelNames(14), 0, "Goen_1", "Vezez's Fortress", "s_Goen_1", "music\\m_goen",
          "65% Population/Full Level Art", 0, 1, "Vezez's Fortress"}},
        {16,
         {ELevelNames(17), 0, "Ancient_Temple", "Shadow Temple", "s_Ancient_Temple", "music\\m_ep_&_at",
          "Blueprint/90% Level Art", 0, 1, "Shadow Temple"}},
        {17, {ELevelNames(1), 0, "#Test Levels", "#Test Levels", "", "", "", 0, 0, " "}},
        {18, {ELevelNames(18), 1, "TestMaze29", "Maze Game 29", "", "music\\m_vr", "Test", 1, 1, " "}},
        {35, {ELevelNames(35), 1, "TestMaze04", "Maze Game 04", "", "music\\m_vr", "Test", 1, 1, " "}},
        {36, {ELevelNames(43), 0, "Museum", "*Vexlo Museum Test", "s_frontend", "music\\m_ep_&_at", "Test", 0, 1, " "}},
        {37,
         {ELevelNames(44), 0, "ZRK5FrontEnd", "*FrontEndZarvosPit", "s_frontend", "music\\m_ep_&_at", "Test", 0, 1,
          " "}},
        {38, UNUSED_ROW},
        {47, UNUSED_ROW},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        ExpectRow(g_levelInfo[c.row], c.expected);
        ExpectRow(GetCurrentLevelStructAt(c.row), c.expected);
    }
}

TEST(LevelTable, LevelIdsNameTheirRows)
{
    const struct {
        ELevelNames id;
        int row;
    } cases[] = {{LEVEL_ZARVOS_PIT, 1},      {LEVEL_CUTSCENETEST2, 3}, {LEVEL_OUTCASTS_MEKKO, 11},
                 {LEVEL_ANCIENT_TEMPLE, 16}, {LEVEL_TESTMAZE29, 18},   {LEVEL_TESTMAZE04, 35},
                 {LEVEL_MUSEUM, 36},         {LEVEL_ZRK5FRONTEND, 37}};
    for (const auto& c : cases)
        EXPECT_EQ(g_levelInfo[c.row].m_levelId, c.id) << c.row;
    EXPECT_EQ(LEVEL_SECTION_HEADING, 1);
    EXPECT_EQ(LEVEL_UNUSED, 45);

    // Every level but the headings and the unused rows has an id of its own,
    // and the maze rows are the ones entered without a fade.
    std::set<int> ids;
    for (int row = 0; row < LEVEL_TABLE_ROWS; row++) {
        const SLevelInfo& level = g_levelInfo[row];
        const bool heading = level.m_displayName[0] == '#';
        EXPECT_EQ(heading, level.m_levelId == LEVEL_SECTION_HEADING) << row;
        EXPECT_EQ(level.m_noFadeUp, level.m_mazeLevel) << row;
        EXPECT_EQ(level.m_selectable, !heading && level.m_levelId != LEVEL_UNUSED) << row;
        if (level.m_selectable) {
            EXPECT_TRUE(ids.insert(level.m_levelId).second) << row;
        }
    }
    EXPECT_EQ(ids.size(), 36u);
}

// The checkpoint header asks for the row after the current one, which is past the table after the last.
TEST(LevelTable, RowsPastTheTableAreUnused)
{
    for (int row : {48, 49, 200, 255}) {
        SCOPED_TRACE(row);
        ExpectRow(GetCurrentLevelStructAt(static_cast<unsigned char>(row)), UNUSED_ROW);
    }
}

}   // namespace
