// 16-bit strings: code units ending with a 0 unit; 8-bit text widens by code
// value.
#include "bKernel/bString.h"

// Copies, measures, compares and searches 16-bit strings one code unit at a time, with no special
// handling of surrogate pairs. The copying loops also write the terminator, so a destination needs
// room for it.
void bkString8to16(char16_t* destination, const char* source)
{
    do
        *destination++ = char16_t(uint8_t(*source));
    while (*source++);
}

void bkString16to8(char* destination, const char16_t* source)
{
    // Keeps only the low byte of each unit: 0x0141 becomes 0x41.
    do
        *destination++ = char(uint8_t(*source));
    while (*source++);
}

int bkStringLength16(const char16_t* string)
{
    int length = 0;
    while (string[length])
        length++;
    return length;
}

void bkStringCopy16(char16_t* destination, const char16_t* source)
{
    do
        *destination++ = *source;
    while (*source++);
}

int bkStringCompare16(const char16_t* a, const char16_t* b, int count)
{
    // A count of 0 or less compares up to the terminator.
    for (int i = 0; count <= 0 || i < count; i++) {
        if (a[i] != b[i])
            return a[i] < b[i] ? -1 : 1;
        if (!a[i])
            break;
    }
    return 0;
}

const char16_t* bkStringFindLetter16(const char16_t* string, char16_t unit)
{
    if (!unit)
        return nullptr;
    for (; *string; string++)
        if (*string == unit)
            return string;
    return nullptr;
}
