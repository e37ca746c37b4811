// The mesh emitter: a particle system whose particles are drawn as one of
// three small actors of the shared world package, each particle's mesh
// chosen at random once. The meshes fade in and out with the particle's
// age; a particle that has landed (its height unchanged since the last
// update) is brought to rest. A system that holds when full stops emitting
// while every slot is live.
#pragma once
#include <cstdint>

#include "frRuntime/CFWorldNodeParticleSystem.h"

class CFActorResource;

constexpr int PARTICLEMESH_MESHES = 3;

class CParticleMeshEmitter : public CFWorldNodeParticleSystem {
public:
    // Drawn in the midground too; no meshes or arrays yet.
    CParticleMeshEmitter();
    // Frees the arrays and releases the meshes.
    ~CParticleMeshEmitter() override;
    // The particle system's fix-up; on the first pass the settings and the
    // choice and height arrays, on the last the three meshes.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // The particle system's; on the last pass frees the arrays and releases the meshes.
    void PreShutdown(int pass) override;
    // Counts the live particles, rests the landed ones, holds when full; then the particle system's.
    void Update() override;
    // The solid and colour-key parts of every live particle's mesh.
    void Render_Midground(TFRoomViewInfo* view) override;
    // The alpha part of every live particle's mesh.
    void Render_Foreground(TFRoomViewInfo* view) override;

    // The mesh's alpha for a particle of the age and lifetime: 0 to 1 over the fades.
    float MeshAlpha(float age, float lifetime) const;

    CFActorResource* m_pMeshes[PARTICLEMESH_MESHES] = {};
    uint8_t* m_pChoices = nullptr;
    float* m_pLastHeights = nullptr;
    int32_t m_holdWhenFull = 0;
    int32_t m_blendMode = 0;
    int32_t m_liveCount = 0;
    float m_fadeOutTime = 0.0f;
    float m_fadeInTime = 0.0f;

private:
    // Frees the choice and height arrays.
    void FreeArrays();
    // Releases the three meshes.
    void ReleaseMeshes();
    // Every live, visible particle's mesh placed, faded and drawn by the pass.
    void RenderMeshes(void (*pass)(CFActorResource* mesh));
};
