// The gas emitter: a particle system that puffs harmful gas. Every damage
// interval a character whose box meets a visible enough puff is hurt; young
// puffs are fed, a few at a time, to a gas cloud the emitter is placed
// under; a gas jet can be drawn at its nozzle; a loop sound plays while it
// runs; and the nodes attached to it are switched on and off with it, and
// wait out its start delay with it.
#pragma once
#include <cstdint>

#include "Audio/CSoundUser.h"
#include "frRuntime/CFWorldNodeParticleSystem.h"

class CECGasEmitter;
class CFSoundResource;
class CGasCloud;
class CGasJet;
class CPropCharacter;

class CGasEmitter : public CFWorldNodeParticleSystem {
public:
    // Polled 0x89800000; empty gas bounds.
    CGasEmitter();
    ~CGasEmitter() override;
    // The particle system's fix-up; on the first pass the settings, the
    // countdowns, the cloud, the callback and the loop sound; on the last the
    // attached systems held through the start delay.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // The particle system's; forgets the loop sound.
    void PreShutdown(int pass) override;
    // The start delay, the attached nodes and sound at a restart, the damage
    // test, the feeding and the jet's flicker; then the particle system's.
    void Update() override;
    // The particles (alpha-tested by the class's reference) and the jet.
    void Render_Foreground(TFRoomViewInfo* view) override;

    // Started: the attached nodes on and the loop sound; stopping: the nodes off and a looping sound stopped.
    static void EffectCallBack(CFWorldNodeEffect* node, void* user, EFEffectCallbackReason reason);
    // Tests every character of the level world in the emitter's room whose box meets the gas;
    // then refreshes the gas bounds, at most once per point of running time.
    void CheckForDamagingEntities();
    // Hurts the character by the first counting puff that meets its box; at most once.
    void CheckForDamagingCharacter(CPropCharacter* character);
    // The jet at the nozzle along the emitter's direction.
    void DrawJet();

    // The class in use as gas settings; null when it is none.
    CECGasEmitter* Settings() const;
    // The jet node when the class names a gas jet, else null.
    CGasJet* Jet() const;
    // How visible the particle is for the damage test: its fades, else its age over its life.
    float Visibility(const TFParticle& particle) const;

    CECGasEmitter* m_pSettings = nullptr;
    float m_damageCountdown = 0.0f;
    float m_feedCountdown = 0.0f;
    float m_boundsTime = -1.0f;
    float m_gasMin[3];
    float m_gasMax[3];
    CGasCloud* m_pCloud = nullptr;
    float m_startDelay = 0.0f;
    CSoundUser m_soundUser;
    CFSoundResource* m_pLoopSound = nullptr;
    int32_t m_switchedOn = 0;
    float m_jetOffset = 0.5f;   // the jet's texture scroll, this emitter's own

protected:
    // Every attached node on or off.
    void SwitchAttached(bool on);
    // Every attached particle system's update flag set or cleared.
    void HoldAttachedSystems(bool hold);
    // The loop sound started, looping for ever, while the sector is loaded.
    void StartLoop();
    // The gas bounds emptied.
    void EmptyBounds();
    // The particles fed to the cloud when the feed countdown runs out.
    void Feed();
};
