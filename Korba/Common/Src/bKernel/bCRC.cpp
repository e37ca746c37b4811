// Name CRCs: polynomial 0x04C11DB7, most significant bit first, no reflection
// and no final XOR, continued from a caller's seed.
#include "bKernel/bString.h"

namespace {

constexpr uint32_t BCRC_POLYNOMIAL = 0x04C11DB7;

uint32_t bCRCEntry(uint32_t byte)
{
    uint32_t crc = byte << 24;
    for (int bit = 0; bit < 8; bit++)
        crc = (crc & 0x80000000u) ? (crc << 1) ^ BCRC_POLYNOMIAL : crc << 1;
    return crc;
}

inline uint32_t bCRCStep(uint32_t crc, uint8_t byte) { return (crc << 8) ^ bCRCtable[(crc >> 24) ^ byte]; }

}   // namespace

// Filled at load as well as by bBuildCRCTable, so a CRC taken before the
// program's run entry (tests, static set-up) is already right.
uint32_t bCRCtable[256];
[[maybe_unused]] static const bool bCRCTableFilled = (bBuildCRCTable(), true);

void bBuildCRCTable()
{
    for (uint32_t i = 0; i < 256; i++)
        bCRCtable[i] = bCRCEntry(i);
}

unsigned int bkCRC32(const unsigned char* data, int length, unsigned int seed)
{
    uint32_t crc = seed;
    for (int i = 0; i < length; i++)
        crc = bCRCStep(crc, data[i]);
    return crc;
}

unsigned int bkStringCRC(const char* name, unsigned int seed)
{
    uint32_t crc = seed;
    for (const char* p = name; *p; p++)
        crc = bCRCStep(crc, uint8_t(*p));
    return crc;
}

unsigned int bkStringLwrCRC(const char* name, unsigned int seed)
{
    uint32_t crc = seed;
    for (const char* p = name; *p; p++) {
        uint8_t byte = uint8_t(*p);
        if (byte >= 'A' && byte <= 'Z')
            byte += 32;
        crc = bCRCStep(crc, byte);
    }
    return crc;
}
