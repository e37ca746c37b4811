// Placeholder until the props and characters that offer the playable
// character a prompt are built: the talk NPC (no conversation starts), the
// save point (its node name), the syphon control point (the maze it
// offers) and the shop.
#pragma once
#include <cstdint>

#include "Framework/Props/CPropObjectBase.h"

class CPropNPC {
public:
    // Starts the conversation with the player; non-zero when one started: none yet.
    int StartConversationWithPlayer() { return 0; }
};

class CPropSavePoint {
public:
    uint32_t fNameCRC = 0;
    uint8_t m_prompt = 1;   // offers its prompt
    uint8_t m_rearm = 0;    // offers it again once the hero has walked away
};

class CPropSyphonControlPoint : public CPropObjectBase {
public:
    // Makes the control point active (non-zero) or not; the value is kept as given.
    void SetActive(unsigned char active) { m_active = active; }

    void* m_pMazeCells = nullptr;   // its class's maze cell array
    int32_t m_mazeType = 0;
    uint8_t m_active = 1;
};

class CPropMunShop {};
