// The overlay mode: lies just below the root game mode for the whole session
// and draws the game's 2D layer.
#pragma once
#include "feCore/CFMode.h"

class CMode_Overlays : public CFMode {
public:
    CMode_Overlays();
};

CFFactoryClass* ClassFactory_CMode_Overlays();
