// The game's audio manager: one object, made by the root game mode.
//
// Animations ask for sounds through three queued kernel events, which the
// manager drains each frame: "animevent_playsound" plays the named sound at
// the event's actor node, "animevent_playsound2d" plays it flat on one of
// nine rotating voice ids, "animevent_stopsound" stops it. The manager keeps
// the player's three volumes (effects, music, speech), owns the game's one
// lip sync, runs up to five pitch ramps on 2D sounds and five on sound
// emitters' patches, sets the global reverb (a temporary one yields to a
// permanent one) and pauses and resumes all of the game's sound at once.
//
// The ramps' sounds belong to the level world's sound context and their
// emitters are its nodes: the level world's shutdown drops every ramp
// (DropRamps) before either goes.
#pragma once
#include <cstdint>

#include "Audio/CLipSync.h"
#include "Audio/CSoundUser.h"
#include "Framework/Managers/CManagerBase.h"
#include "bSound/bSoundSystem.h"

struct _TBEventClient;
class CFSoundResource;
class CFWorldNodeSoundEmitter;

constexpr int AUDIOMANAGER_RAMPS = 5;
constexpr int AUDIOMANAGER_EVENTVOICES = 9;

class CAudioManager : public CManagerBase {
public:
    // Manager type 2; the three events and their queues, the volumes, the lip sync; every ramp free.
    CAudioManager();
    ~CAudioManager() override;

    // The frame's work: the three events, the lip sync, the 2D ramps, the emitter ramps.
    void Update();
    // Every channel, patch and music group paused, and the lip sync.
    void Pause();
    // The same resumed, in the same order.
    void UnPause();
    // Type 0 switches the reverb off; only the level changes when type, delay and feedback stand (unless forced).
    void SetGlobalReverb(EBReverbType type, int level, int delay, int feedback, bool force);
    // A reverb that yields to one set by SetGlobalReverb; type 0 ends only a temporary one.
    void SetTempReverb(EBReverbType type, int level, int delay, int feedback);
    // Plays the sample flat, its rate sliding from start to end pitch (semitones) over the duration; 1, or 0.
    int StartPitchBendSound(unsigned int sampleCrc, float duration, float startPitch, float endPitch);
    // The same; the position is not used.
    int StartPitchBendSoundPositional(unsigned int sampleCrc, float duration, float startPitch, float endPitch,
                                      float* position);
    // Slides a patch emitter's pitch shift to the target over the duration, then stops it when asked.
    void StartSoundEmitterPitchBend(CFWorldNodeSoundEmitter* emitter, float duration, float targetShift,
                                    int stopAtEnd);
    // Whether the resource's sample (or any sample of its part patch) loops; 0 for null.
    int IsSoundResourceLooping(CFSoundResource* sound);
    // Forgets every ramp without touching its sound or emitter, which are going.
    void DropRamps();

    CSoundUser m_soundUser;
    int32_t m_effectsVolume;   // the player's volumes, 0 to 255
    int32_t m_musicVolume;
    int32_t m_speechVolume;
    _TBEventClient* m_pPlaySoundClient;
    _TBEventClient* m_pPlaySound2DClient;
    _TBEventClient* m_pStopSoundClient;
    CLipSync* m_pLipSync;
    int32_t m_paused;
    int32_t m_tempReverb;
    int32_t m_soundSerial;
    CFSoundResource* m_rampSound[AUDIOMANAGER_RAMPS];
    float m_rampTimeLeft[AUDIOMANAGER_RAMPS];
    float m_rampDuration[AUDIOMANAGER_RAMPS];
    float m_rampStartFrequency[AUDIOMANAGER_RAMPS];
    float m_rampEndFrequency[AUDIOMANAGER_RAMPS];
    float m_emitterRampDuration[AUDIOMANAGER_RAMPS];   // below 0: free
    float m_emitterRampTimeLeft[AUDIOMANAGER_RAMPS];
    float m_emitterRampTarget[AUDIOMANAGER_RAMPS];
    CFWorldNodeSoundEmitter* m_emitterRampEmitter[AUDIOMANAGER_RAMPS];
    int32_t m_emitterRampStop[AUDIOMANAGER_RAMPS];

    static CAudioManager* m_audioManager;
    static int32_t m_soundEventSoundID;   // the next 2D animation sound's voice offset, 0 to 8
    static EBReverbType m_reverbType;     // the reverb last asked for
    static int32_t m_reverbLevel;
    static int32_t m_reverbDelay;
    static int32_t m_reverbFeedback;

private:
    // The three events' queued entries.
    void PlayQueuedEvents();
    // Slot i's frequencies from the loaded sample's rate; 0 when the sample is not loaded.
    int SetupPitchBend(int slot, unsigned int sampleCrc, float duration, float startPitch, float endPitch);
    // Stops and releases slot i's sound and frees the slot.
    void EndRamp(int slot);
    void UpdateRamps();
    void UpdateEmitterRamps();
};
