// The string-table builder refuses what the game would refuse or read
// otherwise, naming the line; what it takes comes out as written.
#include <gtest/gtest.h>

#include <string>

#include "bKernel/bString.h"
#include "stab/stab.h"

namespace {

// Feeds stabParseSource table sources held in strings, and stabBuild the tables that result or
// that a test fills by hand. The parser turns a source into a StabTable, and the builder turns a
// StabTable into bytes; two tests run both in that order, and the last calls the builder alone to
// reach its own checks. Both return false on a refusal and leave the reason in an error string,
// which the refusal tests compare word for word, so a reworded message must be changed here too.
TEST(StabSource, WhatTheGameWouldReadOtherwiseIsAnErrorOfItsLine)
{
    // Two names of one CRC, found by a search.
    ASSERT_EQ(bkStringCRC("BTY_UBL_O", 0), bkStringCRC("KNXNOXGYZ", 0));
    const struct {
        const char* what;
        std::string source;
        const char* error;
    } cases[] = {
        {"empty", "", "no strings: a string table needs at least one"},
        {"only comments", "# nothing\n@group 3\n", "no strings: a string table needs at least one"},
        {"\\u0000", "A \"a\"\nB \"x\\u0000y\"\n", "line 2: a text cannot hold \\u0000: the game would end it there"},
        {"unknown escape", "A \"\\q\"\n", "line 1: unknown escape '\\q'"},
        {"short \\u", "A \"\\u12\"\n", "line 1: \\u wants four hexadecimal digits"},
        {"\\u not hexadecimal", "A \"\\u12g4\"\n", "line 1: \\u wants four hexadecimal digits"},
        {"raw NUL in a text", std::string("A \"a\"\n\nB \"x\0y\"\n", 14), "line 3: a NUL byte: texts and keys end at one"},
        {"raw NUL in a key", std::string("A\0B \"x\"\n", 8), "line 1: a NUL byte: texts and keys end at one"},
        {"same key twice", "A \"a\"\nB \"b\"\nA \"c\"\n",
         "line 3: the key 'A' has the name CRC of the key on line 1: the game would find only that one"},
        {"same name CRC", "BTY_UBL_O \"a\"\nKNXNOXGYZ \"b\"\n",
         "line 2: the key 'KNXNOXGYZ' has the name CRC of the key on line 1: the game would find only that one"},
        {"not UTF-8", "A \"\xC3(\"\n", "line 1: the text is not UTF-8"},
        {"a lone continuation byte", "A \"\x80\"\n", "line 1: the text is not UTF-8"},
        {"unclosed", "A \"abc\n", "line 1: the text is not closed"},
        {"side text beyond 8 bits", "A \"a\" \"\\u0101\"\n", "line 1: a side text is 8-bit: no characters above U+00FF"},
        {"group not a number", "@group many\nA \"a\"\n", "line 1: @group wants a number from 0 to 65535"},
        {"group too large", "@group 65536\nA \"a\"\n", "line 1: @group wants a number from 0 to 65535"},
        {"index not a number", "@index two\nA \"a\"\n", "line 1: @index wants a number from 0 to 65535"},
        {"index taken", "A \"a\"\nB \"b\"\n@index 1\nC \"c\"\n",
         "line 3: @index 1 is taken: the table already holds 2 entries"},
        {"unknown control code", "A \"\\{blink}\"\n", "line 1: unknown control code 'blink'"},
        {"unclosed control code", "A \"\\{end\"\n", "line 1: a control code wants its closing '}'"},
        {"picture without a name", "A \"\\{picture}\"\n", "line 1: a picture wants a texture name"},
        {"wave short of a number", "A \"\\{wave 1 2 3}\"\n", "line 1: wave wants 4 numbers from 0 to 255"},
        {"tint past a byte", "A \"\\{tint 1 2 3 256}\"\n", "line 1: tint wants 4 numbers from 0 to 255"},
        {"end with a number", "A \"\\{end 1}\"\n", "line 1: too many parameters for end"},
        {"control code in a side text", "A \"a\" \"\\{end}\"\n", "line 1: a side text holds no control codes"},
        {"attachments not a number", "@attachments x\nA \"a\"\n", "line 1: @attachments wants a number from 0 to 16"},
        {"attachments past the most", "@attachments 17\nA \"a\"\n", "line 1: @attachments wants a number from 0 to 16"},
        {"attachment beyond 8 bits", "@attachments 1\nA \"a\" \"s\" \"\\u0101\"\n",
         "line 2: an attachment is 8-bit text without control codes"},
        {"more attachments than the table's", "@attachments 1\nA \"a\" \"s\" \"x\" \"y\"\n",
         "line 2: a key wants its text, a side text and at most 1 attachments"},
    };
    for (const auto& c : cases) {
        // New for each case, so a message left by an earlier refusal cannot pass for this one's.
        StabTable table;
        std::string error;
        EXPECT_FALSE(stabParseSource(c.source, &table, &error)) << c.what;
        // The return value alone would also accept a source refused for some other reason; the
        // full message ties the refusal to the intended rule and line.
        EXPECT_EQ(error, c.error) << c.what;
    }
}

TEST(StabSource, EscapesAndUTF8BecomeTheirUnits)
{
    StabTable table;
    std::string error;
    ASSERT_TRUE(stabParseSource("@group 0x12\nK \"\\\"q\\\\\\n\\t\\u00e9 \xC3\xA9 \xF0\x9F\x98\x80\" \"side\"\n", &table,
                                &error))
        << error;
    ASSERT_EQ(table.strings.size(), 1u);
    EXPECT_EQ(table.group, 0x12);
    EXPECT_EQ(table.strings[0].text, u"\"q\\\n\t\u00e9 \u00e9 \U0001F600");
    EXPECT_EQ(table.strings[0].sideText, "side");
    // Nine characters of one unit each, spaces included, and two for the surrogate pair make 11.
    EXPECT_EQ(table.strings[0].word, 11u);   // the length in 16-bit units
}

// A conversation line's commands ride as its attachment; an entry that leaves
// it out (and one an @index adds) has it empty, so the table builds.
TEST(StabSource, AttachmentsFollowTheSideTextAndDefaultToEmpty)
{
    StabTable table;
    std::string error;
    // A gives one of its two attachments, B neither a side text nor attachments. C has to write an
    // empty side text, because strings are told apart by position and "x" would otherwise be taken
    // for it.
    ASSERT_TRUE(stabParseSource("@attachments 2\nA \"a\" \"npc_1\" \"T(50) A(p wave l)\"\nB \"b\"\n@index 3\nC \"c\" \"\" \"x\" \"y\"\n",
                                &table, &error))
        << error;
    EXPECT_EQ(table.attachmentCount, 2u);
    // A and B take 0 and 1, the filler for @index 3 takes 2, and C takes 3.
    ASSERT_EQ(table.strings.size(), 4u);
    EXPECT_EQ(table.strings[0].sideText, "npc_1");
    EXPECT_EQ(table.strings[0].attachments, (std::vector<std::string>{"T(50) A(p wave l)", ""}));
    EXPECT_EQ(table.strings[1].attachments, (std::vector<std::string>{"", ""}));
    EXPECT_EQ(table.strings[2].attachments, (std::vector<std::string>{"", ""}));
    EXPECT_EQ(table.strings[3].attachments, (std::vector<std::string>{"x", "y"}));
    std::vector<uint8_t> file;
    EXPECT_TRUE(stabBuild(table, &file, &error)) << error;
}

// "@index N" gives the next entry the index N; empty entries fill the places before it.
TEST(StabSource, AnIndexPlacesTheNextEntry)
{
    StabTable table;
    std::string error;
    // After A the table holds one entry, so @index 3 adds fillers at 1 and 2; after B it holds
    // four, so @index 6 adds them at 4 and 5, and C makes seven.
    ASSERT_TRUE(stabParseSource("A \"a\"\n@index 3\nB \"b\"\n@index 6\nC \"c\"\n", &table, &error)) << error;
    ASSERT_EQ(table.strings.size(), 7u);
    EXPECT_EQ(table.strings[0].key, "A");
    EXPECT_EQ(table.strings[1].key, "");
    EXPECT_EQ(table.strings[2].text, u"");
    EXPECT_EQ(table.strings[3].key, "B");
    EXPECT_EQ(table.strings[5].key, "") << "a second gap";
    EXPECT_EQ(table.strings[6].text, u"c");
    std::vector<uint8_t> file;
    // The four fillers share one empty key, so a clash check that did not pass over them would
    // refuse every table with a gap of two or more.
    EXPECT_TRUE(stabBuild(table, &file, &error)) << "the keyless entries clash with nothing: " << error;
}

TEST(StabSource, ControlCodesNameTheEntrysRecordsInOrder)
{
    StabTable table;
    std::string error;
    ASSERT_TRUE(stabParseSource("K \"\\{slant 30}a\\{end}\\{wave 60 1 25 3}\\{picture icon.tex}\\{break}\"\n", &table,
                                &error))
        << error;
    const StabString& k = table.strings[0];
    // Each control code leaves one placeholder unit in the text, numbered up from U+E000 in order
    // of appearance; the nth placeholder belongs to controls[n], counted from 0.
    EXPECT_EQ(k.text, u"\uE000a\uE001\uE002\uE003\uE004");
    ASSERT_EQ(k.controls.size(), 5u);
    const uint8_t kinds[] = {3, 5, 2, 1, 6};
    // Parameters are packed from the top byte down: slant's 30 fills only the highest, and wave's
    // 60, 1, 25, 3 become 3C, 01, 19, 03. A picture keeps the CRC of its texture name, and end and
    // break carry 0.
    const uint32_t values[] = {30u << 24, 0, 0x3C011903, bkStringCRC("icon.tex", 0), 0};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(k.controls[i].kind, kinds[i]) << i;
        EXPECT_EQ(k.controls[i].value, values[i]) << i;
    }
}

TEST(StabBuild, TablesTheGameWouldReadOtherwiseAreRefused)
{
    // These tables never went through the parser, so the messages name keys instead of lines. The
    // initializers go by member order, so a member added or moved in StabTable or StabString must
    // be matched here. The texts with a 0 inside pass a length of 3 to keep what follows it.
    const struct {
        const char* what;
        StabTable table;
        const char* error;
    } cases[] = {
        {"no strings", {}, "no strings: a string table needs at least one"},
        {"same name CRC",
         {0, 0, {{"BTY_UBL_O", u"a", "", 0, {}, {}}, {"KNXNOXGYZ", u"b", "", 0, {}, {}}}, {}},
         "the keys 'BTY_UBL_O' and 'KNXNOXGYZ' have the same name CRC"},
        {"a 0 in a text", {0, 0, {{"A", std::u16string(u"a\0b", 3), "", 0, {}, {}}}, {}},
         "'A' holds a 0 in its key or a text"},
        {"a 0 in a side text", {0, 0, {{"A", u"a", std::string("s\0t", 3), 0, {}, {}}}, {}},
         "'A' holds a 0 in its key or a text"},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> file;
        std::string error;
        EXPECT_FALSE(stabBuild(c.table, &file, &error)) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
    }
}

}   // namespace
