// The gas cloud: harmful gas that fills the trigger boxes placed beneath it.
// Each child trigger box is a zone that owns a share of the cloud's particle
// records, by its size; the particles drift, bounce softly off the zone's
// faces, spin, grow and die, and a zone below its target respawns one a
// frame. Gas emitters feed particles into the zone that holds them, raising
// its target up to its share. Every damage interval a character whose box
// meets a zone's particles is hurt by the gas, once per zone. The cloud is
// drawn as camera-facing sprites through the world's shared 2D buffer.
#pragma once
#include <cstdint>

#include "bDisplay/bRenderState.h"
#include "frRuntime/CFWorldNodeEffect.h"

class CECGasCloud;
class CPropCharacter;
struct TFParticle;

// One gas particle; live while its life is above 0.
struct SGasParticle {
    float position[4];
    float velocity[4];       // units per second
    float acceleration[4];   // units per second squared; the fourth is unused
    float size;              // world units: the sprite's width and height
    float growth;            // size per second
    float spinAngle;         // turns
    float spinRate;          // turns per second
    float life;              // seconds left
    float lifetime;          // the life it was born with
    int32_t zone;
};

// One zone: a child trigger box and the particle records it owns.
struct SGasZone {
    CFWorldNode* box;
    float boxMin[4];
    float boxMax[4];
    float gasMin[4];   // the live particles' reach, kept within the box
    float gasMax[4];
    int32_t liveCount;
    int32_t shareCount;
    int32_t targetCount;
    int32_t first;
    int32_t end;
    int32_t freeIndex;   // a dead record a fed particle may take; -1 for none
    float measure;       // |dx| + |dy| + |dz| of the box
};

class CGasCloud : public CFWorldNodeEffect {
public:
    // Polled 0x88800000, not 0x01000000; no zones or particles yet.
    CGasCloud();
    // Frees the records.
    ~CGasCloud() override;
    // The effect's fix-up; on the first pass the zones and particles, each zone filled to its target.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // On the last pass frees the records.
    void PreShutdown(int pass) override;
    // The particles, the damage test when its countdown runs out, then the effect's Update.
    void Update() override;
    // Every live particle as a sprite, in one draw from the shared 2D buffer.
    void Render_Foreground(TFRoomViewInfo* view) override;

    // Moves and ages the particles and respawns one a zone below its target.
    void UpdateParticles();
    // Fills every zone to its target count.
    void SpawnInitialParticles();
    // A fresh particle in the record's zone, somewhere within its gas.
    void SpawnParticle(int index);
    // The record made a particle of the given motion, size, growth over its life and life.
    void SpawnParticle(int index, const float* position, const float* velocity, float size, float sizeChange,
                       float lifetime);
    // Offered a gas emitter's particle: 1 when a zone holding it took it, else 0.
    int SpawnParticle(TFParticle* particle);
    // Checks every character of the level world whose box meets the cloud.
    void CheckForDamagingEntities();
    // Hurts the character once for each zone whose live particles meet its box.
    void CheckForDamagingCharacter(CPropCharacter* character);

    static TBRenderStateBlock ms_RenderStateBlock_Cloud;

    CECGasCloud* m_pSettings;
    SGasParticle* m_pParticles;
    int32_t m_particleCount;
    SGasZone* m_pZones;
    int32_t m_zoneCount;
    float m_damageCountdown;
    float m_boundsMin[3];
    float m_boundsMax[3];

private:
    // Frees the records and forgets them.
    void FreeRecords();
    // Builds the zones from the child trigger boxes; false without any.
    bool BuildZones();
    // Sizes and shares out the particle records.
    void ShareParticles();
};
