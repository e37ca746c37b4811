// Placeholder until the engine's sound emitter node is built: a plain node
// of the emitter kind holding the sound it plays (none yet) and its audible
// range.
#pragma once
#include "frRuntime/CFWorldNode.h"

class CFSoundResource;

class CFWorldNodeSoundEmitter : public CFWorldNode {
public:
    CFWorldNodeSoundEmitter() : CFWorldNode(FWORLDNODETYPE_SOUNDEMITTER, FWORLDNODESUBTYPE_DEFAULT) {}

    CFSoundResource* fSoundResource = nullptr;
    float fRange[2] = {};
};
