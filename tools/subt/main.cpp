// subtbuild <source.txt> <output>: builds a movie-subtitle resource. The
// source format is described in subt.h.
#include <cstdio>

#include "common/bigEndianWriter.h"
#include "subt/subt.h"

// Reads the whole source text, parses it into a table and serialises that in memory, so the output
// file is written only once the complete resource exists. The exit status is 2 for a wrong
// argument count and 1 for a failed step.
int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: subtbuild <source.txt> <output>\n");
        return 2;
    }
    std::vector<uint8_t> source, file;
    std::string error;
    SubtTable table;
    if (!readWholeFile(argv[1], &source, &error, TOOL_TEXT_LIMIT) ||
        !subtParseSource(std::string(source.begin(), source.end()), &table, &error) ||
        !subtBuild(table, &file, &error)) {
        std::fprintf(stderr, "subtbuild: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    if (!writeWholeFile(argv[2], file)) {
        std::fprintf(stderr, "subtbuild: cannot write '%s'\n", argv[2]);
        return 1;
    }
    return 0;
}
