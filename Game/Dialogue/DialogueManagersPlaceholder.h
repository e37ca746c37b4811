// Placeholder until conversations and speech are built: their managers,
// registered by type and doing nothing; the conversation manager keeps its
// state word and the conversations it plays and played last.
#pragma once
#include <cstdint>

#include "Framework/Managers/CManagerBase.h"

class CFStringTableResource;

// The conversation manager's state word.
enum : uint32_t {
    CONVERSATION_PLAYING = 0x80000000,
    CONVERSATION_JUSTFINISHED = 0x01000000,
};

class CConversationManager : public CManagerBase {
public:
    CConversationManager() : CManagerBase(MANAGERTYPE_CONVERSATION) {}
    void Update() {}
    void Reset() {}
    // The level's string table of conversations.
    void SetStringTable(CFStringTableResource*) {}
    // Stops the conversation that plays (counted).
    void StopConversation() { m_stops++; }

    int32_t m_stops = 0;
    uint32_t m_state = 0;
    uint32_t m_playingCrc = 0;   // the conversation playing
    uint32_t m_lastCrc = 0;      // the conversation played last
};

class CSpeechManager : public CManagerBase {
public:
    CSpeechManager() : CManagerBase(MANAGERTYPE_SPEECH) {}
    void Update() {}
    // Opens the level's speech package Speech\<name> and loads its streams.
    void OpenSpeechPakAndLoadResources(const char*) {}
    void CloseSpeechPakAndDeleteResources() {}
    void StopSpeech(int, int, int) {}
    void Unpause() {}
    // Speech pauses (noted).
    void Pause() { m_paused = 1; }
    // The streams take the audio manager's speech volume (counted).
    void SetStreamVolumes() { m_volumeUpdates++; }
    // The current conversation line's subtitle is made ready, and hidden until play resumes (counted).
    void SetupCurrSubtitle() { m_subtitleSetups++; }
    void HideSubtitles() { m_subtitlesHidden++; }

    int32_t m_paused = 0;
    int32_t m_volumeUpdates = 0;
    int32_t m_subtitleSetups = 0;
    int32_t m_subtitlesHidden = 0;
};
