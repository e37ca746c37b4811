// The damage table.
#include "Framework/Player/SDamage.h"

int32_t g_DamageValues[DAMAGEDBY_COUNT] = {
    1, 2, 2, 4, 16, 1, 1, 2, 6, 1,     // 0 to 9
    1, 5, 5, 1, 1, 1, 1, 1, 1, 1,      // 10 to 19
    1, 6, 5, 0, 40, 20, 18, 2, 999, 5, // 20 to 29
    1, 999, 1, 1,                      // 30 to 33
};

int SDamage::GetDamage(EDamagedBy cause)
{
    return cause >= 0 && cause < DAMAGEDBY_COUNT ? g_DamageValues[cause] : 0;
}
