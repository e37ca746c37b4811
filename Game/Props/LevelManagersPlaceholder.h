// Placeholder until the props are built: the level world's turret and
// electrified-timed-collectible managers, holding nothing, and the energy
// fountain's showing.
#pragma once

class CFWorldNode;

class CTurretManager {};

class CElectrifiedTimedCollectibleManager {};

// Shows or hides an energy fountain for a ghost.
inline void EnergyFountainShowNode(CFWorldNode*, int) {}
