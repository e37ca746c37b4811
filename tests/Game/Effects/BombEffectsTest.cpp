// The orange ghost's bomb and its blast: the sparks' loops worked by hand,
// the shake as the fuse burns down, the sparks flying apart and fading after
// a stop before the effect idles, the blast's shards, smoke and shock over
// time, its single play, and copies started and stopped through the manager.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "Effects/CDorranBombEffect.h"
#include "Effects/EffectRandom.h"
#include "Framework/Main/GameNodeFactories.h"
#include "Game/Effects/ParticleTestEnv.h"
#include "bMaths/bMathsScalar.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"
#include "frRuntime/frRegistries.h"

namespace {

const float kBombAhead[4] = {0.0f, 0.0f, 1000.0f, 1.0f};
constexpr float kBombRoot2 = 0.70710677f;

struct BombEffects : ParticleTest {
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ParticleTest::SetUp());
        frRegisterNodeFactory("CDorranBombEffect", NodeFactory_CDorranBombEffect);
        frRegisterNodeFactory("CDorranBombExplodeEffect", NodeFactory_CDorranBombExplodeEffect);
    }
    CDorranBombEffect* Bomb(const WsValues& values = {})
    {
        return LoadNodes<CDorranBombEffect>(
            {Record("Bomb", "CDorranBombEffect", "DorranBombEffect", values, kBombAhead)});
    }
    CDorranBombExplodeEffect* Blast(const WsValues& values = {})
    {
        return LoadNodes<CDorranBombExplodeEffect>(
            {Record("Blast", "CDorranBombExplodeEffect", "DorranBombExplodeEffect", values, kBombAhead)});
    }
    static void Seconds(CFWorldNodeEffect* effect, float seconds)
    {
        CFSystem::deltaT60ths = seconds * 60.0f;
        Step(effect, seconds);
    }
};

TEST_F(BombEffects, ConstructionDrawsTheSparksInOrderAndSetsTheClassBlock)
{
    bHoldRand = 0x1234567u;
    auto* bomb = static_cast<CDorranBombEffect*>(NodeFactory_CDorranBombEffect());
    // The same draws again, in the order a spark takes them: spin, t, loop
    // speed, spin speed, then alpha and the direction flag from the
    // generator's bits 16 to 22 and 16.
    bHoldRand = 0x1234567u;
    for (int i = 0; i < CDorranBombEffect::kSparks; i++) {
        SCOPED_TRACE(i);
        const SDorranBombSpark& spark = bomb->m_sparks[i];
        EXPECT_EQ(spark.spin, EffectRandomAngle());
        EXPECT_EQ(spark.t, EffectRand01());
        EXPECT_EQ(spark.loopSpeed, EffectRand01() * 0.75f);
        EXPECT_EQ(spark.spinSpeed, EffectRandomAngle());
        bmRand();
        EXPECT_EQ(spark.alpha, int32_t(bHoldRand >> 16 & 0x7F));
        bmRand();
        EXPECT_EQ(spark.forward, int32_t(bHoldRand >> 16 & 1));
        EXPECT_FLOAT_EQ(spark.direction[0], i < 5 ? kBombRoot2 : -kBombRoot2);
        EXPECT_FLOAT_EQ(spark.direction[1], kBombRoot2);
        EXPECT_EQ(spark.direction[2], 0.0f);
    }
    EXPECT_EQ(bomb->m_fuse, 6.0f);
    EXPECT_EQ(bomb->m_shakeInterval, 0.1f);
    EXPECT_EQ(bomb->m_shakeTimer, 0.1f);
    EXPECT_EQ(bomb->fPollingFlags & 0x88000000u, 0x88000000u);
    EXPECT_TRUE(bomb->fEffectFlags & FEFFECT_LINGER);
    const TBRenderStateBlock& block = CDorranBombEffect::ms_RenderStateBlock_Bomb;
    EXPECT_EQ(block.pairs[BDRENDERSTATE_BLENDMODE].value, uint32_t(BDBLEND_ADDITIVE));
    EXPECT_EQ(block.pairs[BDRENDERSTATE_ZWRITE].value, 0u);
    EXPECT_EQ(block.pairs[BDRENDERSTATE_TEXTUREWRAP].value, 12u);
    delete bomb;
}

TEST_F(BombEffects, SparksLoopOutAndBackWithinTheirEnds)
{
    CDorranBombEffect* bomb = Bomb();
    ASSERT_NE(bomb, nullptr);
    // The loop from (0, 0, 23) out to (23, 0, 0) and back to (0, 0, -23), in
    // the spark's plane: its +Z axis points against the spark's direction.
    const struct {
        int spark;
        float t;
        float along;   // of the direction
    } ends[] = {{0, 0.0f, -23.000002f}, {0, 1.0f, 23.000002f}, {7, 0.0f, -23.000002f}, {7, 1.0f, 23.000002f}};
    for (const auto& e : ends) {
        SDorranBombSpark& spark = bomb->m_sparks[e.spark];
        spark.t = e.t;
        spark.spin = 1.0f;   // no matter at the ends, on the loop's axis
        bomb->CalcParticleWorldPos(spark);
        for (int axis = 0; axis < 3; axis++)
            EXPECT_NEAR(spark.position[axis], kBombAhead[axis] + e.along * spark.direction[axis], 1e-4f)
                << e.spark << " " << e.t;
    }
    // Half way the spark is 23 out, square to its direction.
    SDorranBombSpark& spark = bomb->m_sparks[2];
    spark.t = 0.5f;
    bomb->CalcParticleWorldPos(spark);
    float out[3], length = 0.0f, dot = 0.0f;
    for (int axis = 0; axis < 3; axis++) {
        out[axis] = spark.position[axis] - kBombAhead[axis];
        length += out[axis] * out[axis];
        dot += out[axis] * spark.direction[axis];
    }
    EXPECT_NEAR(std::sqrt(length), 23.000002f, 1e-4f);
    EXPECT_NEAR(dot, 0.0f, 1e-4f);

    // One update of 0.2 s: t moves by the old loop speed and turns at an end;
    // then the speeds follow the fuse (3 s left: half burnt).
    const struct {
        float t;
        int forward;
        float loopSpeed;
        float t2;
        int forward2;
    } steps[] = {
        {0.9f, 1, 1.0f, 1.0f, 0}, {0.1f, 0, 1.0f, 0.0f, 1}, {0.5f, 1, 0.5f, 0.6f, 1}, {0.5f, 0, 0.5f, 0.4f, 0},
    };
    for (const auto& s : steps) {
        bomb->m_fuse = 3.2f;
        bomb->m_sparks[0].t = s.t;
        bomb->m_sparks[0].forward = s.forward;
        bomb->m_sparks[0].loopSpeed = s.loopSpeed;
        bomb->m_sparks[0].spin = 6.2f;
        bomb->m_sparks[0].spinSpeed = 1.0f;
        Seconds(bomb, 0.2f);
        const SDorranBombSpark& first = bomb->m_sparks[0];
        EXPECT_NEAR(first.t, s.t2, 1e-6f) << s.t;
        EXPECT_EQ(first.forward, s.forward2) << s.t;
        EXPECT_NEAR(first.spin, 6.4f - 6.2831855f, 1e-5f);   // wrapped past a whole turn
        EXPECT_NEAR(first.loopSpeed, 0.5f * 4.25f + 0.75f, 1e-5f);
        EXPECT_NEAR(first.spinSpeed, 0.5f * 25.132742f + 6.2831855f, 1e-4f);
    }
}

TEST_F(BombEffects, TheShakeGrowsAsTheFuseBurnsDown)
{
    CDorranBombEffect* bomb = Bomb();
    ASSERT_NE(bomb, nullptr);
    const struct {
        float fuse, dt;
        float amplitude, interval, speed;
    } cases[] = {
        {3.5f, 0.5f, 0.0f, 0.1f, 0.0f},                            // 3 s left: no shake yet
        {1.5f, 0.5f, 10.000001f, 0.04f, 66.66667f},               // 1 s left: two thirds
        {0.5f, 0.5f, 15.000001f, 0.01f, 100.0f},                  // burnt: a new target every 0.01 s
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fuse);
        bomb->m_fuse = c.fuse;
        bomb->m_shakeTimer = bomb->m_shakeInterval;
        for (float& axis : bomb->m_shakeOffset)
            axis = 0.0f;
        Seconds(bomb, c.dt);
        EXPECT_NEAR(bomb->m_shakeAmplitude, c.amplitude, 1e-4f);
        EXPECT_NEAR(bomb->m_shakeInterval, c.interval, 1e-6f);
        EXPECT_NEAR(bomb->m_shakeSpeed, c.speed, 1e-3f);
        EXPECT_EQ(bomb->m_shakeTimer, c.dt);
        const float reach = std::sqrt(bomb->m_shakeTarget[0] * bomb->m_shakeTarget[0] +
                                      bomb->m_shakeTarget[1] * bomb->m_shakeTarget[1] +
                                      bomb->m_shakeTarget[2] * bomb->m_shakeTarget[2]);
        EXPECT_LE(reach, c.amplitude + 1e-4f);
        // speed × dt is at least the amplitude here: the offset reaches the target.
        for (int axis = 0; axis < 3; axis++)
            EXPECT_NEAR(bomb->m_shakeOffset[axis], bomb->m_shakeTarget[axis], 1e-5f);
    }
    // A small step moves each axis by at most speed × dt (100 × 0.01) toward the target.
    bomb->m_fuse = 0.01f;
    bomb->m_shakeTimer = bomb->m_shakeInterval;
    for (float& axis : bomb->m_shakeOffset)
        axis = 0.0f;
    Seconds(bomb, 0.01f);
    for (int axis = 0; axis < 3; axis++) {
        const float target = bomb->m_shakeTarget[axis];
        EXPECT_NEAR(bomb->m_shakeOffset[axis], std::copysign(std::min(std::fabs(target), 1.0f), target), 1e-5f);
    }
    // With more than three seconds left nothing shakes.
    bomb->m_fuse = 5.0f;
    bomb->m_shakeTimer = 0.5f;
    Seconds(bomb, 0.5f);
    EXPECT_EQ(bomb->m_shakeTimer, 0.5f);
}

TEST_F(BombEffects, AStoppedBombsSparksFlyApartAndFadeBeforeItIdles)
{
    CDorranBombEffect* bomb = Bomb();
    ASSERT_NE(bomb, nullptr);
    Seconds(bomb, 0.1f);
    for (SDorranBombSpark& spark : bomb->m_sparks)
        spark.alpha = 127;
    bomb->SwitchOff();
    // The first stopping update bursts: level velocities of 400 to 800.
    Seconds(bomb, 0.1f);
    ASSERT_EQ(bomb->m_exploded, 1);
    EXPECT_FALSE(bomb->fEffectFlags & FEFFECT_IDLE);
    TBVector before[CDorranBombEffect::kSparks];
    for (int i = 0; i < CDorranBombEffect::kSparks; i++) {
        const SDorranBombSpark& spark = bomb->m_sparks[i];
        const float speed = std::hypot(spark.velocity[0], spark.velocity[2]);
        EXPECT_GE(speed, 400.0f);
        EXPECT_LE(speed, 800.0f);
        EXPECT_EQ(spark.velocity[1], 0.0f);
        EXPECT_EQ(spark.alpha, 127);
        for (int axis = 0; axis < 4; axis++)
            before[i][axis] = spark.position[axis];
    }
    // Then 17.5 of alpha each 0.1 s, truncated every time: 127, 109, 91, ... 1, 0.
    const int alphas[] = {109, 91, 73, 55, 37, 19, 1, 0};
    for (int alpha : alphas) {
        Seconds(bomb, 0.1f);
        EXPECT_EQ(bomb->m_sparks[3].alpha, alpha);
        EXPECT_FALSE(bomb->fEffectFlags & FEFFECT_IDLE) << alpha;
    }
    for (int i = 0; i < CDorranBombEffect::kSparks; i++)
        for (int axis : {0, 2})
            EXPECT_NEAR(bomb->m_sparks[i].position[axis], before[i][axis] + bomb->m_sparks[i].velocity[axis] * 0.8f,
                        1e-2f);
    // No spark had alpha left: idle.
    Seconds(bomb, 0.1f);
    EXPECT_TRUE(bomb->fEffectFlags & FEFFECT_IDLE);
}

TEST_F(BombEffects, TheBlastsPartsStartWithinTheirRanges)
{
    for (uint32_t seed : {1u, 0xBEEFu, 0x7FFF1234u}) {
        bHoldRand = seed;
        auto* blast = static_cast<CDorranBombExplodeEffect*>(NodeFactory_CDorranBombExplodeEffect());
        for (const SDorranBombShard& shard : blast->m_shards) {
            const float speed = std::sqrt(shard.velocity[0] * shard.velocity[0] +
                                          shard.velocity[1] * shard.velocity[1] +
                                          shard.velocity[2] * shard.velocity[2]);
            EXPECT_GE(speed, 300.0f - 1e-3f);
            EXPECT_LE(speed, 700.0f + 1e-3f);
            EXPECT_GE(shard.velocity[1], speed * 0.70710677f - 1e-3f);   // at most 45 degrees off vertical
            EXPECT_GE(shard.size, 15.0f);
            EXPECT_LE(shard.size, 25.0f);
            EXPECT_GE(shard.alpha, 45.0f);
            EXPECT_LE(shard.alpha, 95.0f);
        }
        for (const SDorranBombPuff& puff : blast->m_puffs) {
            const float speed = std::sqrt(puff.velocity[0] * puff.velocity[0] + puff.velocity[1] * puff.velocity[1] +
                                          puff.velocity[2] * puff.velocity[2]);
            EXPECT_GE(speed, 27.5f - 1e-4f);
            EXPECT_LE(speed, 52.5f + 1e-4f);
            EXPECT_EQ(puff.alpha, puff.alphaScale);
            EXPECT_GE(puff.alpha, 17.5f);
            EXPECT_LE(puff.alpha, 42.5f);
            EXPECT_GE(puff.life, 2.5f);
            EXPECT_LE(puff.life, 3.5f);
            EXPECT_EQ(puff.life, puff.startingLife);
            EXPECT_EQ(puff.size, 40.0f);
        }
        EXPECT_EQ(blast->m_shockCountdown, 0.25f);
        EXPECT_EQ(blast->m_shockAlpha, 127.0f);
        delete blast;
    }
}

TEST_F(BombEffects, ShardsFallAndTumbleSmokeFadesAndTheShockWidens)
{
    CDorranBombExplodeEffect* blast = Blast({{"fBlastColour", {10, 20, 30, 100}}});
    ASSERT_NE(blast, nullptr);
    // The fix-up coloured and mapped the vertices.
    for (int i = 0; i < 18; i++) {
        const _TBPrimVertex& vertex = blast->m_shardVerts[i];
        EXPECT_EQ(vertex.colour[0], 10);
        EXPECT_EQ(vertex.colour[2], 30);
        EXPECT_EQ(vertex.colour[3], int(blast->m_shards[i / 3].alpha));
        const float uv[3][2] = {{0.0f, 1.0f}, {1.0f, 1.0f}, {0.5f, 0.5f}};
        EXPECT_EQ(vertex.u, uv[i % 3][0]);
        EXPECT_EQ(vertex.v, uv[i % 3][1]);
    }
    EXPECT_EQ(blast->m_shockVerts[3].colour[3], 100);
    EXPECT_EQ(blast->m_shockVerts[1].u, 0.0f);
    EXPECT_EQ(blast->m_shockVerts[1].v, 1.0f);

    // A shard thrown straight up at 500, untumbled, of size 20 and alpha 95.
    SDorranBombShard& shard = blast->m_shards[0];
    for (int axis = 0; axis < 3; axis++)
        shard.position[axis] = shard.velocity[axis] = 0.0f;
    shard.velocity[1] = 500.0f;
    for (float* q : {shard.orientation, shard.spin}) {
        q[0] = q[1] = q[2] = 0.0f;
        q[3] = 1.0f;
    }
    shard.size = 20.0f;
    shard.alpha = 95.0f;
    SDorranBombPuff& puff = blast->m_puffs[0];
    puff.life = puff.startingLife = 3.0f;
    puff.alphaScale = 30.0f;
    puff.velocity[0] = 40.0f;
    puff.velocity[1] = puff.velocity[2] = 0.0f;
    Seconds(blast, 0.125f);
    // v = 500 - 980 × 0.125 = 377.5; y = 377.5 × 0.125 = 47.1875; alpha 95 - 12.5.
    EXPECT_FLOAT_EQ(shard.velocity[1], 377.5f);
    EXPECT_FLOAT_EQ(shard.position[1], 47.1875f);
    EXPECT_FLOAT_EQ(shard.alpha, 82.5f);
    // Its first corner: (0, 20, 0) a third of a turn about Z: (17.32, -10).
    EXPECT_NEAR(blast->m_shardVerts[0].position[0], kBombAhead[0] + 17.320509f, 1e-3f);
    EXPECT_NEAR(blast->m_shardVerts[0].position[1], kBombAhead[1] + 47.1875f - 10.0f, 1e-3f);
    EXPECT_NEAR(blast->m_shardVerts[0].position[2], kBombAhead[2], 1e-3f);
    EXPECT_NEAR(blast->m_shardVerts[2].position[1], kBombAhead[1] + 47.1875f + 20.0f, 1e-3f);
    EXPECT_EQ(blast->m_shardVerts[1].colour[3], 82);
    // The puff: 40 × 0.125 = 5 along; alpha 2.875 / 3 × 30; size 40 + 50 × 0.125.
    EXPECT_FLOAT_EQ(puff.worldPosition[0], kBombAhead[0] + 5.0f);
    EXPECT_FLOAT_EQ(puff.worldPosition[2], kBombAhead[2]);
    EXPECT_NEAR(puff.alpha, 28.75f, 1e-4f);
    EXPECT_FLOAT_EQ(puff.size, 46.25f);
    // Half the shock's time: radius 125, alpha 63.5 (63 drawn), a level square.
    EXPECT_FLOAT_EQ(blast->m_shockRadius, 125.0f);
    EXPECT_FLOAT_EQ(blast->m_shockAlpha, 63.5f);
    const float corners[4][2] = {{-62.5f, -62.5f}, {-62.5f, 62.5f}, {62.5f, -62.5f}, {62.5f, 62.5f}};
    for (int i = 0; i < 4; i++) {
        EXPECT_FLOAT_EQ(blast->m_shockVerts[i].position[0], kBombAhead[0] + corners[i][0]);
        EXPECT_FLOAT_EQ(blast->m_shockVerts[i].position[1], kBombAhead[1]);
        EXPECT_FLOAT_EQ(blast->m_shockVerts[i].position[2], kBombAhead[2] + corners[i][1]);
        EXPECT_EQ(blast->m_shockVerts[i].colour[3], 63);
    }
    // At 0.25 s the shock is over and stays at 0.
    Seconds(blast, 0.125f);
    EXPECT_EQ(blast->m_shockCountdown, 0.0f);
    Seconds(blast, 0.125f);
    EXPECT_EQ(blast->m_shockCountdown, 0.0f);
    EXPECT_FALSE(blast->fEffectFlags & FEFFECT_IDLE);
}

TEST_F(BombEffects, TheBlastPlaysOnceAndIdlesWhenSpentOrStopped)
{
    CDorranBombExplodeEffect* blast = Blast();
    ASSERT_NE(blast, nullptr);
    // The longest puff lives 3.5 s; shards fade by 100 a second from at most 95.
    float elapsed = 0.0f;
    while (!(blast->fEffectFlags & FEFFECT_IDLE) && elapsed < 10.0f) {
        Seconds(blast, 0.1f);
        elapsed += 0.1f;
    }
    EXPECT_TRUE(blast->fEffectFlags & FEFFECT_IDLE);
    EXPECT_GE(elapsed, 2.5f);
    EXPECT_LE(elapsed, 3.6f);
    // Restarted, nothing is left to play: idle again at the first update.
    blast->Restart();
    EXPECT_FALSE(blast->fEffectFlags & FEFFECT_IDLE);
    Seconds(blast, 0.1f);
    EXPECT_TRUE(blast->fEffectFlags & FEFFECT_IDLE);

    // A fresh blast stopped mid-way idles at once, its parts unmoved.
    level->Free();
    CDorranBombExplodeEffect* fresh = Blast();
    ASSERT_NE(fresh, nullptr);
    Seconds(fresh, 0.1f);
    const float countdown = fresh->m_shockCountdown;
    fresh->SwitchOff();
    Seconds(fresh, 0.1f);
    EXPECT_TRUE(fresh->fEffectFlags & FEFFECT_IDLE);
    EXPECT_EQ(fresh->m_shockCountdown, countdown);
}

TEST_F(BombEffects, CopiesStartedAndStoppedThroughTheManagerInEitherOrder)
{
    for (bool reversed : {false, true}) {
        LoadLevel({Record("Bomb", "CDorranBombEffect", "DorranBombEffect", {}),
                   Record("Blast", "CDorranBombExplodeEffect", "DorranBombExplodeEffect", {})});
        std::vector<CFWorldNodeEffect*> copies;
        for (const char* name : {"Bomb", "Blast", "Bomb"}) {
            auto* effect = dynamic_cast<CFWorldNodeEffect*>(Find(name));
            ASSERT_NE(effect, nullptr);
            CFWorldNodeEffect* copy = manager->StartEffect(effect, kBombAhead, nullptr, nullptr, LevelSector());
            ASSERT_NE(copy, nullptr) << name;
            copies.push_back(copy);
        }
        for (int frame = 0; frame < 3; frame++)
            for (CFWorldNodeEffect* copy : copies) {
                Seconds(copy, 1.0f / 60.0f);
                copy->Render_Foreground(nullptr);
            }
        if (reversed)
            std::reverse(copies.begin(), copies.end());
        for (CFWorldNodeEffect* copy : copies)
            manager->StopEffect(copy);
        level->Free();
    }
}

}   // namespace
