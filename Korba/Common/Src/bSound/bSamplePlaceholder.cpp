// Placeholder until samples and voices are built: calls are recorded, nothing sounds.
#include "bSound/bSamplePlaceholder.h"

namespace {

// Turns each accepted play, stop and frequency call into a TBSampleCall appended to one
// function-local list. Calls without a sample, or with a channel outside 0 to 55, leave no record.
// Fetching the list is also what trims it, so an index or iterator kept from an earlier fetch may
// no longer name the same call.
constexpr int kChannels = 56;
constexpr size_t kCallsKept = 256;   // the oldest half goes when the record is full

TBSampleCall Call(EBSampleCallKind kind, _TBSample* sample, const float* position)
{
    // Fields that a call kind does not set stay zero, and so does the position when none is given.
    TBSampleCall call{};
    call.kind = kind;
    call.sample = sample;
    if (position)
        for (int i = 0; i < 3; i++)
            call.position[i] = position[i];
    return call;
}

}   // namespace

std::vector<TBSampleCall>& bSamplePlaceholderCalls()
{
    static std::vector<TBSampleCall> calls;
    // Trimming comes before the caller's append: a list of 256 drops its first 128 here and holds
    // 129 after the push.
    if (calls.size() >= kCallsKept)
        calls.erase(calls.begin(), calls.begin() + kCallsKept / 2);
    return calls;
}

int bsPlayPositionalSample(_TBSample* sample, const float* position, int volume, int frequency, unsigned int flags,
                           float minRange, float maxRange)
{
    if (!sample)
        return -1;
    TBSampleCall call = Call(BSAMPLECALL_POSITIONAL, sample, position);
    call.volume = volume, call.frequency = frequency, call.flags = flags;
    call.minRange = minRange, call.maxRange = maxRange;
    bSamplePlaceholderCalls().push_back(call);
    return 0;
}

int bsPlayTrackingSample(_TBSample* sample, const float* position, int volume, int frequency, unsigned int flags,
                         TBSampleTrackingCallback callback, void*, float minRange, float maxRange)
{
    if (!sample)
        return -1;
    TBSampleCall call = Call(BSAMPLECALL_TRACKING, sample, position);
    call.volume = volume, call.frequency = frequency, call.flags = flags, call.callback = callback;
    call.minRange = minRange, call.maxRange = maxRange;
    bSamplePlaceholderCalls().push_back(call);
    return 0;
}

void bsStopSample(_TBSample* sample)
{
    if (sample)
        bSamplePlaceholderCalls().push_back(Call(BSAMPLECALL_STOP, sample, nullptr));
}

void bsSetChannelFrequency(int channel, int frequency)
{
    if (channel < 0 || channel >= kChannels)
        return;
    TBSampleCall call = Call(BSAMPLECALL_FREQUENCY, nullptr, nullptr);
    call.channel = channel, call.frequency = frequency;
    bSamplePlaceholderCalls().push_back(call);
}
