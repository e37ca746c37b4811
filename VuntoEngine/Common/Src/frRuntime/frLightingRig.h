// Lighting rigs: a few of a world's dynamic lights, chosen for one node or
// one view, each with a weight that fades it in and out as it gains and
// loses importance, so that lights do not pop.
#pragma once
#include <cstdint>

class CFWorldNodeLight;

// A colour as the ambient queries give it.
struct TFColour {
    uint8_t red;
    uint8_t green;
    uint8_t blue;
    uint8_t alpha;
};

// A light of a rig and its weight, 0 to 256 (full colour).
struct TFRigLight {
    CFWorldNodeLight* light;
    int32_t weight;
};

constexpr int32_t FLIGHTINGRIG_FULLWEIGHT = 256;
constexpr uint8_t FLIGHTINGRIG_FADESTEP = 10;   // the step of every rig the program makes

struct TFLightingRig {
    int32_t capacity;
    int32_t count;
    uint8_t firstUse;   // lights entering start at full weight
    uint8_t fadeStep;   // weight change per selection
    TFRigLight lights[1];   // capacity entries
};

// A new empty rig for that many lights (zeroed, first use set), or null
// when the count is below 1 or there is no memory. The creator frees it
// with bkHeapFree.
TFLightingRig* CreateLightingRig(int lights, unsigned char fadeStep);
