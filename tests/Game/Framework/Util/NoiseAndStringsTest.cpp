// Gradient noise, the hue table, string helpers and event messages.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "Framework/Util/CNoiseGenerator.h"
#include "Framework/Util/UtilString.h"
#include "bMaths/bMathsScalar.h"

namespace {

// Checks the noise generator, the hue table and the string helpers against values that can be
// worked out by hand. The noise tests seed the shared bHoldRand before building a generator, since
// its tables are drawn from there and would otherwise depend on what ran earlier. The string tests
// use buffers too small for their input, to pin down where each helper cuts and terminates.
TEST(CNoiseGenerator, NoiseIsZeroAtWholeNumbersAndRepeatsEvery256)
{
    bHoldRand = 2026;
    CNoiseGenerator noise(true);
    for (float x : {-300.0f, -1.0f, 0.0f, 5.0f, 255.0f, 1000.0f})
        EXPECT_EQ(noise.Noise(x), 0.0f) << x;
    for (float x : {0.25f, 3.5f, 17.125f, -40.75f}) {
        EXPECT_FLOAT_EQ(noise.Noise(x + 256.0f), noise.Noise(x)) << x;
        EXPECT_LE(std::fabs(noise.Noise(x)), 0.5f) << x;
    }
    EXPECT_NEAR(noise.Noise(5.001f), 0.0f, 0.002f);
    EXPECT_NEAR(noise.Noise(4.999f), 0.0f, 0.002f);
}

TEST(CNoiseGenerator, TheTablesComeFromTheSharedGenerator)
{
    bHoldRand = 77;
    CNoiseGenerator noise(true);
    const float first = noise.Noise(10.3f);
    noise.Init();
    EXPECT_NE(noise.Noise(10.3f), first) << "the generator has moved on";
    // The same seed must rebuild the same tables, so the value returns exactly.
    bHoldRand = 77;
    noise.Init();
    EXPECT_EQ(noise.Noise(10.3f), first);
    // Init draws 6 numbers per gradient place and 255 for the shuffle.
    bHoldRand = 77;
    noise.Init();
    // This repeats the generator's own step, modulo 2^32, 6 x 256 + 255 = 1791 times. One draw
    // more or less in Init would shift the sequence for everything that uses bHoldRand afterwards.
    uint32_t expected = 77;
    for (int i = 0; i < 6 * 256 + 255; i++)
        expected = expected * 214013u + 2531011u;
    EXPECT_EQ(bHoldRand, expected);
}

TEST(CColourSpace, TheHueTableIsFilledBeforeTheGame)
{
    EXPECT_EQ(CColourSpace::m_hueToRGBLUT[0], 0xFF0000u);
    EXPECT_EQ(CColourSpace::m_hueToRGBLUT[120], 0x00FF00u);
    EXPECT_EQ(CColourSpace::m_hueToRGBLUT[240], 0x0000FFu);
    // Hue 30 is half way from red to yellow: green is 127.5, cut to 127 or 0x7F.
    EXPECT_EQ(CColourSpace::m_hueToRGBLUT[30], 0xFF7F00u) << "the half step truncated";
}

TEST(UtilString, CopiesAreBoundedBySize)
{
    char out[8];
    // The filler shows which bytes a call leaves alone.
    std::memset(out, '#', sizeof out);
    EXPECT_EQ(StringCopy(out, 4, "abcdef"), 3);
    EXPECT_STREQ(out, "abc");
    std::memset(out, '#', sizeof out);
    // With size 0 not even a terminator is written; with size 1 the terminator is all that fits.
    EXPECT_EQ(StringCopy(out, 0, "abcdef"), 0);
    EXPECT_EQ(out[0], '#');
    EXPECT_EQ(StringCopy(out, 1, "abcdef"), 0);
    EXPECT_EQ(out[0], 0);

    char16_t wide[8];
    // Where char is signed, 0xE9 is negative and would widen to 0xFFE9 unless taken as unsigned
    // first.
    EXPECT_EQ(StringCopy16(wide, 8, "\xE9t\xE9"), 3);
    EXPECT_EQ(wide[0], char16_t(0xE9)) << "Latin-1 bytes keep their codes";
    char16_t copy[3];
    EXPECT_EQ(StringCopy16(copy, 3, wide), 2);
    EXPECT_EQ(copy[2], 0);
}

TEST(UtilString, ConcatenationFillsTheBufferAndNoMore)
{
    char16_t buffer[64];
    StringCopy16(buffer, 64, std::string(60, 'a').c_str());
    // 60 characters and the terminator leave room for 3 of the 6 letters, so d lands at index 62
    // and the terminator at 63.
    ConcatenateString(buffer, 64, "bcdefg");
    EXPECT_EQ(buffer[62], u'd');
    EXPECT_EQ(buffer[63], 0);
    ConcatenateString(buffer, 64, "zz");
    EXPECT_EQ(buffer[63], 0);
}

TEST(UtilString, CaseChangesCoverLatinOne)
{
    // Capitals lie 32 below: 233 becomes 201, and 247 and 215 follow the same shift. 255 stays, as
    // its capital lies outside Latin-1.
    char16_t text[] = {u'a', u'Z', u'7', 233, 247, 255, 0};
    utilStringUpper16(text);
    EXPECT_EQ(text[0], u'A');
    EXPECT_EQ(text[2], u'7');
    EXPECT_EQ(text[3], 201);
    EXPECT_EQ(text[4], 215);
    EXPECT_EQ(text[5], 255);
    utilStringLower16(text);
    EXPECT_EQ(text[0], u'a');
    EXPECT_EQ(text[1], u'z');
    EXPECT_EQ(text[3], 233);
    EXPECT_EQ(text[4], 247);
}

TEST(UtilString, EventMessagesGiveLowerCaseTextAndTwoHandles)
{
    struct Case {
        const char* message;
        const char* text;   // null: not a message
        uint32_t actor, node;
    };
    // A message is two hexadecimal numbers and a text, each followed by a space; the space after
    // the second number is required even when the text is empty.
    const Case cases[] = {
        {"10 2F Step_Left", "step_left", 0x10, 0x2F},
        {"0001002a 00000003 PlaySound Foot", "playsound foot", 0x1002A, 3},
        {"10 2F", nullptr, 0, 0},
        {"Step_Left", nullptr, 0, 0},
        {"10 2F ", "", 0x10, 0x2F},
    };
    for (const Case& c : cases) {
        char buffer[64];
        // DecodeMessage gets a writable copy, not the literal.
        std::strcpy(buffer, c.message);
        // Starting from 99 shows that a failed decode sets both handles to 0.
        uint32_t actor = 99, node = 99;
        const char* text = DecodeMessage(buffer, &actor, &node);
        if (!c.text) {
            EXPECT_EQ(text, nullptr) << c.message;
        } else {
            ASSERT_NE(text, nullptr) << c.message;
            EXPECT_STREQ(text, c.text);
        }
        EXPECT_EQ(actor, c.actor) << c.message;
        EXPECT_EQ(node, c.node) << c.message;
    }
    uint32_t actor = 5;
    // A null message still clears the actor handle, and a null node pointer is accepted.
    EXPECT_EQ(DecodeMessage(nullptr, &actor, nullptr), nullptr);
    EXPECT_EQ(actor, 0u);
}

TEST(UtilString, StaleHandlesResolveToNothing)
{
    // The pointers start as non-null markers that are never followed, so null afterwards proves
    // they were written.
    _TBActorInstance* actor = reinterpret_cast<_TBActorInstance*>(1);
    _TBActorNodeInstance* node = reinterpret_cast<_TBActorNodeInstance*>(1);
    ResolveMessageHandles(0x10, 0x2F, &actor, &node);
    EXPECT_EQ(actor, nullptr);
    EXPECT_EQ(node, nullptr);
}

TEST(UtilString, AHostPathIsTheNameCutToItsBuffer)
{
    char path[6];
    // Six bytes hold five characters and the terminator.
    UtilCreateHostPath(path, sizeof path, "levels\\demo");
    EXPECT_STREQ(path, "level");
}

}   // namespace
