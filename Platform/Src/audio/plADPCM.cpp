// DSP-ADPCM decoding and encoding.
#include "Platform/plADPCM.h"

#include <algorithm>
#include <climits>

namespace {

// Packs 16-bit samples into frames of one header byte and 4-bit steps, and unpacks them.
// plAdpcmEncode has TryFrame code each frame at every predictor and scale up to kMaxScale, keeps
// the try with the least squared error, and carries its decoder state into the next frame. Tries
// are measured through plAdpcmDecode, the same step plAdpcmDecodeAll uses.
constexpr int kMaxScale = 12;

// One frame's samples at a predictor and scale: the nibbles chosen, the
// squared error, and the state after.
struct FrameTry {
    uint8_t nibbles[ADPCM_FRAME_SAMPLES];
    int64_t error;
    plAdpcmState after;
};

FrameTry TryFrame(const int16_t* samples, int count, const int16_t* coefficients, plAdpcmState state)
{
    FrameTry result{};
    const int predictor = state.predictorScale >> 4;
    const int scale = 1 << (state.predictorScale & 15);
    for (int i = 0; i < count; i++) {
        const int32_t predicted =
            (coefficients[predictor * 2] * state.history1 + coefficients[predictor * 2 + 1] * state.history2 + 1024) >>
            11;
        const int32_t residual = samples[i] - predicted;
        // Rounded to the nearest step, then kept within four bits.
        int32_t step = residual >= 0 ? (residual + scale / 2) / scale : -((-residual + scale / 2) / scale);
        step = std::clamp(step, -8, 7);
        // The low four bits in two's complement: at scale 4 a residual of -6 rounds to step -2,
        // kept as nibble 14.
        const int nibble = step & 15;
        // Moves the histories on to the decoded sample, not the true one, so the next prediction
        // starts from what a decoder will hold.
        const int16_t decoded = plAdpcmDecode(state, coefficients, nibble);
        const int64_t diff = int64_t(decoded) - samples[i];
        result.error += diff * diff;
        result.nibbles[i] = uint8_t(nibble);
    }
    result.after = state;
    return result;
}

}   // namespace

const int16_t* plAdpcmCoefficients()
{
    // Weights for the last two samples, in 2048ths: 4096, -2048 carries a straight line on, so 100
    // after 90 predicts 110.
    static const int16_t pairs[16] = {0, 0, 2048, 0, 4096, -2048, 3072, -1024,
                                      3840, -1920, 1536, 0, 3584, -1664, 2560, -512};
    return pairs;
}

uint32_t plAdpcmNibbleOf(size_t sample)
{
    // Two header nibbles open each 16-nibble frame: sample 0 is nibble 2, and the first sample of
    // the second frame is nibble 18.
    return uint32_t(sample / ADPCM_FRAME_SAMPLES * 16 + 2 + sample % ADPCM_FRAME_SAMPLES);
}

plAdpcmEncoded plAdpcmEncode(const int16_t* samples, size_t count, size_t loopSample)
{
    plAdpcmEncoded out{};
    std::copy(plAdpcmCoefficients(), plAdpcmCoefficients() + 16, out.coefficients);
    plAdpcmState state{0, 0, 0};
    for (size_t first = 0; first < count; first += ADPCM_FRAME_SAMPLES) {
        const int n = int(std::min<size_t>(ADPCM_FRAME_SAMPLES, count - first));
        FrameTry best{};
        best.error = INT64_MAX;
        int bestHeader = 0;
        for (int predictor = 0; predictor < 8; predictor++)
            for (int scale = 0; scale <= kMaxScale; scale++) {
                plAdpcmState tryState = state;
                tryState.predictorScale = predictor << 4 | scale;
                FrameTry attempt = TryFrame(samples + first, n, out.coefficients, tryState);
                // A tie keeps the earlier try: the lower predictor, then the smaller scale.
                if (attempt.error < best.error) {
                    best = attempt;
                    bestHeader = tryState.predictorScale;
                }
            }
        if (first == 0)
            out.start = {bestHeader, 0, 0};
        if (loopSample >= first && loopSample < first + ADPCM_FRAME_SAMPLES) {
            // The history before the loop sample: decode up to it again.
            plAdpcmState at = state;
            at.predictorScale = bestHeader;
            // With 14 samples a frame and a loop at sample 20, this replays nibbles 0 to 5.
            for (size_t i = first; i < loopSample; i++)
                plAdpcmDecode(at, out.coefficients, best.nibbles[i - first]);
            out.loop = {bestHeader, at.history1, at.history2};
        }
        out.data.push_back(uint8_t(bestHeader));
        // A short last frame is filled up with zero nibbles, so the data stays in whole frames.
        for (int i = 0; i < ADPCM_FRAME_SAMPLES; i += 2) {
            const int high = i < n ? best.nibbles[i] : 0;
            const int low = i + 1 < n ? best.nibbles[i + 1] : 0;
            out.data.push_back(uint8_t(high << 4 | low));
        }
        state = best.after;
    }
    return out;
}

std::vector<int16_t> plAdpcmDecodeAll(const uint8_t* data, size_t count, const int16_t* coefficients,
                                      plAdpcmState state)
{
    std::vector<int16_t> out;
    out.reserve(count);
    for (size_t i = 0; i < count; i++) {
        // At 14 samples a frame, sample 17 is index 3 of frame 1: the low nibble of that frame's
        // byte 2.
        const uint8_t* frame = data + i / ADPCM_FRAME_SAMPLES * ADPCM_FRAME_BYTES;
        const int index = int(i % ADPCM_FRAME_SAMPLES);
        if (index == 0)
            state.predictorScale = frame[0];
        const uint8_t byte = frame[1 + index / 2];
        out.push_back(plAdpcmDecode(state, coefficients, index % 2 ? byte & 15 : byte >> 4));
    }
    return out;
}
