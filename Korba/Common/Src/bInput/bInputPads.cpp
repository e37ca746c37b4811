// The pads: start-up and shutdown of the input module, reading the four ports
// into their records, device detection, the reset combination and reading one
// control of one pad.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "Platform/plVideo.h"
#include "bDisplay/bDisplay.h"
#include "bInput/bInput.h"
#include "bKernel/bDebug.h"
#include "bKernel/bEvent.h"
#include "bKernel/bKernel.h"
#include "gamesave/bGameSave.h"

// Turns the raw state of the four pad ports into records and answers questions about single
// controls from them. bReadPhysicalInputDevices refreshes both arrays: it reads into bPadStatus,
// detects devices, then FillPad scales a port into bPadRecords and steps its reset state.
// bReadInput touches no hardware; it takes analogue values from bPadRecords and button bits from
// bPadStatus, so its answers are as old as the last read. bInitInput has to come first, since it
// clears both arrays and makes the first read. bResetPressed and bResetDebounce work on the reset
// state that the reads advance.
_TBIPadRecord bPadRecords[BINPUT_MAX_PADS];
PADStatus bPadStatus[BINPUT_MAX_PADS];
int bInputState;
// Flip count noted by the last waiting read that found a new flip. A further waiting read with the
// count unchanged waits for a retrace first.
uint32_t bInputLastFlipCount;
int bSoftwareResetEnabled = 1;

namespace {

constexpr const char* kInputEvents[] = {"_Reset", "_PadChange", "_MemCardChange", "_MicrophoneChange",
                                        "_HeadphoneChange"};

constexpr uint8_t TRIGGER_CLICK = 190;   // a trigger pressed further clicks its button
constexpr uint16_t RESET_COMBINATION = PAD_BUTTON_B | PAD_BUTTON_X | PAD_BUTTON_START;

struct ProbedDevice {
    uint32_t probe;
    int32_t type;
};
constexpr ProbedDevice kDevices[] = {
    {SI_ERROR_BUSY, BIDEVICE_UNKNOWN},       {SI_GC_CONTROLLER, BIDEVICE_CONTROLLER},
    {SI_GC_WAVEBIRD, BIDEVICE_WIRELESS},     {SI_GC_RECEIVER, BIDEVICE_RECEIVER},
    {SI_GBA, BIDEVICE_HANDHELDLINK},         {SI_N64_CONTROLLER, BIDEVICE_OLDCONTROLLER},
    {SI_N64_MIC, BIDEVICE_OLDMICROPHONE},    {SI_N64_KEYBOARD, BIDEVICE_OLDKEYBOARD},
    {SI_N64_MOUSE, BIDEVICE_OLDMOUSE},
};

// Does no range check: control must lie from BICONTROL_FIRST up to BICONTROL_FIRST +
// BICONTROL_COUNT - 1. FillPad passes constants, and bReadInput checks the code before calling.
int32_t& Control(_TBIPadRecord& pad, uint32_t control) { return pad.values[control - BICONTROL_FIRST]; }

// The type a port holds after a probe; unknown answers leave it unchanged.
int32_t ProbedType(int port, uint32_t probe, uint64_t now)
{
    _TBIPadRecord& pad = bPadRecords[port];
    if (probe == SI_GBA)
        pad.adapterTime = now;
    if (probe == SI_ERROR_NO_RESPONSE) {
        // A handheld link drops out now and then; it counts as gone after a second.
        bool linkRecent = pad.deviceType == BIDEVICE_HANDHELDLINK && now - pad.adapterTime < bTimerFrequency;
        return linkRecent ? BIDEVICE_HANDHELDLINK : BIDEVICE_NONE;
    }
    for (const ProbedDevice& device : kDevices) {
        if (device.probe == probe)
            return device.type;
    }
    return pad.deviceType;
}

void DetectDevices()
{
    uint64_t now = bkTimerRead();
    for (int port = 0; port < BINPUT_MAX_PADS; port++) {
        int32_t type = ProbedType(port, SIProbe(port), now);
        if (type == bPadRecords[port].deviceType)
            continue;
        bPadRecords[port].deviceType = type;
        bInputState = 1;
        char text[16];
        // Port 2 gives "2 1" when a device is there and "2 0" when it has gone. Changing one
        // device for another also sends 1.
        std::snprintf(text, sizeof(text), type != BIDEVICE_NONE ? "%d 1" : "%d 0", port);
        bkGenerateEvent("_PadChange", text, nullptr, 1);
        bkPrintf("%s\n", text);
    }
}

// Steps one pad's state per read: idle, timing, then held. BIRESET_TAKEN matches neither branch
// below, so after bResetDebounce a combination still held down cannot fire again until one of its
// buttons is released.
void TrackResetCombination(_TBIPadRecord& pad, uint16_t buttons)
{
    if (!bSoftwareResetEnabled || (buttons & RESET_COMBINATION) != RESET_COMBINATION) {
        pad.resetState = BIRESET_IDLE;
        return;
    }
    uint64_t now = bkTimerRead();
    if (pad.resetState == BIRESET_IDLE) {
        pad.resetState = BIRESET_TIMING;
        pad.resetStartTime = now;
    } else if (pad.resetState == BIRESET_TIMING && now - pad.resetStartTime > bTimerFrequency / 2) {
        pad.resetState = BIRESET_HELD;
    }
}

int32_t Digital(uint16_t buttons, uint16_t bit) { return (buttons & bit) ? BINPUT_FULL_SCALE : 0; }

void FillPad(_TBIPadRecord& pad, const PADStatus& status)
{
    uint16_t b = status.button;
    Control(pad, BICONTROL_DPADLEFT) = Digital(b, PAD_BUTTON_LEFT);
    Control(pad, BICONTROL_DPADRIGHT) = Digital(b, PAD_BUTTON_RIGHT);
    Control(pad, BICONTROL_DPADUP) = Digital(b, PAD_BUTTON_UP);
    Control(pad, BICONTROL_DPADDOWN) = Digital(b, PAD_BUTTON_DOWN);
    // Multiplied before dividing, because the integer division would otherwise drop the fraction:
    // a stick at half PAD_STICK_RANGE has to give half of full scale, not 0.
    Control(pad, BICONTROL_STICKX) = status.stickX * BINPUT_FULL_SCALE / PAD_STICK_RANGE;
    Control(pad, BICONTROL_STICKY) = -(status.stickY * BINPUT_FULL_SCALE / PAD_STICK_RANGE);
    Control(pad, BICONTROL_CSTICKX) = status.substickX * BINPUT_FULL_SCALE / PAD_SUBSTICK_RANGE;
    Control(pad, BICONTROL_CSTICKY) = -(status.substickY * BINPUT_FULL_SCALE / PAD_SUBSTICK_RANGE);
    // A pressed button counts as full travel whatever the analogue reading; analogA matters only
    // while the A bit is clear.
    Control(pad, BICONTROL_ANALOGA) =
        (b & PAD_BUTTON_A) ? BINPUT_FULL_SCALE : status.analogA * BINPUT_FULL_SCALE / PAD_TRIGGER_RANGE;
    Control(pad, BICONTROL_ANALOGB) =
        (b & PAD_BUTTON_B) ? BINPUT_FULL_SCALE : status.analogB * BINPUT_FULL_SCALE / PAD_TRIGGER_RANGE;
    Control(pad, BICONTROL_A) = Digital(b, PAD_BUTTON_A);
    Control(pad, BICONTROL_B) = Digital(b, PAD_BUTTON_B);
    Control(pad, BICONTROL_ANALOGL) = status.triggerLeft * BINPUT_FULL_SCALE / PAD_TRIGGER_RANGE;
    Control(pad, BICONTROL_ANALOGR) = status.triggerRight * BINPUT_FULL_SCALE / PAD_TRIGGER_RANGE;
    Control(pad, BICONTROL_L) = Digital(b, PAD_TRIGGER_L);
    Control(pad, BICONTROL_R) = Digital(b, PAD_TRIGGER_R);
    Control(pad, BICONTROL_X) = Digital(b, PAD_BUTTON_X);
    Control(pad, BICONTROL_Y) = Digital(b, PAD_BUTTON_Y);
    Control(pad, BICONTROL_Z) = Digital(b, PAD_TRIGGER_Z);
    Control(pad, BICONTROL_START) = Digital(b, PAD_BUTTON_START);
    TrackResetCombination(pad, b);
}

// The controls that read their button bit when read as a button.
uint16_t ButtonBit(uint32_t control)
{
    // Controls missing here, such as the sticks, BICONTROL_L and BICONTROL_ANALOGL, give 0, which
    // sends bReadInput to its threshold test on the stored value.
    switch (control) {
    case BICONTROL_DPADLEFT: return PAD_BUTTON_LEFT;
    case BICONTROL_DPADRIGHT: return PAD_BUTTON_RIGHT;
    case BICONTROL_DPADUP: return PAD_BUTTON_UP;
    case BICONTROL_DPADDOWN: return PAD_BUTTON_DOWN;
    case BICONTROL_ANALOGA: return PAD_BUTTON_A;
    case BICONTROL_ANALOGB: return PAD_BUTTON_B;
    case BICONTROL_X: return PAD_BUTTON_X;
    case BICONTROL_Y: return PAD_BUTTON_Y;
    case BICONTROL_Z: return PAD_TRIGGER_Z;
    case BICONTROL_START: return PAD_BUTTON_START;
    default: return 0;
    }
}

// Stretches a stick's circular range to the square.
int32_t SquareStick(uint32_t control, int32_t value)
{
    bool mainStick = control == BICONTROL_STICKX || control == BICONTROL_STICKY;
    bool cStick = control == BICONTROL_CSTICKX || control == BICONTROL_CSTICKY;
    if (!mainStick && !cStick)
        return value;
    // Both pairs end at the same reach: 25738 * 1.2727922 and 24342 * 1.345784 each cut to 32759.
    // Clamping before the stretch keeps the result within that; a main stick value of 10000
    // becomes 12727.
    int32_t limit = mainStick ? 25738 : 24342;
    float stretch = mainStick ? 1.2727922f : 1.345784f;
    value = value > limit ? limit : value < -limit ? -limit : value;
    return static_cast<int32_t>(static_cast<int64_t>(static_cast<float>(value) * stretch));
}

}   // namespace

int bInitInput(unsigned int)
{
    bInputState = 0;
    PADInit();
    std::memset(bPadRecords, 0, sizeof(bPadRecords));
    std::memset(bPadStatus, 0, sizeof(bPadStatus));
    // One off the current count, so the first read below does not wait for a retrace.
    bInputLastFlipCount = bFlipCount - 1;
    bReadPhysicalInputDevices(1);
    bInitGameSave();
    bInitRumble();
    int result = 0;
    for (const char* name : kInputEvents)
        result = bkCreateEvent(name);
    return result;
}

int bShutdownInput()
{
    // Signed, because the loop ends at -1; an unsigned index would never drop below 0. Events go
    // in the reverse of their creation order.
    for (int event = static_cast<int>(std::size(kInputEvents)) - 1; event >= 0; event--)
        bkDeleteEvent(kInputEvents[event]);
    biDeleteAllMaps();
    const int result = bShutdownGameSave();
    plPadShutdown();
    return result;
}

void bReadPhysicalInputDevices(int wait)
{
    if (wait) {
        if (bInputLastFlipCount == bFlipCount)
            VIWaitForRetrace();
        else
            bInputLastFlipCount = bFlipCount;
    }

    PADRead(bPadStatus);
    // Has to run before PADClamp, which alters the trigger values that TRIGGER_CLICK is compared
    // with. The bits set here then reach BICONTROL_L and BICONTROL_R through FillPad.
    for (PADStatus& status : bPadStatus) {
        if (status.triggerLeft > TRIGGER_CLICK)
            status.button |= PAD_TRIGGER_L;
        if (status.triggerRight > TRIGGER_CLICK)
            status.button |= PAD_TRIGGER_R;
    }
    PADClamp(bPadStatus);

    DetectDevices();

    uint32_t resetMask = 0;
    for (int port = 0; port < BINPUT_MAX_PADS; port++) {
        const PADStatus& status = bPadStatus[port];
        // A transfer error leaves the port connected and skips FillPad, so its control values and
        // reset state stand as the previous read left them.
        bPadRecords[port].connected = status.err == PAD_ERR_NONE || status.err == PAD_ERR_TRANSFER;
        if (status.err == PAD_ERR_NO_CONTROLLER)
            resetMask |= padChannelBit(port);
        if (status.err != PAD_ERR_TRANSFER)
            FillPad(bPadRecords[port], status);
    }
    if (resetMask)
        PADReset(resetMask);
}

int bReadInput(uint32_t code, int mode, int* value)
{
    *value = 0;
    uint32_t control = code & BICODE_CONTROLMASK;
    uint32_t pad = (code & BICODE_PADMASK) >> BICODE_PADSHIFT;
    // Only pads 0 to 3 are read; the two-pad field is expanded before reading.
    if (pad >= BINPUT_MAX_PADS || control < BICONTROL_FIRST || control >= BICONTROL_FIRST + BICONTROL_COUNT)
        return 1;

    int32_t raw = Control(bPadRecords[pad], control);
    if (code & BICODE_SQUARESTICK)
        raw = SquareStick(control, raw);

    int32_t result;
    if (mode == BIREAD_DIGITAL) {
        if (uint16_t bit = ButtonBit(control))
            result = Digital(bPadStatus[pad].button, bit);
        else if (code & BICODE_INVERT)
            result = raw <= -BINPUT_DIGITAL_THRESHOLD ? BINPUT_FULL_SCALE : 0;
        else
            result = raw >= BINPUT_DIGITAL_THRESHOLD ? BINPUT_FULL_SCALE : 0;
    } else if (mode == BIREAD_MAGNITUDE) {
        result = std::abs(raw);
    } else {
        result = raw;
    }

    // A percent field of 0 means no scaling. With 50, a result of 32759 becomes 1637950 / 100, cut
    // to 16379.
    int32_t percent = static_cast<int32_t>((code & BICODE_PERCENTMASK) >> BICODE_PERCENTSHIFT);
    *value = result * (percent ? percent : 100) / 100;
    return 1;
}

int bResetPressed()
{
    for (const _TBIPadRecord& pad : bPadRecords) {
        if (pad.connected && pad.resetState == BIRESET_HELD)
            return 1;
    }
    return 0;
}

// Marks connected pads, held or not. A pad whose combination is not down goes back to idle at its
// next FillPad, so only a hold in progress is blocked.
void bResetDebounce()
{
    for (_TBIPadRecord& pad : bPadRecords) {
        if (pad.connected)
            pad.resetState = BIRESET_TAKEN;
    }
}

void bRecalibratePads()
{
    uint32_t all = 0;
    for (int port = 0; port < BINPUT_MAX_PADS; port++)
        all |= padChannelBit(port);
    PADRecalibrate(all);
}
