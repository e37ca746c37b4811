// The settings list: records in the order given, found by the lower-case CRC
// of their names.
#include "feCore/CFEnvironmentVars.h"

#include <cstdlib>
#include <cstring>

#include "bKernel/bString.h"
#include "feCore/fAlloc.h"

// Stores start-up settings in one growing array and looks them up by a case-insensitive key.
// SetVar appends a record or replaces the first match, FindVar walks the matches, and the feEnvVar
// functions add the fallback from long key to short key to default. Returned pointers lead into
// the records or their heap copies, so a later SetVar or Free can make them stale.
CFEnvironmentVars* feEnvVars;

CFEnvironmentVars::CFEnvironmentVars() : fRecords(nullptr), fCount(0), fCapacity(0) {}

CFEnvironmentVars::~CFEnvironmentVars() { Free(); }

// Stores a value in a record whose long value, if any, has been freed.
static void fStoreValue(TFEnvVar* record, const char* value)
{
    // Both forms are emptied first, so a null value or a failed allocation reads back as an empty
    // string.
    record->longValue = nullptr;
    record->shortValue[0] = 0;
    if (!value)
        return;
    const size_t length = std::strlen(value);
    if (length < FENVVAR_SHORTVALUE_SIZE) {
        std::memcpy(record->shortValue, value, length + 1);
        return;
    }
    char* copy = static_cast<char*>(bkHeapAlloc(unsigned(length + 1), "File", 0, FALLOC_ENGINE_HEAP));
    if (copy) {
        std::memcpy(copy, value, length + 1);
        record->longValue = copy;
    }
}

void CFEnvironmentVars::SetVar(const char* name, const char* value, int replace)
{
    if (replace) {
        if (TFEnvVar* record = FindVar(name, nullptr)) {
            // The old copy is freed before the new value is read, so value must not point into it.
            bkHeapFree(record->longValue);
            fStoreValue(record, value);
            return;
        }
    }
    if (fCount == fCapacity) {
        const int grown = fCapacity + FENVVAR_GROWTH;
        const unsigned int bytes = unsigned(grown) * sizeof(TFEnvVar);
        void* records =
            fRecords ? bkHeapRealloc(fRecords, int(bytes)) : bkHeapAlloc(bytes, "File", 0, FALLOC_ENGINE_HEAP);
        // On failure the setting is dropped, with count and capacity unchanged.
        if (!records)
            return;
        fRecords = static_cast<TFEnvVar*>(records);
        fCapacity = grown;
    }
    TFEnvVar* record = &fRecords[fCount++];
    // Taken from the whole name, so names that share their first 23 characters still differ.
    record->nameKey = bkStringLwrCRC(name, 0);
    std::strncpy(record->name, name, FENVVAR_NAME_SIZE - 1);
    record->name[FENVVAR_NAME_SIZE - 1] = 0;
    fStoreValue(record, value);
}

TFEnvVar* CFEnvironmentVars::FindVar(const char* name, int* cursor)
{
    const uint32_t key = bkStringLwrCRC(name, 0);
    // For records A, B, A and a cursor of 0, calls for A return index 0, then 2, then null,
    // leaving the cursor at 1, 3 and 3.
    for (int i = cursor ? *cursor : 0; i < fCount; i++) {
        if (fRecords[i].nameKey != key)
            continue;
        if (cursor)
            *cursor = i + 1;
        return &fRecords[i];
    }
    return nullptr;
}

char* CFEnvironmentVars::FindVarVal(const char* name, int* cursor)
{
    TFEnvVar* record = FindVar(name, cursor);
    if (!record)
        return nullptr;
    return record->longValue ? record->longValue : record->shortValue;
}

void CFEnvironmentVars::Free()
{
    for (int i = 0; i < fCount; i++)
        bkHeapFree(fRecords[i].longValue);
    bkHeapFree(fRecords);
    fRecords = nullptr;
    fCount = 0;
    fCapacity = 0;
}

const char* feEnvVarString(const char* longKey, const char* shortKey, const char* defaultValue)
{
    if (!feEnvVars)
        return defaultValue;
    // A setting that is present but empty still counts as found and stops the fallback.
    if (const char* value = feEnvVars->FindVarVal(longKey, nullptr))
        return value;
    if (const char* value = feEnvVars->FindVarVal(shortKey, nullptr))
        return value;
    return defaultValue;
}

int feEnvVarInt(const char* longKey, const char* shortKey, int defaultValue)
{
    // The null default tells a missing setting from one that reads as 0; text without a leading
    // number gives 0, not the default.
    const char* value = feEnvVarString(longKey, shortKey, nullptr);
    return value ? std::atoi(value) : defaultValue;
}
