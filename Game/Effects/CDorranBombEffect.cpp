/*
 * Runs a lit bomb from its fuse to the fading of its last spark. Until the effect is stopping, an
 * Update burns the fuse, shakes the centre in the last three seconds and then moves the sparks
 * around that centre. A stop sets the bomb off, not the fuse reaching zero: the first stopping
 * Update gives the sparks their velocities, later ones move and fade them, and once none is left
 * the effect is flagged idle. Rendering only reads the state Update leaves behind, with positions
 * in world space.
 */
#include "Effects/CDorranBombEffect.h"

#include <algorithm>

#include "Effects/EffectBlocks.h"
#include "Effects/EffectRandom.h"
#include "Framework/Main/GameNodeFactories.h"
#include "GameSchema/fEntityClasses.h"
#include "bDisplay/bSprite.h"
#include "bDisplay/bView.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsMatrix.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"
#include "frRuntime/frEffectDraw.h"

CFWorldNode* NodeFactory_CDorranBombEffect() { return new ("File", 0, BALLOC_GAME) CDorranBombEffect; }

TBRenderStateBlock CDorranBombEffect::ms_RenderStateBlock_Bomb;

namespace {

constexpr float kBombFuse = 6.0f;
constexpr float kBombShakeFuse = 3.0f;   // the shaking starts with this much fuse left
constexpr float kBombLoopReach = 23.000002f;
constexpr float kBombTwoPi = 6.2831855f;
constexpr float kBombGlowSize = 30.000002f;
constexpr float kBombSparkSize = 7.0f;
constexpr float kBombSparkFade = 175.0f;   // alpha per second once flying

// Moves value toward target by at most step, without passing it.
float Approach(float value, float target, float step)
{
    return value < target ? std::min(value + step, target) : std::max(value - step, target);
}

}   // namespace

CDorranBombEffect::CDorranBombEffect()
{
    fPollingFlags |= 0x88000000u;
    // The sparks fly apart after a stop: the effect goes idle only once they have faded.
    fEffectFlags |= FEFFECT_LINGER;
    const float rising[2][4] = {{1.0f, 1.0f, 0.0f, 0.0f}, {-1.0f, 1.0f, 0.0f, 0.0f}};
    for (int i = 0; i < kSparks; i++) {
        SDorranBombSpark& spark = m_sparks[i];
        // Half the sparks get a direction leaning 45 degrees towards +x and half towards -x, so
        // the two sets of loops cross.
        bmVectorNorm(spark.direction, rising[i < kSparks / 2 ? 0 : 1]);
        spark.direction[3] = 0.0f;
        spark.spin = EffectRandomAngle();
        spark.t = EffectRand01();
        // This and spinSpeed serve for one step only: LoopSparks then sets both from the fuse.
        spark.loopSpeed = EffectRand01() * 0.75f;
        spark.spinSpeed = EffectRandomAngle();
        // bmRand is called to step the generator; the value is read from bits 16 and up of
        // bHoldRand, seven of them here for 0 to 127.
        bmRand();
        spark.alpha = int32_t((bHoldRand >> 16) & 0x7Fu);
        bmRand();
        spark.forward = int32_t((bHoldRand >> 16) & 1u);
        for (int axis = 0; axis < 4; axis++)
            spark.position[axis] = spark.velocity[axis] = 0.0f;
    }
    InitAdditiveEffectBlock(ms_RenderStateBlock_Bomb, true);
}

CDorranBombEffect::~CDorranBombEffect() = default;

const CECDorranBombEffect* CDorranBombEffect::Settings() const
{
    return dynamic_cast<const CECDorranBombEffect*>(fCurrentClass);
}

void CDorranBombEffect::BombCentre(TBVector centre) const
{
    for (int axis = 0; axis < 3; axis++)
        centre[axis] = (fTransform ? fTransform->fPosition[axis] : 0.0f) + m_shakeOffset[axis];
    centre[3] = 1.0f;
}

void CDorranBombEffect::CalcParticleWorldPos(SDorranBombSpark& spark) const
{
    // The loop is built flat in the xz plane: z runs from +23 to -23 with t while x bulges as the
    // square of the folded t. So t = 0 gives (0, 0, 23), t = 0.25 gives (5.75, 0, 11.5), t = 0.5
    // gives (23, 0, 0) and t = 1 gives (0, 0, -23).
    const float folded = spark.t <= 0.5f ? spark.t : 1.0f - spark.t;
    const float out = 2.0f * folded;
    TBVector point = {kBombLoopReach * out * out, 0.0f, kBombLoopReach - 2.0f * kBombLoopReach * spark.t, 0.0f};
    // The spin comes first, while the loop's axis is still z; the tilt to the spark's direction
    // and the node's orientation follow.
    bmVectorRotateZ(point, spark.spin);
    TBQuaternion turn;
    bmDirectionToQuat(turn, spark.direction, 0.0f);
    TBMatrix matrix;
    bmQuatToMatrix(matrix, turn);
    bmMatMultiply33Vector(matrix, point);
    if (fTransform) {
        fTransform->GetOrientationMatrix(matrix);
        bmMatMultiply33Vector(matrix, point);
    }
    BombCentre(spark.position);
    for (int axis = 0; axis < 3; axis++)
        spark.position[axis] += point[axis];
}

void CDorranBombEffect::Shake(float dt)
{
    // Timer and interval both start at 0.1, so the first call picks a target at once. With 1.5
    // seconds of fuse left f is 0.5: a reach of up to 7.5, a new target every 0.055 seconds and a
    // speed of 50.
    if (m_shakeTimer >= m_shakeInterval) {
        m_shakeTimer = 0.0f;
        const float f = 1.0f - m_fuse / kBombShakeFuse;
        m_shakeAmplitude = f * 15.000001f;
        m_shakeInterval = 0.1f - f * 0.09f;
        m_shakeSpeed = f * 100.0f;
        m_shakeTarget[0] = m_shakeAmplitude * EffectRand01();
        m_shakeTarget[1] = m_shakeTarget[2] = 0.0f;
        const float x = EffectRandomAngle();
        const float y = EffectRandomAngle();
        const float z = EffectRandomAngle();
        bmVectorRotateX(m_shakeTarget, x);
        bmVectorRotateY(m_shakeTarget, y);
        bmVectorRotateZ(m_shakeTarget, z);
        m_shakeTarget[3] = 1.0f;
    }
    for (int axis = 0; axis < 3; axis++)
        m_shakeOffset[axis] = Approach(m_shakeOffset[axis], m_shakeTarget[axis], m_shakeSpeed * dt);
    m_shakeTimer += dt;
}

void CDorranBombEffect::LoopSparks(float dt)
{
    const float burnt = 1.0f - m_fuse / kBombFuse;
    for (SDorranBombSpark& spark : m_sparks) {
        spark.spin += spark.spinSpeed * dt;
        if (spark.spin >= kBombTwoPi)
            spark.spin -= kBombTwoPi;
        if (spark.forward) {
            spark.t += spark.loopSpeed * dt;
            // t is clamped before the direction flips, because CalcParticleWorldPos expects it
            // within 0 to 1.
            if (spark.t >= 1.0f) {
                spark.t = 1.0f;
                spark.forward = 0;
            }
        } else {
            spark.t -= spark.loopSpeed * dt;
            if (spark.t <= 0.0f) {
                spark.t = 0.0f;
                spark.forward = 1;
            }
        }
        // From 0.75 passes and one turn a second on a fresh fuse to 5 passes and five turns at its
        // end. With 3 seconds left burnt is 0.5 and loopSpeed 2.875.
        spark.loopSpeed = burnt * 4.25f + 0.75f;
        spark.spinSpeed = burnt * 25.132742f + kBombTwoPi;
        CalcParticleWorldPos(spark);
    }
}

void CDorranBombEffect::Burst()
{
    m_exploded = 1;
    for (SDorranBombSpark& spark : m_sparks) {
        TBVector velocity = {EffectRand01() * 400.0f + 400.0f, 0.0f, 0.0f, 0.0f};
        bmVectorRotateY(velocity, EffectRandomAngle());
        for (int axis = 0; axis < 4; axis++)
            spark.velocity[axis] = velocity[axis];
        // The last placement on the loop is where the flight starts; from here FadeSparks adds to
        // the world position and the node is no longer followed.
        CalcParticleWorldPos(spark);
    }
}

bool CDorranBombEffect::FadeSparks(float dt)
{
    bool any = false;
    for (SDorranBombSpark& spark : m_sparks) {
        if (spark.alpha <= 0)
            continue;
        // Noted before the fade, so the update that takes the last spark to 0 still returns true
        // and idling comes one update later.
        any = true;
        for (int axis = 0; axis < 3; axis++)
            spark.position[axis] += spark.velocity[axis] * dt;
        // The cast drops the fraction: after 1/60 second 127 becomes 124.08 and is stored as 124.
        spark.alpha = std::max(0, int32_t(int64_t(float(spark.alpha) - kBombSparkFade * dt)));
    }
    return any;
}

void CDorranBombEffect::Update()
{
    const float dt = CFSystem::deltaTSeconds;
    if (!(fEffectFlags & FEFFECT_STOPPING)) {
        m_fuse -= dt;
        // The shake must move the centre before LoopSparks places the sparks around it, or they
        // would trail the glow by an update.
        if (m_fuse <= kBombShakeFuse)
            Shake(dt);
        LoopSparks(dt);
    } else if (!m_exploded) {
        Burst();
    } else if (!FadeSparks(dt)) {
        fEffectFlags |= FEFFECT_IDLE;
    }
    CFWorldNodeEffect::Update();
}

void CDorranBombEffect::Render_Foreground(TFRoomViewInfo*)
{
    const CECDorranBombEffect* const settings = Settings();
    if (!settings)
        return;
    bdSetRenderStateBlock(&ms_RenderStateBlock_Bomb);
    bdSetIdentityObjectMatrix();
    const uint8_t* const glow = settings->fBombColour1;
    if (!(fEffectFlags & FEFFECT_STOPPING)) {
        TBVector centre;
        BombCentre(centre);
        bdDrawFlatSprite(centre, kBombGlowSize, kBombGlowSize, 0.0f, frEffectTexture(settings->fBombGlowTexture), 0, 0,
                         glow[0], glow[1], glow[2], glow[3], nullptr, 0.0f);
    }
    _TBTexture* const sparkTexture = frEffectTexture(settings->fBombSparkTexture);
    for (int i = 0; i < kSparks; i++) {
        // Colours alternate by index, so both halves of the sparks show both; the alpha is the
        // spark's own.
        const uint8_t* const colour = i % 2 == 0 ? glow : settings->fBombColour2;
        bdDrawFlatSprite(m_sparks[i].position, kBombSparkSize, kBombSparkSize, 0.0f, sparkTexture, 0, 0, colour[0],
                         colour[1], colour[2], m_sparks[i].alpha, nullptr, 0.0f);
    }
    bdSetRenderState(BDRENDERSTATE_FOG, 1, 0);
}
