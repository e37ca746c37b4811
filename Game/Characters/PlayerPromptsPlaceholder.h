// Placeholder until the props that offer the playable character a prompt
// are built: the save point (its node name), the syphon control point (the
// maze it offers) and the shop.
#pragma once
#include <cstdint>

class CPropSavePoint {
public:
    uint32_t fNameCRC = 0;
    uint8_t m_prompt = 1;   // offers its prompt
    uint8_t m_rearm = 0;    // offers it again once the hero has walked away
};

class CPropSyphonControlPoint {
public:
    void* m_pMazeCells = nullptr;   // its class's maze cell array
    int32_t m_mazeType = 0;
};

class CPropMunShop {};
