// Placeholder until the audio and music managers are built: the root game
// mode's two audio managers, registered by type; the audio manager holds
// the one lip sync, whose update it runs unless paused, and does nothing else.
#pragma once
#include <cstdint>

#include "Audio/CLipSync.h"
#include "Framework/Managers/CManagerBase.h"

class CAudioManager : public CManagerBase {
public:
    CAudioManager() : CManagerBase(MANAGERTYPE_AUDIO) { m_audioManager = this; }
    ~CAudioManager() override { m_audioManager = nullptr; }
    void Update()
    {
        if (!m_paused)
            m_lipSync.NodeController();
    }
    // The global reverb of the type (0: off), level, delay and feedback; forced even when unchanged.
    void SetGlobalReverb(int, int, int, int, bool) {}
    // Game audio pauses (counted) and resumes.
    void Pause() { m_paused = 1; m_pauses++; }
    void Unpause() { m_paused = 0; }

    int32_t m_pauses = 0;
    int32_t m_effectsVolume = 255;   // the player's volumes, 0 to 255
    int32_t m_musicVolume = 200;
    int32_t m_speechVolume = 255;
    int32_t m_paused = 0;
    CLipSync m_lipSync;

    static inline CAudioManager* m_audioManager = nullptr;
};

class CMusicManager : public CManagerBase {
public:
    CMusicManager() : CManagerBase(MANAGERTYPE_MUSIC) {}
    void Init() {}
    void Shutdown() {}
    void Update() {}
    void LoadMusicPackage(const char*) {}
    void UnloadMusicPackage(const char*) {}
    void PlayStream(unsigned int, int, int, float, float) {}
    void CleanUpStream() {}
    // Pauses or resumes the music (noted).
    void Pause(bool paused) { m_paused = paused ? 1 : 0; }
    // The volume (0 to 255) of stream group 0 or 1 (noted).
    void SetStreamVolume(int group, int volume)
    {
        if (group >= 0 && group < 2)
            m_streamVolumes[group] = volume;
    }

    int32_t m_paused = 0;
    int32_t m_streamVolumes[2] = {255, 255};
};
