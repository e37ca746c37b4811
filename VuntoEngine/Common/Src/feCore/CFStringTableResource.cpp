// The string-table client: the table of the current language and lookups that
// always give a text.
#include "bKernel/bPackage.h"
#include "bKernel/bResource.h"
#include "bKernel/bString.h"
#include "bKernel/heap/bHeap.h"
#include "feCore/CFResource.h"

// Ties a client to the string table of the current language and turns keys, key CRCs or indices
// into text. Load looks the table up and keeps its pointer in fTable, which the lookups read and
// Unload clears. When there is no table or no matching entry, the text lookups hand back this one
// shared buffer, while the entry lookups give null so that a caller can tell the difference.
char16_t CFStringTableResource::badString[FSTRINGTABLE_BADSTRING_SIZE];

CFStringTableResource::CFStringTableResource(unsigned int packageCRC, const char* name)
    : CFResourceClient(packageCRC, name, FRESOURCECLIENT_STRINGTABLE), fTable(nullptr)
{
    // The buffer is static and zeroed, so it reads as an empty text until the first client is
    // built; later constructions write the same words again.
    bkStringSprintf16(badString, "NO STRING");
}

CFStringTableResource::CFStringTableResource(unsigned int packageCRC, unsigned int nameCRC)
    : CFResourceClient(packageCRC, nameCRC, FRESOURCECLIENT_STRINGTABLE), fTable(nullptr)
{
    bkStringSprintf16(badString, "NO STRING");
}

CFStringTableResource::~CFStringTableResource() = default;

int CFStringTableResource::Load(_TBPackageIndex* package)
{
    CFResourceClient::Load(package);
    // The language is the one of this moment: a switch shows at the next load.
    fTable = bkFindStringTableByCRC(bkFixStringTableCRC(fNameCRC), package->packageId, BRESOURCEGROUP_DEFAULT,
                                    BFINDRESOURCE_THISPACKAGE);
    return fTable != nullptr;
}

void CFStringTableResource::Unload()
{
    // Only the pointer is dropped, nothing is freed here; lookups after this give badString or
    // null.
    fTable = nullptr;
    CFResourceClient::Unload();
}

CFResourceClient* CFStringTableResource::ReplicateResourceClient(CFResourceClient* target, CFMode* mode)
{
    // The u suffix picks the CRC constructor: a plain 0 would fit the name pointer equally well
    // and be ambiguous.
    return CFResourceClient::ReplicateResourceClient(
        target ? target : new ("File", 0, BALLOC_ENGINE) CFStringTableResource(0, 0u), mode);
}

static const char16_t* fTextOf(const _TBStringTableString* entry)
{
    return entry ? entry->text : CFStringTableResource::badString;
}

_TBStringTableString* CFStringTableResource::FindStringTableEntry(const char* key, int variant)
{
    return fTable ? bkFindString(fTable, key, variant) : nullptr;
}

_TBStringTableString* CFStringTableResource::FindStringTableEntryByCRC(unsigned int keyCRC, int variant)
{
    return fTable ? bkFindStringByCRC(fTable, keyCRC, variant) : nullptr;
}

const char16_t* CFStringTableResource::FindString(const char* key, int variant)
{
    return fTextOf(FindStringTableEntry(key, variant));
}

const char16_t* CFStringTableResource::FindStringByCRC(unsigned int keyCRC, int variant)
{
    return fTextOf(FindStringTableEntryByCRC(keyCRC, variant));
}

const char16_t* CFStringTableResource::FindStringByIndex(int index)
{
    // With a stringCount of 10, indices 0 to 9 reach the table, while -1 and 10 give badString.
    if (!fTable || index < 0 || uint32_t(index) >= fTable->stringCount)
        return badString;
    return fTable->strings[index].text;
}
