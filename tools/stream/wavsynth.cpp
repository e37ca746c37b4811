// wavsynth OUT.wav RATE CHANNELS NOTESECONDS HZ...: a WAV of 16-bit tones,
// one note after another, each NOTESECONDS long with a short rise and fall
// so that notes join without clicks; a second channel plays a fifth above.
// The demo disc's music is made from these.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "common/bigEndianWriter.h"
#include "samp/samp.h"

int main(int argc, char** argv)
{
    if (argc < 6) {
        std::fprintf(stderr, "usage: wavsynth OUT.wav RATE CHANNELS NOTESECONDS HZ...\n");
        return 2;
    }
    const int rate = std::atoi(argv[2]);
    const int channels = std::atoi(argv[3]);
    const double noteSeconds = std::atof(argv[4]);
    if (rate <= 0 || channels < 1 || channels > 2 || noteSeconds <= 0) {
        std::fprintf(stderr, "wavsynth: bad rate, channels or note length\n");
        return 2;
    }
    const size_t noteSamples = size_t(noteSeconds * rate);
    const size_t edge = size_t(rate / 100);   // 10 ms
    std::vector<int16_t> samples;
    for (int note = 5; note < argc; note++) {
        const double hz = std::atof(argv[note]);
        for (size_t i = 0; i < noteSamples; i++) {
            const size_t fromEdge = std::min(i, noteSamples - 1 - i);
            const double envelope = fromEdge < edge ? double(fromEdge) / double(edge) : 1.0;
            for (int c = 0; c < channels; c++) {
                const double phase = 2.0 * M_PI * hz * (c ? 1.5 : 1.0) * double(i) / rate;
                samples.push_back(int16_t(std::lround(6000.0 * envelope * std::sin(phase))));
            }
        }
    }
    if (!writeWholeFile(argv[1], sampWriteWav(samples, channels, rate))) {
        std::fprintf(stderr, "wavsynth: cannot write '%s'\n", argv[1]);
        return 1;
    }
    return 0;
}
