// Input controllers: live only while their mode sees the input, debounced on
// becoming visible, and their smoothed sticks.
#include <string>
#include <vector>

#include "bInput/bInput.h"
#include "feCore/CFController.h"
#include "feModeTestEnv.h"

namespace {

struct Controllers : feModeTestEnv {
    // One frame of the program: read the pads, then poll the modes.
    void Frame()
    {
        biReadDevices(1.0f / 60.0f);
        feModeStack->Poll(0);
    }

    static CFController* JumpController(CFMode* mode)
    {
        CFController* controller = mode->CreateController();
        _TFInputChannelDesc channel = {"Jump", "Button A", BICHANNELFLAG_DEBOUNCE, 0, 0, 0};
        _TFInputBindingDesc bindings[] = {{0, int(BICONTROL_A), 0, 0}, {-1, 0, 0, 0}};
        controller->CreateControllerMap(0, 1, &channel, bindings);
        return controller;
    }
};

struct ControllersWithAHeldButton : Controllers {
    ControllersWithAHeldButton() { padScript = "0 0 buttons=A\n10 0 buttons=none\n12 0 buttons=A\n"; }
};

TEST_F(ControllersWithAHeldButton, AControllerIsDebouncedWhenItsModeBecomesVisible)
{
    CFMode* mode = feModeStack->Push("ModeA", nullptr);
    CFController* controller = JumpController(mode);
    EXPECT_TRUE(controller->fMap->flags & BIMAPFLAG_DISABLED) << "the mode is not visible yet";
    EXPECT_EQ(controller->fChannels[0]->fullScale, BINPUT_FULL_SCALE);
    // The pad is found and its button held before the mode comes up.
    while (plRetraceCount() < 5)
        biReadDevices(1.0f / 60.0f);
    Frame();   // the push runs at the end of this frame's poll
    EXPECT_FALSE(controller->fMap->flags & BIMAPFLAG_DISABLED);
    uint32_t pressedOnFrame = 0;
    while (plRetraceCount() < 20 && !pressedOnFrame) {
        Frame();
        if (controller->fChannels[0]->value)
            pressedOnFrame = plRetraceCount();
    }
    // The button held while the mode came up counts only once pressed again.
    EXPECT_EQ(pressedOnFrame, 12u);
}

TEST_F(ControllersWithAHeldButton, AHiddenModeReadsNothing)
{
    CFMode* bottom = PushNow("ModeA");
    CFController* controller = JumpController(bottom);
    EXPECT_FALSE(controller->fMap->flags & BIMAPFLAG_DISABLED);
    feModeStack->Push("ModeB", nullptr)->fOpaqueFlags = fFocusBit(FMODEFOCUS_INPUT);
    Frame();
    EXPECT_TRUE(controller->fMap->flags & BIMAPFLAG_DISABLED);
    for (int frame = 1; frame < 10; frame++) {
        Frame();
        EXPECT_EQ(controller->fChannels[0]->value, 0) << frame;
    }
    // Switched off while hidden, it stays off when its mode is seen again.
    controller->Enable(0);
    feModeStack->ExtractMode(feModeStack->fModes[1], nullptr);
    Frame();
    EXPECT_EQ(controller->fVisible, 1);
    EXPECT_TRUE(controller->fMap->flags & BIMAPFLAG_DISABLED);
}

struct Sticks : Controllers {
    CFController* controller = nullptr;

    void SetUp() override
    {
        Controllers::SetUp();
        controller = static_cast<CFController*>(feCreateClass("CFController"));
        _TFInputChannelDesc axes[] = {{"X", "Analogue 1 X", 0, 0, 0, 0}, {"Y", "Analogue 1 Y", 0, 0, 0, 0}};
        controller->CreateControllerMap(0, 2, axes, nullptr);
    }

    void TearDown() override
    {
        controller->Release();
        Controllers::TearDown();
    }

    // Strength after each update with the stick held at x for `held` updates, then let go.
    std::vector<float> Strengths(float smoothing, int held, int released)
    {
        controller->SetInputStick(FINPUTSTICK_0, 0, 1, smoothing);
        std::vector<float> strengths;
        for (int i = 0; i < held + released; i++) {
            controller->fChannels[0]->value = i < held ? BINPUT_FULL_SCALE : 0;
            controller->Update();
            strengths.push_back(controller->fSticks[0].strength);
            pushed.push_back(controller->fSticks[0].pushed);
        }
        return strengths;
    }
    std::vector<int> pushed;
};

TEST_F(Sticks, FullDeflectionWithoutSmoothingIsReachedAtOnce)
{
    const std::vector<float> strengths = Strengths(1.0f, 2, 0);
    EXPECT_NEAR(strengths[0], 1.0f, 0.01f);
    EXPECT_EQ(pushed, (std::vector<int>{1, 0}));
    EXPECT_NEAR(controller->fSticks[0].angle, 1.5707964f, 0.02f);   // along +x
}

TEST_F(Sticks, SmoothingApproachesAndDecaysGeometrically)
{
    const std::vector<float> strengths = Strengths(0.5f, 3, 8);
    const float expected[] = {0.5f, 0.75f, 0.875f, 0.4375f, 0.21875f, 0.109375f, 0.0546875f, 0.02734375f, 0.013671875f};
    for (int i = 0; i < 9; i++)
        EXPECT_NEAR(strengths[size_t(i)], expected[i], 0.01f) << i;
    // Below the rest zone the stick is centred; its angle keeps its last value.
    EXPECT_EQ(strengths[9], 0.0f);
    EXPECT_EQ(pushed[0], 1);
    EXPECT_EQ(pushed[1], 0);
    // Three updates halfway towards +x, then none while centred.
    EXPECT_NEAR(controller->fSticks[0].angle, 1.5707964f * 0.875f, 0.02f);
}

TEST_F(Sticks, ChannelsAndBindingsBeyondTheMapAreRefused)
{
    EXPECT_EQ(controller->CreateChannel("Z", "extra", 0, 0, 0, 0), -1);
    EXPECT_EQ(controller->BindInput(2, int(BICONTROL_A), 0, 0), 0);
    EXPECT_EQ(controller->BindInput(-1, int(BICONTROL_A), 0, 0), 0);
    EXPECT_EQ(controller->BindInput(0, int(BICONTROL_STICKX), 0, 0), 1);
}

TEST_F(Sticks, BindingsCarryThePadAndScaleInTheirFields)
{
    const struct {
        int pad;
        int scale;
        int second;   // the second control as given
        uint32_t first, secondBound;
    } cases[] = {
        {2, 50, int(BICONTROL_B), 0x06420000u | BICONTROL_A, 0x06420000u | BICONTROL_B},
        // Without a pad the first code reads no device; the second keeps its own pad field.
        {-1, 0, int(BICONTROL_B | 0x30000), 0x000F0000u | BICONTROL_A, 0x00030000u | BICONTROL_B},
        {15, 1023, 0, 0x7FEF0000u | BICONTROL_A, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pad);
        controller->fPad = c.pad;
        _TBIInputChannel* channel = controller->fChannels[0];
        channel->bindingCount = 0;
        ASSERT_EQ(controller->BindInput(0, int(BICONTROL_A), c.second, c.scale), 1);
        EXPECT_EQ(channel->bindings[0].codes[0], c.first);
        EXPECT_EQ(channel->bindings[0].codes[1], c.secondBound);
    }
}

TEST_F(Sticks, APadOrScaleBeyondItsFieldIsRefused)
{
    const struct {
        int pad;
        int scale;
    } cases[] = {{16, 0}, {-2, 0}, {0, 1024}, {0, -1}, {0, 0x7FFFFFFF}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pad << " " << c.scale);
        controller->fPad = c.pad;
        log.clear();
        EXPECT_EQ(controller->BindInput(0, int(BICONTROL_A), int(BICONTROL_B), c.scale), 0);
        EXPECT_EQ(controller->fChannels[0]->bindingCount, 0);
        EXPECT_NE(log.find("out of range, channel 0 not bound"), std::string::npos) << log;
    }
}

TEST_F(Sticks, OnlyTwoSticksExistAndChannelsBeyondTheFieldAreNone)
{
    for (int stick : {-1, 2, 1000}) {
        log.clear();
        controller->SetInputStick(EFInputStickID(stick), 0, 1, 1.0f);
        EXPECT_NE(log.find("Stick " + std::to_string(stick) + " does not exist"), std::string::npos) << log;
    }
    for (const TFInputStick& stick : controller->fSticks) {
        EXPECT_EQ(stick.xChannel, -1);
        EXPECT_EQ(stick.yChannel, -1);
    }
    // 256 would wrap to channel 0 in the stick's byte.
    controller->SetInputStick(FINPUTSTICK_1, 256, 1, 1.0f);
    EXPECT_EQ(controller->fSticks[1].xChannel, -1);
    EXPECT_EQ(controller->fSticks[1].yChannel, 1);
    controller->fChannels[0]->value = BINPUT_FULL_SCALE;
    controller->Update();
    EXPECT_EQ(controller->fSticks[1].strength, 0.0f);
}

} // namespace
