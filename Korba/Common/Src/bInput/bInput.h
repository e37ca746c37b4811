// Pad input and rumble, as far as the kernel needs them until input is built.
#pragma once

int bInitInput(unsigned int flags);
void bShutdownInput();
int bResetPressed();
void bResetDebounce();
void bRecalibratePads();
void bProcessRumble();
void bUpdateRumble(unsigned long long frameTicks);
void biStopRumble(int port);
