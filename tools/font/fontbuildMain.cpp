// fontbuild [options] <output> <face>: builds a font resource ("FONT").
//   -s <pixels>       pixel size (default 16)
//   -8                an 8-bit font (codes 32 to 255) instead of a Unicode one
//   -c <from-to,...>  the characters, hexadecimal ranges or codes (default 20-FF)
//   -f <format>       the atlas's texel format (default RGBA8)
//   -g <group>        resource group stored in the header
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "common/bigEndianWriter.h"
#include "font/font.h"
#include "texture/texture.h"

namespace {

int usage()
{
    std::fprintf(stderr, "usage: fontbuild [-s pixels] [-8] [-c from-to,...] [-f format] [-g group] <output> <face>\n");
    return 2;
}

bool parseCodes(const std::string& text, std::vector<uint32_t>* codes)
{
    std::istringstream in(text);
    std::string range;
    while (std::getline(in, range, ',')) {
        char* end = nullptr;
        const unsigned long from = std::strtoul(range.c_str(), &end, 16);
        unsigned long to = from;
        if (*end == '-')
            to = std::strtoul(end + 1, &end, 16);
        if (*end || to < from || to > 0xFFFF)
            return false;
        for (unsigned long c = from; c <= to; ++c)
            codes->push_back(uint32_t(c));
    }
    return !codes->empty();
}

}   // namespace

int main(int argc, char** argv)
{
    FontSource source;
    int i = 1;
    for (; i < argc && argv[i][0] == '-'; ++i) {
        const std::string option = argv[i];
        if (option == "-8") {
            source.unicode = false;
            continue;
        }
        if (i + 1 >= argc)
            return usage();
        const std::string value = argv[++i];
        if (option == "-s")
            source.pixelSize = std::atoi(value.c_str());
        else if (option == "-c" && parseCodes(value, &source.codes))
            continue;
        else if (option == "-f" && texFormatFromName(value, &source.format))
            continue;
        else if (option == "-g")
            source.group = uint16_t(std::atoi(value.c_str()));
        else if (option != "-s")
            return usage();
    }
    if (argc - i != 2)
        return usage();
    source.facePath = argv[i + 1];
    std::vector<uint8_t> file;
    std::string error;
    if (!fontBuild(source, &file, &error)) {
        std::fprintf(stderr, "fontbuild: %s\n", error.c_str());
        return 1;
    }
    if (!writeWholeFile(argv[i], file)) {
        std::fprintf(stderr, "fontbuild: cannot write '%s'\n", argv[i]);
        return 1;
    }
    return 0;
}
