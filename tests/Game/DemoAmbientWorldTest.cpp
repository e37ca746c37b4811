// The demo disc's ambient world, in both script forms: its haze, flares,
// lightning sky, aurora, drift, sprites and moths stand as their classes'
// nodes, the haze drifts in its box, the sun's flare is hidden by the
// ground's simulation, the lamp drives its own flare, the drift takes its
// knots' widths from their knot classes and the moths and the spinning
// sprite play their textures' frames; sixty frames run clean.
#include <gtest/gtest.h>

#include "Effects/CAuroraEffect.h"
#include "Effects/CDriftEffect.h"
#include "Effects/CHeatHazeParticleEffect.h"
#include "Effects/CLensFlareEffect.h"
#include "Effects/CLightningSkyEffect.h"
#include "Effects/CMoths.h"
#include "Effects/CSingleSpriteEffect.h"
#include "Framework/Nodes/CWorldNodeLight.h"
#include "Game/DemoClassWorldEnv.h"
#include "GameSchema/fEntityClasses.h"
#include "frRuntime/CFWorldNodeSimulation.h"
#include "frRuntime/CFWorldNodeSpline.h"

namespace {

using AmbientWorld = DemoClassWorld;

template <class Node>
Node* Get(CFMode_World* world, const char* name)
{
    auto* node = dynamic_cast<Node*>(world->FindNode(name, nullptr, 1));
    EXPECT_NE(node, nullptr) << name;
    return node;
}

TEST_P(AmbientWorld, TheAmbientEffectsStandAsTheirClassesNodesAndRun)
{
    CTestWorld* world = Load();
    ASSERT_EQ(world->m_loaded, 1) << log;

    auto* haze = Get<CHeatHazeParticleEffect>(world, "Shimmer");
    auto* sun = Get<CLensFlareEffect>(world, "Sun");
    auto* lampFlare = Get<CLensFlareEffect>(world, "LampFlare");
    auto* ground = Get<CFWorldNodeSimulation>(world, "Ground");
    Get<CLightningSkyEffect>(world, "Storm");
    Get<CAuroraEffect>(world, "Lights");
    auto* moths = Get<CMoths>(world, "Swarm");
    ASSERT_TRUE(haze && sun && lampFlare && ground && moths);
    EXPECT_EQ(haze->m_pBox, world->FindNode("HotAir", nullptr, 1));
    EXPECT_EQ(haze->m_activeCount, 10);
    EXPECT_EQ(sun->m_pOccluder, &ground->fSimulation);
    EXPECT_EQ(moths->m_count, 12);
    const struct {
        const char* name;
        int mode;
    } sprites[] = {{"SpriteSpin", 0}, {"SpriteAdd", 1}, {"SpriteSolid", 4}};
    for (const auto& s : sprites) {
        if (auto* sprite = Get<CSingleSpriteEffect>(world, s.name)) {
            EXPECT_EQ(CSingleSpriteEffect::BlendMode(
                          static_cast<const CECSingleSpriteEffect*>(sprite->fCurrentClass)->fDrawMode),
                      s.mode);
        }
    }
    if (auto* lamp = Get<CWorldNodeLight>(world, "Lamp")) {
        EXPECT_EQ(lamp->m_pLinkedNode, lampFlare);
    }
    if (auto* drift = Get<CDriftEffect>(world, "Haze")) {
        EXPECT_EQ(drift->m_pSpline, Get<CFWorldNodeSpline>(world, "Stream"));
        EXPECT_EQ(drift->m_ribbonCount, 2);
        const float widths[] = {80, 150, 60, 120};
        for (int knot = 0; drift->m_pSpline && knot < 4; knot++)
            EXPECT_FLOAT_EQ(drift->KnotWidth(knot), widths[knot]) << knot;
        // Its bounds hold the spline's samples (20 a segment, from its start
        // to 0.95 of it) grown by their widths: x from -600 - 80 to
        // 580 + 117 (the last segment at 0.95: 200 + 400 x 0.95, 60 + 60 x 0.95),
        // y from 200 - 150 to 200 + 150 at the second knot.
        EXPECT_NEAR(drift->fBounds.max[0] - drift->fBounds.min[0], 1377.0f, 0.5f);
        EXPECT_NEAR(drift->fBounds.max[1] - drift->fBounds.min[1], 300.0f, 0.5f);
    }

    for (int frame = 0; frame < 60; frame++)
        PollFrame();
    EXPECT_TRUE(moths->m_ready);
    EXPECT_EQ(moths->m_frameCount, 4);
    if (auto* drift = Get<CDriftEffect>(world, "Haze")) {
        EXPECT_TRUE(drift->m_drawable) << "found visible, so updated";
    }
    if (auto* spin = Get<CSingleSpriteEffect>(world, "SpriteSpin")) {
        EXPECT_NE(spin->m_pTexture, nullptr);
        EXPECT_EQ(spin->m_frameCount, 2);
    }
    feModeStack->fExtractModeNow(world, nullptr);
    feClientShutdown();
}

INSTANTIATE_TEST_SUITE_P(BothForms, AmbientWorld, testing::Values("ambient", "ambienttext"));

}   // namespace
