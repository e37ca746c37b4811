// The orange ghost's gun: the bullet growing and, once stopped, shrinking
// before it idles; the muzzle's vertices worked by hand, its swelling,
// shrinking and sliding back, a flash time of 0, a restart flashing again,
// and copies started and stopped through the manager.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "Effects/CDorranGunEffect.h"
#include "Framework/Main/GameNodeFactories.h"
#include "Game/Effects/ParticleTestEnv.h"
#include "bDisplay/bVertexBuffer.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"
#include "frRuntime/frRegistries.h"

namespace {

const float kGunAhead[4] = {0.0f, 0.0f, 1000.0f, 1.0f};

struct GunEffects : ParticleTest {
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ParticleTest::SetUp());
        frRegisterNodeFactory("CDorranGunBulletEffect", NodeFactory_CDorranGunBulletEffect);
        frRegisterNodeFactory("CDorranGunMuzzleEffect", NodeFactory_CDorranGunMuzzleEffect);
    }
    CDorranGunBulletEffect* Bullet()
    {
        return LoadNodes<CDorranGunBulletEffect>(
            {Record("Bullet", "CDorranGunBulletEffect", "DorranGunBulletEffect", {}, kGunAhead)});
    }
    CDorranGunMuzzleEffect* Muzzle(const WsValues& values = {})
    {
        return LoadNodes<CDorranGunMuzzleEffect>(
            {Record("Muzzle", "CDorranGunMuzzleEffect", "DorranGunMuzzleEffect", values, kGunAhead)});
    }
    static void Run(CFWorldNodeEffect* effect, float seconds)
    {
        CFSystem::deltaT60ths = seconds * 60.0f;
        Step(effect, seconds);
    }
};

TEST_F(GunEffects, ABulletGrowsInAFifthOfASecondAndShrinksAsLongOnceStopped)
{
    CDorranGunBulletEffect* bullet = Bullet();
    ASSERT_NE(bullet, nullptr);
    EXPECT_TRUE(bullet->fEffectFlags & FEFFECT_LINGER);
    const struct {
        bool stop;
        float length;
        bool idle;
    } steps[] = {
        {false, 50.0f, false}, {false, 100.0f, false}, {false, 100.0f, false},   // full after 0.2 s
        {true, 50.0f, false},  {false, 0.0f, true},                              // gone 0.2 s after the stop
    };
    for (const auto& s : steps) {
        if (s.stop)
            bullet->SwitchOff();
        Run(bullet, 0.1f);
        EXPECT_FLOAT_EQ(bullet->m_length, s.length);
        EXPECT_EQ(bool(bullet->fEffectFlags & FEFFECT_IDLE), s.idle) << s.length;
    }
}

TEST_F(GunEffects, TheBulletsTailTrailsBehindItsFacing)
{
    CDorranGunBulletEffect* bullet = Bullet();
    ASSERT_NE(bullet, nullptr);
    // Unturned, the node faces -z: the tail lies its length along +z.
    Run(bullet, 0.1f);
    EXPECT_FLOAT_EQ(bullet->m_tail[0], 0.0f);
    EXPECT_FLOAT_EQ(bullet->m_tail[2], 1050.0f);
    EXPECT_EQ(bullet->m_tail[3], 1.0f);
    EXPECT_EQ(bullet->fTransform->fPosition[3], 1.0f);
    // A quarter turn about y (facing -x): the tail along +x.
    for (CFTransform* transform : {bullet->fTransform, bullet->fNextTransform}) {
        transform->fOrientation[1] = 0.70710677f;
        transform->fOrientation[3] = 0.70710677f;
    }
    Run(bullet, 0.1f);
    EXPECT_NEAR(std::fabs(bullet->m_tail[0]), 100.0f, 1e-3f);
    EXPECT_NEAR(bullet->m_tail[2], 1000.0f, 1e-3f);
}

TEST_F(GunEffects, TheMuzzlesVerticesWorkedByHand)
{
    CDorranGunMuzzleEffect* muzzle = Muzzle({{"fMuzzleColourA", {10, 20, 30, 40}}, {"fMuzzleColourB", {50, 60, 70, 80}}});
    ASSERT_NE(muzzle, nullptr);
    ASSERT_NE(muzzle->m_pVertexBuffer, nullptr);
    EXPECT_EQ(muzzle->m_pVertexBuffer->count, 40);
    const auto* v = static_cast<const _TBPrimVertex*>(muzzle->m_pVertexBuffer->data);
    // The flash quads: ±100 (flash size 1), corners in strip order.
    const float quad[4][4] = {{-100, -100, 0, 0}, {-100, 100, 0, 1}, {100, -100, 1, 0}, {100, 100, 1, 1}};
    for (int i = 0; i < 8; i++) {
        EXPECT_EQ(v[i].position[0], quad[i % 4][0]);
        EXPECT_EQ(v[i].position[1], quad[i % 4][1]);
        EXPECT_EQ(v[i].u, quad[i % 4][2]);
        EXPECT_EQ(v[i].v, quad[i % 4][3]);
        EXPECT_EQ(v[i].colour[0], i < 4 ? 10 : 50);
    }
    // k = 1: a = 1.7853982 (cos -0.21295, sin 0.97706), v = 1/7. (0, -r, z)
    // turned about z: x = -r sin a, y = -r cos a. Inner ring r = 15 at z 0,
    // outer r = 80 at z -150; the second cone's at 0.9 of those.
    const float s = 0.97706f, c = -0.21295f;
    const struct {
        int index;
        float r, z, u;
        int red;
    } spokes[] = {{10, 15.0f, 0.0f, 1.0f, 10},    {11, 80.0f, -150.0f, 0.0f, 10},
                  {26, 13.5f, 0.0f, 1.0f, 50},    {27, 72.0f, -150.0f, 0.0f, 50}};
    for (const auto& k : spokes) {
        SCOPED_TRACE(k.index);
        EXPECT_NEAR(v[k.index].position[0], -k.r * s, 1e-3f);
        EXPECT_NEAR(v[k.index].position[1], -k.r * c, 1e-3f);
        EXPECT_EQ(v[k.index].position[2], k.z);
        EXPECT_EQ(v[k.index].u, k.u);
        EXPECT_FLOAT_EQ(v[k.index].v, 1.0f / 7.0f);
        EXPECT_EQ(v[k.index].colour[0], k.red);
    }
    // k = 0 lies straight down; k = 7 ends at v 1.
    EXPECT_NEAR(v[8].position[1], -15.0f, 1e-5f);
    EXPECT_EQ(v[23].v, 1.0f);
    // The last shutdown pass lets the buffer go; the cones then draw nothing.
    muzzle->PreShutdown(fLastShutdownPassNumber);
    EXPECT_EQ(muzzle->m_pVertexBuffer, nullptr);
    muzzle->Render_Foreground(nullptr);
}

TEST_F(GunEffects, TheMuzzleSwellsThenShrinksAndSlidesBack)
{
    CDorranGunMuzzleEffect* muzzle = Muzzle();
    ASSERT_NE(muzzle, nullptr);
    // Flash time 0.2: scale timer / 0.2; then -2.5 a second and 300 back a second.
    const struct {
        float scale, offset;
        bool idle;
    } steps[] = {
        {0.5f, 0.0f, false},  {1.0f, 0.0f, false},   {0.75f, -30.0f, false},
        {0.5f, -60.0f, false}, {0.25f, -90.0f, false}, {0.0f, -120.0f, true},   // the cones another 0.4 s
    };
    float t = 0.0f;
    for (const auto& s : steps) {
        Run(muzzle, 0.1f);
        t += 0.1f;
        EXPECT_NEAR(muzzle->m_scale, s.scale, 1e-5f) << t;
        EXPECT_NEAR(muzzle->m_blastOffset[2], s.offset, 1e-3f) << t;
        EXPECT_EQ(bool(muzzle->fEffectFlags & FEFFECT_IDLE), s.idle) << t;
        muzzle->Render_Foreground(nullptr);
    }
    EXPECT_NEAR(muzzle->m_spin1, 1.5707964f * 0.6f, 1e-5f);
    EXPECT_NEAR(muzzle->m_spin2, 3.1415927f - 1.5707964f * 0.6f, 1e-5f);

    // A restart flashes again from the barrel.
    muzzle->Restart();
    Run(muzzle, 0.1f);
    EXPECT_NEAR(muzzle->m_scale, 0.5f, 1e-5f);
    EXPECT_EQ(muzzle->m_blastOffset[2], 0.0f);
    EXPECT_FALSE(muzzle->fEffectFlags & FEFFECT_IDLE);
}

TEST_F(GunEffects, AMuzzleWithoutFlashTimeSkipsTheSwelling)
{
    for (double flashTime : {0.0, -1.0}) {
        if (flashTime < 0.0)
            level->Free();   // the first muzzle's world
        CDorranGunMuzzleEffect* muzzle = Muzzle({{"fMuzzleFlashTime", flashTime}});
        ASSERT_NE(muzzle, nullptr);
        Run(muzzle, 0.1f);
        EXPECT_EQ(muzzle->m_scale, 0.0f);
        EXPECT_EQ(muzzle->m_blastOffset[2], 0.0f);
        EXPECT_TRUE(muzzle->fEffectFlags & FEFFECT_IDLE);
        muzzle->Render_Foreground(nullptr);
    }
}

TEST_F(GunEffects, CopiesStartedAndStoppedThroughTheManagerInEitherOrder)
{
    for (bool reversed : {false, true}) {
        LoadLevel({Record("Bullet", "CDorranGunBulletEffect", "DorranGunBulletEffect", {}),
                   Record("Muzzle", "CDorranGunMuzzleEffect", "DorranGunMuzzleEffect", {})});
        std::vector<CFWorldNodeEffect*> copies;
        for (const char* name : {"Muzzle", "Bullet", "Muzzle"}) {
            auto* effect = dynamic_cast<CFWorldNodeEffect*>(Find(name));
            ASSERT_NE(effect, nullptr);
            CFWorldNodeEffect* copy = manager->StartEffect(effect, kGunAhead, nullptr, nullptr, LevelSector());
            ASSERT_NE(copy, nullptr) << name;
            copies.push_back(copy);
        }
        // Each muzzle copy has a buffer of its own.
        auto* first = dynamic_cast<CDorranGunMuzzleEffect*>(copies[0]);
        auto* third = dynamic_cast<CDorranGunMuzzleEffect*>(copies[2]);
        ASSERT_NE(first, nullptr);
        ASSERT_NE(third, nullptr);
        EXPECT_NE(first->m_pVertexBuffer, nullptr);
        EXPECT_NE(first->m_pVertexBuffer, third->m_pVertexBuffer);
        for (int frame = 0; frame < 3; frame++)
            for (CFWorldNodeEffect* copy : copies) {
                Run(copy, 1.0f / 60.0f);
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
