// The spectral portal: the unit vortex worked by hand, the opening and
// closing ramps frame by frame, the tunnel and spawn positions, the vortex
// slots, the checkpoint record, and what it draws open and half open.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "Effects/CPortalEffect.h"
#include "Effects/EffectView.h"
#include "Enemies/CSpectralHunter.h"
#include "Framework/Main/GameNodeFactories.h"
#include "Framework/States/CStateManager.h"
#include "Framework/Util/UtilStream.h"
#include "Game/Effects/ParticleTestEnv.h"
#include "Game/Framework/Worlds/GameWorldTestEnv.h"
#include "Game/Generated/fGameClassesTestSupport.h"
#include "Korba/Common/Src/bDisplay/bPictureCheck.h"
#include "bDisplay/bDisplay.h"
#include "bDisplay/bRenderState.h"
#include "bDisplay/bRenderTarget.h"
#include "bDisplay/bView.h"
#include "bMaths/bMathsScalar.h"
#include "Platform/plGraphics.h"
#include "feCore/CFSystem.h"
#include "frRuntime/frRegistries.h"

namespace {

struct PortalEffect : ParticleTest {
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ParticleTest::SetUp());
        frRegisterNodeFactory("CPortalEffect", NodeFactory_CPortalEffect);
    }
    // A portal of the values 1000 ahead of the camera, facing away from it.
    CPortalEffect* Load(const WsValues& values = {}, bool enabled = true)
    {
        const float at[4] = {0.0f, 0.0f, 1000.0f, 1.0f};
        WsNodeRecord record = Record("Portal", "CPortalEffect", "PortalEffect", values, at);
        if (!enabled) {
            WsEffect effect = TemplateRecord(1.0f, at);
            effect.noTimeout = true;
            WsTokens data;
            wsEffect(&data, effect);
            record = NodeRecord("effect", "Portal", data, {}, "", "CPortalEffect");
            record.entityClass = ClassRecord("PortalEffect", values, 1);
        }
        return LoadNodes<CPortalEffect>({record});
    }
};

TEST_F(PortalEffect, TheUnitVortexRunsSixTurnsFromItsFarEndToAWideMouth)
{
    // t = i / 126; the first vertex at depth (1 - t - 1/6) / (5/6), the second
    // a sixth behind and 0.18333 deeper; weights (1 - t)² in 16.16.
    const struct {
        int vertex;
        float x, y, z;
        int weight;
    } cases[] = {
        {0, 0.0f, 0.0f, 1.0f, 65536},      // t 0: the far end, on the axis
        {1, 0.0f, 0.0f, 1.22f, 65536},
        {84, 0.0f, 0.8f, 0.2f, 7281},      // t 2/3, after four whole turns: (1/3)² = 0.1111
        {85, 0.0f, 0.38f, 0.62f, 16384},   // t2 1/2: a2 1/2, z2 0.62, radius 0.38
        {126, 0.0f, 1.2f, 0.0f, 0},        // t 1: the mouth, radius 1.2 at depth 0
        {127, 0.0f, 0.78f, 0.22f, 1820},   // t2 5/6: (1/6)² × 65536 = 1820.4
    };
    for (const auto& c : cases) {
        const float* v = CPortalEffect::ms_sourceVertPositions[c.vertex];
        EXPECT_NEAR(v[0], c.x, 1e-4f) << c.vertex;
        EXPECT_NEAR(v[1], c.y, 1e-4f) << c.vertex;
        EXPECT_NEAR(v[2], c.z, 1e-4f) << c.vertex;
        EXPECT_NEAR(CPortalEffect::VertexWeight(c.vertex), c.weight, 1) << c.vertex;
    }
    // u = ((1 - (1 - t)²) × 0.2 + t⁴ × 0.8) × 5.22: 0 at the far end, 5.22 at the
    // mouth, and at t 1/3 (8/9 × 0.2 ... (5/9 × 0.2 + 1/81 × 0.8) × 5.22 = 0.63156.
    EXPECT_FLOAT_EQ(CPortalEffect::ms_sourceVertUs[0], 0.0f);
    EXPECT_NEAR(CPortalEffect::ms_sourceVertUs[21], 0.63156f, 1e-4f);
    EXPECT_NEAR(CPortalEffect::ms_sourceVertUs[63], 5.22f, 1e-4f);
}

TEST_F(PortalEffect, OpeningFlashesUpThenOpensTheDiscAndClosingPlaysItBackwards)
{
    CPortalEffect* portal = Load({}, false);
    ASSERT_NE(portal, nullptr);
    // Placed disabled: closed and finished.
    EXPECT_EQ(portal->m_openness, 0.0f);
    EXPECT_TRUE(portal->fEffectFlags & FEFFECT_IDLE);
    EXPECT_FLOAT_EQ(portal->m_size, 250.0f);

    portal->SwitchOn();
    Step(portal, 0.0f);
    ASSERT_EQ(portal->m_opening, 1);
    // Each frame takes the ramp at the timer, then moves it on by the frame.
    const struct {
        float timer, flash, openness;
    } opening[] = {
        {0.1f, 2.0f / 3.0f, 0.0f},   // 0.1 / 0.15
        {0.15f, 1.0f, 0.0f},
        {0.2f, 2.0f / 3.0f, 0.2f},   // 1 - 0.05 / 0.15, 0.05 × 4
        {0.35f, 0.0f, 0.8f},
    };
    for (const auto& c : opening) {
        portal->m_timer = c.timer;
        Step(portal, 0.05f);
        EXPECT_NEAR(portal->m_flash, c.flash, 1e-5f) << c.timer;
        EXPECT_NEAR(portal->m_openness, c.openness, 1e-5f) << c.timer;
        EXPECT_NEAR(portal->m_timer, c.timer + 0.05f, 1e-6f) << c.timer;
    }
    // Past 0.4 s it is open.
    portal->m_timer = 0.41f;
    Step(portal, 0.05f);
    EXPECT_EQ(portal->m_opening, 0);
    EXPECT_EQ(portal->m_openness, 1.0f);
    EXPECT_EQ(portal->m_flash, 0.0f);
    const float held = portal->m_timer;
    Step(portal, 0.05f);
    EXPECT_EQ(portal->m_timer, held);

    // Closing: the same curve from 0.4 s down.
    portal->SwitchOff();
    EXPECT_FLOAT_EQ(portal->m_timer, 0.4f);
    const struct {
        float timer, flash, openness;
    } closing[] = {{0.4f, 0.0f, 1.0f}, {0.2f, 2.0f / 3.0f, 0.2f}, {0.1f, 2.0f / 3.0f, 0.0f}};
    for (const auto& c : closing) {
        portal->m_timer = c.timer;
        Step(portal, 0.05f);
        EXPECT_NEAR(portal->m_flash, c.flash, 1e-5f) << c.timer;
        EXPECT_NEAR(portal->m_openness, c.openness, 1e-5f) << c.timer;
        EXPECT_NEAR(portal->m_timer, c.timer - 0.05f, 1e-6f) << c.timer;
    }
    portal->m_timer = -0.01f;
    Step(portal, 0.05f);
    EXPECT_EQ(portal->m_openness, 0.0f);
    EXPECT_TRUE(portal->fEffectFlags & FEFFECT_IDLE);
}

TEST_F(PortalEffect, SwitchedOffWhileOpeningItClosesWithoutOpeningFirst)
{
    CPortalEffect* portal = Load({}, false);
    ASSERT_NE(portal, nullptr);
    portal->SwitchOn();
    Step(portal, 0.0f);
    portal->m_timer = 0.2f;
    portal->SwitchOff();
    EXPECT_EQ(portal->m_opening, 0);
    for (int frame = 0; frame < 10; frame++) {
        Step(portal, 0.05f);
        EXPECT_LE(portal->m_openness, 1.0f);
        EXPECT_EQ(portal->m_opening, 0) << frame;
    }
    EXPECT_TRUE(portal->fEffectFlags & FEFFECT_IDLE);
}

TEST_F(PortalEffect, TheTunnelRunsElevenSizesBehindTheDiscAndOutThroughTheMouth)
{
    CPortalEffect* portal = Load();
    ASSERT_NE(portal, nullptr);
    float at[4];
    int inTunnel = -1, throughMouth = -1;
    // Progress 1 at margin 0: z 0, on the disc, bent not at all.
    portal->GetTunnelPosition(at, 1.0f, 0.0f, &inTunnel, &throughMouth);
    EXPECT_EQ(inTunnel, 1);
    EXPECT_EQ(throughMouth, 0);
    EXPECT_NEAR(at[0], 0.0f, 1e-3f);
    EXPECT_NEAR(at[1], 0.0f, 1e-3f);
    EXPECT_NEAR(at[2], 1000.0f, 1e-3f);
    // z = 11 × 250 × (1 - progress) against the margin 100.
    const struct {
        float progress;
        int inTunnel, throughMouth;
        float z;
    } cases[] = {
        {0.5f, 1, 0, 1375.0f},
        {1.02f, 0, 0, -55.0f},    // within the margin on either side
        {1.05f, 0, 1, -137.5f},   // out through the mouth, no outline above
    };
    for (const auto& c : cases) {
        portal->GetTunnelPosition(at, c.progress, 100.0f, &inTunnel, &throughMouth);
        EXPECT_EQ(inTunnel, c.inTunnel) << c.progress;
        EXPECT_EQ(throughMouth, c.throughMouth) << c.progress;
        EXPECT_NEAR(at[2], 1000.0f + c.z, 1e-2f) << c.progress;
    }
    // Half-way the bend is at most (0.5 × 0.65 + 0.35) × 1.5 × 250 = 253.125 times the noise.
    portal->GetTunnelPosition(at, 0.5f, 100.0f, &inTunnel, &throughMouth);
    EXPECT_LE(std::fabs(at[0]), 253.125f);
    // The spawn point: the far end, 2750 behind the disc.
    portal->GetSpawnPosition(at);
    EXPECT_NEAR(at[2], 3750.0f, 1e-2f);
}

TEST_F(PortalEffect, ThreeHuntersFitTheVortexFromItsLastSlot)
{
    CPortalEffect* portal = Load();
    ASSERT_NE(portal, nullptr);
    CSpectralHunter hunters[4];
    EXPECT_EQ(portal->AddEnemyToVortex(&hunters[0]), 1);
    EXPECT_EQ(portal->m_pVortexSlots[2], &hunters[0]);
    EXPECT_EQ(portal->AddEnemyToVortex(&hunters[1]), 1);
    EXPECT_EQ(portal->AddEnemyToVortex(&hunters[2]), 1);
    EXPECT_EQ(portal->m_pVortexSlots[0], &hunters[2]);
    EXPECT_EQ(portal->AddEnemyToVortex(&hunters[3]), 0);   // a fourth is refused
    EXPECT_EQ(portal->m_occupiedSlots, 3);
    EXPECT_EQ(portal->RemoveEnemyFromVortex(&hunters[3]), 0);
    EXPECT_EQ(portal->RemoveEnemyFromVortex(&hunters[1]), 1);
    EXPECT_EQ(portal->m_pVortexSlots[1], nullptr);
    EXPECT_EQ(portal->m_occupiedSlots, 2);
    EXPECT_EQ(portal->RemoveEnemyFromVortex(&hunters[1]), 0);
    EXPECT_EQ(portal->AddEnemyToVortex(&hunters[3]), 1);
    EXPECT_EQ(portal->m_pVortexSlots[1], &hunters[3]);
}

// A hunter rides out along the tunnel at elapsed / 2.5: with 1/32 s updates
// it is 2750 (1 - n / 80) deep after n updates, so it stays in the vortex
// while that is at least 100 (77 updates), leaves it on the 78th and
// patrols on the 83rd, the first 100 beyond the mouth (-103.1). Taken out
// of the ride early, it leaves the vortex all the same.
TEST_F(PortalEffect, AHunterRidesOutOfTheTunnelInTwoAndAHalfSeconds)
{
    CPortalEffect* portal = Load();
    ASSERT_NE(portal, nullptr);
    auto* hunter = new ("File", 0, BALLOC_GAME) CSpectralHunter;
    hunter->InitNode();
    hunter->m_pStateManager = new ("File", 0, BALLOC_GAME) CStateManager(hunter, hunter->fName, 4);
    hunter->m_pPatrolState = new ("File", 0, BALLOC_GAME) CAIState(hunter);
    hunter->m_pPortalEntryState = new ("File", 0, BALLOC_GAME) CAISpectralCreaturePortalEntryState(hunter);
    hunter->m_pPortal = portal;
    const float savedSeconds = CFSystem::deltaTSeconds;
    CFSystem::deltaTSeconds = 0.03125f;
    hunter->RequestState(hunter->m_pPortalEntryState);
    EXPECT_EQ(hunter->m_insidePortal, 1);
    EXPECT_EQ(portal->m_pVortexSlots[2], hunter);
    EXPECT_NE(hunter->fFlags & FWORLDNODE_STATIC, 0u) << "held still";
    int leftVortex = 0, patrols = 0;
    for (int n = 1; n <= 90 && !patrols; n++) {
        hunter->m_pPortalEntryState->Update(hunter);
        if (!leftVortex && !hunter->m_insidePortal)
            leftVortex = n;
        if (hunter->CurrentState() == hunter->m_pPatrolState)
            patrols = n;
        if (n == 40) {
            EXPECT_NEAR(hunter->fTransform->fPosition[2], 1000.0f + 1375.0f, 1e-1f) << "half-way at 1.25 s";
        }
    }
    EXPECT_EQ(leftVortex, 78);
    EXPECT_EQ(patrols, 83);
    EXPECT_EQ(portal->m_occupiedSlots, 0);
    EXPECT_EQ(hunter->m_gravityTimer, 2.0f) << "gravity comes back 2 s after leaving";
    EXPECT_EQ(hunter->fFlags & FWORLDNODE_STATIC, 0u);
    EXPECT_EQ(hunter->m_animDrivesMovement, 1);
    // Taken out of its ride while still inside, it leaves the vortex too.
    hunter->RequestState(hunter->m_pPortalEntryState);
    for (int n = 0; n < 10; n++)
        hunter->m_pPortalEntryState->Update(hunter);
    ASSERT_EQ(portal->m_occupiedSlots, 1);
    hunter->RequestState(hunter->m_pPatrolState);
    EXPECT_EQ(portal->m_occupiedSlots, 0);
    EXPECT_EQ(hunter->m_insidePortal, 0);
    CFSystem::deltaTSeconds = savedSeconds;
    delete hunter;
}

TEST_F(PortalEffect, TheCheckpointKeepsWhetherItIsOnAndAStoppingPortalAsOff)
{
    CPortalEffect* portal = Load();
    ASSERT_NE(portal, nullptr);
    Step(portal, 0.0f);
    char buffer[16];
    char* cursor = buffer;
    const struct {
        const char* state;
        int saved;
    } cases[] = {{"on", 1}, {"stopping", 0}};
    for (const auto& c : cases) {
        if (c.saved == 0)
            portal->SwitchOff();
        cursor = buffer;
        EXPECT_EQ(portal->SaveNode(&cursor), 1);
        EXPECT_EQ(cursor - buffer, 4);
        int value = -1;
        cursor = buffer;
        UtilReadInt(&cursor, &value);
        EXPECT_EQ(value, c.saved) << c.state;
    }
    // Loaded as off: stopping and finished.
    cursor = buffer;
    portal->LoadNode(&cursor);
    EXPECT_EQ(portal->fEffectFlags & (FEFFECT_STOPPING | FEFFECT_IDLE), FEFFECT_STOPPING | FEFFECT_IDLE);
    // Loaded as on: it opens again.
    cursor = buffer;
    UtilWriteInt(&cursor, 1);
    cursor = buffer;
    portal->LoadNode(&cursor);
    Step(portal, 0.0f);
    EXPECT_EQ(portal->m_opening, 1);
    EXPECT_TRUE(portal->fFlags & FWORLDNODE_ENABLED);
}

TEST_F(PortalEffect, WithoutItsRenderTargetThePortalKeepsNoInfoAndStillDraws)
{
    // Made at the root mode's start when the display has room: 256 square.
    if (CPortalEffect::ms_pOffscreenRenderTarget) {
        EXPECT_EQ(CPortalEffect::ms_offscreenRenderTargetInfo[0], 256);
        EXPECT_EQ(CPortalEffect::ms_offscreenRenderTargetInfo[1], 256);
    }
    CPortalEffect::GlobalShutdown();
    CPortalEffect::TakeRenderTarget(nullptr);
    for (int32_t value : CPortalEffect::ms_offscreenRenderTargetInfo)
        EXPECT_EQ(value, 0);
    CPortalEffect* portal = Load();
    ASSERT_NE(portal, nullptr);
    EXPECT_EQ(portal->PrepareForOffscreenRendering(), 0);
    portal->m_screenSize = 0.1f;
    portal->Render_Foreground(nullptr);
    EXPECT_EQ(portal->m_fade, 65536);
}

// A portal of the default class (radius 250), untextured, 1000 ahead of the
// camera and facing away from it, from a noise table of known draws, with its
// random phases zero, against black; half open and open within 2 of the
// stored pictures, and by the pixels below.
// 365.6 / 1000 pixels a unit at its depth:
// - half open (T 0.1): the flash of 2/3 alone, a square of half-size
//   2/3 × 250 × 1.6 = 266.7 units, 97.5 pixels, grey 127 added at alpha
//   127 (254 / 255) and kept in 6 bits: 125. Nothing 105 pixels out.
// - open: the disc's square of half-size 250 (91.4 pixels across, 106.6
//   down: the display's pixels are 7/6 as tall as wide) lets the tunnel
//   through its alpha; outside it, with the alpha cleared, nothing is added:
//   black 100 pixels across and 115 down. Its middle shows the tunnel's far
//   end, whose colour (255, 139, 255) is added over the disc and the turns
//   before it: red and blue saturate, green at least 139 less a little.
TEST_F(PortalEffect, PicturesOfAPortalHalfOpenAndOpen)
{
    bHoldRand = 1;   // the noise table's draws
    game->m_noise.Init();
    CFSystem::deltaTSeconds = 0.0f;
    CPortalEffect* portal = Load();
    ASSERT_NE(portal, nullptr);
    portal->m_openingTextureAngle = portal->m_rimPhase = portal->m_rimTextureOffset = 0.0f;
    portal->m_noiseOffsetX = portal->m_noiseOffsetY = portal->m_noisePhase = portal->m_vortexScroll = 0.0f;
    portal->m_screenSize = portal->m_size / EffectViewDepth(portal->m_portalMatrix[3]);
    ASSERT_GE(portal->m_screenSize, 0.09f);
    auto pixel = [](int dx, int dy) {
        uint8_t rgba[4];
        plGXReadEFB(256 + dx, 224 + dy, 1, 1, rgba);
        return std::array<int, 3>{rgba[0], rgba[1], rgba[2]};
    };

    portal->m_flash = 2.0f / 3.0f;
    portal->m_openness = 0.0f;
    bdClear(0, 0, 0, 0, 1.0f, 0, 0x1F);
    portal->Render_Foreground(nullptr);
    bCheckPicture("effects/portal_half_open.png", 2);
    for (int dx : {0, 90, -90})
        for (int channel : pixel(dx, 0))
            EXPECT_NEAR(channel, 125, 2) << dx;
    for (int channel : pixel(105, 0))
        EXPECT_EQ(channel, 0);

    portal->m_flash = 0.0f;
    portal->m_openness = 1.0f;
    bdClear(0, 0, 0, 0, 1.0f, 0, 0x1F);
    portal->Render_Foreground(nullptr);
    bCheckPicture("effects/portal_open.png", 2);
    for (const auto& at : {std::array<int, 2>{100, 0}, {-100, 0}, {0, 115}, {0, -115}})
        for (int channel : pixel(at[0], at[1]))
            EXPECT_EQ(channel, 0) << at[0] << ", " << at[1];
    // The disc's edges, 91.4 pixels across and 106.6 down: lit a pixel or two in, black two out.
    const struct {
        int dx, dy;
        bool lit;
    } edges[] = {{90, 0, true},    {-90, 0, true},    {0, 105, true},    {0, -105, true},
                 {93, 0, false},   {-93, 0, false},   {0, 108, false},   {0, -108, false}};
    for (const auto& edge : edges) {
        const std::array<int, 3> got = pixel(edge.dx, edge.dy);
        EXPECT_EQ(got[0] + got[1] + got[2] > 0, edge.lit) << edge.dx << ", " << edge.dy;
    }
    const std::array<int, 3> middle = pixel(0, 0);
    EXPECT_GE(middle[0], 250);
    EXPECT_GE(middle[1], 135);
    EXPECT_GE(middle[2], 250);
}

}   // namespace
