// sampbuild [-f pcm8|pcm16|adpcm] [-l LOOPSTART] [-g GROUP] [-F FLAGS] <output> <input.wav>:
// builds a sample resource (samp.h). FLAGS 0x10 makes it loop.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/bigEndianWriter.h"
#include "samp/samp.h"

// Builds a sample resource from a WAV file: the options fill a SampOptions, the WAV is read and
// mixed down to one channel, and sampBuild's bytes are written out. The output path comes before
// the input path. The exit code is 2 for wrong usage and 1 when reading or writing fails.
int main(int argc, char** argv)
{
    SampOptions options;
    int at = 1;
    // Options come in pairs, and at ends on the first path. For "-f adpcm out in" argc is 5 and at
    // stops at 3, which leaves the two paths required below.
    for (; at + 1 < argc && argv[at][0] == '-'; at += 2) {
        const char* value = argv[at + 1];
        if (!std::strcmp(argv[at], "-f")) {
            if (!std::strcmp(value, "pcm8"))
                options.format = SampFormat::PCM8;
            else if (!std::strcmp(value, "adpcm"))
                options.format = SampFormat::ADPCM;
            else
                options.format = SampFormat::PCM16;
        } else if (!std::strcmp(argv[at], "-l")) {
            // Base 0 lets strtoul take 16 and 0x10 alike, and reads a leading 0 as octal.
            options.loopStart = uint32_t(std::strtoul(value, nullptr, 0));
        } else if (!std::strcmp(argv[at], "-g")) {
            options.group = uint16_t(std::strtoul(value, nullptr, 0));
        } else if (!std::strcmp(argv[at], "-F")) {
            options.flags = uint32_t(std::strtoul(value, nullptr, 0));
        }
    }
    if (argc - at != 2) {
        std::fprintf(stderr, "usage: sampbuild [-f pcm8|pcm16|adpcm] [-l LOOPSTART] [-g GROUP] [-F FLAGS] "
                             "<output> <input.wav>\n");
        return 2;
    }
    std::vector<uint8_t> wav;
    std::string error;
    std::vector<int16_t> samples;
    int rate = 0;
    // The size limit passed for the input is 64 MiB, 67108864 bytes.
    if (!readWholeFile(argv[at + 1], &wav, &error, 64u << 20) || !sampReadWav(wav, &samples, &rate, &error)) {
        std::fprintf(stderr, "sampbuild: %s: %s\n", argv[at + 1], error.c_str());
        return 1;
    }
    if (!writeWholeFile(argv[at], sampBuild(samples, rate, options))) {
        std::fprintf(stderr, "sampbuild: cannot write '%s'\n", argv[at]);
        return 1;
    }
    return 0;
}
