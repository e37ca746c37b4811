// The display, as far as the kernel needs it until the display is built.
#pragma once
#include <cstdint>

extern uint32_t bFlipCount;            // frames flipped so far
extern uint64_t bLastFrameDuration;    // ticks between the ends of the last two flips
extern int bDisplayBlanked;            // set by a hardware reset

int bInitDisplay();
void bShutdownDisplay();
void bdUnblankDisplay();
// Waits until the graphics processor has finished drawing.
void bdWaitForDrawDone();
// Blanks the output, flushes it and waits for the next retrace.
void bdBlankForReset();

// The on-screen console window.
void bdEnableConsoleWindow(int enable);
void bdConsoleWindowPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The movie players' stop flag.
extern int bStopVideo;
