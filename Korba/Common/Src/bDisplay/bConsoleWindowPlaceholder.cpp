// Placeholder until the console window is built: it never shows.
#include "bDisplay/bDisplay.h"
#include "bDisplay/bConsoleWindow.h"

void bdEnableConsoleWindow(int) {}
void bdConsoleWindowPrintf(const char*, ...) {}
void bRenderConsoleWindow() {}
