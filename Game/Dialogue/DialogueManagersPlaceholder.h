// Placeholder until cutscenes, conversations and speech are built: their
// managers, registered by type (the cutscene player is not registered) and
// doing nothing; the cutscene player keeps the last cutscene asked for;
// the face attachments.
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
    void StopSpeech(int, int, int) {}
    void Unpause() {}
};

class CCutsceneManager {
public:
    void Update(float) {}
    void Render() {}
    void Reset() {}
    void Start(int cutscene) { m_lastStarted = cutscene; }
    // No cutscene holds the screen in states 0 and 9.
    bool IsRunning() const { return m_state != 0 && m_state != 9; }

    int32_t m_state = 0;
    int32_t m_lastStarted = -1;
};

// The face attachments of the hero and the ghosts.
class CGulpoAttachmentManager {
public:
    static void SetAllAttachmentsVisible(int) {}
    // Gives the eyes the expression.
    void SetEyeShapes(int) {}
};
