// No two levels of the demo disc share a sky or a floor colour.
#include <gtest/gtest.h>

#include <iterator>

#include "LevelLooks.h"

namespace {

TEST(LevelLooks, NoTwoLevelsShareASkyOrAFloor)
{
    const int count = int(std::size(kLevelLooks));
    for (int i = 0; i < count; i++)
        for (int j = i + 1; j < count; j++) {
            const LevelLook& a = kLevelLooks[i];
            const LevelLook& b = kLevelLooks[j];
            EXPECT_GT(LevelLookDistance(a.sky, b.sky), kLevelLookSame) << a.world << " and " << b.world << ": skies";
            EXPECT_GT(LevelLookDistance(a.floor, b.floor), kLevelLookSame) << a.world << " and " << b.world << ": floors";
        }
}

}   // namespace
