// Placeholder until the glow effects are built: what a light hands the glow
// it drives (its brightness from the view, the simulation it sits in) is
// dropped.
#pragma once

class CFWorldNode;
struct _TBSimulation;

// The linked glow's intensity, 0 to 1.
inline void SetGlowIntensity(CFWorldNode*, float) {}
// The simulation the linked glow's rays are cast through.
inline void SetGlowSimulation(CFWorldNode*, _TBSimulation*) {}
