// The schema generator's checks: a broken table of each kind is refused,
// naming its row; the key slots and the report of listed values.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bKernel/bString.h"
#include "schemagen/schema.h"

namespace {

// A table that holds together: two classes and a condition and an action.
const std::string kGood = R"(classes 9
id 0 NULL
id 1 Lamp
id 2 Spot
class NULL id 0 display "CECEntityClassNULL" external
class Lamp id 1 display "Lamp" blend plain
    signature 0x11111111
    bools     fBools 0x80000000
    bool      fOn 1
    float     fRange 2.5 lerp
class Spot id 2 display "Spot" blend fused
    base      Lamp
    ancestors 1
    signature 0x22222222
    float     fCone 30
condition IsLit signature 0x59724EB8 listed 1 home test
    13 node fLamp
action Light signature 0x12345678 listed 1 home test
    node fLamp
    s32  fLevel
)";

// The errors of the table, or none.
std::vector<std::string> Errors(const std::string& text, SgSchema* schema = nullptr)
{
    // A caller that wants to look at the result passes its own schema; otherwise a local one is
    // filled and dropped.
    SgSchema local;
    SgSchema& s = schema ? *schema : local;
    std::vector<std::string> errors;
    // The check runs only on a table that was read whole, so a reading error is not followed by
    // errors about rows that are missing because of it. The name given here is what messages show
    // before the row, as in "table.txt:5".
    if (sgReadText(text, "table.txt", &s, &errors))
        sgCheck(&s, &errors);
    return errors;
}

// The good table with one line replaced, or lines added at its end.
std::string Edited(const std::string& from, const std::string& to)
{
    // Works on a copy of the good table and replaces the first match only, so the text to find
    // must have the table's exact spacing. With nothing to find, the new rows go after the last
    // row, which belongs to the action Light: an indented row added there would be one of its
    // arguments.
    std::string text = kGood;
    if (from.empty())
        return text + to;
    const size_t at = text.find(from);
    // A text that is not found fails here, and the replace below then throws std::out_of_range, so
    // a test cannot go on with an unedited table and pass by mistake.
    EXPECT_NE(at, std::string::npos) << from;
    return text.replace(at, from.size(), to);
}

// The entity classes' sources (the outputs after the header) one after another.
std::string ClassSources(const SgSchema& schema)
{
    const std::vector<SgOutput> out = sgEmitClasses(schema, {});
    std::string code;
    for (size_t i = 1; i < out.size(); i++)
        code += out[i].text;
    return code;
}

// The ground for the tests below: an error after an edit can be put down to the edit only while
// the unedited table gives none.
TEST(SchemaGenerator, AGoodTablePasses) { EXPECT_EQ(Errors(kGood), std::vector<std::string>{}); }

// One broken table and what its refusal must say; the label is printed when the case fails.
struct Broken {
    const char* what;
    std::string table;
    const char* error;   // a part of the one error, with its row
};

TEST(SchemaGenerator, ABrokenTableOfEachKindIsRefusedNamingTheRow)
{
    // Each case makes one edit to the good table. Keys ignore case, so "LAMP" collides with "Lamp"
    // and the action "light" with "Light". The added "id 2 Other" is the fifth row, hence
    // "table.txt:5". Lamp's only bool is on and holds bit 31, so its word must be 0x80000000;
    // 0xC0000000 also sets bit 30, which no bool owns. Spot's base is Lamp with id 1, so its chain
    // of ancestors is 1 and not 2.
    const Broken cases[] = {
        {"an id listed twice", Edited("id 2 Spot", "id 2 Spot\nid 2 Other"), "table.txt:5: id 2 is listed twice"},
        {"a class at an id listed as another",
         Edited("class Spot id 2", "class Spot id 1"), "class Spot: id 1 is listed as Lamp"},
        {"two classes with one key", Edited("display \"Spot\"", "display \"LAMP\""), "class Spot: key 0x"},
        {"ancestors other than the bases", Edited("    ancestors 1\n", "    ancestors 2\n"),
         "class Spot: ancestors 2 are not the chain of bases 1"},
        {"a condition's signature not the CRC of its codes",
         Edited("condition IsLit signature 0x59724EB8", "condition IsLit signature 0x59724EB9"),
         "condition IsLit: signature 0x59724EB9 is not the CRC of its codes, 0x59724EB8"},
        {"two identifiers with one key", Edited("", "action light signature 0 listed 2 home test\n"),
         "action light: key 0x"},
        {"a bools word that is not its bools' bits", Edited("fBools 0x80000000", "fBools 0xC0000000"),
         "class Lamp: fBools: default 0xC0000000 is not its bools' bits 0x80000000"},
        {"one signature for two layouts", Edited("", "action Dim signature 0x12345678 listed 2 home test\n    float fLevel\n"),
         "signature 0x12345678 is shared by rows of another layout"},
        {"a field hiding the base's", Edited("    float     fCone 30", "    float     fName 30"),
         "class Spot: field fName would hide a member of CFEntityClass"},
        {"an unknown base", Edited("    base      Lamp", "    base      Lantern"), "class Spot: base Lantern has no class row"},
        {"a deploy without its resource", Edited("    s32  fLevel", "    deploy fMesh"),
         "action Light: deploy fMesh follows no resource of that name"},
        {"a repeating class with a base", Edited("", "id 3 Copy\nclass Copy id 3 display \"Copy\" blend plain\n"
                                                     "    base Lamp\n    ancestors 1\n    repeats Spot\n"),
         "class Copy: a class that repeats another's fields has no base"},
        {"repeating an unknown class", Edited("", "id 3 Copy\nclass Copy id 3 display \"Copy\" blend plain\n"
                                                  "    repeats Lantern\n"),
         "class Copy: repeats Lantern, which has no class row"},
        {"an unknown group", Edited("    float     fCone 30", "    group     Missing"), "class Spot: no group Missing"},
        {"a group named twice", Edited("", "group Pair\n    float fA\ngroup Pair\n    float fB\n"),
         "group Pair: a second group of that name"},
        {"an unregistered float", Edited("    float     fCone 30", "    float     fCone 30 unregistered"),
         "class Spot: fCone: only a resource is unregistered"},
        {"an action argument with a code", Edited("    node fLamp\n    s32", "    13 node fLamp\n    s32"),
         "action Light: fLamp: an action's arguments take no type codes"},
        {"a blended class-wide member", Edited("    float     fCone 30", "    static    float m_radius 5 lerp"),
         "class Spot: m_radius: a class-wide member is a number or a registered resource"},
        {"a class-wide bool", Edited("    float     fCone 30", "    static    bool m_on 1"),
         "class Spot: m_on: a class-wide member is a number or a registered resource"},
        {"a class-wide member named as a field", Edited("    float     fCone 30", "    static    float fRange 5"),
         "class Spot: field fRange is declared twice"},
        {"an actor client without its arguments",
         Edited("    float     fCone 30", "    resource  fActor 0 client CFActorResource type 1 private"),
         "class Spot: fActor: args are a private CFActorResource's queue length and flags"},
        {"a shared actor client",
         Edited("    float     fCone 30", "    resource  fActor 0 client CFActorResource type 1 shared args 0 0x20"),
         "class Spot: fActor: args are a private CFActorResource's queue length and flags"},
        {"arguments of a plain client", Edited("    float     fCone 30", "    resource  fTex 0 type 0 args 0 1"),
         "class Spot: fTex: args are a private CFActorResource's queue length and flags"},
    };
    for (const Broken& c : cases) {
        const std::vector<std::string> errors = Errors(c.table);
        ASSERT_FALSE(errors.empty()) << c.what;
        bool named = false;
        // One edit may upset more than one check, so the expected text may stand in any of the
        // errors; only the first is printed on failure.
        for (const std::string& error : errors)
            named |= error.find(c.error) != std::string::npos;
        EXPECT_TRUE(named) << c.what << ": " << errors[0];
    }
}

// In the first table Dim takes an s32, a node and an s32, and Light a node and an s32. Without
// Dim's leading s32 the two layouts are the same, so they may share a signature.
TEST(SchemaGenerator, AnotherLayoutUnderOneSignatureIsKeptWhereTheRowsSaySo)
{
    // Leading 32-bit ints of actions do not count; "as-given" keeps a shared signature.
    EXPECT_TRUE(Errors(Edited("", "action Dim signature 0x12345678 listed 2 home test\n    s32 fFirst\n    node fLamp\n"
                                  "    s32 fLevel\n"))
                    .empty());
    // Here the layouts really differ, a node and an s32 against one float. The same Dim row
    // without the mark is refused in the test above; with "as-given" on both rows the shared
    // signature stands.
    EXPECT_TRUE(Errors(Edited("action Light signature 0x12345678", "action Light signature 0x12345678 as-given") +
                       "action Dim signature 0x12345678 as-given listed 2 home test\n    float fLevel\n")
                    .empty());
}

TEST(SchemaGenerator, ARootClassRepeatsAnotherClasssFieldsWithTheDefaultsThatClassGives)
{
    // Spot changes its base's bool and float; Copy holds Lamp's fields and
    // Spot's, with Spot's defaults, then its own, and derives from nothing.
    SgSchema schema;
    ASSERT_EQ(Errors(Edited("    float     fCone 30\n", "    float     fCone 30\n    default   fOn 0\n"
                                                        "    default   fRange 4\n") +
                         "id 3 Copy\nclass Copy id 3 display \"Copy\" blend plain\n"
                         "    repeats   Spot\n    signature 0x33333333\n    u8        fOwn 7\n",
                     &schema),
              std::vector<std::string>{});
    // Copy is the last class row of the table, so it is the last class of the schema.
    const SgClass& copy = schema.classes.back();
    EXPECT_EQ(copy.parent, nullptr);
    std::vector<std::string> names, defaults;
    // A field without a default is listed as an empty text, so both lists keep one item for each
    // field and can be compared by position.
    for (const SgField& f : copy.fields) {
        names.push_back(f.name);
        defaults.push_back(f.defaults.empty() ? "" : f.defaults[0]);
    }
    // Lamp's three fields come first, then Spot's fCone, then the class's own fOwn: the base's
    // fields stand before those of the class derived from it.
    EXPECT_EQ(names, (std::vector<std::string>{"fBools", "fOn", "fRange", "fCone", "fOwn"}));
    // Spot's changes win over Lamp's values: fOn is 0 instead of 1 and fRange 4 instead of 2.5.
    // The word follows its bool, so fBools falls from 0x80000000 to 0x00000000 although no row
    // sets it.
    EXPECT_EQ(defaults, (std::vector<std::string>{"0x00000000", "0", "4", "30", "7"}));
    // The first bool of a word takes the top bit, and the repeated bool still names the word it
    // lives in.
    EXPECT_EQ(copy.fields[1].bit, 31);
    EXPECT_EQ(copy.fields[1].word, "fBools");
    // The two layouts differ by the own byte, so one signature for both is refused.
    EXPECT_EQ(Errors(kGood + "id 3 Copy\nclass Copy id 3 display \"Copy\" blend plain\n"
                     "    repeats   Spot\n    signature 0x22222222\n    u8        fOwn 7\n")
                  .size(),
              2u);
}

TEST(SchemaGenerator, AGroupsFieldsStandWhereEachClassInsertsThem)
{
    SgSchema schema;
    // Spot inserts the group above the rows that define it, so a group may be used before its
    // definition. In the group's word fTurnBack takes bit 31 and is 0, and fLoop takes bit 30 and
    // is 1, which gives the default 0x40000000.
    const std::string table = Edited("    float     fCone 30", "    float     fCone 30\n    group     Patrol") +
                              "group Patrol\n"
                              "    node  fSpline\n"
                              "    bools fPatrolBools 0x40000000\n"
                              "    bool  fTurnBack 0\n"
                              "    bool  fLoop 1\n"
                              "    float fPause lerp\n"
                              "id 3 Crawler\n"
                              "class Crawler id 3 display \"Crawler\" blend fused\n"
                              "    signature 0x33333333\n"
                              "    group     Patrol\n"
                              "    u8        fLegs 6\n";
    ASSERT_EQ(Errors(table, &schema), std::vector<std::string>{});
    // Lists the fields of the named class in their order, with "@" and the bit after each bool; an
    // unknown class gives an empty list.
    auto names = [&](const std::string& name) {
        std::vector<std::string> fields;
        for (const SgClass& c : schema.classes)
            if (c.name == name)
                for (const SgField& f : c.fields)
                    fields.push_back(f.name + (f.kind == SgKind::Bool ? "@" + std::to_string(f.bit) : ""));
        return fields;
    };
    // Spot has its own field before the group and Crawler has its own after it, yet the bools keep
    // bits 31 and 30 in both, because the group brings its own word along.
    EXPECT_EQ(names("Spot"), (std::vector<std::string>{"fCone", "fSpline", "fPatrolBools", "fTurnBack@31", "fLoop@30",
                                                       "fPause"}));
    EXPECT_EQ(names("Crawler"), (std::vector<std::string>{"fSpline", "fPatrolBools", "fTurnBack@31", "fLoop@30",
                                                          "fPause", "fLegs"}));
    // Inserted twice, its fields are declared twice.
    const std::vector<std::string> errors = Errors(table + "    group     Patrol\n");
    // The table ends inside Crawler, so the added row inserts the group there a second time. The
    // first error names fSpline, the group's first field.
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors[0].find("class Crawler: field fSpline is declared twice"), std::string::npos) << errors[0];
}

TEST(SchemaGenerator, AnUnregisteredReferenceIsReadAndCopiedButGetsNoClient)
{
    SgSchema schema;
    // The good table has no resource of its own, so fSplash is the only one here and whatever the
    // sources say about resource clients would come from it.
    ASSERT_EQ(Errors(Edited("    float     fCone 30",
                            "    float     fCone 30\n    resource  fSplash 0x12656A27 type 5 unregistered"),
                     &schema),
              std::vector<std::string>{});
    const std::string code = ClassSources(schema);
    // Being unregistered takes nothing from the field's handling as data: it is still parsed,
    // given its default CRC and copied from another object.
    EXPECT_NE(code.find("fParseResource(parser, fSplash);"), std::string::npos);
    EXPECT_NE(code.find("fSplash = {0x12656A27, nullptr, 4};"), std::string::npos);
    EXPECT_NE(code.find("fSplash = from->fSplash;"), std::string::npos);
    // With no registered resource in the table, neither the registering function nor a resource
    // form may appear in the sources at all.
    EXPECT_EQ(code.find("RegisterResourceClients"), std::string::npos);
    EXPECT_EQ(code.find("TFResourceForm"), std::string::npos);
}

// The text of the generated function, from its head to its closing brace.
std::string FunctionText(const std::string& code, const std::string& head)
{
    // The end is the first closing brace at the start of a line; braces of inner blocks are
    // indented and do not match. The brace itself is left out of the result.
    const size_t at = code.find(head);
    // A missing function has to fail here: the empty text returned for it would satisfy each check
    // that something is absent from the function.
    EXPECT_NE(at, std::string::npos) << head;
    return at == std::string::npos ? "" : code.substr(at, code.find("\n}\n", at) - at);
}

TEST(SchemaGenerator, ClassWideMembersAreSetByEveryInitAndTheirClientRegistersWhereItStands)
{
    SgSchema schema;
    // The class-wide rows stand between fGlow and fHalo on purpose, so that the place of m_flash
    // among the ordinary resources can be seen in the order of the calls further down.
    ASSERT_EQ(Errors(Edited("    float     fRange 2.5 lerp",
                            "    float     fRange 2.5 lerp\n"
                            "    resource  fGlow 0x11 type 0 shared\n"
                            "    static    float m_radius 55\n"
                            "    static    resource m_flash 0xC3BF1F0F type 0 shared\n"
                            "    static    s32 m_sections 9\n"
                            "    resource  fHalo 0x22 type 0 shared"),
                     &schema),
              std::vector<std::string>{});
    // The first output is the header with the declarations; the definitions are looked for in the
    // sources after it.
    const std::string header = sgEmitClasses(schema, {})[0].text;
    const std::string code = ClassSources(schema);
    EXPECT_NE(header.find("static float m_radius;"), std::string::npos);
    EXPECT_NE(header.find("static TFClassResource m_flash;"), std::string::npos);
    EXPECT_NE(header.find("TFClassResourceHold m_flashHold = {};"), std::string::npos);
    // The definition starts at zero and the table's 55 is not in it: the value comes from
    // InitEntityClass, checked below.
    EXPECT_NE(code.find("float CECLamp::m_radius = 0;"), std::string::npos);
    EXPECT_NE(code.find("TFClassResource CECLamp::m_flash = {};"), std::string::npos);

    const std::string init = FunctionText(code, "void CECLamp::InitEntityClass()");
    EXPECT_NE(init.find("m_radius = 55.0f;"), std::string::npos);
    EXPECT_NE(init.find("m_sections = 9;"), std::string::npos);
    EXPECT_NE(init.find("fInitClassResource(m_flash, 0xC3BF1F0F, 4);"), std::string::npos);
    // These functions work on one object's fields, while the members belong to the class, so
    // reading, copying or blending an object must leave them alone. FunctionText also fails the
    // test if one of the functions is not there.
    for (const char* untouched : {"int CECLamp::Parse", "void CECLamp::CopyEntityClass", "void CECLamp::BlendValues"})
        for (const char* member : {"m_radius", "m_flash", "m_sections"})
            EXPECT_EQ(FunctionText(code, untouched).find(member), std::string::npos) << untouched << " " << member;

    // Registered after the field before it and released in the same order.
    const std::string registering = FunctionText(code, "void CECLamp::RegisterResourceClients");
    const size_t glow = registering.find("fRegisterResource(fGlow");
    const size_t flash = registering.find("fRegisterClassResource(m_flash, m_flashHold, fFormResourceType0Shared1");
    const size_t halo = registering.find("fRegisterResource(fHalo");
    // A text that is not found has the position npos, the largest value there is. With halo known
    // to be found and the other two below it, all three calls are present.
    EXPECT_TRUE(glow < flash && flash < halo && halo != std::string::npos) << registering;
    const std::string releasing = FunctionText(code, "void CECLamp::UnregisterResourceClients");
    EXPECT_LT(releasing.find("fUnregisterResource(fGlow)"), releasing.find("fUnregisterClassResource(m_flash, m_flashHold)"));
    EXPECT_LT(releasing.find("fUnregisterClassResource"), releasing.find("fUnregisterResource(fHalo)"));
}

TEST(SchemaGenerator, AnActorClientIsMadeWithTheArgumentsItsRowGives)
{
    SgSchema schema;
    ASSERT_EQ(Errors(Edited("    float     fCone 30",
                            "    resource  fActor 0 client CFActorResource type 1 private args 0 0x28040020"),
                     &schema),
              std::vector<std::string>{});
    const std::string code = ClassSources(schema);
    // The form's name spells out the type, the private mark and both arguments, and its maker
    // passes the same 0 and 0x28040020 on to fMakeActorResource. The maker gets a CRC and a type,
    // so the arguments have to be fixed in the form itself.
    EXPECT_NE(code.find("constexpr TFResourceForm fFormActorResourceType1Private1Args0_0x28040020 = "
                        "{EFResourceClientType(1), 1, false, [](unsigned int crc, EFResourceClientType) "
                        "{ return fMakeActorResource(crc, 0, 0x28040020); }};"),
              std::string::npos);
    // The field must be registered with that very form, found by its full name.
    EXPECT_NE(code.find("fRegisterResource(fActor, fFormActorResourceType1Private1Args0_0x28040020, world"),
              std::string::npos);
}

// A display name whose key has the home slot given, of the slots given.
std::string NameAtSlot(unsigned slot, unsigned slots, int skip = 0)
{
    // Tries Key0, Key1 and so on until the remainder of a key is the wanted slot. The skip is
    // counted down only on a match, so 1 gives the second such name, a different text with the
    // same home. The slot must be below the number of slots, as no remainder would match
    // otherwise.
    for (int i = 0;; i++) {
        const std::string name = "Key" + std::to_string(i);
        if (bkStringLwrCRC(name.c_str(), 0) % slots == slot && skip-- == 0)
            return name;
    }
}

TEST(SchemaGenerator, EachClassIsDefinedInOneSourceWithTheResourceFormsItUses)
{
    SgSchema schema;
    // Only Spot gets a resource, so its form must turn up in one source and not in the others.
    ASSERT_EQ(Errors(Edited("    float     fCone 30", "    float     fCone 30\n    resource  fSplash 0x12 type 5 shared"),
                     &schema),
              std::vector<std::string>{});
    SgOptions options;
    // Three sources and the header make four outputs, which the ASSERT below secures before they
    // are indexed.
    options.classShards = 3;
    const std::vector<SgOutput> out = sgEmitClasses(schema, options);
    ASSERT_EQ(out.size(), 4u);
    const char* names[] = {"fEntityClasses.h", "fEntityClasses1.cpp", "fEntityClasses2.cpp", "fEntityClasses3.cpp"};
    for (size_t i = 0; i < out.size(); i++)
        EXPECT_EQ(out[i].name, names[i]);
    // Lamp, then Spot, which alone has a resource; the last source has no class.
    const struct {
        const char* text;
        // Whether the text is expected in the first, second and third source.
        bool in[3];
    } cases[] = {
        {"int CECLamp::Parse", {true, false, false}},
        {"int CECSpot::Parse", {false, true, false}},
        {"constexpr TFResourceForm", {false, true, false}},
        {"#include \"fEntityClasses.h\"", {true, true, true}},
    };
    for (const auto& c : cases)
        for (int source = 0; source < 3; source++)
            EXPECT_EQ(out[size_t(source) + 1].text.find(c.text) != std::string::npos, c.in[source])
                << c.text << " in source " << source + 1;
}

TEST(SchemaGenerator, AKeyRunToTheClassTablesLastSlotIsRefused)
{
    // Eighteen slots: a key at home in the last one, and a run that would reach it.
    std::string table = Edited("display \"Spot\"", "display \"" + NameAtSlot(17, 18) + "\"");
    // The table's "classes 9" gives two slots to a class, numbered 0 to 17. Slot 17 has to stay
    // free, so a key whose home it is cannot be placed even when nothing else is in the way.
    std::vector<std::string> errors = Errors(table);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("class Spot: key"), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("runs to the last slot"), std::string::npos) << errors[0];

    // Now both keys are at home in slot 16. Lamp has the lower id and takes it, which is allowed;
    // Spot would move on to slot 17 and is refused.
    table = Edited("display \"Lamp\"", "display \"" + NameAtSlot(16, 18) + "\"");
    // The 14 is the length of the text display "Spot" with its quotes. The second name must differ
    // from the first, since two equal names would be refused for having one key and not for the
    // slot.
    table.replace(table.find("display \"Spot\""), 14, "display \"" + NameAtSlot(16, 18, 1) + "\"");
    errors = Errors(table);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("class Spot: key"), std::string::npos) << errors[0];
}

TEST(SchemaGenerator, ARegistryHoldsAt511RowsTheMost)
{
    std::string table = kGood;
    // Numbers 2 to 512 add 511 actions to the table's Light, 512 rows in all and so one too many.
    // They can share signature 0, as none has arguments and their layouts are the same. Only the
    // row past the limit is named.
    for (int i = 2; i <= 512; i++)
        table += "action Act" + std::to_string(i) + " signature 0 listed " + std::to_string(i) + " home test\n";
    const std::vector<std::string> errors = Errors(table);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("action Act512: the registry holds 511 rows at the most"), std::string::npos) << errors[0];
}

// The class table's clearing of the first setting below a base, by class and then by base: the setting of the
// nearest class below the base that adds one (a bool is the first setting of its word, which takes no token), none
// below a base under which nothing is added.
TEST(SchemaGenerator, TheFirstSettingBelowABaseIsClearedInTheClassThatHoldsIt)
{
    SgSchema schema;
    // The classes form one chain, Lamp, Spot, Rail, Glow, and Rail adds no field. For a Glow
    // cleared below Spot the nearest class is Rail, which has nothing to clear, so it is Glow's
    // fPulse that goes. A Rail cleared below Spot has no branch at all and is left as it is.
    const std::string table = kGood +
                              "id 3 Rail\n"
                              "class Rail id 3 display \"Rail\" blend fused\n"
                              "    base      Spot\n"
                              "    ancestors 2 1\n"
                              "    signature 0x33333333\n"
                              "id 4 Glow\n"
                              "class Glow id 4 display \"Glow\" blend fused\n"
                              "    base      Rail\n"
                              "    ancestors 3 2 1\n"
                              "    signature 0x44444444\n"
                              "    bools     fGlowBools 0x80000000\n"
                              "    bool      fPulse 1\n"
                              "    u8        fRate 3\n";
    ASSERT_EQ(Errors(table, &schema), std::vector<std::string>{});
    const std::string code = sgEmitClassTable(schema, {}).text;
    // The comparison runs from this function to the end of the output, so the function must come
    // last there and match to the letter, comments and spacing included. A change to the emitter's
    // wording or to what follows the function shows up here.
    const size_t from = code.find("void fClearFirstSettingBelow(CFEntityClass* entityClass, EFEntityClassId base)");
    ASSERT_NE(from, std::string::npos) << code;
    EXPECT_EQ(code.substr(from), R"(void fClearFirstSettingBelow(CFEntityClass* entityClass, EFEntityClassId base)
{
    if (!entityClass)
        return;
    switch (int(entityClass->fId)) {
    case 2:   // Spot
        if (base == EFEntityClassId(1)) {   // Lamp
            auto* own = static_cast<CECSpot*>(entityClass);
            own->fCone = 0.0f;
            return;
        }
        return;
    case 3:   // Rail
        if (base == EFEntityClassId(1)) {   // Lamp
            auto* own = static_cast<CECSpot*>(entityClass);
            own->fCone = 0.0f;
            return;
        }
        return;
    case 4:   // Glow
        if (base == EFEntityClassId(3)) {   // Rail
            auto* own = static_cast<CECGlow*>(entityClass);
            own->fGlowBools &= ~(1u << 31);   // fPulse
            return;
        }
        if (base == EFEntityClassId(2)) {   // Spot
            auto* own = static_cast<CECGlow*>(entityClass);
            own->fGlowBools &= ~(1u << 31);   // fPulse
            return;
        }
        if (base == EFEntityClassId(1)) {   // Lamp
            auto* own = static_cast<CECSpot*>(entityClass);
            own->fCone = 0.0f;
            return;
        }
        return;
    default:
        return;
    }
}
)");
}

TEST(SchemaGenerator, KeysGoToTheirHomeSlotsInIdOrder)
{
    SgSchema schema;
    // A single class has no rival for its slot, so its key must land exactly at home.
    ASSERT_TRUE(Errors("classes 366\nid 219 Camera\nclass Camera id 219 display \"Camera\" blend plain\n"
                       "    signature 0\n",
                       &schema)
                    .empty());
    const std::vector<std::pair<uint32_t, int>> slots = sgKeySlots(schema);
    // Two slots for each of the 366 classes, as in the small table with its 18.
    ASSERT_EQ(slots.size(), 732u);
    // The home is the key's remainder: 0x89335B6E is 2301844334, which leaves 62 when divided by
    // 732. A slot holds the key and the class's id.
    EXPECT_EQ(slots[62], (std::pair<uint32_t, int>{0x89335b6e, 219}));   // "Camera"'s home
}

TEST(SchemaGenerator, TheReportListsListedValuesThatTheNamesDoNotGive)
{
    SgSchema schema;
    // Lamp is given a key that its name does not produce and must be reported. Dim is given the
    // very CRC of its name, written in decimal, and must not be.
    ASSERT_TRUE(Errors(Edited("class Lamp id 1 display \"Lamp\" blend plain",
                              "class Lamp id 1 display \"Lamp\" blend plain\n    given key 0x12345678") +
                           "action Dim signature 0 listed 2 home test given key " +
                           std::to_string(bkStringLwrCRC("Dim", 0)) + "\n",
                       &schema)
                    .empty());
    // The report is made from a table that passed the checks, so a given key that differs from its
    // name's CRC is a note and not an error.
    const std::string report = sgReport(schema);
    char lamp[16];
    std::snprintf(lamp, sizeof lamp, "0x%08X", bkStringLwrCRC("Lamp", 0));
    EXPECT_NE(report.find(std::string("class Lamp: key listed as 0x12345678, the CRC of \"Lamp\" is ") + lamp),
              std::string::npos)
        << report;
    EXPECT_EQ(report.find("action Dim: key"), std::string::npos);   // listed as computed
    // Listed 1 and 2, but their keys sort them the other way: the one that moved is named.
    const bool lightFirst = bkStringLwrCRC("Light", 0) < bkStringLwrCRC("Dim", 0);
    EXPECT_EQ(report.find("action Light: listed"), std::string::npos);
    EXPECT_EQ(report.find("action Dim: listed at row 2, at row 1") != std::string::npos, !lightFirst) << report;
}

}   // namespace
