// The controller ports headless: pad scripts, clamping, the reset a silent
// port needs, device probing and motor commands.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/plOS.h"
#include "Platform/plOptions.h"
#include "Platform/plPad.h"
#include "Platform/plTestFolder.h"

namespace {

// The status array keeps the last PADRead of all the ports, so after ReadAt has returned one port
// a test can check the others in it without reading again.
struct Pads : testing::Test {
    PADStatus status[PAD_MAX_CONTROLLERS];

    void SetUp() override { plOSReset(); }
    void TearDown() override { plPadShutdown(); }

    // A failed assertion here returns from this helper only: the calling test is marked as failed
    // but still runs on.
    void Load(const std::string& script)
    {
        std::string error;
        ASSERT_TRUE(plPadScriptLoadText(script, error)) << error;
    }
    // Reads at the given retrace.
    const PADStatus& ReadAt(uint32_t retrace, int port)
    {
        // Retraces only count up, so a test must ask for them in rising order; an earlier number
        // just reads at the present retrace. The result refers into status, and the next read
        // overwrites it.
        while (plRetraceCount() < retrace)
            plRetraceTick();
        PADRead(status);
        return status[port];
    }
};

TEST_F(Pads, ScriptErrorsNameTheLine)
{
    const std::pair<const char*, const char*> cases[] = {
        {"0 0 buttons=A\nx 0 plug\n", "line 2: bad frame 'x'"},
        {"5 0 plug\n4 0 unplug\n", "line 2: frame 4 comes before the frame of the line above"},
        {"0 4 plug\n", "line 1: the port must be 0 to 3"},
        {"0 0\n", "line 1: nothing to do for port 0"},
        {"0 0 buttons=A,Q\n", "line 1: unknown button in 'A,Q'"},
        {"0 0 stick=128,0\n", "line 1: stick needs two numbers from -128 to 127"},
        {"0 0 triggers=10\n", "line 1: triggers needs two numbers from 0 to 255"},
        {"0 0 plug=toaster\n", "line 1: unknown device 'toaster'"},
        {"0 0 unplug=now\n", "line 1: unknown item 'unplug=now'"},
        {"0 0 error=fire\n", "line 1: unknown error 'fire'"},
        {"# comment\n\n0 0 jump\n", "line 3: unknown item 'jump'"},
    };
    // Port 1 answers no probe without a script, so a controller found there at the end shows that
    // this script outlived the refused ones.
    Load("0 1 plug\n");
    for (const auto& [script, message] : cases) {
        std::string error;
        EXPECT_FALSE(plPadScriptLoadText(script, error)) << script;
        EXPECT_EQ(error, message) << script;
    }
    // A refused script leaves the loaded one in place.
    EXPECT_EQ(SIProbe(1), SI_GC_CONTROLLER);
}

TEST_F(Pads, StatesHoldFromTheirFrameUntilChanged)
{
    // The line at frame 4 does not name the stick, so port 0 keeps -20,100 while its buttons are
    // cleared.
    Load("# frame port items\n"
         "2 0 buttons=a,START stick=-20,100   # case does not matter\n"
         "4 0 buttons=none cstick=5,-6 triggers=7,8 analog=9,10\n"
         "4 3 plug\n");
    struct Expect {
        uint32_t retrace;
        uint16_t button;
        int8_t stickX, stickY, substickX;
        uint8_t triggerLeft, analogB;
        int8_t errPort3;
    };
    // Retrace 3 has no script line and repeats retrace 2. At 4, triggerLeft is the first number of
    // triggers=7,8 and analogB the second of analog=9,10.
    const Expect expected[] = {
        {0, 0, 0, 0, 0, 0, 0, PAD_ERR_NO_CONTROLLER},
        {2, PAD_BUTTON_A | PAD_BUTTON_START, -20, 100, 0, 0, 0, PAD_ERR_NO_CONTROLLER},
        {3, PAD_BUTTON_A | PAD_BUTTON_START, -20, 100, 0, 0, 0, PAD_ERR_NO_CONTROLLER},
        {4, 0, -20, 100, 5, 7, 10, PAD_ERR_NONE},
        {9, 0, -20, 100, 5, 7, 10, PAD_ERR_NONE},
    };
    for (const Expect& e : expected) {
        const PADStatus& pad = ReadAt(e.retrace, 0);
        EXPECT_EQ(pad.err, PAD_ERR_NONE);
        EXPECT_EQ(pad.button, e.button) << e.retrace;
        EXPECT_EQ(pad.stickX, e.stickX) << e.retrace;
        EXPECT_EQ(pad.stickY, e.stickY) << e.retrace;
        EXPECT_EQ(pad.substickX, e.substickX) << e.retrace;
        EXPECT_EQ(pad.triggerLeft, e.triggerLeft) << e.retrace;
        EXPECT_EQ(pad.analogB, e.analogB) << e.retrace;
        EXPECT_EQ(status[3].err, e.errPort3) << e.retrace;
        // A port once read as empty stays silent until it is reset. Without this, the reads before
        // frame 4 would keep port 3 at PAD_ERR_NO_CONTROLLER after its plug.
        PADReset(padChannelBit(3));
    }
}

TEST_F(Pads, WithoutAScriptPortZeroHoldsAControllerAtRest)
{
    PADInit();
    const PADStatus& pad = ReadAt(0, 0);
    EXPECT_EQ(pad.err, PAD_ERR_NONE);
    EXPECT_EQ(pad.button, 0);
    for (int port = 1; port < PAD_MAX_CONTROLLERS; port++)
        EXPECT_EQ(status[port].err, PAD_ERR_NO_CONTROLLER);
    EXPECT_EQ(SIProbe(0), SI_GC_CONTROLLER);
    EXPECT_EQ(SIProbe(1), SI_ERROR_NO_RESPONSE);
}

TEST_F(Pads, AnUnpluggedPortStaysSilentUntilReset)
{
    // The read at retrace 1 must happen while the port is empty, since it is what the later reads
    // at 2 and 3 still report.
    Load("1 0 unplug\n2 0 plug buttons=B\n");
    EXPECT_EQ(ReadAt(1, 0).err, PAD_ERR_NO_CONTROLLER);
    // Plugged again, but nobody reset the port.
    EXPECT_EQ(ReadAt(2, 0).err, PAD_ERR_NO_CONTROLLER);
    EXPECT_EQ(status[0].button, 0);
    PADReset(padChannelBit(1));   // another port
    EXPECT_EQ(ReadAt(3, 0).err, PAD_ERR_NO_CONTROLLER);
    // Recalibrating ends the silence as a reset does. Button B, held by the script since frame 2,
    // shows from the next read.
    PADRecalibrate(padChannelBit(0));
    EXPECT_EQ(ReadAt(4, 0).err, PAD_ERR_NONE);
    EXPECT_EQ(status[0].button, PAD_BUTTON_B);
}

TEST_F(Pads, ErrorsAndOddDevicesReportNothingElse)
{
    // Frame 2 only lifts the error: button A from frame 0 was held underneath and returns unnamed.
    // No reset is needed in between, unlike after an unplug.
    Load("0 0 buttons=A stick=50,50\n"
         "0 1 plug=busy\n"
         "0 2 plug=gba\n"
         "0 3 plug=wireless\n"
         "1 0 error=transfer\n"
         "2 0 error=none\n");
    const PADStatus& pad = ReadAt(1, 0);
    EXPECT_EQ(pad.err, PAD_ERR_TRANSFER);
    EXPECT_EQ(pad.button, 0);
    EXPECT_EQ(pad.stickX, 0);
    EXPECT_EQ(ReadAt(2, 0).button, PAD_BUTTON_A);
    EXPECT_EQ(status[1].err, PAD_ERR_NOT_READY);
    // A GBA answers the probe with its own type but gives no pad data, so reading it looks like an
    // empty port.
    EXPECT_EQ(status[2].err, PAD_ERR_NO_CONTROLLER);
    EXPECT_EQ(status[3].err, PAD_ERR_NONE);
    EXPECT_EQ(SIProbe(1), SI_ERROR_BUSY);
    EXPECT_EQ(SIProbe(2), SI_GBA);
    EXPECT_EQ(SIProbe(3), SI_GC_WAVEBIRD);
}

TEST_F(Pads, ClampGivesDeadZonesAndRanges)
{
    struct Case {
        int8_t x, y, cx, cy;
        uint8_t trigger, analog;
        int8_t wantX, wantY, wantCX, wantCY;
        uint8_t wantTrigger, wantAnalog;
    };
    // Each stick axis loses 15 and each trigger 30: 87 gives 72, 74 gives 59, 180 gives 150. The
    // stick is then held within radius 72 and the C stick within 59. For 127,-128 the remainder
    // 112,-113 is about 159 long; scaled by 72/159 and cut toward zero it gives 50,-51.
    const Case cases[] = {
        {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {15, -15, 15, -15, 30, 30, 0, 0, 0, 0, 0, 0},                  // inside the dead zones
        {16, -16, 16, -16, 31, 31, 1, -1, 1, -1, 1, 1},
        {87, 0, 0, 74, 180, 180, 72, 0, 0, 59, 150, 150},               // full deflection
        {127, -128, -128, 127, 255, 255, 50, -51, -41, 41, 150, 150},   // diagonals meet the circle
        {-128, 0, 0, -128, 100, 0, -72, 0, 0, -59, 70, 0},
    };
    for (const Case& c : cases) {
        PADStatus pads[PAD_MAX_CONTROLLERS] = {};
        pads[0] = {0, c.x, c.y, c.cx, c.cy, c.trigger, c.trigger, c.analog, c.analog, PAD_ERR_NONE};
        // The same input with an error set, to show that PADClamp goes by each port's err.
        pads[1] = pads[0];
        pads[1].err = PAD_ERR_TRANSFER;
        PADClamp(pads);
        const PADStatus& p = pads[0];
        EXPECT_EQ(p.stickX, c.wantX) << int(c.x) << "," << int(c.y);
        EXPECT_EQ(p.stickY, c.wantY) << int(c.x) << "," << int(c.y);
        EXPECT_EQ(p.substickX, c.wantCX) << int(c.cx) << "," << int(c.cy);
        EXPECT_EQ(p.substickY, c.wantCY) << int(c.cx) << "," << int(c.cy);
        EXPECT_EQ(p.triggerLeft, c.wantTrigger);
        EXPECT_EQ(p.triggerRight, c.wantTrigger);
        EXPECT_EQ(p.analogA, c.wantAnalog);
        EXPECT_EQ(p.analogB, c.wantAnalog);
        EXPECT_EQ(pads[1].stickX, c.x);   // a port read with an error is left alone
    }
}

TEST_F(Pads, MotorCommandsAreKeptPerPort)
{
    PADInit();
    EXPECT_EQ(plPadMotor(2), PAD_MOTOR_STOP);
    PADControlMotor(2, PAD_MOTOR_RUMBLE);
    // Port 7 is past the last port, 3; port 0 must still read as stopped afterwards.
    PADControlMotor(7, PAD_MOTOR_RUMBLE);
    EXPECT_EQ(plPadMotor(2), PAD_MOTOR_RUMBLE);
    EXPECT_EQ(plPadMotor(0), PAD_MOTOR_STOP);
    // The hard stop reads back as itself, not as a plain stop: the last command is kept, not just
    // whether the motor runs.
    PADControlMotor(2, PAD_MOTOR_STOP_HARD);
    EXPECT_EQ(plPadMotor(2), PAD_MOTOR_STOP_HARD);
}

TEST_F(Pads, TheOptionNamesTheScriptThatInitialisationLoads)
{
    plTestFolder folder;
    std::string path = folder.write("pads.txt", "0 2 plug\n");
    std::vector<std::string> args = {"game", "--pads", path, "w=1"};
    plOptions options;
    std::string error;
    ASSERT_TRUE(plParseOptions(args, options, error)) << error;
    EXPECT_EQ(options.padScript, path);
    // Parsing takes the option and its path out of args and leaves the rest in order.
    EXPECT_EQ(args, (std::vector<std::string>{"game", "w=1"}));
    // The options must be applied before PADInit, which loads the script they name. Port 2 then
    // answers only because of that file.
    plApplyOptions(options);
    PADInit();
    EXPECT_EQ(SIProbe(2), SI_GC_CONTROLLER);
    // Puts the defaults back, so that a later PADInit does not look for this test's script.
    plApplyOptions(plOptions());

}

// Files that cannot be a script are refused with the reason, and the pads
// keep their source: a missing file, a folder, an endless device and a file
// one byte over the limit.
TEST_F(Pads, FilesThatCannotBeAScriptAreRefused)
{
    plTestFolder folder;
    std::string error;
    ASSERT_TRUE(plPadScriptLoadText("0 1 plug\n", error)) << error;
    // Blank lines are valid in a script, so the length alone can be the reason for refusing this
    // file.
    const std::string tooLong = folder.write("long.txt", std::string(PAD_SCRIPT_MAX_BYTES + 1, '\n'));
    const struct {
        std::string path, error;
    } cases[] = {
        {folder.path() + "/missing.txt", "cannot be read (No such file or directory)"},
        {folder.path(), "cannot be read (Is a directory)"},
        {"/dev/zero", "longer than 16777216 bytes"},
        {tooLong, "longer than 16777216 bytes"},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(plPadScriptLoad(c.path, error)) << c.path;
        EXPECT_EQ(error, c.error) << c.path;
        // Port 1 is plugged only by the script loaded at the start, so each refusal must have left
        // that one in force.
        EXPECT_EQ(SIProbe(1), SI_GC_CONTROLLER) << c.path;
    }
    // At the limit itself a script is read.
    const std::string longest = folder.write("longest.txt", std::string(PAD_SCRIPT_MAX_BYTES, '\n'));
    EXPECT_TRUE(plPadScriptLoad(longest, error)) << error;
}

}   // namespace
