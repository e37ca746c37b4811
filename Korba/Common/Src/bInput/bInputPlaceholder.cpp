// Placeholder until pad input is built: no pads, no rumble.
#include "bInput/bInput.h"

int bInitInput(unsigned int) { return 1; }
void bShutdownInput() {}
int bResetPressed() { return 0; }
void bResetDebounce() {}
void bRecalibratePads() {}
void bProcessRumble() {}
void bUpdateRumble(unsigned long long) {}
void biStopRumble(int) {}
