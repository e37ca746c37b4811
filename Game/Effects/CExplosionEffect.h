// The big fireball of an explosion.
//
// Each explosion draws fresh fireballs (puffs around the centre, each with
// its own start time, polar angle, azimuth and size) and streaks (simulated
// only: while any is out the visibility sphere is wider). Over 2.5 units of
// normalised time (seconds × 500 / size) the puffs fly out and rise, a flash
// and a glow light the middle, a glow can lie on the ground below and a fire
// node of the level ("gw_ExplosionFire_0" to "_2") can be lit there; the
// explosion shakes the camera and rumbles the pad as its class asks. The
// fireballs are drawn in local space through the scale matrix (size / 500):
// a smoke layer, a fire layer while t < 2 and the glows, each puff a square
// facing the camera, spanned by the root mode's camera axes.
#pragma once
#include <cstdint>

#include "bDisplay/bPrimitive.h"
#include "bDisplay/bRenderState.h"
#include "bMaths/bMathsTypes.h"
#include "frRuntime/CFWorldNodeEffect.h"

class CECExplosionEffect;
class CFireEffect;
class CLoopArray;

constexpr int EXPLOSIONEFFECT_FIRES = 3;
constexpr float EXPLOSIONEFFECT_LIFE = 2.5f;   // normalised time

struct SExplosionFireball {
    float offset[4];
    float size;
    float textureAngle;
    float polarAngle;
    float drift[4];
    float radialSpeed;
    float azimuth;
    float spin;   // drawn, never read
    float targetSize;
    float depth;   // along the camera's forward axis, at the last render
    float startTime;
};

struct SExplosionStreak {
    float position[4];
    float head[4];
    float origin[4];
    float velocity[4];
    float direction[4];
    float streakDirection[4];
    float length;
    float maxLength;
    float delay;
    float life;
    float lifetime;
};

class CExplosionEffect : public CFWorldNodeEffect {
public:
    // Finishes by itself, polled 0x08000000; fresh, no arrays, no fire.
    CExplosionEffect();
    // Frees the fireballs and streaks.
    ~CExplosionEffect() override;
    // The effect's fix-up; on the first pass the callback, the arrays and the sizes.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // The puffs, bounds, streaks and end of the explosion; then the effect's Update.
    void Update() override;
    // The effect's reset; explodes when enabled.
    void Reset() override;
    // Nothing: the bounds are the effect's own.
    int CalculateBounds() override { return 0; }
    // The smoke, fire and glows while running and ready.
    void Render_Foreground(TFRoomViewInfo* view) override;
    // Not before the first update; else by projected size and the sphere around the centre.
    int TestVisibility(CFFrustum* frustum, TFRoomViewInfo* view) override;

    // The render states and the ring of fire nodes.
    static void GlobalInit();
    // Fills the fire ring with the level's "gw_ExplosionFire_%d" nodes (null where absent).
    static void GlobalInitAtLevelStart();
    // Deletes the fire ring.
    static void GlobalShutdown();
    // The library defaults with depth writes off and key 2 = 12.
    static void InitRenderStateBlock();
    // Explodes when started, unless the start's reset has exploded the node already.
    static void EffectCallback(CFWorldNodeEffect* node, void* user, EFEffectCallbackReason reason);

    // Starts the explosion at the node's position.
    void Explode();
    // New sizes, angles and start times for the fireballs.
    void InitialiseParticles();
    // The fireballs, the size and the scale matrix from the class and the transform.
    void ProcessProperties();
    // Moves the streaks on and sets whether any is out.
    void UpdateStreakers();
    // The flashes and the central glow.
    void DrawGlow();
    // Lays the ground glow's square on the ground.
    void PlotGroundGlow();
    // Draws the ground glow.
    void DrawGroundGlow();

    // The class in use as explosion settings; null when it is none.
    CECExplosionEffect* Settings() const;

    static TBRenderStateBlock ms_initialRenderStateBlock;
    static CLoopArray* ms_pFireEffects;   // "CExplosionEffect fires": fire node pointers

    float m_boundsMin[3];
    float m_boundsMax[3];
    SExplosionFireball* m_pFireballs;
    int32_t m_fresh;
    int32_t m_updated;
    float m_riseSpeed;
    SExplosionStreak* m_pStreaks;
    float m_localCentre[4];
    float m_worldCentre[3];
    TBMatrix m_scaleMatrix;
    TBMatrix m_inverseScaleMatrix;
    float m_effectPosition[4];
    int32_t m_firstFrame;
    int32_t m_ready;
    float m_previousNear;
    float m_previousFar;
    float m_groundPoint[4];
    float m_groundNormal[4];
    int32_t m_groundGlow;
    CFireEffect* m_pFire;
    float m_viewPosition[3];
    float m_timeScale;
    float m_boundsRadius;
    float m_time;        // normalised
    float m_frameTime;   // normalised
    float m_size;
    int32_t m_streaksActive;
    float m_projectedSize;
    _TBPrimVertex m_groundGlowQuad[4];

    int32_t m_fireballCount;   // the arrays' sizes, fixed at fix-up
    int32_t m_streakCount;
    _TBPrimVertex* m_pVertices;   // four a fireball, for the layers
    int32_t m_explodedAtReset;    // the last reset exploded the node: its started callback does not again

private:
    // Lights a finished fire node of the ring on the ground point.
    void LightGroundFire();
    // The puffs' smoke layer; the fire layer.
    void DrawSmoke(const float right[3], const float up[3], const float forward[3]);
    void DrawFire(const float right[3], const float up[3]);
};
