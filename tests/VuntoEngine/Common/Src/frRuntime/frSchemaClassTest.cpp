// The generated entity-class pattern, on the test schema's classes: the
// initialised and bare instances, records read in both forms, copies,
// blends in both forms, fix-up, resource registration and release.
#include <cstring>

#include "bKernel/bString.h"
#include "frRuntime/frRuntime.h"
#include "frSchemaTestSupport.h"

namespace {

using SchemaClasses = frSchemaTest;

// A target left at its default holds the hash of the text "0", which is not zero, so testing the
// crc against 0 does not tell that it is unset.
constexpr uint32_t kZeroNameCrc = 0xD4326D90;   // bkStringLwrCRC("0")

// Every field of the plain classes, compared.
void ExpectSameFields(const CECTestPlain& a, const CECTestPlain& b)
{
    EXPECT_EQ(a.fReal, b.fReal);
    EXPECT_EQ(a.fByte, b.fByte);
    EXPECT_EQ(a.fSignedByte, b.fSignedByte);
    EXPECT_EQ(a.fShort, b.fShort);
    EXPECT_EQ(a.fSignedShort, b.fSignedShort);
    EXPECT_EQ(a.fWord, b.fWord);
    EXPECT_EQ(a.fSignedWord, b.fSignedWord);
    EXPECT_EQ(a.fBools, b.fBools);
    EXPECT_EQ(a.fSound, b.fSound);
    EXPECT_EQ(a.fMask, b.fMask);
    EXPECT_EQ(a.fLayers, b.fLayers);
    EXPECT_EQ(0, std::memcmp(a.fTint, b.fTint, sizeof a.fTint));
    // All four components are compared bit by bit, w included; unlike a float comparison, this
    // tells -0.0 from 0.0.
    EXPECT_EQ(0, std::memcmp(a.fOffset, b.fOffset, sizeof a.fOffset));
    EXPECT_EQ(a.fTarget.crc, b.fTarget.crc);
    EXPECT_EQ(a.fTarget.node, b.fTarget.node);
    // The three resource references have the same type, so pointers to members let one loop
    // compare them. The client pointers must match too, so instances with private clients would
    // differ here.
    for (auto field : {&CECTestPlain::fTexture, &CECTestPlain::fActor, &CECTestPlain::fStrings}) {
        EXPECT_EQ((a.*field).crc, (b.*field).crc);
        EXPECT_EQ((a.*field).client, (b.*field).client);
        EXPECT_EQ((a.*field).deploy, (b.*field).deploy);
    }
    // Only the text up to the terminator counts; what lies behind it in the array may differ.
    EXPECT_STREQ(a.fLabel, b.fLabel);
    // The pointers are compared, not the entries. Two instances that each own a list would fail,
    // so this helper suits instances whose lists are null.
    EXPECT_EQ(a.fActions, b.fActions);
    EXPECT_EQ(0, std::memcmp(a.fWeights, b.fWeights, sizeof a.fWeights));
    // Only the hashes of the path are compared, not its resolved nodes.
    for (int i = 0; i < 2; i++)
        EXPECT_EQ(a.fPath[i].crc, b.fPath[i].crc);
}

void ExpectSameFields(const CECTestPlainChild& a, const CECTestPlainChild& b)
{
    // The casts select the overload for the base. Without them the call would choose this same
    // function again and never end.
    ExpectSameFields(static_cast<const CECTestPlain&>(a), static_cast<const CECTestPlain&>(b));
    EXPECT_EQ(a.fSpeed, b.fSpeed);
    EXPECT_EQ(a.fFollow.crc, b.fFollow.crc);
    EXPECT_STREQ(a.fTitle, b.fTitle);
}

void ExpectSameFields(const CECTestFused& a, const CECTestFused& b)
{
    // The fused class has its own set of fields, so it gets its own overload and does not go
    // through the one for the plain class.
    EXPECT_EQ(a.fReal, b.fReal);
    EXPECT_EQ(a.fByte, b.fByte);
    EXPECT_EQ(a.fSignedShort, b.fSignedShort);
    EXPECT_EQ(a.fSignedByte, b.fSignedByte);
    EXPECT_EQ(a.fWord, b.fWord);
    EXPECT_EQ(a.fKeptWord, b.fKeptWord);
    EXPECT_EQ(0, std::memcmp(a.fTint, b.fTint, sizeof a.fTint));
    EXPECT_EQ(0, std::memcmp(a.fOffset, b.fOffset, sizeof a.fOffset));
}

TEST_F(SchemaClasses, AFactoryMakesASharedInstanceWithItsDefaults)
{
    // The instance comes with one reference, which the caller gives back with Release.
    auto* plain = static_cast<CECTestPlain*>(EntityClassFactory_TestPlain());
    EXPECT_EQ(plain->fFlags, FENTITYCLASS_SHARED);
    EXPECT_EQ(plain->fRefCount, 1);
    EXPECT_EQ(plain->fId, FENTITYCLASSID_TESTPLAIN);
    EXPECT_STREQ(plain->fName, "Test Plain");
    // The key hashes the display name lower-cased, while the node class hash on the next line uses
    // bkStringCRC on the name as written. The two functions are not interchangeable.
    EXPECT_EQ(plain->fKey, bkStringLwrCRC("Test Plain", 0));
    EXPECT_EQ(plain->fNodeClassCRC, bkStringCRC("CTestPlain", 0));
    EXPECT_EQ(plain->fLayoutSignature, 0x7E570001u);
    EXPECT_EQ(plain->fReal, 1.5f);
    EXPECT_EQ(plain->fByte, 200);
    EXPECT_EQ(plain->fSignedWord, -70000);
    EXPECT_EQ(plain->fBools, 0xA0000000u);   // on, off, on from bit 31 down
    EXPECT_EQ(plain->fSound, bkStringLwrCRC("thump", 0));
    // The bits are stored in reverse: bit 0 in the editor is bit 31 in the field.
    EXPECT_EQ(plain->fLayers, 0x80000000u);   // the editor's bit 0
    EXPECT_EQ(plain->fTint[0], 255);
    EXPECT_EQ(plain->fTint[3], 32);
    EXPECT_EQ(plain->fOffset[2], 3.0f);
    EXPECT_EQ(plain->fOffset[3], 1.0f);
    EXPECT_EQ(plain->fTarget.crc, kZeroNameCrc);
    EXPECT_EQ(plain->fTexture.crc, 0x12345678u);
    EXPECT_EQ(plain->fTexture.deploy, 4);
    EXPECT_EQ(plain->fStrings.deploy, 2);
    EXPECT_STREQ(plain->fLabel, "CS_001_001");
    EXPECT_EQ(plain->fActions, nullptr);
    EXPECT_EQ(plain->fWeights[1], 0.5f);

    // Another of its kind, initialised as well.
    auto* again = static_cast<CECTestPlain*>(static_cast<CIECTestPlain*>(plain)->ReplicateInitialisedEntityClass());
    // An initialised instance is marked shared like the factory's own; ReplicateEntityClass, used
    // for bare ones, leaves the flags at zero.
    EXPECT_EQ(again->fFlags, FENTITYCLASS_SHARED);
    ExpectSameFields(*again, *plain);
    again->Release();
    plain->Release();

    // A derived class changes its base's defaults: a float and a bool's bit.
    auto* child = static_cast<CECTestPlainChild*>(EntityClassFactory_TestPlainChild());
    EXPECT_EQ(child->fReal, 2.5f);
    // The base has bits 31 and 29 set, 0xA0000000. The child also turns on the middle bool, bit
    // 30, which gives 0xE0000000.
    EXPECT_EQ(child->fBools, 0xE0000000u);
    EXPECT_EQ(child->fSpeed, 4.0f);
    EXPECT_EQ(child->fNodeClassCRC, 0x60BEB1F0u);   // given as a CRC
    // Defaults that the child does not change come from the base.
    EXPECT_STREQ(child->fLabel, "CS_001_001");
    child->Release();
}

TEST_F(SchemaClasses, ABareInstanceStartsZeroWithAVectorsWAtOne)
{
    // The instance in the global table serves only as a prototype: a new object of its class is
    // made, and none of its values are carried over.
    auto* plain = static_cast<CECTestPlain*>(fGlobalEntityClasses[FENTITYCLASSID_TESTPLAIN]->ReplicateEntityClass());
    EXPECT_EQ(plain->fFlags, 0u);
    EXPECT_EQ(plain->fRefCount, 1);
    EXPECT_EQ(plain->fId, FENTITYCLASSID_TESTPLAIN);
    EXPECT_EQ(plain->fReal, 0.0f);
    EXPECT_EQ(plain->fBools, 0u);
    EXPECT_EQ(plain->fTexture.crc, 0u);
    EXPECT_EQ(plain->fLabel[0], 0);
    const float zeroOne[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    // The vector's w is the one exception to the zeros, as a record does not supply it.
    EXPECT_EQ(0, std::memcmp(plain->fOffset, zeroOne, sizeof zeroOne));
    plain->Release();
}

TEST_F(SchemaClasses, DefaultsWrittenAsARecordParseIntoABareInstanceEqualToTheInitialisedOne)
{
    for (WsForm form : {WsForm::Text, WsForm::Binary}) {
        // The type of the first argument decides both the type of the bare instance and which
        // ExpectSameFields is called, so the casts at the calls below matter.
        auto check = [&](auto* initialised, const char* display) {
            // With no overrides given, the record holds the class's defaults, field by field.
            ScriptStream stream(ClassFields(display), form);
            auto* bare = static_cast<decltype(initialised)>(initialised->ReplicateEntityClass());
            EXPECT_EQ(bare->Parse(&stream.parser), 0);
            // Leftover tokens would show that the class reads fewer fields than the schema writes,
            // even when the fields it did read are right.
            EXPECT_TRUE(AtEnd(stream.parser)) << display;
            ExpectSameFields(*bare, *initialised);
            bare->Release();
        };
        check(static_cast<CECTestPlain*>(fGlobalEntityClasses[FENTITYCLASSID_TESTPLAIN]), "Test Plain");
        check(static_cast<CECTestPlainChild*>(fGlobalEntityClasses[FENTITYCLASSID_TESTPLAINCHILD]),
              "Test Plain Child");
        // The empty class adds no fields, so comparing it as its base covers all of it.
        check(static_cast<CECTestPlainChild*>(fGlobalEntityClasses[FENTITYCLASSID_TESTEMPTY]), "Test Empty");
        check(static_cast<CECTestFused*>(fGlobalEntityClasses[FENTITYCLASSID_TESTFUSED]), "Test Fused");
    }
}

TEST_F(SchemaClasses, AClassWithoutFieldsReadsItsBasesTokensAndAnswersForItsAncestors)
{
    // Equal sizes, signatures and token counts together show that the class adds no data of its
    // own, so a record of the base fits it as it is.
    EXPECT_EQ(sizeof(CECTestEmpty), sizeof(CECTestPlainChild));
    EXPECT_EQ(fGlobalEntityClasses[FENTITYCLASSID_TESTEMPTY]->fLayoutSignature,
              fGlobalEntityClasses[FENTITYCLASSID_TESTPLAINCHILD]->fLayoutSignature);
    EXPECT_EQ(ClassFields("Test Empty").size(), ClassFields("Test Plain Child").size());
    CFEntityClass* empty = fGlobalEntityClasses[FENTITYCLASSID_TESTEMPTY];
    EXPECT_TRUE(empty->HasParentClass(FENTITYCLASSID_TESTPLAINCHILD));
    EXPECT_TRUE(empty->HasParentClass(FENTITYCLASSID_TESTPLAIN));
    // HasParentClass looks only above the class, while HasClass also accepts the class itself.
    EXPECT_FALSE(empty->HasParentClass(FENTITYCLASSID_TESTEMPTY));
    EXPECT_TRUE(empty->HasClass(FENTITYCLASSID_TESTEMPTY));
    EXPECT_FALSE(empty->HasParentClass(FENTITYCLASSID_TESTFUSED));
    CFEntityClass* root = fGlobalEntityClasses[FENTITYCLASSID_TESTPLAIN];
    // A class at the root has no ancestors: neither itself, nor a class derived from it, nor the
    // null id may match.
    for (EFEntityClassId id : {FENTITYCLASSID_TESTPLAIN, FENTITYCLASSID_TESTPLAINCHILD, FENTITYCLASSID_NULL})
        EXPECT_FALSE(root->HasParentClass(id));
}

TEST_F(SchemaClasses, ValuesKeepTheirFieldsWidthsAndBitsAndStringsTheirCapacity)
{
    // Forty characters are more than the label can hold; 31 of them are kept, followed by the
    // terminator.
    const std::string longText(40, 'x');
    auto* plain = Parsed<CECTestPlain>("Test Plain", {{"fByte", 300},
                                                      {"fSignedByte", 200},
                                                      {"fOn", 2},
                                                      {"fOff", 3},
                                                      {"fAlsoOn", 1},
                                                      {"fLayers", 0x00000001u},
                                                      {"fTarget", "Door01"},
                                                      {"fLabel", longText}});
    EXPECT_EQ(plain->fByte, 44);          // 300's low 8 bits
    // 200 - 256 = -56.
    EXPECT_EQ(plain->fSignedByte, -56);   // 200 as a signed byte
    // Only the lowest bit of each number counts. 2 is binary 10, 3 is 11 and 1 is 1, which puts 0,
    // 1 and 1 into bits 31, 30 and 29.
    EXPECT_EQ(plain->fBools, 0x60000000u);   // 2 is off, 3 on; the word cleared first
    EXPECT_EQ(plain->fLayers, 0x80000000u);
    EXPECT_EQ(plain->fTarget.crc, bkStringLwrCRC("Door01", 0));
    // Parsing stores the name's hash alone; finding the node is left to PostLoadFixup.
    EXPECT_EQ(plain->fTarget.node, nullptr);
    EXPECT_EQ(plain->fOffset[3], 1.0f);
    EXPECT_EQ(std::string(plain->fLabel), longText.substr(0, 31));
    plain->Release();
}

// "Log" records of the hand-written schema, which note their fix-up and freeing.
WsAction LogRecord(const char* tag)
{
    WsAction log;
    log.key = kLogKey();
    log.parameters = {wsString(tag), wsInt(1)};
    return log;
}

TEST_F(SchemaClasses, CopiesOwnTheirActionListsAndKeepTheirW)
{
    auto* source = Parsed<CECTestPlain>("Test Plain", {{"fActions", std::vector<WsAction>{LogRecord("a"), LogRecord("b")}}});
    ASSERT_NE(source->fActions, nullptr);
    // With the shared flag gone, replication has to make a separate instance; the assertion below
    // stops the test if the source itself comes back.
    source->fFlags = 0;   // a private instance
    // A w that differs from the usual 1 shows whether the copy takes it over.
    source->fOffset[3] = 5.0f;
    auto* copy = static_cast<CECTestPlain*>(frReplicateEntityClass(source));
    ASSERT_NE(copy, source);
    ASSERT_NE(copy->fActions, nullptr);
    EXPECT_NE(copy->fActions, source->fActions);
    // The second entry is checked as well, since a copy of the head alone would still link into
    // the source's list.
    EXPECT_NE(copy->fActions->fNext, source->fActions->fNext);
    EXPECT_EQ(copy->fOffset[3], 1.0f);   // not copied: the bare copy's own
    EXPECT_STREQ(copy->fLabel, "CS_001_001");

    // The source is released before the copy's list is run, so entries shared between them would
    // already be freed.
    source->Release();
    gSchemaLog.clear();
    frExecCompleteActionList(copy->fActions);
    EXPECT_EQ(gSchemaLog, (std::vector<std::string>{"a", "b"}));
    copy->Release();
}

TEST_F(SchemaClasses, ARecordReplacesAnActionListItHeld)
{
    // The instance already holds a list when the second record is read, which is where the old
    // entries could leak.
    auto* plain = Parsed<CECTestPlain>("Test Plain", {{"fActions", std::vector<WsAction>{LogRecord("old")}}});
    ScriptStream again(ClassFields("Test Plain", {{"fActions", std::vector<WsAction>{LogRecord("new")}}}),
                       WsForm::Binary);
    gSchemaLog.clear();
    plain->Parse(&again.parser);
    // The second Parse frees the list it replaces, once, and leaves the new one alone.
    EXPECT_EQ(gSchemaLog, (std::vector<std::string>{"free old"}));
    // Going back to the defaults frees a held list too, so InitEntityClass must only be called on
    // an instance whose fActions is null or a list it owns.
    plain->InitEntityClass();   // back to no list
    EXPECT_EQ(plain->fActions, nullptr);
    EXPECT_EQ(gSchemaLog, (std::vector<std::string>{"free old", "free new"}));
    plain->Release();
}

struct BlendCase {
    float a, b, t, plain, fused;
};

TEST_F(SchemaClasses, BlendsTruncateIntegersAndTakeTheirFormsRounding)
{
    // Each class gets a target and two sources. Blending writes into the target, whose own
    // defaults show later which fields a blend leaves untouched.
    auto* plain = static_cast<CECTestPlain*>(EntityClassFactory_TestPlain());
    auto* plainA = static_cast<CECTestPlain*>(EntityClassFactory_TestPlain());
    auto* plainB = static_cast<CECTestPlain*>(EntityClassFactory_TestPlain());
    auto* fused = static_cast<CECTestFused*>(EntityClassFactory_TestFused());
    auto* fusedA = static_cast<CECTestFused*>(EntityClassFactory_TestFused());
    auto* fusedB = static_cast<CECTestFused*>(EntityClassFactory_TestFused());

    // Bytes and shorts, the same in both forms.
    struct IntegerCase {
        int a, b;
        float t;
        int blended;
    };
    // 0 and 255 at one half give 127.5, cut to 127. 226 blended with itself gives 225, because the
    // weighted sum falls just short of 226 in float and truncation drops the rest. At t = 0 and 1
    // the sources come back exactly.
    for (const IntegerCase& c : {IntegerCase{0, 255, 0.5f, 127}, IntegerCase{226, 226, 0.2937903106212616f, 225},
                                 IntegerCase{255, 0, 1.0f, 0}, IntegerCase{255, 0, 0.0f, 255}}) {
        plainA->fByte = fusedA->fByte = uint8_t(c.a);
        plainB->fByte = fusedB->fByte = uint8_t(c.b);
        plain->BlendValues(plainA, plainB, c.t);
        fused->BlendValues(fusedA, fusedB, c.t);
        EXPECT_EQ(plain->fByte, c.blended) << c.a << " " << c.b << " " << c.t;
        EXPECT_EQ(fused->fByte, c.blended) << c.a << " " << c.b << " " << c.t;
    }
    plainA->fSignedShort = fusedA->fSignedShort = -10;
    plainB->fSignedShort = fusedB->fSignedShort = 10;
    plainA->fSignedByte = fusedA->fSignedByte = -1;
    plainB->fSignedByte = fusedB->fSignedByte = 0;
    plain->BlendValues(plainA, plainB, 0.25f);
    fused->BlendValues(fusedA, fusedB, 0.25f);
    // -10 x 0.75 + 10 x 0.25 = -7.5 + 2.5 = -5.
    EXPECT_EQ(plain->fSignedShort, -5);
    EXPECT_EQ(fused->fSignedShort, -5);
    plain->BlendValues(plainA, plainB, 0.5f);
    fused->BlendValues(fusedA, fusedB, 0.5f);
    EXPECT_EQ(plain->fSignedByte, 0);   // -0.5 truncated toward zero
    EXPECT_EQ(fused->fSignedByte, 0);

    // Floats: 0.9 x 0.1 + 0.1 x 0.1 is 0.099999994 with both products
    // rounded, 0.1 with the sum rounded once; t = 0 and 1 give a and b.
    plainA->fReal = plainB->fReal = fusedA->fReal = fusedB->fReal = 0.1f;
    plain->BlendValues(plainA, plainB, 0.1f);
    fused->BlendValues(fusedA, fusedB, 0.1f);
    // The comparisons are exact on purpose: the two forms differ only in the last bits, which a
    // tolerance would hide.
    EXPECT_EQ(plain->fReal, 0.099999994f);
    EXPECT_EQ(fused->fReal, 0.1f);
    plainA->fOffset[0] = fusedA->fOffset[0] = 0.1f;
    plainB->fOffset[0] = fusedB->fOffset[0] = 0.1f;
    // Both sources have w = 1, so a w that was blended would come out near 1 and not 7.
    plain->fOffset[3] = fused->fOffset[3] = 7.0f;
    plain->BlendValues(plainA, plainB, 0.1f);
    fused->BlendValues(fusedA, fusedB, 0.1f);
    EXPECT_EQ(plain->fOffset[0], 0.099999994f);
    EXPECT_EQ(fused->fOffset[0], 0.1f);
    EXPECT_EQ(plain->fOffset[3], 7.0f);   // w kept
    EXPECT_EQ(fused->fOffset[3], 7.0f);
    // At t = 0 the sum is 3 x 1 + -8 x 0 = 3, and at t = 1 it is -8, so neither end drifts.
    plainA->fReal = 3.0f;
    plainB->fReal = -8.0f;
    plain->BlendValues(plainA, plainB, 0.0f);
    EXPECT_EQ(plain->fReal, 3.0f);
    plain->BlendValues(plainA, plainB, 1.0f);
    EXPECT_EQ(plain->fReal, -8.0f);

    // A hex value blends as an unsigned number, colours byte by byte.
    fusedA->fWord = 0xF0000000;
    fusedB->fWord = 0;
    fusedA->fTint[1] = 255;
    fusedB->fTint[1] = 0;
    fused->BlendValues(fusedA, fusedB, 0.5f);
    EXPECT_EQ(fused->fWord, 0x78000000u);
    EXPECT_EQ(fused->fTint[1], 127);

    // Kept kinds stay as they were.
    plainB->fShort = 999;
    plainB->fBools = 0;
    plainB->fSound = 1;
    std::strcpy(plainB->fLabel, "other");
    fusedB->fKeptWord = 1234;
    plain->BlendValues(plainA, plainB, 0.5f);
    fused->BlendValues(fusedA, fusedB, 0.5f);
    EXPECT_EQ(plain->fShort, 1000);
    EXPECT_EQ(plain->fBools, 0xA0000000u);
    EXPECT_EQ(plain->fSound, bkStringLwrCRC("thump", 0));
    EXPECT_STREQ(plain->fLabel, "CS_001_001");
    EXPECT_EQ(plain->fTexture.crc, 0x12345678u);
    EXPECT_EQ(fused->fKeptWord, 9u);

    for (CFEntityClass* c : std::initializer_list<CFEntityClass*>{plain, plainA, plainB, fused, fusedA, fusedB})
        c->Release();
}

TEST_F(SchemaClasses, FixUpResolvesOnPassZeroOnlyWithOrWithoutAWorld)
{
    auto* child = Parsed<CECTestPlainChild>("Test Plain Child",
                                            {{"fActions", std::vector<WsAction>{LogRecord("listed")}}});
    // The pointer is only compared, never followed, so the child's own address will do.
    CFWorldNode* const stale = reinterpret_cast<CFWorldNode*>(child);   // any non-null pointer
    // One reference of each sort is spoiled: one from the base, one of the child's own and an
    // element of an array.
    auto spoil = [&] { child->fTarget.node = child->fFollow.node = child->fPath[1].node = stale; };

    spoil();
    gSchemaLog.clear();
    // A pass other than zero must leave both the references and the action list alone.
    child->PostLoadFixup(world, 1);
    EXPECT_EQ(child->fTarget.node, stale);
    EXPECT_EQ(child->fFollow.node, stale);
    EXPECT_TRUE(gSchemaLog.empty());

    // The world (with no nodes yet) finds none; without one, null. The list is fixed up either way.
    for (CFMode_World* w : {world, static_cast<CFMode_World*>(nullptr)}) {
        // The first round leaves nulls behind, so the references are spoiled again; otherwise the
        // second round would pass without doing anything.
        spoil();
        gSchemaLog.clear();
        child->PostLoadFixup(w, 0);
        // The child's fix-up has to run its base's as well, or this field would stay stale.
        EXPECT_EQ(child->fTarget.node, nullptr);   // the base's
        EXPECT_EQ(child->fFollow.node, nullptr);   // its own
        EXPECT_EQ(child->fPath[1].node, nullptr);
        EXPECT_EQ(gSchemaLog, (std::vector<std::string>{"fixup listed"}));
    }
    child->Release();
}

TEST_F(SchemaClasses, SharedReferencesShareOneClientAndPrivateOnesHaveTheirOwn)
{
    auto* a = static_cast<CECTestPlain*>(EntityClassFactory_TestPlain());
    auto* b = static_cast<CECTestPlain*>(EntityClassFactory_TestPlain());
    // The instances now differ in a field that is no resource, yet their textures still share a
    // client: sharing goes by the reference, not by the whole instance.
    b->fSound = 0;
    a->RegisterResourceClients(world, 1, 2);
    b->RegisterResourceClients(world, 1, 2);
    EXPECT_TRUE(a->fFlags & FENTITYCLASS_CLIENTSREGISTERED);
    ASSERT_NE(a->fTexture.client, nullptr);
    EXPECT_EQ(a->fTexture.client, b->fTexture.client);   // shared plain texture
    // The client counts one reference for each instance registered with it.
    EXPECT_EQ(a->fTexture.client->fRefCount, 2);
    EXPECT_EQ(a->fTexture.client->fType, FRESOURCECLIENT_TEXTURE);
    EXPECT_EQ(a->fStrings.client, b->fStrings.client);   // shared string table
    EXPECT_EQ(a->fStrings.client->fType, FRESOURCECLIENT_STRINGTABLE);
    ASSERT_NE(a->fActor.client, nullptr);
    // The actor has the same name in both instances, but a private reference gets a new client
    // each time, with a count of 1.
    EXPECT_NE(a->fActor.client, b->fActor.client);   // private actors
    EXPECT_EQ(a->fActor.client->fRefCount, 1);

    // A reference without a name gets no client.
    auto* c = static_cast<CECTestPlain*>(EntityClassFactory_TestPlain());
    c->fTexture.crc = 0;
    c->RegisterResourceClients(world, 1, 2);
    EXPECT_EQ(c->fTexture.client, nullptr);
    // The missing texture does not stop the rest: the third instance still joins the shared string
    // table.
    EXPECT_EQ(c->fStrings.client, a->fStrings.client);

    // The pointer is saved because unregistering clears a's field. b still holds the client, and c
    // never had one, so the count drops from 2 to 1.
    CFResourceClient* texture = a->fTexture.client;
    a->UnregisterResourceClients();
    EXPECT_FALSE(a->fFlags & FENTITYCLASS_CLIENTSREGISTERED);
    EXPECT_EQ(a->fTexture.client, nullptr);
    EXPECT_EQ(a->fActor.client, nullptr);
    EXPECT_EQ(texture->fRefCount, 1);
    // b and c are still registered here; Release gives up their clients itself, as the next test
    // shows.
    for (CFEntityClass* instance : {static_cast<CFEntityClass*>(a), static_cast<CFEntityClass*>(b),
                                    static_cast<CFEntityClass*>(c)})
        instance->Release();
}

TEST_F(SchemaClasses, ReleaseUnregistersThenFreesTheDataThenDeletes)
{
    auto* instance = Parsed<CECTestPlain>("Test Plain", {{"fActions", std::vector<WsAction>{LogRecord("owned")}}});
    instance->RegisterResourceClients(world, 1, 2);
    CFResourceClient* texture = instance->fTexture.client;
    // The test takes a reference of its own, making two, so that the client outlives the instance
    // and its count can still be read.
    texture->AddRef();
    gSchemaLog.clear();
    instance->Release();
    EXPECT_EQ(texture->fRefCount, 1);   // released by the unregistering
    // The instance frees the list it owns, and does so once.
    EXPECT_EQ(gSchemaLog, (std::vector<std::string>{"free owned"}));
    // This gives back the reference taken above.
    texture->Release();
}

TEST_F(SchemaClasses, ACopyHoldingItsSourcesClientsIsReportedWhenTheSourceLetsThemGo)
{
    auto* source = static_cast<CECTestPlain*>(EntityClassFactory_TestPlain());
    // The shared flag is removed so that replication makes a real copy.
    source->fFlags = 0;
    source->RegisterResourceClients(world, 1, 2);
    auto* copy = static_cast<CECTestPlain*>(frReplicateEntityClass(source));
    // Copying takes over the client pointers without raising their counts, and leaves out the
    // registered flag. That missing flag is what keeps the copy's Release from giving up
    // references it never took.
    EXPECT_EQ(copy->fTexture.client, source->fTexture.client);   // shared without a reference
    EXPECT_FALSE(copy->fFlags & FENTITYCLASS_CLIENTSREGISTERED);
    copy->Release();   // releases none of them
    EXPECT_EQ(source->fTexture.client->fRefCount, 1);
    EXPECT_EQ(log.find("still holds"), std::string::npos);

    // This copy is still alive when its source unregisters, which is the case that gets reported.
    copy = static_cast<CECTestPlain*>(frReplicateEntityClass(source));
    // The source held the only counted reference to the texture, so the copy must not rely on its
    // client pointers after this.
    source->UnregisterResourceClients();
    EXPECT_NE(log.find("a copy of 'Test Plain' still holds the resource clients"), std::string::npos) << log;
    copy->Release();

    // A copy that registers clients of its own is no longer noted.
    log.clear();
    source->RegisterResourceClients(world, 1, 2);
    copy = static_cast<CECTestPlain*>(frReplicateEntityClass(source));
    // The copy now has references of its own in place of the borrowed pointers, so the source can
    // let go without a report.
    copy->RegisterResourceClients(world, 1, 2);
    source->UnregisterResourceClients();
    EXPECT_EQ(log.find("still holds"), std::string::npos);
    copy->Release();
    source->Release();
}

TEST_F(SchemaClasses, TheClassTableHoldsTheRowsKeysAndTheKeptClassOutsideThePool)
{
    // The lookup lower-cases the name's hash, so the spelling in capitals finds the table's own
    // instance. Each successful lookup is paired with a Release.
    CFEntityClass* plain = frGetEntityClass(bkStringLwrCRC("TEST PLAIN", 0), 0);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain, fGlobalEntityClasses[FENTITYCLASSID_TESTPLAIN]);
    plain->Release();
    // A second key makes an instance of its class, which reports its class's id, kept at the key's own id.
    CFEntityClass* second = frGetEntityClass(0x0BADC0DE, 0);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second, fGlobalEntityClasses[FENTITYCLASSID_TESTPLAINSECONDKEY]);
    EXPECT_NE(second, fGlobalEntityClasses[FENTITYCLASSID_TESTPLAIN]);
    // The id tells the class, not the slot: looking up the table by second->fId leads to the first
    // instance, not to this one.
    EXPECT_EQ(second->fId, FENTITYCLASSID_TESTPLAIN);
    second->Release();
    // A listed id without a class row has no factory and no key.
    EXPECT_EQ(fGlobalEntityClassFactories[FENTITYCLASSID_TESTUNLISTED], nullptr);
    // The table can hold null entries, so code that walks it must check each one.
    EXPECT_EQ(fGlobalEntityClasses[FENTITYCLASSID_TESTUNLISTED], nullptr);
    // The kept class is made by the table's start, in the general heap.
    CFEntityClass* kept = fGlobalEntityClasses[FENTITYCLASSID_TESTKEPT];
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->fFlags, FENTITYCLASS_SHARED | FENTITYCLASS_KEPT);
    // PoolHolding gives null for an address in no pool. The ordinary class on the next line is the
    // counter-check that it does find pooled instances.
    EXPECT_EQ(PoolHolding(kept), nullptr);
    EXPECT_NE(PoolHolding(fGlobalEntityClasses[FENTITYCLASSID_TESTFUSED]), nullptr);
}

}   // namespace
