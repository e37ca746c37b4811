// Projectiles and the projectile manager.
//
// A projectile manager is a logic node of a level that owns a fixed pool of
// projectiles of one kind: straight shots, lobbed (mortar) shots or beam
// lasers. Whatever shoots (a gun turret, an enemy, a boss) holds a manager
// and calls FireProjectile: the first free projectile of the pool is set up
// at the muzzle and its slot's loop sound starts.
//
// Each frame the manager updates its flying projectiles. A shot either
// steps along its velocity, casting a ray over the step, or lets its own
// sphere body fly in the simulation and hears of that body's collisions. A
// beam stays at (or, once fully grown, travels from) the beam origin its
// firer keeps up to date, and casts a main ray and up to four parallel side
// rays along its length; the first obstacle cuts it. What a projectile hits
// takes its damage through Damage; a projectile dies on impact (when the
// class says so), at the end of its life (with a blast when it has a blast
// radius), inside the enabled boss shield, or when its firer kills it.
//
// Projectile bodies carry the owner record {BODYOWNER_PROJECTILE, null,
// the projectile}; props hit by rays and collisions carry kind 0 records.
#pragma once
#include <cstdint>

#include "Audio/CSoundUser.h"
#include "Framework/Managers/CManagerBase.h"
#include "Framework/Nodes/CRefPoint.h"
#include "bCollision/bCollisionTypes.h"
#include "bMaths/bMathsTypes.h"
#include "Effects/CEffectManager.h"

class CECProjectileManager;
class CFActorResource;
class CFSoundResource;
class CFTransform;
class CFWorldNode;
class CFWorldNodeEffect;
class CPropObjectBase;
class CProjectileManager;
struct SBodyOwner;
struct _TBBody;
struct _TBCollisionGeometry;
struct _TBSimulation;
struct _TBSimulationCollision;

// What a projectile manager fires.
enum EProjectileKind : int32_t {
    PROJECTILE_SHOT = 0,
    PROJECTILE_BEAM = 1,
    PROJECTILE_LOBBED = 2,
};

// How ApplyDamage reached its target.
enum EProjectileApplyDamageType : int32_t {
    PROJECTILEDAMAGE_HIT = 0,
    PROJECTILEDAMAGE_BLAST = 1,
};

// The firer's beam origin, kept up to date by the firer while its beam flies.
struct SBeamLaserInfo {
    TBVector position;
    TBQuaternion orientation;
};

constexpr float MORTAR_PROJECTILE_GRAVITY = 980.0f;
constexpr float PROJECTILE_TERMINAL_VELOCITY = -5000.0f;
constexpr float PROJECTILE_UNLIMITED = -1.0f;   // a life or beam length without limit
constexpr float PROJECTILE_MAX_BEAM_LENGTH = 8000.0f;
constexpr int PROJECTILE_KEPT_EFFECTS = 4;
extern float g_MORTAR_RANGE_Y_ADJUST_FAC;
extern float g_MIN_RAY_LENGTH;

class CProjectile : public CManagerBase {
public:
    // Free, at the origin, unturned; with a manager, a transform over its own position and orientation.
    explicit CProjectile(CProjectileManager* manager);
    // Removes and deletes the body and its record, deletes the geometry, releases the transform.
    ~CProjectile() override;

    // Launches the projectile from the position along the orientation's forward axis.
    void SetupProjectile(CProjectileManager* manager, float* position, float* orientation,
                         _TBSimulation* simulation, CFWorldNode* source, SBeamLaserInfo* beam);
    // One frame of a flying projectile.
    void Update();
    // A shot's step: read back from its body, or moved along its velocity behind a ray.
    void UpdateShot();
    // A beam's length and rays for this frame.
    void UpdateBeam();
    // Hands the beam length (hundreds of units) to the kept laser effects.
    void UpdateBeamEffects(float length);
    // Draws the actor when it is loaded.
    void Render();
    // Frees the projectile: body out of its simulation, effects off, loop sound stopped.
    void Kill();
    // The target takes the projectile's damage for a hit or a blast; nothing for the firer or its kind.
    void ApplyDamage(CPropObjectBase* target, EProjectileApplyDamageType type);
    // Every body prop of the firer's sector within the blast radius takes blast damage.
    void Blast();
    // The manager's projectile kind.
    EProjectileKind GetType() const;

    // The ray test's callback; always 0 (the test goes on).
    static int ProjectileRayCollisionCallback(_TBSimulation* sim, _TBBody* body, const float* start,
                                              const float* ray, _TBCollision* hits, int count, void* projectile);
    // The sphere body's collision callback; always 1.
    static int ProjectileBodyCollisionCallback(_TBSimulation* sim, _TBBody* body, _TBBody* other,
                                               _TBSimulationCollision* collisions, int count);

    const CECProjectileManager* Class() const;

    CProjectileManager* m_pManager = nullptr;
    int32_t m_active = 0;
    CFActorResource* m_pActor = nullptr;
    float m_timeLeft = 0.0f;
    TBVector m_position = {0.0f, 0.0f, 0.0f, 1.0f};
    TBQuaternion m_orientation = {0.0f, 0.0f, 0.0f, 1.0f};
    TBVector m_velocity = {0.0f, 0.0f, 0.0f, 1.0f};
    TBVector m_startPosition = {0.0f, 0.0f, 0.0f, 1.0f};
    _TBBody* m_pBody = nullptr;
    _TBCollisionSphere m_sphere = {{0.0f, 0.0f, 0.0f, 1.0f}, 0.0f};
    _TBCollisionGeometry* m_pGeometry = nullptr;
    _TBSimulation* m_pSimulation = nullptr;
    SEffectHandle m_pEffects[PROJECTILE_KEPT_EFFECTS] = {};
    SEffectHandle m_pImpactEffect = {};
    CFWorldNode* m_pSource = nullptr;
    int32_t m_killRequest = 0;
    SBeamLaserInfo* m_pBeamInfo = nullptr;
    float m_beamEffectLength = 0.0f;
    float m_distanceTravelled = 0.0f;
    float m_beamLength = 0.0f;
    int32_t m_beamHit = 0;
    CFTransform* m_pTransform = nullptr;

    static float ms_collRayLength;
    static float ms_distanceMoved;

private:
    // The root game mode's effect manager, or null.
    static CEffectManager* Effects();
    // The launch speed, or for a lobbed shot the speed that reaches the current character.
    float LaunchSpeed(const float* forward) const;
    // Starts the named effect at the point (turned by the orientation, or unturned) for the firer.
    CFWorldNodeEffect* StartEffectAt(const char* name, const float* position, const float* orientation) const;
    // Each kept effect (and the impact effect) resolved; null for one that is gone.
    CFWorldNodeEffect* Kept(int k) const;
    // The orientation of the kept effects: the flight's turned half a turn about its up axis, as an effect
    // faces down minus its forward axis and the projectile flies down plus its own.
    void KeptOrientation(float* out) const;
    // Casts a ray of the vector from the start with the exclusion word.
    void CastRay(float* start, float* vector, int exclusion);
    // The effects and sound of a hit at the point along the normal.
    void HitEffects(const float* point, const float* normal);
    // A beam's reaction to the nearest hit at the given fraction of its ray.
    void BeamHit(const _TBCollision& nearest, CFWorldNode* node);
    // Stops and forgets the impact effect.
    void DropImpactEffect();
    // Stops a kept effect: switched off, or told to stop.
    static void SwitchOff(CFWorldNodeEffect* effect);
};

class CProjectileManager : public CRefPoint {
public:
    // Shown, enabled, drawn in the update and mid-ground passes without a visibility test.
    CProjectileManager();
    // Deletes the projectiles; stops and releases the loop sounds.
    ~CProjectileManager() override;
    // After the node's own fix-up, on the last pass: the pool.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // Updates each flying projectile.
    void Update() override;
    // Draws each flying projectile that has an actor.
    void Render_Midground(TFRoomViewInfo* view) override;

    // Builds the pool: projectiles, actors, bodies and loop sounds.
    void BuildProjectileList(CFMode_World* world);
    // The first free projectile, launched, with its loop sound started; null when none is free.
    CProjectile* FireProjectile(float* position, float* orientation, _TBSimulation* simulation, CFWorldNode* source,
                                SBeamLaserInfo* beam);
    // Stops the loop sound of the projectile's slot.
    void StopProjectilesSound(CProjectile* projectile);

    const CECProjectileManager* Class() const;
    // The pool's size.
    int PoolSize() const { return m_count; }

    CProjectile** m_pProjectiles = nullptr;
    CSoundUser m_soundUser;
    CFSoundResource** m_pLoopSounds = nullptr;
    int32_t m_count = 0;

private:
    // The slot of the projectile, or -1.
    int SlotOf(const CProjectile* projectile) const;
    // Frees the pool and its sounds.
    void FreePool();
};
