// moviebuild [--hvqm4] <source.txt> <out>: a THP movie, or an HVQM4 one,
// from a text source (its format is in movieFile.h).
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "common/bigEndianWriter.h"
#include "movie/movieFile.h"

// Turns a text movie source into a movie file in three steps, each feeding the next: read the
// text, parse it into a stream, encode the stream as THP or HVQM4. The encoded bytes stay in
// memory until all three have succeeded, so a failure in them leaves the output path untouched.
int main(int argc, char** argv)
{
    const bool hvqm4 = argc == 4 && std::strcmp(argv[1], "--hvqm4") == 0;
    if (argc != 3 && !hvqm4) {
        std::fprintf(stderr, "usage: moviebuild [--hvqm4] <source.txt> <out>\n");
        return 2;
    }
    const char* sourcePath = argv[argc - 2];
    std::vector<uint8_t> source, file;
    std::string error;
    MovieStream stream;
    // A bare file name has an empty parent path; the parser is then given "." instead.
    const std::string folder = std::filesystem::path(sourcePath).parent_path().string();
    // The chain stops at the first step that fails, so error holds that step's message.
    if (!readWholeFile(sourcePath, &source, &error, TOOL_TEXT_LIMIT) ||
        !movieParseSource(std::string(source.begin(), source.end()), folder.empty() ? "." : folder,
                          hvqm4 ? MovieRange::Studio : MovieRange::Full, &stream, &error) ||
        !(hvqm4 ? movieBuildHvqm4(stream, &file, &error) : movieBuildThp(stream, &file, &error))) {
        std::fprintf(stderr, "moviebuild: %s: %s\n", sourcePath, error.c_str());
        return 1;
    }
    if (!writeWholeFile(argv[argc - 1], file)) {
        std::fprintf(stderr, "moviebuild: cannot write '%s'\n", argv[argc - 1]);
        return 1;
    }
    return 0;
}
