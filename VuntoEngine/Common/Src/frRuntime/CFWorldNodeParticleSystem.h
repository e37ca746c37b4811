// Particle systems: effects that throw out short-lived camera-facing quads.
//
// A particle system is an effect node (CFWorldNodeEffect.h) with a fixed
// array of particle slots, sized at fix-up from its class
// (CECDefaultParticleSystem). Each Update emits batches from the emitter at
// the class's interval, slowed with the camera's distance and spread along
// the emitter's path over the frame; then every live particle falls, drags,
// bounces on the floor, spins, grows and ages. A stopping system emits no
// more and goes idle once its last particle has died. A colliding class
// hands its particles to a simulated particle system of the nearest
// simulation node, which then moves them instead.
//
// Drawing writes one quad per live particle into the world's shared 3D
// vertex buffer, turned to face the camera, with the frame of a texture
// sheet, the colour running from the start colour to the end one, faded in
// at birth and out at death.
//
// Two variants share all of it: the actor particle system draws a model per
// particle in place of a quad, and the trail particle system adds a screen
// streak from each particle back to a point that follows it with a lag.
#pragma once
#include <cstdint>

#include "bMaths/bMathsTypes.h"
#include "frRuntime/CFWorldNodeEffect.h"

class CECDefaultParticleSystem;
class CFActorResource;
class CFResourceClient;
struct _TBSimulationSystem;
struct _TBSimParticle;
struct _TBTexture;

// Particle flags.
enum : uint32_t {
    FPARTICLES_HOLD = 0x80000000,             // unsimulated particles neither move nor age
    FPARTICLES_CONSTANTCOLOUR = 0x40000000,   // start and end colours are equal
    FPARTICLES_TOLD = 0x20000000,             // the bad emission interval has been reported
};

// One particle slot; a slot whose life left is 0 or less is free.
struct TFParticle {
    TBVector position;
    TBVector velocity;   // units per second
    float size;          // centre to each corner of the quad
    float sizeRate;      // per second
    float angle;         // turns
    float spinRate;
    float lifeLeft;      // seconds
    float totalLife;
    uint8_t isNew;       // 1 when emitted; the trail variant clears it
    uint8_t frame;       // animation frame
    _TBSimParticle* simulated;   // the simulated particle carrying it, or null
};

class CFWorldNodeParticleSystem;
// Told of every bounce on the floor, with the owner's word.
using TFParticleBounceCallback = void (*)(CFWorldNodeParticleSystem* node, TFParticle* particle, void* data);

class CFWorldNodeParticleSystem : public CFWorldNodeEffect {
public:
    // Updated every frame and drawn in the foreground; lingers while stopping.
    CFWorldNodeParticleSystem();
    // Frees the particle array.
    ~CFWorldNodeParticleSystem() override;
    // The effect's fix-up; on pass 0 the particle slots and the simulated system.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // On pass 0 takes the simulated system out of its simulation and deletes it.
    void PreShutdown(int pass) override;
    // Emission, motion and ageing, then the effect's Update.
    void Update() override;
    // The effect's reset, the emission timer and every particle's life to 0.
    void Reset() override;
    // A box and radius that hold every particle's reach; returns 1.
    int CalculateBounds() override;
    // The live particles as camera-facing quads.
    void Render_Foreground(TFRoomViewInfo* view) override;
    // The particles drawn with blending held off.
    virtual void DebugRenderExtended();

    // The first free slot, emitted at the emitter when initialise is set;
    // null when every slot is live (or there are none).
    TFParticle* AddParticle(int initialise);

    // The current class as particle settings; null when it is none.
    CECDefaultParticleSystem* fSettings() const;
    // The texture a resource client holds; null without one or while unloaded.
    static _TBTexture* fClientTexture(CFResourceClient* client);
    // The fade of a particle at its age: 0 to 1 within the fade-in and fade-out times.
    static float fFade(const TFParticle& particle, float fadeIn, float fadeOut);
    // The particle's colour (red, green, blue, alpha) from start to end over its life, faded.
    static void fParticleColour(const TFParticle& particle, const float start[4], const float end[4], float fadeIn,
                                float fadeOut, uint8_t out[4]);

    _TBSimulationSystem* fSimulatedSystem;
    uint32_t fParticleFlags;
    int32_t fParticleCount;
    TFParticle* fParticles;
    TBVector fEmitterPosition;   // where the emitter was at the end of the last Update
    float fEmissionTimer;        // seconds; a batch leaves each time it falls below 0
    TFParticleBounceCallback fBounceCallback;
    void* fBounceCallbackData;

protected:
    // Fills the slot as a particle emitted with the settings: t places it
    // between the previous (0) and the current (1) emitter position, the
    // angles (radians) turn its direction and offset moves it along.
    void fEmit(TFParticle* particle, const CECDefaultParticleSystem* settings, float t, float angleX, float angleY,
               float offset);

private:
    // The emission rate factor at the camera's distance: 1 near, 0 far.
    float fRateFactor(const CECDefaultParticleSystem* settings);
    // Counts the emission timer down and emits the batches it owes.
    void fEmitBatches(const CECDefaultParticleSystem* settings);
    // Moves and ages every live particle; the number that were live.
    int fMoveParticles(const CECDefaultParticleSystem* settings);
};

class CFWorldNodeActorParticleSystem : public CFWorldNodeParticleSystem {
public:
    CFWorldNodeActorParticleSystem();
    // Releases the actor resource.
    ~CFWorldNodeActorParticleSystem() override;
    // The node's clients, then a new actor resource of the node's class's
    // actor (one made before is released first).
    void RegisterResourceClients(CFMode_World* world, unsigned int globalPackageCrc,
                                 unsigned int sectorPackageCrc) override;
    // The actor drawn once per live, visible particle, faded as a quad would be.
    void Render_Foreground(TFRoomViewInfo* view) override;

    CFActorResource* fActorResource;
};

class CFWorldNodeTrailParticleSystem : public CFWorldNodeParticleSystem {
public:
    CFWorldNodeTrailParticleSystem();
    // Frees the trail points.
    ~CFWorldNodeTrailParticleSystem() override;
    // The particle system's fix-up; on pass 0 a trail point per slot.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // The particle system's Update, then every trail point closes on its particle.
    void Update() override;
    // The quads, then a screen-space streak from each particle to its trail point.
    void Render_Foreground(TFRoomViewInfo* view) override;

    TBVector* fTrailPoints;   // one per particle slot
};
