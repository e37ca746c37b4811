// Light matrices built with the light-matrix builder: grid cells in both entry
// sizes, octree walks that agree with the grid, the invalid type and damaged
// files.
#include "bTextureTestEnv.h"

namespace {

// Colours go through the light-matrix builder into a file, the file into a package, and the matrix
// found there is read back cell by cell and compared with the source. Tests for bad input change
// header or data bytes between building and loading. `Load` leaves its package in `package`, so a
// test that loads twice closes the first one before the second load.
class LightMatrices : public TextureTest {
protected:
    _TBLightMatrix* Load(const std::vector<uint8_t>& file)
    {
        LoadPackage({{"light.ltx", "LTMX", file}});
        // The search is limited to the package just loaded, since every test uses the same
        // resource name.
        return bkFindLightMatrixByCRC(bkStringCRC("light.ltx", 0), package->packageId, BRESOURCEGROUP_ANY, 0);
    }

    static std::vector<uint8_t> Build(const LtmxSource& source)
    {
        std::vector<uint8_t> file;
        std::string error;
        EXPECT_TRUE(ltmxBuild(source, &file, &error)) << error;
        return file;
    }

    // A cube of `size` cells: one corner octant of one colour, the rest varied.
    static LtmxSource Cube(uint32_t type, int size)
    {
        LtmxSource source;
        source.type = type;
        source.sizeX = source.sizeY = source.sizeZ = size;
        // x runs fastest, then z, then y, so cell (x, y, z) is colour (y * size + z) * size + x.
        for (int y = 0; y < size; ++y)
            for (int z = 0; z < size; ++z)
                for (int x = 0; x < size; ++x) {
                    const bool corner = x < size / 2 && y < size / 2 && z < size / 2;
                    // Blue is 1, 31, 61 and so on, never the corner's 0x30, so no varied cell
                    // matches the corner or another varied cell. Sizes up to 9 keep each channel
                    // within its byte; x = 9 would give 270.
                    source.colours.push_back(corner ? 0x102030u : uint32_t(x * 30) << 16 | uint32_t(y * 30) << 8 |
                                                                      uint32_t(z * 30 + 1));
                }
        return source;
    }
};

TEST_F(LightMatrices, GridCellsInBothEntrySizes)
{
    LtmxSource source;
    source.sizeX = 3, source.sizeY = 2, source.sizeZ = 2;
    for (int i = 0; i < 12; ++i)
        source.colours.push_back(uint32_t(i * 20) << 16 | uint32_t(255 - i) << 8 | uint32_t(i));
    // White in the last cell gives the 16-bit read below full channels.
    source.colours[11] = 0xFFFFFF;
    _TBLightMatrix* m = Load(Build(source));
    ASSERT_NE(m, nullptr);
    int r = -1, g = -1, b = -1;
    EXPECT_EQ(bdGetLightMatrixElement(m, 1, 1, 0, &r, &g, &b), 1);   // index 1 * 6 + 0 * 3 + 1 = 7
    EXPECT_EQ(r, 140);
    EXPECT_EQ(g, 248);
    EXPECT_EQ(b, 7);
    EXPECT_EQ(bdGetLightMatrixElement(m, 3, 0, 0, &r, &g, &b), 0);   // outside the grid
    bkClosePackage(package);

    source.type = LTMX_GRID | LTMX_16BIT;
    m = Load(Build(source));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(bdGetLightMatrixElement(m, 2, 1, 1, &r, &g, &b), 1);
    // Cell (2, 1, 1) is index 1 * 6 + 1 * 3 + 2 = 11, the white one. Five, six and five bits come
    // back shifted up with the low bits zero: 31 * 8 = 248 and 63 * 4 = 252, not 255.
    EXPECT_EQ(r, 248);
    EXPECT_EQ(g, 252);
    EXPECT_EQ(b, 248);
}

TEST_F(LightMatrices, OctreeWalksAgreeWithTheGrid)
{
    _TBLightMatrix* tree = Load(Build(Cube(LTMX_OCTREE, 8)));
    ASSERT_NE(tree, nullptr);
    const LtmxSource grid = Cube(LTMX_GRID, 8);
    for (int y = 0; y < 8; ++y)
        for (int z = 0; z < 8; ++z)
            for (int x = 0; x < 8; ++x) {
                int r = -1, g = -1, b = -1;
                ASSERT_EQ(bdGetLightMatrixElement(tree, x, y, z, &r, &g, &b), 1);
                const uint32_t expected = grid.colours[size_t((y * 8 + z) * 8 + x)];
                ASSERT_EQ(uint32_t(r << 16 | g << 8 | b), expected) << x << " " << y << " " << z;
            }
    // The uniform corner octant is one leaf in the root block.
    EXPECT_EQ(tree->data[0] & 0x80, 0);
}

TEST_F(LightMatrices, AWalkThatFindsNoLeafSaysSoAndLeavesTheOutputs)
{
    // An edge of one cell gives the walk no level to look at.
    std::vector<uint8_t> file = Build(Cube(LTMX_OCTREE, 2));
    // Byte 39 is the low byte of the big-endian size at 36, which for an octree is the edge.
    file[39] = 1;
    _TBLightMatrix* m = Load(file);
    ASSERT_NE(m, nullptr);
    int r = -1, g = -1, b = -1;
    // The result is 1 even though no leaf was found, so a caller cannot tell from it that the
    // outputs were written.
    EXPECT_EQ(bdGetLightMatrixElement(m, 0, 1, 2, &r, &g, &b), 1);
    EXPECT_TRUE(Logged("bdGetLightMatrixElement: Couldn't find light value in octree for index 0 1 2\n")) << log;
    EXPECT_EQ(r, -1);
    EXPECT_EQ(g, -1);
    EXPECT_EQ(b, -1);
}

TEST_F(LightMatrices, BothTypeFlagsBuildAndReadAGrid)
{
    LtmxSource source = Cube(LTMX_GRID | LTMX_OCTREE, 2);
    _TBLightMatrix* m = Load(Build(source));
    ASSERT_NE(m, nullptr);
    int r = -1, g = -1, b = -1;
    ASSERT_EQ(bdGetLightMatrixElement(m, 1, 1, 0, &r, &g, &b), 1);
    // Were the octree flag to win, the data would be walked as blocks; the plain grid index shows
    // that the grid flag takes precedence.
    EXPECT_EQ(uint32_t(r << 16 | g << 8 | b), source.colours[5]);   // index 1 * 4 + 0 * 2 + 1
}

TEST_F(LightMatrices, InvalidTypesAndDamagedFiles)
{
    std::vector<uint8_t> file = Build(Cube(LTMX_GRID, 2));
    file[35] = 8;   // neither grid nor octree: loads, but reads nothing
    _TBLightMatrix* m = Load(file);
    ASSERT_NE(m, nullptr);
    int r = -1, g = -1, b = -1;
    EXPECT_EQ(bdGetLightMatrixElement(m, 0, 0, 0, &r, &g, &b), 0);
    EXPECT_EQ(r, -1);
    EXPECT_TRUE(Logged("bdGetLightMatrixElement: Invalid light matrix type\n"));
    bkClosePackage(package);

    std::vector<uint8_t> octree = Build(Cube(LTMX_OCTREE, 4));
    const struct {
        const char* what;
        std::vector<uint8_t> file;
    } damaged[] = {
        {"grid larger than its data", [&] {
             std::vector<uint8_t> f = Build(Cube(LTMX_GRID, 2));
             // An x size of 3 asks for 3 * 2 * 2 = 12 cells where the file holds 8.
             f[39] = 3;
             return f;
         }()},
        {"cut in the header", std::vector<uint8_t>(octree.begin(), octree.begin() + 40)},
        {"octree edge not a power of two", [&] {
             std::vector<uint8_t> f = octree;
             f[39] = 3;
             return f;
         }()},
        {"grid sizes whose product wraps 64 bits to 0 cells", [&] {
             // 2^22 * 2^21 * 2^21 cells, and no data at all.
             std::vector<uint8_t> f(52, 0);
             // The product is 2^64, which wraps to 0, so a size check on the wrapped value would
             // accept the empty data.
             f[35] = LTMX_GRID;
             f[37] = 0x40;   // x 0x00400000
             f[41] = 0x20;   // y 0x00200000
             f[45] = 0x20;   // z 0x00200000
             return f;
         }()},
        {"octree child block past the end", [&] {
             std::vector<uint8_t> f = octree;
             // Entry 7 of the root block, at 4 bytes an entry after the 52-byte header, becomes a
             // child link with 0x40 in its low byte.
             f[52 + 4 * 7] = 0x80, f[52 + 4 * 7 + 3] = 0x40;
             return f;
         }()},
    };
    for (const auto& d : damaged) {
        // Cleared for each file, so that a "failed" line from the file before cannot satisfy the
        // check.
        log.clear();
        EXPECT_EQ(Load(d.file), nullptr) << d.what;
        EXPECT_TRUE(Logged("failed\n")) << d.what;
        bkClosePackage(package);
        package = nullptr;
    }
}

}   // namespace
