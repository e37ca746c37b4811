/*
 * Checks the 16-bit string formatter, and the 16-bit and 8-bit string helpers beside it, against
 * exact text and return values. Formatter tests go through Format16, which gives each call a fresh
 * buffer with guard units behind the limit, so a plain conversion case also catches an overrun.
 * Case runs the formatter while the table is being built, and the loop after it compares the
 * stored output and count. The helper tests work on small stack buffers, several of them filled
 * with '#' so that a write past the expected end shows.
 */
#include <gtest/gtest.h>

#include <climits>
#include <iterator>
#include <string>
#include <vector>

#include "bKernel/bString.h"

namespace {

// Formats one argument of any type into a fresh buffer with guard units after
// the limit.
template <typename... Args>
std::u16string Format16(int* count, const char* format, Args... args)
{
    // The buffer holds '#' and no zeros, so the terminator that ends the returned string has to
    // come from the formatter.
    std::vector<char16_t> buffer(BSTRING16_FORMAT_LIMIT + 8, u'#');
    *count = bkStringSprintf16(buffer.data(), format, args...);
    // EXPECT, not ASSERT: a gtest ASSERT returns without a value, which a function returning a
    // string cannot do.
    for (int i = BSTRING16_FORMAT_LIMIT; i < BSTRING16_FORMAT_LIMIT + 8; i++)
        EXPECT_EQ(buffer[i], u'#') << "written past the limit";
    return std::u16string(buffer.data());
}

struct Row {
    const char* format;
    std::u16string expected;
    std::u16string output;
    int count;
};

template <typename T>
Row Case(const char* format, T argument, const char16_t* expected)
{
    Row row{format, expected, {}, 0};
    row.output = Format16(&row.count, format, argument);
    return row;
}

}   // namespace

TEST(StringSprintf16, Conversions)
{
    const char16_t* wide = u"wide";
    // The sign stands outside the width: "%5d" pads 42 to five places and puts the minus in front,
    // six units in all. Decimals are cut, and "%.0f" still writes the point. Exponents have at
    // least three digits. For %g the precision counts decimals, trailing zeros go, and values
    // below 1 take the exponent form, so 0.5 gives 5e-001.
    const Row rows[] = {
        Case("%02d", 5, u"05"),
        Case("%5d", -42, u"-   42"),
        Case("%05d", -42, u"-00042"),
        Case("%.3d", 7, u"007"),
        Case("%i", 0, u"0"),
        Case("%ld", 123, u"123"),
        Case("%li", -9, u"-9"),
        Case("%d", INT_MIN, u"-2147483648"),
        Case("%u", 4000000000u, u"4000000000"),
        Case("%lu", 17u, u"17"),
        Case("%4u", 42u, u"  42"),
        Case("%2.2s", "Monday", u"Mo"),
        Case("%5.26s", "ab", u"ab"),            // width ignored
        Case("%s", "\xE9", u"\u00E9"),          // zero-extended
        Case("%S", wide, u"wide"),
        Case("%.2ls", wide, u"wi"),
        Case("%lS", wide, u"wide"),
        Case("%c", 0x12341, u"\u2341"),          // low 16 bits
        Case("%C", 'A', u"A"),
        Case("%lc", 0x20AC, u"\u20AC"),
        Case("%lC", 'z', u"z"),
        Case("%f", 1.5, u"1.500000"),
        Case("%.2f", 2.999, u"2.99"),             // truncated, not rounded
        Case("%lf", -0.25, u"-0.250000"),
        Case("%.0f", 3.7, u"3."),
        Case("%8.1f", 12.75, u"12.7"),            // width ignored
        Case("%e", 1234.5, u"1.234500e+003"),
        Case("%E", 0.05, u"5.000000E-002"),
        Case("%.2le", -6.0e12, u"-6.00e+012"),
        Case("%lE", 0.0, u"0.000000E+000"),
        Case("%g", 100.5, u"100.5"),
        Case("%g", 3.0, u"3"),
        Case("%g", 0.0, u"0"),
        Case("%g", 12345678.0, u"1.234567e+007"),
        Case("%g", 1000000.0, u"1000000"),         // 10 to the precision is still plain
        Case("%g", 1000064.0, u"1.000064e+006"),
        Case("%G", 2.0e7, u"2E+007"),
        Case("%lg", 0.5, u"5e-001"),
        Case("%.2lG", 1.234, u"1.23"),
    };
    for (const Row& r : rows) {
        EXPECT_EQ(r.output, r.expected) << r.format;
        // The count is in 16-bit units without the terminator: "05" must give 2.
        EXPECT_EQ(r.count, int(r.expected.size())) << r.format;
    }
}

TEST(StringSprintf16, SeveralConversionsAndPlainText)
{
    int count;
    EXPECT_EQ(Format16(&count, "%d/%d", 3, 10), u"3/10");
    EXPECT_EQ(count, 4);
    EXPECT_EQ(Format16(&count, "100%% of %s", "it"), u"100% of it");
    EXPECT_EQ(count, 10);
    // Format bytes of 0x80 and above widen with their sign; %s text does not.
    EXPECT_EQ(Format16(&count, "\xE9%s", "\xE9"), std::u16string(u"\uFFE9\u00E9"));
}

TEST(StringSprintf16, UnknownConversionEndsTheOutputAndGivesZero)
{
    int count;
    // The text before the bad conversion stays and is terminated, yet the count is 0, so the count
    // cannot serve as the length here.
    EXPECT_EQ(Format16(&count, "ab%qcd", 1), u"ab");
    EXPECT_EQ(count, 0);
    EXPECT_EQ(Format16(&count, "ab%"), u"ab");   // a format ending in "%"
    EXPECT_EQ(count, 0);
    // Flag, width and precision are read, then the format ends before a conversion letter; that
    // counts as unknown too.
    EXPECT_EQ(Format16(&count, "%05.2"), u"");
    EXPECT_EQ(count, 0);
}

TEST(StringSprintf16, OutputStopsAtTheLimit)
{
    std::string longText(BSTRING16_FORMAT_LIMIT + 100, 'x');
    int count;
    std::u16string out = Format16(&count, "%s", longText.c_str());
    // One unit of the limit is kept for the terminator.
    EXPECT_EQ(count, BSTRING16_FORMAT_LIMIT - 1);
    EXPECT_EQ(out.size(), size_t(BSTRING16_FORMAT_LIMIT - 1));

    // Here digits and padding fill the buffer instead of text. The width in the second call does
    // not fit in 32 bits and must still end at the limit.
    Format16(&count, "%.5000f", 1.0);
    EXPECT_EQ(count, BSTRING16_FORMAT_LIMIT - 1);
    Format16(&count, "%99999999999d", 1);
    EXPECT_EQ(count, BSTRING16_FORMAT_LIMIT - 1);
}

TEST(String16, WidenAndNarrow)
{
    char16_t wide[8];
    bkString8to16(wide, "A\xE9z");
    EXPECT_EQ(std::u16string(wide), std::u16string(u"A\u00E9z"));

    // Narrowing keeps the low byte: 0x0141 becomes 0x41.
    const char16_t source[] = {0x0141, u'b', 0};
    char narrow[4] = {'#', '#', '#', '#'};
    bkString16to8(narrow, source);
    EXPECT_EQ(narrow[0], 0x41);
    EXPECT_EQ(narrow[1], 'b');
    EXPECT_EQ(narrow[2], 0);
    EXPECT_EQ(narrow[3], '#');
}

TEST(String16, LengthCopyAndFind)
{
    EXPECT_EQ(bkStringLength16(u""), 0);
    EXPECT_EQ(bkStringLength16(u"gulpo"), 5);

    char16_t copy[8] = {u'#', u'#', u'#', u'#', u'#', u'#', u'#', u'#'};
    bkStringCopy16(copy, u"abc");
    EXPECT_EQ(std::u16string(copy), u"abc");
    // Three letters and the terminator fill units 0 to 3, so unit 4 must be untouched.
    EXPECT_EQ(copy[4], u'#');

    const char16_t* text = u"banana";
    EXPECT_EQ(bkStringFindLetter16(text, u'n'), text + 2);
    EXPECT_EQ(bkStringFindLetter16(text, u'z'), nullptr);
    // Searching for 0 gives null, unlike strchr, which returns the terminator's address.
    EXPECT_EQ(bkStringFindLetter16(text, 0), nullptr);
}

TEST(String16, Compare)
{
    struct Case {
        const char16_t* a;
        const char16_t* b;
        int count;
        int expected;
    };
    // A count of zero or less compares whole strings, a positive one at most that many units,
    // stopping early at the terminator. The result is exactly -1, 0 or 1.
    const Case cases[] = {
        {u"abc", u"abc", 0, 0},        {u"abc", u"abd", 0, -1},  {u"abd", u"abc", -5, 1},
        {u"ab", u"abc", 0, -1},        {u"abc", u"abd", 2, 0},   {u"abc", u"abd", 3, -1},
        {u"ab", u"ab", 10, 0},         {u"\uFFFF", u"a", 0, 1},  // unsigned units
        {u"", u"", 0, 0},
    };
    for (size_t i = 0; i < std::size(cases); i++)
        EXPECT_EQ(bkStringCompare16(cases[i].a, cases[i].b, cases[i].count), cases[i].expected) << "case " << i;
}

TEST(String, NPrintfCutsAtTheSize)
{
    char buffer[8] = {'#', '#', '#', '#', '#', '#', '#', '#'};
    // The size includes the terminator, so 4 leaves room for three digits. The return is the
    // length written, 3, where C's snprintf would give 6.
    EXPECT_EQ(bkStringNPrintf(buffer, 4, "%d", 123456), 3);
    EXPECT_STREQ(buffer, "123");
    EXPECT_EQ(buffer[4], '#');
    EXPECT_EQ(bkStringNPrintf(buffer, 8, "%s", "ab"), 2);
    EXPECT_STREQ(buffer, "ab");
    // With size 0 nothing is written, not even a terminator, so the earlier text stays.
    EXPECT_EQ(bkStringNPrintf(buffer, 0, "%s", "ab"), 0);
    EXPECT_STREQ(buffer, "ab");
}

TEST(String, DataToSafeString)
{
    // Bytes below 0x20 turn into dots; 0x20 and the bytes from 0x80 up pass unchanged.
    const unsigned char data[] = {0x41, 0x0A, 0x42, 0x1F, 0x20, 0x80, 0xFF};
    char buffer[32];
    EXPECT_EQ(bkDataToSafeString(data, 3, buffer, 32), buffer);
    EXPECT_STREQ(buffer, "A.B");
    bkDataToSafeString(data, 7, buffer, 32);
    EXPECT_STREQ(buffer, "A.B. \x80\xFF");
    bkDataToSafeString(data, 7, buffer, 3);
    EXPECT_STREQ(buffer, "A.");

    // Room for one byte goes to the terminator alone.
    char tiny[1] = {'#'};
    bkDataToSafeString(data, 3, tiny, 1);
    EXPECT_EQ(tiny[0], 0);
    bkDataToSafeString(nullptr, 3, buffer, 32);
    EXPECT_STREQ(buffer, "");
    bkDataToSafeString(data, 0, buffer, 32);
    EXPECT_STREQ(buffer, "");
}
