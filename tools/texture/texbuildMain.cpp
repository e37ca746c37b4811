// texbuild [options] <output> <picture.png>...: builds a texture resource
// ("TEXR"; a splash screen, "SPLA", has the same layout) from PNG pictures,
// one frame each.
//   -f <format>     RGBA8, RGB5A3, C8_RGB565, C8_RGB5A3, C4_RGB565, C4_RGB5A3,
//                   CMPR, I4, RGB565, I8, A8 or a number (default RGBA8)
//   -m <levels>     mip levels, 1 for none (default 1)
//   -d <ms,ms,...>  one duration per frame
//   -c <ms>         animation cycle length
//   -u <u> -v <v>   texture-coordinate offsets
//   -g <group>      resource group stored in the header
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "Platform/plGraphics.h"
#include "common/bigEndianWriter.h"
#include "texture/texture.h"

namespace {

int usage()
{
    std::fprintf(stderr,
                 "usage: texbuild [-f format] [-m levels] [-d ms,ms...] [-c ms] [-u u] [-v v] [-g group] "
                 "<output> <picture.png>...\n");
    return 2;
}

}   // namespace

int main(int argc, char** argv)
{
    TexSource source;
    source.format = 15;
    int i = 1;
    for (; i + 1 < argc && argv[i][0] == '-'; i += 2) {
        const std::string option = argv[i], value = argv[i + 1];
        if (option == "-f") {
            if (!texFormatFromName(value, &source.format)) {
                std::fprintf(stderr, "texbuild: unknown format '%s'\n", value.c_str());
                return 2;
            }
        } else if (option == "-m") {
            source.mipLevels = std::atoi(value.c_str());
        } else if (option == "-c") {
            source.cycleLength = std::atoi(value.c_str());
        } else if (option == "-u") {
            source.uOffset = std::strtof(value.c_str(), nullptr);
        } else if (option == "-v") {
            source.vOffset = std::strtof(value.c_str(), nullptr);
        } else if (option == "-g") {
            source.group = uint16_t(std::strtoul(value.c_str(), nullptr, 0));
        } else if (option == "-d") {
            std::stringstream list(value);
            std::string item;
            while (std::getline(list, item, ','))
                source.durations.push_back(std::atoi(item.c_str()));
        } else {
            return usage();
        }
    }
    if (argc - i < 2)
        return usage();
    const std::string output = argv[i++];
    std::string error;
    for (; i < argc; ++i) {
        TexImage frame;
        if (!texReadPNG(argv[i], &frame, &error, GX_MAX_TEXTURE_SIZE, GX_MAX_TEXTURE_SIZE)) {
            std::fprintf(stderr, "texbuild: %s\n", error.c_str());
            return 1;
        }
        source.frames.push_back(std::move(frame));
    }
    std::vector<uint8_t> file;
    if (!texBuild(source, &file, &error)) {
        std::fprintf(stderr, "texbuild: %s: %s\n", output.c_str(), error.c_str());
        return 1;
    }
    if (!writeWholeFile(output, file)) {
        std::fprintf(stderr, "texbuild: cannot write '%s'\n", output.c_str());
        return 1;
    }
    return 0;
}
