// The sample builder: one channel of 16-bit samples into a "SAMP" resource.
// The file is a 32-byte big-endian header (sample count, rate, bits, channel
// count 1, default play flags, group, compression 0 for PCM or 1 for
// DSP-ADPCM), for ADPCM the 96-byte parameter block (start, end and loop
// nibble addresses, coefficients, the start and loop decoder states), then
// the data padded to 32 bytes: signed bytes (PCM8), big-endian words (PCM16)
// or ADPCM frames (Platform/audio.md).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

enum class SampFormat { PCM8, PCM16, ADPCM };

struct SampOptions {
    SampFormat format = SampFormat::PCM16;
    uint32_t loopStart = 0;    // the sample a looping ADPCM sample goes back to
    uint16_t group = 0;
    uint32_t flags = 0;        // default play flags (0x10 loops)
};

struct BigEndianWriter;
struct plAdpcmEncoded;
// The 96-byte ADPCM parameter block: 16 zero bytes, the start, end and loop
// nibble addresses, the coefficients, gain 0, the start and loop decoder states.
void sampWriteAdpcmParams(BigEndianWriter& out, const plAdpcmEncoded& encoded, uint32_t start, uint32_t end,
                          uint32_t loop);

std::vector<uint8_t> sampBuild(const std::vector<int16_t>& samples, int rate, const SampOptions& options);

// Reads an 8- or 16-bit PCM WAV file, each channel on its own.
bool sampReadWavChannels(const std::vector<uint8_t>& file, std::vector<std::vector<int16_t>>* channels, int* rate,
                         std::string* error);
// Reads an 8- or 16-bit PCM WAV file, mixing its channels down to one.
bool sampReadWav(const std::vector<uint8_t>& file, std::vector<int16_t>* samples, int* rate, std::string* error);
// A 16-bit PCM WAV file of the interleaved samples.
std::vector<uint8_t> sampWriteWav(const std::vector<int16_t>& samples, int channels, int rate);
