// The reference-counted factory-class base and the registered-class table.
#include "feCore/CFFactoryClass.h"

#include <cstdlib>

#include "bKernel/bDebug.h"
#include "bKernel/bString.h"

// Makes objects from class names by way of a table of factory functions. feRegisterClass turns a
// name into its lower-case CRC and keeps the table sorted by that key, which the binary search in
// feCreateClass depends on. A created object starts with one reference, owned by whoever asked for
// it, and deletes itself when Release brings the count to 0.
TFRegisteredClass registeredClasses[FMAX_REGISTERED_CLASSES];
int noofRegisteredClasses;

CFFactoryClass::CFFactoryClass(const char* className)
    : fRefCount(1), fClassName(className), fNameKey(bkStringLwrCRC(className, 0))
{
}

CFFactoryClass::~CFFactoryClass() {}

void CFFactoryClass::AddRef() { fRefCount++; }

int CFFactoryClass::Release()
{
    const int count = --fRefCount;
    if (count == 0)
        delete this;
    return count;
}

static int SortRegisteredClasses(const void* a, const void* b)
{
    const uint32_t first = static_cast<const TFRegisteredClass*>(a)->key;
    const uint32_t second = static_cast<const TFRegisteredClass*>(b)->key;
    // Compared rather than subtracted: 0x80000002 minus 1 is negative as an int and would put the
    // larger key first.
    return first < second ? -1 : first > second ? 1 : 0;
}

int feRegisterClass(const char* className, TFClassFactory factory)
{
    const uint32_t key = bkStringLwrCRC(className, 0);
    for (int i = 0; i < noofRegisteredClasses; i++) {
        if (registeredClasses[i].key == key) {
            // The key stays the same, so the table needs no new sort.
            registeredClasses[i].factory = factory;
            return 1;
        }
    }
    if (noofRegisteredClasses == FMAX_REGISTERED_CLASSES) {
        bkPrintf("feRegisterClass: Class table full (%d classes), '%s' not registered\n", FMAX_REGISTERED_CLASSES,
                 className);
        return 0;
    }
    registeredClasses[noofRegisteredClasses++] = {className, key, factory};
    std::qsort(registeredClasses, size_t(noofRegisteredClasses), sizeof registeredClasses[0], SortRegisteredClasses);
    return 1;
}

CFFactoryClass* feCreateClass(const char* className) { return feCreateClass(bkStringLwrCRC(className, 0)); }

CFFactoryClass* feCreateClass(unsigned int key)
{
    int low = 0;
    // An empty table gives high = -1, so the loop is skipped and the result is null.
    int high = noofRegisteredClasses - 1;
    while (low <= high) {
        const int mid = (low + high) / 2;
        if (registeredClasses[mid].key == key)
            return registeredClasses[mid].factory();
        if (registeredClasses[mid].key < key)
            low = mid + 1;
        else
            high = mid - 1;
    }
    return nullptr;
}
