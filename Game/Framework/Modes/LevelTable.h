// The level table: every row the game-state machine can load, in the order
// the level-select list shows them. A row is a playable level (a world script
// with its level and music packages), a heading of the list ("#" before its
// name) or an unused row at the end.
//
// GAME_LEVEL_TABLE is the one place the rows are written: it gives both the
// level ids (ELevelNames, which the high scores, the saves and the scripts
// use) and the rows of g_levelInfo, in table order. Searches by id stop at an
// unused row and searches by world name at an empty one, so the unused rows
// end every search.
#pragma once
#include <cstdint>

// LEVEL(name, id, maze, world, display, package, music, status, noFade, selectable, shortName),
// HEADING(text) and UNUSED() in row order. "*" before a display name marks a special row.
#define GAME_LEVEL_TABLE(LEVEL, HEADING, UNUSED)                                                                       \
    HEADING("#Main Levels")                                                                                            \
    LEVEL(ZARVOS_PIT, 2, 0, "Zarvos_Pit", "Bot Boneyard", "s_Zarvos_Pit", "music\\m_ep_&_at",                          \
          "Fully Populated/Full Level Art", 0, 1, "Bot Boneyard")                                                      \
    LEVEL(OUTCASTS_OUTPOST_1, 3, 0, "Outcasts_Outpost_1", "Banni Wastelands", "s_Outpost_1", "music\\m_outpost",       \
          "Fully Populated/Full Level Art", 0, 1, "Banni Wastelands")                                                  \
    LEVEL(CUTSCENETEST2, 4, 0, "CutsceneTest2", "Vezez's Lab Cutscene", "", "music\\m_cs2", "Cutscene Level", 0, 1,    \
          "Vezez's Lab")                                                                                               \
    LEVEL(SPECTRAL_REALM_1, 5, 0, "Spectral_Realm_1", "The Spectral Cliffs", "s_Spectral_1", "music\\m_spectral",      \
          "Fully Populated/Full Level Art", 0, 1, "Spectral Cliffs")                                                   \
    LEVEL(GOGEKKA_2, 6, 0, "Gogekka_2", "Gogekka Central", "s_Gogekka_2", "music\\m_gogekka",                          \
          "Fully Populated/Full Level Art", 0, 1, "Gogekka Central")                                                   \
    LEVEL(SPECTRAL_REALM_2, 7, 0, "Spectral_Realm_2", "The Spectral Vale", "s_Spectral_2", "music\\m_spectral",        \
          "Fully Populated/20% Level Art", 0, 1, "Spectral Vale")                                                      \
    LEVEL(MOUNTAINS_1, 8, 0, "Mountains_1", "Zephyr Heights", "s_Mountains_1", "music\\m_mountains",                   \
          "Fully Populated/20% Level Art", 0, 1, "Zephyr Heights")                                                     \
    LEVEL(MOUNTAINS_2, 9, 0, "Mountains_2", "Ancient Catacombs", "s_Mountains_2", "music\\m_mountains",                \
          "Fully Populated/Full Level Art", 0, 1, "AncientCatacombs")                                                  \
    LEVEL(GOGEKKA_3, 10, 0, "Gogekka_3", "Gogekka Heights", "s_Gogekka_3", "music\\m_gogekka",                         \
          "Fully Populated/Full Level Art", 0, 1, "Gogekka Heights")                                                   \
    LEVEL(OUTCASTS_OUTPOST_2, 11, 0, "Outcasts_Outpost_2", "Banni Canyon", "s_Outpost_2", "music\\m_outpost",          \
          "Fully Populated/30% Level Art", 0, 1, "Banni Canyon")                                                       \
    LEVEL(OUTCASTS_MEKKO, 12, 0, "Outcasts_Mekko", "Mekko Battle", "s_OO2_Mekko", "music\\m_cs5",                      \
          "Mekko Training Level", 0, 1, "Mekko Battle")                                                                \
    LEVEL(MOUNTAINS_3, 13, 0, "Mountains_3", "Cragstone Bridge", "s_Mountains_3", "music\\m_mountains",                \
          "Fully Populated/20% Level Art", 0, 1, "Cragstone Bridge")                                                   \
    LEVEL(GOEN_1, 14, 0, "Goen_1", "Vezez's Fortress", "s_Goen_1", "music\\m_goen", "65% Population/Full Level Art",   \
          0, 1, "Vezez's Fortress")                                                                                    \
    LEVEL(GOEN_2, 15, 0, "Goen_2", "Dungen Gunden", "s_Goen_2", "music\\m_goen", "Fully Populated/Full Level Art", 0,  \
          1, "Dungen Gunden")                                                                                          \
    LEVEL(SPECTRAL_REALM_3, 16, 0, "Spectral_Realm_3", "The Spectral Zenith", "s_Spectral_3", "music\\m_spectral",     \
          "65% Population/20% Level Art", 0, 1, "Spectral Zenith")                                                     \
    LEVEL(ANCIENT_TEMPLE, 17, 0, "Ancient_Temple", "Shadow Temple", "s_Ancient_Temple", "music\\m_ep_&_at",            \
          "Blueprint/90% Level Art", 0, 1, "Shadow Temple")                                                            \
    HEADING("#Test Levels")                                                                                            \
    LEVEL(TESTMAZE29, 18, 1, "TestMaze29", "Maze Game 29", "", "music\\m_vr", "Test", 1, 1, " ")                       \
    LEVEL(TESTMAZE26, 19, 1, "TestMaze26", "Maze Game 26", "", "music\\m_vr", "Test", 1, 1, " ")                       \
    LEVEL(TESTMAZE32, 20, 1, "TestMaze32", "Maze Game 32", "", "music\\m_vr", "Test", 1, 1, " ")                       \
    LEVEL(TESTMAZE03, 21, 1, "TestMaze03", "Maze Game 03", "", "music\\m_vr", "Test", 1, 1, " ")                       \
    LEVEL(TESTMAZE06, 22, 1, "TestMaze06", "Maze Game 06", "", "music\\m_vr", "Test", 1, 1, " ")                       \
    LEVEL(TESTMAZE23, 23, 1, "TestMaze23", "Maze Game 23", "", "music\\m_vr", "Test", 1, 1, " ")                       \
    LEVEL(TESTMAZE09, 24, 1, "TestMaze09", "Maze Game 09", "", "music\\m_vr", "Test", 1, 1, " ")                       \
    LEVEL(TESTMAZE08, 25, 1, "TestMaze08", "Maze Game 08", "", "music\\m_vr", "Test", 1, 1, " ")                       \
    LEVEL(TESTMAZE12, 26, 1, "TestMaze12", "Maze Game 12", "", "music\\m_vr", "Test", 1, 1, " ")                       \
    LEVEL(TESTMAZE34, 27, 1, "TestMaze34", "Maze Game 34", "", "music\\m_vr", "Test", 1, 1, " ")                       \
    LEVEL(TESTMAZE13, 28, 1, "TestMaze13", "Maze Game 13", "", "music\\m_vr", "Test", 1, 1, " ")                       \
    LEVEL(TESTMAZE28, 29, 1, "TestMaze28", "Maze Game 28", "", "music\\m_vr", "Test", 1, 1, " ")                       \
    LEVEL(TESTMAZE27, 30, 1, "TestMaze27", "Maze Game 27", "", "music\\m_vr", "Test", 1, 1, " ")                       \
    LEVEL(TESTMAZE22, 31, 1, "TestMaze22", "Maze Game 22", "", "music\\m_vr", "Test", 1, 1, " ")                       \
    LEVEL(TESTMAZE16, 32, 1, "TestMaze16", "Maze Game 16", "", "music\\m_vr", "Test", 1, 1, " ")                       \
    LEVEL(TESTMAZE17, 33, 1, "TestMaze17", "Maze Game 17", "", "music\\m_vr", "Test", 1, 1, " ")                       \
    LEVEL(TESTMAZE33, 34, 1, "TestMaze33", "Maze Game 33", "", "music\\m_vr", "Test", 1, 1, " ")                       \
    LEVEL(TESTMAZE04, 35, 1, "TestMaze04", "Maze Game 04", "", "music\\m_vr", "Test", 1, 1, " ")                       \
    LEVEL(MUSEUM, 43, 0, "Museum", "*Vexlo Museum Test", "s_frontend", "music\\m_ep_&_at", "Test", 0, 1, " ")          \
    LEVEL(ZRK5FRONTEND, 44, 0, "ZRK5FrontEnd", "*FrontEndZarvosPit", "s_frontend", "music\\m_ep_&_at", "Test", 0, 1,   \
          " ")                                                                                                         \
    UNUSED() UNUSED() UNUSED() UNUSED() UNUSED() UNUSED() UNUSED() UNUSED() UNUSED() UNUSED()

#define GAME_LEVEL_ID(name, id, ...) LEVEL_##name = id,
#define GAME_LEVEL_NO_ID(...)

enum ELevelNames : int32_t {
    LEVEL_SECTION_HEADING = 1,
    LEVEL_UNUSED = 45,   // ends a search by id
    GAME_LEVEL_TABLE(GAME_LEVEL_ID, GAME_LEVEL_NO_ID, GAME_LEVEL_NO_ID)
};

#undef GAME_LEVEL_ID
#undef GAME_LEVEL_NO_ID

constexpr int LEVEL_TABLE_ROWS = 48;
constexpr int LEVEL_WORLD_NAME_SIZE = 67;
constexpr int LEVEL_MUSIC_NAME_SIZE = 64;

// One row of the level table.
struct SLevelInfo {
    ELevelNames m_levelId;
    uint8_t m_mazeLevel;                       // 1 for the 3D maze rows
    char m_worldName[LEVEL_WORLD_NAME_SIZE];   // the level world's script; empty in unused rows
    const char* m_displayName;
    const char* m_packageName;                    // empty for none
    char m_musicPackage[LEVEL_MUSIC_NAME_SIZE];   // empty for none
    const char* m_status;                         // how far the level's making has come
    int32_t m_noFadeUp;                           // enter play without fading up
    int32_t m_selectable;                         // 1 for a row the player can load
    const char* m_shortName;                      // for the memory-card comment; " " for none
};

extern const SLevelInfo g_levelInfo[LEVEL_TABLE_ROWS];

// A copy of the row; an unused row for any row past the table.
SLevelInfo GetCurrentLevelStructAt(unsigned char row);
