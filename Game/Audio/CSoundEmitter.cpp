/*
 * Carries one word per emitter through a checkpoint and uses it on load only to silence a sound;
 * the factories allocate the two node types.
 */
#include "Audio/CSoundEmitter.h"

#include "Framework/Main/GameNodeFactories.h"
#include "Framework/Util/UtilStream.h"
#include "bKernel/heap/bHeap.h"
#include "feCore/CFSoundResource.h"

int CSoundEmitter::SaveNode(char** cursor)
{
    UtilWriteInt(cursor, fSoundResource && fSoundResource->IsActive() ? 1 : 0);
    return 1;
}

void CSoundEmitter::LoadNode(char** cursor)
{
    CStreamExtent extent(*cursor);
    extent.Word();
    // With less than one word left the load ends before reading, and the sound stays as it is.
    if (extent.Size() > CheckpointBytesLeft(*cursor))
        return;
    int playing;
    UtilReadInt(cursor, &playing);
    if (!playing && fSoundResource && fSoundResource->IsActive())
        fSoundResource->Stop();
}

CFWorldNode* NodeFactory_CAmbientManager() { return new ("File", 0, BALLOC_GAME) CAmbientManager; }
CFWorldNode* NodeFactory_CSoundEmitter() { return new ("File", 0, BALLOC_GAME) CSoundEmitter; }
