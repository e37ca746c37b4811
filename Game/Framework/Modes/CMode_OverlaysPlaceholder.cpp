// Placeholder until the overlay layer is built: an empty mode.
#include "Framework/Modes/CMode_Overlays.h"

#include "bKernel/heap/bHeap.h"

CMode_Overlays::CMode_Overlays() : CFMode("CMode_Overlays") {}

CFFactoryClass* ClassFactory_CMode_Overlays() { return new ("File", 0, BALLOC_GAME) CMode_Overlays; }
