// The end boss's mortar rocket: a destructible the boss keeps in a rack and
// launches onto a target marker (or the hero's shadow point).
//
//   racked (out of the simulation, hidden) -Launch-> rise (timer > 0, out of
//   the collision space) -> steered climb (timer held at 0 while rising) ->
//   dive (timer below 0: the steering tightens, the speed ramps to the final
//   speed, back in the collision space) -> landed on the target (the fuse:
//   the rocket wobbles and its armed loop rises in pitch) -> destroyed (an
//   explosion) -> disabled by the destructible once its death ends -> racked.
//
// In flight it kills a playable character it touches; landed, it does not.
#pragma once
#include <cstdint>

#include "Props/CPropDestructableObject.h"

class CFSoundResource;
class CFWorldNodeEffect;
class CPropEndGameBoss;

extern float g_MORTAR_ROCKET_SLERP_SPEED;
extern float g_MORTAR_ROCKET_SLERP_SPEED_SPEED;
extern float g_MORTAR_ROCKET_ACCEL_TIME;
extern float g_MORTAR_ROCKET_VIBRATE_MAGNITUDE;
extern float g_MORTAR_ROCKET_VIBRATE_FREQ;
extern float g_MORTAR_ROCKET_VIBRATE_PHASE;
extern float g_MORTAR_ROCKET_VIBRATE_SOUND_PITCH_UP;
extern float g_END_GAME_BOSS_ROCKET_EXPLOSION_SOUND_MAX_RANGE;
extern float g_END_GAME_BOSS_ROCKET_EXPLODE_LIGHT_ATTENUATION;
extern int32_t g_END_GAME_BOSS_ROCKET_EXPLODE_LIGHT_R, g_END_GAME_BOSS_ROCKET_EXPLODE_LIGHT_G,
    g_END_GAME_BOSS_ROCKET_EXPLODE_LIGHT_B;

// The steering factor of a frame: 1 - (1 - s)^dt with s held within 0 to 1.
float MortarRocketSteering(float s, float dt60);

class CPropMortarRocket : public CPropDamagingDestructableObject {
public:
    // Collisions delivered to CollidedWith.
    CPropMortarRocket();
    ~CPropMortarRocket() override;

    // The destructible's, then the flight, the landing or the fuse (see the source).
    void Update() override;
    // In flight it kills a playable character it touches; landed, only a dead one.
    int CollidedWith(EFEntityClassId otherClass, CPropObjectBase* other, _TBSimulationCollision* collisions,
                     int count) override;
    // The destructible's death, an explosion, the marker and armed loop off, the boss light.
    void DestroyObject() override;

    // Out of the simulation until launched.
    void Setup();
    // Off on the launch velocity the boss gave the body, rising for the seconds.
    void Launch(float finalSpeed, float riseTime);
    // The attached nodes on or off (with effectsOnly only the effects).
    void EnableAttachments(int on, int effectsOnly);

    float m_timer = 0.0f;
    float m_finalSpeed = 0.0f;
    float m_launchSpeed = 0.0f;
    float m_speed = 0.0f;
    int32_t m_landed = 0;
    float m_landingOrientation[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    CPropEndGameBoss* m_owner = nullptr;
    CFSoundResource* m_flyLoop = nullptr;
    CFSoundResource* m_armedLoop = nullptr;
    CFWorldNodeEffect* m_target = nullptr;

private:
    // The fuse: wobble and pitch at the timer.
    void Fuse();
    // The flight after the rise: landing on the target, or steering toward it.
    void Steer();
    void Land();
    // A one-shot sound at the rocket through the audio manager.
    void Sound(const char* name, float maxRange);
};
