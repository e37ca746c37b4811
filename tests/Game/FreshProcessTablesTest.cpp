// What one test leaves in the engine's process-wide tables is gone when the
// next starts: the second test finds neither the class the first registered,
// nor its frame time, nor its draws from the random sequence (run alone it
// passes trivially; the whole program run in one process is what it guards).
#include <gtest/gtest.h>

#include "bMaths/bMathsScalar.h"
#include "feCore/CFFactoryClass.h"
#include "feCore/CFSystem.h"

namespace {

CFFactoryClass* LeftoverProbeFactory() { return nullptr; }

TEST(FreshProcessTables, AFirstTestLeavesAClassAFrameTimeAndDrawsBehind)
{
    ASSERT_EQ(feRegisterClass("LeftoverProbe", LeftoverProbeFactory), 1);
    CFSystem::deltaTSeconds = 0.5f;
    CFSystem::deltaT60ths = 30.0f;
    CFSystem::timeRunning60ths = 99.0f;
    for (int i = 0; i < 5; i++)
        bmRand();
}

TEST(FreshProcessTables, TheNextStartsWithoutThem)
{
    EXPECT_EQ(noofRegisteredClasses, 0);
    EXPECT_FLOAT_EQ(CFSystem::deltaTSeconds, 1.0f / 60.0f);
    EXPECT_FLOAT_EQ(CFSystem::deltaT60ths, 1.0f);
    EXPECT_FLOAT_EQ(CFSystem::timeRunning60ths, 0.0f);
    // From seed 1: 1 * 214013 + 2531011 = 2745024, whose bits 16 to 30 are
    // 41; the next states, 3357800067 and 415139642, give 18467 and 6334.
    EXPECT_EQ(bmRand(), 41);
    EXPECT_EQ(bmRand(), 18467);
    EXPECT_EQ(bmRand(), 6334);
}

}   // namespace
