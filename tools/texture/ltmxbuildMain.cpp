// ltmxbuild <grid|grid16|octree> <sizeX> <sizeY> <sizeZ> <output> <picture.png>:
// builds a light-matrix resource ("LTMX"). The picture is sizeX pixels wide
// and sizeY * sizeZ high: row y * sizeZ + z holds the cells (x, y, z).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/bigEndianWriter.h"
#include "texture/texture.h"

int main(int argc, char** argv)
{
    if (argc != 7) {
        std::fprintf(stderr, "usage: ltmxbuild <grid|grid16|octree> <sizeX> <sizeY> <sizeZ> <output> <picture.png>\n");
        return 2;
    }
    const std::string kind = argv[1];
    LtmxSource source;
    source.type = kind == "octree" ? LTMX_OCTREE : kind == "grid16" ? LTMX_GRID | LTMX_16BIT : LTMX_GRID;
    source.sizeX = std::atoi(argv[2]);
    source.sizeY = std::atoi(argv[3]);
    source.sizeZ = std::atoi(argv[4]);
    TexImage picture;
    std::string error;
    if (!texReadPNG(argv[6], &picture, &error)) {
        std::fprintf(stderr, "ltmxbuild: %s\n", error.c_str());
        return 1;
    }
    if (picture.width != source.sizeX || picture.height != source.sizeY * source.sizeZ) {
        std::fprintf(stderr, "ltmxbuild: the picture must be %d by %d pixels\n", source.sizeX,
                     source.sizeY * source.sizeZ);
        return 1;
    }
    for (size_t p = 0; p + 3 < picture.rgba.size(); p += 4)
        source.colours.push_back(uint32_t(picture.rgba[p]) << 16 | uint32_t(picture.rgba[p + 1]) << 8 |
                                 picture.rgba[p + 2]);
    std::vector<uint8_t> file;
    if (!ltmxBuild(source, &file, &error)) {
        std::fprintf(stderr, "ltmxbuild: %s\n", error.c_str());
        return 1;
    }
    if (!writeWholeFile(argv[5], file)) {
        std::fprintf(stderr, "ltmxbuild: cannot write '%s'\n", argv[5]);
        return 1;
    }
    return 0;
}
