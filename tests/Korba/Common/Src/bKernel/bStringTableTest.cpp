// String tables: keys found through the hash, steps through the table, side
// texts, attachments, texture links, the language suffix.
#include <string>

#include "bPackageTestEnv.h"

namespace {

// Fixture around one package held in memory. Load opens it and stores it in the package field
// without closing an earlier one, so a test calls Load once and reaches the same package again
// through that field.
class StringTables : public bPackageTestEnv {
protected:
    void TearDown() override
    {
        // The package is closed before the base fixture takes its environment down.
        bkClosePackage(package);
        bPackageTestEnv::TearDown();
    }

    // Loads the table through the registry from a package held in memory.
    _TBStringTable* Load(const std::vector<uint8_t>& file)
    {
        // The entry is stored as "strings.us" but requested as "strings": the loader adds the
        // suffix of the current language. Load therefore succeeds only while that suffix is "us",
        // and otherwise returns null, which the callers check.
        GcpPackage built;
        built.packageId = 0x700;
        built.blockSize = 32;
        built.entries = {{"strings.us", {bFourCC("STAB")}, file}};
        package = InMemory(BuildPackage(built));
        EXPECT_NE(package, nullptr);
        return reinterpret_cast<_TBStringTable*>(
            bLoadResource(package, "strings", BRESOURCETYPE_STRINGTABLE, BRESOURCEGROUP_DEFAULT));
    }

    // A missing entry reads as "(none)", so a failed lookup shows up as a text mismatch instead of
    // a null dereference.
    static std::u16string Text(const _TBStringTableString* entry) { return entry ? entry->text : u"(none)"; }

    _TBPackageIndex* package = nullptr;
};

TEST_F(StringTables, KeysFindTheirTextsAndSideTexts)
{
    // In the source text a line holds a key, its quoted text and optionally a second quoted
    // string, which becomes the side text. Lines and line ends starting with # are dropped, and
    // the escapes for code units, quotes and backslashes are resolved before the table is written.
    _TBStringTable* table = Load(BuildStab("# menu\n"
                                           "START \"Press Start\"\n"
                                           "WELCOME \"Bienvenue \\u00e0 \\\"Gulp\\\"\" \"speech\\\\w01.wav\"\n"
                                           "QUIT \"Quit\"   # last\n"));
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->stringCount, 3u);
    EXPECT_EQ(Text(bkFindString(table, "START", 0)), u"Press Start");
    _TBStringTableString* welcome = bkFindString(table, "WELCOME", 0);
    EXPECT_EQ(Text(welcome), u"Bienvenue \u00e0 \"Gulp\"");
    ASSERT_NE(welcome, nullptr);
    EXPECT_STREQ(welcome->sideText, "speech\\w01.wav");
    EXPECT_STREQ(welcome->text8, "WELCOME");
    // An entry without a side text has a null pointer, not an empty string.
    EXPECT_EQ(bkFindString(table, "START", 0)->sideText, nullptr);
    // Keys are case-sensitive.
    EXPECT_EQ(bkFindString(table, "start", 0), nullptr);
    // Entries keep the source order and comments take no place, so the third key sits at index 2.
    EXPECT_EQ(bkFindStringByCRC(table, Crc("QUIT"), 0), &table->strings[2]);
}

TEST_F(StringTables, AStepCountsThroughTheTablesOrder)
{
    _TBStringTable* table = Load(BuildStab("A \"a\"\nB \"b\"\nC \"c\"\nD \"d\"\n"));
    ASSERT_NE(table, nullptr);
    // The step is added to the index of the key found: B is at 1, so a step of 2 gives index 3, D.
    // Index 4 is past the end and gives null; there is no wrap to the start.
    EXPECT_EQ(Text(bkFindString(table, "B", 1)), u"c");
    EXPECT_EQ(Text(bkFindString(table, "B", 2)), u"d");
    EXPECT_EQ(bkFindString(table, "B", 3), nullptr);
    EXPECT_EQ(Text(bkFindString(table, "D", 0)), u"d");
    EXPECT_EQ(bkFindString(table, "D", 1), nullptr);
}

TEST_F(StringTables, KeysSharingAHashSlotStayFindable)
{
    // Three keys, two of whose CRCs are equal modulo 6, the hash's size.
    std::string first = "K0", second;
    // Tries K1, K2 and so on until one falls into the slot of K0, so the collision does not depend
    // on CRC values worked out by hand.
    for (int i = 1; second.empty(); i++) {
        std::string key = "K" + std::to_string(i);
        if (Crc(key.c_str()) % 6 == Crc(first.c_str()) % 6) {
            second = key;
        }
    }
    std::string third = "LONE";
    // The third key grows by a letter until it leaves the shared slot. The table then has one slot
    // with two keys and one with a single key.
    while (Crc(third.c_str()) % 6 == Crc(first.c_str()) % 6) {
        third += "E";
    }
    _TBStringTable* table =
        Load(BuildStab(first + " \"one\"\n" + second + " \"two\"\n" + third + " \"three\"\n"));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(Text(bkFindString(table, first.c_str(), 0)), u"one");
    EXPECT_EQ(Text(bkFindString(table, second.c_str(), 0)), u"two");
    EXPECT_EQ(Text(bkFindString(table, third.c_str(), 0)), u"three");
    EXPECT_EQ(bkFindString(table, "ABSENT", 0), nullptr);
    // Values 0 to 11 reach each of the six slots twice. None of them is a key's CRC, so the lookup
    // must compare the whole CRC, not just the slot, and must also end on empty slots.
    for (uint32_t crc = 0; crc < 12; crc++) {
        EXPECT_EQ(bkFindStringByCRC(table, crc, 0), nullptr) << crc;
    }
}

TEST_F(StringTables, AttachmentsAndTextureLinksBecomeAddresses)
{
    _TBResourceInfo texture{};
    texture.crc = Crc("icon.tex");
    // The texture has to be registered before the load, because the link addresses are checked as
    // soon as Load returns.
    bAddGlobalResource(&texture, nullptr, BRESOURCETYPE_TEXTURE, 0);
    StabTable source;
    source.attachmentCount = 2;
    source.strings = {{"ITEM", u"Item", "", 9, {"first", "second"}, {}}};
    // Each link is a kind and a value. For kind 1 the value is a texture's CRC, turned into an
    // address by the load; for kind 2 it is a plain number and stays as it is.
    source.links = {{1, Crc("icon.tex")}, {1, Crc("missing.tex")}, {2, 1234}};
    std::vector<uint8_t> file;
    std::string error;
    ASSERT_TRUE(stabBuild(source, &file, &error)) << error;
    _TBStringTable* table = Load(file);
    ASSERT_NE(table, nullptr);
    _TBStringTableString* item = bkFindString(table, "ITEM", 0);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->word, 9u);
    EXPECT_STREQ(reinterpret_cast<const char*>(item->attachments[0]), "first");
    EXPECT_STREQ(reinterpret_cast<const char*>(item->attachments[1]), "second");
    ASSERT_EQ(table->linkCount, 3u);
    EXPECT_EQ(reinterpret_cast<_TBResourceInfo*>(table->links[0].texture), &texture);
    // A texture that cannot be found leaves a null address and does not fail the load.
    EXPECT_EQ(table->links[1].texture, nullptr);
    EXPECT_EQ(table->links[2].kind, 2);
    EXPECT_EQ(table->links[2].value, 1234u);
    EXPECT_EQ(table->links[2].texture, nullptr);
    // The texture lives on this function's stack, so it must leave the global list before the
    // function returns.
    bDeleteGlobalResource(&texture);
}

TEST_F(StringTables, ControlCodesBecomeTheEntrysOwnLinks)
{
    _TBResourceInfo texture{};
    texture.crc = Crc("hud.tex");
    bAddGlobalResource(&texture, nullptr, BRESOURCETYPE_TEXTURE, 0);
    _TBStringTable* table = Load(BuildStab("@texture other.tex\n"
                                           "PIC \"a\\{picture hud.tex}b\\{wave 2 3 40 3}w\\{end}\"\n"
                                           "PLAIN \"plain\"\n"
                                           "FX \"\\{tint 128 0 0 64}t\\{end}\\{break}\"\n"));
    ASSERT_NE(table, nullptr);
    const _TBStringTableString* pic = bkFindString(table, "PIC", 0);
    const _TBStringTableString* plain = bkFindString(table, "PLAIN", 0);
    const _TBStringTableString* fx = bkFindString(table, "FX", 0);
    ASSERT_TRUE(pic && plain && fx);
    // Code U+E000 + i is the entry's link i; its links run to the table's end.
    EXPECT_EQ(Text(pic), u"a\uE000b\uE001w\uE002");
    // Here word equals the text's length in 16-bit units, each control code counting as one: six
    // for PIC, five for "plain".
    EXPECT_EQ(pic->word, 6u);
    // An entry with control codes has no text8, while a plain one carries its key there.
    EXPECT_EQ(pic->text8, nullptr);
    // The table has seven links: one from the @texture line, three from PIC and three from FX. PIC
    // starts at link 1 and counts to the end, giving 6, although it uses three; FX starts at link
    // 4 and gets 3.
    ASSERT_EQ(pic->controlCount, 6u);
    EXPECT_EQ(pic->controls, &table->links[1]);
    EXPECT_EQ(pic->controls[0].kind, 1);
    EXPECT_EQ(reinterpret_cast<_TBResourceInfo*>(pic->controls[0].texture), &texture);
    EXPECT_EQ(pic->controls[1].kind, 2);
    // The four parameters are packed one byte each: 2, 3, 40, 3 become 02 03 28 03. The tint below
    // packs 128, 0, 0, 64 as 80 00 00 40.
    EXPECT_EQ(pic->controls[1].value, 0x02032803u);   // p0 to p3, high first
    EXPECT_EQ(pic->controls[2].kind, 5);
    EXPECT_EQ(fx->controlCount, 3u);
    EXPECT_EQ(fx->controls[0].value, 0x80000040u);
    EXPECT_EQ(fx->controls[2].kind, 6);
    EXPECT_STREQ(plain->text8, "PLAIN");
    EXPECT_EQ(plain->controls, nullptr);
    EXPECT_EQ(plain->controlCount, 0u);
    EXPECT_EQ(plain->word, 5u);
    bDeleteGlobalResource(&texture);
}

TEST_F(StringTables, TheNameCarriesADotAndTheLanguageCode)
{
    EXPECT_EQ(bkFixStringTableCRC(Crc("strings")), Crc("strings.us"));
    // The language must change before Load: the package still holds only "strings.us", so the
    // request for the German name finds nothing. The error message shows the name as requested,
    // without a suffix.
    bkSetLanguage(BLANGUAGE_GERMAN);
    EXPECT_EQ(bkFixStringTableCRC(Crc("strings")), Crc("strings.d"));
    EXPECT_EQ(Load(BuildStab("A \"a\"\n")), nullptr);
    EXPECT_TRUE(LastErrorHas("bLoadResource: Could not load 'strings' from 'memory'"));
}

TEST_F(StringTables, ATableWithNoEntriesIsRefused)
{
    // The string-table builder refuses to write one: the header alone.
    EXPECT_EQ(Load(std::vector<uint8_t>(60, 0)), nullptr);
    EXPECT_TRUE(LastErrorHas("bLoadResource: Could not load 'strings'"));
    // A lookup in a null table gives null, so the result of a failed load can be passed on.
    EXPECT_EQ(bkFindStringByCRC(nullptr, 1, 0), nullptr);
}

TEST_F(StringTables, LoadingTwiceGivesTwoTablesAndDeletingFreesBoth)
{
    std::vector<uint8_t> file = BuildStab("A \"a\"\nB \"b\"\n");
    _TBStringTable* first = Load(file);
    ASSERT_NE(first, nullptr);
    // Taken after the first load, so deleting the second table must bring the heap back to exactly
    // this figure.
    uint32_t before = bHeap.usedBytes;
    auto* second = reinterpret_cast<_TBStringTable*>(
        bLoadResource(package, "strings", BRESOURCETYPE_STRINGTABLE, BRESOURCEGROUP_DEFAULT));
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(Text(bkFindString(second, "B", 0)), u"b");
    bDeleteResource(&second->info);
    EXPECT_EQ(bHeap.usedBytes, before);
    // The first table must still answer after the second is gone, which shows that the two share
    // no memory.
    EXPECT_EQ(Text(bkFindString(first, "B", 0)), u"b");
}

}   // namespace
