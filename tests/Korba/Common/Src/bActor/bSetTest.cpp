// Sets built by the set tool, loaded from a package held in memory: cells,
// entries and their textures, the vertex buffer, the corner block; damaged
// sets refused.
#include <cstring>

#include "bActor/bSet.h"
#include "bActorDrawTestEnv.h"
#include "set/set.h"

namespace {

// Load builds a whole package around a set, so that textures are found as in a real load. The
// damage test goes to bBuildSet directly instead, with no package.
class Sets : public ActorDrawTest {
protected:
    // The set "cells.set" with the textures red and blue in one package held
    // in memory, everything loaded; the set, or null.
    _TBSet* Load(const SetSource& source)
    {
        GcpPackage built;
        // Each package gets its own id, 0x7C00, then 0x7D00 and so on, so the lookup below finds
        // the set of this load and not one from an earlier load in the same test.
        built.packageId = 0x7C00 + 0x100 * uint32_t(packages.size());
        built.blockSize = 32;
        for (const auto& [name, file] : BuildTextures({Solid("red", 0xC82828FF), Solid("blue", 0x2850C8FF)}))
            built.entries.push_back({name, {bFourCC("TEXR")}, file});
        built.entries.push_back({"cells.set", {bFourCC("SET ")}, setBuild(source)});
        std::vector<uint8_t> file;
        std::string error;
        EXPECT_TRUE(gcpBuild(built, &file, &error)) << error;
        // The package keeps using the image after this function returns and owns it from then on,
        // so it has to be a heap block and not the local vector.
        auto* image = static_cast<uint8_t*>(bkHeapAlloc(uint32_t(file.size()), "File", __LINE__, BALLOC_KERNEL));
        std::memcpy(image, file.data(), file.size());
        _TBPackageIndex* package = bFixupPackage(image, uint32_t(file.size()), 0, "sets.gcp");
        if (!package)
            return nullptr;
        packages.push_back(package);
        bLoadPackageResources(package, 0xFFFFFFFF, BRESOURCEGROUP_DEFAULT, 0);
        return reinterpret_cast<_TBSet*>(
            bkFindResourceByCRC(BRESOURCETYPE_SET, Crc("cells.set"), package->packageId, BRESOURCEGROUP_ANY, 0));
    }

    // Two cells along x: the first with two entries, the second with one
    // naming a texture nobody loaded; three vertices.
    static SetSource TwoCells()
    {
        SetSource source;
        std::string error;
        // A dash leaves a texture slot empty. The vertices differ in position, colour and texture
        // coordinates, so a field read from the wrong place shows.
        EXPECT_TRUE(setParse("cells 2 1 1\n"
                             "cell\n"
                             "entry red blue\n"
                             "entry blue -\n"
                             "cell  # the second\n"
                             "entry missing red\n"
                             "vertex 0 0 0  0 0 1  255 0 0 128  0 0\n"
                             "vertex 1 2 3  0 0 1  0 255 0 128  1 0\n"
                             "vertex 4 5 6  0 0 1  0 0 255 128  1 1\n"
                             "offset 0x40 0x10\n",
                             &source, &error))
            << error;
        return source;
    }
};

TEST_F(Sets, CellsEntriesTexturesAndVertices)
{
    _TBSet* set = Load(TwoCells());
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->type, BSETTYPE_REGCELLS);
    EXPECT_TRUE(set->info.packageId & BPACKAGEID_MEMORY);
    EXPECT_EQ(set->cells[0], 2);
    EXPECT_EQ(set->offsets40[0], 0x10u);
    const _TBSetCell* cells = set->cellArray;
    ASSERT_EQ(cells[0].entryCount, 2);
    ASSERT_EQ(cells[1].entryCount, 1);
    // The header takes 0xB0 bytes and each cell record 64, which puts the second cell at 0xF0.
    EXPECT_EQ(cells[1].imageOffset, 0xB0u + 64u);
    // All cells share one entry array: the first cell has entries 0 and 1, the second starts at 2.
    EXPECT_EQ(cells[1].entries, cells[0].entries + 2) << "packed in cell order";
    _TBTexture* red = FindTexture("red");
    _TBTexture* blue = FindTexture("blue");
    ASSERT_NE(red, nullptr);
    EXPECT_EQ(cells[0].entries[0].texture[0], red);
    EXPECT_EQ(cells[0].entries[0].texture[1], blue);
    EXPECT_EQ(cells[0].entries[1].texture[1], nullptr);
    EXPECT_EQ(cells[1].entries[0].texture[0], nullptr) << "not loaded";
    // The CRC stays although no texture was found, and the failed first slot does not keep the
    // second from being filled.
    EXPECT_EQ(cells[1].entries[0].textureCrc[0], Crc("missing"));
    EXPECT_EQ(cells[1].entries[0].texture[1], red);
    ASSERT_EQ(set->vertexCount, 3);
    ASSERT_NE(set->vertexBuffer, nullptr);
    EXPECT_EQ(set->vertices[1].position[1], 2.0f);
    EXPECT_EQ(set->vertices[2].colour[2], 255);
    EXPECT_EQ(set->vertices[1].u, 1.0f);
    ASSERT_NE(set->corners, nullptr);
    // A grid of 2 x 1 x 1 cells has 3 x 2 x 2 = 12 corners of four bytes, 48 in all; the heap may
    // give a larger block.
    EXPECT_GE(bkHeapGetBlockSize(set->corners), 3 * 2 * 2 * 4);
    // Deleting it (with its package) leaves the package's image to the
    // package: the fixture's heap check finds every block freed once.
}

TEST_F(Sets, AWordAt0x94MeansNoVertexBufferOfItsOwn)
{
    SetSource source = TwoCells();
    // The source still has its three vertices, so the missing buffer is due to this word and not
    // to an empty set.
    source.words[0x94] = 0x20;
    _TBSet* set = Load(source);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->vertexBuffer, nullptr);
    EXPECT_EQ(set->offset94, 0x20u);
}

TEST_F(Sets, DamagedSetsAreRefused)
{
    struct Case {
        const char* what;
        uint32_t at, value;   // the word written over the tool's file
    };
    // The first byte after the header and the two cell records.
    const uint32_t entries = 0xB0 + 2 * 64;
    // Each case spoils one word. 4 vertices is one more than the file holds. 0x7FFFFFFF cells
    // along x still fit an int, but their 64-byte records, or one more corner than cells, do not,
    // so the sizes must be checked without wrapping round.
    const Case cases[] = {
        {"no cells along x", 0x50, 0},
        {"negative cells along y", 0x54, 0xFFFFFFFF},
        {"cell product overflowing", 0x50, 0x7FFFFFFF},
        {"negative entry count", 0xB0, 0xFFFFFFFF},
        {"entries past the image", 0xB0 + 64, 1000},
        {"vertices past their data", 0x88, 4},
        {"huge vertex count", 0x88, 0x7FFFFFFF},
        {"open offset past the image", 0xA8, 0x100000},
        {"offset at 0x40 past the image", 0x4C, 0x100000},
        {"unknown set type", 0x20, 1},
    };
    const std::vector<uint8_t> good = setBuild(TwoCells());
    // Every offset in the cases lies below this, so the writes stay inside the file.
    ASSERT_GT(good.size(), entries);
    {
        // Built without a package, the set has to be deleted by hand, and this is done while the
        // buffer it was built from still exists.
        std::vector<uint8_t> copy = good;
        _TBSet* set = bBuildSet(copy.data(), uint32_t(copy.size()), nullptr, 0);
        ASSERT_NE(set, nullptr) << "the good set loads";
        bDeleteSet(&set->info);
    }
    for (const Case& c : cases) {
        // A fresh copy for each case, so damages do not add up.
        std::vector<uint8_t> bad = good;
        for (int k = 0; k < 4; k++)
            bad[c.at + uint32_t(k)] = uint8_t(c.value >> (24 - 8 * k));
        EXPECT_EQ(bBuildSet(bad.data(), uint32_t(bad.size()), nullptr, 0), nullptr) << c.what;
    }
    // The bytes are intact and only the size given is one short of the 0xB0 header, so the size
    // alone must cause the refusal.
    EXPECT_EQ(bBuildSet(good.data(), 0xAF, nullptr, 0), nullptr) << "short header";
}

}   // namespace
