// What the audio-stream files share among themselves.
#pragma once
#include <cstdint>

#include "bSound/bAudioStream.h"

// A voice's mixer input (tenths of a dB) and pan from its track's volume and pan.
struct TBStreamVoiceLevel {
    int input, pan;
};
TBStreamVoiceLevel bStreamVoiceLevel(const _TBAudioStream* stream, int track, int voice);
// The voices' 16.16 rate ratio for a frequency.
uint32_t bStreamRateRatio(int frequency);
// Reads the current block into the receiving half (or clears it past the end).
void bGetNextBlock(_TBAudioStream* stream);
// Copies the receiving half into the rings' half not expected to play next.
void bUploadToARAM(_TBAudioStream* stream);
// Runs or stops every voice of the stream.
void bSetStreamVoiceState(_TBAudioStream* stream, uint32_t state);
// Calls the stream's callback, if any.
void bReportStream(_TBAudioStream* stream, EBSoundStreamCallbackReason reason, void* data);
