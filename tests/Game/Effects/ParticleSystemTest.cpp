// The particle system: emission along the emitter's path, the rate with the
// camera's distance, stopping, motion and the floor, the quads' corners,
// frames and colours worked by hand, bounds, bad settings, and pictures.
#include <cmath>
#include <string>
#include <vector>

#include "Game/Effects/ParticleTestEnv.h"
#include "Korba/Common/Src/bDisplay/bPictureCheck.h"
#include "bDisplay/bDisplay.h"
#include "bDisplay/bRenderState.h"
#include "bKernel/bString.h"
#include "bMaths/bMathsScalar.h"
#include "feCore/CFTransform.h"
#include "frRuntime/frRegistries.h"

namespace {

// Settings under which nothing moves or changes by itself: no gravity, drag,
// speed, spin or growth, and a long life.
const WsValues kStill = {{"fGravityOn", 0}, {"fDrag", 0.0},      {"fSpeedMin", 0.0}, {"fSpeedRange", 0.0},
                         {"fSpin", 0.0},    {"fSpinRange", 0.0}, {"fGrowth", 0.0},   {"fSizeJitter", 0.0},
                         {"fLifeMin", 5.0}, {"fLifeRange", 0.0}};

WsValues With(WsValues values, const WsValues& more)
{
    values.insert(values.end(), more.begin(), more.end());
    return values;
}

using Particles = ParticleTest;

TEST_F(Particles, TheFactoryMakesTheSlotsFromTheClass)
{
    auto* node = LoadParticles({{"fMaxParticles", 7}});
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->fParticleCount, 7);
    EXPECT_EQ(Live(node), 0);
    EXPECT_TRUE(node->fEffectFlags & FEFFECT_LINGER);
    EXPECT_TRUE(node->fPollingFlags & FNODEPOLL_FOREGROUND);
    EXPECT_TRUE(node->fParticleFlags & FPARTICLES_CONSTANTCOLOUR) << "the default colours are equal";
    EXPECT_EQ(node->fSimulatedSystem, nullptr) << "not colliding";
    for (const char* factory : {"CFWorldNodeTrailParticleSystem", "CFWorldNodeActorParticleSystem"}) {
        const TFNodeFactory make = frFindNodeFactory(bkStringCRC(factory, 0));
        ASSERT_NE(make, nullptr) << factory;
        CFWorldNode* made = make();
        EXPECT_NE(dynamic_cast<CFWorldNodeParticleSystem*>(made), nullptr) << factory;
        delete made;
    }
}

// Three a batch, an interval longer than the frame: one batch when the timer
// crosses 0, spread over the emitter's move of 30 along x, the first at its end.
TEST_F(Particles, ABatchIsSpreadAlongTheEmittersPath)
{
    auto* node = LoadParticles(With(kStill, {{"fParticlesPerEmit", 3}, {"fEmitInterval", 1.0}}));
    node->GetSafeTransform()->SetPosition(30.0f, 0.0f, 0.0f);
    Tick(node, 1.0f / 60.0f);
    ASSERT_EQ(Live(node), 3);
    const float expected[3] = {30.0f, 20.0f, 10.0f};
    for (int i = 0; i < 3; i++) {
        EXPECT_FLOAT_EQ(node->fParticles[i].position[0], expected[i]) << i;
        EXPECT_EQ(node->fParticles[i].isNew, 1);
    }
    EXPECT_FLOAT_EQ(node->fEmissionTimer, 1.0f - 1.0f / 60.0f);
    EXPECT_EQ(node->fEmitterPosition[0], 30.0f);
    Tick(node, 1.0f / 60.0f);
    EXPECT_EQ(Live(node), 3) << "no batch before the interval is over";
}

// The emission timer falls by the frame time times the rate factor: full
// near, none from the zero-rate distance on, linear between. Equal
// distances once gave 0 / 0 there, and a timer that never emitted again.
TEST_F(Particles, TheRateFallsWithTheCamerasDistance)
{
    auto* node = LoadParticles(With(kStill, {{"fEmitInterval", 10.0}}));
    CECDefaultParticleSystem* settings = Settings(node);
    // A rate of -1: between the two, (zero - d) / (zero - full).
    struct Case {
        float full, zero, distance, rate;
    } cases[] = {{100, 300, 50, 1}, {100, 300, 200, -1}, {100, 300, 300, 0}, {100, 300, 900, 0},
                 {200, 200, 150, 1}, {-1, -1, 200, 0},   {200, 200, 250, 0}};
    for (const Case& c : cases) {
        camera->fTransform->SetPosition(0.0f, 0.0f, -c.distance);
        // The distance as the node measures it, so that equal distances meet exactly.
        const float measured = bmSqrtApprox(c.distance * c.distance);
        settings->fFullRateDistance = c.full < 0 ? measured : c.full;
        settings->fZeroRateDistance = c.zero < 0 ? measured : c.zero;
        node->fEmissionTimer = 0.5f;
        Tick(node, 0.1f);
        const float rate = c.rate < 0 ? (c.zero - measured) / (c.zero - c.full) : c.rate;
        EXPECT_NEAR(node->fEmissionTimer, 0.5f - 0.1f * rate, 1e-5f) << c.distance;
    }
    // Beyond the zero-rate distance nothing leaves, but what lives moves and ages.
    node->fEmissionTimer = 0.0f;
    Place(node, 0, {0, 0, 0}, 1.0f, 1.0f, 1.0f).velocity[0] = 60.0f;
    Tick(node, 0.5f);
    EXPECT_EQ(Live(node), 1);
    EXPECT_FLOAT_EQ(node->fParticles[0].position[0], 30.0f);
    EXPECT_FLOAT_EQ(node->fParticles[0].lifeLeft, 0.5f);
}

TEST_F(Particles, AStoppingSystemEmitsNothingAndIdlesOnceNothingLives)
{
    auto* node = LoadParticles(With(kStill, {{"fEmitInterval", 0.01}}));
    Place(node, 0, {0, 0, 0}, 1.0f, 0.04f, 1.0f);
    node->SwitchOff();
    const bool idle[4] = {false, false, false, true};
    for (int frame = 0; frame < 4; frame++) {
        Tick(node, 1.0f / 60.0f);
        EXPECT_EQ(bool(node->fEffectFlags & FEFFECT_IDLE), idle[frame]) << frame;
        EXPECT_LE(Live(node), 1) << "nothing emitted while stopping";
    }
}

// An interval of 0 or less would never bring the timer back above 0: such a
// node emits nothing and says so once.
TEST_F(Particles, AnIntervalOfNothingEmitsNothingWithOneMessage)
{
    auto* node = LoadParticles(With(kStill, {{"fEmitInterval", 0.0}}));
    for (float interval : {0.0f, -1.0f}) {
        Settings(node)->fEmitInterval = interval;
        Tick(node, 1.0f / 60.0f);
        Tick(node, 1.0f / 60.0f);
    }
    EXPECT_EQ(Live(node), 0);
    const std::string said = "'Fountain' has an emission interval";
    const size_t first = log.find(said);
    ASSERT_NE(first, std::string::npos) << log;
    EXPECT_EQ(log.find(said, first + 1), std::string::npos) << "once";
    log.clear();
}

TEST_F(Particles, NoSlotsMakeANodeThatShowsNothing)
{
    for (int count : {0, -3}) {
        auto* node = LoadParticles({{"fMaxParticles", count}});
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->fParticleCount, 0);
        EXPECT_EQ(node->fParticles, nullptr);
        Tick(node, 1.0f);
        EXPECT_EQ(node->AddParticle(1), nullptr);
        Scribble();
        node->Render_Foreground(nullptr);
        EXPECT_EQ(Written3D(), 0);
        level->Free();
    }
}

// AddParticle places at the emitter exactly, along its axis when the spread
// is even, always at the largest start offset.
TEST_F(Particles, AddParticleStartsAtTheEmitterAndTheLargestOffset)
{
    const float at[3] = {5.0f, 6.0f, 7.0f};
    auto* node = LoadParticles(With(kStill, {{"fMaxParticles", 2},
                                             {"fEvenSpread", 1},
                                             {"fConeX", 90.0},
                                             {"fStartOffsetMin", 1.0},
                                             {"fStartOffsetMax", 9.0}}),
                               at);
    // Turned a quarter about y: the axis (0, 0, 1) becomes (-1, 0, 0).
    node->GetSafeTransform()->SetOrientation_XYZ(0.0f, BM_PI / 2.0f, 0.0f);
    node->fEmitterPosition[0] = -100.0f;
    TFParticle* particle = node->AddParticle(1);
    ASSERT_EQ(particle, &node->fParticles[0]);
    EXPECT_NEAR(particle->position[0], -4.0f, 1e-4f);
    EXPECT_NEAR(particle->position[1], 6.0f, 1e-4f);
    EXPECT_NEAR(particle->position[2], 7.0f, 1e-4f);
    EXPECT_EQ(particle->lifeLeft, 5.0f);
    TFParticle* untouched = node->AddParticle(0);
    ASSERT_EQ(untouched, &node->fParticles[1]);
    EXPECT_EQ(untouched->lifeLeft, 0.0f) << "left for the caller to fill";
    untouched->lifeLeft = 1.0f;
    EXPECT_EQ(node->AddParticle(1), nullptr) << "every slot live";
}

// With spin and spin range 0 nothing spins, whatever the minimum; a spin
// below the minimum is raised to it, keeping its sign, in turns per life.
TEST_F(Particles, SpinKeepsItsMinimumAndNoSpinStaysNone)
{
    auto* node = LoadParticles(With(kStill, {{"fMaxParticles", 1}, {"fMinSpin", 3.0}}));
    TFParticle* still = node->AddParticle(1);
    EXPECT_EQ(still->spinRate, 0.0f);
    EXPECT_EQ(still->angle, 0.0f);
    still->lifeLeft = 0.0f;
    Settings(node)->fSpin = 0.5f;
    Settings(node)->fSpinRange = 0.001f;
    TFParticle* spun = node->AddParticle(1);
    EXPECT_FLOAT_EQ(spun->spinRate, 3.0f * BM_TWOPI / 5.0f);
    still->lifeLeft = 0.0f;
    Settings(node)->fSpin = -0.5f;
    EXPECT_FLOAT_EQ(node->AddParticle(1)->spinRate, -3.0f * BM_TWOPI / 5.0f);
}

// Gravity, drag and the floor by hand over one frame of 0.1 s.
TEST_F(Particles, ParticlesFallDragAndBounceOnTheFloor)
{
    auto* node = LoadParticles(With(kStill, {{"fEmitInterval", 100.0},
                                             {"fGravityOn", 1},
                                             {"fAcceleration", {0, -100, 0}},
                                             {"fDrag", 2.0},
                                             {"fFloorOn", 1},
                                             {"fFloorHeight", -5.0},
                                             {"fBounce", 0.5}}));
    node->fEmissionTimer = 100.0f;
    struct Heard {
        int bounces = 0;
        TFParticle* particle = nullptr;
    } heard;
    node->fBounceCallbackData = &heard;
    node->fBounceCallback = [](CFWorldNodeParticleSystem*, TFParticle* particle, void* data) {
        static_cast<Heard*>(data)->bounces++;
        static_cast<Heard*>(data)->particle = particle;
    };
    TFParticle& flying = Place(node, 0, {0, 0, 0}, 1.0f, 2.0f, 2.0f);
    flying.velocity[0] = 50.0f;
    flying.spinRate = 2.0f;
    flying.sizeRate = 10.0f;
    TFParticle& falling = Place(node, 1, {0, -4, 0}, 1.0f, 2.0f, 2.0f);
    falling.velocity[1] = -40.0f;
    Tick(node, 0.1f);
    // x: 50 * (1 - 2 * 0.1) = 40, moved 4; y: -10 * 0.8 = -8, moved -0.8.
    EXPECT_FLOAT_EQ(flying.velocity[0], 40.0f);
    EXPECT_FLOAT_EQ(flying.position[0], 4.0f);
    EXPECT_FLOAT_EQ(flying.velocity[1], -8.0f);
    EXPECT_FLOAT_EQ(flying.position[1], -0.8f);
    EXPECT_FLOAT_EQ(flying.angle, 0.2f);
    EXPECT_FLOAT_EQ(flying.size, 2.0f);
    EXPECT_FLOAT_EQ(flying.lifeLeft, 1.9f);
    // (-40 - 10) * 0.8 = -40: to -8, below the floor: put on it, going up at 20.
    EXPECT_FLOAT_EQ(falling.position[1], -5.0f);
    EXPECT_FLOAT_EQ(falling.velocity[1], 20.0f);
    EXPECT_EQ(heard.bounces, 1);
    EXPECT_EQ(heard.particle, &falling);

    node->fParticleFlags |= FPARTICLES_HOLD;
    Tick(node, 0.1f);
    EXPECT_FLOAT_EQ(flying.position[0], 4.0f) << "held";
    EXPECT_FLOAT_EQ(flying.lifeLeft, 1.9f);
}

TEST_F(Particles, ResetFreesEverySlotAndTheTimer)
{
    auto* node = LoadParticles(With(kStill, {{"fMaxParticles", 3}}));
    Place(node, 0, {0, 0, 0}, 1.0f, 1.0f, 1.0f);
    Place(node, 2, {0, 0, 0}, 1.0f, 1.0f, 1.0f);
    node->fEmissionTimer = 0.3f;
    node->Reset();
    EXPECT_EQ(Live(node), 0);
    EXPECT_EQ(node->fEmissionTimer, 0.0f);
}

// The first shutdown pass leaves the node following what it follows: the
// advanced node's pass is not run.
TEST_F(Particles, PreShutdownKeepsTheAttachment)
{
    auto* node = LoadNodes<CFWorldNodeParticleSystem>(
        {Record("Fountain", "CFWorldNodeParticleSystem", "DefaultParticleSystem", kStill),
         Record("Leader", "CFWorldNodeParticleSystem", "DefaultParticleSystem", kStill)});
    auto* target = dynamic_cast<CFWorldNodeAdvanced*>(Find("Leader"));
    ASSERT_NE(target, nullptr);
    node->MakeAttachment(target, 0, FATTACHMENT_POSITION);
    ASSERT_EQ(node->fAttachedTo, target);
    node->PreShutdown(0);
    EXPECT_EQ(node->fAttachedTo, target);
}

// r = (10 + 5) * 2 + 4, + 0.5 * |(0, -3, 4)| * 2 * 2 with gravity, + 6 * 2 / 2 + 7 + 3.
TEST_F(Particles, TheBoundsHoldEveryParticlesReach)
{
    auto* node = LoadParticles({{"fLifeMin", 1.0},
                                {"fLifeRange", 1.0},
                                {"fSpeedMin", 10.0},
                                {"fSpeedRange", 5.0},
                                {"fStartOffsetMax", 4.0},
                                {"fAcceleration", {0, -3, 4}},
                                {"fGrowth", 6.0},
                                {"fSize", 7.0},
                                {"fSizeJitter", 3.0}});
    for (int gravity : {1, 0}) {
        Settings(node)->fGravityOn = uint8_t(gravity);
        EXPECT_EQ(node->CalculateBounds(), 1);
        const float r = gravity ? 60.0f : 50.0f;
        EXPECT_FLOAT_EQ(node->fBoundingRadius, r);
        EXPECT_FLOAT_EQ(node->fBounds.min[1], -r);
        EXPECT_FLOAT_EQ(node->fBounds.max[2], r);
    }
}

// A particle at (0, 0, 600) of size 10 * sqrt 2, angle 0, seen by the
// camera at the origin: phi = -pi / 4, so its corners lie 10 across and up.
TEST_F(Particles, QuadsFaceTheCamera)
{
    auto* node = LoadParticles(With(kStill, {{"fEmitInterval", 100.0}}));
    Place(node, 0, {0, 0, 600}, 10.0f * std::sqrt(2.0f), 1.0f, 2.0f);
    Scribble();
    node->Render_Foreground(nullptr);
    ASSERT_EQ(Written3D(), 4);
    const std::vector<_TBPrimVertex> quad = Vertices3D(4);
    const float corners[4][2] = {{10, -10}, {10, 10}, {-10, -10}, {-10, 10}};
    const float uv[4][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
    for (int c = 0; c < 4; c++) {
        EXPECT_NEAR(quad[size_t(c)].position[0], corners[c][0], 0.02f) << c;
        EXPECT_NEAR(quad[size_t(c)].position[1], corners[c][1], 0.02f) << c;
        EXPECT_EQ(quad[size_t(c)].position[2], 600.0f);
        EXPECT_EQ(quad[size_t(c)].normal[2], 1.0f) << "the camera's forward";
        EXPECT_EQ(quad[size_t(c)].u, uv[c][0]);
        EXPECT_EQ(quad[size_t(c)].v, uv[c][1]);
    }
}

// The frame of a particle from its age, and its rectangle in the sheet: 2
// frames side by side, 16 in four rows; 3 has no sheet and draws the whole
// texture, as do 1 and 0.
TEST_F(Particles, FramesRunOverTheLifeAcrossTheSheet)
{
    auto* node = LoadParticles(With(kStill, {{"fEmitInterval", 100.0}}));
    struct Case {
        int count;
        float lifeLeft;   // of 2 seconds
        int frame;
        float left, top, right, bottom;
    } cases[] = {
        {2, 2.0f, 0, 0.0f, 0.0f, 0.5f, 1.0f},      {2, 0.9f, 1, 0.5f, 0.0f, 1.0f, 1.0f},
        {16, 2.0f, 0, 0.0f, 0.0f, 0.25f, 0.25f},   {16, 1.3125f, 5, 0.25f, 0.25f, 0.5f, 0.5f},
        {16, 0.01f, 15, 0.75f, 0.75f, 1.0f, 1.0f}, {3, 1.0f, -1, 1.0f, 0.0f, 0.0f, 1.0f},
        {0, 1.0f, -1, 1.0f, 0.0f, 0.0f, 1.0f},
    };
    for (const Case& c : cases) {
        Settings(node)->fFrameCount = c.count;
        TFParticle& particle = Place(node, 0, {0, 0, 600}, 10.0f, c.lifeLeft, 2.0f);
        Scribble();
        node->Render_Foreground(nullptr);
        const std::vector<_TBPrimVertex> quad = Vertices3D(4);
        if (c.frame >= 0) {
            EXPECT_EQ(particle.frame, c.frame) << c.count << " at " << c.lifeLeft;
        }
        // The whole texture runs (0, 0), (0, 1), (1, 0), (1, 1); a frame
        // (right, top), (right, bottom), (left, top), (left, bottom).
        const float u[4] = {c.right, c.right, c.left, c.left};
        const float v[4] = {c.top, c.bottom, c.top, c.bottom};
        for (int k = 0; k < 4; k++) {
            const float wantU = c.frame >= 0 ? u[k] : float(k / 2);
            const float wantV = c.frame >= 0 ? v[k] : float(k % 2);
            EXPECT_EQ(quad[size_t(k)].u, wantU) << c.count << " corner " << k;
            EXPECT_EQ(quad[size_t(k)].v, wantV) << c.count << " corner " << k;
        }
    }
}

// A random start frame is drawn below the count; of no count (or -1) it is
// frame 0, where it once took a remainder by 0.
TEST_F(Particles, ARandomStartFrameOfNoCountIsFrameZero)
{
    auto* node = LoadParticles(With(kStill, {{"fMaxParticles", 40}, {"fRandomFrame", 1}, {"fFrameCount", 0}}));
    for (int count : {0, -1}) {
        Settings(node)->fFrameCount = count;
        node->fParticles[0].frame = 9;
        ASSERT_NE(node->AddParticle(1), nullptr);
        EXPECT_EQ(node->fParticles[0].frame, 0) << count;
        node->Reset();
    }
    Settings(node)->fFrameCount = 4;
    bool seen[4] = {};
    for (int i = 0; i < 40; i++) {
        TFParticle* particle = node->AddParticle(1);
        ASSERT_LT(particle->frame, 4);
        seen[particle->frame] = true;
    }
    EXPECT_TRUE(seen[0] && seen[1] && seen[2] && seen[3]);
}

// Start (200, 100, 0, 128) to end (0, 100, 200, 64) over 2 s, fades of 0.5 s:
// at 1 s left half way, (100, 100, 100, 96); at 0.25 s left 1/8 of the way
// from the end, alpha 72 faded out by half; 0.25 s after birth 7/8, alpha
// 120 faded in by half. Equal colours take the shortcut: alpha 200 scaled by
// k / 256, k = 0.1 * 256 / 0.5 = 51 (truncated) gives 39.
TEST_F(Particles, ColoursRunFromStartToEndAndFade)
{
    auto* node = LoadParticles(With(kStill, {{"fMaxParticles", 4},
                                             {"fEmitInterval", 100.0},
                                             {"fStartColour", {200, 100, 0, 128}},
                                             {"fEndColour", {0, 100, 200, 64}}}));
    EXPECT_FALSE(node->fParticleFlags & FPARTICLES_CONSTANTCOLOUR);
    const float lives[3] = {1.0f, 0.25f, 1.75f};
    for (int i = 0; i < 3; i++)
        Place(node, i, {0, 0, 600}, 10.0f, lives[i], 2.0f);
    Scribble();
    node->Render_Foreground(nullptr);
    std::vector<_TBPrimVertex> quads = Vertices3D(12);
    const int colours[3][4] = {{100, 100, 100, 96}, {25, 100, 175, 36}, {175, 100, 25, 60}};
    for (int i = 0; i < 3; i++)
        for (int channel = 0; channel < 4; channel++)
            EXPECT_EQ(quads[size_t(4 * i + 3)].colour[channel], colours[i][channel]) << i << " " << channel;

    level->Free();
    node = LoadParticles(With(kStill, {{"fMaxParticles", 4},
                                       {"fEmitInterval", 100.0},
                                       {"fStartColour", {40, 80, 120, 200}},
                                       {"fEndColour", {40, 80, 120, 200}}}));
    EXPECT_TRUE(node->fParticleFlags & FPARTICLES_CONSTANTCOLOUR);
    const float shortcut[4] = {1.0f, 0.25f, 1.75f, 0.1f};
    for (int i = 0; i < 4; i++)
        Place(node, i, {0, 0, 600}, 10.0f, shortcut[i], 2.0f);
    Scribble();
    node->Render_Foreground(nullptr);
    quads = Vertices3D(16);
    const int alphas[4] = {200, 100, 100, 39};
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(quads[size_t(4 * i)].colour[0], 40);
        EXPECT_EQ(quads[size_t(4 * i)].colour[2], 120);
        EXPECT_EQ(quads[size_t(4 * i)].colour[3], alphas[i]) << i;
    }
}

// More quads than the buffer has room for: those that fit, four vertices at a time.
TEST_F(Particles, OnlyWholeQuadsThatFitAreWritten)
{
    auto* node = LoadParticles(With(kStill, {{"fMaxParticles", 300}, {"fEmitInterval", 100.0}}));
    for (int i = 0; i < 300; i++)
        Place(node, i, {float(i), 0, 600}, 1.0f, 1.0f, 2.0f);
    Scribble();
    node->Render_Foreground(nullptr);
    EXPECT_EQ(Written3D(), kParticleVertices);
    const std::vector<_TBPrimVertex> vertices = Vertices3D(kParticleVertices);
    EXPECT_NEAR(vertices[kParticleVertices - 1].position[0], 255.0f, 2.0f) << "the 256th quad, past a block of 256";
}

// The camera looks at a white wall; a half-transparent red particle (alpha
// 64 of 128, drawn doubled as 128 of 255) covers its centre. Blended, the
// centre is half red, half white (255 x 127 / 255 left of the white); the
// debug pass draws it opaque although the class asks for blending.
TEST_F(Particles, TheDebugPassDrawsWithoutBlending)
{
    auto* node = LoadParticles(With(kStill, {{"fEmitInterval", 100.0},
                                             {"fBlendMode", 0},
                                             {"fStartColour", {255, 0, 0, 64}},
                                             {"fEndColour", {255, 0, 0, 64}}}));
    Place(node, 0, {0, 0, 600}, 100.0f, 1.0f, 2.0f);
    const auto centre = [] {
        uint8_t pixel[4];
        plGXReadEFB(256, 224, 1, 1, pixel);
        return std::vector<int>{pixel[0], pixel[1], pixel[2]};
    };
    bdClear(255, 255, 255, 255, 1.0f, 0, 0x1F);
    node->Render_Foreground(nullptr);
    const std::vector<int> blended = centre();
    EXPECT_NEAR(blended[0], 255, 2);
    EXPECT_NEAR(blended[1], 127, 2);
    EXPECT_NEAR(blended[2], 127, 2);
    bdClear(255, 255, 255, 255, 1.0f, 0, 0x1F);
    node->DebugRenderExtended();
    EXPECT_EQ(centre(), (std::vector<int>{255, 0, 0}));
}

// A fan of particles thrown up, falling and bouncing on the floor, yellow
// turning blue as they age, seen from the front. Within 2 of the stored picture.
TEST_F(Particles, PictureOfAFountain)
{
    const float at[3] = {0.0f, -100.0f, 600.0f};
    auto* node = LoadParticles(With(kStill, {{"fMaxParticles", 40},
                                             {"fEmitInterval", 0.05},
                                             {"fParticlesPerEmit", 3},
                                             {"fLifeMin", 1.5},
                                             {"fSpeedMin", 300.0},
                                             {"fGravityOn", 1},
                                             {"fAcceleration", {0, -400, 0}},
                                             {"fConeX", 0.0},
                                             {"fConeY", 70.0},
                                             {"fEvenSpread", 1},
                                             {"fSize", 30.0},
                                             {"fFloorOn", 1},
                                             {"fFloorHeight", -120.0},
                                             {"fBounce", 0.6},
                                             {"fBlendMode", 4},
                                             {"fFrameCount", 4},
                                             {"fStartColour", {255, 200, 40, 255}},
                                             {"fEndColour", {40, 80, 255, 255}}}),
                              at);
    // Pointing up: the axis (0, 0, 1) turned a quarter about x.
    node->GetSafeTransform()->SetOrientation_XYZ(BM_PI / 2.0f, 0.0f, 0.0f);
    for (int frame = 0; frame < 60; frame++)
        Tick(node, 1.0f / 60.0f);
    bdClear(0, 0, 0, 0, 1.0f, 0, 0x1F);
    node->Render_Foreground(nullptr);
    bCheckPicture("effects/particles_fountain.png", 2);
}

}   // namespace
