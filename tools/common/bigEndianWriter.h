// Writes file data in the byte order the console reads: big-endian numbers,
// with room left for offsets that are only known later; and the tools' reads
// and writes of whole files.
#pragma once
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "Platform/plFile.h"

struct BigEndianWriter {
    std::vector<uint8_t> bytes;

    uint32_t position() const { return static_cast<uint32_t>(bytes.size()); }

    void u8(uint8_t value) { bytes.push_back(value); }
    void u16(uint16_t value)
    {
        u8(static_cast<uint8_t>(value >> 8));
        u8(static_cast<uint8_t>(value));
    }
    void u32(uint32_t value)
    {
        u16(static_cast<uint16_t>(value >> 16));
        u16(static_cast<uint16_t>(value));
    }
    void f32(float value)
    {
        uint32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        u32(bits);
    }
    void raw(const void* data, size_t length)
    {
        const auto* from = static_cast<const uint8_t*>(data);
        bytes.insert(bytes.end(), from, from + length);
    }
    // An 8-bit text with its terminator.
    void text8(const std::string& text) { raw(text.c_str(), text.size() + 1); }
    // A 16-bit text with its terminator.
    void text16(const std::u16string& text)
    {
        for (char16_t unit : text) {
            u16(unit);
        }
        u16(0);
    }
    // Pads with zeros up to a multiple of `alignment`, all in one step.
    void align(uint32_t alignment)
    {
        if (alignment && bytes.size() % alignment) {
            bytes.resize(bytes.size() + (alignment - bytes.size() % alignment));
        }
    }
    void patchU32(uint32_t at, uint32_t value)
    {
        for (int i = 0; i < 4; i++) {
            bytes.at(at + i) = static_cast<uint8_t>(value >> (24 - 8 * i));
        }
    }
};

inline bool writeWholeFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// Source texts (manifests, string-table sources) are at most this long.
constexpr uint64_t TOOL_TEXT_LIMIT = 16u << 20;

// Reads a whole source file: by default at most what a 32-bit size can hold,
// which is all that any of the formats can take. False, with "'path': reason".
inline bool readWholeFile(const std::string& path, std::vector<uint8_t>* bytes, std::string* error,
                          uint64_t limit = UINT32_MAX)
{
    if (plReadWholeFile(path, limit, *bytes, *error)) {
        return true;
    }
    *error = "'" + path + "': " + *error;
    return false;
}
