// Homers.
#include "Framework/Util/Homers.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "frRuntime/frSchemaFields.h"

float g_powLookUpTables[POWTABLE_ROWS][POWTABLE_COLUMNS];

namespace {

constexpr float POWTABLE_STEP = 0.3f;   // the exponent step between rows
constexpr float POWTABLE_HALFSTEP = 0.15f;
constexpr float POWTABLE_BASES = 250.0f;

// value moved by (target - value) x fraction, at most maxSpeed x dt either way.
float InertiaStep(float value, float target, float fraction, float maxSpeed, float dt)
{
    // The cap applies after the fraction: from 0 towards 100 with fraction 0.23, maxSpeed 10 and
    // dt 1, the step of 23 is cut to 10.
    const float limit = maxSpeed * dt;
    float step = (target - value) * fraction;
    if (step > limit)
        step = limit;
    if (step < -limit)
        step = -limit;
    return value + step;
}

}   // namespace

float PowerByFrame(float base, float dt)
{
    // The table covers bases 0 to 1 only; this test keeps the column within 0 to 250.
    if (base < 0.0f || base > 1.0f)
        return std::pow(base, dt);
    // Subtracting half a step centres each row on its exponent: dt 1 gives about 2.83, hence row
    // 2, whose exponent is 0.9.
    const int64_t row = fFloatToInt64((dt - POWTABLE_HALFSTEP) / POWTABLE_STEP);
    if (row < 0 || row >= POWTABLE_ROWS)
        return std::pow(base, dt);
    return g_powLookUpTables[row][fFloatToInt64(base * POWTABLE_BASES)];
}

// With factor 0.25 and dt 1, the base 0.75 is read as 187/250 and raised to 0.9, so about 0.23 of
// the distance is covered.
float CoveredFraction(float factor, float dt) { return 1.0f - PowerByFrame(1.0f - factor, dt); }

void InitPowLookUpTables()
{
    for (int i = 0; i < POWTABLE_ROWS; i++) {
        // Row 0 gets exponent 0.3 and row 19 gets 6.0; PowerByFrame's step and half step must
        // match this spacing.
        const float exponent = 6.0f * float(i + 1) / float(POWTABLE_ROWS);
        for (int j = 0; j < POWTABLE_COLUMNS; j++)
            g_powLookUpTables[i][j] = std::pow(float(j) / POWTABLE_BASES, exponent);
    }
}

void CHomerLinear::Init(float value, float target, float rate)
{
    m_value = value;
    Init(target, rate);
}

// Leaves m_value alone, so a moving homer can be given a new target without a jump.
void CHomerLinear::Init(float target, float rate)
{
    m_target = target;
    m_rate = rate;
}

float CHomerLinear::Update(float dt)
{
    const float d = m_target - m_value;
    const float step = m_rate * dt;
    // Landing on the target when less than a step remains prevents overshooting: from 9 to 10 with
    // a step of 2, the value becomes 10 and 1 is returned.
    if (std::fabs(d) < step) {
        m_value = m_target;
        return d;
    }
    m_value = d > 0.0f ? m_value + step : m_value - step;
    return step;
}

void CHomerInertia::Init(float value, float target, float factor, float maxSpeed)
{
    m_value = value;
    Init(target, factor, maxSpeed);
}

void CHomerInertia::Init(float target, float factor, float maxSpeed)
{
    m_target = target;
    m_factor = factor;
    m_maxSpeed = maxSpeed;
}

void CHomerInertia::Update(float dt)
{
    // The step shrinks with the distance left, and nothing here snaps the value to the target.
    m_value = InertiaStep(m_value, m_target, CoveredFraction(m_factor, dt), m_maxSpeed, dt);
}

void CHomerVectorInertia::Init(const float* value, const float* target, float factor, float maxSpeed)
{
    // Copies four floats, so the caller's array must hold w too, although Update moves only the
    // first three.
    std::memcpy(m_value, value, sizeof m_value);
    Init(target, factor, maxSpeed);
}

void CHomerVectorInertia::Init(const float* target, float factor, float maxSpeed)
{
    std::memcpy(m_target, target, sizeof m_target);
    m_factor = factor;
    m_maxSpeed = maxSpeed;
}

void CHomerVectorInertia::Update(float dt)
{
    const float fraction = CoveredFraction(m_factor, dt);
    float e[3];
    for (int i = 0; i < 3; i++)
        e[i] = m_target[i] - m_value[i];
    const float length = std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
    // At the target there is no direction, and the division below would give NaN.
    if (length == 0.0f)
        return;
    // The cap is on the whole length, which keeps the path straight: an offset of (3, 0, 4) with a
    // step of 1 moves by (0.6, 0, 0.8).
    const float step = std::min(length * fraction, m_maxSpeed * dt);
    for (int i = 0; i < 3; i++)
        m_value[i] += e[i] / length * step;
}

void CHomerIndependantVectorInertia::Init(const float* value, const float* target, const float* factor,
                                          const float* maxSpeed)
{
    // All four arrays are read as four floats each.
    std::memcpy(m_value, value, sizeof m_value);
    std::memcpy(m_target, target, sizeof m_target);
    std::memcpy(m_factor, factor, sizeof m_factor);
    std::memcpy(m_maxSpeed, maxSpeed, sizeof m_maxSpeed);
}

void CHomerIndependantVectorInertia::Init(const float* value, const float* target, float factor, float maxSpeed)
{
    // The fourth entries only fill the arrays; Update does not read them.
    const float factors[4] = {factor, factor, factor, 1.0f};
    const float speeds[4] = {maxSpeed, maxSpeed, maxSpeed, 1.0f};
    Init(value, target, factors, speeds);
}

void CHomerIndependantVectorInertia::Update(float dt)
{
    // Each axis is capped by itself, so the path can bend when one axis reaches its limit and
    // another does not.
    for (int i = 0; i < 3; i++)
        m_value[i] = InertiaStep(m_value[i], m_target[i], CoveredFraction(m_factor[i], dt), m_maxSpeed[i], dt);
    m_value[3] = 1.0f;
}
