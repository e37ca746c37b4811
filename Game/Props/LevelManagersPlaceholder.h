// Placeholder until the energy fountain is built: its showing.
#pragma once

class CFWorldNode;

// Shows or hides an energy fountain for a ghost.
inline void EnergyFountainShowNode(CFWorldNode*, int) {}
