// The explosion's pictures: the ring of particles that follows the front and
// the shockwave, in a level world read from a script.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Cameras/FP_CCameraManager.h"
#include "feCore/CFCameraContext.h"
#include "Effects/CExplosionEffect.h"
#include "Effects/CExplosionManager.h"
#include "Effects/CExplosionRingEffect.h"
#include "Effects/CShockwaveEffect.h"
#include "Framework/Main/GameNodeFactories.h"
#include "Game/Effects/ParticleTestEnv.h"
#include "Korba/Common/Src/bDisplay/bPictureCheck.h"
#include "bDisplay/bDisplay.h"
#include "GameSchema/fEntityClasses.h"
#include "bMaths/bMathsScalar.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldNodeRoom.h"
#include "frRuntime/frRegistries.h"

namespace {

struct ExplosionPictures : ParticleTest {
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ParticleTest::SetUp());
        frRegisterNodeFactory("CExplosionRingEffect", NodeFactory_CExplosionRingEffect);
        frRegisterNodeFactory("CShockwaveEffect", NodeFactory_CShockwaveEffect);
        room = new ("File", 0, BALLOC_GAME) CFWorldNodeRoom;
        explosion.Init();
        explosion.m_rooms[0] = room;
        explosion.m_roomCount = 1;
        explosion.m_currentRadius = 1000.0f;
        explosion.m_growth = 10.0f;
    }
    void TearDown() override
    {
        delete room;
        ParticleTest::TearDown();
    }
    // A ring template ("FX_BigExplosion") that does not run by itself, with the values.
    CExplosionRingEffect* LoadRing(const WsValues& values)
    {
        WsNodeRecord record = Record("FX_BigExplosion", "CExplosionRingEffect", "ExplosionRing Effect", values);
        auto* ring = LoadNodes<CExplosionRingEffect>({record});
        ring->EnableNode(0);
        return ring;
    }
    // A started copy of the ring, following the test's explosion.
    CExplosionRingEffect* StartRing()
    {
        const float at[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        auto* copy = dynamic_cast<CExplosionRingEffect*>(
            manager->StartEffect("FX_BigExplosion", at, nullptr, nullptr, LevelSector()));
        if (copy)
            copy->m_pExplosion = &explosion;
        return copy;
    }

    CFWorldNodeRoom* room = nullptr;
    CExplosion explosion;
};

const WsValues kRing = {{"fEmitInterval", 0.1}, {"fMaxParticles", 60},   {"fLifeMin", 5.0},      {"fLifeRange", 0.0},
                        {"fGravityOn", 0},      {"fRingDensity", 0.003}, {"fShakeStrength", 0.0}};

TEST_F(ExplosionPictures, EveryRingResetAndEveryCopyOfOneClassAddsItsRings)
{
    CExplosionRingEffect* ring = LoadRing(kRing);
    ASSERT_NE(ring, nullptr);
    CFEntityClass* const shared = ring->fCurrentClass;
    // 1000 × 2π × 0.003 = 18.85: 18 particles a ring.
    const int perRing = 18;
    CExplosionRingEffect* first = StartRing();
    ASSERT_NE(first, nullptr);
    Tick(first, 0.05f);
    EXPECT_EQ(Live(first), 0);   // the first ring waits one interval
    Tick(first, 0.06f);
    EXPECT_EQ(Live(first), perRing);
    // The particle system never emits on its own.
    Tick(first, 0.02f);
    EXPECT_EQ(Live(first), perRing);

    CExplosionRingEffect* second = StartRing();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->m_ringInterval, 0.1f);
    Tick(second, 0.11f);
    EXPECT_EQ(Live(second), perRing);

    // Reset twice: the interval is read again, and rings still come.
    for (int i = 0; i < 2; i++) {
        second->Reset();
        second->m_pExplosion = &explosion;
    }
    EXPECT_EQ(second->m_ringInterval, 0.1f);
    Tick(second, 0.11f);
    EXPECT_EQ(Live(second), perRing);   // the old particles were cleared by the reset
    EXPECT_EQ(dynamic_cast<CECDefaultParticleSystem*>(shared)->fEmitInterval, 0.1f);
}

TEST_F(ExplosionPictures, RingsNeedAnExplosionWithARoomAndOneParticleOfCircumference)
{
    CExplosionRingEffect* ring = LoadRing(kRing);
    ASSERT_NE(ring, nullptr);
    CExplosionRingEffect* copy = StartRing();
    ASSERT_NE(copy, nullptr);
    const struct {
        const char* what;
        float radius;
        bool room;
        bool explosion;
        int particles;
    } cases[] = {
        {"density below one particle", 50.0f, true, true, 0},   // 50 × 2π × 0.003 = 0.94
        {"no room", 1000.0f, false, true, 0},
        {"no explosion", 1000.0f, true, false, 0},
        {"a front at its final radius", 1000.0f, true, true, 18},
    };
    for (const auto& c : cases) {
        copy->Reset();
        explosion.m_currentRadius = c.radius;
        explosion.m_rooms[0] = c.room ? room : nullptr;
        copy->m_pExplosion = c.explosion ? &explosion : nullptr;
        copy->AddParticles();
        EXPECT_EQ(Live(copy), c.particles) << c.what;
    }
    // Each ring particle lies on the front, no more than a growth inside it.
    for (int i = 0; i < copy->fParticleCount; i++) {
        const TFParticle& particle = copy->fParticles[i];
        if (!(particle.lifeLeft > 0.0f))
            continue;
        const float flat =
            std::sqrt(particle.position[0] * particle.position[0] + particle.position[2] * particle.position[2]);
        EXPECT_LE(flat, 1000.0f + 1e-2f);
        EXPECT_GE(flat, 990.0f - 1e-2f);
    }
}

TEST_F(ExplosionPictures, ARingResetShakesTheCameraInSixtieths)
{
    WsValues values = kRing;
    values.push_back({"fShakeStrength", 30.0});
    values.push_back({"fShakeTime", 0.5});
    values.push_back({"fShakeRange", 800.0});
    LoadRing(values);
    level->m_pHintCameraManager = new ("File", 0, BALLOC_GAME) FP_CCameraManager;
    game->m_pCurrentWorld = level;
    // What the level looks through (its own, deleted with it).
    level->SetCameraContext(new ("File", 0, BALLOC_GAME) CFCameraContext("CFCameraContext"));
    const float at[4] = {100.0f, 0.0f, 0.0f, 1.0f};
    ASSERT_NE(manager->StartEffect("FX_BigExplosion", at, nullptr, nullptr, LevelSector()), nullptr);
    // The level's view has no camera yet: no distance to fall off by, the
    // full 30 dying away over 0.5 s (30 sixtieths), 60 a second.
    const CFCameraContext* context = level->fCameraContext;
    EXPECT_EQ(context->fWobbleType, int(FWOBBLE_SHAKE));
    EXPECT_EQ(context->fWobbleAmplitude, 30.0f);
    EXPECT_EQ(context->fWobbleDecay, 60.0f);
    EXPECT_EQ(context->fWobbleFrequency, 2.0f);
    game->m_pCurrentWorld = nullptr;
}

}   // namespace

namespace {

// A running shockwave of the values.
CShockwaveEffect* LoadWave(ExplosionPictures* test, const WsValues& values, float duration = 1.0f)
{
    WsNodeRecord record = ParticleTest::Record("Wave", "CShockwaveEffect", "Shockwave Effect", values);
    auto* wave = test->LoadNodes<CShockwaveEffect>({record});
    if (wave) {
        wave->fDuration = duration;
        wave->fEffectFlags &= ~FEFFECT_NOTIMEOUT;
    }
    return wave;
}

TEST_F(ExplosionPictures, AShockwaveGrowsAndFadesAfterItsFadeStart)
{
    const struct {
        float fadeStart;
        float elapsed;
        float radius;
        int red;
    } cases[] = {
        // Radius 300 + (10 - 300) × remaining; red 200 × remaining / (1 - fade start) below 1 - fade start.
        {0.0f, 0.25f, 300.0f - 290.0f * 0.75f, 150},
        {0.0f, 0.75f, 300.0f - 290.0f * 0.25f, 50},
        {0.5f, 0.25f, 300.0f - 290.0f * 0.75f, 200},   // still at full colour in the first half
        {0.5f, 0.75f, 300.0f - 290.0f * 0.25f, 100},
    };
    std::vector<WsNodeRecord> records;
    for (const auto& c : cases)
        records.push_back(ParticleTest::Record("Wave" + std::to_string(records.size()), "CShockwaveEffect",
                                               "Shockwave Effect",
                                               {{"fFade", double(c.fadeStart)}, {"fColour", {200, 100, 40, 255}}}));
    LoadLevel(records);
    CFSystem::deltaTSeconds = 0.0f;
    for (size_t i = 0; i < records.size(); i++) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.fadeStart);
        auto* wave = dynamic_cast<CShockwaveEffect*>(Find(records[i].name));
        ASSERT_NE(wave, nullptr);
        wave->fDuration = 1.0f;
        wave->fEffectFlags &= ~FEFFECT_NOTIMEOUT;
        wave->fEffectTimer = c.elapsed;
        wave->Update();
        EXPECT_NEAR(wave->m_radius, c.radius, 1e-3f);
        EXPECT_EQ(wave->m_colour[0], c.red);
        EXPECT_EQ(wave->m_vertexCount, 32);   // 15 segments
    }
}

TEST_F(ExplosionPictures, AShockwaveWithoutDurationOrSegments)
{
    CShockwaveEffect* wave = LoadWave(this, {{"fSegments", 0}}, 0.0f);
    ASSERT_NE(wave, nullptr);
    EXPECT_EQ(wave->m_vertexCount, 2);
    wave->Render_Foreground(nullptr);   // draws nothing, locks nothing
    Step(wave, 1.0f / 60.0f);
    EXPECT_TRUE(wave->fEffectFlags & FEFFECT_IDLE);   // finished at its first update
    EXPECT_EQ(wave->m_radius, wave->m_endRadius);
}

TEST_F(ExplosionPictures, AShockwaveThatLiesFlatTurnsAQuarterAtEachReset)
{
    CShockwaveEffect* wave = LoadWave(this, {{"fTurnOnReset", 1}});
    ASSERT_NE(wave, nullptr);
    TBVector up;
    wave->fTransform->GetUpVector(up);
    wave->Reset();
    TBVector turned;
    wave->fTransform->GetUpVector(turned);
    // Its up axis was turned a quarter about x.
    EXPECT_NEAR(up[0] * turned[0] + up[1] * turned[1] + up[2] * turned[2], 0.0f, 1e-5f);
}

}   // namespace

namespace {

const WsValues kQuietBlast = {{"fRadius", 1000.0}, {"fFireballs", 1}, {"fStreakers", 2}, {"fLeavesFire", 0},
                              {"fGroundGlow", 0},  {"fShake", 0},     {"fRumble", 0}};

// Lays the fireball across the blast (polar angle π/2) at the azimuth, started at 0, of the size, without drift.
void LayFireball(SExplosionFireball& ball, float azimuth, float size)
{
    ball.polarAngle = BM_PI / 2.0f;
    ball.azimuth = azimuth;
    ball.startTime = 0.0f;
    ball.targetSize = size;
    for (float& value : ball.drift)
        value = 0.0f;
}

// Runs the blast's update at the normalised time.
void UpdateAt(CExplosionEffect* blast, float t)
{
    blast->fEffectFlags &= ~FEFFECT_IDLE;
    blast->fEffectTimer = t * blast->m_timeScale;
    blast->Update();
}

TEST_F(ExplosionPictures, AnExplosionLastsTwoAndAHalfTimesItsSizeOver500Seconds)
{
    frRegisterNodeFactory("CExplosionEffect", NodeFactory_CExplosionEffect);
    auto* blast = LoadNodes<CExplosionEffect>({Record("Blast", "CExplosionEffect", "ExplosionEffect", kQuietBlast)});
    ASSERT_NE(blast, nullptr);
    EXPECT_EQ(blast->m_size, 1000.0f);
    EXPECT_EQ(blast->m_timeScale, 2.0f);
    EXPECT_EQ(blast->m_fresh, 0);   // exploded at the end of loading
    // 2.5 × 1000 / 500 = 5 seconds: 300 frames.
    int frames = 0;
    while (!(blast->fEffectFlags & FEFFECT_IDLE) && frames < 400) {
        Step(blast, 1.0f / 60.0f);
        frames++;
    }
    EXPECT_GE(frames, 299);
    EXPECT_LE(frames, 301);
    EXPECT_FALSE(blast->fFlags & FWORLDNODE_ENABLED);   // placed, not started: disabled, not deleted
}

TEST_F(ExplosionPictures, FireballsWorkedByHand)
{
    frRegisterNodeFactory("CExplosionEffect", NodeFactory_CExplosionEffect);
    auto* blast = LoadNodes<CExplosionEffect>({Record("Blast", "CExplosionEffect", "ExplosionEffect", kQuietBlast)});
    ASSERT_NE(blast, nullptr);
    // The draws of a known generator state, last fireball first: u1 to u4.
    bHoldRand = 12345;
    float u[4];
    for (float& value : u)
        value = float(bmRand());
    bHoldRand = 12345;
    blast->InitialiseParticles();
    SExplosionFireball& ball = blast->m_pFireballs[0];
    EXPECT_EQ(ball.targetSize, (1.0f + (u[3] / 16383.5f - 1.0f) * 0.3f) * 450.0f);
    EXPECT_GE(ball.targetSize, 315.0f);
    EXPECT_LE(ball.targetSize, 585.0f);
    EXPECT_EQ(ball.startTime, u[2] / 32767.0f * 0.18f);
    EXPECT_EQ(ball.radialSpeed, 150.0f);

    // A fireball across +z (polar π/2, azimuth 0) that started at t = 0.
    const struct {
        float t;
        float z;   // its offset along z
        float size;
        float rise;
    } cases[] = {
        {0.1f, 150.0f * 1.02f * 0.75f, 450.0f * 0.75f, 700.0f * (1.0f - 0.0784f) + 150.0f * 0.0784f},   // growing
        {0.5f, 150.0f * 1.1f, 450.0f, 502.0f},   // f = 0.36: 0.64 × 700 + 0.36 × 150
    };
    CFSystem::deltaTSeconds = 0.0f;
    for (const auto& c : cases) {
        LayFireball(ball, 0.0f, 450.0f);
        UpdateAt(blast, c.t);
        EXPECT_NEAR(ball.offset[2], c.z, 1e-3f) << c.t;
        EXPECT_NEAR(ball.offset[0], 0.0f, 1e-3f) << c.t;
        EXPECT_NEAR(ball.size, c.size, 1e-3f) << c.t;
        EXPECT_NEAR(blast->m_riseSpeed, c.rise, 1e-2f) << c.t;
        EXPECT_EQ(ball.drift[2], 200.0f);   // the drift outwards, along the azimuth
    }
    // Before its start time a fireball has no size.
    ball.startTime = 0.2f;
    blast->fEffectTimer = 0.1f * blast->m_timeScale;
    blast->Update();
    EXPECT_EQ(ball.size, 0.0f);
}

}   // namespace

namespace {

// A blast that shakes the camera, of one fireball and two streaks: one
// explosion spends 4 draws on new fireballs (at fix-up, or when the last
// explosion used them), 3 on the fireball's azimuth and spin and 5 a streak.
const WsValues kShakingBlast = {{"fRadius", 1000.0}, {"fFireballs", 1},  {"fStreakers", 2},      {"fLeavesFire", 0},
                                {"fGroundGlow", 0},  {"fShake", 1},      {"fShakeViolence", 7.0}, {"fRumble", 0}};
constexpr int kDrawsOfOneExplosion = 4 + 3 + 2 * 5;

TEST_F(ExplosionPictures, SwitchingABlastOnExplodesItOnce)
{
    frRegisterNodeFactory("CExplosionEffect", NodeFactory_CExplosionEffect);
    auto* blast = LoadNodes<CExplosionEffect>({Record("Blast", "CExplosionEffect", "ExplosionEffect", kShakingBlast)});
    ASSERT_NE(blast, nullptr);
    level->m_pHintCameraManager = new ("File", 0, BALLOC_GAME) FP_CCameraManager;
    game->m_pCurrentWorld = level;
    // What the level looks through (its own, deleted with it).
    CFCameraContext* context = new ("File", 0, BALLOC_GAME) CFCameraContext("CFCameraContext");
    level->SetCameraContext(context);
    const struct {
        const char* how;
        bool copy;   // a copy of the blast started by name, else the blast switched on
    } cases[] = {{"switched on", false}, {"a started copy of a switched-off template", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        // Finished and switched off, as a placed blast is once it has run.
        blast->fEffectFlags |= FEFFECT_IDLE;
        blast->EnableNode(0);
        context->Wobble(0.0f, 0.0f, FWOBBLE_NONE, 0.0f);
        bHoldRand = 777;
        if (c.copy) {
            const float at[4] = {0.0f, 0.0f, 0.0f, 1.0f};
            ASSERT_NE(manager->StartEffect("Blast", at, nullptr, nullptr, LevelSector()), nullptr);
        } else {
            blast->SwitchOn();
        }
        const uint32_t after = bHoldRand;
        bHoldRand = 777;
        for (int i = 0; i < kDrawsOfOneExplosion; i++)
            bmRand();
        EXPECT_EQ(after, bHoldRand) << "the draws of one explosion";
        // One shake of 7 over the class's 20 sixtieths: 21 a second.
        EXPECT_EQ(context->fWobbleType, int(FWOBBLE_SHAKE));
        EXPECT_EQ(context->fWobbleAmplitude, 7.0f);
        EXPECT_NEAR(context->fWobbleDecay, 21.0f, 1e-4f);
    }
    game->m_pCurrentWorld = nullptr;
}

}   // namespace

namespace {

// The fireball, untextured, 2000 ahead of the camera, at three times: two
// puffs thrown out left and right (polar angle π/2, azimuths ±π/2) with
// their drift held at 0, the first frame's alphas. Each picture within 2 of
// the stored one. At 2000 deep a unit across is 365.6 / 2000 = 0.183
// pixels. The flashes and the glow are additive greys at alpha 127
// (doubled: 254 / 255) over black, so a pixel that only they reach reads
// their grey as the frame buffer keeps it, in 6 bits a channel (11 reads 8,
// 54 reads 52):
// - t 0.1: the first flash (k = 1/3) has half-size (1 - k²) 1300 = 1156 and
//   grey k² 100 = 11; the puffs (g = 0.75) lie at ±153 × 0.75 = ±115, half
//   225; the glow's half is 3 × 115 = 344, the second flash's 283. 200
//   pixels left (1094 units) only the first flash reaches; 230 (1258) nothing.
// - t 1.0: the puffs lie at ±150 × 1.2 = ±180, half 300 × 1.048 = 314, out
//   to 494 (90 pixels); the glow's half is 540 (99 pixels), its grey
//   0.6 × 90 = 54: 95 pixels right the glow alone, 105 nothing.
// - t 2.2: the puffs at ±216, half 370, out to 586 (107 pixels; no fire
//   layer after t 2); the glow's half 648 (118 pixels), its grey
//   0.12 × 90 = 10.8: 113 pixels right the glow alone, 125 nothing.
TEST_F(ExplosionPictures, PicturesOfTheFireballAtThreeTimes)
{
    frRegisterNodeFactory("CExplosionEffect", NodeFactory_CExplosionEffect);
    const float at[3] = {0.0f, 0.0f, 2000.0f};
    const WsValues values = {{"fRadius", 500.0}, {"fFireballs", 2}, {"fStreakers", 0}, {"fLeavesFire", 0},
                             {"fGroundGlow", 0}, {"fShake", 0},      {"fRumble", 0}};
    auto* blast =
        LoadNodes<CExplosionEffect>({Record("Blast", "CExplosionEffect", "ExplosionEffect", values, at)});
    ASSERT_NE(blast, nullptr);
    ASSERT_EQ(blast->m_fireballCount, 2);
    ASSERT_EQ(blast->m_timeScale, 1.0f);
    const struct {
        float t;
        const char* picture;
        struct {
            int dx, dy, grey;
        } pixels[2];
    } cases[] = {
        {0.1f, "effects/fireball_start.png", {{-200, 0, 8}, {-230, 0, 0}}},
        {1.0f, "effects/fireball_middle.png", {{95, 0, 52}, {105, 0, 0}}},
        {2.2f, "effects/fireball_end.png", {{113, 0, 8}, {125, 0, 0}}},
    };
    CFSystem::deltaTSeconds = 0.0f;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.picture);
        for (int i = 0; i < 2; i++) {
            LayFireball(blast->m_pFireballs[i], i == 0 ? BM_PI / 2.0f : -BM_PI / 2.0f, 300.0f);
            blast->m_pFireballs[i].textureAngle = 0.0f;
        }
        UpdateAt(blast, c.t);
        blast->m_firstFrame = 1;
        bdClear(0, 0, 0, 0, 1.0f, 0, 0x1F);
        blast->Render_Foreground(nullptr);
        bCheckPicture(c.picture, 2);
        for (const auto& p : c.pixels) {
            uint8_t pixel[4];
            plGXReadEFB(256 + p.dx, 224 + p.dy, 1, 1, pixel);
            for (int channel = 0; channel < 3; channel++)
                EXPECT_NEAR(pixel[channel], p.grey, 2) << p.dx << ", " << p.dy;
        }
    }
}

}   // namespace

namespace {

// A flat shockwave of 32 segments, 1500 ahead of the camera and turned to
// face it, at its start (full colour), against black. Within 2 of the
// stored picture. Its band runs from the radius 300 to 360; a vertex lies
// on the screen's horizontal line (the eighth), so across the middle the
// band covers 365.6 / 1500 × (300 to 360) = 73.1 to 87.7 pixels. Drawn
// additively at alpha 127 (doubled: 254 / 255) over black, its colour
// (255, 128, 0) is kept in 6 bits a channel: (255, 125, 0).
TEST_F(ExplosionPictures, PictureOfAShockwave)
{
    const float at[3] = {0.0f, 0.0f, 1500.0f};
    WsNodeRecord record = ParticleTest::Record(
        "Wave", "CShockwaveEffect", "Shockwave Effect",
        {{"fSegments", 32}, {"fStartRadius", 300.0}, {"fEndRadius", 300.0}, {"fWidth", 60.0},
         {"fColour", {255, 128, 0, 127}}, {"fRaised", 0}},
        at);
    auto* wave = LoadNodes<CShockwaveEffect>({record});
    ASSERT_NE(wave, nullptr);
    ASSERT_NE(wave->m_pEffectManager, nullptr);
    for (CFTransform* transform : {wave->fTransform, wave->fNextTransform}) {
        transform->SetOrientation_XYZ(BM_PI / 2.0f, 0.0f, 0.0f);
        transform->fFlags |= FTRANSFORM_ORIENTED;
    }
    wave->fDuration = 1.0f;
    wave->fEffectFlags &= ~FEFFECT_NOTIMEOUT;
    wave->fEffectTimer = 0.0f;
    CFSystem::deltaTSeconds = 0.0f;
    wave->Update();
    bdClear(0, 0, 0, 0, 1.0f, 0, 0x1F);
    wave->Render_Foreground(nullptr);
    bCheckPicture("effects/shockwave.png", 2);
    const struct {
        int dx;
        int colour[3];
    } pixels[] = {{80, {255, 125, 0}}, {-80, {255, 125, 0}}, {0, {0, 0, 0}}, {70, {0, 0, 0}}, {91, {0, 0, 0}}};
    for (const auto& p : pixels) {
        uint8_t pixel[4];
        plGXReadEFB(256 + p.dx, 224, 1, 1, pixel);
        for (int channel = 0; channel < 3; channel++)
            EXPECT_NEAR(pixel[channel], p.colour[channel], 2) << p.dx;
    }
}

}   // namespace
