// Reading the pads: control values, reading one control, plugging and
// unplugging, transfer errors and the reset combination.
#include <string>
#include <vector>

#include "bInputTestEnv.h"

namespace {

using InputPads = bInputTestEnv;

constexpr uint32_t kPercent50 = biPercentCode(50);

// Returns a reference, so tests can also plant a raw value in the pad record. The control must
// come without flag, percent or pad bits, because the code is used directly as an array index
// after the subtraction.
int32_t& ControlValue(int pad, uint32_t control) { return bPadRecords[pad].values[control - BICONTROL_FIRST]; }

// The two vectors grow together: entry i of frames is the retrace at which text i arrived.
struct Seen {
    std::vector<std::string> texts;
    std::vector<uint32_t> frames;
};

void Record(char*, char* text, void*, void* context)
{
    auto* seen = static_cast<Seen*>(context);
    // A std::string must not be built from a null pointer, so a missing text is recorded as a
    // visible marker.
    seen->texts.push_back(text ? text : "(null)");
    seen->frames.push_back(plRetraceCount());
}

TEST_F(InputPads, ControlValuesFollowTheClampedPad)
{
    Start("0 0 buttons=A,START stick=0,127 cstick=-74,0 triggers=200,100 analog=0,105\n");
    struct Case {
        uint32_t code;
        int mode;
        int value;
    };
    // The modes treat the sign differently: signed keeps it, magnitude drops it, and digital
    // accepts only positive values, so stick up needs the invert flag to count as pressed. A
    // percentage scales digital results too. The clamped 70 of 150 gives 70 * 32760 / 150 = 15288.
    const Case cases[] = {
        {BICONTROL_STICKX, BIREAD_SIGNED, 0},
        {BICONTROL_STICKY, BIREAD_SIGNED, -32760},   // up reads negative
        {BICONTROL_STICKY, BIREAD_MAGNITUDE, 32760},
        {BICONTROL_STICKY, BIREAD_DIGITAL, 0},
        {BICONTROL_STICKY | BICODE_INVERT, BIREAD_DIGITAL, 32760},
        {BICONTROL_CSTICKX, BIREAD_SIGNED, -32760},
        {BICONTROL_ANALOGL, BIREAD_SIGNED, 32760},   // 200 clamps to the full 150
        {BICONTROL_L, BIREAD_SIGNED, 32760},         // and clicks the button
        {BICONTROL_ANALOGR, BIREAD_SIGNED, 15288},   // 100 clamps to 70
        {BICONTROL_ANALOGR, BIREAD_DIGITAL, 32760},
        {BICONTROL_R, BIREAD_DIGITAL, 0},
        {BICONTROL_ANALOGA, BIREAD_SIGNED, 32760},   // forced while A is down
        {BICONTROL_ANALOGB, BIREAD_SIGNED, 16380},
        {BICONTROL_ANALOGB, BIREAD_DIGITAL, 0},      // read as a button it is B's button bit
        {BICONTROL_A, BIREAD_DIGITAL, 32760},
        {BICONTROL_B, BIREAD_DIGITAL, 0},
        {BICONTROL_START | kPercent50, BIREAD_DIGITAL, 16380},
        {BICONTROL_START | kPercent50, BIREAD_MAGNITUDE, 16380},
        {BICONTROL_START | kPercent50, BIREAD_SIGNED, 16380},
        {BICONTROL_A | biPadCode(1), BIREAD_DIGITAL, 0},   // nothing in port 1
        {BICONTROL_A | BICODE_NOPAD, BIREAD_DIGITAL, 0},
        {BICONTROL_A | BICODE_PAD01, BIREAD_DIGITAL, 0},   // only expanded when bound
        {222, BIREAD_SIGNED, 0},
        {243, BIREAD_SIGNED, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Value(c.code, c.mode), c.value) << std::hex << c.code << " mode " << c.mode;
}

TEST_F(InputPads, SquareStickAndButtonThresholds)
{
    Start("");
    struct Case {
        uint32_t control;
        int32_t raw;
        uint32_t flags;
        int mode;
        int value;
    };
    // The square stick flag stretches the range and stops at 32759 either way: 10000 * 32759 /
    // 25738 is cut to 12727. The C stick reaches the limit earlier, at 24342. The digital
    // threshold lies just above a quarter of 32760: 8190 is still up and 8191 is down, tested
    // after the inversion.
    const Case cases[] = {
        {BICONTROL_STICKX, 25738, BICODE_SQUARESTICK, BIREAD_SIGNED, 32759},
        {BICONTROL_STICKY, 32760, BICODE_SQUARESTICK, BIREAD_SIGNED, 32759},
        {BICONTROL_STICKX, -30000, BICODE_SQUARESTICK, BIREAD_SIGNED, -32759},
        {BICONTROL_STICKX, 10000, BICODE_SQUARESTICK, BIREAD_SIGNED, 12727},
        {BICONTROL_CSTICKX, 24342, BICODE_SQUARESTICK, BIREAD_SIGNED, 32759},
        {BICONTROL_CSTICKY, -32760, BICODE_SQUARESTICK, BIREAD_MAGNITUDE, 32759},
        {BICONTROL_ANALOGL, 30000, BICODE_SQUARESTICK, BIREAD_SIGNED, 30000},   // not a stick
        {BICONTROL_STICKX, -8191, BICODE_INVERT, BIREAD_DIGITAL, 32760},
        {BICONTROL_STICKX, -8190, BICODE_INVERT, BIREAD_DIGITAL, 0},
        {BICONTROL_STICKX, 8191, 0, BIREAD_DIGITAL, 32760},
        {BICONTROL_STICKX, 8190, 0, BIREAD_DIGITAL, 0},
        {BICONTROL_STICKX, 9000, BICODE_INVERT, BIREAD_DIGITAL, 0},
    };
    for (const Case& c : cases) {
        // The raw value goes straight into the record and is tested with no device read in
        // between, so the pad script and its clamping play no part. It is cleared again afterwards
        // to keep the cases independent.
        ControlValue(0, c.control) = c.raw;
        EXPECT_EQ(Value(c.control | c.flags, c.mode), c.value) << c.control << " at " << c.raw;
        ControlValue(0, c.control) = 0;
    }
}

TEST_F(InputPads, PlugAndUnplugRaisePadChangeOnce)
{
    Start("3 2 plug\n6 2 unplug\n");
    Seen seen;
    // The callback can be set only once the kernel runs, so it comes after Start. Each text is the
    // pad number followed by 1 for plugged or 0 for unplugged.
    ASSERT_NE(bkTrapEventCallback("_PadChange", Record, &seen), nullptr);
    std::vector<int> results;
    while (Frame() < 8)
        results.push_back(Read());
    // The first read also reports the pad found on port 0 at start-up.
    EXPECT_EQ(results, (std::vector<int>{1, 0, 1, 0, 0, 1, 0, 0}));
    EXPECT_EQ(seen.texts, (std::vector<std::string>{"2 1", "2 0"}));
    EXPECT_EQ(seen.frames, (std::vector<uint32_t>{3, 6}));
    EXPECT_NE(log.find("2 1\n"), std::string::npos);
    EXPECT_EQ(bPadRecords[2].deviceType, BIDEVICE_NONE);
    EXPECT_EQ(bPadRecords[2].connected, 0);
    EXPECT_EQ(bPadRecords[0].deviceType, BIDEVICE_CONTROLLER);
    EXPECT_EQ(bPadRecords[0].connected, 1);
}

TEST_F(InputPads, HandheldLinkOutlivesItsSilenceByOneSecond)
{
    Start("1 1 plug=gba\n10 1 unplug\n");
    Seen seen;
    bkTrapEventCallback("_PadChange", Record, &seen);
    // The link last answers at frame 9. Frame 68 is 59 frames later and still counts as connected;
    // frame 69 completes the second and drops it, which is when the event is raised.
    ReadUntil(68);
    EXPECT_EQ(bPadRecords[1].deviceType, BIDEVICE_HANDHELDLINK);
    Read();
    EXPECT_EQ(bPadRecords[1].deviceType, BIDEVICE_NONE);
    EXPECT_EQ(seen.texts, (std::vector<std::string>{"1 1", "1 0"}));
    EXPECT_EQ(seen.frames, (std::vector<uint32_t>{1, 69}));
}

TEST_F(InputPads, TransferErrorKeepsLastValuesAndEmptyPortsRestart)
{
    Start("0 0 buttons=A\n2 0 error=transfer buttons=none\n4 0 error=none\n6 0 unplug\n8 0 plug buttons=B\n");
    // At frame 2 the script already has A up, but the failed transfer delivers nothing, so the old
    // press stays and the pad remains connected. The release shows at frame 4, when transfers work
    // again.
    ReadUntil(2);
    EXPECT_EQ(ControlValue(0, BICONTROL_A), 32760);
    EXPECT_EQ(bPadRecords[0].connected, 1);
    ReadUntil(4);
    EXPECT_EQ(ControlValue(0, BICONTROL_A), 0);
    ReadUntil(6);
    EXPECT_EQ(bPadRecords[0].connected, 0);
    // The empty port was restarted each frame, so the new pad is read at once.
    ReadUntil(8);
    EXPECT_EQ(bPadRecords[0].connected, 1);
    EXPECT_EQ(ControlValue(0, BICONTROL_B), 32760);
}

TEST_F(InputPads, ResetCombinationHeldHalfASecond)
{
    Start("1 0 buttons=B,X,START\n40 0 buttons=B,X\n42 0 buttons=B,X,START\n");
    ReadUntil(31);   // exactly half a second since frame 1: not yet
    EXPECT_EQ(bPadRecords[0].resetState, BIRESET_TIMING);
    EXPECT_EQ(bResetPressed(), 0);
    // The hold must be longer than half a second: frame 31 is exactly 30 frames after the press,
    // so frame 32 is the first to report it.
    Read();
    EXPECT_EQ(bResetPressed(), 1);
    // Takes the press. The buttons are still down, but the state stays at taken until the
    // combination is broken, so one hold cannot report twice.
    bResetDebounce();
    ReadUntil(39);
    EXPECT_EQ(bResetPressed(), 0);
    EXPECT_EQ(bPadRecords[0].resetState, BIRESET_TAKEN);
    // Letting go of START alone is enough to return to idle. The new hold starts at frame 42 and
    // is timed from zero: not yet at 72, reported at 73.
    ReadUntil(40);
    EXPECT_EQ(bPadRecords[0].resetState, BIRESET_IDLE);
    ReadUntil(72);
    EXPECT_EQ(bResetPressed(), 0);
    Read();
    EXPECT_EQ(bResetPressed(), 1);
}

TEST_F(InputPads, ResetCombinationIsIgnoredWhenSoftwareResetIsOff)
{
    Start("1 0 buttons=B,X,START\n");
    bSoftwareResetEnabled = 0;
    ReadUntil(60);
    // The flag is global, so it is put back before the test ends. With it on again, the checks
    // also show that the hold was never timed, not just hidden.
    bSoftwareResetEnabled = 1;
    EXPECT_EQ(bPadRecords[0].resetState, BIRESET_IDLE);
    EXPECT_EQ(bResetPressed(), 0);
}

TEST_F(InputPads, KernelTickRaisesResetOnceAfterTheHoldTime)
{
    Start("1 0 buttons=B,X,START\n");
    Seen seen;
    ASSERT_NE(bkTrapEventCallback("_Reset", Record, &seen), nullptr);
    while (Frame() < 90) {
        Read();
        // The read tracks how long the buttons are held and the kernel tick turns that into the
        // event. The buttons stay down until frame 90, yet only one event may arrive, at frame 32,
        // the first past half a second.
        bkUpdate(BKUPDATE_RUMBLE);
    }
    EXPECT_EQ(seen.texts, (std::vector<std::string>{"1"}));
    EXPECT_EQ(seen.frames, (std::vector<uint32_t>{32}));
}

}   // namespace
