/*
 * Copies an emitter's stream, track volumes, range and position out of its placed data on fixup
 * pass 0, lists it with the music manager, and takes it off again when it is destroyed.
 */
#include "Audio/CMusicManager.h"
#include "Framework/Main/GameNodeFactories.h"
#include "Framework/Modes/CMode_Game.h"
#include "GameSchema/fEntityClasses.h"
#include "bKernel/heap/bHeap.h"
#include "feCore/CFTransform.h"

CMusicEmitter::~CMusicEmitter()
{
    if (CMusicManager* music = GameMusicManager())
        music->RemoveEmitter(this);
}

void CMusicEmitter::PostLoadFixup(CFMode_World* world, int pass)
{
    CFWorldNodeSoundEmitter::PostLoadFixup(world, pass);
    // Later passes must not list the emitter a second time.
    if (pass != 0)
        return;
    if (const auto* ec = dynamic_cast<const CECMusicEmitter*>(fEntityClass)) {
        m_streamCRC = ec->fStream;
        const uint8_t bytes[MUSIC_TRACKS] = {ec->fTrackVolume1, ec->fTrackVolume2, ec->fTrackVolume3};
        // Bytes 0 to 255 become volumes 0 to 1: 51 gives 0.2.
        for (int track = 0; track < MUSIC_TRACKS; track++)
            m_trackVolume[track] = float(bytes[track]) / 255.0f;
    }
    m_radius = fFarRange;
    if (fTransform)
        for (int i = 0; i < 4; i++)
            m_position[i] = fTransform->fPosition[i];
    if (CMusicManager* music = GameMusicManager())
        music->AddEmitter(this);
}

CFWorldNode* NodeFactory_CMusicEmitter() { return new ("File", 0, BALLOC_GAME) CMusicEmitter; }
