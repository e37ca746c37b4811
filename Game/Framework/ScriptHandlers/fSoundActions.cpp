// The script actions on music, sounds and the pad's rumble: music and
// emitter streams, set-piece streams and stream volumes on the root game
// mode's music manager, pitch-bent sounds on the audio manager, the end
// boss's walking sound and a rumble of pad 0. The reverb, sound-node and
// sound-package actions are read and kept but do nothing.
#include <algorithm>

#include "Audio/CAudioManager.h"
#include "Audio/CMusicManager.h"
#include "Enemies/CPropBoss.h"
#include "Enemies/CPropEndGameBoss.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Player/Rumble.h"
#include "Framework/ScriptHandlers/fScriptNodes.h"
#include "GameSchema/fEntityClasses.h"
#include "GameSchema/fScriptBlocks.h"
#include "GameSchema/fScriptHandlers.h"
#include "bKernel/bResource.h"
#include "bMaths/bMathsScalar.h"
#include "bSound/bSample.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFActionListEntry.h"
#include "frRuntime/CFWorldNodeSoundEmitter.h"

namespace {

// Fetches the manager afresh on each call. It is null without a root game mode, so callers test
// the result and skip their action.
CMusicManager* Music()
{
    CMode_Game* game = CMode_Game::Get();
    return game ? game->m_pMusicManager : nullptr;
}

constexpr unsigned int STREAM_NOENDTRANSITION = 2;   // no end-of-stream transition near its end
constexpr unsigned int STREAM_KEEPGROUP = 4;         // the group's other streams keep playing
constexpr unsigned int BOSS_SOUND_FLAGS = 0xC0000000u;
constexpr float BOSS_SOUND_NEAR = 50.0f;

}   // namespace

void PlayMusicStream(CFPlayMusicStream* parms)
{
    CMusicManager* music = Music();
    if (!music)
        return;
    // Turns two yes/no words into flag bits: a non-zero fNoEndTransition gives 2, a non-zero
    // fKeepGroup gives 4, and both together give 6.
    const unsigned int flags =
        (parms->fNoEndTransition ? STREAM_NOENDTRANSITION : 0u) | (parms->fKeepGroup ? STREAM_KEEPGROUP : 0u);
    // The stop, with a fade time of 0, has to come before the play; in the other order it would be
    // issued after the new stream had been started.
    music->StopStream(0.0f, 0);
    music->PlayStream(parms->fStream, EFStreamPlayMode(0), flags, 1.0f, 1.0f);
}

// Unlike PlayMusicStream, stops nothing beforehand and has only the end-transition flag to pass.
void PlayMusicEmitter(CFPlayMusicEmitter* parms)
{
    if (CMusicManager* music = Music())
        music->PlayEmitterStream(parms->fStream, EFStreamPlayMode(0),
                                 parms->fNoEndTransition ? STREAM_NOENDTRANSITION : 0u, 1.0f, 1.0f);
}

// Limits the volume to 0 to 1 and writes it back into the block, even when there is no music
// manager. A volume of 1.7 becomes 1 and -0.5 becomes 0, and the block keeps that value
// afterwards.
void SetSubStreamVolume(CFSetSubStreamVolume* parms)
{
    // A volume that is no number is taken as 0.
    parms->fVolume = parms->fVolume > 0.0f ? std::min(parms->fVolume, 1.0f) : 0.0f;
    if (CMusicManager* music = Music())
        music->SetStreamVolume(parms->fStream, parms->fVolume, parms->fChannel, parms->fTime);
}

void StopMusicStream(CFStopMusicStream* parms)
{
    if (CMusicManager* music = Music())
        music->StopStream(float(parms->fFadeTime), parms->fStream);
}

void StopMusicEmitterStream(CFStopMusicEmitterStream* parms)
{
    if (CMusicManager* music = Music())
        music->StopEmitterStream(float(parms->fFadeTime), parms->fStream);
}

void PrepareSetpieceAudio(CFPrepareSetpieceAudio* parms)
{
    if (CMusicManager* music = Music())
        music->PrepareSetpieceStream(parms->fStream);
}

// Only asks for the stream to be played; preparing and releasing it are the separate actions
// before and after this one.
void PlaySetpieceAudio(CFPlaySetpieceAudio* parms)
{
    if (CMusicManager* music = Music())
        music->PlaySetpieceStream(parms->fStream);
}

void UnPrepareSetpieceAudio(CFUnPrepareSetpieceAudio* parms)
{
    if (CMusicManager* music = Music())
        music->UnPrepareSetpieceStream(parms->fStream);
}

// Hands the whole ramp, its time and both pitches, to the audio manager in one call; nothing here
// follows the bend afterwards.
void PlayPitchBendSound(CFPlayPitchBendSound* parms)
{
    if (CAudioManager* audio = CAudioManager::m_audioManager)
        audio->StartPitchBendSound(parms->fSound, parms->fRampTime, parms->fStartPitch, parms->fEndPitch);
}

void PlayPitchBendSoundPositional(CFPlayPitchBendSoundPositional* parms)
{
    if (CAudioManager* audio = CAudioManager::m_audioManager)
        audio->StartPitchBendSoundPositional(parms->fSound, parms->fRampTime, parms->fStartPitch, parms->fEndPitch,
                                             parms->fPosition);
}

void StartSoundEmitterPitchBend(CFStartSoundEmitterPitchBend* parms)
{
    CAudioManager* audio = CAudioManager::m_audioManager;
    // The emitter is resolved in the if's initialiser, and the call needs both it and the audio
    // manager.
    if (auto* emitter = ScriptNode<CFWorldNodeSoundEmitter>(parms->fEmitter); audio && emitter)
        audio->StartSoundEmitterPitchBend(emitter, parms->fRampTime, parms->fPitch, parms->fStopAtEnd);
}

void PlayEndBossAnimSound(CFPlayEndBossAnimSound* parms)
{
    // The block names no boss: the sound belongs to the node whose action is now running, which
    // must pass the entity class test and then the cast.
    CFWorldNode* node = fCurrentActionNode;
    if (!node || !node->fEntityClass || !node->fEntityClass->HasClass(FENTITYCLASSID_ENDGAMEBOSS))
        return;
    auto* boss = dynamic_cast<CPropEndGameBoss*>(node);
    if (!boss || !boss->fTransform)
        return;
    // The blend weight is the boss's turn animation speed, held to at most 1 so that fast turns
    // don't go beyond the end volume and pitch.
    const float t = std::min(boss->m_turnAnimSpeed, 1.0f);
    // A linear blend: with a start of 40 and an end of 100, a weight of 0.5 gives 70, and a speed
    // of 2, cut to 1, gives 100.
    const int volume = bmFloatToInt(float(parms->fStartVolume) * (1.0f - t) + float(parms->fEndVolume) * t);
    const int channel = boss->m_soundUser.PlaySoundPositional(parms->fSound, boss->fTransform->fPosition,
                                                              BOSS_SOUND_NEAR, g_BOSS_SOUND_MAX_RANGE, volume,
                                                              BOSS_SOUND_FLAGS);
    // With no channel to work on, the frequency change below must be skipped.
    if (channel == -1)
        return;
    // The sample is fetched for its own frequency, which the blended pitch multiplies: pitches 1
    // and 2 at weight 0.5 give 1.5, so 20000 becomes 30000. Without the sample the sound plays on
    // at the frequency it started with.
    auto* sample = reinterpret_cast<_TBSample*>(bLoadResourceByCRC(nullptr, parms->fSound, BRESOURCETYPE_SAMPLE, 0));
    if (sample)
        bsSetChannelFrequency(channel, bmFloatToInt((parms->fStartPitch * (1.0f - t) + parms->fEndPitch * t) *
                                                    float(sample->frequency)));
}

void StartPadRumble(CFStartPadRumble* parms)
{
    // The pad number comes from the block, and the rumble style is always 0.
    AddRumble(parms->fPad, parms->fStrength, parms->fDuration, EBRumbleStyle(0));
}

void SetAudioReverb(CFSetAudioReverb*) {}

void StartSound(CFStartSound*) {}

void StopSound(CFStopSound*) {}

void EnableSoundEmitter(CFEnableSoundEmitter*) {}

void SetNeededSoundPaks(CFSetNeededSoundPaks*) {}
