// Placeholder until the 2D maze is built: its game never holds the museum
// back, and a start of it only counts.
#pragma once
#include <cstdint>

class C2DMazeManager {
public:
    static bool ShouldAllowZovudezorez() { return true; }
    // The maze game takes over the display: counted.
    void StartMazeGame() { m_starts++; }

    static inline C2DMazeManager* ms_pMazeManager = nullptr;   // the level's manager, or null
    int32_t m_starts = 0;
};
