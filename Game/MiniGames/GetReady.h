// The mini-games' start countdown, shown before play begins.
#pragma once

// The countdown text's key for the seconds left: "GET_READY_GET_READY" above 3, then "GET_READY_3", "_2", "_1".
inline const char* GetReadyKey(float secondsLeft)
{
    return secondsLeft > 3.0f   ? "GET_READY_GET_READY"
           : secondsLeft > 2.0f ? "GET_READY_3"
           : secondsLeft > 1.0f ? "GET_READY_2"
                                : "GET_READY_1";
}
