// Placeholder until the mazes are built: the 3D maze levels' controller,
// doing nothing, and the 2D maze game, which never holds the museum back.
#pragma once
#include <cstdint>


class CMazeManager {
public:
    void Update() {}

    int32_t m_mazeCompleted = 0;   // cleared on a level world's last fix-up pass, as is the next
    int32_t m_mazeType1 = 0;
};

class C2DMazeManager {
public:
    static bool ShouldAllowZovudezorez() { return true; }
};
