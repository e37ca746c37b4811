// The high scores: a top-ten table per level id (0 to 41) and a global table
// (level id 45). The tables travel inside the options file, so the object is
// kept as its 3,616 bytes in the file's layout (big-endian), read and
// written through accessors:
//    0  3,528  42 level tables of 84 bytes     3,528  84  the global table
//    3,612  1  the number of level tables (42)  3,613  3  not used
// A table holds ten entries, best first, of 8 bytes (score u32, three
// initials, one byte not used), then a changed flag (u32) at 80.
#pragma once
#include <cstdint>

#include "Framework/Modes/CGameBlock.h"
#include "Framework/Modes/LevelTable.h"

constexpr int HIGHSCORE_SIZE = 3616;
constexpr int HIGHSCORE_TABLE_SIZE = 84;
constexpr int HIGHSCORE_ENTRIES = 10;
constexpr int HIGHSCORE_LEVEL_TABLES = 42;
constexpr int HIGHSCORE_GLOBAL_LEVEL = 45;
// The part of the object the options file carries: the tables and the count.
constexpr int HIGHSCORE_SAVED_SIZE = 3612;

// A table inside the object: its offset there.
struct SLevelHighscore {
    int offset;
};

struct SHighscoreQueryResult {
    int8_t position;   // 0 to 9, or -1 when the score does not enter the table
    char initials[3];
    uint32_t score;
};

class CHighscore {
public:
    CHighscore();
    // Writes the default tables.
    void InitHighScores();
    // The position the score takes in the level's table (-1 none, and for a
    // level without a table); the score and position go into the result.
    int QueryHighscore(ELevelNames level, SHighscoreQueryResult* result, unsigned long score);
    // Enters the result into the level's table.
    void SubmitHighscore(ELevelNames level, SHighscoreQueryResult* result);
    // The position of the score in the table: -1 below the tenth entry, 0 at or
    // above the first, else k with entry k <= score < entry k-1.
    int QueryTable(SLevelHighscore* table, unsigned long score) const;
    // Moves the entries from the result's position down one, writes the result
    // there and sets the changed flag; a position outside 0 to 9 writes nothing.
    void Submit(SLevelHighscore* table, SHighscoreQueryResult* result);

    uint32_t Score(SLevelHighscore table, int entry) const;
    // The entry's initials: at most three characters and a terminator.
    void Initials(SLevelHighscore table, int entry, char out[4]) const;
    uint32_t Changed(SLevelHighscore table) const;
    // The table of a level id; false for an id without one.
    static bool TableOf(ELevelNames level, SLevelHighscore* table);

    TGameBlock<HIGHSCORE_SIZE> m_bytes = {};

private:
    // Ten entries scoring 10, 9 .. 1 times the step, with the initials.
    void FillTable(SLevelHighscore table, uint32_t step, const char (*initials)[4]);
};
