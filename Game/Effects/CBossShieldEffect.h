// The boss shield: a translucent energy shell around a boss. An actor drawn
// in the alpha pass under a lighting context of its own, lit by two coloured
// lights that circle slowly; lightning bolts crawling over its surface; a
// loop sound and a random crackle; a flash with an impact sound whenever
// something strikes it; a flickering power-up and power-down; and a hard
// ellipsoid that throws the hero and enemies back and wounds the hero.
//
// At most one shield is live and it is published in g_pBossShieldEffect:
// bosses switch it on and off, write its two power timers and its normal
// alpha, flash it, and pin their own lightning to its surface; projectiles
// ask it whether they are inside.
//
// The shield's local space is the unit space of its actor; the bolts live
// in that space (their attached matrix is the shield's matrix) and keep
// their inner points on the sphere through their start points.
#pragma once
#include <cstdint>

#include "Audio/CSoundUser.h"
#include "Framework/Player/SDamage.h"
#include "frRuntime/CFWorldNodeEffect.h"

class CECBossShieldEffect;
class CFActorResource;
class CFLightingContext;
class CFLightsource;
class CFRenderParms;
class CFSoundResource;
class CPropObjectBase;
class FP_CLightningEffect;

// The shield's tuning.
extern float g_BOSS_SHIELD_REPEL;
extern float g_BOSS_SHIELD_TURN_ON_TIME;
extern float g_BOSS_SHIELD_ACTIVATING_FLICKER_ON_TIME;
extern float g_BOSS_SHIELD_ACTIVATING_FLICKER_OFF_TIME;
extern float g_BOSS_SHIELD_FLICKER_BIAS_SHARPNESS;
extern float g_BOSS_SHIELD_NORMAL_ALPHA;
extern float g_BOSS_SHIELD_FLASH_ALPHA;
extern float g_BOSS_SHIELD_FLASH_FAC_NORMAL;
extern float g_BOSS_SHIELD_FLASH_FAC_FLICKER;
extern float g_BOSS_SHIELD_SPARK_SPEED_RAND;
extern float g_BOSS_SHIELD_SPARK_SPEED_BASE;
extern float g_BOSS_SHIELD_SPARK_LEN_RAND;
extern float g_BOSS_SHIELD_SPARK_LEN_BASE;
extern float g_BOSS_SHIELD_SPARK_ACCEL_RAND;
extern float g_BOSS_SHIELD_EFFECT_FLASH_ON_ALPHA;
extern float g_BOSS_SHIELD_LIGHT_ROTATE_SPEED[2];
extern uint8_t g_BOSS_SHIELD_LIGHT_COLOUR[2][3];
extern const char* g_BOSS_SHIELD_EFFECT_FLASH_SOUND;
extern float g_BOSS_SHIELD_EFFECT_MIN_ALPHA;
extern float g_BOSS_SHIELD_EFFECT_MAX_ALPHA;
extern int32_t g_BOSS_SHIELD_EFFECT_ALPHAEDGE_METHOD;

// One bolt crawling over the shield.
struct SBossShieldBolt {
    FP_CLightningEffect* bolt;   // cleared when the bolt's node goes
    float start[4];              // shield-local; the bolt reads it as its start
    float spin[4];               // angular velocity: axis and radians a sixtieth; w the angle while placing
    float precessionAxis[4];     // unit, perpendicular to the spin
    float precessionRate;        // radians a sixtieth
};

class CBossShieldEffect : public CFWorldNodeEffect {
public:
    // Drawn in the foreground; its lighting context with two circling lights; published as the live shield.
    CBossShieldEffect();
    // No longer the live shield; its bolts let go of it; lights, context, parameters and sounds released.
    ~CBossShieldEffect() override;
    // The effect's fix-up without starting it; on the first pass the ambient,
    // the bolts, the designed size, the matrices, the render parameters and the loop sound.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // The node's clients; then the class's actor, placed at the node and drawn in the alpha pass.
    void RegisterResourceClients(CFMode_World* world, unsigned int globalPackageCrc,
                                 unsigned int sectorPackageCrc) override;
    // Crackle, bolts, lights, alpha, the one-time set-up, the power states and the follower.
    void Update() override;
    // The node's and every bolt's; the loop sound follows.
    void ShowNode(int show) override;
    // The node's and every bolt's; the loop sound follows and the crackle is timed again.
    void EnableNode(int enable) override;
    // The actor's alpha pass under the shield's own lights; a grey sphere before the actor has an instance.
    void Render_Foreground(TFRoomViewInfo* view) override;

    // On, with the loop sound; a disabled shield starts at its normal flash factor and with both timers 0.
    void SwitchOn();
    // Off, both timers 0, the loop sound stopped.
    void SwitchOff();
    // 1 when the point lies inside the hit ellipsoid (its surface included); with
    // flash, a shield not already flashing flashes and starts the impact effects there.
    int IsPointInsideShield(float* point, int flash);
    // The actor at its flash alpha, and the impact sound.
    void Flash();
    // The point on the shield's surface in the point's direction from its centre.
    void GetNearestPointOnSurface(const float* point, float* out);
    // 1 when the prop's body was inside and was thrown back (and, with hurt, damaged).
    int RepelNode(CPropObjectBase* prop, int hurt);
    // The one-time set-up once the actor has an instance of the radius: the
    // designed size kept, the hit radius, and the bolts seeded on the surface.
    void MakeReady(float radius);

    float m_matrix[4][4] = {};
    float m_inverseMatrix[4][4] = {};
    SDamage m_damage = {};
    float m_flashFactor;
    float m_designedScale[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    int32_t m_ready = 0;
    float m_hitRadiusSquared = 1.0f;
    float m_actorRadius = 1.0f;
    CFActorResource* m_pActor = nullptr;
    CFRenderParms* m_pRenderParms = nullptr;
    SBossShieldBolt* m_pBolts = nullptr;
    int32_t m_boltCount = 0;   // the shield's own; the class's count is never written
    CFLightingContext* m_pLighting = nullptr;
    CFLightsource* m_pLights[2] = {};
    float m_lightAngle[2] = {};
    float m_lightBase[2][4] = {{1.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f, 1.0f}};
    float m_normalAlpha;   // bosses may write it
    CSoundUser m_sound;
    CFSoundResource* m_pLoopSound = nullptr;
    CFSoundContext* m_pLoopSoundContext = nullptr;   // the level world's context that owns the loop
    float m_crackleTimer = 0.0f;
    float m_turnOnTimer = 0.0f;    // seconds of power-up flicker left; bosses write it
    float m_turnOffTimer = 0.0f;   // seconds of power-down flicker left; bosses write it
    float m_flickerTimer = 0.0f;

private:
    CECBossShieldEffect* Settings() const;
    // The actor's alpha; 0 without an actor.
    float ActorAlpha() const;
    void SetActorAlpha(float alpha);
    // The loop sound started, or stopped, unless it already is.
    void PlayLoop(bool on);
    // The bolts from the template and its copies, bound to the shield.
    void MakeBolts(CFWorldNode* boltTemplate, int count);
    // Each bolt placed on the surface of radius r, spinning and precessing at random.
    void SeedBolts(float r);
    // Each bolt's spin precessed and its two ends turned by this frame's spin.
    void SpinBolts(float d60);
    // The two lights turned on by this frame's step.
    void TurnLights(float d60);
    // The hero and the master enemies of the sector thrown back when inside.
    void RepelAll();
    // The power-up flicker: random spells shown and hidden, the shown ones growing.
    void PowerUp(float dt);
    // Shown (loop sound on) or hidden (loop sound off).
    void SetShown(bool shown);
    void RebuildMatrices();
};

// The live shield; null when there is none.
extern CBossShieldEffect* g_pBossShieldEffect;
