// Stand-in for the engine's main function until the engine is built: starts
// the kernel from the heapsize and initflags settings, ticks it once a frame
// for the frames the platform was asked to run, and shuts it down.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "bKernel/bDebug.h"
#include "bKernel/bKernel.h"
#include "feCore/fMain.h"
#include "Platform/plOptions.h"

// Value of a name=value setting by its long or short name, or the default.
static unsigned int fStandInSetting(const char* longName, const char* shortName, unsigned int defaultValue)
{
    int count;
    char** vector;
    bkGetCommandLine(&count, &vector);
    for (int i = 0; i < count; i++) {
        const char* equals = std::strchr(vector[i], '=');
        if (!equals)
            continue;
        const size_t length = size_t(equals - vector[i]);
        const bool matches = (std::strlen(longName) == length && strncasecmp(vector[i], longName, length) == 0) ||
                             (std::strlen(shortName) == length && strncasecmp(vector[i], shortName, length) == 0);
        if (matches)
            return unsigned(std::strtoul(equals + 1, nullptr, 0));
    }
    return defaultValue;
}

void fMain(void*)
{
    const unsigned int heapKilobytes = fStandInSetting("heapsize", "hs", 20480);
    const unsigned int flags = fStandInSetting("initflags", "if", 516);
    if (!bkInit(nullptr, heapKilobytes * 1024, flags)) {
        std::fprintf(stderr, "Error during Korba initialisation\n");
        plSetExitStatus(1);
        return;
    }
    const int frames = plCurrentOptions().frames;
    for (int frame = 0; frames < 0 || frame < frames; frame++) {
        plRetraceTick();
        bkUpdate(BKUPDATE_ALL);
    }
    bkShutdown();
}
