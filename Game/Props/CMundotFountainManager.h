// Dot fountains: up to 40 small rigid bodies sprayed out of a point (a broken
// object, a dying enemy, a script action). One manager per level world
// simulates them; each becomes an ordinary fountain dot of the current
// room's dot manager once it comes to rest or the current character reaches
// it. While in flight the bodies are drawn as sprites from one buffer.
//
// Every simulation node of the level registers itself in the fix-up passes;
// at the first update each gets a collision node of the manager's, under
// which the bodies launched into that simulation are hung.
#pragma once
#include <cstdint>

#include "bCollision/bSimulation/bBody.h"
#include "bDisplay/bRenderState.h"

class CFTextureResource;
class CFWorldNodeSimulation;
struct _TBCollisionGeometry;
struct _TBCollisionNode;
struct _TBSimulation;
struct _TBVertexBuffer;

constexpr int MUNDOT_FOUNTAIN_BODIES = 40;

extern float g_MUNDOT_ANGLE_FROM_VERTICAL;
extern float g_gravityMultiplier;
extern float g_MUN_DOT_MIN_VELOCITY_UNITS_SQR;

class CMundotFountainManager {
public:
    struct SSimulationEntry {
        CFWorldNodeSimulation* node;
        _TBCollisionNode* collisionNode;
    };

    // The sphere, the 40 bodies and the sprite buffer.
    CMundotFountainManager();
    // Bodies, sphere, buffer, the collision nodes and the list.
    virtual ~CMundotFountainManager();

    // The textures, and a collision node in each registered simulation.
    void Init();
    // Counts the node (pass 0) or stores it (pass 1) while the list has room.
    void AddSimulation(CFWorldNodeSimulation* node, int pass);
    // Forgets the simulation: its bodies in flight leave it and its collision node goes.
    void RemoveSimulation(CFWorldNodeSimulation* node);
    // Launches count dots from position + offset round a cone at the speed;
    // nothing for 0, no simulation or a simulation that was never registered.
    void AddFountain(_TBSimulation* simulation, int count, float* position, float* offset, float speed);
    // Turns settled or reached bodies into room dots.
    void Update();
    // Draws the bodies in flight.
    void RenderMunDots();

    _TBCollisionGeometry* m_pGeometry = nullptr;
    _TBBody m_bodies[MUNDOT_FOUNTAIN_BODIES];
    _TBVertexBuffer* m_pVertexBuffer = nullptr;
    CFTextureResource* m_pDotTexture = nullptr;
    CFTextureResource* m_pGhostDotTexture = nullptr;
    int32_t m_nextBody = 0;
    int32_t m_initialised = 0;
    int32_t m_simulationsAllocated = 0;
    int32_t m_simulationCount = 0;
    SSimulationEntry* m_pSimulations = nullptr;
    int32_t m_simulationsFilled = 0;
    int32_t m_simulationCapacity = 0;   // entries allocated

    static TBRenderStateBlock ms_RenderStateBlock_Gulpo;

private:
    // The registered entry of the simulation, or null.
    SSimulationEntry* EntryOf(const _TBSimulation* simulation);
};
