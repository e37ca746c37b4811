// The damage table.
#include "Framework/Player/SDamage.h"

#include <cmath>

int32_t g_DamageValues[DAMAGEDBY_COUNT] = {
    1, 2, 2, 4, 16, 1, 1, 2, 6, 1,     // 0 to 9
    1, 5, 5, 1, 1, 1, 1, 1, 1, 1,      // 10 to 19
    1, 6, 5, 0, 40, 20, 18, 2, 999, 5, // 20 to 29
    1, 999, 1, 1,                      // 30 to 33
};

// The range test comes before the lookup because the enum is a plain int32_t underneath, so a cast
// value such as -1 or 34 would otherwise read past the table.
int SDamage::GetDamage(EDamagedBy cause)
{
    return cause >= 0 && cause < DAMAGEDBY_COUNT ? g_DamageValues[cause] : 0;
}

SDamage SDamage::Of(EDamagedBy cause, const float* position, const float* direction)
{
    SDamage damage{};
    damage.m_cause = cause;
    damage.m_amount = GetDamage(cause);
    // Dividing by the length makes the direction unit: (3, 0, 4) has length 5 and becomes (0.6, 0,
    // 0.8).
    const float length =
        std::sqrt(direction[0] * direction[0] + direction[1] * direction[1] + direction[2] * direction[2]);
    for (int axis = 0; axis < 3; axis++) {
        damage.m_position[axis] = position[axis];
        damage.m_direction[axis] = length > 0.0f ? direction[axis] / length : 0.0f;
    }
    damage.m_position[3] = 1.0f;
    return damage;
}
