// lipsbuild [-g GROUP] [-n NAME] <output> <input.wav | source.txt>: a track
// (lips.h), from a WAV's loudness or from a text source.
// lipsbuild -a <output> <source.txt>: a "__lipsyncarray__" of procedural tracks.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "common/bigEndianWriter.h"
#include "lips/lips.h"
#include "samp/samp.h"

int main(int argc, char** argv)
{
    LipsTrack track;
    bool array = false;
    int at = 1;
    for (; at < argc && argv[at][0] == '-'; at++) {
        if (!std::strcmp(argv[at], "-a")) {
            array = true;
        } else if (at + 1 < argc && !std::strcmp(argv[at], "-g")) {
            // The base follows the prefix, so 0x12 and 18 are the same group; the cast keeps the
            // low 16 bits.
            track.group = uint16_t(std::strtoul(argv[++at], nullptr, 0));
        } else if (at + 1 < argc && !std::strcmp(argv[at], "-n")) {
            track.name = argv[++at];
        }
    }
    if (argc - at != 2) {
        std::fprintf(stderr, "usage: lipsbuild [-g GROUP] [-n NAME] <output> <input.wav|source.txt>\n"
                             "       lipsbuild -a <output> <source.txt>\n");
        return 2;
    }
    const char* input = argv[at + 1];
    std::vector<uint8_t> source;
    std::string error;
    bool ok = readWholeFile(input, &source, &error, 64u << 20);
    std::vector<uint8_t> out;
    if (ok && array) {
        std::vector<LipsTrack> tracks;
        ok = lipsParseArray(std::string(source.begin(), source.end()), &tracks, &error);
        out = lipsBuildArray(tracks);
    } else if (ok) {
        // The default name is the output's file name with its extension and without its folder:
        // "out/hello.lip" gives "hello.lip". Array mode takes its names from the source lines
        // instead.
        if (track.name.empty())
            track.name = std::filesystem::path(argv[at]).filename().string();
        // The match is exact, case included; an input with another extension is parsed as text.
        if (std::filesystem::path(input).extension() == ".wav") {
            std::vector<int16_t> samples;
            int rate = 0;
            ok = sampReadWav(source, &samples, &rate, &error);
            track.amplitudes = lipsAmplitudes(samples, rate);
        } else {
            ok = lipsParseTrack(std::string(source.begin(), source.end()), &track, &error);
        }
        // This also runs after a failed read or parse, but the result is then dropped by the test
        // of ok below.
        out = lipsBuild(track);
    }
    // Tested before writing, so a malformed source leaves an existing output file as it was.
    if (!ok) {
        std::fprintf(stderr, "lipsbuild: %s: %s\n", input, error.c_str());
        return 1;
    }
    if (!writeWholeFile(argv[at], out)) {
        std::fprintf(stderr, "lipsbuild: cannot write '%s'\n", argv[at]);
        return 1;
    }
    return 0;
}
