// 8-bit formatting and printable copies of raw bytes.
#include <cstdio>

#include "bKernel/bString.h"

// Text that does not fit is cut; the result is what was written.
int bkStringNPrintf(char* destination, unsigned int size, const char* format, ...)
{
    if (size == 0)
        return 0;
    va_list args;
    va_start(args, format);
    int wanted = vsnprintf(destination, size, format, args);
    va_end(args);
    if (wanted < 0) {
        destination[0] = 0;
        return 0;
    }
    return (unsigned int)wanted < size ? wanted : int(size - 1);
}

char* bkDataToSafeString(const unsigned char* data, int length, char* destination, int destinationSize)
{
    if (destinationSize < 1)
        return destination;
    int count = length < destinationSize - 1 ? length : destinationSize - 1;
    if (!data || count < 1)
        count = 0;
    for (int i = 0; i < count; i++)
        destination[i] = data[i] < 32 ? '.' : char(data[i]);
    destination[count] = 0;
    return destination;
}
