// Verbose level, module mask and flags, with a stack of four saved settings.
#include "bKernel/bDebug.h"

int32_t bVerboseLevel = BDVERBOSE_ALL;
uint32_t bVerboseModule = 0xFFFFFFFF;
uint32_t bVerboseFlags = 1;

namespace {

struct TBVerboseSettings {
    int32_t level;
    uint32_t module;
    uint32_t flags;
};

constexpr int BVERBOSE_STACK_DEPTH = 4;
TBVerboseSettings bVerboseStack[BVERBOSE_STACK_DEPTH];
int bVerboseDepth;
// A push beyond the stack's depth is refused whole: nothing is saved and the
// settings stay as they are. It is counted so that its matching pop is refused
// too, instead of restoring settings saved by an earlier push. A pop with
// nothing pushed changes nothing.
int bVerboseRefusedPushes;

}   // namespace

void bkSetVerboseLevel(EBVerboseLevel level, uint32_t moduleMask, uint32_t flags)
{
    if (level < BDVERBOSE_ASSERTS)
        bkPrintf("*WARNING* bkSetVerboseLevel: Setting level < BDVERBOSE_ASSERTS could cause problems\n");
    bVerboseLevel = level;
    bVerboseModule = moduleMask;
    bVerboseFlags = flags;
}

void bkPushVerboseLevel(EBVerboseLevel level, uint32_t moduleMask, uint32_t flags)
{
    if (bVerboseDepth == BVERBOSE_STACK_DEPTH) {
        bVerboseRefusedPushes++;
        if (bVerbose(BDVERBOSEMODULE_KERNEL))
            bPrintError("bkPushVerboseLevel: More than %d pushes, settings kept\n", BVERBOSE_STACK_DEPTH);
        return;
    }
    bVerboseStack[bVerboseDepth++] = {bVerboseLevel, bVerboseModule, bVerboseFlags};
    bkSetVerboseLevel(level, moduleMask, flags);
}

void bkPopVerboseLevel()
{
    if (bVerboseRefusedPushes > 0) {
        bVerboseRefusedPushes--;
        return;
    }
    if (bVerboseDepth == 0) {
        if (bVerbose(BDVERBOSEMODULE_KERNEL))
            bPrintError("bkPopVerboseLevel: Nothing pushed\n");
        return;
    }
    const TBVerboseSettings& saved = bVerboseStack[--bVerboseDepth];
    bVerboseLevel = saved.level;
    bVerboseModule = saved.module;
    bVerboseFlags = saved.flags;
}
