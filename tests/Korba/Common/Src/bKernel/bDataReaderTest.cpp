// The bounds-checked big-endian reader every loader reads its file with.
#include <gtest/gtest.h>

#include <cstdint>

#include "bKernel/bDataReader.h"

namespace {

TEST(DataReader, ReadsBigEndianNumbersAndStopsAtTheEnd)
{
    // The eleven bytes split into 4 + 4 + 2 with one left over, 0xEF. The second group,
    // 0x3F800000, is the IEEE 754 pattern of 1.0f, so the float check also covers byte order.
    const uint8_t data[] = {0x12, 0x34, 0x56, 0x78, 0x3F, 0x80, 0x00, 0x00, 0xAB, 0xCD, 0xEF};
    TBDataReader reader = bDataReader(data, sizeof data);
    EXPECT_EQ(bDataReadU32(&reader), 0x12345678u);
    EXPECT_EQ(bDataReadF32(&reader), 1.0f);
    EXPECT_EQ(bDataReadU16(&reader), 0xABCD);
    EXPECT_FALSE(reader.failed);
    EXPECT_EQ(bDataReadU16(&reader), 0);   // one byte left: nothing is read
    EXPECT_TRUE(reader.failed);
    EXPECT_EQ(bDataReadU8(&reader), 0);    // and the failure sticks
    uint8_t bytes[2] = {1, 1};
    // The byte 0xEF is still unread, so this request would fit; it is refused only because the
    // reader has already failed, and the target buffer stays as it was.
    EXPECT_FALSE(bDataReadBytes(&reader, bytes, 1));
    EXPECT_EQ(bytes[0], 1);
}

TEST(DataReader, RangesAndSeeksAreCheckedWithoutOverflow)
{
    struct Case {
        uint32_t size;
        uint64_t offset;
        uint64_t count;
        uint64_t itemSize;
        bool inside;
    };
    // Offset 4 with 3 items of 4 bytes ends exactly at 16 and is inside. A count of 0x40000000
    // times 4 is 2^32, which would wrap to 0 in 32 bits and look harmless.
    const Case cases[] = {
        {16, 0, 16, 1, true},         {16, 16, 0, 1, true},           {16, 17, 0, 1, false},
        {16, 4, 3, 4, true},          {16, 4, 4, 4, false},           {16, 8, 0x40000000, 4, false},
        {16, 0xFFFFFFFF, 1, 1, false}, {16, 0, 0xFFFFFFFFFFFFFFFF, 24, false}, {16, 0, 5, 0, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(bDataRangeInside(c.size, c.offset, c.count, c.itemSize), c.inside)
            << c.offset << " " << c.count << " " << c.itemSize;
    }
    const uint8_t data[8] = {};
    TBDataReader reader = bDataReader(data, sizeof data);
    EXPECT_TRUE(bDataSeek(&reader, 8));
    EXPECT_FALSE(bDataSeek(&reader, 9));
    EXPECT_TRUE(reader.failed);
}

}   // namespace
