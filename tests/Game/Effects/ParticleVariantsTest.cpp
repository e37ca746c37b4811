// The trail and actor particle systems: trail points closing on their
// particles, streaks and where they are left out, a picture of streaks; an
// actor placed at every particle and its resource across registrations.
#include <cstdlib>
#include <string>
#include <vector>

#include "Game/Effects/ParticleTestEnv.h"
#include "Korba/Common/Src/bDisplay/bPictureCheck.h"
#include "bDisplay/bDisplay.h"
#include "bKernel/bString.h"
#include "feCore/CFActorResource.h"
#include "feCore/CFResourceHandler.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldSector.h"
#include "frRuntime/frRuntime.h"

namespace {

const WsValues kStillTrail = {{"fGravityOn", 0},    {"fDrag", 0.0},      {"fSpeedMin", 0.0},
                              {"fSpeedRange", 0.0}, {"fGrowth", 0.0},    {"fSizeJitter", 0.0},
                              {"fSpin", 0.0},       {"fSpinRange", 0.0}, {"fEmitInterval", 100.0}};

struct Variants : ParticleTest {
    CFWorldNodeTrailParticleSystem* LoadTrail(WsValues values)
    {
        values.insert(values.end(), kStillTrail.begin(), kStillTrail.end());
        return LoadNodes<CFWorldNodeTrailParticleSystem>(
            {Record("Streaks", "CFWorldNodeTrailParticleSystem", "DefaultTrailParticleSystem", values)});
    }
    CFWorldNodeActorParticleSystem* LoadActors(const WsValues& values)
    {
        return LoadNodes<CFWorldNodeActorParticleSystem>(
            {Record("Boxes", "CFWorldNodeActorParticleSystem", "DefaultActorParticleSystem", values)});
    }
    static void SetTrail(CFWorldNodeTrailParticleSystem* node, int slot, std::vector<float> point)
    {
        for (int axis = 0; axis < 3; axis++)
            node->fTrailPoints[slot][axis] = point[size_t(axis)];
        node->fTrailPoints[slot][3] = 1.0f;
    }
};

// A new particle's trail point starts on it; then each update closes by
// k = factor ^ sixtieths: over two sixtieths 1 gives 1, 0 gives 0 (the point
// stays where it started) and 0.5 gives 0.25.
TEST_F(Variants, TrailPointsCloseOnTheirParticles)
{
    const struct {
        double factor;
        float x;
    } cases[] = {{1.0, 100.0f}, {0.0, 0.0f}, {0.5, 25.0f}};
    for (const auto& c : cases) {
        auto* node = LoadTrail({{"fMaxParticles", 2}, {"fTrailFollow", c.factor}});
        ASSERT_NE(node, nullptr);
        ASSERT_NE(node->fTrailPoints, nullptr);
        Place(node, 0, {0, 0, 0}, 1.0f, 5.0f, 5.0f).isNew = 1;
        Tick(node, 1.0f / 60.0f);
        EXPECT_EQ(node->fParticles[0].isNew, 0);
        EXPECT_EQ(node->fTrailPoints[0][0], 0.0f);
        node->fParticles[0].position[0] = 100.0f;
        Tick(node, 2.0f / 60.0f);
        EXPECT_FLOAT_EQ(node->fTrailPoints[0][0], c.x) << c.factor;
        level->Free();
    }
}

// A particle straight ahead with its trail point above it: a vertical
// streak, its sides apart in x only, the particle's end at u 1 and 0 and v 0.
TEST_F(Variants, AStreakRunsFromTheParticleToItsTrailPoint)
{
    auto* node = LoadTrail({{"fMaxParticles", 1}, {"fStreakWidth", 20.0}});
    Place(node, 0, {0, 0, 600}, 5.0f, 1.0f, 2.0f);
    SetTrail(node, 0, {0, 100, 600});
    Scribble();
    node->Render_Foreground(nullptr);
    EXPECT_EQ(Written3D(), 4) << "the quad";
    ASSERT_EQ(Written2D(), 4);
    const std::vector<_TBPrimVertex2D> streak = Vertices2D(4);
    const float uv[4][2] = {{1, 0}, {1, 1}, {0, 0}, {0, 1}};
    for (int k = 0; k < 4; k++) {
        EXPECT_EQ(streak[size_t(k)].u, uv[k][0]);
        EXPECT_EQ(streak[size_t(k)].v, uv[k][1]);
        EXPECT_LT(streak[size_t(k)].position[2], 0.0f) << "depth negated";
    }
    // Particle ends (0, 2) and trail ends (1, 3) straddle each end's point.
    EXPECT_EQ(streak[0].position[1], streak[2].position[1]);
    EXPECT_EQ(streak[1].position[1], streak[3].position[1]);
    EXPECT_GT(streak[0].position[1], streak[1].position[1]) << "the trail point is higher on screen";
    // The direction on screen (0, -1) gives the offset (-10, 0) in the world:
    // at depth 600, 10 * 256 / (600 * tan 35 degrees) = 6.094 pixels.
    EXPECT_NEAR(streak[0].position[0] - streak[2].position[0], -2.0f * 6.094f, 0.01f);
    EXPECT_FLOAT_EQ(streak[0].position[0] - streak[2].position[0], streak[1].position[0] - streak[3].position[0]);
}

// Ends outside the screen's margin or the depth range: the quad, no streak.
// A trail point on its particle draws a streak of no width, not a NaN.
TEST_F(Variants, StreaksOutsideTheMarginAreLeftOut)
{
    auto* node = LoadTrail({{"fMaxParticles", 1}});
    for (const std::vector<float>& trail :
         {std::vector<float>{100000, 0, 600}, std::vector<float>{0, -100000, 600}, std::vector<float>{0, 0, -600}}) {
        Place(node, 0, {0, 0, 600}, 5.0f, 1.0f, 2.0f);
        SetTrail(node, 0, trail);
        Scribble();
        node->Render_Foreground(nullptr);
        EXPECT_EQ(Written3D(), 4);
        EXPECT_EQ(Written2D(), 0) << trail[0] << " " << trail[1] << " " << trail[2];
    }
    SetTrail(node, 0, {0, 0, 600});
    Scribble();
    node->Render_Foreground(nullptr);
    ASSERT_EQ(Written2D(), 4);
    const std::vector<_TBPrimVertex2D> streak = Vertices2D(4);
    EXPECT_EQ(streak[0].position[0], streak[2].position[0]);
}

// Three streaks fading from yellow to red, seen against black; the quads
// have no texture either. Within 2 of the stored picture.
TEST_F(Variants, PictureOfStreaks)
{
    auto* node = LoadTrail({{"fMaxParticles", 3},
                            {"fStreakWidth", 12.0},
                            {"fSize", 10.0},
                            {"fBlendMode", 4},
                            {"fStartColour", {255, 255, 0, 255}},
                            {"fEndColour", {255, 0, 0, 255}}});
    const float lives[3] = {2.0f, 1.0f, 0.6f};
    for (int i = 0; i < 3; i++) {
        Place(node, i, {-150.0f + 150.0f * float(i), -50.0f, 600.0f}, 8.0f, lives[i], 2.0f);
        SetTrail(node, i, {-200.0f + 150.0f * float(i), 100.0f, 700.0f});
    }
    bdClear(0, 0, 0, 0, 1.0f, 0, 0x1F);
    node->Render_Foreground(nullptr);
    bCheckPicture("effects/particles_streaks.png", 2);
    // Unblended: the first streak, just born, shows its alpha of 0 only; the
    // second, half way, is (255, 127, 0); the third, at 0.3 of its life,
    // (255, 76, 0); each within 2, the frame buffer keeping 6 bits a channel.
    // Nothing else is drawn.
    std::vector<uint8_t> efb(512 * 448 * 4);
    plGXReadEFB(0, 0, 512, 448, efb.data());
    int second = 0, third = 0, other = 0;
    for (size_t i = 0; i < efb.size(); i += 4) {
        const int r = efb[i], g = efb[i + 1], b = efb[i + 2];
        if (r == 0 && g == 0 && b == 0)
            continue;
        const bool isSecond = r == 255 && std::abs(g - 127) <= 2 && b == 0;
        const bool isThird = r == 255 && std::abs(g - 76) <= 2 && b == 0;
        second += isSecond;
        third += isThird;
        other += !isSecond && !isThird;
    }
    EXPECT_GT(second, 100);
    EXPECT_GT(third, 100);
    EXPECT_EQ(other, 0);
}

// The actor's transform for each live particle: its position, its angle in
// turns passed on as radians about z and y, and a hundredth of its size.
// Without the actor's package there is no instance and nothing is drawn.
TEST_F(Variants, EachParticlePlacesTheActor)
{
    auto* node = LoadActors({{"fMaxParticles", 2}, {"fActor", "box"}});
    ASSERT_NE(node, nullptr);
    ASSERT_NE(node->fActorResource, nullptr);
    EXPECT_EQ(node->fActorResource->fNameCRC, bkStringCRC("box", 0));
    EXPECT_EQ(node->fActorResource->fInstance, nullptr);
    TFParticle& particle = Place(node, 1, {10, 20, 30}, 250.0f, 1.0f, 2.0f);
    particle.angle = 0.25f;
    node->Render_Foreground(nullptr);
    const CFTransform* placed = node->fActorResource->fTransform;
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(std::vector<float>(placed->fPosition, placed->fPosition + 3), (std::vector<float>{10, 20, 30}));
    CFTransform radians(FTRANSFORM_ORIENTED);
    radians.SetOrientation_ZYX(0.25f, 0.25f, 0.0f);
    for (int k = 0; k < 4; k++)
        EXPECT_EQ(placed->fOrientation[k], radians.fOrientation[k]) << k;
    EXPECT_FLOAT_EQ(placed->fScale[0], 2.5f);
    EXPECT_TRUE(placed->fFlags & FTRANSFORM_SCALED);
}

// Registering again lets the first actor resource go: one actor resource
// stays registered, where each registration once left one more behind.
TEST_F(Variants, ASecondRegistrationLetsTheFirstActorGo)
{
    auto* node = LoadActors({{"fMaxParticles", 2}, {"fActor", "box"}});
    const auto actors = [] {
        int count = 0;
        CFResourceClient* head = &feResourceHandler->fClients;
        for (CFResourceClient* client = head->fRegNext; client && client != head; client = client->fRegNext)
            count += dynamic_cast<CFActorResource*>(client) != nullptr;
        return count;
    };
    ASSERT_NE(node->fActorResource, nullptr);
    EXPECT_EQ(actors(), 1);
    for (int again = 0; again < 2; again++) {
        node->RegisterResourceClients(level, 0, level->fGlobalSector->fPackageNameCRC);
        EXPECT_NE(node->fActorResource, nullptr);
        EXPECT_EQ(actors(), 1) << again;
    }
}

}   // namespace
