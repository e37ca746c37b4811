// The heat haze: particles started in their box, rising and wrapping round
// it, the warp's falloff and untouched border, the grid drawn over the
// captured screen with the height profile, partly clipped squares left out,
// one capture a frame however many hazes draw, and the counts that make none.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstring>
#include <vector>

#include "Effects/CHeatHazeParticleEffect.h"
#include "Framework/Main/GameNodeFactories.h"
#include "Framework/Modes/CMode_Game.h"
#include "Game/Effects/ParticleTestEnv.h"
#include "Game/Framework/Worlds/GameWorldTestEnv.h"
#include "Game/Generated/fGameClassesTestSupport.h"
#include "bDisplay/bDisplay.h"
#include "bDisplay/bPrimitive.h"
#include "bDisplay/bRenderState.h"
#include "bDisplay/bRenderTarget.h"
#include "bDisplay/bTexture.h"
#include "bDisplay/bVertexBuffer.h"
#include "bDisplay/bView.h"
#include "bMaths/bMathsScalar.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"
#include "frRuntime/frRegistries.h"
#include "worldscript/worldscriptNodeKinds.h"

namespace {

using Particle = CHeatHazeParticleEffect::TPARTICLE;

// The box: 400 on each side, centred 1000 in front of the camera.
constexpr float kBoxZ = 1000.0f;
constexpr float kBoxHalf = 200.0f;

struct HeatHaze : ParticleTest {
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ParticleTest::SetUp());
        frRegisterNodeFactory("CHeatHazeParticleEffect", NodeFactory_CHeatHazeParticleEffect);
        bHoldRand = 4321;
    }
    static WsNodeRecord Box(const char* name)
    {
        WsTriggerBox box;
        box.node.transform = WsPlacement{};
        box.node.transform->position[2] = kBoxZ;
        for (int axis = 0; axis < 3; axis++) {
            box.min[axis] = -kBoxHalf;
            box.max[axis] = kBoxHalf;
        }
        WsTokens data;
        wsTriggerBox(&data, box);
        return NodeRecord("trigger_box", name, data);
    }
    static WsNodeRecord Haze(const char* name, WsValues values)
    {
        values.push_back({"fBox", "HotAir"});
        return Record(name, "CHeatHazeParticleEffect", "HeatHaze Particle Effect", values);
    }
    CHeatHazeParticleEffect* Load(const WsValues& values = {})
    {
        LoadLevel({Haze("Haze", values), Box("HotAir")});
        return dynamic_cast<CHeatHazeParticleEffect*>(Find("Haze"));
    }
    static std::vector<Particle*> Active(const CHeatHazeParticleEffect* haze)
    {
        std::vector<Particle*> list;
        for (Particle* p = haze->m_pActive; p; p = p->next)
            list.push_back(p);
        return list;
    }
    static void Place(Particle* particle, float x, float y, float z)
    {
        particle->matrix[3][0] = x;
        particle->matrix[3][1] = y;
        particle->matrix[3][2] = z;
    }
    // The haze's buffer filled with a mark, so that what a draw leaves is seen.
    static void Mark(CHeatHazeParticleEffect* haze)
    {
        auto* v = static_cast<_TBPrimVertex*>(bdVertexBufferLock(haze->m_pVertexBuffer, 0));
        for (int i = 0; i < haze->m_vertexCount; i++)
            v[i].u = -7.0f;
        bdVertexBufferUnlock(haze->m_pVertexBuffer);
    }
    static std::vector<_TBPrimVertex> Drawn(CHeatHazeParticleEffect* haze)
    {
        auto* v = static_cast<_TBPrimVertex*>(bdVertexBufferLock(haze->m_pVertexBuffer, 0));
        std::vector<_TBPrimVertex> out(v, v + haze->m_vertexCount);
        bdVertexBufferUnlock(haze->m_pVertexBuffer);
        return out;
    }
};

TEST_F(HeatHaze, AllParticlesStartInTheBoxRiseAt50To100AndReenterAtTheBottom)
{
    CHeatHazeParticleEffect* haze = Load();
    ASSERT_NE(haze, nullptr);
    EXPECT_EQ(haze->fPollingFlags & 0xB8000000u, 0x88000000u);
    // Defaults: 10 particles of 3 x 3 cells: 10 x (2 x 3 + 4) x 3 + 1 vertices.
    EXPECT_EQ(haze->m_particleCount, 10);
    EXPECT_EQ(haze->m_activeCount, 10);
    EXPECT_EQ(haze->m_pFree, nullptr);
    EXPECT_EQ(haze->m_vertexCount, 301);
    ASSERT_EQ(Active(haze).size(), 10u);
    for (Particle* p : Active(haze)) {
        EXPECT_EQ(p->velocity[0], 0.0f);
        EXPECT_EQ(p->velocity[2], 0.0f);
        EXPECT_GE(p->velocity[1], 50.0f);
        EXPECT_LE(p->velocity[1], 100.0f);
        // Within one box size of its centre.
        EXPECT_LE(std::fabs(p->matrix[3][1]), 2.0f * kBoxHalf);
        EXPECT_LE(std::fabs(p->matrix[3][2] - kBoxZ), 2.0f * kBoxHalf);
    }
    // Half a second: up by half the speed, or one box size less above the top.
    Particle* p = Active(haze)[0];
    Place(p, 10.0f, 170.0f, kBoxZ);
    p->velocity[1] = 80.0f;
    Particle* q = Active(haze)[1];
    Place(q, -10.0f, 0.0f, kBoxZ);
    q->velocity[1] = 60.0f;
    CFSystem::deltaTSeconds = 0.5f;
    haze->Update();
    EXPECT_NEAR(p->matrix[3][1], 170.0f + 40.0f - 400.0f, 1e-3f);
    EXPECT_NEAR(q->matrix[3][1], 30.0f, 1e-3f);
    EXPECT_NEAR(p->matrix[3][0], 10.0f, 1e-3f);
    EXPECT_NEAR(p->matrix[3][2], kBoxZ, 1e-3f);
}

TEST_F(HeatHaze, OnlyInnerGridPointsWarpByTheColumnsFalloff)
{
    // 4 columns, 2 rows, strength 0.5: half = 5 / 2 = 2 cells, inner points
    // (i, 1) for i = 1 to 3; fx = 0.5, 1, 0.5 and, by the column count, fy = 0.5.
    CHeatHazeParticleEffect* haze =
        Load({{"fMeshColumns", 4}, {"fMeshRows", 2}, {"fWarp", 0.5}, {"fParticles", 3}, {"fWarpEveryUpdate", 1}});
    ASSERT_NE(haze, nullptr);
    EXPECT_EQ(haze->m_rewarp, 1);
    float largest = 0.0f;
    for (int round = 0; round < 2; round++) {
        for (Particle* p : Active(haze)) {
            for (int j = 0; j <= 2; j++)
                for (int i = 0; i <= 4; i++) {
                    const float* pair = p->warp + 2 * (j * 5 + i);
                    if (j == 0 || j == 2 || i == 0 || i == 4) {
                        EXPECT_EQ(pair[0], 0.0f) << i << "," << j;
                        EXPECT_EQ(pair[1], 0.0f) << i << "," << j;
                        continue;
                    }
                    const float fx = i == 2 ? 1.0f : 0.5f;
                    EXPECT_LE(std::fabs(pair[0]), fx * fx * fx * 0.5f + 1e-6f);
                    EXPECT_LE(std::fabs(pair[1]), 0.5f * 0.5f * 0.5f * 0.5f + 1e-6f);
                    largest = std::max(largest, std::fabs(pair[0]));
                }
        }
        // With the rewarp flag every update draws new offsets.
        const float before = Active(haze)[0]->warp[2 * 6];
        haze->Update();
        EXPECT_NE(Active(haze)[0]->warp[2 * 6], before);
    }
    // The middle column can warp beyond the outer ones' bound.
    EXPECT_GT(largest, 0.0625f);
}

TEST_F(HeatHaze, TheGridShowsTheScreenBehindItWarpedInsideAndScaledByHeight)
{
    struct Case {
        const char* what;
        int profile;
        float y;       // the particle's height; the box runs from -200 to 200
        float scale;   // of the warp at the square's centre
    } cases[] = {
        {"no profile", 0, 0.0f, 1.0f},
        {"no profile, high", 0, 150.0f, 1.0f},
        {"middle: 1.5 x (1 - 0.5)", 1, 0.0f, 0.75f},
        {"a sixth up: 3 x 1/6", 1, -400.0f / 3.0f, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CHeatHazeParticleEffect* haze = Load({{"fMeshColumns", 2}, {"fMeshRows", 2}, {"fParticles", 1},
                                              {"fParticleSize", 100.0}, {"fValue13", c.profile}, {"fWarp", 0.05}});
        ASSERT_NE(haze, nullptr);
        Particle* p = haze->m_pActive;
        ASSERT_NE(p, nullptr);
        // The square in the middle of the view, at the height asked.
        Place(p, 0.0f, c.y, kBoxZ);
        float centre[4] = {0.0f, c.y, kBoxZ, 1.0f}, projected[4];
        int andCodes = 0, orCodes = 0;
        bdPushProjectionMode(1);
        bdSetIdentityObjectMatrix();
        bdProjectClipVertices(projected, centre, 1, &andCodes, &orCodes);
        bdPopProjectionMode();
        ASSERT_EQ(orCodes, 0);
        const float u = (projected[0] + bViewInfo.viewportCentreX) / float(bDisplayInfo.width);
        const float v = (bViewInfo.viewportCentreY - projected[1]) / float(bDisplayInfo.height);
        Mark(haze);
        CHeatHazeParticleEffect::g_boFirstHeatHazeParticleThisFrame = true;
        haze->Render_Foreground(nullptr);
        EXPECT_FALSE(CHeatHazeParticleEffect::g_boFirstHeatHazeParticleThisFrame);
        const std::vector<_TBPrimVertex> drawn = Drawn(haze);
        // Two strips of 1 + 3 x 2 + 1 vertices; the rest untouched.
        EXPECT_EQ(drawn[16].u, -7.0f);
        // The strips' joins repeat their ends.
        EXPECT_EQ(drawn[0].u, drawn[1].u);
        EXPECT_EQ(drawn[7].u, drawn[6].u);
        EXPECT_EQ(drawn[8].position[1], drawn[9].position[1]);
        // The top-left corner (c 0, row 0), then (0, 1) and the centre (1, 1).
        EXPECT_NEAR(drawn[1].position[0], -50.0f, 1e-3f);
        EXPECT_NEAR(drawn[1].position[1], c.y + 50.0f, 1e-3f);
        EXPECT_NEAR(drawn[2].position[1], c.y, 1e-3f);
        EXPECT_NEAR(drawn[4].position[0], 0.0f, 1e-3f);
        EXPECT_NEAR(drawn[4].position[1], c.y, 1e-3f);
        // Border points show the screen unwarped: the corners sit
        // symmetrically about the centre's screen point.
        EXPECT_NEAR(drawn[1].u + drawn[14].u, 2.0f * u, 1e-5f);
        EXPECT_NEAR(drawn[1].v + drawn[14].v, 2.0f * v, 1e-5f);
        EXPECT_LT(drawn[1].u, u);
        EXPECT_LT(drawn[1].v, v);
        EXPECT_NEAR(drawn[2].u, drawn[1].u, 1e-6f);
        const float* pair = p->warp + 2 * (1 * 3 + 1);
        EXPECT_NE(pair[0], 0.0f);
        EXPECT_NEAR(drawn[4].u, u + pair[0] * c.scale, 1e-5f);
        EXPECT_NEAR(drawn[4].v, v + pair[1] * c.scale, 1e-5f);
        EXPECT_EQ(drawn[4].colour[0], 128);
        EXPECT_EQ(drawn[4].colour[3], 128);
        level->Free();
    }
}

TEST_F(HeatHaze, APartlyClippedSquareIsNotDrawnAtAll)
{
    CHeatHazeParticleEffect* haze = Load({{"fParticles", 2}, {"fParticleSize", 100.0}});
    ASSERT_NE(haze, nullptr);
    ASSERT_EQ(Active(haze).size(), 2u);
    // The first square straddles the view's left edge; the second is whole.
    ASSERT_GT(bViewInfo.invTanHalfFovX, 0.0f);
    Place(Active(haze)[0], kBoxZ / bViewInfo.invTanHalfFovX, 0.0f, kBoxZ);
    Place(Active(haze)[1], 0.0f, 0.0f, kBoxZ);
    Mark(haze);
    haze->Render_Foreground(nullptr);
    const std::vector<_TBPrimVertex> drawn = Drawn(haze);
    // Only the whole one: its 30 vertices, the centre square's corner first.
    EXPECT_NEAR(drawn[1].position[0], -50.0f, 1e-3f);
    EXPECT_NE(drawn[29].u, -7.0f);
    EXPECT_EQ(drawn[30].u, -7.0f);
}

TEST_F(HeatHaze, TheScreenIsCapturedOnceAFrameForEveryHaze)
{
    LoadLevel({Haze("HazeA", {{"fParticles", 1}}), Haze("HazeB", {{"fParticles", 1}}), Box("HotAir")});
    auto* a = dynamic_cast<CHeatHazeParticleEffect*>(Find("HazeA"));
    auto* b = dynamic_cast<CHeatHazeParticleEffect*>(Find("HazeB"));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    Place(a->m_pActive, 0.0f, 0.0f, kBoxZ);
    Place(b->m_pActive, 20.0f, 0.0f, kBoxZ);
    // Each frame the screen is a new colour before the first haze and
    // another before the second: the capture holds the first, and the
    // second draws it.
    std::vector<uint8_t> previous;
    for (int frame = 0; frame < 3; frame++) {
        SCOPED_TRACE(frame);
        CHeatHazeParticleEffect::g_boFirstHeatHazeParticleThisFrame = true;
        bdClear(40 + 80 * frame, 200 - 60 * frame, 8, 127, 1.0f, 0, 0x1F);
        a->Render_Foreground(nullptr);
        ASSERT_NE(bScreenRenderTarget, nullptr);
        const std::vector<uint8_t> first(bScreenRenderTarget->colourBuffer,
                                         bScreenRenderTarget->colourBuffer + bScreenRenderTarget->colourBufferSize);
        EXPECT_NE(first, previous);
        bdClear(250, 250, 250, 127, 1.0f, 0, 0x1F);
        // Another effect's texture drawn with in between: the second haze draws the capture again.
        bdSetTexture(0, nullptr);
        b->Render_Foreground(nullptr);
        EXPECT_EQ(bRenderState.textures[0], &bScreenRenderTarget->texture);
        const std::vector<uint8_t> second(bScreenRenderTarget->colourBuffer,
                                          bScreenRenderTarget->colourBuffer + bScreenRenderTarget->colourBufferSize);
        EXPECT_EQ(first, second);
        previous = first;
    }
    bdEndScreenAsTexture();
}

TEST_F(HeatHaze, TheGameReArmsTheCaptureEachFrame)
{
    LoadLevel({});
    CHeatHazeParticleEffect::g_boFirstHeatHazeParticleThisFrame = false;
    game->Render();
    EXPECT_TRUE(CHeatHazeParticleEffect::g_boFirstHeatHazeParticleThisFrame);
}

TEST_F(HeatHaze, CountsBelowOneOrNoBoxMakeNoneAndDrawNothing)
{
    const WsValues cases[] = {{{"fParticles", 0}}, {{"fMeshColumns", 0}}, {{"fMeshRows", 0}}};
    for (const WsValues& values : cases) {
        CHeatHazeParticleEffect* haze = Load(values);
        ASSERT_NE(haze, nullptr);
        EXPECT_EQ(haze->m_pVertexBuffer, nullptr);
        EXPECT_EQ(haze->m_particleCount, 0);
        haze->Update();
        haze->Render_Foreground(nullptr);
        level->Free();
    }
    // No box: the particles wait on the free list and nothing moves or draws.
    LoadLevel({Record("Haze", "CHeatHazeParticleEffect", "HeatHaze Particle Effect", {{"fBox", "Nowhere"}})});
    auto* haze = dynamic_cast<CHeatHazeParticleEffect*>(Find("Haze"));
    ASSERT_NE(haze, nullptr);
    EXPECT_EQ(haze->m_particleCount, 10);
    EXPECT_EQ(haze->m_activeCount, 0);
    haze->Update();
    CHeatHazeParticleEffect::g_boFirstHeatHazeParticleThisFrame = true;
    haze->Render_Foreground(nullptr);
    EXPECT_TRUE(CHeatHazeParticleEffect::g_boFirstHeatHazeParticleThisFrame);
}

}   // namespace
