// Placeholder until the 2D maze is built: its game never holds the museum back.
#pragma once

class C2DMazeManager {
public:
    static bool ShouldAllowZovudezorez() { return true; }
};
