// The high-score tables: defaults, queries, submissions and the ids
// without a table.
#include <gtest/gtest.h>

#include <cstring>

#include "Framework/Saves/CHighscore.h"

namespace {

struct Highscores : testing::Test {
    CHighscore scores;
    void SetUp() override { scores.InitHighScores(); }
    SLevelHighscore Table(int level)
    {
        SLevelHighscore table{};
        EXPECT_TRUE(CHighscore::TableOf(ELevelNames(level), &table));
        return table;
    }
};

TEST_F(Highscores, DefaultsByLevelAndTheGlobalTable)
{
    EXPECT_EQ(scores.m_bytes.U8(3612), 42);
    struct Case {
        int level;
        uint32_t best, last;
    };
    const Case cases[] = {{0, 40000, 4000}, {1, 40000, 4000}, {2, 75000, 7500}, {13, 75000, 7500},
                          {14, 40000, 4000}, {15, 6000, 600}, {41, 6000, 600}, {45, 1000000, 100000}};
    for (const Case& c : cases) {
        EXPECT_EQ(scores.Score(Table(c.level), 0), c.best) << c.level;
        EXPECT_EQ(scores.Score(Table(c.level), 9), c.last) << c.level;
    }
    // Level table 2 by hand: offset 168, entry 4 at 200 scores 6 x 7,500.
    EXPECT_EQ(scores.m_bytes.U32(2 * 84 + 4 * 8), 45000u);
    // The global table at 3,528.
    EXPECT_EQ(scores.m_bytes.U32(3528), 1000000u);
    char initials[4];
    scores.Initials(Table(3), 0, initials);
    EXPECT_EQ(std::strlen(initials), 3u);
}

TEST_F(Highscores, QueriesFindThePositionAboveAnEqualScore)
{
    SHighscoreQueryResult result{};
    struct Case {
        unsigned long score;
        int position;
    };
    const Case cases[] = {{7500, 9}, {7499, -1}, {75000, 0}, {900000, 0}, {37500, 5}, {37499, 6}, {74999, 1}};
    for (const Case& c : cases) {
        EXPECT_EQ(scores.QueryHighscore(ELevelNames(2), &result, c.score), c.position) << c.score;
        EXPECT_EQ(result.position, c.position);
        EXPECT_EQ(result.score, c.score);
    }
}

TEST_F(Highscores, SubmissionsMoveTheTableDown)
{
    SLevelHighscore table = Table(2);
    SHighscoreQueryResult result{};
    ASSERT_EQ(scores.QueryHighscore(ELevelNames(2), &result, 7600), 9);
    std::memcpy(result.initials, "ABC", 3);
    scores.SubmitHighscore(ELevelNames(2), &result);
    EXPECT_EQ(scores.Score(table, 9), 7600u);
    EXPECT_EQ(scores.Score(table, 8), 15000u);
    EXPECT_EQ(scores.Changed(table), 1u);
    EXPECT_EQ(scores.Changed(Table(3)), 0u);

    ASSERT_EQ(scores.QueryHighscore(ELevelNames(2), &result, 80000), 0);
    std::memcpy(result.initials, "XYZ", 3);
    scores.SubmitHighscore(ELevelNames(2), &result);
    EXPECT_EQ(scores.Score(table, 0), 80000u);
    EXPECT_EQ(scores.Score(table, 1), 75000u);
    EXPECT_EQ(scores.Score(table, 9), 15000u);   // the old last one dropped out
    char initials[4];
    scores.Initials(table, 0, initials);
    EXPECT_STREQ(initials, "XYZ");
}

// Initials read from a card are three characters: byte 7 of an entry, never
// set by the game, may hold anything.
TEST_F(Highscores, InitialsEndAtThreeCharacters)
{
    std::memcpy(scores.m_bytes.bytes + 2 * 84 + 4, "ABCD", 4);   // table 2, entry 0
    char initials[4];
    scores.Initials(Table(2), 0, initials);
    EXPECT_STREQ(initials, "ABC");
}

// Level ids 42 to 44 (and any other outside 0 to 41 and 45) have no table:
// a query answers -1 and a submission writes nothing; so does a submission
// at a position outside 0 to 9.
TEST_F(Highscores, IdsAndPositionsWithoutATableWriteNothing)
{
    const CHighscore before = scores;
    SHighscoreQueryResult result{};
    for (int level : {42, 43, 44, 46, -1}) {
        EXPECT_EQ(scores.QueryHighscore(ELevelNames(level), &result, 99999999), -1) << level;
        result.position = 0;
        scores.SubmitHighscore(ELevelNames(level), &result);
    }
    SLevelHighscore table = Table(2);
    for (int position : {-1, 10, 127}) {
        result.position = int8_t(position);
        scores.Submit(&table, &result);
    }
    EXPECT_EQ(std::memcmp(before.m_bytes.bytes, scores.m_bytes.bytes, HIGHSCORE_SIZE), 0);
}

}   // namespace
