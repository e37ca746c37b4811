// A running change of a few values along a change curve: the target, the
// start, the duration and the time elapsed, in the caller's time unit.
#pragma once
#include <cstdint>

#include "feCore/fChangeCurves.h"

template <class T, int N>
struct TFChange {
    T target[N];
    T start[N];
    float duration;
    float elapsed;
    EFChangeType type;   // FCHANGE_NONE: nothing running
};

// Starts a change from the start values towards the given ones.
template <class T, int N, class S>
void fStartChange(TFChange<T, N>& change, const T (&target)[N], const S* start, EFChangeType type, float duration)
{
    change.type = type;
    change.duration = duration;
    change.elapsed = 0.0f;
    for (int i = 0; i < N; i++) {
        change.target[i] = target[i];
        change.start[i] = T(start[i]);
    }
}

// Advances a running change by dt and moves the first `moved` current values;
// the change stops when its curve reaches the end.
template <class T, int N>
void fAdvanceChange(TFChange<T, N>& change, float dt, float* current, int moved = N)
{
    if (change.type == FCHANGE_NONE)
        return;
    change.elapsed += dt;
    // A change of no duration is over at once.
    const float t = change.duration > 0.0f ? change.elapsed / change.duration : 1.0f;
    const float f = fuGetChangeFactor(change.type, t);
    if (f >= 1.0f) {
        for (int i = 0; i < moved; i++)
            current[i] = float(change.target[i]);
        change.type = FCHANGE_NONE;
        return;
    }
    for (int i = 0; i < moved; i++)
        current[i] = float(change.target[i]) * f + float(change.start[i]) * (1.0f - f);
}

// The setters' common pattern. FCHANGE_NONE: ignored. FCHANGE_ATONCE: the
// values become the applied ones (and the current ones, when given) and a
// running change stops. Any other type: a change starts from the applied values.
template <class T, int N, class A>
void fSetChangeable(TFChange<T, N>& change, const T (&values)[N], EFChangeType type, float duration, A* applied,
                    float* current)
{
    if (type == FCHANGE_NONE)
        return;
    if (type == FCHANGE_ATONCE) {
        for (int i = 0; i < N; i++) {
            applied[i] = A(values[i]);
            if (current)
                current[i] = float(values[i]);
        }
        change.type = FCHANGE_NONE;
        return;
    }
    fStartChange(change, values, applied, type, duration);
}

// A float truncated toward zero, through a 64-bit integer.
inline int32_t fTruncate(float value) { return int32_t(int64_t(value)); }
