// The game's controller: its channel table, bindings and stick correction.
#include "Framework/Player/CControllers.h"

#include <cmath>
#include <cstdint>

#include "bInput/bInput.h"
#include "bMaths/bMathsTypes.h"

// Sets up one controller on pad 0 from two tables, one describing the channels and one binding pad
// controls to them, and publishes the object through ms_pControllers. The constructor leaves the
// controller disabled, so Enable(true) has to follow before input is wanted. Update reads the
// controller and then corrects the strength of each stick in place, leaving its angle alone.
CControllers* CControllers::ms_pControllers;

namespace {

constexpr int CONTROLLERS_PAD = 0;
constexpr int CONTROLLERS_REPEATDELAY = 500;   // milliseconds
constexpr int CONTROLLERS_REPEATRATE = 100;
constexpr float CONTROLLERS_STICKPARAMETER = 1.0f;
constexpr float CONTROLLERS_DIAGONALLIFT = 0.14999998f;
constexpr float CONTROLLERS_STICKGAIN = 1.1f;

// Every binding's modifier is 100 percent already shifted into place; the
// binding shifts it once more, which in 32 bits leaves 0, the input layer's 100.
constexpr uint32_t CONTROLLERS_MODIFIER = 100u << BICODE_PERCENTSHIFT;
constexpr int BoundPercent(uint32_t modifier) { return int(uint32_t(modifier << BICODE_PERCENTSHIFT)); }

// The rows stand in the order of EControllerChannel, since channels are addressed by index: row 4,
// Triangle, is CONTROLLERCHANNEL_BUTTONTOP. A row moved here must move in the enum too.
_TFInputChannelDesc gs_Inputs[CONTROLLERCHANNEL_COUNT] = {
    {"X1", "Analogue 1 X", BICHANNELFLAG_AUTOREPEAT, 0, CONTROLLERS_REPEATDELAY, CONTROLLERS_REPEATRATE},
    {"Y1", "Analogue 1 Y", BICHANNELFLAG_AUTOREPEAT, 0, CONTROLLERS_REPEATDELAY, CONTROLLERS_REPEATRATE},
    {"X2", "Analogue 2 X", BICHANNELFLAG_AUTOREPEAT, 0, CONTROLLERS_REPEATDELAY, CONTROLLERS_REPEATRATE},
    {"Y2", "Analogue 2 Y", BICHANNELFLAG_AUTOREPEAT, 0, CONTROLLERS_REPEATDELAY, CONTROLLERS_REPEATRATE},
    {"Triangle", "Triangle", 0, 0, 0, 0},
    {"Circle", "Circle", 0, 0, 0, 0},
    {"Cross", "Cross", 0, 0, 0, 0},
    {"Square", "Square", 0, 0, 0, 0},
    {"Start", "Start", 0, 0, 0, 0},
    {"Select", "Select", 0, 0, 0, 0},
    {"L1", "L1", 0, 0, 0, 0},
    {"L2", "L2", 0, 0, 0, 0},
    {"L3", "L3", 0, 0, 0, 0},
    {"R1", "R1", 0, 0, 0, 0},
    {"R2", "R2", 0, 0, 0, 0},
    {"R3", "R3", 0, 0, 0, 0},
};

struct SInputBinding {
    int32_t channel;
    uint32_t control;
    uint32_t secondControl;   // subtracted; 0 for none
    uint32_t modifier;
};

// A channel may have several rows, as the first stick's do for the stick and the D-pad, and a
// control may feed several channels, as BICONTROL_ANALOGL does. D-pad pairs subtract one direction
// from the other to make a signed axis.
constexpr SInputBinding gs_InputBindings[] = {
    {CONTROLLERCHANNEL_STICK1X, BICONTROL_STICKX, 0, CONTROLLERS_MODIFIER},
    {CONTROLLERCHANNEL_STICK1X, BICONTROL_DPADRIGHT, BICONTROL_DPADLEFT, CONTROLLERS_MODIFIER},
    {CONTROLLERCHANNEL_STICK1Y, BICONTROL_STICKY, 0, CONTROLLERS_MODIFIER},
    {CONTROLLERCHANNEL_STICK1Y, BICONTROL_DPADDOWN, BICONTROL_DPADUP, CONTROLLERS_MODIFIER},
    {CONTROLLERCHANNEL_STICK2X, BICONTROL_CSTICKX, 0, CONTROLLERS_MODIFIER},
    {CONTROLLERCHANNEL_STICK2Y, BICONTROL_CSTICKY, 0, CONTROLLERS_MODIFIER},
    {CONTROLLERCHANNEL_BUTTONTOP, BICONTROL_Y, 0, CONTROLLERS_MODIFIER},
    {CONTROLLERCHANNEL_BUTTONRIGHT, BICONTROL_ANALOGB, 0, CONTROLLERS_MODIFIER},
    {CONTROLLERCHANNEL_BUTTONLEFT, BICONTROL_X, 0, CONTROLLERS_MODIFIER},
    {CONTROLLERCHANNEL_BUTTONBOTTOM, BICONTROL_ANALOGA, 0, CONTROLLERS_MODIFIER},
    {CONTROLLERCHANNEL_START, BICONTROL_START, 0, CONTROLLERS_MODIFIER},
    {CONTROLLERCHANNEL_SELECT, BICONTROL_Z, 0, CONTROLLERS_MODIFIER},
    {CONTROLLERCHANNEL_LEFT1, BICONTROL_ANALOGL, 0, CONTROLLERS_MODIFIER},
    {CONTROLLERCHANNEL_LEFT2, BICONTROL_ANALOGL, 0, CONTROLLERS_MODIFIER},
    {CONTROLLERCHANNEL_LEFT3, BICONTROL_ANALOGR, 0, CONTROLLERS_MODIFIER},
    {CONTROLLERCHANNEL_RIGHT1, BICONTROL_ANALOGR, 0, CONTROLLERS_MODIFIER},
};

}   // namespace

float CControllers::CorrectedMagnitude(float angle, float magnitude)
{
    // A stick at rest keeps its last angle; it stays at rest.
    if (magnitude == 0.0f)
        return 0.0f;
    // Folds the angle into one quarter turn, as the gate's shape repeats there: -45 degrees
    // becomes 315, then 225, 135 and 45.
    while (angle < 0.0f)
        angle += BM_TWOPI;
    while (angle > BM_HALFPI)
        angle -= BM_HALFPI;
    // t is 1 on an axis and 0 on a diagonal, so the lift fades out towards the axes. A magnitude
    // of 0.5 becomes 0.5 * 1.1 = 0.55 on an axis and (0.15 + 0.5) * 1.1 = 0.715 on a diagonal; 0.8
    // on a diagonal passes 1 and is cut to it.
    const float t = std::fabs(4.0f * angle / BM_PI - 1.0f);
    const float corrected = ((1.0f - t) * CONTROLLERS_DIAGONALLIFT + magnitude) * CONTROLLERS_STICKGAIN;
    return corrected > 1.0f ? 1.0f : corrected;
}

CControllers::CControllers()
{
    m_controller.Reset();
    // One element more than the table, for the closing entry with channel -1.
    _TFInputBindingDesc bindings[std::size(gs_InputBindings) + 1];
    int count = 0;
    for (const SInputBinding& binding : gs_InputBindings)
        bindings[count++] = {binding.channel, int32_t(binding.control), int32_t(binding.secondControl),
                             BoundPercent(binding.modifier)};
    bindings[count] = {-1, 0, 0, 0};
    m_controller.CreateControllerMap(CONTROLLERS_PAD, CONTROLLERCHANNEL_COUNT, gs_Inputs, bindings);
    // The sticks refer to channels by index, so they are set after the map that creates those
    // channels.
    m_controller.SetInputStick(FINPUTSTICK_0, CONTROLLERCHANNEL_STICK1X, CONTROLLERCHANNEL_STICK1Y,
                               CONTROLLERS_STICKPARAMETER);
    m_controller.SetInputStick(FINPUTSTICK_1, CONTROLLERCHANNEL_STICK2X, CONTROLLERCHANNEL_STICK2Y,
                               CONTROLLERS_STICKPARAMETER);
    m_controller.Enable(0);
    ms_pControllers = this;
}

CControllers::~CControllers()
{
    Enable(false);
    ms_pControllers = nullptr;
}

void CControllers::Enable(bool enable) { m_controller.Enable(enable ? 1 : 0); }

void CControllers::SetAutoRepeat(int on)
{
    for (const TFInputStick& stick : m_controller.fSticks) {
        // A stick with a negative channel has no axis pair and is skipped; the check below also
        // passes over indices past the channel count and empty slots.
        if (stick.xChannel < 0 || stick.yChannel < 0)
            continue;
        for (int index : {int(stick.xChannel), int(stick.yChannel)}) {
            if (index >= m_controller.fChannelCount || !m_controller.fChannels[index])
                continue;
            uint32_t& flags = m_controller.fChannels[index]->flags;
            // Changes just the auto-repeat bit and keeps the channel's other flags.
            flags = on ? flags | BICHANNELFLAG_AUTOREPEAT : flags & ~uint32_t(BICHANNELFLAG_AUTOREPEAT);
        }
    }
}

void CControllers::Update()
{
    m_controller.Update();
    // The correction overwrites its own input, so it must run once per reading: a second pass
    // would raise 0.5 on an axis from 0.55 to 0.605.
    for (TFInputStick& stick : m_controller.fSticks)
        stick.strength = CorrectedMagnitude(stick.angle, stick.strength);
}
