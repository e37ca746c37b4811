// Placeholder until the display is built: counts flips, draws nothing.
#include "bDisplay/bDisplay.h"

#include "Platform/plOS.h"

uint32_t bFlipCount;
uint64_t bLastFrameDuration;
int bDisplayBlanked;
int bStopVideo;

int bInitDisplay() { return 1; }
void bShutdownDisplay() {}
void bdUnblankDisplay() { bDisplayBlanked = 0; }
void bdWaitForDrawDone() {}
void bdBlankForReset() { plRetraceTick(); }
void bdEnableConsoleWindow(int) {}
void bdConsoleWindowPrintf(const char*, ...) {}
