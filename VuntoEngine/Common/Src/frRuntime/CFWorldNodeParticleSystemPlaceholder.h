// Placeholder until the particle system is built: of its node only what the
// game already writes, the point its next particles leave from and the time
// to its next emission, which a reset starts again. Its factory makes no
// node yet (frNodeFactoriesPlaceholder.cpp).
#pragma once
#include "bMaths/bMathsTypes.h"
#include "frRuntime/CFWorldNodeEffect.h"

class CFWorldNodeParticleSystem : public CFWorldNodeEffect {
public:
    // The effect's reset; the next emission is a whole interval away.
    void Reset() override
    {
        CFWorldNodeEffect::Reset();
        fEmissionTimer = 0.0f;
    }

    TBVector fEmitterPosition = {0.0f, 0.0f, 0.0f, 1.0f};
    float fEmissionTimer = 0.0f;   // seconds
};
