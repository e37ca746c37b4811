#pragma once

// Where the tests find what they read. The build writes each test program's
// values into one source of its own, so no other object carries a path of the
// checkout; a program defines only the ones it uses.

extern const char* const GULPO_TEST_DATA_DIR;    // stored pictures and fixtures (tests/data)
extern const char* const GULPO_FONT_FACE;        // the font face the font tests render
extern const char* const DEMO_DISC_PATH;         // the demo disc the build makes
extern const char* const ENGINE_DISC_PATH;       // the engine's demo-world disc
extern const char* const DEMO_MOVIE_WORK_PATH;   // the build's folder of the demo disc's movie sources
extern const char* const DEMO_PAD_SCRIPT;        // the soak road's pad script
extern const char* const DEMO_ROAD_PAD_SCRIPT;   // the demo road's pad script
extern const char* const DEMO_SOUND_PAD_SCRIPT;  // the sound road's pad script
extern const char* const LEVELSELECT_PAD_SCRIPT; // the level select's pad script
extern const char* const CREDITS_PAD_SCRIPT;     // the credits' pad script
extern const char* const LEVELLIST_PAD_SCRIPT;   // the level list's pad script
extern const char* const MUSEUM_PAD_SCRIPT;      // the museum's pad script
extern const char* const PAUSE_PAD_SCRIPT;       // the pause screen's pad script
extern const char* const PLAYGROUND_PAD_SCRIPT;  // the playground world's pad script
extern const char* const BONUSMAZE_PAD_SCRIPT;   // Zarvos Pit's bonus maze's pad script
extern const char* const CUTSCENE2_PAD_SCRIPT;   // Vezez's lab's pad script
extern const char* const TESTMAZES_LAYOUTS;      // the test mazes' layouts
extern const char* const TESTMAZE_PAD_SCRIPT;    // a test maze's pad script
extern const char* const ROADS_DIR;              // the folder of the roads (data/*.pads)
extern const char* const GULPOVIA_PATH;          // the program itself
extern const char* const GAME_SCHEMA_REPORT;     // the schema generator's report on the game's classes
