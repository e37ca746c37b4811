// Placeholder until the mazes are built: the 3D maze levels' controller,
// doing nothing, and the 2D maze game, which never holds the museum back.
#pragma once

class CMazeManager {
public:
    void Update() {}
};

class C2DMazeManager {
public:
    static bool ShouldAllowZovudezorez() { return true; }
};
