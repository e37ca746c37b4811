// The report of a script handler that is not built yet.
#include "frRuntime/frPlaceholderHandlers.h"

#include "bKernel/bDebug.h"

void frReportPlaceholderHandler(bool* reported, const char* handler)
{
    if (*reported)
        return;
    *reported = true;
    bkPrintf("%s: not built yet\n", handler);
}
