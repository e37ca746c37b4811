// The console's shifts. Its shift instructions take the count modulo 64 and
// give 0 for a count of 32 to 63, where C++ leaves a shift by 32 or more
// undefined; counts that come from data go through these.
#pragma once
#include <cstdint>

// The value shifted left by the count as the console shifts: 0 when the count mod 64 is 32 or more.
constexpr uint32_t bkShiftLeft(uint32_t value, uint32_t count)
{
    count &= 63;
    return count < 32 ? value << count : 0;
}
