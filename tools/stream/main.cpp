// streambuild SOURCE OUT.gcp: builds a package of audio streams from the text
// source and the WAV files beside it.
#include <cstdio>

#include "common/bigEndianWriter.h"
#include "stream/stream.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: streambuild SOURCE OUT.gcp\n");
        return 2;
    }
    std::vector<StreamSource> sources;
    std::vector<uint8_t> file;
    std::string error;
    if (!streamReadSource(argv[1], &sources, &error) || !streamBuildPackage(sources, 2048, &file, &error)) {
        std::fprintf(stderr, "streambuild: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    if (!writeWholeFile(argv[2], file)) {
        std::fprintf(stderr, "streambuild: cannot write '%s'\n", argv[2]);
        return 1;
    }
    return 0;
}
