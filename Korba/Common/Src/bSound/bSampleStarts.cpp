// Counting the voices started, by sample name.
#include "bSound/bSampleStarts.h"

#include <unordered_map>

#include "bSound/bSample.h"

namespace {

// Counts started voices in one map keyed by the sample's name CRC, so records sharing a name share
// a count; reading a name never played adds no entry.
std::unordered_map<uint32_t, uint32_t>& SampleStartCounts()
{
    static std::unordered_map<uint32_t, uint32_t> starts;
    return starts;
}

}   // namespace

uint32_t bsSampleStarts(uint32_t nameCrc)
{
    const auto found = SampleStartCounts().find(nameCrc);
    return found == SampleStartCounts().end() ? 0 : found->second;
}

void bNoteSampleStart(const _TBSample* sample)
{
    SampleStartCounts()[sample->info.crc]++;
}
