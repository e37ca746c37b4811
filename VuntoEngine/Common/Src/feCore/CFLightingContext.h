// The lights and the ambient colour a mode draws with. Lights are kept
// switched on or off in two rings; only the active context's switched-on
// lights are lit in the actor layer.
#pragma once
#include <cstdint>

#include "bActor/bLight.h"
#include "feCore/CFFactoryClass.h"
#include "feCore/fChange.h"

enum : uint32_t {
    FLIGHTFLAG_ENABLED = 0x20000000,   // in the switched-on ring
    FLIGHTFLAG_CHANNEL1 = 0x40000000,  // feeds the second lighting channel
};

class CFLightsource {
public:
    CFLightsource();
    virtual ~CFLightsource();
    // Called with the frame time for every switched-on light at each context update.
    virtual void Update(float dt60ths);

    void AddRef();
    // The new count; at 0 the light is deleted.
    int Release();
    void fInsertAfter(CFLightsource* head);
    void fUnlink();

    _TBLightsource fLight;
    int32_t fRefCount;
    CFLightsource* fNext;
    CFLightsource* fPrev;
    uint32_t fFlags;
};

class CFLightingContext : public CFFactoryClass {
public:
    explicit CFLightingContext(const char* className);
    ~CFLightingContext() override;

    // Adds a light (a new one when null) switched off, or on with FLIGHTFLAG_ENABLED.
    CFLightsource* AddLight(CFLightsource* light, unsigned int flags);
    void Enable(CFLightsource* light, int on);
    void DisableAllLights();
    // Colour 0 to 255 per channel; duration in sixtieths of a second.
    void SetAmbientColour(int red, int green, int blue, EFChangeType type, float duration);
    void fUpdate(float dt60ths);
    void fActivate();
    void fDeactivate();

    uint32_t fActive;
    CFLightsource fEnabledLights;    // ring heads, never lights themselves
    CFLightsource fDisabledLights;
    TFChange<float, 3> fAmbientChange;
    float fAmbient[3];
};

CFFactoryClass* ClassFactory_CFLightingContext();

extern CFLightingContext* fCurrentLightingContext;
