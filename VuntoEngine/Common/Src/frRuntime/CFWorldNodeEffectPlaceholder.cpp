// Placeholder until the effect nodes are built: switching only records the state.
#include "frRuntime/CFWorldNodeEffect.h"

CFWorldNodeEffect::CFWorldNodeEffect(EFWorldNodeSubType subType)
    : CFWorldNodeAdvanced(FWORLDNODETYPE_EFFECT, subType)
{
}

void CFWorldNodeEffect::SwitchOn() { fSwitchedOn = 1; }

void CFWorldNodeEffect::SwitchOff() { fSwitchedOn = 0; }
