// The settings list: the argument format, the table of keys and defaults,
// lists read through a cursor, and settings too long for their fields.
#include <cstring>
#include <string>

#include "feCore/fSystemVars.h"
#include "feCoreTestEnv.h"

namespace {

using EnvVars = feCoreTestEnv;

// Builds settings lists from argument strings and checks what the lookups give back. Settings
// parses the arguments into records of a name and a value; FindVar returns a record, FindVarVal
// its text, and feEnvVarInt and feEnvVarString read the list in feEnvVars, falling back to the
// default they are given. Tests that build more than one list delete feEnvVars before the next,
// because that pointer holds the current one. One argument can carry several settings, split by
// the byte 0x95 held here.
const std::string kSep(1, char(0x95));

// One setting's constants beside the names and default the system documents.
#define FSYSVAR_ROW(symbol, longKey, shortKey, value)                                                             \
    {FSYSVAR_##symbol##_STR, FSYSVAR_##symbol##_SHORTSTR, FSYSVAR_##symbol##_VAL, longKey, shortKey, value}

TEST_F(EnvVars, EveryNumberTakesItsDefaultWithoutASetting)
{
    const struct {
        const char* longKey;   // the constants
        const char* shortKey;
        int defaultValue;
        const char* documentedLong;   // what they must say
        const char* documentedShort;
        int documentedValue;
    } table[] = {
        FSYSVAR_ROW(XRES, "xres", "x", 512),
        FSYSVAR_ROW(YRES, "yres", "y", 448),
        FSYSVAR_ROW(BPP, "bpp", "b", 32),
        FSYSVAR_ROW(ZDEPTH, "zdepth", "z", 32),
        FSYSVAR_ROW(DISPFLAGS, "dispflags", "df", 0),
        FSYSVAR_ROW(PSPCLIPPING, "pspclipping", "pspclip", 0),
        FSYSVAR_ROW(HEAPSIZE, "heapsize", "hs", 20480),
        FSYSVAR_ROW(INITFLAGS, "initflags", "if", 516),
        FSYSVAR_ROW(TARGET_FPS, "fps", "f", 60),
        FSYSVAR_ROW(MANAGELIGHTS, "managelights", "ml", 1),
        FSYSVAR_ROW(PALMODE, "palmode", "pal", 0),
        FSYSVAR_ROW(DEBUGSWAPSTICKS, "debugswapsticks", "dcss", 0),
        FSYSVAR_ROW(DEBUGINVERTXAXIS, "debuginvertxaxis", "dcix", 0),
        FSYSVAR_ROW(DEBUGINVERTYAXIS, "debuginvertyaxis", "dciy", 0),
        FSYSVAR_ROW(POOLING, "pooling", "pool", 1),
        FSYSVAR_ROW(VERBOSELEVEL, "verboselevel", "vl", 4),
        FSYSVAR_ROW(VERTS2D, "verts2d", "v2d", 200),
        FSYSVAR_ROW(VERTS3D, "verts3d", "v3d", 200),
        FSYSVAR_ROW(RESOURCELINKS, "resourcelinks", "rl", 800),
        FSYSVAR_ROW(RENDERCALLBACKS, "rendercallbacks", "rc", 8),
        FSYSVAR_ROW(MAXPACKAGES, "maxpackages", "maxp", 64),
        FSYSVAR_ROW(MAXSTREAMS, "maxstreams", "maxs", 16),
        FSYSVAR_ROW(RESERVEDGROUPS, "reservedgroups", "rg", 4),
        FSYSVAR_ROW(PROPERTYTASKS, "propertytasks", "pt", 256),
    };
    // No list yet, then an empty one: each setting reads as its own default,
    // which is the documented one.
    for (int pass = 0; pass < 2; pass++) {
        // The first pass runs with no list at all, where the lookups still have to return the
        // default; the second has a list without records.
        if (pass == 1)
            Settings({});
        for (const auto& entry : table) {
            SCOPED_TRACE(entry.documentedLong);
            EXPECT_STREQ(entry.longKey, entry.documentedLong);
            EXPECT_STREQ(entry.shortKey, entry.documentedShort);
            EXPECT_EQ(feEnvVarInt(entry.longKey, entry.shortKey, entry.defaultValue), entry.documentedValue);
        }
    }
    const struct {
        const char* longKey;
        const char* shortKey;
        const char* defaultValue;
        const char* documented[3];
    } texts[] = {
        {FSYSSTR_LANGUAGE_STR, FSYSSTR_LANGUAGE_SHORTSTR, FSYSSTR_LANGUAGE_VAL, {"language", "lang", "us"}},
        {FSYSSTR_DEFAULTWORLD_STR, FSYSSTR_DEFAULTWORLD_SHORTSTR, FSYSSTR_DEFAULTWORLD_VAL, {"world", "w", ""}},
        {FSYSSTR_APPNAME_STR, FSYSSTR_APPNAME_SHORTSTR, FSYSSTR_APPNAME_VAL, {"appname", "app", ""}},
    };
    for (const auto& entry : texts) {
        SCOPED_TRACE(entry.documented[0]);
        EXPECT_STREQ(entry.longKey, entry.documented[0]);
        EXPECT_STREQ(entry.shortKey, entry.documented[1]);
        EXPECT_STREQ(feEnvVarString(entry.longKey, entry.shortKey, entry.defaultValue), entry.documented[2]);
    }
}
#undef FSYSVAR_ROW

TEST_F(EnvVars, NamesMatchWithoutRegardToCaseAndValuesKeepTheirs)
{
    CFEnvironmentVars& vars = Settings({"FPS=30", "Language=FIN"});
    // The lookup ignores case, but the record keeps the name as it was written, so fps finds FPS.
    EXPECT_EQ(feEnvVarInt("fps", "f", 60), 30);
    EXPECT_STREQ(vars.FindVarVal("LANGUAGE", nullptr), "FIN");
    EXPECT_STREQ(vars.FindVar("fps", nullptr)->name, "FPS");
}

TEST_F(EnvVars, TheLongKeyWinsOverTheShortKeyWhateverTheOrder)
{
    // With the short key alone, the long key finds nothing and the short one supplies 32 instead
    // of the default 64.
    Settings({"maxp=32"});
    EXPECT_EQ(feEnvVarInt("maxpackages", "maxp", 64), 32);
    delete feEnvVars;
    Settings({"maxp=32", "maxpackages=48"});
    EXPECT_EQ(feEnvVarInt("maxpackages", "maxp", 64), 48);
    delete feEnvVars;
    Settings({"maxpackages=48", "maxp=32"});
    EXPECT_EQ(feEnvVarInt("maxpackages", "maxp", 64), 48);
    // Only the first value of a name counts.
    delete feEnvVars;
    Settings({"fps=25", "fps=50"});
    EXPECT_EQ(feEnvVarInt("fps", "f", 60), 25);
}

TEST_F(EnvVars, RepeatedNamesAreListsReadInOrderThroughACursor)
{
    for (const auto& arguments : {std::vector<std::string>{"mode=CMode_A", "fps=30", "mode=CMode_B"},
                                  std::vector<std::string>{"mode=CMode_A" + kSep + "fps=30" + kSep + "mode=CMode_B"}}) {
        CFEnvironmentVars& vars = Settings(arguments);
        // The cursor is the index at which the search resumes. The records mode, fps and mode
        // stand at 0, 1 and 2, so the hits leave it at 1 and 3, and a miss leaves it where it was.
        int cursor = 0;
        EXPECT_STREQ(vars.FindVarVal("mode", &cursor), "CMode_A");
        EXPECT_EQ(cursor, 1);
        EXPECT_STREQ(vars.FindVarVal("MODE", &cursor), "CMode_B");
        EXPECT_EQ(cursor, 3);
        EXPECT_EQ(vars.FindVarVal("mode", &cursor), nullptr);
        EXPECT_EQ(cursor, 3);
        EXPECT_EQ(feEnvVarInt("fps", "f", 60), 30);
        delete feEnvVars;
        feEnvVars = nullptr;
    }
}

TEST_F(EnvVars, AQuotedValueSplitInTwoArgumentsIsJoined)
{
    CFEnvironmentVars& vars = Settings({"world=\"town", "square\"", "fps=30"});
    // Three arguments make two records, as the two halves are joined with a space into one value.
    EXPECT_EQ(vars.fCount, 2);
    EXPECT_STREQ(vars.FindVarVal("world", nullptr), "town square");
    EXPECT_EQ(feEnvVarInt("fps", "f", 60), 30);
    // Logged under the index of the first argument; the consumed one has no line.
    EXPECT_NE(log.find("0: world=\"town square\"\n"), std::string::npos);
    EXPECT_NE(log.find("2: fps=30\n"), std::string::npos);
}

TEST_F(EnvVars, QuotesGoOnlyWhenTheyEncloseTheValue)
{
    // The lone quote comes last, so there is nothing to join it with.
    CFEnvironmentVars& vars = Settings({"appname=\"Gulpo\"", "b=x\"y\"", "c=x=y", "a=\""});
    EXPECT_STREQ(vars.FindVarVal("appname", nullptr), "Gulpo");
    EXPECT_STREQ(vars.FindVarVal("a", nullptr), "\"");
    // A quote at the end without one at the start belongs to the text, so this value stays whole.
    EXPECT_STREQ(vars.FindVarVal("b", nullptr), "x\"y\"");
    EXPECT_STREQ(vars.FindVarVal("c", nullptr), "x=y");   // only the first '=' separates
}

TEST_F(EnvVars, ShortValuesLiveInTheRecordAndLongerOnesOnTheHeap)
{
    CFEnvironmentVars& vars = Settings({"a=1234567", "b=12345678"});
    // Seven characters are the most that stay in the record. An eighth moves the whole value to
    // longValue and leaves shortValue empty, so reading shortValue directly would miss it;
    // FindVarVal handles both.
    const TFEnvVar* seven = vars.FindVar("a", nullptr);
    const TFEnvVar* eight = vars.FindVar("b", nullptr);
    EXPECT_EQ(seven->longValue, nullptr);
    EXPECT_STREQ(seven->shortValue, "1234567");
    ASSERT_NE(eight->longValue, nullptr);
    EXPECT_STREQ(eight->shortValue, "");
    EXPECT_STREQ(vars.FindVarVal("a", nullptr), "1234567");
    EXPECT_STREQ(vars.FindVarVal("b", nullptr), "12345678");
}

TEST_F(EnvVars, ANameAloneIsPresentWithTheEmptyValue)
{
    CFEnvironmentVars& vars = Settings({"nodebugoutput", "widescreen="});
    EXPECT_STREQ(vars.FindVarVal("nodebugoutput", nullptr), "");
    // The default 7 is for absent settings only; a present but empty value reads as 0. FindVarVal
    // makes the same distinction with an empty string against null.
    EXPECT_EQ(feEnvVarInt("nodebugoutput", "nd", 7), 0);
    EXPECT_STREQ(vars.FindVarVal("widescreen", nullptr), "");
    EXPECT_EQ(vars.FindVarVal("soak", nullptr), nullptr);
    EXPECT_EQ(feEnvVarInt("fps", "f", 60), 60);   // an unknown name changes nothing
}

TEST_F(EnvVars, EveryFoundSettingIsLogged)
{
    Settings({"x=640" + kSep + "y=480", "", "vl=2"});
    // The number is the argument's index, not the record's: both settings of the first argument
    // log 0, and the empty argument logs nothing but still uses up 1.
    EXPECT_NE(log.find("0: x=640\n0: y=480\n2: vl=2\n"), std::string::npos);
}

TEST_F(EnvVars, TooLongNamesAndArgumentsAreCutToFit)
{
    const std::string longName(40, 'n');
    const std::string longValue(600, 'v');
    CFEnvironmentVars& vars = Settings({longName + "=1", "w=" + longValue, "fps=30"});
    // Looking up all 40 characters still finds the record, although its name was cut to 23.
    const TFEnvVar* named = vars.FindVar(longName.c_str(), nullptr);
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(std::string(named->name), longName.substr(0, 23));
    const char* value = vars.FindVarVal("w", nullptr);
    ASSERT_NE(value, nullptr);
    // The name and the equals sign use 2 of the characters kept, which leaves 509 of the 600 for
    // the value.
    EXPECT_EQ(std::strlen(value), 511u - 2u);   // the argument keeps 511 characters
    EXPECT_EQ(feEnvVarInt("fps", "f", 60), 30);
}

TEST_F(EnvVars, SetVarReplacesOnlyWhenAsked)
{
    CFEnvironmentVars& vars = Settings({});
    vars.SetVar("lang", "fin", 0);
    // With 1 as the last argument the existing record is overwritten, matched without regard to
    // case, so the count stays 1.
    vars.SetVar("LANG", "a long value", 1);
    EXPECT_EQ(vars.fCount, 1);
    EXPECT_STREQ(vars.FindVarVal("lang", nullptr), "a long value");
    vars.SetVar("lang", "d", 1);
    EXPECT_STREQ(vars.FindVarVal("lang", nullptr), "d");
    EXPECT_EQ(vars.FindVar("lang", nullptr)->longValue, nullptr);
    // With 0 a second record of the same name is added, as a repeated argument would do.
    vars.SetVar("lang", "e", 0);
    EXPECT_EQ(vars.fCount, 2);
    vars.SetVar("null", nullptr, 0);
    EXPECT_STREQ(vars.FindVarVal("null", nullptr), "");
}

TEST_F(EnvVars, TheArrayGrowsBy256AndFreeEmptiesIt)
{
    CFEnvironmentVars& vars = Settings({});
    // Taken after the list object exists, so the comparison at the end covers just what the list
    // has stored. The values have more than seven characters and so take heap memory of their own,
    // which Free has to return along with the array.
    const int before = bHeap.usedBytes;
    for (int i = 0; i < 300; i++)
        vars.SetVar(("name" + std::to_string(i)).c_str(), ("value number " + std::to_string(i)).c_str(), 0);
    EXPECT_EQ(vars.fCount, 300);
    // 300 records do not fit in 256, so a second step gives 512. The first and last names are read
    // back to show that growing kept the contents.
    EXPECT_EQ(vars.fCapacity, 512);
    EXPECT_STREQ(vars.FindVarVal("name0", nullptr), "value number 0");
    EXPECT_STREQ(vars.FindVarVal("name299", nullptr), "value number 299");
    vars.Free();
    EXPECT_EQ(vars.fCount, 0);
    EXPECT_EQ(vars.fCapacity, 0);
    EXPECT_EQ(vars.fRecords, nullptr);
    EXPECT_EQ(int(bHeap.usedBytes), before);
}

}   // namespace
