// Lighting rigs: a few of a world's dynamic lights, chosen for one node or
// one view, each with a weight that fades it in and out as it gains and
// loses importance, so that lights do not pop. The world fills a rig
// (CFMode_World::GetMostInfluentialLights) and puts it into force.
//
// Every rig made here is kept in a list of live rigs, so that a light
// going away can leave all of them at once (frRemoveLightFromRigs).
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
    TFLightingRig* nextLive;   // the list of live rigs
    TFLightingRig* prevLive;
    TFRigLight lights[1];   // capacity entries
};

// A new empty rig for that many lights (zeroed, first use set), or null
// when the count is below 1 or there is no memory. The creator frees it
// with DeleteLightingRig.
TFLightingRig* CreateLightingRig(int lights, unsigned char fadeStep);
// The order of rig candidates, for qsort: 1 when the first key is greater, -1 when smaller, else 0.
int fSortLightCallback(const void* a, const void* b);
// Frees a rig made by CreateLightingRig; null is ignored.
void DeleteLightingRig(TFLightingRig* rig);
// Takes the light out of every live rig, the later entries closing up.
void frRemoveLightFromRigs(const CFWorldNodeLight* light);
