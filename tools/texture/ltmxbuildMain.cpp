// ltmxbuild <grid|grid16|octree> <sizeX> <sizeY> <sizeZ> <output> <picture.png>:
// builds a light-matrix resource ("LTMX"). The picture is sizeX pixels wide
// and sizeY * sizeZ high: row y * sizeZ + z holds the cells (x, y, z).
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/bigEndianWriter.h"
#include "texture/texture.h"

// Reads a picture and passes its pixels on as the cells of a light matrix. The picture's rows
// already follow the cell order of LtmxSource, so the pixels are appended in sequence without
// computing an index. Every check on the sizes comes before the picture is read, since they also
// limit what texReadPNG accepts.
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
    // Multiplied in long long because the product of two ints can exceed an int: 65536 times 65536
    // would not fit. The limit below makes the later cast to int exact.
    const long long height = (long long)source.sizeY * source.sizeZ;
    if (source.sizeX < 1 || source.sizeY < 1 || source.sizeZ < 1 || height > INT_MAX) {
        std::fprintf(stderr, "ltmxbuild: the sizes must be positive, y times z at most %d\n", INT_MAX);
        return 1;
    }
    TexImage picture;
    std::string error;
    if (!texReadPNG(argv[6], &picture, &error, source.sizeX, int(height))) {
        std::fprintf(stderr, "ltmxbuild: %s\n", error.c_str());
        return 1;
    }
    // The reader was given only upper limits, so a smaller picture gets as far as this test.
    if (picture.width != source.sizeX || picture.height != height) {
        std::fprintf(stderr, "ltmxbuild: the picture must be %d by %lld pixels\n", source.sizeX, height);
        return 1;
    }
    // Alpha is dropped; the other three bytes become 0x00RRGGBB.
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
