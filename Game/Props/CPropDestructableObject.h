// The destructible prop: it takes damage, shows up to three damage stages by
// swapping its actor, and dies. A death runs through the death states:
//
//   alive -(hit)-> hit reaction -(the current character's attack ends)-> alive
//   alive -(hit points gone)-> fading (death mode 1) -> dead,  or -> dead (modes 0 and 2)
//   dead -> shards flying (when it has shards) -> disabled
//
// Dead, it hands over the collectible hidden inside it, starts or shows its
// death effect, then breaks into debris (a broken-parts node) or into shards:
// small rigid bodies of one shared sphere geometry, drawn with up to three
// shard actors, that fly from the prop, fade over the second half of their
// lives and are deleted. Its death also sprays a dot fountain.
//
// The falling object, the gun turret and the enemy spawner build on it;
// CPropDamagingDestructableObject hurts the level's main character back when
// it destroys it.
//
// A checkpoint keeps the hit points, the damage stage and whether the prop is
// dead (a fade or flying shards come back as plainly dead, without shards).
#pragma once
#include <cstdint>

#include "Audio/CSoundUser.h"
#include "Framework/Props/CPropObjectBase.h"
#include "bCollision/bCollisionTypes.h"
#include "bCollision/bSimulation/bBody.h"
#include "bCollision/bSimulation/bCollisionGeometry.h"
#include "bDisplay/bRenderState.h"

class CCollectible;
class CECDestructableObject;
class CFActorResource;

enum EDestructableDeathState : int32_t {
    DESTRUCTABLE_ALIVE = 0,
    DESTRUCTABLE_HIT = 1,
    DESTRUCTABLE_FADING = 2,
    DESTRUCTABLE_DEAD = 3,
    DESTRUCTABLE_SHARDS = 4,
};

// The death modes of the class.
enum : uint32_t {
    DESTRUCTABLE_STAYS = 0,
    DESTRUCTABLE_FADES = 1,
    DESTRUCTABLE_VANISHES = 2,
};

constexpr int DESTRUCTABLE_SHARD_ACTORS = 3;
constexpr float DESTRUCTABLE_FADE_TIME = 30.0f;   // sixtieths

// One shard: its body (made in place), then its life and look.
struct SDestructableShard {
    _TBBody body;
    float lifeLeft;    // seconds
    float lifeTotal;   // seconds
    float opacity;
    int32_t actorIndex;
    int32_t alive;
};

class CPropDestructableObject : public CPropObjectBase {
public:
    // No shards, simulation or shard actors yet; the shards' render-state block set up again.
    CPropDestructableObject();
    // The shards when shutdown left them, the sound user, then the base.
    ~CPropDestructableObject() override;

    // Starts the death by the class's death mode (see the source).
    virtual void DestroyObject();
    // Whether the hit points are gone.
    virtual int IsDead();
    // The prop's actor becomes the actor of the name CRC, keeping the render parameters.
    virtual void SwapToActor(unsigned int crc);

    // Pass 0: re-armed, shards, collision groups and the collectible's start; pass 1: the simulation.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // Pass 0: the shards, their geometry and actors go.
    void PreShutdown(int pass) override;
    // The base's update, then the death state's step.
    void Update() override;
    // The prop (or its ghost proxy), then the shards of the pass.
    void Render_Midground(TFRoomViewInfo* view) override;
    void Render_Foreground(TFRoomViewInfo* view) override;
    // The base record, then dead or not, hit points, stage and the collectible's simulation.
    void LoadNode(char** cursor) override;
    int SaveNode(char** cursor) override;
    // The base's; a master enemy ramming or attacking it does damage; the base's answer.
    int CollidedWith(EFEntityClassId otherClass, CPropObjectBase* other, _TBSimulationCollision* collisions,
                     int count) override;
    // 1 when the damage was taken (its amount rewritten to what was taken), 0 when refused.
    int Damage(SDamage* damage) override;

    // Back to whole: the class's hit points, no stage, opaque, in its simulation again.
    void Init();
    // The hit reaction: its animation and sound.
    void HitObject();
    // Launches every shard from the prop.
    void CreateShards();
    // Draws the live shards of the pass (1 mid-ground, 0 foreground).
    void RenderShards(TFRoomViewInfo* view, int pass);
    // The collectible comes out of the prop, in its simulation.
    void MoveCollectibleToObject(CCollectible* collectible);

    // The prop's class, or null for a prop of another class.
    const CECDestructableObject* Class() const;

    int32_t m_hitPoints = 0;
    int32_t m_damageStage = 0;
    float m_opacity = 1.0f;
    float m_fadeCounter = 0.0f;
    int32_t m_numShards = 0;
    CFActorResource** m_pShardActors = nullptr;
    SDestructableShard* m_pShards = nullptr;
    int32_t m_numShardActors = 0;
    int32_t m_numLiveShards = 0;
    _TBCollisionGeometry m_shardGeometry = {};
    _TBCollisionSphere m_shardSphere = {{0.0f, 0.0f, 0.0f, 1.0f}, 0.0f};
    float m_shardSpeed = 0.0f;
    uint32_t m_initialActorCrc = 0;
    TBVector m_collectibleStartPos = {0.0f, 0.0f, 0.0f, 1.0f};
    _TBSimulation* m_pSimulation = nullptr;
    CSoundUser m_soundUser;
    int32_t m_deathState = DESTRUCTABLE_ALIVE;

    static TBRenderStateBlock ms_RenderStateBlock_Shards;

protected:
    // The boss node the prop is attached to, or null.
    CFWorldNode* AttachedBoss() const;

private:
    // Plays the animation once, or makes it the looping default.
    void PlayOnceOrLoop(uint32_t crc, bool loop);
    // The actor's opacity, its render passes refreshed.
    void SetActorOpacity(float opacity);
    // The dead prop's steps: collectible, death effect, debris or shards.
    void UpdateDead();
    // The flying shards' lives.
    void UpdateShards();
    // Deletes the shard's body and marks it dead.
    void KillShard(SDestructableShard& shard);
    // The body leaves its simulation unless the class keeps it.
    void LeaveSimulation();
    // Makes the shard records, geometry and actors of the class.
    void MakeShards(CFMode_World* world);
    // Deletes the live shards, frees the records and lets the geometry and actors go.
    void FreeShards();
};

class CPropDamagingDestructableObject : public CPropDestructableObject {
public:
    // The base's; destroyed by the level's main character, it hurts that character back.
    int Damage(SDamage* damage) override;
};
