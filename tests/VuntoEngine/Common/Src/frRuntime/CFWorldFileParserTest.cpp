// The tokenizer's single-token readers in both forms: the text rules, the
// binary types, bounded copies and the end of the data.
#include <cstring>
#include <string>
#include <vector>

#include "frTestSchema.h"

namespace {

using Parser = frRuntimeTest;

// Every token of a text, with the line number after each.
std::vector<std::string> Tokens(CFWorldFileParser& parser, std::vector<int>* lines = nullptr)
{
    std::vector<std::string> tokens;
    char token[64];
    // The loop ends on a read that finds no token, and that read sets fFailed, so callers check
    // fErrorCount afterwards and not fFailed. The line number is taken after the read, so it is
    // the line the token was found on.
    while (parser.fGetNextToken(token, sizeof token)) {
        tokens.push_back(token);
        if (lines)
            lines->push_back(parser.fLineNumber);
    }
    return tokens;
}

TEST_F(Parser, TextRules)
{
    // A '#' opens a comment only where a token would begin, a backslash escapes only a quote, and
    // a line feed closes an open quote. Bytes from 0x80 up separate tokens even inside quotes:
    // "caf\xe9 au lait" breaks after caf, and the closing quote then sits inside a plain word and
    // stays in it as lait".
    const struct {
        const char* text;
        std::vector<std::string> tokens;
    } cases[] = {
        {"# one\n# two\n  # three\nword", {"word"}},
        {"a#b c", {"a#b", "c"}},
        {"\"two words\" next", {"two words", "next"}},
        {"\"say \\\"hi\\\"\"", {"say \"hi\""}},
        {"\"back\\slash\"", {"back\\slash"}},
        {"\"\" x", {"", "x"}},
        {"\"open quote\nnext", {"open quote", "next"}},
        {"\"caf\xe9 au lait\"", {"caf", "au", "lait\""}},
        {"one\xe9two", {"one", "two"}},
        {"\x01\x7f\x80 tab\tend", {"\x7f", "tab", "end"}},
        {"\"quote at the end", {"quote at the end"}},
        {"word# not a comment", {"word#", "not", "a", "comment"}},
        {"   \n\t  ", {}},
        {"# only a comment", {}},
    };
    for (const auto& c : cases) {
        Text(c.text);
        EXPECT_EQ(Tokens(parser), c.tokens) << c.text;
        EXPECT_EQ(parser.fErrorCount, 0) << c.text;
    }
}

TEST_F(Parser, LinesAreCountedByTheLineFeedsSkipped)
{
    Text("a # comment\r\n# another\n\"quoted\nb\"\r\nc");
    std::vector<int> lines;
    EXPECT_EQ(Tokens(parser, &lines), (std::vector<std::string>{"a", "quoted", "b\"", "c"}));
    // The quoted token ends at the line feed, which the next read counts.
    EXPECT_EQ(lines, (std::vector<int>{1, 3, 4, 5}));
}

TEST_F(Parser, TextNumbers)
{
    Text("42 -7 0x10 12abc 0x0000001f 0x0000001f 0x0000001F 0x1f 0x0000001fff 1.5 -2.25e1 nonsense");
    EXPECT_EQ(parser.fGetNextInt(), 42);
    EXPECT_EQ(parser.fGetNextInt(), -7);
    EXPECT_EQ(parser.fGetNextInt(), 0);   // conversion stops at the x
    EXPECT_EQ(parser.fGetNextInt(), 12);
    // The hex reader wants 0x and exactly eight lower-case digits. Its argument 1 reverses the bit
    // order, so the same 0x0000001f gives 0xF8000000.
    EXPECT_EQ(parser.fGetNextHex8(0), 31u);
    EXPECT_EQ(parser.fGetNextHex8(1), 0xF8000000u);
    EXPECT_EQ(parser.fErrorCount, 0);
    for (int bad = 1; bad <= 3; bad++) {   // upper case, too short, too long
        // A malformed hex token gives 0 and adds one error, yet it is consumed: the float read
        // after the loop finds 1.5.
        EXPECT_EQ(parser.fGetNextHex8(0), 0u);
        EXPECT_EQ(parser.fErrorCount, bad);
    }
    EXPECT_FLOAT_EQ(parser.fGetNextFloat(), 1.5f);
    EXPECT_FLOAT_EQ(parser.fGetNextFloat(), -22.5f);
    EXPECT_FLOAT_EQ(parser.fGetNextFloat(), 0.0f);
    // The word "nonsense" read as 0 without failing the stream, because fFailed tells of running
    // out of data and not of a bad conversion.
    EXPECT_EQ(parser.fFailed, 0);
}

TEST_F(Parser, TextIntegersSaturateAtTheIntRange)
{
    Text("2147483647 2147483648 -2147483649 99999999999999999999");
    EXPECT_EQ(parser.fGetNextInt(), 2147483647);
    EXPECT_EQ(parser.fGetNextInt(), 2147483647);
    // Written as a subtraction because 2147483648 does not fit an int.
    EXPECT_EQ(parser.fGetNextInt(), -2147483647 - 1);
    EXPECT_EQ(parser.fGetNextInt(), 2147483647);
}

TEST_F(Parser, BinaryTypes)
{
    // Each token is a type byte followed by its value, low byte first. The type decides the sign:
    // 0xFE is -2 as signed 8 and 254 as unsigned 8, and 01 00 00 80 is 0x80000001, or -2147483647.
    Binary({0x00, 0xFE,                          // signed 8
            0x01, 0xFE,                          // unsigned 8
            0x02, 0xFE, 0xFF,                    // signed 16
            0x03, 0xFE, 0xFF,                    // unsigned 16
            0x04, 0x01, 0x00, 0x00, 0x80,        // signed 32
            0x05, 0x1F, 0x00, 0x00, 0x00,        // hex
            0x06, 0x00, 0x00, 0xC0, 0x3F,        // 1.5
            0x07, 'h', 'i', 0x00});
    EXPECT_EQ(parser.fGetNextInt(), -2);
    EXPECT_EQ(parser.fGetNextInt(), 254);
    EXPECT_EQ(parser.fGetNextInt(), -2);
    EXPECT_EQ(parser.fGetNextInt(), 65534);
    EXPECT_EQ(parser.fGetNextInt(), -2147483647);
    EXPECT_EQ(parser.fGetNextHex8(0), 0x1Fu);
    EXPECT_FLOAT_EQ(parser.fGetNextFloat(), 1.5f);
    char text[8];
    EXPECT_EQ(parser.fGetNextToken(text, sizeof text), 1);
    EXPECT_STREQ(text, "hi");
    // Reading the last token to its final byte does not fail the stream; only a further read
    // would.
    EXPECT_EQ(parser.fCursor, parser.fEnd);
    EXPECT_EQ(parser.fFailed, 0);
}

TEST_F(Parser, BinaryTokensPrintAsTheirTextForms)
{
    // A byte that is no type begins a word by the text rules.
    Binary({0x05, 0x1F, 0x00, 0x00, 0x00, 0x06, 0x00, 0x00, 0xC0, 0x3F, 0x00, 0x80, 0x03, 0x39, 0x30, 0x07, 0x00,
            'w', 'o', 'r', 'd'});
    // Hex prints in the eight-digit form the text reader accepts, and floats with six decimals.
    // Bytes 39 30 are 0x3039, hence 12345, and a string of just its terminator is an empty token,
    // not the end.
    EXPECT_EQ(Tokens(parser), (std::vector<std::string>{"0x0000001f", "1.500000", "-128", "12345", "", "word"}));
    EXPECT_EQ(parser.fErrorCount, 0);
}

TEST_F(Parser, ABinaryReaderOfTheWrongKindLeavesTheTokenWhereItIs)
{
    Binary({0x06, 0x00, 0x00, 0x20, 0x41, 0x04, 0x05, 0x00, 0x00, 0x00, 0x07, 'x', 0x00});
    // The next token is the float 10. The integer and hex readers return 0 without moving, so the
    // float reader still finds it; a caller repeating the wrong reader would never advance.
    EXPECT_EQ(parser.fGetNextInt(), 0);
    EXPECT_EQ(parser.fGetNextHex8(0), 0u);
    EXPECT_FLOAT_EQ(parser.fGetNextFloat(), 10.0f);
    EXPECT_FLOAT_EQ(parser.fGetNextFloat(), 0.0f);
    EXPECT_EQ(parser.fGetNextInt(), 5);
    EXPECT_EQ(parser.fGetNextInt(), 0);   // a string is no integer
    char text[4];
    // The token reader takes any type, so it can pass a token the number readers leave in place.
    parser.fGetNextToken(text, sizeof text);
    EXPECT_STREQ(text, "x");
    EXPECT_EQ(parser.fFailed, 0);
}

TEST_F(Parser, PeekLeavesTheStreamAsItWas)
{
    Text("first\nsecond\nthird");
    char token[16];
    // The last argument is how many tokens to pass over first: 0 peeks at the next one, 1 at the
    // one after it.
    EXPECT_EQ(parser.fPeekToken(token, sizeof token, 1), 1);
    EXPECT_STREQ(token, "second");
    EXPECT_EQ(parser.fLineNumber, 1);
    EXPECT_EQ(parser.fPeekToken(token, sizeof token, 0), 1);
    EXPECT_STREQ(token, "first");
    EXPECT_EQ(parser.fPeekToken(token, sizeof token, 5), 0);   // past the end
    EXPECT_STREQ(token, "");
    EXPECT_EQ(parser.fFailed, 0);
    EXPECT_EQ(parser.fPeekToken(token, 3, 2), 1);   // cut, but counted only when read
    EXPECT_STREQ(token, "th");
    EXPECT_EQ(parser.fErrorCount, 0);
    // The cursor is still before "first" after all the peeks, so skipping one token leads to
    // "second".
    parser.fSkipNextToken();
    parser.fGetNextToken(token, sizeof token);
    EXPECT_STREQ(token, "second");
    EXPECT_EQ(parser.fLineNumber, 2);
}

TEST_F(Parser, ALongTokenIsCutToTheBufferConsumedWholeAndCounted)
{
    const std::string longWord(100, 'w');
    Text(longWord + " \"" + longWord + "\" next");
    // Room for seven characters and the terminator. A cut read still returns 1; the only sign of
    // the cut is fErrorCount.
    char small[8];
    EXPECT_EQ(parser.fGetNextToken(small, sizeof small), 1);
    EXPECT_STREQ(small, "wwwwwww");
    EXPECT_EQ(parser.fGetNextToken(small, sizeof small), 1);
    EXPECT_EQ(parser.fErrorCount, 2);
    EXPECT_EQ(parser.fGetNextToken(small, sizeof small), 1);
    EXPECT_STREQ(small, "next");
    EXPECT_EQ(parser.fErrorCount, 2);

    // A binary float prints beyond 32 characters; the numbers' buffer holds it.
    Binary({0x06, 0xFF, 0xFF, 0x7F, 0x7F});
    // Cleared by hand so that the two cuts above do not count here.
    parser.fErrorCount = 0;
    char word[32];
    parser.fGetNextToken(word, sizeof word);
    // The largest float prints as 39 digits, a point and six decimals, 46 characters, of which
    // this buffer keeps 31.
    EXPECT_EQ(std::strlen(word), 31u);
    EXPECT_EQ(parser.fErrorCount, 1);
    Text("340282346638528859811704183484516925440.000000");
    // Had the number been cut to 31 digits as well, it would come out near 3.4e30.
    EXPECT_FLOAT_EQ(parser.fGetNextFloat(), 3.40282347e38f);

    // A buffer of 1 or none takes only the terminator, or nothing.
    Text("abc def");
    // Filled beforehand, so the check shows that the terminator was really written.
    char one[1] = {'x'};
    parser.fGetNextToken(one, 1);
    EXPECT_EQ(one[0], '\0');
    parser.fErrorCount = 0;
    parser.fGetNextToken(nullptr, 0);   // no buffer: the token is skipped
    EXPECT_EQ(parser.fCursor, parser.fEnd);
    EXPECT_EQ(parser.fErrorCount, 0);
}

TEST_F(Parser, AReadAtTheEndFindsNothingAndFailsTheStream)
{
    const struct {
        const char* name;
        bool binary;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"empty text", false, {}},
        {"blanks", false, {' ', '\n', ' '}},
        {"comment to the end", false, {'#', ' ', 'x'}},
        {"empty binary", true, {}},
        {"cut int", true, {0x04, 0x01, 0x02}},
        {"cut hex", true, {0x05}},
        {"cut short", true, {0x02, 0x01}},
        {"string without its end", true, {0x07, 'a', 'b'}},
        {"binary blanks", true, {0x20, 0x0A, 0x00}},
    };
    for (const auto& c : cases) {
        bytes = c.bytes;
        parser.fOpen(bytes.data(), bytes.size(), c.binary, 1);
        // Cleared for each case: running out of data must set fFailed without counting as an
        // error.
        parser.fErrorCount = 0;
        char token[8] = "x";
        EXPECT_EQ(parser.fGetNextToken(token, sizeof token), 0) << c.name;
        EXPECT_STREQ(token, "") << c.name;
        EXPECT_EQ(parser.fFailed, 1) << c.name;
        // A token cut short is not left for another try: the cursor goes to the end, and every
        // later reader returns its zero value.
        EXPECT_EQ(parser.fCursor, parser.fEnd) << c.name;
        EXPECT_EQ(parser.fGetNextInt(), 0) << c.name;
        EXPECT_EQ(parser.fGetNextHex8(1), 0u) << c.name;
        EXPECT_EQ(parser.fGetNextFloat(), 0.0f) << c.name;
        EXPECT_EQ(parser.fSkipNextToken(), 0) << c.name;
        EXPECT_EQ(parser.fErrorCount, 0) << c.name;
    }
    // A parser never opened has no data.
    CFWorldFileParser fresh;
    EXPECT_EQ(fresh.fGetNextInt(), 0);
    EXPECT_EQ(fresh.fFailed, 1);
    EXPECT_EQ(fresh.fOwnerWorld, nullptr);
}

TEST_F(Parser, BitSwap)
{
    EXPECT_EQ(CFWorldFileParser::fBitSwap32(1), 0x80000000u);
    EXPECT_EQ(CFWorldFileParser::fBitSwap32(0x0000001F), 0xF8000000u);
    // Whole bits are mirrored, not bytes: the last digit 8 (1000) becomes the first digit 1
    // (0001), then 7 becomes E, and so on.
    EXPECT_EQ(CFWorldFileParser::fBitSwap32(0x12345678), 0x1E6A2C48u);
    EXPECT_EQ(CFWorldFileParser::fBitSwap32(0xFFFF0000), 0x0000FFFFu);
}

}   // namespace
