// Placeholder until the front end is built: an empty mode.
#include "FrontEnd/CMode_Frontend.h"

#include "bKernel/heap/bHeap.h"

CMode_Frontend::CMode_Frontend() : CFMode("CMode_Frontend") {}

CFFactoryClass* ClassFactory_CMode_Frontend() { return new ("File", 0, BALLOC_GAME) CMode_Frontend; }
