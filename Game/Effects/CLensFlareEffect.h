// A lens flare for a bright point in the world (typically the sun), at the
// node's position: while the point is on screen and nothing of the occluding
// simulation lies between it and the camera, an additive wash brightens the
// whole screen, strongest with the point at the screen's centre, and 16
// additive sprites sit along the line from the point through the centre,
// shrinking and fading as the point's disc reaches the screen's edge. A
// light node linking the flare sets its intensity and occluding simulation.
#pragma once
#include <cstdint>

#include "frRuntime/CFWorldNodeEffect.h"

struct _TBPrimVertex;
struct _TBSimulation;

// One flare element: its image, its place along the flare line, its size and alpha.
struct SLensFlareElement {
    int image;
    float position;
    float size;
    float alpha;
};

// The 16 elements of every flare.
extern const SLensFlareElement gs_axEffectImageData[16];

class CLensFlareEffect : public CFWorldNodeEffect {
public:
    // Sets the node flags 0x88000000.
    CLensFlareEffect();
    ~CLensFlareEffect() override;
    // First pass: the vertex list and the occluding simulation.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // Last pass: the vertex list goes.
    void PreShutdown(int pass) override;
    // The wash and the elements, when the point is on screen and not hidden.
    void Render_Foreground(TFRoomViewInfo* view) override;

    // 0 when the ray from `from` along `vector` hits anything of the simulation, else 1.
    static float SimulationCollision(_TBSimulation* simulation, float* from, float* vector, float radius);

    _TBPrimVertex* m_pVertices = nullptr;   // 4 for the wash, then 4 per element
    _TBSimulation* m_pOccluder = nullptr;
    float m_intensity = 0.4f;
    int32_t m_elementCount = 16;
};
