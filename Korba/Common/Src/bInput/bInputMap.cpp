// Input maps: named channels bound to pad controls, updated once a frame with
// ramping, decay, debounce and auto-repeat.
#include <algorithm>
#include <cfloat>
#include <cstring>

#include "bInput/bInput.h"
#include "bKernel/bDebug.h"
#include "bKernel/bKernel.h"
#include "bKernel/heap/bHeap.h"

// Turns pad readings into the values of named channels, once a frame. Maps form a circular doubly
// linked list headed by bInputMapList, and each map shares one heap block with its channels. A map
// is created first, then its channels, then their bindings; a channel without a binding is not
// updated. biReadDevices reads the pads and walks the list, and for each channel UpdateValue works
// out the value before UpdateTiming turns it into presses, hold times and repeats.
_TBIChannelMap* bInputMapList;
// While set, only this map is updated and the others keep their last values. A disabled map is
// skipped even when it is the exclusive one.
_TBIChannelMap* bExclusiveMap;

namespace {

const char kInputMapGroup[] = "Input Map";
constexpr uint16_t INPUT_ALLOC = BHEAP_KIND_MALLOC | BMODULE_INPUT;

int Read(uint32_t code, int mode)
{
    int value;
    bReadInput(code, mode, &value);
    return value;
}

bool IsDown(uint32_t code) { return Read(code, BIREAD_DIGITAL) != 0; }

// Codes from the given index on are modifiers that must all be down.
bool ModifiersHold(const _TBIInputBinding& binding, int firstModifier)
{
    // A binding with no codes from firstModifier on has nothing to fail and holds.
    int count = std::min(binding.codeCount, BIBINDING_MAXCODES);
    for (int i = firstModifier; i < count; i++) {
        if (!IsDown(binding.codes[i]))
            return false;
    }
    return true;
}

// Channel arithmetic is done in 64 bits: full scales, ramp and decay speeds
// may be anything up to the int limits.
int32_t ClampToInt(int64_t value) { return static_cast<int32_t>(std::clamp<int64_t>(value, -INT32_MAX, INT32_MAX)); }

// The value a reading drives the channel toward; negated for an inverted
// control, so that a ramp moves toward the negated value.
int32_t Target(const _TBIInputChannel& channel, int reading, bool inverted)
{
    // Multiplied before dividing to keep the precision: a reading of 16380 with a full scale of
    // 100 gives 50, and -50 for an inverted control.
    int64_t target = static_cast<int64_t>(reading) * channel.fullScale / BINPUT_FULL_SCALE;
    return ClampToInt(inverted ? -target : target);
}

void RampToward(_TBIInputChannel& channel, int32_t target)
{
    // The speed is a step per update, not per second. From 0 toward 100 at speed 30 the value goes
    // 30, 60, 90, 100; the min and max stop it from overshooting. Speed 0 jumps straight to the
    // target.
    const int64_t value = channel.value;
    if (channel.rampSpeed == 0)
        channel.value = target;
    else if (target > value)
        channel.value = ClampToInt(std::min<int64_t>(value + channel.rampSpeed, target));
    else
        channel.value = ClampToInt(std::max<int64_t>(value - channel.rampSpeed, target));
}

// Digital channels neither ramp nor decay: the value is fullScale when the first code of a binding
// is down, and 0 otherwise.
void UpdateDigital(_TBIInputChannel& channel)
{
    channel.value = 0;
    for (int b = 0; b < channel.bindingCount; b++) {
        const _TBIInputBinding& binding = channel.bindings[b];
        if (!ModifiersHold(binding, 1))
            return;
        if (IsDown(binding.codes[0])) {
            channel.value = channel.fullScale;
            return;
        }
    }
}

// Analog and axis channels: the first binding whose control reads non-zero
// drives the value toward its target. An axis binding may have a second,
// negative control. Whether a binding won.
bool UpdateFromBindings(_TBIInputChannel& channel, bool axis)
{
    // Without a ramp each frame starts from 0, so a released control reads 0 at once. With one,
    // last frame's value is the starting point and after release only Decay brings it down; with a
    // decay speed of 0 it stays where it was.
    if (channel.rampSpeed == 0)
        channel.value = 0;
    int mode = axis ? channel.type : BIREAD_MAGNITUDE;
    for (int b = 0; b < channel.bindingCount; b++) {
        const _TBIInputBinding& binding = channel.bindings[b];
        if (!ModifiersHold(binding, axis ? 2 : 1))
            return false;
        uint32_t positive = binding.codes[0], negative = binding.codes[1];
        // A second code with nothing but pad bits names no control, so it counts as absent.
        bool twoControls = axis && (negative & ~BICODE_PADMASK) != 0;
        int reading = Read(positive, mode);
        // Two opposite controls held equally cancel to 0, and the search then goes on to the next
        // binding.
        if (twoControls)
            reading -= Read(negative, mode);
        if (reading == 0)
            continue;
        // The invert flag of the first code applies to the combined reading of both controls.
        int32_t target = Target(channel, reading, positive & BICODE_INVERT);
        bool reverses = (target > 0 && channel.value < 0) || (target < 0 && channel.value > 0);
        // At value -60, target 100 and speed 20 the channel goes to 0 and then ramps to 20 in the
        // same update; without the snap it would still be at -40.
        if (twoControls && (channel.flags & BICHANNELFLAG_AXISSNAP) && channel.rampSpeed != 0 && reverses)
            channel.value = 0;
        RampToward(channel, target);
        return true;
    }
    return false;
}

void Decay(_TBIInputChannel& channel)
{
    // Moves toward 0 from either side and stops there: 50 at speed 30 goes to 20 and then 0.
    const int64_t value = channel.value;
    if (value > 0)
        channel.value = ClampToInt(std::max<int64_t>(value - channel.decaySpeed, 0));
    else if (value < 0)
        channel.value = ClampToInt(std::min<int64_t>(value + channel.decaySpeed, 0));
}

void UpdateValue(_TBIInputChannel& channel)
{
    bool won;
    switch (channel.type) {
    case BICHANNELTYPE_DIGITAL:
        UpdateDigital(channel);
        return;
    case BICHANNELTYPE_ANALOG:
        won = UpdateFromBindings(channel, false);
        break;
    case BICHANNELTYPE_AXIS:
    case BICHANNELTYPE_AXISHOLD:
        won = UpdateFromBindings(channel, true);
        break;
    default:
        return;
    }
    // Reached by analog and axis channels only, and only when no binding drove the value this
    // frame.
    if (!won && channel.decaySpeed != 0)
        Decay(channel);
}

// Between repeats an auto-repeat channel reads 0, unless it keeps its value.
void BetweenRepeats(_TBIInputChannel& channel)
{
    // Runs after UpdateTiming has tested the value, so this 0 is not taken for a release and
    // pressCount survives. UpdateValue drives the value again next frame.
    channel.pressed = 0;
    if (channel.type != BICHANNELTYPE_AXISHOLD)
        channel.value = 0;
}

void AutoRepeat(_TBIInputChannel& channel, uint64_t now)
{
    // Here pressCount is a state, not a count: 0 is a new press, 1 waits for the first delay, 3
    // repeats at the interval, and 2 is set by biForceDebounce. UpdateTiming puts it back to 0 on
    // release.
    switch (channel.pressCount) {
    case 0:
        channel.repeatTime = now;
        channel.pressed = 2;
        channel.pressCount = 1;
        break;
    case 1:
    case 3: {
        uint64_t wait = channel.pressCount == 1 ? channel.repeatDelay : channel.repeatInterval;
        if (bkTimerDelta(channel.repeatTime, now) >= wait) {
            // Restarts from the current time rather than adding the interval, so a long frame
            // yields one repeat and not a burst of them.
            channel.repeatTime = now;
            channel.pressCount = 3;
            channel.pressed = 1;
        } else {
            BetweenRepeats(channel);
        }
        break;
    }
    default:   // forced debounced: nothing until released
        channel.value = 0;
        channel.pressed = 0;
        break;
    }
}

void UpdateTiming(_TBIInputChannel& channel, float dt, uint64_t now)
{
    // Forces the channel to read as released for this many frames. A control still held when they
    // run out then counts as a new press.
    if (channel.debounceFrames > 0) {
        channel.value = 0;
        channel.debounceFrames--;
    }
    if (channel.value == 0) {
        // Copied on every released frame, so it holds the length of the last press on the first of
        // them and 0 from the second on.
        channel.lastHeldTime = channel.heldTime;
        channel.heldTime = 0.0f;
        channel.pressed = 0;
        channel.releaseCount++;
        channel.releasedTime += dt;
        channel.pressCount = 0;
        return;
    }
    channel.heldTime += dt;
    channel.releasedTime = 0.0f;
    channel.releaseCount = 0;
    // The debounce flag wins when both flags are set, and such a channel never repeats.
    if (!(channel.flags & BICHANNELFLAG_DEBOUNCE) && (channel.flags & BICHANNELFLAG_AUTOREPEAT)) {
        AutoRepeat(channel, now);
        return;
    }
    // Here pressCount counts frames held, and pressed is set on the first alone. After
    // biForceDebounce it goes on from 2, so no press is reported until the control has been
    // released.
    channel.pressCount++;
    channel.pressed = channel.pressCount == 1;
    // Debounced channels give their value for one frame; the hold time above still grows while the
    // control is down.
    if ((channel.flags & BICHANNELFLAG_DEBOUNCE) && channel.pressCount > 1)
        channel.value = 0;
}

void UpdateMap(_TBIChannelMap& map, float dt, uint64_t now)
{
    // Ends as the smallest released time, so one held channel makes it 0. A map with no bound
    // channels keeps FLT_MAX.
    map.idleTime = FLT_MAX;
    for (int i = 0; i < map.capacity; i++) {
        _TBIInputChannel& channel = map.channels[i];
        if (channel.type == BICHANNELTYPE_FREE || channel.bindingCount == 0)
            continue;
        UpdateValue(channel);
        UpdateTiming(channel, dt, now);
        map.idleTime = std::min(map.idleTime, channel.releasedTime);
    }
}

uint32_t OnPad(uint32_t code, uint32_t pad)
{
    // Code 0 stays 0, so an absent second control is still absent after the pad is filled in.
    return code ? (code & ~BICODE_PADMASK) | biPadCode(pad) : 0;
}

}   // namespace

_TBIChannelMap* biCreateMap(int capacity)
{
    // Worked out in 64 bits so that a large capacity is caught by the check below instead of
    // wrapping to a small block.
    uint64_t bytes = sizeof(_TBIChannelMap) + static_cast<uint64_t>(capacity) * sizeof(_TBIInputChannel);
    void* block = capacity < 0 || bytes > UINT32_MAX
                      ? nullptr
                      : bkHeapAllocEx(static_cast<unsigned int>(bytes), "File", __LINE__, INPUT_ALLOC,
                                      reinterpret_cast<uintptr_t>(kInputMapGroup), 0);
    if (!block) {
        bkPrintf("biCreateMap: ERROR - Out of memory\n");
        return nullptr;
    }
    // Zero is BICHANNELTYPE_FREE, so this also marks every slot as unused.
    std::memset(block, 0, static_cast<size_t>(bytes));
    auto* map = static_cast<_TBIChannelMap*>(block);
    // The channels follow the header in the same block, so pointers to them end with the map.
    map->channels = reinterpret_cast<_TBIInputChannel*>(map + 1);
    map->capacity = capacity;
    // Linked in just before the head, which in a ring is the end: a new map is updated last. A
    // lone map is its own next and prev.
    if (bInputMapList) {
        map->next = bInputMapList;
        map->prev = bInputMapList->prev;
        map->prev->next = map;
        bInputMapList->prev = map;
    } else {
        map->next = map->prev = map;
        bInputMapList = map;
    }
    return map;
}

void biDeleteMap(_TBIChannelMap* map)
{
    if (!map)
        return;
    if (bExclusiveMap == map)
        bExclusiveMap = nullptr;
    // The map is its own neighbour, so it is the only one and the list becomes empty.
    if (map->next == map) {
        bInputMapList = nullptr;
    } else {
        map->prev->next = map->next;
        map->next->prev = map->prev;
        if (bInputMapList == map)
            bInputMapList = map->next;
    }
    bkHeapFree(map);
}

void biDeleteAllMaps()
{
    // Ends because each biDeleteMap moves the head on or sets it to null.
    while (bInputMapList)
        biDeleteMap(bInputMapList);
}

void biEnableMap(_TBIChannelMap* map, int enable)
{
    if (enable) {
        map->flags &= ~BIMAPFLAG_DISABLED;
        return;
    }
    // Disabled maps are not updated, so the state is cleared here; otherwise a control held at
    // this moment would go on reading as pressed. Enabling needs only the flag.
    map->flags |= BIMAPFLAG_DISABLED;
    for (int i = 0; i < map->capacity; i++) {
        _TBIInputChannel& channel = map->channels[i];
        if (channel.type == BICHANNELTYPE_FREE)
            continue;
        channel.value = 0;
        channel.pressed = 0;
        channel.pressCount = 0;
        channel.releaseCount = 0;
        channel.heldTime = 0.0f;
        channel.lastHeldTime = 0.0f;
        channel.releasedTime = 0.0f;
        channel.debounceFrames = 0;
    }
}

_TBIInputChannel* biCreateChannel(_TBIChannelMap* map, const char* name, int type, uint32_t flags, int fullScale,
                                  int rampSpeed, int decaySpeed)
{
    _TBIInputChannel* channel = nullptr;
    if (map->created < map->capacity) {
        // Takes the first free slot. A map whose slots are all in use yields a null channel, which
        // callers must check before binding.
        channel = std::find_if(map->channels, map->channels + map->capacity,
                               [](const _TBIInputChannel& slot) { return slot.type == BICHANNELTYPE_FREE; });
    }
    if (!channel || channel == map->channels + map->capacity) {
        bkPrintf("biCreateChannel: ERROR - Map is full\n");
        return nullptr;
    }
    std::memset(channel, 0, sizeof(*channel));
    // Names are cut to 15 characters; the memset above supplies the terminating zero.
    std::strncpy(channel->name, name ? name : "", BICHANNEL_NAMELEN - 1);
    channel->type = type;
    channel->flags = flags;
    // Full scale 0 selects the pad scale, at which Target passes readings through unchanged.
    channel->fullScale = fullScale ? fullScale : BINPUT_FULL_SCALE;
    channel->rampSpeed = rampSpeed;
    channel->decaySpeed = decaySpeed;
    channel->map = map;
    // By default the first repeat comes after a third of a second and the next ones every
    // twentieth, until biSetAutoRepeatMS changes it.
    channel->repeatDelay = static_cast<uint32_t>(bTimerFrequency / 3);
    channel->repeatInterval = static_cast<uint32_t>(bTimerFrequency / 20);
    map->created++;
    return channel;
}

int biBindInput(_TBIInputChannel* channel, uint32_t code, uint32_t secondCode)
{
    // A code for pads 0 and 1 becomes two bindings, one per pad, and uses two of the six slots.
    // Both codes are moved to the same pad, so the two controls of an axis stay on one controller.
    if ((code & BICODE_PADMASK) == BICODE_PAD01 || (secondCode & BICODE_PADMASK) == BICODE_PAD01) {
        biBindInput(channel, OnPad(code, 0), OnPad(secondCode, 0));
        biBindInput(channel, OnPad(code, 1), OnPad(secondCode, 1));
        return 1;
    }
    if (channel->bindingCount == BICHANNEL_MAXBINDINGS) {
        if (bVerbose(BDVERBOSEMODULE_INPUT))
            bkPrintf("biBindInput: Channel '%s' is full\n", channel->name);
        return 0;
    }
    _TBIInputBinding& binding = channel->bindings[channel->bindingCount];
    binding.codes[0] = code;
    binding.codes[1] = secondCode;
    // The second code is not counted, so ModifiersHold does not demand it; UpdateFromBindings
    // reads it directly as the negative control of an axis.
    binding.codeCount = 1;
    channel->value = Read(code, channel->type) | Read(secondCode, channel->type);
    channel->bindingCount++;
    return 1;
}

void biForceDebounce(_TBIInputChannel* channel)
{
    channel->value = 0;
    channel->pressed = 0;
    // 2 is the state AutoRepeat answers with silence, and it is past the first frame for the other
    // channels, so a control held now gives no press until it is let go.
    channel->pressCount = 2;
    channel->releaseCount = 0;
    channel->heldTime = 0.0f;
    channel->releasedTime = 0.0f;
}

void biSetAutoRepeatMS(_TBIInputChannel* channel, int delayMilliseconds, int intervalMilliseconds)
{
    // Whole ticks per millisecond: at 40,500,000 ticks a second that is 40,500, so a delay of 250
    // becomes 10,125,000. The results are stored in 32 bits.
    uint64_t ticksPerMs = bTimerFrequency / 1000;
    channel->repeatDelay = static_cast<uint32_t>(ticksPerMs * static_cast<uint64_t>(delayMilliseconds));
    channel->repeatInterval = static_cast<uint32_t>(ticksPerMs * static_cast<uint64_t>(intervalMilliseconds));
}

int biReadDevices(float frameSeconds)
{
    bReadPhysicalInputDevices(1);
    // Read once, so that all channels of this frame are timed against the same moment.
    uint64_t now = bkTimerRead();
    if (_TBIChannelMap* map = bInputMapList) {
        do {
            bool skipped = (map->flags & BIMAPFLAG_DISABLED) || (bExclusiveMap && map != bExclusiveMap);
            if (!skipped)
                UpdateMap(*map, frameSeconds, now);
            // The list is a ring without a null end, so the walk stops on coming back to the head.
            map = map->next;
        } while (map != bInputMapList);
    }
    int changed = bInputState;
    // Cleared once taken, so each change is reported to one caller only.
    bInputState = 0;
    return changed;
}
