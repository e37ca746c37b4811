// Byte streams.
#include "Framework/Util/UtilStream.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "frRuntime/frSchemaFields.h"

namespace {

// Puts 1.0 at 32000, below the 16-bit limit of 32767, so a component slightly over unit length
// still fits.
constexpr float UTIL_QUATERNION_SCALE = 32000.0f;
constexpr int UTIL_SHORTVECTOR_RANGE = 32000;
constexpr int UTIL_VECTOR_RESULT = 16;
constexpr int UTIL_SHORTVECTOR_RESULT = 8;
constexpr int UTIL_QUATERNION_RESULT = 8;

// Lets the templates below take single bytes, which have no order to swap.
uint8_t ByteSwap(uint8_t value) { return value; }
uint16_t ByteSwap(uint16_t value) { return __builtin_bswap16(value); }
uint32_t ByteSwap(uint32_t value) { return __builtin_bswap32(value); }

// Big-endian words through one copy each; a memcpy of a fixed size compiles to a single move.
template <class Word>
void WriteBig(char** cursor, Word value)
{
    // Swapped before the copy, so 0x11223344 lands as the bytes 11 22 33 44. The copy also works
    // at odd addresses, which occur when a short follows a char.
    if constexpr (std::endian::native == std::endian::little)
        value = ByteSwap(value);
    std::memcpy(*cursor, &value, sizeof value);
    *cursor += sizeof value;
}

template <class Word>
Word ReadBig(char** cursor)
{
    Word value;
    std::memcpy(&value, *cursor, sizeof value);
    *cursor += sizeof value;
    if constexpr (std::endian::native == std::endian::little)
        value = ByteSwap(value);
    return value;
}

// The low 16 bits of the value truncated toward zero.
int16_t TruncatedShort(float value) { return int16_t(uint16_t(uint64_t(fFloatToInt64(value)))); }

}   // namespace

// An address ending in 5 has remainder 1, so the cursor moves 3 bytes and the result is 3.
int UtilEnsureDataAlignment(char** cursor)
{
    const auto misaligned = int(reinterpret_cast<uintptr_t>(*cursor) & 3);
    if (!misaligned)
        return 0;
    *cursor += 4 - misaligned;
    return 4 - misaligned;
}

// Only the start is aligned, so chars written in a row sit 4 bytes apart: the first returns 1 from
// an aligned cursor, the next 3 + 1 = 4.
int UtilWriteChar(char** cursor, char value)
{
    const int padding = UtilEnsureDataAlignment(cursor);
    WriteBig(cursor, uint8_t(value));
    return padding + 1;
}

int UtilReadChar(char** cursor, char* value)
{
    const int padding = UtilEnsureDataAlignment(cursor);
    *value = char(ReadBig<uint8_t>(cursor));
    return padding + 1;
}

// Adds no padding, so consecutive shorts pack tightly. The next aligned helper makes up any gap.
int UtilWriteShort(char** cursor, short value)
{
    WriteBig(cursor, uint16_t(value));
    return 2;
}

int UtilReadShort(char** cursor, short* value)
{
    *value = short(ReadBig<uint16_t>(cursor));
    return 2;
}

int UtilWriteUint32(char** cursor, unsigned int value)
{
    const int padding = UtilEnsureDataAlignment(cursor);
    WriteBig(cursor, uint32_t(value));
    return padding + 4;
}

int UtilReadUint32(char** cursor, unsigned int* value)
{
    const int padding = UtilEnsureDataAlignment(cursor);
    *value = ReadBig<uint32_t>(cursor);
    return padding + 4;
}

int UtilWriteInt(char** cursor, int value) { return UtilWriteUint32(cursor, uint32_t(value)); }

int UtilReadInt(char** cursor, int* value)
{
    unsigned int bits;
    const int result = UtilReadUint32(cursor, &bits);
    *value = int(bits);
    return result;
}

// Carries the float's bit pattern, not its value, through the integer path, so negative zero and
// fractions survive exactly.
int UtilWriteFloat(char** cursor, float value) { return UtilWriteUint32(cursor, std::bit_cast<uint32_t>(value)); }

int UtilReadFloat(char** cursor, float* value)
{
    unsigned int bits;
    const int result = UtilReadUint32(cursor, &bits);
    *value = std::bit_cast<float>(bits);
    return result;
}

// Only x can need padding, since each float leaves the cursor aligned for the next. Without w just
// 12 bytes of values are written, whatever the result says.
int UtilWriteVector(char** cursor, const float* v, int withW)
{
    for (int i = 0; i < (withW ? 4 : 3); i++)
        UtilWriteFloat(cursor, v[i]);
    return UTIL_VECTOR_RESULT;
}

int UtilReadVector(char** cursor, float* v, int withW)
{
    // Set first, so a stored w overwrites it. The array needs room for four floats even when withW
    // is 0.
    v[3] = 1.0f;
    for (int i = 0; i < (withW ? 4 : 3); i++)
        UtilReadFloat(cursor, &v[i]);
    return UTIL_VECTOR_RESULT;
}

// Picks the smallest whole scale that keeps each component within 16 bits. For (70000, -1000, 5)
// the scale is 70000 / 32000 + 1 = 3 and the shorts are 23333, -333 and 1, which read back as
// 69999, -999 and 3.
int UtilWriteShortVector(char** cursor, const float* v)
{
    const float largest = std::fmax(std::fabs(v[0]), std::fmax(std::fabs(v[1]), std::fabs(v[2])));
    // The added 1 keeps the scale from being zero, so the division below is defined for a zero
    // vector too.
    const int64_t scale = fFloatToInt64(largest) / UTIL_SHORTVECTOR_RANGE + 1;
    UtilWriteShort(cursor, short(int16_t(uint16_t(uint64_t(scale)))));
    for (int i = 0; i < 3; i++)
        UtilWriteShort(cursor, TruncatedShort(v[i] / float(scale)));
    return UTIL_SHORTVECTOR_RESULT;
}

int UtilReadShortVector(char** cursor, float* v)
{
    short scale;
    UtilReadShort(cursor, &scale);
    for (int i = 0; i < 3; i++) {
        short component;
        UtilReadShort(cursor, &component);
        // Multiplied in 32 bits, since a product such as 23333 * 3 does not fit in 16.
        v[i] = float(int32_t(component) * int32_t(scale));
    }
    v[3] = 1.0f;
    return UTIL_SHORTVECTOR_RESULT;
}

int UtilWriteQuaternion(char** cursor, const float* q)
{
    // q and -q are the same rotation: store the one whose w is not negative.
    const int sign = q[3] >= 0.0f ? 1 : -1;
    // For (0.5, 0.5, 0.5, -0.5) each component becomes 16000 and then -16000. The reader gets -0.5
    // three times and w = sqrt(1 - 0.75) = 0.5, the same rotation.
    for (int i = 0; i < 3; i++)
        UtilWriteShort(cursor, short(int16_t(TruncatedShort(q[i] * UTIL_QUATERNION_SCALE) * sign)));
    return UTIL_QUATERNION_RESULT;
}

// Moves the cursor 6 bytes while returning 8, so an aligned read that follows may skip 2 bytes
// first.
int UtilReadQuaternion(char** cursor, float* q)
{
    for (int i = 0; i < 3; i++) {
        short component;
        UtilReadShort(cursor, &component);
        q[i] = float(component) / UTIL_QUATERNION_SCALE;
    }
    // A quaternion written a little longer than unit would give a negative
    // radicand, and w NaN: it reads back with w = 0.
    const float radicand = 1.0f - (q[0] * q[0] + q[1] * q[1] + q[2] * q[2]);
    q[3] = std::sqrt(radicand > 0.0f ? radicand : 0.0f);
    return UTIL_QUATERNION_RESULT;
}
