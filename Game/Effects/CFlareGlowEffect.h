// The flare glow: up to two additive squares stacked on the node, each
// turning at its own rate and pulsing in size, facing along the node's
// direction or towards the camera. Both layers share one square mesh, a
// grid of columns by rows built once as a single triangle strip.
#pragma once
#include <cstdint>

#include "bDisplay/bPrimitive.h"
#include "frRuntime/CFWorldNodeEffect.h"

class CECGlowEffect;

class CFlareGlowEffect : public CFWorldNodeEffect {
public:
    // Finishes by itself; polled 0x88000000, not 0x01000000.
    CFlareGlowEffect();
    // Frees the mesh.
    ~CFlareGlowEffect() override;
    // The effect's; on the first pass the layers from the class and the mesh.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // The effect's; on the last pass frees the mesh.
    void PreShutdown(int pass) override;
    // Pulse timers, spins and texture frames, then the effect's Update.
    void Update() override;
    // Each layer's square through its own matrix.
    void Render_Foreground(TFRoomViewInfo* view) override;

    // The grid's texture coordinates into the scratch array.
    void CreateLocalUVCoords();
    // The grid's points into the scratch array and the strip into the mesh.
    void CreateLocalSpriteCoords();

    float m_angle[2] = {};
    float m_spin[2] = {};
    float m_size[2] = {};   // world units
    float m_pulse[2] = {};
    float m_period[2] = {};
    int32_t m_alpha[2] = {};
    int32_t m_alphaCopy[2] = {};
    float m_pulseTimer[2] = {};
    int32_t m_vertexCount = 0;
    _TBPrimVertex* m_pVerts = nullptr;
    float (*m_pGridPoints)[4] = nullptr;   // scratch while building
    float (*m_pGridUVs)[2] = nullptr;

private:
    // Frees the mesh and the scratch arrays.
    void FreeMesh();
    // The grid's point count across and down.
    int Across() const;
    int Down() const;
};
