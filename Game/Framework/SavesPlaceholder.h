// Placeholder until the memory-card files are built: no card holds an
// options file.
#pragma once
#include <cstdint>

class CMemoryCard {
public:
    // The description of the next save.
    static void SetLevelName(const char*) {}

    int32_t m_state = 0;   // 1 when the card holds an options file
};
