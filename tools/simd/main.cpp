// simd <source.txt> <output>: builds a simulation-data resource. The source
// format is described in simd.h.
#include <cstdio>

#include "common/bigEndianWriter.h"
#include "simd/simd.h"

// Runs the simulation-data builder on one source file: read, parse, build, write, stopping with 1
// at the first step that fails and with 2 on wrong usage.
int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: simd <source.txt> <output>\n");
        return 2;
    }
    std::vector<uint8_t> source;
    std::string error;
    if (!readWholeFile(argv[1], &source, &error, TOOL_TEXT_LIMIT)) {
        std::fprintf(stderr, "simd: %s\n", error.c_str());
        return 1;
    }
    SimdFile file;
    // The parser's message names only the line, so the path is put before it.
    if (!simdParseSource(std::string(source.begin(), source.end()), &file, &error)) {
        std::fprintf(stderr, "simd: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    if (!writeWholeFile(argv[2], simdBuild(file))) {
        std::fprintf(stderr, "simd: cannot write '%s'\n", argv[2]);
        return 1;
    }
    return 0;
}
