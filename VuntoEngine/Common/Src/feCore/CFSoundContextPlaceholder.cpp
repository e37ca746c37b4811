// Placeholder until sound contexts are built: silent; nothing is made or played.
#include "bKernel/heap/bHeap.h"
#include "feCore/CFSoundContext.h"

CFSoundContext::CFSoundContext(const char* className) : CFFactoryClass(className), fOwner(nullptr) {}
void CFSoundContext::fUpdate(float) {}
void CFSoundContext::fActivate() {}
void CFSoundContext::fDeactivate() {}
CFSoundResource* CFSoundContext::CreateSound(unsigned int, unsigned int, unsigned int, int, unsigned int)
{
    return nullptr;
}
CFSoundResource* CFSoundContext::CreateSoundPositional(unsigned int, unsigned int, unsigned int, CFTransform*, int,
                                                       unsigned int)
{
    return nullptr;
}
int CFSoundContext::PlaySound(unsigned int, int, unsigned int) { return -1; }
int CFSoundContext::PlaySoundPositional(unsigned int, int, float*, float, float, unsigned int) { return -1; }
void CFSoundContext::StopSound(unsigned int) {}

CFFactoryClass* ClassFactory_CFSoundContext() { return new ("File", 0, BALLOC_ENGINE) CFSoundContext("CFSoundContext"); }
