// The level-logic nodes' stopped flags in their checkpoint records.
#pragma once

#include "Framework/Saves/CSaveableNode.h"
#include "Framework/Util/UtilStream.h"

// A stopped flag kept as one byte, read back sign-extended.
inline int32_t ReadStoppedByte(char** cursor)
{
    char stopped = 0;
    UtilReadChar(cursor, &stopped);
    return int32_t(static_cast<signed char>(stopped));
}
