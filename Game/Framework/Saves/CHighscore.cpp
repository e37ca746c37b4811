// The high-score tables and their defaults.
#include "Framework/Saves/CHighscore.h"

#include <cstring>

namespace {

// 43 tables of 84 bytes (42 level tables and the global one) come first: 43 * 84 = 3612.
constexpr int COUNT_OFFSET = 3612;
constexpr int CHANGED_OFFSET = 80;

// The default initials, best first: the level tables' and the global table's.
const char LEVEL_INITIALS[HIGHSCORE_ENTRIES][4] = {"GUL", "ZAR", "MEK", "ORB", "PIT",
                                                   "KOR", "VUN", "DOT", "ROK", "JIB"};
const char GLOBAL_INITIALS[HIGHSCORE_ENTRIES][4] = {"ACE", "BOB", "CAT", "DAN", "EVE",
                                                    "FOX", "GUS", "HAL", "IVY", "JON"};

// Entry 3 of level table 2 lies at 2 * 84 + 3 * 8 = 192.
int EntryOffset(SLevelHighscore table, int entry)
{
    return table.offset + 8 * entry;
}

// Levels 0, 1 and 14 step by 4000, 2 to 13 by 7500 and 15 upwards by 600, so their best default
// scores are 40000, 75000 and 6000.
uint32_t LevelStep(int level)
{
    if (level <= 1 || level == 14)
        return 4000;
    return level <= 13 ? 7500 : 600;
}

}   // namespace

CHighscore::CHighscore()
{
    // InitHighScores takes its loop bound from this byte; left at zero, no level table would be
    // filled.
    m_bytes.SetU8(COUNT_OFFSET, HIGHSCORE_LEVEL_TABLES);
}

bool CHighscore::TableOf(ELevelNames level, SLevelHighscore* table)
{
    if (level == HIGHSCORE_GLOBAL_LEVEL) {
        table->offset = HIGHSCORE_LEVEL_TABLES * HIGHSCORE_TABLE_SIZE;
        return true;
    }
    if (level < 0 || level >= HIGHSCORE_LEVEL_TABLES)
        return false;
    table->offset = int(level) * HIGHSCORE_TABLE_SIZE;
    return true;
}

void CHighscore::InitHighScores()
{
    // The count is read as a signed byte: a negative one fills no level table, and the loop's
    // second test stops a large one at 42.
    const int tables = int(int8_t(m_bytes.U8(COUNT_OFFSET)));
    for (int level = 0; level < tables && level < HIGHSCORE_LEVEL_TABLES; level++)
        FillTable(SLevelHighscore{level * HIGHSCORE_TABLE_SIZE}, LevelStep(level), LEVEL_INITIALS);
    SLevelHighscore global;
    TableOf(ELevelNames(HIGHSCORE_GLOBAL_LEVEL), &global);
    FillTable(global, 100000, GLOBAL_INITIALS);
}

void CHighscore::FillTable(SLevelHighscore table, uint32_t step, const char (*initials)[4])
{
    for (int k = 0; k < HIGHSCORE_ENTRIES; k++) {
        m_bytes.SetU32(EntryOffset(table, k), uint32_t(10 - k) * step);
        // Three characters are copied without the terminator, as the field holds just three.
        std::memcpy(m_bytes.bytes + EntryOffset(table, k) + 4, initials[k], 3);
    }
}

int CHighscore::QueryTable(SLevelHighscore* table, unsigned long score) const
{
    if (score < Score(*table, HIGHSCORE_ENTRIES - 1))
        return -1;
    if (score >= Score(*table, 0))
        return 0;
    // A tie ranks above the older equal score. With defaults of 40000 down to 4000, a score of
    // 22000 lies between entry 4 (24000) and entry 5 (20000) and gives 5.
    for (int k = 1; k < HIGHSCORE_ENTRIES; k++)
        if (Score(*table, k) <= score && score < Score(*table, k - 1))
            return k;
    return -1;
}

int CHighscore::QueryHighscore(ELevelNames level, SHighscoreQueryResult* result, unsigned long score)
{
    SLevelHighscore table;
    result->score = uint32_t(score);
    result->position = -1;
    // Score and position are already set here, so a level without a table still leaves a position
    // that Submit rejects. The initials are left to the caller.
    if (!TableOf(level, &table))
        return -1;
    result->position = int8_t(QueryTable(&table, score));
    return result->position;
}

void CHighscore::SubmitHighscore(ELevelNames level, SHighscoreQueryResult* result)
{
    SLevelHighscore table;
    if (TableOf(level, &table))
        Submit(&table, result);
}

void CHighscore::Submit(SLevelHighscore* table, SHighscoreQueryResult* result)
{
    // The position is taken from the result without comparing scores again, so the table must not
    // change between the query and the submission.
    const int position = result->position;
    if (position < 0 || position >= HIGHSCORE_ENTRIES)
        return;
    // Works from the bottom up so that each entry is copied before it is overwritten; the old
    // tenth entry drops out.
    for (int k = HIGHSCORE_ENTRIES - 1; k > position; k--)
        std::memcpy(m_bytes.bytes + EntryOffset(*table, k), m_bytes.bytes + EntryOffset(*table, k - 1), 8);
    m_bytes.SetU32(EntryOffset(*table, position), result->score);
    std::memcpy(m_bytes.bytes + EntryOffset(*table, position) + 4, result->initials, 3);
    m_bytes.SetU32(table->offset + CHANGED_OFFSET, 1);
}

uint32_t CHighscore::Score(SLevelHighscore table, int entry) const
{
    return m_bytes.U32(EntryOffset(table, entry));
}

void CHighscore::Initials(SLevelHighscore table, int entry, char out[4]) const
{
    // Byte 7 of an entry is never set: the initials end at three characters.
    std::memcpy(out, m_bytes.bytes + EntryOffset(table, entry) + 4, 3);
    out[3] = '\0';
}

uint32_t CHighscore::Changed(SLevelHighscore table) const
{
    return m_bytes.U32(table.offset + CHANGED_OFFSET);
}
