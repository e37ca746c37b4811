// setbuild [-g GROUP] [-n NAME] <source.txt> <output>: a "SET " resource (set.h).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "common/bigEndianWriter.h"
#include "set/set.h"

// Builds one set file from the command line: options first, then the source path and the output
// path. Values from the options and the text meet in one SetSource, which setBuild turns into
// bytes. Wrong usage returns 2, a failed read, parse or write 1.
int main(int argc, char** argv)
{
    SetSource source;
    int at = 1;
    // Kept apart from the value so that "-g 0" still counts as given.
    bool groupGiven = false;
    uint16_t group = 0;
    for (; at < argc && argv[at][0] == '-' && argv[at][1]; at++) {
        if (at + 1 < argc && !std::strcmp(argv[at], "-g")) {
            group = uint16_t(std::strtoul(argv[++at], nullptr, 0));
            groupGiven = true;
        } else if (at + 1 < argc && !std::strcmp(argv[at], "-n")) {
            source.name = argv[++at];
        }
    }
    if (argc - at != 2) {
        std::fprintf(stderr, "usage: setbuild [-g GROUP] [-n NAME] <source.txt> <output>\n");
        return 2;
    }
    const char* input = argv[at];
    std::vector<uint8_t> text;
    std::string error;
    bool ok = readWholeFile(input, &text, &error, TOOL_TEXT_LIMIT) &&
              setParse(std::string(text.begin(), text.end()), &source, &error);
    if (!ok) {
        std::fprintf(stderr, "setbuild: %s: %s\n", input, error.c_str());
        return 1;
    }
    // Done after parsing so that -g wins over a "group" line in the text.
    if (groupGiven)
        source.group = group;
    // Without -n the output's file name serves, extension included: "out/room.set" gives
    // "room.set".
    if (source.name.empty())
        source.name = std::filesystem::path(argv[at + 1]).filename().string();
    if (!writeWholeFile(argv[at + 1], setBuild(source))) {
        std::fprintf(stderr, "setbuild: cannot write '%s'\n", argv[at + 1]);
        return 1;
    }
    return 0;
}
