// The game's base of effect nodes that take part in checkpoints (the fire
// and the spectral portal): the engine's effect node with the checkpoint's
// saveable-node operations. This base keeps nothing: it reads nothing, saves
// no record and does nothing once loaded; the effects with state override
// the three. The checkpoint saves effect nodes of three classes only
// (CLoadSave.cpp).
#pragma once
#include "Framework/Saves/CSaveableNode.h"
#include "frRuntime/CFWorldNodeEffect.h"

class CEffect : public CFWorldNodeEffect, public CSaveableNode {
public:
    // Reads nothing.
    void LoadNode(char** cursor) override;
    // Writes nothing; 0, so that no record is kept.
    int SaveNode(char** cursor) override;
    // Nothing.
    void NodeLoaded() override;
};
