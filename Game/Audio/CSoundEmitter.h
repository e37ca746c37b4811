// The game's positional sound emitter, which keeps whether its sound plays
// in a checkpoint, and the ambient manager, a reference point that only
// carries its designer data.
#pragma once
#include "Framework/Nodes/CRefPoint.h"
#include "Framework/Saves/CSaveableNode.h"
#include "frRuntime/CFWorldNodeSoundEmitter.h"

class CSoundEmitter : public CFWorldNodeSoundEmitter, public CSaveableNode {
public:
    // Writes 1 when its sound exists and plays, else 0; 1.
    int SaveNode(char** cursor) override;
    // Reads the word: a sound saved silent that plays now stops; one saved playing is not restarted.
    void LoadNode(char** cursor) override;
};

class CAmbientManager : public CRefPoint {};
