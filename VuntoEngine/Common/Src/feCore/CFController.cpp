// Input controllers.
#include "feCore/CFController.h"

#include "bInput/bInput.h"
#include "bKernel/bDebug.h"
#include "bMaths/bMathsScalar.h"
#include "feCore/fAlloc.h"
#include "feCore/fControllerChannel.h"
#include "feCore/fRing.h"

// Builds a map of input channels bound to a pad's controls, and turns pairs of channels into
// smoothed stick readings. CreateControllerMap comes first, as it sets the pad, the map and the
// array that CreateChannel and BindInput work on. SetInputStick refers to channels by the index
// CreateChannel returned, and each Update folds their values into the sticks' angle and strength.
// The map is meant to be on only while the controller is both enabled and visible, so Enable and
// the visibility methods each check the other condition.
constexpr float FSTICK_REST = 0.01f;

CFController::CFController()
    : CFFactoryClass("CFController"), fEnabled(1), fVisible(1), fPrev(this), fNext(this), fChannelCapacity(0),
      fChannelCount(0), fMap(nullptr), fChannels(nullptr), fPad(-1)
{
    // Channels of -1 make Update pass over a stick until SetInputStick gives it both axes.
    for (TFInputStick& stick : fSticks)
        stick = {0.0f, 0.0f, 0.0f, 0, -1, -1};
}

CFController::~CFController()
{
    Reset();
    fUnlink();
}

CFFactoryClass* ClassFactory_CFController() { return new ("File", 0, BALLOC_ENGINE) CFController; }

// Going in after the other's predecessor puts this controller directly in front of the other.
void CFController::fInsertBefore(CFController* other) { fRingInsertAfter(this, other->fPrev); }

void CFController::fUnlink() { fRingUnlink(this); }

void CFController::fEnableMap(int enable)
{
    if (fMap)
        biEnableMap(fMap, enable);
}

void CFController::CreateControllerMap(int pad, int channels, _TFInputChannelDesc* descs,
                                       _TFInputBindingDesc* bindings)
{
    fPad = pad;
    fChannelCapacity = channels;
    fMap = biCreateMap(channels);
    fChannels = static_cast<_TBIInputChannel**>(
        bkHeapAlloc(unsigned(channels) * sizeof(_TBIInputChannel*), "File", 0, FALLOC_ENGINE_HEAP));
    if (!fMap || !fChannels) {
        // Out of memory: a controller without channels reads nothing.
        Reset();
        // With no capacity, CreateChannel returns -1 before it touches the missing map or array.
        fChannelCapacity = 0;
        return;
    }
    // Without descriptions the array is only reserved, and channels can be added later up to the
    // capacity.
    for (int i = 0; descs && i < channels; i++)
        CreateChannel(&descs[i]);
    // Runs after the channels exist, because BindInput refuses an index not yet created. An entry
    // with channel -1 ends the list.
    for (_TFInputBindingDesc* binding = bindings; binding && binding->channel != -1; binding++)
        BindInput(binding);
    // Only the off case is handled; a new map is taken to be on already.
    if (!(fEnabled && fVisible))
        fEnableMap(0);
}

int CFController::CreateChannel(_TFInputChannelDesc* desc)
{
    return CreateChannel(desc->name, desc->description, desc->flags, desc->range, desc->repeatDelay,
                         desc->repeatRate);
}

int CFController::CreateChannel(const char* name, const char*, unsigned int flags, int range, int repeatDelay,
                                int repeatRate)
{
    if (fChannelCount >= fChannelCapacity)
        return -1;
    // Either value alone turns auto-repeat on.
    const bool repeats = repeatDelay || repeatRate;
    if (repeats)
        flags |= BICHANNELFLAG_AUTOREPEAT;
    _TBIInputChannel* channel =
        biCreateChannel(fMap, name, BICHANNELTYPE_AXISHOLD, flags, range ? range : BINPUT_FULL_SCALE, 0, 0);
    if (channel && repeats)
        biSetAutoRepeatMS(channel, repeatDelay, repeatRate);
    // A channel that could not be created still takes its slot, as null, so the indices keep
    // matching the order of the descriptions. The code that uses the array checks for null.
    fChannels[fChannelCount] = channel;
    return fChannelCount++;
}

int CFController::BindInput(_TFInputBindingDesc* binding)
{
    return BindInput(binding->channel, binding->control, binding->secondControl, binding->scale);
}

int CFController::BindInput(int channel, int control, int secondControl, int scale)
{
    if (channel < 0 || channel >= fChannelCount || !fChannels[channel])
        return 0;
    // Pad and scale go into fields of the codes; more would spill into the others.
    if (fPad < -1 || fPad > int(BICODE_PADMASK >> BICODE_PADSHIFT) || scale < 0 ||
        scale > int(BICODE_PERCENTMASK >> BICODE_PERCENTSHIFT)) {
        bkPrintf("CFController: Pad %d or scale %d out of range, channel %d not bound\n", fPad, scale, channel);
        return 0;
    }
    const uint32_t padField = fPad == -1 ? BICODE_NOPAD : biPadCode(fPad);
    // Scale and pad bits already in the control code are cleared first, so that or-ing in the new
    // ones cannot mix with them.
    const uint32_t first = (uint32_t(control) & ~(BICODE_PERCENTMASK | BICODE_PADMASK)) | biPercentCode(scale) | padField;
    uint32_t second = uint32_t(secondControl);
    if (second) {
        second = (second & ~BICODE_PERCENTMASK) | biPercentCode(scale);
        // For a controller without a pad, the second control keeps the pad bits it came with,
        // while the first gets BICODE_NOPAD. A second control of 0 means none and is passed on
        // untouched.
        if (fPad != -1)
            second = (second & ~BICODE_PADMASK) | padField;
    }
    return biBindInput(fChannels[channel], first, second);
}

// Also cleans up after a half-failed CreateControllerMap, so the map may be null. With the count
// at 0, channel reads return 0 and the loops over channels do nothing.
void CFController::Reset()
{
    fChannelCount = 0;
    if (fMap)
        biDeleteMap(fMap);
    fMap = nullptr;
    bkHeapFree(fChannels);
    fChannels = nullptr;
}

void CFController::ForceDebounce()
{
    for (int i = 0; i < fChannelCount; i++) {
        if (fChannels[i])
            biForceDebounce(fChannels[i]);
    }
}

void CFController::Enable(int enable)
{
    if (enable == fEnabled)
        return;
    fEnabled = enable;
    // While not visible the wish is only recorded; fGainedVisibility applies it later.
    if (fVisible)
        fEnableMap(enable);
}

void CFController::fGainedVisibility()
{
    fVisible = 1;
    if (fEnabled)
        fEnableMap(1);
    ForceDebounce();
}

void CFController::fLostVisibility()
{
    fVisible = 0;
    if (fEnabled)
        fEnableMap(0);
}

// A stick's channel index as stored: one beyond what the field holds is none.
static int8_t fStickChannel(int index) { return index >= 0 && index <= INT8_MAX ? int8_t(index) : int8_t(-1); }

// Indices are not compared with the channels that exist, so a stick can be set up before them;
// until then feChannelFraction reads 0. Smoothing is the weight of the new reading: 1 follows the
// input at once, 0 never moves.
void CFController::SetInputStick(EFInputStickID stick, int xChannel, int yChannel, float smoothing)
{
    if (stick < 0 || stick >= FINPUTSTICKS) {
        bkPrintf("CFController: Stick %d does not exist\n", int(stick));
        return;
    }
    fSticks[stick].xChannel = fStickChannel(xChannel);
    fSticks[stick].yChannel = fStickChannel(yChannel);
    fSticks[stick].smoothing = smoothing;
}

float feChannelFraction(const CFController* controller, int index)
{
    if (!controller || index < 0 || index >= controller->fChannelCount || !controller->fChannels[index])
        return 0.0f;
    const _TBIInputChannel* channel = controller->fChannels[index];
    // A value of 50 on a full scale of 200 gives 0.25. A full scale of 0 or less falls back to the
    // default, which avoids a division by zero.
    return float(channel->value) / float(channel->fullScale > 0 ? channel->fullScale : BINPUT_FULL_SCALE);
}

void CFController::fUpdateStick(TFInputStick& stick)
{
    const float x = feChannelFraction(this, stick.xChannel);
    const float y = feChannelFraction(this, stick.yChannel);
    const float raw = bmSqrtApprox(x * x + y * y);
    // With smoothing 0.25, a stick pushed fully from rest reads 0.25, then 0.4375. The clamp below
    // is needed because a full diagonal has a length of about 1.41.
    float strength = raw * stick.smoothing + (1.0f - stick.smoothing) * stick.strength;
    if (strength > 1.0f)
        strength = 1.0f;
    if (strength > FSTICK_REST) {
        // Set only by the update in which the stick leaves rest, so it must be worked out before
        // the old strength is overwritten below.
        stick.pushed = stick.strength < FSTICK_REST;
        // A centred stick has no direction, so the last angle is kept while the strength dies
        // away.
        if (x != 0.0f || y != 0.0f)
            stick.angle = bmAngleSlerp(stick.angle, bmAngularLimit(bmATan2Approx(x, y)), stick.smoothing);
        stick.strength = strength;
    } else {
        // Snapping to exactly 0 ends the slow tail of the smoothing and lets the next push count
        // as new. The angle is left as it was.
        stick.strength = 0.0f;
        stick.pushed = 0;
    }
}

void CFController::Update()
{
    for (TFInputStick& stick : fSticks) {
        if (stick.xChannel >= 0 && stick.yChannel >= 0)
            fUpdateStick(stick);
    }
}
