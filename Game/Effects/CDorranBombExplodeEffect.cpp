/*
 * Plays a blast once, from motions drawn at random in the constructor. The fix-up writes the
 * vertex colours and texture coordinates; each running Update then moves shards, smoke and shock
 * and writes the world positions and alphas that Render_Foreground draws as they are. The three
 * parts keep separate clocks, and the effect is flagged idle when all are spent or when it is
 * being stopped. Smoke lasts longest, 2.5 to 3.5 seconds, against under one second for the shards
 * and a quarter for the shock.
 */
#include <algorithm>
#include <cstring>

#include "Effects/CDorranBombEffect.h"
#include "Effects/EffectBlocks.h"
#include "Effects/EffectRandom.h"
#include "Framework/Main/GameNodeFactories.h"
#include "GameSchema/fEntityClasses.h"
#include "bDisplay/bSprite.h"
#include "bDisplay/bTexture.h"
#include "bDisplay/bView.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"
#include "frRuntime/frEffectDraw.h"

CFWorldNode* NodeFactory_CDorranBombExplodeEffect() { return new ("File", 0, BALLOC_GAME) CDorranBombExplodeEffect; }

TBRenderStateBlock CDorranBombExplodeEffect::ms_RenderStateBlock_Explode;

namespace {

constexpr float kBlastTwoPi = 6.2831855f;
constexpr float kBlastThirdTurn = 2.0943952f;
constexpr float kBlastGravity = 980.0f;
constexpr float kBlastShardFade = 100.0f;   // alpha per second
constexpr float kBlastShockTime = 0.25f;
constexpr float kBlastShockRadius = 250.0f;

// The orientation that points (0, 0, -1) turned about X and then Y by the angles.
void TurnedDownQuat(TBQuaternion q, float aboutX, float aboutY)
{
    TBVector direction = {0.0f, 0.0f, -1.0f, 0.0f};
    bmVectorRotateX(direction, aboutX);
    bmVectorRotateY(direction, aboutY);
    bmDirectionToQuat(q, direction, 0.0f);
}

void SetVertexColour(_TBPrimVertex& vertex, const uint8_t* rgb, int alpha)
{
    for (int channel = 0; channel < 3; channel++)
        vertex.colour[channel] = rgb[channel];
    vertex.colour[3] = uint8_t(alpha);
}

}   // namespace

CDorranBombExplodeEffect::CDorranBombExplodeEffect()
{
    fPollingFlags |= 0x88000000u;
    for (SDorranBombShard& shard : m_shards) {
        shard.position[0] = shard.position[1] = shard.position[2] = 0.0f;
        shard.position[3] = 1.0f;
        // Upwards at 300 to 700 a second, at most 45 degrees off vertical.
        TBVector velocity = {0.0f, EffectRand01() * 400.0f - 200.0f + 500.0f, 0.0f, 0.0f};
        bmVectorRotateZ(velocity, EffectRand01() * 0.7853982f);
        bmVectorRotateY(velocity, EffectRandomAngle());
        // TBVector is an array and can't be assigned, so its four components are copied as bytes.
        std::memcpy(shard.velocity, velocity, sizeof velocity);
        // Size is 15 to 25 and alpha 45 to 95; fading by 100 a second, a shard is gone after 0.45
        // to 0.95 seconds.
        shard.size = EffectRand01() * 10.0f - 5.0f + 20.0f;
        shard.alpha = EffectRand01() * 50.0f - 25.0f + 70.0f;
        // The first angle is drawn in a statement of its own because C++ leaves the order of
        // evaluating arguments open; with both draws in one call the two angles could swap.
        const float x = EffectRandomAngle();
        TurnedDownQuat(shard.orientation, x, EffectRandomAngle());
        const float spinX = EffectRandomAngle();
        TurnedDownQuat(shard.spin, spinX, EffectRandomAngle());
    }
    for (SDorranBombPuff& puff : m_puffs) {
        for (int axis = 0; axis < 4; axis++)
            puff.position[axis] = puff.worldPosition[axis] = 0.0f;
        puff.angle = EffectRandomAngle();
        TBVector velocity = {EffectRand01() * 25.0f + 40.0f - 12.5f, 0.0f, 0.0f, 0.0f};
        bmVectorRotateY(velocity, EffectRandomAngle());
        bmVectorRotateX(velocity, EffectRandomAngle());
        std::memcpy(puff.velocity, velocity, sizeof velocity);
        // alphaScale keeps the starting alpha, 17.5 to 42.5, for UpdateSmoke to scale by the life
        // left.
        puff.alphaScale = puff.alpha = EffectRand01() * 25.0f + 30.0f - 12.5f;
        puff.spinSpeed = EffectRand01() * 0.3926991f + 0.7853982f - 0.19634955f;
        puff.size = 40.0f;
        puff.growth = 50.0f;
        // Growing by 50 a second from 40, a puff living 2.5 to 3.5 seconds ends 165 to 215 in
        // size.
        puff.life = puff.startingLife = EffectRand01() + 3.0f - 0.5f;
    }
    InitAdditiveEffectBlock(ms_RenderStateBlock_Explode, true);
}

CDorranBombExplodeEffect::~CDorranBombExplodeEffect() = default;

const CECDorranBombExplodeEffect* CDorranBombExplodeEffect::Settings() const
{
    // Null when the class is unset or of another type; vertex set-up and drawing then do nothing,
    // while Update still runs the blast to its end.
    return dynamic_cast<const CECDorranBombExplodeEffect*>(fCurrentClass);
}

void CDorranBombExplodeEffect::PostLoadFixup(CFMode_World* world, int pass)
{
    CFWorldNodeEffect::PostLoadFixup(world, pass);
    // The base fix-up runs on every pass, the vertex set-up on the first alone.
    if (pass != fFirstFixupPassNumber)
        return;
    SetupShardVerts();
    SetupShockVerts();
}

void CDorranBombExplodeEffect::SetupShardVerts()
{
    const CECDorranBombExplodeEffect* const settings = Settings();
    if (!settings)
        return;
    static const float uv[3][2] = {{0.0f, 1.0f}, {1.0f, 1.0f}, {0.5f, 0.5f}};
    for (int i = 0; i < kShards * 3; i++) {
        _TBPrimVertex& vertex = m_shardVerts[i];
        // i / 3 picks the shard and i % 3 its corner, so vertex 7 is corner 1 of shard 2.
        // UpdateShards relies on the same layout.
        SetVertexColour(vertex, settings->fBlastColour, int(m_shards[i / 3].alpha));
        vertex.u = uv[i % 3][0];
        vertex.v = uv[i % 3][1];
    }
}

void CDorranBombExplodeEffect::SetupShockVerts()
{
    const CECDorranBombExplodeEffect* const settings = Settings();
    if (!settings)
        return;
    // The order matches the corners in UpdateShock; changing one table alone would twist the
    // texture across the strip.
    static const float uv[4][2] = {{0.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}};
    for (int i = 0; i < 4; i++) {
        // This alpha holds only until UpdateShock writes the fading one.
        SetVertexColour(m_shockVerts[i], settings->fBlastColour, settings->fBlastColour[3]);
        m_shockVerts[i].u = uv[i][0];
        m_shockVerts[i].v = uv[i][1];
    }
}

bool CDorranBombExplodeEffect::UpdateShards(float dt)
{
    bool any = false;
    for (int i = 0; i < kShards; i++) {
        SDorranBombShard& shard = m_shards[i];
        // Gravity changes the velocity before the move uses it. A shard rising at 490 a second
        // peaks after about half a second.
        shard.velocity[1] -= kBlastGravity * dt;
        for (int axis = 0; axis < 3; axis++)
            shard.position[axis] += shard.velocity[axis] * dt;
        TBQuaternion turned;
        // spin is a whole second's turn, so the slerp goes the fraction dt of the way from the
        // present orientation to the one a second ahead, a sixtieth of it at 1/60 second.
        bmQuatMultiply(turned, shard.orientation, shard.spin);
        bmQuatSlerp(shard.orientation, shard.orientation, turned, dt);
        shard.alpha = std::max(0.0f, shard.alpha - kBlastShardFade * dt);
        any = any || shard.alpha > 0.0f;
        TBVector corner = {0.0f, shard.size, 0.0f, 0.0f};
        for (int k = 0; k < 3; k++) {
            // The same vector is turned on by 120 degrees each time, giving corners at 120, 240
            // and 360 degrees, each at the distance size from the centre.
            bmVectorRotateZ(corner, kBlastThirdTurn);
            TBVector placed;
            bmQuatRotateVector2(placed, shard.orientation, corner);
            _TBPrimVertex& vertex = m_shardVerts[i * 3 + k];
            for (int axis = 0; axis < 3; axis++)
                vertex.position[axis] =
                    (fTransform ? fTransform->fPosition[axis] : 0.0f) + shard.position[axis] + placed[axis];
            // Clamped at 0 and never above 95, the alpha fits a byte; the colour beside it stays
            // as SetupShardVerts left it.
            vertex.colour[3] = uint8_t(int64_t(shard.alpha));
        }
    }
    return any;
}

bool CDorranBombExplodeEffect::UpdateSmoke(float dt)
{
    bool any = false;
    for (SDorranBombPuff& puff : m_puffs) {
        if (!(puff.life > 0.0f))
            continue;
        any = true;
        for (int axis = 0; axis < 3; axis++)
            puff.position[axis] += puff.velocity[axis] * dt;
        // Life can drop below zero here and take the alpha negative with it; Render_Foreground
        // tests life, so such a puff isn't drawn.
        puff.life -= dt;
        for (int axis = 0; axis < 3; axis++)
            puff.worldPosition[axis] = (fTransform ? fTransform->fPosition[axis] : 0.0f) + puff.position[axis];
        puff.worldPosition[3] = 1.0f;
        puff.angle += puff.spinSpeed * dt;
        if (puff.angle > kBlastTwoPi)
            puff.angle -= kBlastTwoPi;
        // Linear in the life left: 1.5 of 3 seconds with a scale of 30 gives 15.
        puff.alpha = puff.life / puff.startingLife * puff.alphaScale;
        puff.size += puff.growth * dt;
    }
    return any;
}

bool CDorranBombExplodeEffect::UpdateShock(float dt)
{
    if (m_shockCountdown <= 0.0f)
        return false;
    m_shockCountdown -= dt;
    // The vertices keep their last values when time runs out, since the ring isn't drawn once the
    // countdown is 0.
    if (m_shockCountdown <= 0.0f) {
        m_shockCountdown = 0.0f;
        return false;
    }
    // With 0.125 seconds left f is 0.5: the alpha is 63.5, stored as 63, and the radius 125. The
    // corners lie at half the radius along each axis, so the square is then 125 across.
    const float f = m_shockCountdown / kBlastShockTime;
    m_shockAlpha = f * 127.0f;
    m_shockRadius = (1.0f - f) * kBlastShockRadius;
    static const float corners[4][2] = {{-0.5f, -0.5f}, {-0.5f, 0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}};
    for (int i = 0; i < 4; i++) {
        _TBPrimVertex& vertex = m_shockVerts[i];
        // Without a transform the ring is centred on the world origin.
        const float* const at = fTransform ? fTransform->fPosition : nullptr;
        vertex.position[0] = corners[i][0] * m_shockRadius + (at ? at[0] : 0.0f);
        vertex.position[1] = at ? at[1] : 0.0f;
        vertex.position[2] = corners[i][1] * m_shockRadius + (at ? at[2] : 0.0f);
        vertex.colour[3] = uint8_t(int64_t(m_shockAlpha));
    }
    return true;
}

void CDorranBombExplodeEffect::Update()
{
    const float dt = CFSystem::deltaTSeconds;
    bool alive = false;
    if (!(fEffectFlags & FEFFECT_STOPPING)) {
        // All three run every update, whatever the others report.
        const bool shards = UpdateShards(dt);
        const bool smoke = UpdateSmoke(dt);
        const bool shock = UpdateShock(dt);
        alive = shards || smoke || shock;
    }
    // A stop also lands here, with alive still false: unlike the lit bomb, the blast is cut off
    // rather than played out.
    if (!alive)
        fEffectFlags |= FEFFECT_IDLE;
    CFWorldNodeEffect::Update();
}

void CDorranBombExplodeEffect::Render_Foreground(TFRoomViewInfo*)
{
    const CECDorranBombExplodeEffect* const settings = Settings();
    if (!settings)
        return;
    bdSetRenderStateBlock(&ms_RenderStateBlock_Explode);
    bdSetProjectionMode(BDPROJECTION_PERSPECTIVE, 0);
    // Vertices and puffs already hold world positions, so an object matrix left by an earlier draw
    // would shift them.
    bdSetIdentityObjectMatrix();
    bdSetTexture(0, frEffectTexture(settings->fShardTexture));
    bdDrawPrimitive(BDPRIMTYPE_TRIANGLELIST, m_shardVerts, kShards * 3);
    if (m_shockCountdown > 0.0f) {
        bdSetTexture(0, frEffectTexture(settings->fShockTexture));
        bdDrawPrimitive(BDPRIMTYPE_TRIANGLESTRIP, m_shockVerts, 4);
    }
    _TBTexture* const smoke = frEffectTexture(settings->fSmokeTexture);
    const uint8_t* const colour = settings->fBlastColour;
    for (SDorranBombPuff& puff : m_puffs)
        if (puff.life > 0.0f)
            bdDrawFlatSprite(puff.worldPosition, puff.size, puff.size, puff.angle, smoke, 0, 0, colour[0], colour[1],
                             colour[2], int(int64_t(puff.alpha)), nullptr, 0.0f);
    bdSetRenderState(BDRENDERSTATE_FOG, 1, 0);
}
