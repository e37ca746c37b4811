// What one test leaves in the engine's process-wide tables is gone when the
// next starts: the second test finds neither the class the first registered
// nor its frame time (run alone it passes trivially; the whole program run in
// one process is what it guards).
#include <gtest/gtest.h>

#include "feCore/CFFactoryClass.h"
#include "feCore/CFSystem.h"

namespace {

CFFactoryClass* LeftoverProbeFactory() { return nullptr; }

TEST(FreshProcessTables, AFirstTestLeavesAClassAndAFrameTimeBehind)
{
    ASSERT_EQ(feRegisterClass("LeftoverProbe", LeftoverProbeFactory), 1);
    CFSystem::deltaTSeconds = 0.5f;
    CFSystem::deltaT60ths = 30.0f;
    CFSystem::timeRunning60ths = 99.0f;
}

TEST(FreshProcessTables, TheNextStartsWithoutThem)
{
    EXPECT_EQ(noofRegisteredClasses, 0);
    EXPECT_FLOAT_EQ(CFSystem::deltaTSeconds, 1.0f / 60.0f);
    EXPECT_FLOAT_EQ(CFSystem::deltaT60ths, 1.0f);
    EXPECT_FLOAT_EQ(CFSystem::timeRunning60ths, 0.0f);
}

}   // namespace
