// DSP-ADPCM, the voices' compressed format (written down in Platform/audio.md):
// frames of 8 bytes, a byte of predictor (high nibble, 0 to 7) and scale
// exponent (low nibble), then 14 four-bit samples, high nibble first. Each
// sample is predicted from the two before it through one of 8 coefficient
// pairs (fractions of 2048). The voices decode with it; the sample builder
// encodes with it.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

constexpr int ADPCM_FRAME_BYTES = 8;
constexpr int ADPCM_FRAME_SAMPLES = 14;

struct plAdpcmState {
    int predictorScale;
    int history1, history2;
};

// Decodes one four-bit sample (0 to 15 as stored) and moves the history on;
// returns the sample. Inline: the voices decode a sample at a time.
inline int16_t plAdpcmDecode(plAdpcmState& state, const int16_t* coefficients, int nibble)
{
    const int predictor = (state.predictorScale >> 4) & 7;
    const int scale = 1 << (state.predictorScale & 15);
    const int residual = (nibble & 15) >= 8 ? (nibble & 15) - 16 : nibble & 15;
    // A file's own coefficients and scale can take the sum past 32 bits.
    const int64_t value = (int64_t(residual * scale) << 11) + 1024 + int64_t(coefficients[predictor * 2]) * state.history1 +
                          int64_t(coefficients[predictor * 2 + 1]) * state.history2;
    const int16_t sample = int16_t(std::clamp(int32_t(value >> 11), int32_t(INT16_MIN), int32_t(INT16_MAX)));
    state.history2 = state.history1;
    state.history1 = sample;
    return sample;
}

// The coefficient pairs the encoder chooses from.
const int16_t* plAdpcmCoefficients();

struct plAdpcmEncoded {
    std::vector<uint8_t> data;     // whole frames
    int16_t coefficients[16];
    plAdpcmState start;            // the state at the first sample
    plAdpcmState loop;             // the state at the loop sample
};
// Encodes the samples, choosing each frame's predictor and scale for the
// least error; the state before sample `loopSample` is kept for looping.
plAdpcmEncoded plAdpcmEncode(const int16_t* samples, size_t count, size_t loopSample);
// The nibble address of a sample (frames of 16 nibbles, the first two the header).
uint32_t plAdpcmNibbleOf(size_t sample);
// Decodes `count` samples of whole frames from the start (tests, tools).
std::vector<int16_t> plAdpcmDecodeAll(const uint8_t* data, size_t count, const int16_t* coefficients,
                                      plAdpcmState state);
