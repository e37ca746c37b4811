// Change curves, in single precision.
#include "feCore/fChangeCurves.h"

#include <cmath>

// Turns the elapsed fraction of a change into a blend factor. fuGetChangeFactor caps fractions
// above 1 first, since the eased curves turn back there: ease-out at 1.5 gives about 0.71.
constexpr float FHALF_PI = 1.5707964f;
constexpr float FPI = 3.1415927f;

float fChangeCurve(int type, float t)
{
    switch (type) {
    case FCHANGE_LINEAR: return t;
    case FCHANGE_EASEIN: return 1.0f - std::cos(t * FHALF_PI);
    case FCHANGE_EASEOUT: return std::sin(t * FHALF_PI);
    case FCHANGE_EASEINOUT: return (1.0f - std::cos(t * FPI)) * 0.5f;
    default: return 1.0f;
    }
}

float fuGetChangeFactor(EFChangeType type, float t)
{
    if (t > 1.0f)
        return 1.0f;
    return fChangeCurve(type, t);
}
