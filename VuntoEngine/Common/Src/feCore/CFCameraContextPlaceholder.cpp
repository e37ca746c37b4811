// Placeholder until camera contexts are built: no camera to set up.
#include "bKernel/heap/bHeap.h"
#include "feCore/CFCameraContext.h"

CFCameraContext::CFCameraContext(const char* className) : CFFactoryClass(className) {}
void CFCameraContext::SetupView() {}
void CFCameraContext::fUpdate(float) {}
void CFCameraContext::fInput(float) {}

CFFactoryClass* ClassFactory_CFCameraContext()
{
    return new ("File", 0, BALLOC_ENGINE) CFCameraContext("CFCameraContext");
}
