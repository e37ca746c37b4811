// Placeholder until the props are built: the level world's dot-fountain,
// turret and electrified-timed-collectible managers, holding nothing, and
// the energy fountain's showing.
#pragma once

class CFWorldNode;

class CMundotFountainManager {
public:
    void Update() {}
    // Draws the dots still flying.
    void RenderMunDots() {}
};

class CTurretManager {};

class CElectrifiedTimedCollectibleManager {};

// Shows or hides an energy fountain for a ghost.
inline void EnergyFountainShowNode(CFWorldNode*, int) {}
