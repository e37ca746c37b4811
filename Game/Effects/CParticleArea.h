// The particle area: ambient motes (dust, snow, pollen) that always fill a
// cube in front of the current camera. Each mote drifts with the class's
// drift and its own, spins, and fades out where it leaves the cube, to be
// placed again somewhere inside; a new camera, or one that jumps, scatters
// them all again. The motes follow the level world's current room and are
// drawn as screen-facing sprites in one quad list.
#pragma once
#include <cstdint>

#include "Framework/Nodes/CRefPoint.h"
#include "Framework/Util/CLinkedList.h"
#include "bDisplay/bRenderState.h"

class CECParticleAreaEffect;
class CFCamera;
struct _TBPrimVertex2D;
struct _TBTexture;

// A list head, or one mote of a particle area.
class CParticleList : public CLinkedList {
public:
    float position[4] = {0.0f, 0.0f, 0.0f, -1.0f};   // w -1 until first placed
    float driftVelocity[3] = {};
    float one = 1.0f;
    float angle = 0.0f;       // radians
    float spinSpeed = 0.0f;   // radians per second
    float size = 0.0f;
    float spare = 0.0f;
    float fade = 0.0f;   // current, 0 to 1
    float targetFade = 0.0f;
};

class CParticleArea : public CRefPoint {
public:
    CParticleArea();
    // Frees the motes and the vertices.
    ~CParticleArea() override;
    // The advanced node's; at the last pass the motes, from the class.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // The advanced node's; frees the motes and the vertices.
    void PreShutdown(int pass) override;
    // Follows the current room and keeps the motes around the camera.
    void Update() override;
    // The active motes as sprites, in one quad list.
    void Render_Foreground(TFRoomViewInfo* view) override;

    // Places the mote anywhere within the cube around the centre, faded out and fading in.
    void InitParticle(CParticleList* particle, const float* centre);
    // Every point is inside the area: 1.
    int ContainsPoint(float* point);

    enum : int32_t { STATE_DORMANT = 0, STATE_SCATTER = 1, STATE_RUNNING = 2 };

    static TBRenderStateBlock ms_RenderStateBlock_ParticleArea;

    CParticleList m_dormant;
    CParticleList m_active;
    _TBTexture* m_pTexture = nullptr;
    float m_lastCameraPosition[3] = {};
    float m_lastCameraValid = -1.0f;
    int32_t m_state = STATE_DORMANT;
    CECParticleAreaEffect* m_pSettings = nullptr;
    _TBPrimVertex2D* m_pVerts = nullptr;   // four per mote
    int32_t m_particleCount = 0;
    uint8_t m_colour[4] = {};
    float m_size = 0.0f;   // half the cube's side
    float m_twiceSize = 0.0f;
    float m_sizeSquared = 0.0f;
    CFCamera* m_pLastCamera = nullptr;
    float m_drift[4] = {};
    // The class's spin in radians, kept here so that nodes sharing the class convert it once each.
    float m_spinSpeed = 0.0f;
    float m_spinJitter = 0.0f;

private:
    // Deletes every mote and the vertices.
    void FreeParticles();
};
