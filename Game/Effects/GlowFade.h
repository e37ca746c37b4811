// The fades the glow discs and the counter-rotating sprites share: a start
// begins the fade in (with fades on and a fade-in time), a stop runs the
// fade-out time down (none with fades off), and the effect finishes once
// that time has run out.
#pragma once
#include <cstdint>

#include "frRuntime/CFWorldNodeEffect.h"

// On a start: fading in from 0 when fades are on and there is a fade-in time.
inline void GlowFadeStart(int32_t fadeFlag, float fadeInTime, int32_t& fadingIn, float& timer)
{
    fadingIn = fadeFlag && fadeInTime != 0.0f;
    if (fadingIn)
        timer = 0.0f;
}

// One update of the seconds: the fade in runs up, or a stop's fade out runs
// down and sets the effect idle once below 0.
inline void GlowFadeStep(uint32_t& effectFlags, float fadeInTime, int32_t& fadingIn, float& timer, float seconds)
{
    if (!(effectFlags & FEFFECT_STOPPING)) {
        if (fadingIn) {
            timer += seconds;
            if (timer > fadeInTime)
                fadingIn = 0;
        }
        return;
    }
    timer -= seconds;
    if (timer < 0.0f)
        effectFlags |= FEFFECT_IDLE;
}
