// Placeholder until sound contexts are built: silent.
#include "bKernel/heap/bHeap.h"
#include "feCore/CFSoundContext.h"

// Keeps a context that can be made and updated but plays nothing: a play answers -1, as for a name
// with nothing loaded.
CFSoundContext::CFSoundContext(const char* className) : CFFactoryClass(className), fOwner(nullptr) {}
void CFSoundContext::fUpdate(float) {}
void CFSoundContext::fActivate() {}
void CFSoundContext::fDeactivate() {}
int CFSoundContext::PlaySound(unsigned int, int, unsigned int) { return -1; }

CFFactoryClass* ClassFactory_CFSoundContext() { return new ("File", 0, BALLOC_ENGINE) CFSoundContext("CFSoundContext"); }
