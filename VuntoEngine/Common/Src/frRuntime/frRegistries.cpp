// Lookups in the script registries and the node-factory table.
#include "frRuntime/frRegistries.h"

#include "bKernel/bString.h"

// Holds the table of node factories and searches the script registries. Factories are appended in
// order of registration and found by a linear scan on the CRC of their class name, while registry
// rows, already sorted by key, are found by halving. The counts bound both searches.
TFRegisteredNodeFactory fRegisteredNodeFactories[FNODEFACTORY_MAX];
int fNoofRegisteredNodeFactories;

namespace {

// The rows in use, as far as the room goes.
template <class Entry>
int fRowsInUse(const TFRegistry<Entry>& registry)
{
    // A count of 600 gives 512, so no loop runs past the array.
    return registry.count < FREGISTRY_ROOM ? registry.count : FREGISTRY_ROOM;
}

// Binary search of the rows sorted by unsigned key; row 0 (key 0) is never found.
template <class Entry>
Entry* fFindInRegistry(TFRegistry<Entry>& registry, unsigned int key)
{
    const int count = fRowsInUse(registry);
    // The count includes row 0, so 1 means an empty registry.
    if (key == 0 || count <= 1)
        return nullptr;
    int low = 0, high = count - 1;
    while (low <= high) {
        // With 5 rows the first probe is row 2; a greater key then leaves rows 3 and 4.
        const int middle = (low + high) / 2;
        Entry& entry = registry.entries[middle];
        if (entry.key == key)
            return &entry;
        if (entry.key < key)
            low = middle + 1;
        else
            high = middle - 1;
    }
    return nullptr;
}

}   // namespace

const TFSimpleFunctionEntry* fFindSimpleFunction(unsigned int key) { return fFindInRegistry(fSimpleFunctionRegistry, key); }

const TFSimpleActionEntry* fFindSimpleAction(unsigned int key) { return fFindInRegistry(fSimpleActionRegistry, key); }

TFCompoundFunctionEntry* fFindCompoundFunction(unsigned int key) { return fFindInRegistry(fCompoundFunctionRegistry, key); }

void fClearCompoundFunctionRegistry()
{
    // Row 0 is all zero and has no tree; the rows themselves stay.
    for (int i = 1; i < fRowsInUse(fCompoundFunctionRegistry); i++)
        fFreeOperator(&fCompoundFunctionRegistry.entries[i].root);
}

int frRegisterNodeFactory(const char* className, TFNodeFactory factory)
{
    if (fNoofRegisteredNodeFactories >= FNODEFACTORY_MAX)
        return 0;
    // Duplicate names are stored too, but the lookup returns the earliest.
    fRegisteredNodeFactories[fNoofRegisteredNodeFactories++] = {factory, bkStringCRC(className, 0)};
    return 1;
}

TFNodeFactory frFindNodeFactory(unsigned int nameCRC)
{
    for (int i = 0; i < fNoofRegisteredNodeFactories; i++)
        if (fRegisteredNodeFactories[i].nameCRC == nameCRC)
            return fRegisteredNodeFactories[i].factory;
    return nullptr;
}
