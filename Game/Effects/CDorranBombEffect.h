// The orange ghost's bomb and its blast.
//
// CDorranBombEffect is the lit bomb: a glowing sprite with ten sparks that
// loop out and back around it on a six-second fuse. In the fuse's last
// three seconds the bomb shakes harder and faster and the sparks speed up.
// When the effect is stopped the sparks fly apart and fade; the effect
// lingers until the last has gone, then idles.
//
// CDorranBombExplodeEffect is the blast: six tumbling, falling triangular
// shards, ten drifting smoke puffs and a flat shock ring that widens and
// fades in a quarter of a second. Everything starts at construction, so each
// new copy of the node plays the whole blast once and then idles; restarting
// a spent one idles it again at once.
//
// Both draw additively without depth writes through a render-state block of
// their class, set by every constructor, and untextured where a texture is
// missing.
#pragma once
#include <cstdint>

#include "bDisplay/bPrimitive.h"
#include "bDisplay/bRenderState.h"
#include "bMaths/bMathsTypes.h"
#include "frRuntime/CFWorldNodeEffect.h"

class CECDorranBombEffect;
class CECDorranBombExplodeEffect;

// A spark looping around the bomb, and flying off once it has gone off.
struct SDorranBombSpark {
    TBVector direction;   // the plane of its loop
    float spin;           // about the loop's own axis, radians
    float t;              // along the loop, 0 to 1
    float loopSpeed;      // of t per second
    float spinSpeed;      // radians per second
    int32_t alpha;        // 0 to 127
    int32_t forward;      // t grows while set
    TBVector position;    // in the world
    TBVector velocity;    // after the burst, per second
};

class CDorranBombEffect : public CFWorldNodeEffect {
public:
    static constexpr int kSparks = 10;

    // Ten sparks with random loops; a six-second fuse; lingers so the sparks
    // can fly apart after a stop; the class block set.
    CDorranBombEffect();
    ~CDorranBombEffect() override;
    // The fuse, shake and sparks while burning; the burst at the first
    // stopping update, then the sparks fading to idle; then the effect's Update.
    void Update() override;
    // The glow (while burning) and the sparks as flat sprites.
    void Render_Foreground(TFRoomViewInfo* view) override;

    // The spark's world position on its loop around the bomb's centre.
    void CalcParticleWorldPos(SDorranBombSpark& spark) const;
    // The node's position plus the shake offset.
    void BombCentre(TBVector centre) const;

    static TBRenderStateBlock ms_RenderStateBlock_Bomb;

    SDorranBombSpark m_sparks[kSparks];
    float m_fuse = 6.0f;
    TBVector m_shakeOffset = {0.0f, 0.0f, 0.0f, 1.0f};
    TBVector m_shakeTarget = {0.0f, 0.0f, 0.0f, 1.0f};
    float m_shakeAmplitude = 0.0f;
    float m_shakeSpeed = 0.0f;
    float m_shakeInterval = 0.1f;
    float m_shakeTimer = 0.1f;
    int32_t m_exploded = 0;

private:
    const CECDorranBombEffect* Settings() const;
    // The last three seconds of the fuse: a new target each interval, the offset moving toward it.
    void Shake(float dt);
    // Spin and loop each spark, faster as the fuse burns down, and place it.
    void LoopSparks(float dt);
    // Each spark flies off along a random level direction.
    void Burst();
    // Moves and fades the sparks that are left; true while any was.
    bool FadeSparks(float dt);
};

// A falling, tumbling triangle of the blast.
struct SDorranBombShard {
    TBVector position;   // from the node
    TBVector velocity;
    TBQuaternion orientation;
    TBQuaternion spin;   // the turn made per second
    float alpha;
    float size;
};

// A drifting, growing puff of the blast's smoke.
struct SDorranBombPuff {
    TBVector position;        // from the node
    TBVector worldPosition;
    TBVector velocity;
    float angle;
    float alphaScale;
    float alpha;
    float spinSpeed;
    float size;
    float growth;
    float life;
    float startingLife;
};

class CDorranBombExplodeEffect : public CFWorldNodeEffect {
public:
    static constexpr int kShards = 6;
    static constexpr int kPuffs = 10;

    // Six shards and ten puffs with random motions; the shock at its start; the class block set.
    CDorranBombExplodeEffect();
    ~CDorranBombExplodeEffect() override;
    // The effect's; on the first pass the shard and shock vertices' colours and texture coordinates.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // Shards, smoke and shock while running; idle once all are spent or when
    // stopping; then the effect's Update.
    void Update() override;
    // Shards, the shock while it lasts, and the living puffs.
    void Render_Foreground(TFRoomViewInfo* view) override;

    // The shard vertices' colour (the blast's with each shard's alpha) and texture coordinates.
    void SetupShardVerts();
    // The shock vertices' colour (the whole blast colour) and texture coordinates.
    void SetupShockVerts();
    // Falls, moves, tumbles and fades the shards and places their vertices; true while any shows.
    bool UpdateShards(float dt);
    // Drifts, turns, fades and grows the living puffs; true while any lives.
    bool UpdateSmoke(float dt);
    // Widens and fades the shock ring; true while it lasts.
    bool UpdateShock(float dt);

    static TBRenderStateBlock ms_RenderStateBlock_Explode;

    SDorranBombShard m_shards[kShards];
    SDorranBombPuff m_puffs[kPuffs];
    _TBPrimVertex m_shardVerts[kShards * 3] = {};
    _TBPrimVertex m_shockVerts[4] = {};
    float m_shockRadius = 0.0f;
    float m_shockAlpha = 127.0f;
    float m_shockCountdown = 0.25f;

private:
    const CECDorranBombExplodeEffect* Settings() const;
};
