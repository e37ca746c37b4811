// The boss base: what the mid boss and the end boss share.
//
// A boss is a character placed disabled and hidden; "StartBoss" calls Start,
// which shows it, raises its shield and begins the fight. Two state machines
// drive it: the character's own runs the body states (the generic idle,
// vulnerable and zapped states and each boss's walk and laser states), and a
// second one, "Mode", runs the attack modes. Up to three phase nodes give
// each of six slots a mode value; the mode machine cycles through the slots
// and each boss's FindStateForMode turns a value into a mode state.
//
// The boss's hit points are its body's, or the sum of its destructible
// components' (at most five) when it has a core. Blows count only by the
// damage rules (hurt time, one blow per attack, weak-point triangles of the
// collision mesh); falling health moves the fight to later phases. When
// every crystal is lit the boss is zapped, falls, drops its shield and can be
// hurt. At 0 health it dies: explosions, a super nova, the hero blown away,
// a death camera, and IsDead turning 1 once the nova has finished.
//
// g_boss is the live boss; the scenic props read it. The checkpoint record
// holds the prop's record and the boss's position only.
#pragma once
#include <cstdint>

#include "Effects/CSuperNovaEffect.h"
#include "Framework/Props/CPropCharacter.h"
#include "bCollision/bCollisionTypes.h"
#include "bCollision/bSimulation/bCollisionGeometry.h"

class CBossShieldEffect;
class CCharacterElectrocute;
class CECBoss;
class CECBossPhase;
class CFSoundResource;
class CFWorldNodeEffect;
class CGenericBossStateIdle;
class CGenericBossStateVulnerable;
class CGenericBossStateZapped;
class CMidGameBossCrystalEffect;
class CPropBoss;
class CPropDestructableObject;
class CState;
class FP_CCameraLookAtInfo;
class FP_CLightningEffect;
struct _TBActorNodeInstance;
struct _TBLightsource;

// The live boss: set by its constructor, cleared by its destructor.
extern CPropBoss* g_boss;

extern float g_BOSS_HURT_TIMER;
extern float g_BOSS_SOUND_MAX_RANGE;
extern int32_t g_BOSS_RADIAL_CAM_HINT_SPEED;
extern float g_BOSS_MINI_SHIELD_MAX_ALPHA;
extern float g_BOSS_AMBIENT_LIGHT_INERTIA;
extern float g_BOSS_AMBIENT_MIN;
extern int32_t g_BOSS_LIGHTING_ALLOWED;
extern float g_BOSS_DYNAMIC_LIGHT_INERTIA;
extern float g_BOSS_EXPLODE_LIGHT_ATTENUATION;
extern int32_t g_BOSS_EXPLODE_LIGHT_R, g_BOSS_EXPLODE_LIGHT_G, g_BOSS_EXPLODE_LIGHT_B;
extern float g_BOSS_ZAPPED_LIGHT_ATTENUATION;
extern int32_t g_BOSS_ZAPPED_LIGHT_COL_R, g_BOSS_ZAPPED_LIGHT_COL_G, g_BOSS_ZAPPED_LIGHT_COL_B;
extern int32_t g_BOSS_ZAPPED_FLASH_LIGHT_CHANCE;
extern float g_BOSS_ZAPPED_EFFECT_SPEED;
extern float g_BOSS_ZAPPED_EFFECT_WANDER;
extern float g_BOSS_DEATH_EXPLODE_BLOOM_TIME;
extern float g_BOSS_DEATH_EXPLODE_CAM_SHAKE_VIOLENCE, g_BOSS_DEATH_EXPLODE_CAM_SHAKE_DURATION;
extern float g_BOSS_DEATH_PLAYER_VEL_XZ, g_BOSS_DEATH_PLAYER_VEL_Y;
extern float g_BOSS_DEATH_CAM_SHAKE_VIOLENCE, g_BOSS_DEATH_CAM_SHAKE_VIOLENCE_INC;
extern float g_BOSS_DEATH_CAM_CUT_TIME;
extern float g_BOSS_EXPLODE_RAND_XZ, g_BOSS_EXPLODE_RAND_Y;
extern float g_BOSS_EXPLODE_CAM_DIST;
extern float g_BOSS_DEATH_CAM_TILT;
// The light while a boss's beam fires: its colour, and its attenuation flickering about the base.
extern int32_t g_BOSS_FIRING_LIGHT_COL_R, g_BOSS_FIRING_LIGHT_COL_G, g_BOSS_FIRING_LIGHT_COL_B;
extern float g_BOSS_FIRING_LIGHT_ATTENUATION_BASE;
extern float g_BOSS_FIRING_LIGHT_ATTENUATION_AMP;

constexpr int BOSS_MAX_COMPONENTS = 5;
constexpr int BOSS_MAX_ZAP_BOLTS = 8;
constexpr int BOSS_MAX_LASER_LIGHTNINGS = 4;
constexpr int BOSS_PHASES = 3;
constexpr int BOSS_MODE_SLOTS = 6;
// The weak points of a boss's collision mesh: blows on them count three times.
constexpr uint32_t BOSS_WEAK_POINT_SURFACE = 0x10000;

class CPropBoss : public CPropCharacter {
public:
    // Contact and collision reports on, a far shadow, the light and the generic states; the live boss.
    CPropBoss();
    // No longer the live boss; the light, bloom, the states and bolts go; the mesh body simulated again.
    ~CPropBoss() override;

    // The character's fix-up; then the boss's (pass 0 and later passes, see the source).
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // Hurt time, ambient darkening, root motion, life or death, the crystals, radial camera and light.
    void Update() override;
    // The node's, then its simulated, prop and particle-system children's.
    void ShowNode(int show) override;
    // As ShowNode; disabling a started boss puts the light and the ambient colour back.
    void EnableNode(int enable) override;
    // The prop base's body load.
    int LoadBody(_TBPackageIndex* package) override;
    // The prop record, then the position; a started boss idles 3 seconds at it.
    void LoadNode(char** cursor) override;
    // The prop record, then the position as four short integers; 1.
    int SaveNode(char** cursor) override;
    // Landing of the vulnerable boss, and no sinking into a mesh; then the prop base's.
    void InContactWith(EFEntityClassId otherClass, CPropObjectBase* other, _TBSimulationContact* contact,
                       int n) override;
    int CollidedWith(EFEntityClassId otherClass, CPropObjectBase* other, _TBSimulationCollision* collisions,
                     int count) override;
    // A blow on the body: Damage(damage, null).
    int Damage(SDamage* damage) override;

    // A component's blow: refused (0) on the core under the mini shield, else the damage rules.
    virtual int ComponentDamaged(CPropDestructableObject* component, SDamage* damage);
    // The mode cycle from slot 0 of the current phase.
    virtual void StartNewPhase();
    // Begins the fight, once.
    virtual void Start();
    // The mode state of the current phase's value of the slot; null for an empty slot.
    virtual CState* FindStateForMode(int slot) = 0;
    // The vulnerable state has ended; nothing here.
    virtual void LeaveVulnerableState();
    // The death begins.
    virtual void Die();
    // Nothing here.
    virtual void StartExplode();
    // The super nova bursts: the view shakes and the hero is blown away.
    virtual void Explode();
    // The zap's lightning from the crystals to the shield, t seconds into the zap.
    virtual void UpdateZappedLightningEffects(int switchOn, float t);
    // Zapped at once; the crackle starts again.
    virtual void Zapped();
    // The idle loop on (unless playing) or off.
    virtual void SetIdleSound(int on);
    // The end boss's ghosts play the animation; nothing here.
    virtual void AnimateGhosts(unsigned int animCrc);
    // The mid boss's thrusters on or off; nothing here.
    virtual void SetThrustersState(int on);

    // The damage rules; 1 when the blow counted. A null component is a blow on the body.
    int Damage(SDamage* damage, CPropDestructableObject* component);
    // One frame of the death.
    void UpdateDead();
    // On to the next slot that gives a mode, each tried once; the mode machine idles when none does.
    void RequestNextMode();
    // Shield up: the sphere body is simulated instead of the mesh.
    void SetSphereCollision();
    // Shield down: the mesh body is simulated instead of the sphere.
    void SetMeshCollision();
    // A random patrol point other than the current one; kept with fewer than two.
    void PickRandomPatrolPoint();
    // On: the hint camera looks past the hero at the boss.
    void SetRadialCam(int on);
    // 1 once the death's super nova has finished.
    int IsDead() const { return m_dead; }
    // The core loses its mini shield.
    void DeactivateMiniShield();
    // The super nova's reports: begun, burst, finished.
    void DeathSuperNovaCallback(ESuperNovaCallbackReason reason);
    static void DeathSuperNovaCallbackStatic(void* boss, ESuperNovaCallbackReason reason);
    // The light flashes at the position in the colour, then fades.
    void FlashLight(const float* position, float attenuation, int red, int green, int blue);
    // The zap camera pushed, facing the boss at the tilt.
    void PushZapCamera(float tilt);
    // Saves a checkpoint at the class's checkpoint node; nothing when it names none.
    void SaveCheckpoint();

    // The boss's class, and the class of the node of phase i (null when unset or not a phase).
    CECBoss* BossClass() const;
    CECBossPhase* PhaseClass(int i) const;
    // The crystal of zap bolt pairs k (null when unset or not a crystal).
    CMidGameBossCrystalEffect* Crystal(int k) const;
    // The mode state manager.
    CStateManager* Modes() const { return m_modeStateManager; }
    // Every child of the node in ring order.
    template <class Visit>
    static void ForEachChild(CFWorldNode* node, Visit visit)
    {
        CFWorldNode* const first = node->fFirstChild;
        for (CFWorldNode* child = first; child;) {
            CFWorldNode* const next = child->fNextSibling;
            visit(child);
            child = next;
            if (child == first)
                break;
        }
    }

    uint32_t m_deathExplosionRoot = 0;
    float m_deathExplosionChance = 0.0f;
    CStateManager* m_modeStateManager = nullptr;
    int32_t m_phaseIndex = 0;
    int32_t m_mode = 0;
    int32_t m_health = 0;
    int32_t m_maxHealth = 0;
    int32_t m_numComponents = 0;
    int32_t m_numLiveComponents = 0;
    int32_t m_radialCamAllowed = 0;
    int32_t m_radialCamElevation = 0;
    int32_t m_superNovaStarted = 0;
    int32_t m_exploded = 0;
    int32_t m_superNovaFinished = 0;
    CCharacterElectrocute* m_electrocute = nullptr;
    _TBBody* m_meshBody = nullptr;
    _TBBody* m_sphereBody = nullptr;
    _TBCollisionGeometry m_sphereGeometry = {};
    _TBCollisionSphere m_sphere = {};
    float m_sphereOffset[4] = {0.0f, 60.0f, 0.0f, 1.0f};
    CECBossPhase* m_phaseClass = nullptr;
    int32_t m_phaseChanged = 0;
    int32_t m_hitLatch = 0;
    int32_t m_miniShieldActive = 0;
    int32_t m_killPending = 0;
    int32_t m_shortenVulnerable = 0;
    int32_t m_started = 0;
    int32_t m_dead = 0;
    int32_t m_deathCameraState = 0;
    int32_t m_modesRunning = 1;
    int32_t m_crystalCheck = 1;
    int32_t m_darken = 0;
    float m_lightPos[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float m_lightAttenuation = 0.0f;
    float m_lightIntensity = 0.0f;
    int32_t m_lightColour[3] = {};
    int32_t m_savedAmbient[3] = {};
    float m_ambientFactor = 1.0f;
    float m_deathTime = 0.0f;
    _TBLightsource* m_light = nullptr;
    CFSoundResource* m_laserLoopSound = nullptr;
    CFSoundResource* m_zapSound = nullptr;
    CFSoundResource* m_vulnerableSound = nullptr;
    CFSoundResource* m_idleSound = nullptr;
    CGenericBossStateVulnerable* m_vulnerableState = nullptr;
    CGenericBossStateIdle* m_idleState = nullptr;
    CGenericBossStateZapped* m_zappedState = nullptr;
    CBossShieldEffect* m_shield = nullptr;
    CFWorldNode* m_patrolTarget = nullptr;
    FP_CCameraLookAtInfo* m_lookAtInfo = nullptr;
    CPropDestructableObject* m_components[BOSS_MAX_COMPONENTS] = {};
    CBossShieldEffect* m_miniShield = nullptr;
    FP_CLightningEffect* m_zapBolts[BOSS_MAX_ZAP_BOLTS] = {};
    CFWorldNodeEffect* m_zapImpacts[BOSS_MAX_ZAP_BOLTS] = {};
    int32_t m_numZapBolts = 0;
    CFWorldNode* m_escapePod = nullptr;
    CSuperNovaEffect* m_superNova = nullptr;
    int32_t m_numLaserLightnings = 0;
    FP_CLightningEffect* m_laserLightnings[BOSS_MAX_LASER_LIGHTNINGS] = {};
    _TBActorNodeInstance* m_laserLightningStarts[BOSS_MAX_LASER_LIGHTNINGS] = {};
    CFWorldNodeEffect* m_chargeEffects[BOSS_MAX_LASER_LIGHTNINGS] = {};
    _TBActorNodeInstance* m_laserAttach = nullptr;
    CPropDestructableObject* m_lastDamager = nullptr;
    float m_hurtTimer = 0.0f;

protected:
    // The light's fade and placing, one frame.
    void UpdateLight();
    // One death explosion somewhere over the body.
    void DeathExplosion();
    // The ambient colour of the world's sector "World" and of the lighting context, scaled.
    void ApplyAmbient(float factor);

private:
    // The position and flags of one body handed to the other in the same simulation.
    void SwapBodies(_TBBody* from, _TBBody* to, bool sphere);
    // The vulnerable boss lands on a mesh, and does not sink into it.
    void FloorContact(CPropObjectBase* other);
};
