// Placeholder until the simulated prop base is built: the render parameters
// its props share, let go when a level ends. There are none yet.
#pragma once

class CPropObjectBase {
public:
    static void GlobalShutdownAtLevelEnd() {}
};
