// Placeholder until conversations are built: their manager, registered by
// type and doing nothing; it keeps its string table, its state word and the
// conversations it plays and played last.
#pragma once
#include <cstdint>

#include "Dialogue/CSpeechManager.h"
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
    void SetStringTable(CFStringTableResource* table) { m_pStringTable = table; }
    // Stops the conversation that plays (counted).
    void StopConversation() { m_stops++; }

    CFStringTableResource* m_pStringTable = nullptr;
    int32_t m_stops = 0;
    uint32_t m_state = 0;
    uint32_t m_playingCrc = 0;   // the conversation playing
    uint32_t m_lastCrc = 0;      // the conversation played last
};
