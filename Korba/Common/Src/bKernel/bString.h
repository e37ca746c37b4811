// Name CRCs and 16-bit text.
#pragma once
#include <cstdarg>
#include <cstdint>

extern uint32_t bCRCtable[256];
void bBuildCRCTable();

unsigned int bkCRC32(const unsigned char* data, int length, unsigned int seed);
unsigned int bkStringCRC(const char* name, unsigned int seed);
unsigned int bkStringLwrCRC(const char* name, unsigned int seed);

// 16-bit strings: code units ending with a 0 unit.
void bkString8to16(char16_t* destination, const char* source);
void bkString16to8(char* destination, const char16_t* source);
int bkStringLength16(const char16_t* string);
void bkStringCopy16(char16_t* destination, const char16_t* source);
int bkStringCompare16(const char16_t* a, const char16_t* b, int count);
const char16_t* bkStringFindLetter16(const char16_t* string, char16_t unit);
// Callers give a destination large enough for their formats; the formatter
// never writes more than BSTRING16_FORMAT_LIMIT units, terminator included.
constexpr int BSTRING16_FORMAT_LIMIT = 4096;
int bkStringSprintf16(char16_t* destination, const char* format, ...);
int bkStringVSprintf16(char16_t* destination, const char* format, va_list args);
int bkStringNPrintf(char* destination, unsigned int size, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
char* bkDataToSafeString(const unsigned char* data, int length, char* destination, int destinationSize);
