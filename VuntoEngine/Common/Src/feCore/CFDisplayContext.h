// What a mode wants the screen to look like when its scene begins: the flip
// colour and whether the frame and the depth buffer are cleared, the fog and
// the viewport, each set at once or changed over time along a change curve.
// Times are in sixtieths of a second.
#pragma once
#include <cstdint>

#include "feCore/CFFactoryClass.h"
#include "feCore/fChange.h"

enum : uint32_t {
    FDISPLAYFLAG_FOG = 0x80000000,
    FDISPLAYFLAG_CLEAR = 0x40000000,        // to the flip colour
    FDISPLAYFLAG_CLEARDEPTH = 0x20000000,
    FDISPLAYFLAG_VIEWPORT = 0x10000000,
};

class CFDisplayContext : public CFFactoryClass {
public:
    explicit CFDisplayContext(const char* className);
    ~CFDisplayContext() override;

    void SetFlags(unsigned int value, unsigned int mask);
    void SetFogColour(int red, int green, int blue, EFChangeType type, float duration);
    // Alpha is on the 0 to 128 scale; a timed change leaves it as it is.
    void SetFlipColour(int red, int green, int blue, int alpha, EFChangeType type, float duration);
    void SetFogDistance(float nearDistance, float farDistance, EFChangeType type, float duration);
    // A width or height below 0 follows the screen's.
    void SetViewport(int x, int y, int width, int height, EFChangeType type, float duration);
    void fUpdate(float dt60ths);
    void fSetupDisplay();

    TFChange<float, 2> fFogDistanceChange;
    float fFogColour[3];
    TFChange<int32_t, 3> fFogColourChange;
    float fFlipColour[4];
    TFChange<int32_t, 4> fFlipColourChange;
    float fViewport[4];
    TFChange<int32_t, 4> fViewportChange;
    int32_t fAppliedFlipColour[4];
    int32_t fAppliedFogColour[3];
    float fFogRange[2];   // applied near and far
    int32_t fAppliedViewport[4];
    uint32_t fFlags;
};

CFFactoryClass* ClassFactory_CFDisplayContext();

extern CFDisplayContext* feGlobalDisplayContext;
// The context that last began a scene.
extern CFDisplayContext* feCurrentDisplayContext;
