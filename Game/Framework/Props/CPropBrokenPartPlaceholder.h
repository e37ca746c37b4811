// Placeholder until the broken part is built: a piece that breaks away is
// placed on the breaking prop and moved into its simulation, but not thrown.
#pragma once

class CFWorldNode;
class CSimulationBody;

// Throws the piece away from the breaking prop at the speed; nothing yet.
inline void BrokenPartBreakAway(CSimulationBody*, CFWorldNode*, float (*)[4], float) {}
