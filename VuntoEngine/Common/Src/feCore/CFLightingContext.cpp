// Lighting contexts and their light sources.
#include "feCore/CFLightingContext.h"

#include "bKernel/heap/bHeap.h"
#include "feCore/fRing.h"

// Keeps a context's lights in two rings, on and off, and mirrors the on ring into the actor layer
// while the context is active. Activating one context first deactivates the current one, so their
// lights do not mix. Updates advance the lights and the ambient colour in memory, and fActivate
// hands the colour to the actor layer.
CFLightingContext* fCurrentLightingContext;

// Linked to itself, a light is a ring of one, which is also how an empty ring's head looks. The
// first reference is the creator's.
CFLightsource::CFLightsource() : fLight(), fRefCount(1), fNext(this), fPrev(this), fFlags(0) {}

CFLightsource::~CFLightsource()
{
    // Ring heads never go through baCreateLight, so they have nothing to delete here.
    if (fLight.next)
        baDeleteLight(&fLight);
    fUnlink();
}

void CFLightsource::Update(float) {}

void CFLightsource::AddRef() { fRefCount++; }

int CFLightsource::Release()
{
    if (fRefCount == 1) {
        delete this;
        return 0;
    }
    return --fRefCount;
}

void CFLightsource::fInsertAfter(CFLightsource* head) { fRingInsertAfter(this, head); }

void CFLightsource::fUnlink() { fRingUnlink(this); }

CFLightingContext::CFLightingContext(const char* className)
    : CFFactoryClass(className), fActive(0), fAmbientChange(), fAmbient{100.0f, 100.0f, 100.0f}
{
}

CFFactoryClass* ClassFactory_CFLightingContext()
{
    return new ("File", 0, BALLOC_ENGINE) CFLightingContext("CFLightingContext");
}

// Releases every light of a ring.
static void fReleaseRing(CFLightsource& head)
{
    while (head.fNext != &head) {
        CFLightsource* light = head.fNext;
        // The context's reference goes; a light still held elsewhere leaves the ring.
        light->fUnlink();
        light->Release();
    }
}

CFLightingContext::~CFLightingContext()
{
    // The lights go dark while they are still in the enabled ring, because fDeactivate finds them
    // there.
    if (fActive) {
        fDeactivate();
        fCurrentLightingContext = nullptr;
    }
    fReleaseRing(fDisabledLights);
    fReleaseRing(fEnabledLights);
}

CFLightsource* CFLightingContext::AddLight(CFLightsource* light, unsigned int flags)
{
    if (light) {
        // The enabled bit is held back, since Enable returns early for a light that already has it
        // and would leave this one in the disabled ring.
        light->fFlags = flags & ~FLIGHTFLAG_ENABLED;
        light->AddRef();
    } else {
        light = new ("File", 0, BALLOC_ENGINE) CFLightsource;
        if (!light)
            return nullptr;
        light->fFlags = flags & ~FLIGHTFLAG_ENABLED;
    }
    light->fInsertAfter(&fDisabledLights);
    // Must come before Enable, which in an active context passes the light straight to
    // baEnableLight.
    baCreateLight(&light->fLight, (flags & FLIGHTFLAG_CHANNEL1) ? uint32_t(BLIGHTFLAG_SPECULAR) : 0u);
    if (flags & FLIGHTFLAG_ENABLED)
        Enable(light, 1);
    return light;
}

void CFLightingContext::Enable(CFLightsource* light, int on)
{
    if ((light->fFlags & FLIGHTFLAG_ENABLED) && on)
        return;
    light->fFlags = on ? light->fFlags | FLIGHTFLAG_ENABLED : light->fFlags & ~FLIGHTFLAG_ENABLED;
    light->fInsertAfter(on ? &fEnabledLights : &fDisabledLights);
    // In an inactive context the ring alone records the change, and fActivate applies it later.
    if (fActive)
        baEnableLight(&light->fLight, on);
}

void CFLightingContext::DisableAllLights()
{
    while (fEnabledLights.fNext != &fEnabledLights)
        Enable(fEnabledLights.fNext, 0);
}

void CFLightingContext::SetAmbientColour(int red, int green, int blue, EFChangeType type, float duration)
{
    fSetChangeable(fAmbientChange, {float(red), float(green), float(blue)}, type, duration, fAmbient,
                   static_cast<float*>(nullptr));
}

void CFLightingContext::fUpdate(float dt)
{
    fRingForEach(fEnabledLights, [dt](CFLightsource* light) { light->Update(dt); });
    fAdvanceChange(fAmbientChange, dt, fAmbient);
}

void CFLightingContext::fActivate()
{
    // Sent before the early return, so that a fading colour still gets through when the context is
    // already active.
    baSetAmbientLight(fTruncate(fAmbient[0]), fTruncate(fAmbient[1]), fTruncate(fAmbient[2]));
    if (fActive)
        return;
    // The old context goes first: its fDeactivate clears fCurrentLightingContext and would wipe
    // out the new value if that were set before.
    if (fCurrentLightingContext)
        fCurrentLightingContext->fDeactivate();
    fCurrentLightingContext = this;
    fActive = 1;
    fRingForEach(fEnabledLights, [](CFLightsource* light) { baEnableLight(&light->fLight, 1); });
}

void CFLightingContext::fDeactivate()
{
    fCurrentLightingContext = nullptr;
    fActive = 0;
    // The lights stay in the enabled ring, so the next activation lights them again.
    fRingForEach(fEnabledLights, [](CFLightsource* light) { baEnableLight(&light->fLight, 0); });
}
