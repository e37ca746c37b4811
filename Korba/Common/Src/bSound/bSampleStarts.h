// How many voices each sample has started, counted by its name's CRC since
// start-up. A caller that asks whether a sound began at a moment reads the
// count before and after: a channel's state alone misses a voice that ended
// as another of the same sample began, and one that began and ended between
// two looks.
#pragma once
#include <cstdint>

struct _TBSample;

// The voices started so far with the sample of the name CRC; 0 for one never played.
uint32_t bsSampleStarts(uint32_t nameCrc);

// Notes a voice started with the sample; the play calls make it.
void bNoteSampleStart(const _TBSample* sample);
