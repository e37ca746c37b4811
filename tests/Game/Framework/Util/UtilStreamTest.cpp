// Byte streams: the bytes each helper writes, worked out by hand, the bytes
// it leaves alone, its result, and round trips.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "Framework/Util/UtilStream.h"

namespace {

// In the expected lists below, this value marks a byte that was skipped, not one that was written.
constexpr uint8_t UNTOUCHED = 0xAA;

// A 4-byte-aligned buffer filled with a marker, so that skipped padding shows.
struct Stream {
    // The buffer itself is aligned, so an offset into it has the same alignment as the address. A
    // copied Stream would keep a cursor into the original's bytes.
    alignas(16) char bytes[64];
    char* cursor = bytes;

    Stream() { std::memset(bytes, UNTOUCHED, sizeof bytes); }
    // Everything from the start to the cursor is returned, skipped bytes included; a write past
    // the cursor would not show.
    std::vector<uint8_t> Written() const
    {
        return std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(bytes),
                                    reinterpret_cast<const uint8_t*>(cursor));
    }
    long Offset() const { return cursor - bytes; }
};

TEST(UtilStream, ACharIsAlignedAndItsPaddingIsNeverWritten)
{
    Stream s;
    EXPECT_EQ(UtilWriteChar(&s.cursor, 'G'), 1);
    // The result counts the padding: 3 bytes to reach offset 4, then 4 for the int. A second char
    // below likewise costs 3 + 1.
    EXPECT_EQ(UtilWriteInt(&s.cursor, 1), 7);
    EXPECT_EQ(s.Written(), (std::vector<uint8_t>{'G', 0xAA, 0xAA, 0xAA, 0, 0, 0, 1}));

    Stream twoChars;
    UtilWriteChar(&twoChars.cursor, 1);
    EXPECT_EQ(UtilWriteChar(&twoChars.cursor, 2), 4);
    EXPECT_EQ(twoChars.Written(), (std::vector<uint8_t>{1, 0xAA, 0xAA, 0xAA, 2}));
}

TEST(UtilStream, AShortIsNotAlignedAndAFloatAfterItIs)
{
    Stream s;
    s.cursor += 1;
    // 258 is 0x0102 and goes to offsets 1 and 2 without padding. The float then skips one byte to
    // reach offset 4, so it reports 5.
    EXPECT_EQ(UtilWriteShort(&s.cursor, 258), 2);
    EXPECT_EQ(s.Offset(), 3);
    EXPECT_EQ(UtilWriteFloat(&s.cursor, 1.0f), 5);
    EXPECT_EQ(s.Written(), (std::vector<uint8_t>{0xAA, 0x01, 0x02, 0xAA, 0x3F, 0x80, 0x00, 0x00}));
}

TEST(UtilStream, ValuesAreBigEndian)
{
    Stream s;
    UtilWriteInt(&s.cursor, -2);
    UtilWriteUint32(&s.cursor, 0x12345678u);
    UtilWriteFloat(&s.cursor, -2.5f);   // sign, exponent 128, mantissa 0x200000
    // The high byte comes first whatever the machine's own order. -2 is all ones but the last bit,
    // and -2.5 is -1.25 x 2, which gives the bits 0xC0200000.
    EXPECT_EQ(s.Written(), (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFE, 0x12, 0x34, 0x56, 0x78, 0xC0, 0x20, 0, 0}));
}

TEST(UtilStream, AlignmentReportsTheBytesSkipped)
{
    for (int offset = 0; offset < 8; offset++) {
        Stream s;
        s.cursor += offset;
        // Offsets 1, 2 and 3 skip 3, 2 and 1 bytes. The outer remainder turns the 4 of an aligned
        // offset into 0.
        EXPECT_EQ(UtilEnsureDataAlignment(&s.cursor), (4 - offset % 4) % 4) << offset;
        EXPECT_EQ(s.Offset() % 4, 0);
    }
}

TEST(UtilStream, AVectorWithoutWMovesTwelveBytesAndReadsBackWithWOne)
{
    Stream s;
    s.cursor += 2;
    const float v[4] = {1.0f, -2.0f, 0.5f, 7.0f};
    // From offset 2 the cursor moves 14 bytes, 2 of padding and 12 of data, while the result is
    // 16; the position in the stream is therefore taken from the cursor.
    EXPECT_EQ(UtilWriteVector(&s.cursor, v, 0), 16);
    EXPECT_EQ(s.Offset(), 4 + 12);
    char* reader = s.bytes + 2;
    float back[4] = {};
    EXPECT_EQ(UtilReadVector(&reader, back, 0), 16);
    EXPECT_EQ(reader, s.cursor);
    // The 7 in w was not stored and back started at zero, so the 1 is supplied by the reader.
    EXPECT_EQ(std::vector<float>(back, back + 4), (std::vector<float>{1.0f, -2.0f, 0.5f, 1.0f}));

    Stream withW;
    EXPECT_EQ(UtilWriteVector(&withW.cursor, v, 1), 16);
    EXPECT_EQ(withW.Offset(), 16);
    reader = withW.bytes;
    UtilReadVector(&reader, back, 1);
    EXPECT_EQ(back[3], 7.0f);
}

TEST(UtilStream, ShortVectorsStoreAScaleAndTruncatedMultiples)
{
    struct Case {
        float v[4];
        std::vector<uint8_t> bytes;
        float back[3];
    };
    const Case cases[] = {
        // scale 1; 12345 = 0x3039, -0.7 truncates to 0, 3.2 to 3
        {{12345.9f, -0.7f, 3.2f, 1.0f}, {0x00, 0x01, 0x30, 0x39, 0x00, 0x00, 0x00, 0x03}, {12345, 0, 3}},
        // scale 2; 20000 = 0x4E20, 500 = 0x01F4, -1 = 0xFFFF
        {{40000.0f, 1001.0f, -3.0f, 1.0f}, {0x00, 0x02, 0x4E, 0x20, 0x01, 0xF4, 0xFF, 0xFF}, {40000, 1000, -2}},
    };
    for (const Case& c : cases) {
        Stream s;
        // An odd start shows that none of the four shorts is aligned: the 8 bytes follow the
        // marker directly.
        s.cursor += 1;
        EXPECT_EQ(UtilWriteShortVector(&s.cursor, c.v), 8);
        const std::vector<uint8_t> written = s.Written();
        EXPECT_EQ(std::vector<uint8_t>(written.begin() + 1, written.end()), c.bytes);
        char* reader = s.bytes + 1;
        float back[4];
        EXPECT_EQ(UtilReadShortVector(&reader, back), 8);
        EXPECT_EQ(std::vector<float>(back, back + 4), (std::vector<float>{c.back[0], c.back[1], c.back[2], 1.0f}));
    }
}

TEST(UtilStream, QuaternionsStoreTheRotationWhoseWIsNotNegative)
{
    Stream identity;
    const float unit[4] = {0, 0, 0, 1};
    // Three shorts for x, y and z are stored, 6 bytes, while the result is 8. w is left out and
    // worked out from the unit length on reading.
    EXPECT_EQ(UtilWriteQuaternion(&identity.cursor, unit), 8);
    EXPECT_EQ(identity.Written(), (std::vector<uint8_t>{0, 0, 0, 0, 0, 0}));
    char* reader = identity.bytes;
    float back[4];
    EXPECT_EQ(UtilReadQuaternion(&reader, back), 8);
    EXPECT_EQ(std::vector<float>(back, back + 4), (std::vector<float>{0, 0, 0, 1}));

    // 0.6 x 32000 = 19200 = 0x4B00, stored negated: 0xB500.
    Stream turned;
    const float q[4] = {0.0f, 0.6f, 0.0f, -0.8f};
    UtilWriteQuaternion(&turned.cursor, q);
    EXPECT_EQ(turned.Written(), (std::vector<uint8_t>{0, 0, 0xB5, 0x00, 0, 0}));
    reader = turned.bytes;
    UtilReadQuaternion(&reader, back);
    // The values read back are the negative of what was written, which is the same rotation with w
    // = 0.8.
    EXPECT_FLOAT_EQ(back[1], -0.6f);
    EXPECT_FLOAT_EQ(back[3], 0.8f);
}

TEST(UtilStream, AQuaternionLongerThanUnitReadsBackWithWZeroNotNaN)
{
    Stream s;
    // The squares of x and y add up to 0.64 + 0.49 = 1.13, so 1 minus the sum is negative and its
    // square root would be NaN; the reader gives 0 instead.
    const float tooLong[4] = {0.8f, 0.7f, 0.0f, 0.1f};
    UtilWriteQuaternion(&s.cursor, tooLong);
    char* reader = s.bytes;
    float back[4];
    UtilReadQuaternion(&reader, back);
    EXPECT_EQ(back[3], 0.0f);
}

TEST(UtilStream, MixedValuesRoundTrip)
{
    Stream s;
    UtilWriteChar(&s.cursor, -5);
    UtilWriteShort(&s.cursor, -12345);
    UtilWriteInt(&s.cursor, INT32_MIN);
    UtilWriteUint32(&s.cursor, 0xDEADBEEFu);
    UtilWriteFloat(&s.cursor, 3.25e-7f);
    UtilWriteChar(&s.cursor, 'z');
    UtilWriteShort(&s.cursor, 7);
    char* reader = s.bytes;
    char c1, c2;
    short s1, s2;
    int i;
    unsigned int u;
    float f;
    // Reading must follow the order of writing, because the padding depends on it: the short ends
    // at offset 3, so the int skips one byte, and the last char sits at 16 with its short straight
    // after. Both cursors end at 19.
    UtilReadChar(&reader, &c1);
    UtilReadShort(&reader, &s1);
    UtilReadInt(&reader, &i);
    UtilReadUint32(&reader, &u);
    UtilReadFloat(&reader, &f);
    UtilReadChar(&reader, &c2);
    UtilReadShort(&reader, &s2);
    EXPECT_EQ(reader, s.cursor);
    EXPECT_EQ(c1, -5);
    EXPECT_EQ(s1, -12345);
    EXPECT_EQ(i, INT32_MIN);
    EXPECT_EQ(u, 0xDEADBEEFu);
    EXPECT_EQ(f, 3.25e-7f);
    EXPECT_EQ(c2, 'z');
    EXPECT_EQ(s2, 7);
}

}   // namespace
