// The records the tokenizer reads for its owners: entity classes, action
// lists and parameter blocks.
#include <cstring>
#include <initializer_list>

#include "bKernel/bString.h"
#include "frRuntime/CFActionListEntry.h"
#include "frRuntime/CFEntityClass.h"
#include "frRuntime/CFWorldFileParser.h"

namespace {

enum EFEntityClassRecordKind : int {
    FCLASSRECORD_PRIVATE = 1,   // a private copy for this owner, with data
    FCLASSRECORD_SHARED = 2,    // the shared class, with data
};

// Fields 2 to 9 of an action record: the timing and the flags.
struct TFActionRecordTiming {
    int delayInFrames, delay, intervalInFrames, interval, runCount, repeatForEver, wait, deleteWhenFinished;
};

// A time of the record: a frame count, or milliseconds made seconds.
TFActionTime fActionTime(int value, bool inFrames)
{
    TFActionTime time;
    if (inFrames)
        time.frames = uint32_t(value);
    else
        time.seconds = float(uint32_t(value)) * 0.001f;
    return time;
}

// The flag when bit 0 of the record's field is set.
uint32_t fFlagIf(int field, uint32_t flag) { return field & 1 ? flag : 0; }

void fSetTiming(CFActionListEntry* entry, const TFActionRecordTiming& t)
{
    const uint32_t flags = fFlagIf(t.delayInFrames, FACTION_DELAYFRAMES) |
                           fFlagIf(t.intervalInFrames, FACTION_INTERVALFRAMES) |
                           fFlagIf(t.repeatForEver, FACTION_REPEATFOREVER) | fFlagIf(t.wait, FACTION_WAIT) |
                           fFlagIf(t.deleteWhenFinished, FACTION_DELETEWHENFINISHED);
    entry->fFlags = flags;
    entry->fDelay = fActionTime(t.delay, flags & FACTION_DELAYFRAMES);
    entry->fInterval = fActionTime(t.interval, flags & FACTION_INTERVALFRAMES);
    entry->fRunCount = uint16_t(t.runCount);
}

}   // namespace

CFEntityClass* CFWorldFileParser::fGetNextEntityClass(int parse)
{
    char name[FPARSER_NAME_SIZE];
    if (!fGetNextToken(name, sizeof name) || std::strcmp(name, FPARSER_NOENTITYCLASS) == 0)
        return nullptr;
    const uint8_t* record = fTokenAt;
    const int kind = fGetNextInt();
    const uint32_t nodeClassCRC = fGetNextHex8(0);
    const uint32_t signature = fGetNextHex8(0);
    const int tokens = fGetNextInt();
    if (fFailed)
        return nullptr;
    CFEntityClass* entityClass = frGetEntityClass(bkStringLwrCRC(name, 0), kind == FCLASSRECORD_PRIVATE);
    if (!entityClass) {
        fTokenAt = record;   // reported where the record begins
        fReportSkipped("CFWorldFileParser::fGetNextEntityClass",
                       "unknown entity class '%s': its %d field tokens skipped", name, tokens);
        fStatus = FPARSER_STATUS_UNKNOWNCLASS;
        fErrorCount++;
        fSkipTokens(tokens);
        return nullptr;
    }
    entityClass->fNodeClassCRC = nodeClassCRC;
    if (parse && (kind == FCLASSRECORD_PRIVATE || kind == FCLASSRECORD_SHARED)) {
        if (entityClass->fLayoutSignature != signature) {
            fTokenAt = record;   // reported where the record begins
            fReportSkipped("CFWorldFileParser::fGetNextEntityClass",
                           "entity class '%s' written with layout 0x%08x, not 0x%08x: its defaults restored", name,
                           signature, entityClass->fLayoutSignature);
            fErrorCount++;
            entityClass->InitEntityClass();
        }
        if (entityClass->Parse(this))
            entityClass->fFlags |= FENTITYCLASS_PARSED;
    }
    if (fFailed) {
        entityClass->Release();
        return nullptr;
    }
    return entityClass;
}

int CFWorldFileParser::fParseParms(CFFunctionActionParms* block, int tokens)
{
    const uint32_t signature = fGetNextHex8(0);
    if (block->fLayoutSignature == FPARMS_ANYLAYOUT || block->fLayoutSignature == signature) {
        block->Parse(this);
        return 1;
    }
    fReportSkipped("CFWorldFileParser::fParseParms", "parameters written with layout 0x%08x, not 0x%08x: skipped",
                   signature, block->fLayoutSignature);
    fSkipTokens(tokens - 1);
    return 0;
}

CFActionListEntry* CFWorldFileParser::fParseActionList(int count)
{
    CFActionListEntry* first = nullptr;
    for (int i = 0; i < count && !fFailed; i++) {
        const uint8_t* start = fCursor;
        const uint32_t key = fGetNextHex8(0);
        const uint8_t* record = fTokenAt;
        const TFSimpleActionEntry* row = fFindSimpleAction(key);
        TFActionRecordTiming timing;
        for (int* field : {&timing.delayInFrames, &timing.delay, &timing.intervalInFrames, &timing.interval,
                           &timing.runCount, &timing.repeatForEver, &timing.wait, &timing.deleteWhenFinished})
            *field = fGetNextInt();
        const int tokens = fGetNextInt();
        CFActionListEntry* entry = row && row->factory && !fFailed ? row->factory() : nullptr;
        if (!entry) {
            if (!row && !fFailed) {
                fTokenAt = record;   // reported where the record begins
                fReportSkipped("CFWorldFileParser::fParseActionList", "unknown action 0x%08x: its record skipped", key);
            }
            fSkipTokens(tokens);
        } else {
            entry->fRegistryEntry = row;
            fSetTiming(entry, timing);
            if (first)
                first->Attach(entry);
            else
                first = entry;
            fParseParms(entry, tokens);
        }
        // A record that reads as nothing (a binary token of the wrong type
        // where its key belongs) would hold the stream here for ever.
        if (fCursor == start)
            fFail();
    }
    if (fFailed && first) {
        first->DeleteActionList();
        first = nullptr;
    }
    frResetActionList(first);
    return first;
}
