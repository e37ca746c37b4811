// Light-matrix resources: a grid of 3-byte or RGB565 entries, or an octree
// whose uniform regions become leaves.
#include <array>

#include "common/bigEndianWriter.h"
#include "texture/texture.h"

namespace {

// Serialises a volume of one colour per cell, either cell by cell or as an octree. ltmxBuild
// checks the sizes, writes the header and then the data; for an octree, LtmxOctree first collects
// blocks of eight words, which are written in index order. The recursion needs a cube whose edge
// is a power of two, so that halving stays exact down to single cells.
struct LtmxOctree {
    const LtmxSource& source;
    std::vector<std::array<uint32_t, 8>> blocks;

    uint32_t colour(int x, int y, int z) const
    {
        // One edge length serves all three axes because only cubes get here. The mask keeps the
        // top byte clear, so a leaf's colour cannot look like a block reference.
        const int n = source.sizeX;
        return source.colours[(size_t(y) * n + z) * n + x] & 0xFFFFFF;
    }

    // A cube of one cell is always uniform, which is what ends the recursion in build.
    bool uniform(int x0, int y0, int z0, int size, uint32_t* value) const
    {
        *value = colour(x0, y0, z0);
        for (int y = y0; y < y0 + size; ++y)
            for (int z = z0; z < z0 + size; ++z)
                for (int x = x0; x < x0 + size; ++x)
                    if (colour(x, y, z) != *value)
                        return false;
        return true;
    }

    // The block of the eight children of the cube at (x0, y0, z0).
    uint32_t build(int x0, int y0, int z0, int size)
    {
        // The block is reserved before its children are built, so the root is block 0 and a parent
        // comes before its descendants.
        const uint32_t index = uint32_t(blocks.size());
        blocks.emplace_back();
        const int half = size / 2;
        for (int child = 0; child < 8; ++child) {
            // Bit 2 of the child number selects the x half, bit 1 the y half and bit 0 the z half:
            // child 5 of an edge-4 cube at the origin starts at (2, 0, 2).
            const int x = x0 + (child >> 2 & 1) * half, y = y0 + (child >> 1 & 1) * half, z = z0 + (child & 1) * half;
            uint32_t value;
            // The top bit marks a block index; without it the word is a leaf colour. The word is
            // finished before blocks[index] is looked up, because the nested build can grow the
            // vector and move its storage.
            const uint32_t word = uniform(x, y, z, half, &value) ? value : 0x80000000u | build(x, y, z, half);
            blocks[index][size_t(child)] = word;
        }
        return index;
    }
};

}   // namespace

bool ltmxBuild(const LtmxSource& source, std::vector<uint8_t>* file, std::string* error)
{
    // Checked, so that sizes whose product wraps cannot pass for a few cells.
    size_t cells = 0;
    if (source.sizeX < 1 || source.sizeY < 1 || source.sizeZ < 1 ||
        __builtin_mul_overflow(size_t(source.sizeX), size_t(source.sizeY), &cells) ||
        __builtin_mul_overflow(cells, size_t(source.sizeZ), &cells) || source.colours.size() != cells) {
        *error = "a light matrix needs a colour for each of its cells";
        return false;
    }
    // The reader takes a type with both flags for a grid.
    const bool octree = (source.type & LTMX_OCTREE) && !(source.type & LTMX_GRID);
    // A power of two shares no bit with the number below it: 8 & 7 is 0, while 6 & 5 is 4.
    if (octree && (source.sizeX < 2 || (source.sizeX & (source.sizeX - 1)) || source.sizeY != source.sizeX ||
                   source.sizeZ != source.sizeX)) {
        *error = "an octree needs a cube whose edge is a power of two";
        return false;
    }
    BigEndianWriter w;
    w.u32(0);
    w.u16(source.group);
    w.align(32);
    w.u32(source.type);
    w.u32(uint32_t(source.sizeX));
    w.u32(uint32_t(source.sizeY));
    w.u32(uint32_t(source.sizeZ));
    w.u32(0);
    if (octree) {
        LtmxOctree tree{source, {}};
        tree.build(0, 0, 0, source.sizeX);
        for (const auto& block : tree.blocks)
            for (uint32_t word : block)
                w.u32(word);
    } else {
        for (uint32_t c : source.colours) {
            if (source.type & LTMX_16BIT) {
                // The shift moves 0x00RRGGBB into the red-first RGBA order texPack565 expects:
                // 0x00FF8000 becomes 0xFF8000FF.
                w.u16(texPack565(c << 8 | 255));
            } else {
                w.u8(uint8_t(c >> 16));
                w.u8(uint8_t(c >> 8));
                w.u8(uint8_t(c));
            }
        }
    }
    *file = std::move(w.bytes);
    return true;
}
