// A mode of the tests' own that reads (and may steer) a booted game every
// frame: polled before the screens, whose opaque flags would hide it below
// them, and under every screen, the splash among them, which hides the
// updates below it.
#pragma once
#include "VuntoEngine/Common/Src/feCore/CFMode.h"

class CProbeMode : public CFMode {
public:
    explicit CProbeMode(const char* name) : CFMode(name)
    {
        SetPollFlags(fFocusBit(FMODEFOCUS_UPDATE), 0xFFFFFFFF);
        fPhaseOrder[FMODEFOCUS_UPDATE] = -10;
        fBehaviour[FMODEFOCUS_UPDATE] = FMODEBEHAVIOUR_ALWAYS;
    }
};
