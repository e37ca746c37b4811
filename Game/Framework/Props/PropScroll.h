// Texture scroll offsets of the scrolling props.
#pragma once

// The offset moved back into 0 to 1 by one step: 1 off above 1, 1 on below 0.
inline float WrapScrollOnce(float value)
{
    if (value > 1.0f)
        return value - 1.0f;
    if (value < 0.0f)
        return value + 1.0f;
    return value;
}
