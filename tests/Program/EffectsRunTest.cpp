// The effects world as the program plays it on the engine disc: five seconds
// of levels/demo/effects, a node of every effect class, log no complaint of
// the effects': every effect drawing through the world's 3D vertex buffer
// finds one to lock, and the drip stands in the simulation its drops fall
// through. The kernel's own start-up lines are the only warnings.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "ProgramRun.h"
#include "TestPaths.h"

namespace {

TEST(EffectsRun, EveryEffectDrawsWithoutAWarning)
{
    const ProgramRun run = RunProgram(std::string("--frames 305 --draw-frames 106-108 --disc ") + ENGINE_DISC_PATH +
                                      " world=levels/demo/effects");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("End of program"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Could not lock"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("not placed as a descendent"), std::string::npos) << run.output;
    std::istringstream lines(run.output);
    for (std::string line; std::getline(lines, line);) {
        if (line.find("WARNING") != std::string::npos) {
            EXPECT_NE(line.find("bkSetVerboseLevel: Setting level < BDVERBOSE_ASSERTS"), std::string::npos) << line;
        }
    }
}

}   // namespace
