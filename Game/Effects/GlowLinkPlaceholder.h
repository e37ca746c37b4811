// Placeholder until the glow effects are built: what a light hands the glow
// it drives (its brightness from the view) is dropped.
#pragma once

class CFWorldNode;

// The linked glow's intensity, 0 to 1.
inline void SetGlowIntensity(CFWorldNode*, float) {}
