// Entity classes: the class table, shared and private instances, replication,
// release, and the class records of world files.
#include <cstring>
#include <string>
#include <vector>

#include "bKernel/bString.h"
#include "frRuntime/frRuntime.h"
#include "frTestSchema.h"

namespace {

using EntityClass = frRuntimeTest;

// The CRC is taken of the lower-cased name, so "Test Light" and "test light" give the same key.
uint32_t LightKey() { return bkStringLwrCRC("Test Light", 0); }

TEST_F(EntityClass, TheTableHoldsASharedInstanceOfEveryClassWithAFactory)
{
    // Compared as a whole, so the flags must be FENTITYCLASS_SHARED alone. The count of 1 is the
    // table's own reference, from which the other tests count.
    for (EFEntityClassId id : {FENTITYCLASSID_NULL, kLightId, kSpotId}) {
        ASSERT_NE(fGlobalEntityClasses[id], nullptr) << id;
        EXPECT_EQ(fGlobalEntityClasses[id]->fId, id);
        EXPECT_EQ(fGlobalEntityClasses[id]->fFlags, FENTITYCLASS_SHARED);
        EXPECT_EQ(fGlobalEntityClasses[id]->fRefCount, 1);
    }
    EXPECT_EQ(fGlobalEntityClasses[6], nullptr);   // no factory, no instance
    // They come from the class pool, which was trimmed to what they took.
    EXPECT_NE(PoolHolding(fGlobalEntityClasses[kLightId]), nullptr);
    auto* spot = static_cast<CECTestSpot*>(fGlobalEntityClasses[kSpotId]);
    EXPECT_EQ(spot->fBrightness, 100);
    EXPECT_EQ(spot->fCone, 30.0f);
}

TEST_F(EntityClass, SharedLookupsCountReferencesAndPrivateOnesCopy)
{
    CFEntityClass* empty = frGetEntityClass(bkStringLwrCRC("CECEntityClassNULL", 0), 0);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->fId, FENTITYCLASSID_NULL);
    EXPECT_STREQ(empty->fName, "CECEntityClassNULL");
    // Gives back only the lookup's reference; the table keeps its own.
    empty->Release();

    CFEntityClass* a = frGetEntityClass(LightKey(), 0);
    CFEntityClass* b = frGetEntityClass(LightKey(), 0);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a, fGlobalEntityClasses[kLightId]);
    // One reference of the table plus one for each of the two lookups makes 3. Both releases bring
    // it back to 1, and the instance stays.
    EXPECT_EQ(a->fRefCount, 3);
    a->Release();
    b->Release();
    EXPECT_EQ(fGlobalEntityClasses[kLightId]->fRefCount, 1);

    // With 1 as the second argument each call makes a new instance, which belongs to the caller
    // and is in no table, so both need their own Release.
    CFEntityClass* c = frGetEntityClass(LightKey(), 1);
    CFEntityClass* d = frGetEntityClass(LightKey(), 1);
    ASSERT_NE(c, nullptr);
    EXPECT_NE(c, d);
    EXPECT_NE(c, fGlobalEntityClasses[kLightId]);
    EXPECT_EQ(c->fFlags & (FENTITYCLASS_SHARED | FENTITYCLASS_KEPT), 0u);
    EXPECT_EQ(static_cast<CECTestLight*>(c)->fBrightness, 100);   // with its defaults
    c->Release();
    d->Release();
}

TEST_F(EntityClass, KeysThatAreNotThereFindNothing)
{
    constexpr unsigned kSlots = 2 * FENTITYCLASS_TABLESIZE;
    const uint32_t light = LightKey();
    // A key's home slot is the key modulo the slot count, and the table has twice as many slots as
    // there are class ids.
    const unsigned home = light % kSlots;
    EXPECT_EQ(frGetEntityClass(0, 0), nullptr);   // key 0 is an empty slot's, not the empty class's
    EXPECT_EQ(frGetEntityClass(light + kSlots, 0), nullptr);   // same home slot, other key

    // An absent key whose home slot is empty and whose next slot is taken.
    const unsigned before = (home + kSlots - 1) % kSlots;
    // Adding kSlots - 1 before the modulo steps back one slot without going below zero: home 0
    // gives the last slot. The assertion makes sure that this slot is empty, as the case needs.
    ASSERT_EQ(fGlobalEntityClassCRCs[before].key, 0u);
    // The key is before + kSlots and not before itself, because before may be 0, the mark of an
    // empty slot. Both have the same home.
    EXPECT_EQ(frGetEntityClass(before + kSlots, 0), nullptr);

    // An absent key whose home is the last slot, taken by another key: the
    // search stops there instead of reading past the table.
    const uint32_t last = kSlots - 1;
    // last + 5 * kSlots leaves the remainder last, so its home is the final slot; last + 7 *
    // kSlots shares that home but is a different key.
    PlaceKey(last + 5 * kSlots, kSpotId);
    ASSERT_EQ(fGlobalEntityClassCRCs[last].key, last + 5 * kSlots);
    EXPECT_EQ(frGetEntityClass(last + 7 * kSlots, 0), nullptr);
    // The key that does stand in the last slot must still be found, with the id that was placed
    // beside it.
    CFEntityClass* found = frGetEntityClass(last + 5 * kSlots, 0);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->fId, kSpotId);
    found->Release();
}

TEST_F(EntityClass, ReplicationSharesSharedClassesAndCopiesPrivateOnes)
{
    EXPECT_EQ(frReplicateEntityClass(nullptr), nullptr);
    CFEntityClass* shared = frGetEntityClass(LightKey(), 0);
    EXPECT_EQ(frReplicateEntityClass(shared), shared);
    // The table, the lookup and the replication each hold one reference, so two releases leave the
    // table's.
    EXPECT_EQ(shared->fRefCount, 3);
    shared->Release();
    shared->Release();

    auto* spot = static_cast<CECTestSpot*>(frGetEntityClass(bkStringLwrCRC("TEST SPOT", 0), 1));
    ASSERT_NE(spot, nullptr);
    // Both values differ from the defaults of 100 and 30, so the copy can only have them from this
    // instance and not from a fresh one.
    spot->fBrightness = 7;
    spot->fCone = 12.5f;
    auto* copy = static_cast<CECTestSpot*>(frReplicateEntityClass(spot));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, spot);
    // The copy counts its own references from 1, so the copy and its source are released
    // separately.
    EXPECT_EQ(copy->fRefCount, 1);
    EXPECT_EQ(copy->fId, kSpotId);
    EXPECT_EQ(copy->fBrightness, 7);
    EXPECT_EQ(copy->fCone, 12.5f);
    EXPECT_EQ(copy->fFlags & FENTITYCLASS_SHARED, 0u);
    copy->Release();
    spot->Release();
}

TEST_F(EntityClass, ReleaseUnregistersBeforeFreeingTheData)
{
    // A private instance starts with a count of 1, so Release can bring it to 0; the table's own
    // reference would keep a shared one alive.
    auto* light = static_cast<CECTestLight*>(frGetEntityClass(LightKey(), 1));
    std::strcpy(light->fLabel, "mine");
    light->RegisterResourceClients(nullptr, 0, 0);
    EXPECT_TRUE(light->fFlags & FENTITYCLASS_CLIENTSREGISTERED);
    // The count goes to 2 and back to 1, which must log nothing. Only the release that reaches 0
    // unregisters, frees the data and destroys, in that order.
    light->AddRef();
    light->Release();
    EXPECT_TRUE(gSchemaLog.empty());
    light->Release();
    EXPECT_EQ(gSchemaLog, (std::vector<std::string>{"unregister mine", "freedata mine", "destroyed mine"}));

    // Without registered clients nothing is unregistered.
    gSchemaLog.clear();
    light = static_cast<CECTestLight*>(frGetEntityClass(LightKey(), 1));
    light->Release();
    EXPECT_EQ(gSchemaLog, (std::vector<std::string>{"freedata lamp", "destroyed lamp"}));
}

TEST_F(EntityClass, HasClassCountsTheClassItselfAndItsAncestors)
{
    CFEntityClass* spot = fGlobalEntityClasses[kSpotId];
    // HasParentClass leaves out the class itself, while HasClass includes it and goes on up to the
    // ancestors. It does not look downwards: a light is not a spot.
    EXPECT_EQ(spot->HasParentClass(kSpotId), 0);
    EXPECT_EQ(spot->HasClass(kSpotId), 1);
    EXPECT_EQ(spot->HasClass(kLightId), 1);
    EXPECT_EQ(fGlobalEntityClasses[kLightId]->HasClass(kSpotId), 0);
    EXPECT_EQ(fGlobalEntityClasses[0]->HasClass(FENTITYCLASSID_NULL), 1);
}

TEST_F(EntityClass, APartialFreeKeepsTheKeptClasses)
{
    fGlobalEntityClasses[kLightId]->fFlags |= FENTITYCLASS_KEPT;
    // With 0 the call spares the entries flagged FENTITYCLASS_KEPT and sets the others to null.
    frFreeGlobalEntityClassTable(0);
    EXPECT_NE(fGlobalEntityClasses[kLightId], nullptr);
    EXPECT_EQ(fGlobalEntityClasses[kSpotId], nullptr);
    EXPECT_EQ(fGlobalEntityClasses[0], nullptr);
    // A lookup makes a missing shared instance again, outside the pool.
    CFEntityClass* spot = frGetEntityClass(bkStringLwrCRC("Test Spot", 0), 0);
    ASSERT_NE(spot, nullptr);
    EXPECT_EQ(spot->fFlags, FENTITYCLASS_SHARED);
    spot->Release();
}

TEST_F(EntityClass, AClassStillHeldAtShutdownKeepsItsPoolMemory)
{
    // The count is now 2, the table's reference and this one. Shutdown drops the table's, which
    // leaves 1.
    CFEntityClass* held = frGetEntityClass(LightKey(), 0);
    frShutdownRuntime();
    // The light lives on in the pool, which was not freed under it.
    EXPECT_EQ(held->fRefCount, 1);
    ASSERT_NE(PoolHolding(held), nullptr);
    held->Release();
    // The last release empties the pool but does not free it: PoolHolding still finds it by the
    // address.
    EXPECT_EQ(PoolHolding(held)->liveCount, 0);
    // The next start frees the emptied pool (the fixture checks the heap).
    frInitRuntimeEx(FENTITYCLASS_TABLESIZE);
}

TEST_F(EntityClass, WithoutTheRuntimeNothingIsFound)
{
    frShutdownRuntime();
    EXPECT_EQ(frGetEntityClass(LightKey(), 0), nullptr);
    EXPECT_EQ(frGetEntityClass(LightKey(), 1), nullptr);
    // Starts the runtime again, so that the test leaves it up as it found it.
    frInitRuntimeEx(FENTITYCLASS_TABLESIZE);
}

// ------------------------------------------------------------ class records
TEST_F(EntityClass, RecordsOfEachKind)
{
    // What follows the node class in a record: the layout signature, the number of fields, then
    // the fields. Here these are 4 fields: brightness 7, range 1.25, a colour and a label.
    const std::string fields = " 0x11111111 4 7 1.25 0x00ff00ff \"red lamp\"";
    // Kind 1: a private copy with the record's data.
    Text("\"Test Light\" 1 0x0000abcd" + fields + " after");
    auto* light = static_cast<CECTestLight*>(parser.fGetNextEntityClass(1));
    ASSERT_NE(light, nullptr);
    EXPECT_NE(light, fGlobalEntityClasses[kLightId]);
    EXPECT_EQ(light->fNodeClassCRC, 0xabcdu);
    EXPECT_EQ(light->fBrightness, 7);
    EXPECT_EQ(light->fRange, 1.25f);
    EXPECT_EQ(light->fColour, 0x00ff00ffu);
    EXPECT_STREQ(light->fLabel, "red lamp");
    EXPECT_TRUE(light->fFlags & FENTITYCLASS_PARSED);
    char token[8];
    parser.fGetNextToken(token, sizeof token);
    // The next token is the word behind the record, so exactly the 4 fields were used up.
    EXPECT_STREQ(token, "after");
    light->Release();

    // Kind 2: the shared class takes the data.
    Text("\"test light\" 2 0x00000001" + fields);
    CFEntityClass* shared = parser.fGetNextEntityClass(1);
    EXPECT_EQ(shared, fGlobalEntityClasses[kLightId]);
    EXPECT_EQ(static_cast<CECTestLight*>(shared)->fBrightness, 7);
    EXPECT_EQ(shared->fNodeClassCRC, 1u);
    shared->Release();

    // Kind 0: the shared class as it is; its fields are left for the owner.
    Text("\"Test Light\" 0 0x00000002 0x11111111 3 1 2 3");
    shared = parser.fGetNextEntityClass(1);
    EXPECT_EQ(shared, fGlobalEntityClasses[kLightId]);
    EXPECT_EQ(shared->fNodeClassCRC, 2u);   // overwritten for every owner
    // The signature and the count of 3 are read, and the first of the three fields is the next
    // value.
    EXPECT_EQ(parser.fGetNextInt(), 1);
    shared->Release();

    // Parse 0 reads no field even for kind 1.
    Text("\"Test Light\" 1 0x00000000 0x11111111 2 9 9");
    light = static_cast<CECTestLight*>(parser.fGetNextEntityClass(0));
    // The default of 100, not the 7 that the kind 2 record wrote into the shared class above: a
    // private instance does not start from the shared one's present data.
    EXPECT_EQ(light->fBrightness, 100);
    EXPECT_EQ(parser.fGetNextInt(), 9);
    light->Release();

    // No class.
    Text("<noentclass> next");
    EXPECT_EQ(parser.fGetNextEntityClass(1), nullptr);
    parser.fGetNextToken(token, sizeof token);
    EXPECT_STREQ(token, "next");
    // An absent class is a regular record, so it counts no error, unlike an unknown one.
    EXPECT_EQ(parser.fErrorCount, 0);
    EXPECT_EQ(parser.fStatus, 0);
}

TEST_F(EntityClass, AnUnknownClassIsSkippedAndCounted)
{
    for (int kind : {0, 1, 2}) {
        // Three fields follow the count, and the quoted "a b" is one of them despite its space.
        Text("\"No Such Class\" " + std::to_string(kind) + " 0x00000000 0x00000000 3 \"a b\" 2 3 after");
        parser.fStatus = 0;
        parser.fErrorCount = 0;
        // Kinds 0 and 1 are read with parse 1, kind 2 with parse 0. The fields are skipped in each
        // case, even where a known class would leave them for the owner.
        EXPECT_EQ(parser.fGetNextEntityClass(kind != 2), nullptr);
        EXPECT_EQ(parser.fStatus, 4);
        EXPECT_EQ(parser.fErrorCount, 1);
        char token[8];
        parser.fGetNextToken(token, sizeof token);
        EXPECT_STREQ(token, "after") << kind;
    }
}

TEST_F(EntityClass, ALayoutMismatchRestoresTheDefaultsAndParsesAllTheSame)
{
    auto* shared = static_cast<CECTestLight*>(fGlobalEntityClasses[kLightId]);
    // The light's records above carry the signature 0x11111111, so 0x99999999 does not match its
    // layout.
    Text("\"Test Light\" 2 0x00000000 0x99999999 4 3 0 0x00000000 x");
    CFEntityClass* parsed = parser.fGetNextEntityClass(1);
    EXPECT_EQ(parsed, shared);
    EXPECT_EQ(parser.fErrorCount, 1);
    // A mismatch only counts an error; the status stays 0, where an unknown class sets 4.
    EXPECT_EQ(parser.fStatus, 0);
    EXPECT_EQ(shared->fBrightness, 3);
    EXPECT_EQ(shared->fRange, 0.0f);
    EXPECT_STREQ(shared->fLabel, "x");
    parsed->Release();
}

TEST_F(EntityClass, BinaryRecordsReadAsTextOnes)
{
    // "Test Spot", kind 1, node class 0x10, signature, 5 fields: 2, 0.5, 0x7, "s", 45.0.
    Binary({0x07, 'T', 'e', 's', 't', ' ', 'S', 'p', 'o', 't', 0x00, 0x00, 0x01, 0x05, 0x10, 0x00, 0x00, 0x00,
            0x05, 0x22, 0x22, 0x22, 0x22, 0x00, 0x05, 0x00, 0x02, 0x06, 0x00, 0x00, 0x00, 0x3F, 0x05, 0x07,
            0x00, 0x00, 0x00, 0x07, 's', 0x00, 0x06, 0x00, 0x00, 0x34, 0x42});
    auto* spot = static_cast<CECTestSpot*>(parser.fGetNextEntityClass(1));
    ASSERT_NE(spot, nullptr);
    EXPECT_EQ(parser.fErrorCount, 0);
    EXPECT_EQ(spot->fNodeClassCRC, 0x10u);
    EXPECT_EQ(spot->fBrightness, 2);
    EXPECT_EQ(spot->fRange, 0.5f);
    EXPECT_EQ(spot->fColour, 7u);
    EXPECT_STREQ(spot->fLabel, "s");
    // The spot's own field comes fifth, after the four it shares with the light.
    EXPECT_EQ(spot->fCone, 45.0f);
    // With the cursor at the end, the record took up every byte and read none beyond.
    EXPECT_EQ(parser.fCursor, parser.fEnd);
    spot->Release();
}

}   // namespace
