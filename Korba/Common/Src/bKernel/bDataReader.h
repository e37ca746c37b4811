// A bounds-checked cursor over the bytes of a file. Every loader reads its file
// through one: numbers are big-endian, every offset, count and size is checked
// against the data before it is used, and the first failed check sticks, so a
// loader reads on and tests `failed` once at the end.
#pragma once
#include <cstdint>
#include <cstring>

struct TBDataReader {
    const uint8_t* data;
    uint32_t size;
    uint32_t position;
    bool failed;
};

inline TBDataReader bDataReader(const void* data, uint32_t size)
{
    return TBDataReader{static_cast<const uint8_t*>(data), size, 0, false};
}

// Whether `count` items of `itemSize` bytes from `offset` lie inside `size`
// bytes; computed without overflow.
inline bool bDataRangeInside(uint32_t size, uint64_t offset, uint64_t count, uint64_t itemSize = 1)
{
    if (offset > size) {
        return false;
    }
    return itemSize == 0 || count <= (size - offset) / itemSize;
}

// Moves the cursor to an offset inside the data (the end itself is allowed).
inline bool bDataSeek(TBDataReader* reader, uint64_t offset)
{
    if (reader->failed || offset > reader->size) {
        reader->failed = true;
        return false;
    }
    reader->position = static_cast<uint32_t>(offset);
    return true;
}

// The next `length` bytes, or null (and the reader failed) when they are not
// all there.
inline const uint8_t* bDataTake(TBDataReader* reader, uint64_t length)
{
    if (reader->failed || !bDataRangeInside(reader->size, reader->position, length)) {
        reader->failed = true;
        return nullptr;
    }
    const uint8_t* bytes = reader->data + reader->position;
    reader->position += static_cast<uint32_t>(length);
    return bytes;
}

inline uint8_t bDataReadU8(TBDataReader* reader)
{
    const uint8_t* bytes = bDataTake(reader, 1);
    return bytes ? bytes[0] : 0;
}

inline uint16_t bDataReadU16(TBDataReader* reader)
{
    const uint8_t* bytes = bDataTake(reader, 2);
    return bytes ? static_cast<uint16_t>(bytes[0] << 8 | bytes[1]) : 0;
}

inline uint32_t bDataReadU32(TBDataReader* reader)
{
    const uint8_t* bytes = bDataTake(reader, 4);
    return bytes ? uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3] : 0;
}

inline float bDataReadF32(TBDataReader* reader)
{
    uint32_t bits = bDataReadU32(reader);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

inline bool bDataReadBytes(TBDataReader* reader, void* destination, uint64_t length)
{
    const uint8_t* bytes = bDataTake(reader, length);
    if (bytes && length) {
        std::memcpy(destination, bytes, length);
    }
    return bytes != nullptr;
}
