// Every test of this program starts with the engine's process-wide tables as
// a fresh process has them: an empty class table, the frame times of a
// sixtieth of a second and the random sequence at its start. Fixtures
// register the engine's classes, probes or a level sound context by name,
// set the frame times for their steps and draw random numbers, and few take
// them back; a test run after them in one process would otherwise
// find what a test run alone does not: a level would make a camera or sound
// context by name and play differently, a fade would count another frame,
// and a boot would build the game's noise tables from other draws, so its
// fires would flicker and its sound sequences choose otherwise.
#include <gtest/gtest.h>

#include "bMaths/bMathsScalar.h"
#include "feCore/CFFactoryClass.h"
#include "feCore/CFSystem.h"

namespace {

class FreshProcessTables : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override
    {
        noofRegisteredClasses = 0;
        CFSystem::fResetFrameTimes();
        bHoldRand = BMATHS_RAND_START;
    }
};

const bool freshProcessTablesListening = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new FreshProcessTables);
    return true;
}();

}   // namespace
