/*
 * Supplies small entity classes, parameter blocks and handlers that note calls in gSchemaLog, and
 * the base fixture that puts them in the engine's tables for one test. SetUp starts the heap,
 * saves the tables, adds the test factories, keys and rows, notes the heap use and then starts the
 * runtime. TearDown goes back in the opposite order and checks that the heap use has returned to
 * the noted figure. The log, the flags and the saved tables are globals, so one fixture at a time
 * can use them within a process.
 */
#include "frTestSchema.h"

#include <algorithm>
#include <cstring>

#include "Platform/plOS.h"
#include "bKernel/bString.h"
#include "feCore/CFSystem.h"
#include "frRuntime/frRegistries.h"
#include "frRuntime/frRuntime.h"

std::vector<std::string> gSchemaLog;
int gSchemaTotal;
_TBActorInstance* gSchemaSeenInstance;
bool gSchemaFlags[8];

// ------------------------------------------------------------ entity classes
CECTestLight::CECTestLight()
{
    fName = "Test Light";
    fKey = bkStringLwrCRC(fName, 0);
    fId = kLightId;
    fLayoutSignature = kLightSignature;
    fNodeClassCRC = bkStringCRC("CFWorldNodeLight", 0);
}

CECTestLight::~CECTestLight() { gSchemaLog.push_back(std::string("destroyed ") + fLabel); }

// The order of the reads is the field order of the record: brightness, range, colour, label. The
// base part comes first, and a derived class reads its own fields after these, so a new field here
// shifts what the spot reads too.
int CECTestLight::Parse(CFWorldFileParser* parser)
{
    CFEntityClass::Parse(parser);
    fBrightness = parser->fGetNextInt();
    fRange = parser->fGetNextFloat();
    fColour = parser->fGetNextHex8(0);
    parser->fGetNextToken(fLabel, sizeof fLabel);
    return 1;
}

CFEntityClass* CECTestLight::ReplicateEntityClass() { return new ("File", 0, FALLOC_RUNTIME) CECTestLight; }

void CECTestLight::UnregisterResourceClients()
{
    gSchemaLog.push_back(std::string("unregister ") + fLabel);
    CFEntityClass::UnregisterResourceClients();
}

void CECTestLight::InitEntityClass()
{
    fBrightness = 100;
    fRange = 2.5f;
    fColour = 0xffffffff;
    std::strcpy(fLabel, "lamp");
}

// The cast is unchecked, so the source must be a light or a class derived from it. Only the
// light's own fields are copied; the identity set by the constructor stays.
void CECTestLight::CopyEntityClass(CFEntityClass* source)
{
    const auto* light = static_cast<CECTestLight*>(source);
    fBrightness = light->fBrightness;
    fRange = light->fRange;
    fColour = light->fColour;
    std::memcpy(fLabel, light->fLabel, sizeof fLabel);
}

void CECTestLight::FreeData() { gSchemaLog.push_back(std::string("freedata ") + fLabel); }

// The light's constructor has already run and set its own identity, which these lines replace. The
// node class CRC is not set again, so a spot keeps the light's.
CECTestSpot::CECTestSpot()
{
    fName = "Test Spot";
    fKey = bkStringLwrCRC(fName, 0);
    fId = kSpotId;
    fLayoutSignature = kSpotSignature;
}

int CECTestSpot::Parse(CFWorldFileParser* parser)
{
    const int parsed = CECTestLight::Parse(parser);
    fCone = parser->fGetNextFloat();
    return parsed;
}

CFEntityClass* CECTestSpot::ReplicateEntityClass() { return new ("File", 0, FALLOC_RUNTIME) CECTestSpot; }

// Answers for the direct parent only; the spot's own id gives 0.
int CECTestSpot::HasParentClass(EFEntityClassId id) { return id == kLightId; }

void CECTestSpot::InitEntityClass()
{
    CECTestLight::InitEntityClass();
    fCone = 30.0f;
}

void CECTestSpot::CopyEntityClass(CFEntityClass* source)
{
    CECTestLight::CopyEntityClass(source);
    fCone = static_cast<CECTestSpot*>(source)->fCone;
}

namespace {

// The initialised variants: shared, with their defaults.
template <class Class>
class CIECTest : public Class {
public:
    // The virtual call reaches the defaults of Class, which is fully built by the time this body
    // runs. ReplicateEntityClass creates the plain class instead and skips this step, so its
    // object starts with the member initialisers, for example brightness 0 rather than 100.
    CIECTest()
    {
        this->fFlags |= FENTITYCLASS_SHARED;
        this->InitEntityClass();
    }
};

}   // namespace

CFEntityClass* EntityClassFactory_TestLight() { return new ("File", 0, FALLOC_RUNTIME) CIECTest<CECTestLight>; }
CFEntityClass* EntityClassFactory_TestSpot() { return new ("File", 0, FALLOC_RUNTIME) CIECTest<CECTestSpot>; }

// ------------------------------------------------------------ parameter blocks
void CFTestLog::Parse(CFWorldFileParser* parser)
{
    CFActionListEntry::Parse(parser);
    parser->fGetNextToken(fTag, sizeof fTag);
    fAmount = parser->fGetNextInt();
}

void CFTestLog::PostLoadFixup(CFMode_World*) { gSchemaLog.push_back(std::string("fixup ") + fTag); }

void CFTestLog::FreeData() { gSchemaLog.push_back(std::string("free ") + fTag); }

// The base copies its part first; the source must be another Log block, as the cast is not
// checked.
void CFTestLog::CopyParms(CFFunctionActionParms* source)
{
    CFActionListEntry::CopyParms(source);
    const auto* log = static_cast<CFTestLog*>(source);
    std::memcpy(fTag, log->fTag, sizeof fTag);
    fAmount = log->fAmount;
}

void CFTestStrict::Parse(CFWorldFileParser* parser)
{
    CFActionListEntry::Parse(parser);
    fValue = parser->fGetNextInt();
}

void CFTestStrict::CopyParms(CFFunctionActionParms* source)
{
    CFActionListEntry::CopyParms(source);
    fValue = static_cast<CFTestStrict*>(source)->fValue;
}

void CFTestFlag::Parse(CFWorldFileParser* parser)
{
    CFFunctionActionParms::Parse(parser);
    // The mask keeps the index inside the eight entries of gSchemaFlags whatever the record holds:
    // 9 becomes 1 and -1 becomes 7.
    fIndex = parser->fGetNextInt() & 7;
}

void CFTestFlag::RegisterResourceClients(CFMode_World*, unsigned int, unsigned int)
{
    gSchemaLog.push_back("register flag " + std::to_string(fIndex));
}

void CFTestFlag::UnregisterResourceClients() { gSchemaLog.push_back("unregister flag " + std::to_string(fIndex)); }

void CFTestFlag::FreeData() { gSchemaLog.push_back("free flag " + std::to_string(fIndex)); }

void CFTestFlag::PostLoadFixup(CFMode_World*) { gSchemaLog.push_back("fixup flag " + std::to_string(fIndex)); }

namespace {

void faLog(CFFunctionActionParms* parms)
{
    auto* log = static_cast<CFTestLog*>(parms);
    gSchemaLog.push_back(log->fTag);
    gSchemaTotal += log->fAmount;
    // Keeps the actor instance as it stands during the call, so that a test can look at it after
    // the event is over.
    gSchemaSeenInstance = fAnimEventActorInstance;
}

void faStrict(CFFunctionActionParms* parms)
{
    gSchemaLog.push_back("strict " + std::to_string(static_cast<CFTestStrict*>(parms)->fValue));
}

void faOther(CFFunctionActionParms*) { gSchemaLog.push_back("other"); }

// The call is logged whether the flag is set or not, so the log also shows which conditions an
// expression evaluated and in what order.
int ffFlag(CFFunctionActionParms* parms)
{
    const int index = static_cast<CFTestFlag*>(parms)->fIndex;
    gSchemaLog.push_back("flag " + std::to_string(index));
    return gSchemaFlags[index];
}

CFActionListEntry* PbfLog() { return new ("File", 0, FALLOC_RUNTIME) CFTestLog; }
CFActionListEntry* PbfStrict() { return new ("File", 0, FALLOC_RUNTIME) CFTestStrict; }
// A bare list entry is enough here, since faOther never looks at its block.
CFActionListEntry* PbfOther() { return new ("File", 0, FALLOC_RUNTIME) CFActionListEntry; }
CFFunctionActionParms* PbfFlag() { return new ("File", 0, FALLOC_RUNTIME) CFTestFlag; }

// Adds a row and keeps the rows sorted by key.
template <class Entry>
void AddRow(TFRegistry<Entry>& registry, const Entry& row)
{
    // The count includes entry 0, which stays in place outside the sort. With a count of 3 the new
    // row lands at index 3, the count becomes 4 and entries 1 to 3 are sorted.
    registry.entries[registry.count++] = row;
    std::sort(registry.entries + 1, registry.entries + registry.count,
              [](const Entry& a, const Entry& b) { return a.key < b.key; });
}

// The schema's tables as the build has them, put back after each test.
struct SavedSchema {
    TFEntityClassFactory factories[FENTITYCLASS_TABLESIZE];
    TFEntityClassKey keys[2 * FENTITYCLASS_TABLESIZE];
    TFRegistry<TFSimpleFunctionEntry> functions;
    TFRegistry<TFSimpleActionEntry> actions;
    TFRegistry<TFCompoundFunctionEntry> compounds;
} gSaved;

}   // namespace

uint32_t kLogKey() { return bkStringLwrCRC("Log", 0); }
uint32_t kStrictKey() { return bkStringLwrCRC("Strict", 0); }
uint32_t kOtherKey() { return bkStringLwrCRC("Other", 0); }
uint32_t kFlagKey() { return bkStringLwrCRC("Flag", 0); }

// Each pool covers a half-open range, so an address equal to a pool's end is not in it. Pools
// without a base are skipped.
_TBHeapPool* PoolHolding(const void* pointer)
{
    const auto* address = static_cast<const uint8_t*>(pointer);
    for (_TBHeapPool& pool : bHeap.pools)
        if (pool.base && address >= pool.base && address < pool.end)
            return &pool;
    return nullptr;
}

// ------------------------------------------------------------ fixture
void frRuntimeTest::PlaceKey(uint32_t key, EFEntityClassId id)
{
    // The home slot is the key modulo the table size, which is twice the number of classes. A key
    // of zero marks a free slot; if slot 5 is home but taken, slot 6 is tried next.
    unsigned slot = key % (2 * FENTITYCLASS_TABLESIZE);
    while (fGlobalEntityClassCRCs[slot].key)
        slot++;
    fGlobalEntityClassCRCs[slot] = {key, id};
}

void frRuntimeTest::StartKernel()
{
    plOSReset();
    OSInit();
    ASSERT_EQ(bInitHeap(nullptr, 8 * 1024 * 1024), 1);
}

void frRuntimeTest::StopKernel() { bShutdownHeap(); }

void frRuntimeTest::SetUp()
{
    StartKernel();
    bkHeapEnablePooling(1);
    CFSystem::deltaTSeconds = 1.0f / 60.0f;
    gSchemaLog.clear();
    gSchemaTotal = 0;
    gSchemaSeenInstance = nullptr;
    std::fill(std::begin(gSchemaFlags), std::end(gSchemaFlags), false);

    // The copies must be made before the first test row goes in, or TearDown would put the test
    // rows back as if they belonged to the build.
    std::memcpy(gSaved.factories, fGlobalEntityClassFactories, sizeof gSaved.factories);
    std::memcpy(gSaved.keys, fGlobalEntityClassCRCs, sizeof gSaved.keys);
    gSaved.functions = fSimpleFunctionRegistry;
    gSaved.actions = fSimpleActionRegistry;
    gSaved.compounds = fCompoundFunctionRegistry;
    fGlobalEntityClassFactories[kLightId] = EntityClassFactory_TestLight;
    fGlobalEntityClassFactories[kSpotId] = EntityClassFactory_TestSpot;
    PlaceKey(bkStringLwrCRC("Test Light", 0), kLightId);
    PlaceKey(bkStringLwrCRC("Test Spot", 0), kSpotId);
    AddRow(fSimpleActionRegistry, {faLog, kLogKey(), PbfLog, "Log"});
    AddRow(fSimpleActionRegistry, {faStrict, kStrictKey(), PbfStrict, "Strict"});
    AddRow(fSimpleActionRegistry, {faOther, kOtherKey(), PbfOther, "Other"});
    AddRow(fSimpleFunctionRegistry, {ffFlag, kFlagKey(), PbfFlag, "Flag"});

    // Taken before the runtime starts, so the runtime's own blocks count as left behind unless the
    // shutdown frees them.
    usedAtStart = bHeap.usedBytes;
    frInitRuntimeEx(FENTITYCLASS_TABLESIZE);
}

void frRuntimeTest::TearDown()
{
    // The runtime has to release its blocks before the comparison. A derived fixture must likewise
    // free what it allocated before it calls this method.
    frShutdownRuntime();
    EXPECT_EQ(bHeap.usedBytes, usedAtStart) << "the test left heap blocks behind";
    std::memcpy(fGlobalEntityClassFactories, gSaved.factories, sizeof gSaved.factories);
    std::memcpy(fGlobalEntityClassCRCs, gSaved.keys, sizeof gSaved.keys);
    fSimpleFunctionRegistry = gSaved.functions;
    fSimpleActionRegistry = gSaved.actions;
    fCompoundFunctionRegistry = gSaved.compounds;
    StopKernel();
}

CFWorldFileParser& frRuntimeTest::Text(const std::string& text)
{
    // The text is held in the fixture so that the buffer given to the parser outlives this call. A
    // further call replaces it, so finish reading one stream before opening the next.
    stream = text;
    parser.fOpen(stream.data(), stream.size(), 0, 1);
    return parser;
}

CFWorldFileParser& frRuntimeTest::Binary(const std::vector<uint8_t>& data)
{
    bytes = data;
    parser.fOpen(bytes.data(), bytes.size(), 1, 1);
    return parser;
}

// The operand carries the same signature as the Flag block's constructor sets, and its single
// integer is the index that CFTestFlag::Parse reads.
WsOperand FlagOperand(int index, int modifier)
{
    WsOperand operand;
    operand.key = kFlagKey();
    operand.signature = kFlagSignature;
    operand.parameters = {wsInt(index)};
    operand.modifier = modifier;
    return operand;
}
