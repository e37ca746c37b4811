// stab <source.txt> <output>: builds a string-table resource. The source
// format is described in stab.h.
#include <cstdio>

#include "common/bigEndianWriter.h"
#include "stab/stab.h"

// Builds one string-table file: reads the source, parses it into a StabTable, lays that out and
// writes the result. Wrong usage returns 2, a failure in a later step 1.
int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: stab <source.txt> <output>\n");
        return 2;
    }
    std::vector<uint8_t> source;
    std::string error;
    if (!readWholeFile(argv[1], &source, &error, TOOL_TEXT_LIMIT)) {
        std::fprintf(stderr, "stab: %s\n", error.c_str());
        return 1;
    }
    StabTable table;
    std::vector<uint8_t> file;
    // stabBuild runs only on a table that parsed. Both report through the same string, so one
    // message covers either failure.
    if (!stabParseSource(std::string(source.begin(), source.end()), &table, &error) ||
        !stabBuild(table, &file, &error)) {
        std::fprintf(stderr, "stab: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    if (!writeWholeFile(argv[2], file)) {
        std::fprintf(stderr, "stab: cannot write '%s'\n", argv[2]);
        return 1;
    }
    return 0;
}
