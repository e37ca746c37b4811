// A start-up object that cannot be allocated stops the program with a message.
#include <gtest/gtest.h>

#include "feCore/fAlloc.h"

namespace {

TEST(StartupAllocation, AnObjectIsPassedOn)
{
    int object = 0;
    EXPECT_EQ(feCheckAllocation(&object, "the system"), &object);
}

TEST(StartupAllocationDeathTest, NullStopsWithAMessage)
{
    EXPECT_EXIT(feCheckAllocation<int>(nullptr, "the mode stack"), testing::ExitedWithCode(1),
                "fMain: Could not allocate the mode stack");
}

}   // namespace
