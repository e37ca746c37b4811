// Rumble effects: envelopes and styles summed per pad into a power level, and
// the power turned into a motor pulse train.
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstring>

#include "bInput/bInput.h"
#include "bKernel/bKernel.h"
#include "bMaths/bMathsScalar.h"

// Runs two stages at different rates. biAddRumbleEffect fills a free slot in bRumbleControllers;
// bProcessRumble, at intervals of at least a fifteenth of a second, sums a pad's slots and hands
// the power to biFFSetParm, which stores it as an off period in bPadRecords. bUpdateRumble then
// switches the motor from that period and knows nothing of effects. Effects are timed by
// rumbleTimer, which stands still between passes. A slot is free when its strength is 0, and
// effectCount has to match the number of slots in use, because pads with a count of 0 are skipped.
_TBRumbleController bRumbleControllers[4];
uint64_t rumbleTimer;

namespace {

constexpr float PI = 3.14159265f;
constexpr int EVALUATIONS_PER_SECOND = 15;
constexpr int STYLE_CYCLES_PER_SECOND = 5;
constexpr uint64_t POWER_TO_OFF_PERIOD = 65535u * 12u;   // full off period: a twelfth of a second

struct RumbleClock {
    bool started;
    uint64_t lastPass;
};
RumbleClock gClock;

uint64_t MillisecondsToTicks(int milliseconds)
{
    return static_cast<uint64_t>(milliseconds > 0 ? milliseconds : 0) * (bTimerFrequency / 1000);
}

// A per-mille share of an effect's length, worked out in 64 bits from
// arguments that may be anything up to the int limits.
int32_t PerMille(int64_t value) { return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)); }

// Takes progress in per mille, 0 to 999. With strength 20000, attack 200 and release 300, progress
// 50 gives 5000, 500 the full 20000 and 850 gives 10000. An attack or release of 0 never reaches
// its division, as its test then fails.
int32_t Envelope(const _TBRumbleEffect& effect, int32_t progress)
{
    if (progress < effect.attack)
        return static_cast<int32_t>(int64_t{progress} * effect.strength / effect.attack);
    if (progress > 1000 - int64_t{effect.release})
        return static_cast<int32_t>(int64_t{1000 - progress} * effect.strength / effect.release);
    return effect.strength;
}

int32_t Shape(EBRumbleStyle style, int32_t level)
{
    // The phase comes from the shared clock, not the effect's start, so effects of one style beat
    // together. Taking the remainder first keeps the float small, and five whole cycles per second
    // make it wrap without a jump.
    float phase = std::fmod(static_cast<float>(STYLE_CYCLES_PER_SECOND) *
                                static_cast<float>(rumbleTimer % bTimerFrequency) /
                                static_cast<float>(bTimerFrequency),
                            1.0f);
    float shaped;
    switch (style) {
    case BRUMBLESTYLE_PULSE:
        shaped = static_cast<float>(level) * bmFAbs(bmSin(PI * phase));
        break;
    case BRUMBLESTYLE_SQUARE:
        return phase > 0.5f ? level : 0;
    case BRUMBLESTYLE_TRIANGLE:
        shaped = static_cast<float>(level) * 2.0f * (phase <= 0.5f ? phase : 1.0f - phase);
        break;
    case BRUMBLESTYLE_NOISE:
        return static_cast<int32_t>(int64_t{level} * bmRand() / 32767);
    default:
        return level;
    }
    return static_cast<int32_t>(static_cast<int64_t>(shaped));
}

// The summed level of a pad's effects; effects that have run their length end.
int64_t EvaluatePad(_TBRumbleController& pad)
{
    int64_t sum = 0;
    for (_TBRumbleEffect& effect : pad.effects) {
        if (effect.strength == 0)
            continue;
        if (effect.startDelay) {
            if (rumbleTimer - effect.startTime < effect.startDelay)
                continue;
            // The length counts from the pass that ends the delay, so the effect starts at
            // progress 0 however late that pass came.
            effect.startTime = rumbleTimer;
            effect.startDelay = 0;
        }
        float elapsed = static_cast<float>(rumbleTimer - effect.startTime);
        // A length of 0 ends the effect at once. The cap of 2.0 keeps the float within integer
        // range however long ago the effect ran out.
        int32_t progress = effect.length == 0
                               ? 1000
                               : static_cast<int32_t>(static_cast<int64_t>(
                                     std::fmin(elapsed / static_cast<float>(effect.length), 2.0f) * 1000.0f));
        if (progress > 999) {
            effect.strength = 0;
            pad.effectCount--;
            continue;
        }
        sum += Shape(effect.style, Envelope(effect, progress));
    }
    return sum;
}

}   // namespace

void bInitRumble()
{
    std::memset(bRumbleControllers, 0, sizeof(bRumbleControllers));
    rumbleTimer = 0;
    gClock = RumbleClock();
}

int biAddRumbleEffect(int pad, int device, int strength, int lengthMilliseconds, int attackPercent,
                      int sustainPercent, int delayMilliseconds, EBRumbleStyle style)
{
    // A strength of 0 has to be refused: the slot would still look free while effectCount went up,
    // and EvaluatePad would never count it down.
    if (device > 0 || pad < 0 || pad > 3 || strength == 0)
        return 0;
    _TBRumbleController& controller = bRumbleControllers[pad];
    for (_TBRumbleEffect& effect : controller.effects) {
        if (effect.strength != 0)
            continue;
        effect.length = MillisecondsToTicks(lengthMilliseconds);
        effect.startDelay = MillisecondsToTicks(delayMilliseconds);
        effect.startTime = rumbleTimer;
        effect.strength = strength;
        effect.style = style;
        // -1 splits what the sustain leaves evenly: sustain 60 gives 200 per mille at each end.
        // Otherwise attack 20 with sustain 50 gives an attack of 200 and a release of 300.
        if (attackPercent == -1) {
            effect.attack = effect.release = PerMille((100 - int64_t{sustainPercent}) * 5);
        } else {
            effect.attack = PerMille(int64_t{attackPercent} * 10);
            effect.release = PerMille((100 - (int64_t{attackPercent} + sustainPercent)) * 10);
        }
        controller.effectCount++;
        return 1;
    }
    return 0;
}

void biStopRumble(int pad)
{
    if (pad < -1 || pad > 3)
        return;
    int first = pad == -1 ? 0 : pad, last = pad == -1 ? 3 : pad;
    for (int p = first; p <= last; p++) {
        // Needed because clearing the slots sets effectCount to 0, after which bProcessRumble
        // skips the pad and would leave its old power running.
        biFFSetParm(p, BFFPARM_POWER, 0);
        std::memset(&bRumbleControllers[p], 0, sizeof(bRumbleControllers[p]));
    }
}

int biFFSetParm(int pad, int parameter, ...)
{
    if (parameter != BFFPARM_POWER || pad < 0 || pad >= BINPUT_MAX_PADS || !bPadRecords[pad].connected)
        return 0;
    va_list args;
    va_start(args, parameter);
    // A power outside 0 to 65535 (a negative sum of effects among them) is
    // taken as the nearest end.
    int power = std::clamp(va_arg(args, int), 0, BFF_MAX_POWER);
    va_end(args);
    uint64_t& offPeriod = bPadRecords[pad].offPeriod;
    // Stored as 0 for off, 1 for steadily on, more for a pulsed motor. If the timer ran at
    // 40500000 ticks a second, the quotient below would be 51, and a power of 32768 would give
    // 32767 * 51 + 1 = 1671118 ticks.
    if (power == 0)
        offPeriod = 0;
    else
        offPeriod = static_cast<uint64_t>(BFF_MAX_POWER - power) * (bTimerFrequency / POWER_TO_OFF_PERIOD) + 1;
    return 1;
}

void bProcessRumble()
{
    uint64_t now = bkTimerRead();
    uint64_t elapsed = 0;
    if (gClock.started) {
        elapsed = bkTimerDelta(gClock.lastPass, now);
        // Returning here leaves lastPass alone, so the time skipped is counted in the next pass.
        if (elapsed < bTimerFrequency / EVALUATIONS_PER_SECOND)
            return;
    }
    gClock.started = true;
    gClock.lastPass = now;
    rumbleTimer += elapsed;

    for (int pad = 0; pad < BINPUT_MAX_PADS; pad++) {
        _TBRumbleController& controller = bRumbleControllers[pad];
        if (controller.effectCount == 0)
            continue;
        // Limited at full strength; the floor only keeps negative strengths in
        // range, and a negative power leaves the motor off.
        int64_t sum = std::clamp<int64_t>(EvaluatePad(controller), -BRUMBLE_MAX_STRENGTH, BRUMBLE_MAX_STRENGTH);
        biFFSetParm(pad, BFFPARM_POWER, static_cast<int>(sum * BFF_MAX_POWER / BRUMBLE_MAX_STRENGTH));
    }
}

void bUpdateRumble(uint64_t frameTicks)
{
    for (int pad = 0; pad < BINPUT_MAX_PADS; pad++) {
        _TBIPadRecord& record = bPadRecords[pad];
        bool switchOn;
        if (record.offPeriod == 0) {
            switchOn = false;
        } else if (record.offPeriod == 1) {
            switchOn = true;
        } else {
            record.phaseTime += frameTicks;
            // The motor runs a quarter as long as it rests: an off period of 1000 ticks gives 250
            // on, so more power shortens the rest and the burst alike.
            uint64_t phaseLength = record.motorOn ? record.offPeriod / 4 : record.offPeriod;
            if (record.phaseTime <= phaseLength)
                continue;
            switchOn = !record.motorOn;
        }
        if (switchOn == static_cast<bool>(record.motorOn))
            continue;
        PADControlMotor(pad, switchOn ? PAD_MOTOR_RUMBLE : PAD_MOTOR_STOP);
        record.motorOn = switchOn;
        record.phaseTime = 0;
    }
}
