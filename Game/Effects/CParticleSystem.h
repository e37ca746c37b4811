// The particle system a world file places by class name: the engine's
// particle system with the checkpoint's saveable-node operations. Its record
// holds nothing but the node's flag word; once loaded it starts again from
// its reset state when enabled, and is switched off otherwise.
#pragma once
#include "Framework/Saves/CSaveableNode.h"
#include "frRuntime/CFWorldNodeParticleSystem.h"

class CParticleSystem : public CFWorldNodeParticleSystem, public CSaveableNode {
public:
    // Reads nothing.
    void LoadNode(char** cursor) override;
    // Writes nothing; 1, so that the checkpoint keeps the node's flag word.
    int SaveNode(char** cursor) override;
    // Reset, then switched on when the node is enabled, else off.
    void NodeLoaded() override;
};
