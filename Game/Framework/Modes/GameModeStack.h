// The root game mode's moves of its worlds on the mode stack. Every one is
// queued; a world taken off the stack is released by it.
#pragma once
#include "feCore/CFModeStack.h"

// Queues the mode's move to the top; nothing for null.
inline void MoveToTop(CFMode* mode)
{
    if (feModeStack && mode)
        feModeStack->MoveMode(FMODEMOVE_TOP, mode, nullptr);
}

// Queues the push of the world; the world, or null (and deleted) when the stack refused it.
template <class World>
World* PushWorld(World* world)
{
    if (feModeStack && feModeStack->Push(world, nullptr))
        return world;
    delete world;
    return nullptr;
}

// Queues the mode's removal and clears the pointer; nothing for null.
template <class Mode>
void Extract(Mode*& mode)
{
    if (feModeStack && mode)
        feModeStack->ExtractMode(mode, nullptr);
    mode = nullptr;
}
