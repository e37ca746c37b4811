// Effect nodes: effects with a timed start, stop and finish, switched on and
// off by scripts and by their owners. A particle system keeps the point its
// next particles leave from.
#pragma once
#include "bMaths/bMathsTypes.h"
#include "frRuntime/CFWorldNodeAdvanced.h"

class CFWorldNodeEffect : public CFWorldNodeAdvanced {
public:
    explicit CFWorldNodeEffect(EFWorldNodeSubType subType);

    virtual void SwitchOn();
    virtual void SwitchOff();

    int32_t fSwitchedOn = 0;
    TBVector fEmitterPosition = {0.0f, 0.0f, 0.0f, 1.0f};
};
