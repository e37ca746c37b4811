// Placeholder until the 3D maze levels are built: their controller, doing nothing.
#pragma once

class CMazeManager {
public:
    void Update() {}
};
