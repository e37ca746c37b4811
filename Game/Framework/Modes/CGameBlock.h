// A block of bytes kept in the layout of a memory-card file: its numbers are
// big-endian at fixed offsets, read and written only through these accessors.
#pragma once
#include <cstdint>
#include <cstring>

template <int Size>
struct TGameBlock {
    uint8_t bytes[Size];

    uint8_t U8(int offset) const { return bytes[offset]; }
    uint32_t U32(int offset) const
    {
        return uint32_t(bytes[offset]) << 24 | uint32_t(bytes[offset + 1]) << 16 | uint32_t(bytes[offset + 2]) << 8 |
               bytes[offset + 3];
    }
    float F32(int offset) const
    {
        const uint32_t word = U32(offset);
        float value;
        std::memcpy(&value, &word, sizeof value);
        return value;
    }
    void SetU8(int offset, uint8_t value) { bytes[offset] = value; }
    void SetU32(int offset, uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            bytes[offset + i] = uint8_t(value >> (24 - 8 * i));
    }
    void SetF32(int offset, float value)
    {
        uint32_t word;
        std::memcpy(&word, &value, sizeof word);
        SetU32(offset, word);
    }
    // Zeroes count bytes from the offset.
    void Clear(int offset, int count) { std::memset(bytes + offset, 0, size_t(count)); }
};
