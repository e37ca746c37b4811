// Benchmarks that play the game in their own process watch it frame by
// frame through this hook.
#pragma once
#include <cstdint>

// A function called after each frame is shown, with the number of the next
// frame (the retrace after the one whose frame was shown, as --draw-frames
// numbers frames) and the context given (null: none). Kept until set again,
// across the video's resets.
using plFrameHook = void (*)(uint32_t nextFrame, void* context);
void plVideoSetFrameHook(plFrameHook hook, void* context);
