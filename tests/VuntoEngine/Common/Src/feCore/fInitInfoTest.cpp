// The early pass over the command line: heap size and start-up flag word.
#include <string>

#include "feCoreTestEnv.h"

namespace {

using InitInfo = feCoreTestEnv;

// Without arguments the defaults apply: a heap size of 20480 and the flag word 516, which is 0x200
// and 0x4. The switch tests below change bits on top of that word.
TEST_F(InitInfo, DefaultsWithoutArguments)
{
    SetCommandLine({});
    GetInitInfoFromCommandLine();
    EXPECT_EQ(feHeapSize, 20480);
    EXPECT_EQ(feInitFlags, 516u);
}

TEST_F(InitInfo, SwitchesSetAndClearTheirBits)
{
    // A switch is on when it stands alone, or has the value 1 or "true" in any case; "yes" does
    // not count. The exclusive switch works the other way round: it sets bit 0x1 when it is off.
    const struct {
        const char* argument;
        int32_t heapSize;
        uint32_t flags;
    } cases[] = {
        {"hs=100", 100, 516},
        {"HeapSize=8192", 8192, 516},
        {"heapsize=lots", 0, 516},
        {"initflags=0", 20480, 516},   // the list does not exist yet: the default stays
        {"nodebugoutput", 20480, 516 | 0x8},
        {"nd=0", 20480, 516},
        {"vr=TrUe", 20480, 516 | 0x2},
        {"verboseresources=yes", 20480, 516},
        {"nonexclusive=1", 20480, 516 | 0x1},
        {"nex", 20480, 516 | 0x1},
        {"exclusive=0", 20480, 516 | 0x1},
        {"ex=TRUE", 20480, 516},
        {"exclusive=1", 20480, 516},
        {"unknown=1", 20480, 516},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argument);
        SetCommandLine({c.argument});
        GetInitInfoFromCommandLine();
        EXPECT_EQ(feHeapSize, c.heapSize);
        EXPECT_EQ(feInitFlags, c.flags);
    }
}

TEST_F(InitInfo, SettingsOfOneArgumentApplyInOrder)
{
    // The character 0x95 separates settings within one argument. The later nd=false undoes the
    // first nd, the quotes around 64 are dropped, and ex=0 sets bit 0x1. The log gives the index
    // of the argument before each setting.
    SetCommandLine({std::string("nd") + char(0x95) + "hs=\"64\"" + char(0x95) + "nd=false", "ex=0"});
    GetInitInfoFromCommandLine();
    EXPECT_EQ(feHeapSize, 64);
    EXPECT_EQ(feInitFlags, 516u | 0x1);
    EXPECT_NE(log.find("0: nd\n0: hs=\"64\"\n0: nd=false\n1: ex=0\n"), std::string::npos);
}

TEST_F(InitInfo, ArgumentsAreNotJoined)
{
    SetCommandLine({"w=\"a", "nodebugoutput\""});
    GetInitInfoFromCommandLine();
    EXPECT_EQ(feInitFlags, 516u);   // "nodebugoutput\"" is not the switch
}

TEST_F(InitInfo, FlagWordWithBit0x4000ReadsNoArguments)
{
    // Settings, unlike SetCommandLine alone, makes the list exist, so initflags is found this
    // time; 16384 is 0x4000.
    Settings({"initflags=16384", "hs=99"});
    GetInitInfoFromCommandLine();
    EXPECT_EQ(feInitFlags, 16384u);
    EXPECT_EQ(feHeapSize, 99);   // read as every setting is read, from the list
    // These arguments would set bit 0x8 and a heap size of 10, but the list from before still
    // supplies both values.
    SetCommandLine({"nd", "hs=10"});
    GetInitInfoFromCommandLine();
    EXPECT_EQ(feInitFlags, 16384u);
    EXPECT_EQ(feHeapSize, 99);
}

}   // namespace
