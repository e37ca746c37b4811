// The wait of the frame pacing.
#include "bKernel/bKernel.h"
#include "feCore/CFSystem.h"

void CFSystem::fWaitForFrame()
{
    if (!plClockIsVirtual()) {
        bkSleep(0, 1);
        return;
    }
    // Nothing moves a virtual clock while we yield: go to the moment the
    // target rate allows the next frame, or one tick on when the rate's
    // rounding still holds the frame back.
    const uint64_t frameTicks = uint64_t(double(bTimerFrequency) / double(fTargetFrameRate));
    const uint64_t allowed = fPreviousFrameStamp + frameTicks;
    const uint64_t now = bkTimerRead();
    plClockWaitUntil(OSTime(allowed > now ? allowed : now + 1));
}
