// Placeholder until cutscenes, conversations and speech are built: their
// managers, registered by type (the cutscene player is not registered) and
// doing nothing; the cutscene player keeps the last cutscene asked for, its
// current cutscene and its state; the conversation manager its state word
// and the conversations it plays and played last; the cutscene locator its
// cutscene's id.
#pragma once
#include <cstdint>

#include "Framework/Managers/CManagerBase.h"
#include "Framework/Nodes/CRefPoint.h"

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

    int32_t m_streamState = 0;   // 0 while no speech stream plays
    int32_t m_paused = 0;
    int32_t m_volumeUpdates = 0;
    int32_t m_subtitleSetups = 0;
    int32_t m_subtitlesHidden = 0;
};

class CCutsceneManager {
public:
    void Update(float) {}
    void Render() {}
    void Reset() {}
    void Start(int cutscene) { m_lastStarted = cutscene; }
    // No cutscene holds the screen in states 0 and 9.
    bool IsRunning() const { return m_state != 0 && m_state != 9; }
    int GetCurrentCutsceneID() const { return m_currentCutscene; }
    int GetCurrentState() const { return m_state; }

    int32_t m_state = 0;
    int32_t m_lastStarted = -1;
    int32_t m_currentCutscene = -1;
};

// The node that places a cutscene in the level. Its node factory is still a
// placeholder, so only code makes one.
class CCutsceneLocator : public CRefPoint {
public:
    int GetID() const { return m_id; }

    int32_t m_id = 0;
};
