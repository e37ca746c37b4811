/*
 * Checks the table-driven CRC functions against a slow reference that works bit by bit. Each test
 * rebuilds the shared table bCRCtable first, since the functions under test read it. Fixed
 * results, seeds, lower-casing, empty input and embedded zeros are covered, and a CRC can be
 * continued by passing it as the next seed.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

#include "bKernel/bString.h"

namespace {

// Bit by bit, without the table: polynomial 0x04C11DB7, top bit first.
uint32_t BitwiseCRC(const void* data, size_t length, uint32_t crc, bool lower = false)
{
    // Each byte enters at the top of the register. There is no final inversion, so the result can
    // serve as the next seed and no input returns the seed.
    for (size_t i = 0; i < length; i++) {
        uint8_t byte = static_cast<const uint8_t*>(data)[i];
        // Only the ASCII letters change: 'A' (65) becomes 'a' (97).
        if (lower && byte >= 'A' && byte <= 'Z')
            byte += 32;
        crc ^= uint32_t(byte) << 24;
        for (int bit = 0; bit < 8; bit++)
            crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}

}   // namespace

TEST(CRC, BuildCRCTableGivesTheCRCOfEachSingleByte)
{
    // Clearing first makes sure that the values come from this build.
    std::memset(bCRCtable, 0, sizeof bCRCtable);
    bBuildCRCTable();
    for (int i = 0; i < 256; i++) {
        uint8_t byte = uint8_t(i);
        ASSERT_EQ(bCRCtable[i], BitwiseCRC(&byte, 1, 0)) << i;
    }
}

TEST(CRC, KnownNames)
{
    bBuildCRCTable();
    EXPECT_EQ(bkStringCRC("abc", 0), 0x2C17398Cu);
    EXPECT_EQ(bkStringLwrCRC("ABC", 0), 0x2C17398Cu);
    EXPECT_EQ(bkStringCRC("ABC", 0), 0xAF8229AAu);
    EXPECT_EQ(bkStringCRC("bc", bkStringCRC("a", 0)), 0x2C17398Cu);
    EXPECT_EQ(bkStringLwrCRC("GulpoMAZE", 0), bkStringCRC("gulpomaze", 0));
    EXPECT_EQ(bkStringCRC("", 7), 7u);
    EXPECT_EQ(bkStringLwrCRC("", 7), 7u);
    EXPECT_EQ(bkCRC32(reinterpret_cast<const unsigned char*>("abc"), 0, 7), 7u);
}

TEST(CRC, NamesAgreeWithBitwiseCRC)
{
    bBuildCRCTable();
    struct Case {
        const char* name;
        uint32_t seed;
    };
    // "@[`{" holds the neighbours of the letter ranges, which must not be lower-cased. The bytes
    // from 0x80 up catch sign extension.
    const Case cases[] = {
        {"_DiskError", 0},       {"PAKLOADED", 0},        {"textures\\Gulpo.tex", 0}, {"Mixed Case_09", 0x12345678},
        {"@[`{", 0},             {"\x80\xC1\xFF", 0},     {"Z", 0xFFFFFFFF},
    };
    for (const Case& c : cases) {
        size_t length = std::strlen(c.name);
        EXPECT_EQ(bkStringCRC(c.name, c.seed), BitwiseCRC(c.name, length, c.seed)) << c.name;
        EXPECT_EQ(bkStringLwrCRC(c.name, c.seed), BitwiseCRC(c.name, length, c.seed, true)) << c.name;
        EXPECT_EQ(bkCRC32(reinterpret_cast<const unsigned char*>(c.name), int(length), c.seed),
                  BitwiseCRC(c.name, length, c.seed))
            << c.name;
    }
}

TEST(CRC, DataMayHoldZeros)
{
    const unsigned char data[] = {'a', 0, 'b'};
    const unsigned char tail[] = {0, 'b'};
    EXPECT_EQ(bkCRC32(data, 3, 0), BitwiseCRC(data, 3, 0));
    EXPECT_EQ(bkCRC32(data, 3, 0), bkCRC32(tail, 2, bkStringCRC("a", 0)));
}
