// Placeholder until the visual effects are built: the level world's
// explosion manager, registered by type and doing nothing, the full-screen
// effects it draws and the wibble it stops.
#pragma once
#include "Framework/Managers/CManagerBase.h"

class CExplosionManager : public CManagerBase {
public:
    CExplosionManager() : CManagerBase(MANAGERTYPE_EXPLOSION) {}
    void Update() {}
};

struct FP_CWibbleEffect {
    // Stops the full-screen wibble of the player (-1: any) after the frames (0: at once).
    static void StopWibble(int, int) {}
};

// Draws the full-screen effects over the frame.
inline void RenderFullScreenEffects() {}
