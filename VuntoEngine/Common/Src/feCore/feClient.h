// The hooks through which the game takes part in the engine's start-up,
// frame loop and shutdown. The game defines them.
#pragma once
#include <cstdint>

// May change the heap size (kilobytes), the start-up flag word and the heap
// base before the kernel starts.
void feClientInit(int32_t* heapSize, uint32_t* initFlags, void** heapBase);
// After the engine's classes: the game's classes, events and runtime.
void feRegisterClientClasses();
// After the start-up commands: the game's first modes.
void feClientEnterMainLoop();
// When the frame loop has ended, before the modes are flushed.
void feClientExitMainLoop();
// After the modes are flushed.
void feClientShutdown();
