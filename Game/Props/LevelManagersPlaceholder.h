// Placeholder until the props are built: the level world's turret manager,
// holding nothing, and the energy fountain's showing.
#pragma once

class CFWorldNode;

class CTurretManager {};

// Shows or hides an energy fountain for a ghost.
inline void EnergyFountainShowNode(CFWorldNode*, int) {}
