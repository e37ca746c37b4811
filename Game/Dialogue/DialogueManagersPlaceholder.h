// Placeholder until cutscenes, conversations and speech are built: their
// managers, registered by type (the cutscene player is not registered) and
// doing nothing.
#pragma once
#include <cstdint>

#include "Framework/Managers/CManagerBase.h"

class CFStringTableResource;

class CConversationManager : public CManagerBase {
public:
    CConversationManager() : CManagerBase(MANAGERTYPE_CONVERSATION) {}
    void Update() {}
    void Reset() {}
    // The level's string table of conversations.
    void SetStringTable(CFStringTableResource*) {}
};

class CSpeechManager : public CManagerBase {
public:
    CSpeechManager() : CManagerBase(MANAGERTYPE_SPEECH) {}
    void Update() {}
    // Opens the level's speech package Speech\<name> and loads its streams.
    void OpenSpeechPakAndLoadResources(const char*) {}
    void CloseSpeechPakAndDeleteResources() {}
};

class CCutsceneManager {
public:
    void Update(float) {}
    void Render() {}
    // No cutscene holds the screen in states 0 and 9.
    bool IsRunning() const { return m_state != 0 && m_state != 9; }

    int32_t m_state = 0;
};
