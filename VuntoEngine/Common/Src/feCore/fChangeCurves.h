// The shapes of a change over time, as a factor of the elapsed fraction t of
// its duration. A changed value is start + (target - start) * factor.
#pragma once

enum EFChangeType : int {
    FCHANGE_NONE = 0,        // callers treat it as no change running
    FCHANGE_LINEAR = 1,      // t
    FCHANGE_EASEIN = 2,      // 1 - cos(t * pi/2)
    FCHANGE_EASEOUT = 3,     // sin(t * pi/2)
    FCHANGE_EASEINOUT = 4,   // (1 - cos(t * pi)) * 0.5
    FCHANGE_ATONCE = 5,      // 1
};

// Any t above 1 gives 1; types outside 1 to 4 give 1. t is not clamped below.
float fuGetChangeFactor(EFChangeType type, float t);
// The curve alone, for any t: what timed properties use, whose loops can
// briefly run past the end.
float fChangeCurve(int type, float t);
