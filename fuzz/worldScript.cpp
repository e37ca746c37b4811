// World-script streams: the input's first byte chooses the form (bit 0: binary)
// and where a fixed round of readers begins (bits 1 to 3); the rest is the
// stream. The readers take turns (an entity-class record, an action list with
// its count, an expression, tokens into small buffers, peeks, hex words,
// floats, skips) until the stream fails, and what they build is run and
// freed. With bit 7 set the stream is an animation event's text instead,
// fixed up, run and freed as the actor layer would. The game's schema, and a
// small one beside it (a class, an action and a condition), let the records
// be built.
#include <algorithm>
#include <cstring>
#include <memory>

#include "Effects/CPortalEffect.h"
#include "bKernel/bString.h"
#include "bSound/bSoundSystem.h"
#include "frRuntime/CFActionListEntry.h"
#include "frRuntime/CFEntityClass.h"
#include "frRuntime/CFWorldFileParser.h"
#include "frRuntime/frAnimEvents.h"
#include "frRuntime/frExpression.h"
#include "frRuntime/frRegistries.h"
#include "frRuntime/frRuntime.h"
#include "fuzzSupport.h"

namespace {

class CECFuzzClass : public CFEntityClass {
public:
    CECFuzzClass()
    {
        fName = "Fuzz Class";
        fKey = bkStringLwrCRC(fName, 0);
        fId = EFEntityClassId(1);
        fFlags = FENTITYCLASS_SHARED;
    }
    int Parse(CFWorldFileParser* parser) override
    {
        number = parser->fGetNextInt();
        real = parser->fGetNextFloat();
        flags = parser->fGetNextHex8(1);
        parser->fGetNextToken(label, sizeof label);
        return 1;
    }
    int32_t number = 0;
    float real = 0;
    uint32_t flags = 0;
    char label[16] = {};
};

// "Log" (an action) and "Flag" (a condition): a token and an integer.
class CFFuzzParms : public CFActionListEntry {
public:
    void Parse(CFWorldFileParser* parser) override
    {
        CFActionListEntry::Parse(parser);
        parser->fGetNextToken(tag, sizeof tag);
        value = parser->fGetNextInt();
    }
    void CopyParms(CFFunctionActionParms* source) override
    {
        CFActionListEntry::CopyParms(source);
        const auto* parms = static_cast<CFFuzzParms*>(source);
        std::memcpy(tag, parms->tag, sizeof tag);
        value = parms->value;
    }
    char tag[8] = {};
    int32_t value = 0;
};

volatile size_t gTouched;

CFEntityClass* EntityClassFactory_Fuzz() { return new ("File", 0, FALLOC_RUNTIME) CECFuzzClass; }
CFActionListEntry* PbfFuzz() { return new ("File", 0, FALLOC_RUNTIME) CFFuzzParms; }
CFFunctionActionParms* PbfFuzzCondition() { return PbfFuzz(); }
void faLog(CFFunctionActionParms* parms) { gTouched = gTouched + fzTouch(static_cast<CFFuzzParms*>(parms)->tag); }
int ffFlag(CFFunctionActionParms* parms) { return static_cast<CFFuzzParms*>(parms)->value & 1; }

// Adds a row where its key keeps the rows sorted.
template <class Entry>
void AddRow(TFRegistry<Entry>& registry, const Entry& row)
{
    Entry* end = registry.entries + registry.count++;
    Entry* place = std::upper_bound(registry.entries + 1, end, row.key,
                                    [](uint32_t key, const Entry& entry) { return key < entry.key; });
    std::move_backward(place, end, end + 1);
    *place = row;
}

void fzStartSchema()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    // Beside the game's schema: a class at the first id without a row (a full
    // table lends its last id), and its key at the first free slot from its home.
    int id = 1;
    while (id < FENTITYCLASS_TABLESIZE - 1 && fGlobalEntityClassFactories[id])
        id++;
    fGlobalEntityClassFactories[id] = EntityClassFactory_Fuzz;
    const uint32_t key = bkStringLwrCRC("Fuzz Class", 0);
    unsigned slot = key % (2 * FENTITYCLASS_TABLESIZE);
    while (fGlobalEntityClassCRCs[slot].key)
        slot++;
    fGlobalEntityClassCRCs[slot] = {key, EFEntityClassId(id)};
    AddRow(fSimpleActionRegistry, {faLog, bkStringLwrCRC("Log", 0), PbfFuzz, "Log"});
    AddRow(fSimpleFunctionRegistry, {ffFlag, bkStringLwrCRC("Flag", 0), PbfFuzzCondition, "Flag"});
    bkHeapEnablePooling(1);
    frInitRuntimeEx(FENTITYCLASS_TABLESIZE);
}

void RunList(CFActionListEntry* list)
{
    if (!list)
        return;
    CFActionListEntry* copy = frReplicateActionList(list);
    frExecCompleteActionList(list);
    for (int step = 0; step < 4 && list; step++)
        frExecActionList(&list);
    if (list)
        list->DeleteActionList();
    if (copy)
        copy->DeleteActionList();
}

// One reader's turn.
void Read(CFWorldFileParser& parser, int turn)
{
    char small[8];
    switch (turn % 8) {
    case 0:
        if (CFEntityClass* entityClass = parser.fGetNextEntityClass(1)) {
            if (CFEntityClass* copy = frReplicateEntityClass(entityClass))
                copy->Release();
            entityClass->Release();
        }
        break;
    case 1:
        RunList(parser.fParseActionList(parser.fGetNextInt()));
        break;
    case 2: {
        TFExpressionOperator op{};
        fParseOperatorFrom(&parser, &op);
        frEvaluateExpression(&op);
        frEvaluateExpression(&op);
        fFreeOperator(&op);
        break;
    }
    case 3:
        parser.fGetNextToken(small, sizeof small);
        gTouched = gTouched + fzTouch(small);
        break;
    case 4:
        parser.fPeekToken(small, sizeof small, 1);
        gTouched = gTouched + fzTouch(small);
        break;
    case 5:
        gTouched = gTouched + parser.fGetNextHex8(1);
        break;
    case 6:
        gTouched = gTouched + size_t(parser.fGetNextFloat() != 0.0f);
        break;
    default:
        parser.fSkipNextToken();
        gTouched = gTouched + size_t(parser.fGetNextInt());
        break;
    }
}

// Reads and runs one input.
void RunInput(const uint8_t* data, size_t size)
{
    const uint8_t mode = data[0];
    // A copy in a block of its size: a read past it is caught.
    const size_t length = size - 1;
    std::unique_ptr<uint8_t[]> stream(new uint8_t[length ? length : 1]);
    std::memcpy(stream.get(), data + 1, length);
    if (mode & 0x80) {
        _TBActorAnimEvent event{};
        event.kind = 1;
        event.data = stream.get();
        event.dataLength = uint32_t(length);
        FixupAnimationEvent(nullptr, nullptr, &event);
        frExecCompleteActionList(static_cast<CFActionListEntry*>(event.actionList));
        FreeAnimationEvent(nullptr, nullptr, &event);
        return;
    }
    CFWorldFileParser parser;
    parser.fOpen(stream.get(), length, mode & 1, 1);
    for (int turn = (mode >> 1) & 7; turn < 512 && !parser.fFailed; turn++)
        Read(parser, turn);
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fzStartKernel();
    fzStartSchema();
    if (size == 0)
        return 0;
    fzHeapCheck heap;
    RunInput(data, size);
    // A reverb action leaves the global reverb on, as a world would; a movie
    // action starts the portal effect's globals again after its movie, as in
    // the game, whose end gives them back.
    bsDisableGlobalReverb();
    CPortalEffect::GlobalShutdown();
    return 0;
}
