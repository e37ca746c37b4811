// Placeholder until the schema generator makes the class tables: the schema
// holds only the empty class.
#include "frRuntime/CFEntityClass.h"

TFEntityClassFactory fGlobalEntityClassFactories[FENTITYCLASS_TABLESIZE] = {EntityClassFactory_NULL};

TFEntityClassKey fGlobalEntityClassCRCs[2 * FENTITYCLASS_TABLESIZE];

// The empty class's key, bkStringLwrCRC("CECEntityClassNULL"), at its home
// slot 0x53ab785f mod 732 = 247.
[[maybe_unused]] static const bool fNullKeyPlaced =
    (fGlobalEntityClassCRCs[0x53ab785fu % (2 * FENTITYCLASS_TABLESIZE)] = {0x53ab785f, FENTITYCLASSID_NULL}, true);

void fInitGlobalEntityClassTable()
{
    for (CFEntityClass*& shared : fGlobalEntityClasses)
        shared = nullptr;
}
