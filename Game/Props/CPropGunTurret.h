// The gun turret: a destructible prop whose gun turns toward the current
// character while that character is in the turret's sector, warns when the
// character is in its cone and range, then fires its projectile manager's
// projectiles (normally a beam it keeps aimed from the muzzle). Destroying
// it scores 500 with a pop-up.
//
// The firing cone is measured from the gun's current yaw: the character
// counts as in the cone while the horizontal direction to it is within the
// class's angle of where the gun points. Yaws are angles about the vertical
// axis of the gun's forward direction, wrapped into -π..π.
//
// The turret manager is the level world's registry of turrets: counted in
// the first fix-up pass, stored in the second; the hero's electric attack
// asks it for the closest live turret in front of him.
#pragma once
#include <cstdint>

#include "Effects/CEffectManager.h"
#include "Props/CProjectileManager.h"
#include "Props/CPropDestructableObject.h"

class CECGunTurret;
class CFResourceClient;
enum EFResourceClientReason : int;
struct _TBActorNodeInstance;

// The gun's firing states.
enum ETurretFiringState : int32_t {
    TURRET_TRACKING = 0,
    TURRET_WARNING = 1,
    TURRET_FIRING = 2,
};

// The muzzle in the gun's frame.
extern const float g_TURRET_FIRING_OFFSET[4];

class CPropGunTurret : public CPropDestructableObject {
public:
    // A held projectile killed and the effects stopped.
    ~CPropGunTurret() override;
    // The destructible's fix-up, then registration; on the first pass the rest pose and the actor's callback.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // Tracks, warns and fires while the character is about (see the source), then the destructible's update.
    void Update() override;
    // A held beam killed; the destructible's death; 500 points with a pop-up.
    void DestroyObject() override;
    // The destructible's swap; the new actor's gun node.
    void SwapToActor(unsigned int crc) override;
    // The destructible's record; then tracking again, nothing held, the firing effect off.
    void LoadNode(char** cursor) override;
    // The destructible's record only.
    int SaveNode(char** cursor) override;

    // The gun's turn and the effects following the muzzle.
    void UpdateTurret();
    // Fires when asked to, with the character in the sector and nothing held.
    void UpdateShooting();
    // Reasons 1 and 3 (the actor went or is reloading) forget the gun node.
    static void ActorResourceCallback(EFResourceClientReason reason, CFResourceClient* client,
                                      CFResourceClient* other, void* data);

    const CECGunTurret* TurretClass() const;
    // The class's projectile manager, or null.
    CProjectileManager* Manager() const;
    // Whether that manager fires beams.
    bool FiresBeams() const;
    // The muzzle's world position for the gun's orientation.
    void MuzzlePosition(float* out) const;

    float m_warmUpTimer = 0.0f;
    SEffectHandle m_pWarningEffect = {};
    SEffectHandle m_pFiringEffect = {};
    _TBActorNodeInstance* m_pGunNode = nullptr;
    TBQuaternion m_gunOrientation = {0.0f, 0.0f, 0.0f, 1.0f};
    int32_t m_firingState = TURRET_TRACKING;
    int32_t m_fireRequest = 0;
    SBeamLaserInfo m_beamInfo = {{0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}};
    float m_turnRate = 0.0f;
    float m_retargetTimer = 0.0f;
    float m_aimYaw = 0.0f;   // the yaw toward the character when last decided
    float m_yaw = 0.0f;
    CProjectile* m_pProjectile = nullptr;
    TBQuaternion m_restOrientationInverse = {0.0f, 0.0f, 0.0f, 1.0f};
    float m_cosArc = -1.0f;
    TBVector m_restDirection = {0.0f, 0.0f, 1.0f, 0.0f};
    float m_restYaw = 0.0f;

private:
    // Whether the current character is in the turret's sector; the character into `character`.
    bool CharacterInSector(CFWorldNode** character) const;
    // Kills and forgets a held projectile; the firing effect off.
    void DropProjectile();
    // The firing effect off, when there is one.
    void SwitchOffFiringEffect();
    // The kept effect on again, or started at the muzzle when the class names one.
    void StartKeptEffect(SEffectHandle& kept, uint32_t nameCrc);
};

class CTurretManager {
public:
    // Frees the array.
    ~CTurretManager();
    // Pass 0 counts the turret; pass 1 and later make the array; pass 1 stores it while there is room.
    void AddTurret(CPropGunTurret* turret, int pass);
    // The closest live turret nearer than rangeSquared (lowered to each accepted one), in front of the
    // facing by at least cosLimit when a facing is given; null when none.
    CPropGunTurret* FindClosestActiveTurret(float* position, float& rangeSquared, float* facing, float cosLimit);

    CPropGunTurret** m_pTurrets = nullptr;
    int32_t m_capacity = 0;
    int32_t m_count = 0;
};
