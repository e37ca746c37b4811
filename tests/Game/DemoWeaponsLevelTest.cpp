// The demo disc's weapons world loaded as the game loads a level, over the
// static world "S1": the boo's volume hits each crate on the floor once a
// run, and again after each restart; the blast wall parts behind its
// barriers, hurting a character inside an arc and not one in a barrier's
// gap; the boo, the wall and the glow discs draw through the level world's
// shared buffer as the stored pictures show; and the simple laser draws
// once given a length.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "DemoLevelEnv.h"
#include "Effects/CBlastWallEffect.h"
#include "Effects/CBooEffect.h"
#include "Effects/CEffectManager.h"
#include "Effects/CNewGlowEffect.h"
#include "Effects/CSimpleLaserBeamEffect.h"
#include "Framework/Player/SDamage.h"
#include "Framework/Props/CPropObjectBase.h"
#include "Korba/Common/Src/bDisplay/bPictureCheck.h"
#include "bCollision/bSimulation/bBody.h"
#include "bCollision/bSimulation/bCollisionGeometry.h"
#include "bMaths/bMathsScalar.h"
#include "feCore/CFCamera.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldNodeCamera.h"

namespace {

// A body standing in for a character, recording the damage it is dealt.
class CWeaponsVictim : public CPropObjectBase {
public:
    int Damage(SDamage* damage) override
    {
        taken.push_back(*damage);
        return 1;
    }
    std::vector<SDamage> taken;
};

struct DemoWeaponsLevel : DemoLevelEnv {
    void SetUp() override
    {
        DemoLevelEnv::SetUp();
        game->m_pEffectManager = new ("File", 0, BALLOC_GAME) CEffectManager;
        bHoldRand = 69;
        level = LoadLevel("weapons", "levels\\demo");
        ASSERT_NE(level, nullptr);
        game->m_pStaticWorld = static_cast<CGameMode_World*>(level->m_pStaticWorld);
        auto* eye = Get<CFWorldNodeCamera>(level, "Eye");
        ASSERT_NE(eye, nullptr);
        camera = eye->fCamera;
        ASSERT_NE(camera, nullptr);
    }
    void TearDown() override
    {
        for (CWeaponsVictim* victim : victims)
            delete victim;
        if (geometry)
            bcCollisionGeometryDelete(geometry, 1);
        game->m_pStaticWorld = nullptr;
        DemoLevelEnv::TearDown();
    }
    void Run(int frames)
    {
        for (int i = 0; i < frames; i++)
            FrameThrough(camera);
    }
    // A victim with a box body of its own at the point (not in a simulation).
    CWeaponsVictim* Victim(float x, float y, float z)
    {
        if (!geometry)
            geometry = bcCollisionGeometryCreate(nullptr, BBODYTYPE_BOX, &box, 1.0f, nullptr, 0);
        auto* victim = new ("File", 0, BALLOC_GAME) CWeaponsVictim;
        const float at[4] = {x, y, z, 1.0f};
        victim->fKind = FSIMOBJKIND_BODY;
        victim->fBody = bcBodyCreate(nullptr, geometry, nullptr, at, nullptr, int(BBODYFLAG_MOVING), 0, nullptr);
        victim->fMainBody = reinterpret_cast<_TBBody**>(&victim->fBody);
        victims.push_back(victim);
        return victim;
    }

    CGameMode_World* level = nullptr;
    CFCamera* camera = nullptr;
    _TBCollisionBox box = {{0, 0, 0, 1}, {0, 0, 0, 1}, {20, 40, 20, 0}};
    _TBCollisionGeometry* geometry = nullptr;
    std::vector<CWeaponsVictim*> victims;
};

TEST_F(DemoWeaponsLevel, TheBooHitsEachCrateOnceARunAndAgainAfterEachRestart)
{
    auto* boo = Get<CBooEffect>(level, "Scare");
    auto* near = Get<CFWorldNode>(level, "CrateNear");
    auto* far = Get<CFWorldNode>(level, "CrateFar");
    ASSERT_NE(boo, nullptr);
    ASSERT_NE(near, nullptr);
    ASSERT_NE(far, nullptr);
    ASSERT_NE(boo->m_pBoo, nullptr);
    ASSERT_NE(dynamic_cast<CPropObjectBase*>(near), nullptr);
    // The cone runs along +x from (-250, -150, 300): the crates are 80 and 140 along it.
    EXPECT_NEAR(boo->m_axis[0], 1.0f, 1e-5f);
    // Over 4.5 s the boo runs three times (at 0, 2 and 4 s); each run hits
    // each crate as the volume first reaches it, and never twice.
    int hits[2] = {}, worstCount = 0;
    bool was[2] = {};
    for (int frame = 0; frame < 270; frame++) {
        Run(1);
        const std::vector<const CFWorldNode*>& hit = boo->m_pBoo->m_hit;
        const CFWorldNode* crates[2] = {near, far};
        for (int c = 0; c < 2; c++) {
            const int count = int(std::count(hit.begin(), hit.end(), crates[c]));
            worstCount = std::max(worstCount, count);
            hits[c] += count > 0 && !was[c];
            was[c] = count > 0;
        }
    }
    EXPECT_EQ(hits[0], 3);
    EXPECT_EQ(hits[1], 3);
    EXPECT_EQ(worstCount, 1);
}

TEST_F(DemoWeaponsLevel, TheWallHurtsInsideAnArcAndNotInABarriersGap)
{
    auto* wall = Get<CBlastWallEffect>(level, "Wall");
    ASSERT_NE(wall, nullptr);
    ASSERT_EQ(wall->m_arcCount, 2);
    // Post1 stands at angle 0 from the centre (towards -z), Post2 at 3 pi / 2 (+x),
    // each 150 away with a radius of 80: clearance 70, half-angle atan2(80, 70) = 0.852.
    EXPECT_NEAR(wall->m_arcs[0].m_clearance, 70.0f, 1e-3f);
    EXPECT_NEAR(wall->m_arcs[0].m_halfAngle, 0.8519663f, 1e-5f);
    // 250 from the centre: at angle pi (+z) inside the long arc; at 0.3 behind Post1, in its gap.
    CWeaponsVictim* inArc = Victim(200.0f, -200.0f, 550.0f);
    CWeaponsVictim* inGap = Victim(200.0f - 250.0f * std::sin(0.3f), -200.0f, 300.0f - 250.0f * std::cos(0.3f));
    // The ring starts at 10 and spreads at 120 a second: at 250 after 2 s,
    // long after the arcs drew back from Post1 (from 0.5 s, over 0.67 s).
    Run(120);
    EXPECT_NEAR(wall->m_radius, 250.0f, 3.0f);
    EXPECT_NEAR(wall->m_arcs[0].m_startAngle, wall->m_arcs[0].m_halfAngle, 1e-4f);
    wall->CheckDamage(inArc);
    wall->CheckDamage(inGap);
    ASSERT_EQ(inArc->taken.size(), 1u);
    EXPECT_TRUE(inGap->taken.empty());
    const SDamage& damage = inArc->taken[0];
    EXPECT_EQ(damage.m_cause, DAMAGEDBY_SCRIPT);
    EXPECT_EQ(damage.m_amount, 1);
    EXPECT_EQ(damage.m_position[0], 200.0f);
    EXPECT_EQ(damage.m_direction[1], 1.0f);
    // 30 either side of the ring (three layers of 10): nothing once it has passed.
    Run(30);
    wall->CheckDamage(inArc);
    EXPECT_EQ(inArc->taken.size(), 1u);
}

// Two frames of the level, within 2 of the stored pictures. The camera
// stands at (0, 0, -600) looking down +z, 365.6 pixels a unit at depth 1
// across and 426.5 down, with the centre of the view at (256, 224).
// - weapons_boo_wall.png, at 0.5 s: the glow Pulse at (-250, 0, 0) is centred
//   at x = 256 - 365.6 x 250 / 600 = 103.7; its square's half-diagonal is its
//   size 90, 54.8 pixels, so 60 pixels out from it the view is black. The
//   boo's discs travel from (-250, -150, 300) towards (-50, -150, 300):
//   depth 900, y = 224 + 426.5 x 150 / 900 = 295, x from 154 to 236.
// - weapons_wall_gap.png, at 1.5 s: the wall's ring (radius 190 about
//   (200, -200, 300)) has drawn back from Post1 (towards the camera) and,
//   the short arc gone, from Post2. Its foot nearest the camera, (200, -200,
//   110), depth 710, at x = 256 + 365.6 x 200 / 710 = 359, y = 224 + 426.5 x
//   200 / 710 = 344, is in the gap: black. Its left side, (10, -200, 300)
//   at x 260, y 319, stands: lit above its foot. The crates (-170, -150, 300)
//   and (-110, -140, 320) show at (187, 295) and (212, 289).
TEST_F(DemoWeaponsLevel, TheBooTheWallAndTheGlowsDrawAsStored)
{
    auto brightness = [](int x, int y) {
        uint8_t rgba[4];
        plGXReadEFB(x, y, 1, 1, rgba);
        return rgba[0] + rgba[1] + rgba[2];
    };
    Run(29);
    DrawThrough(camera);
    bCheckPicture("effects/weapons_boo_wall.png", 2);
    EXPECT_GT(brightness(104, 224), 60) << "the glow's heart";
    EXPECT_EQ(brightness(104 - 60, 224), 0);
    EXPECT_EQ(brightness(104 + 60, 224), 0);
    EXPECT_GT(brightness(210, 295), 60) << "the boo's discs";
    EXPECT_EQ(brightness(140, 295), 0) << "behind the boo's apex";

    Run(60);
    DrawThrough(camera);
    bCheckPicture("effects/weapons_wall_gap.png", 2);
    EXPECT_EQ(brightness(359, 344), 0) << "the gap behind Post1";
    EXPECT_GT(brightness(262, 300), 60) << "the wall's left side";
    EXPECT_GT(brightness(187, 295), 30) << "CrateNear";
    EXPECT_GT(brightness(212, 289), 30) << "CrateFar";
}

TEST_F(DemoWeaponsLevel, TheSimpleLaserDrawsOnceGivenALength)
{
    auto* beam = Get<CSimpleLaserBeamEffect>(level, "Beam");
    ASSERT_NE(beam, nullptr);
    // The beam starts at (-300, -150, 0), depth 600: x = 256 - 365.6 x 300 / 600 = 73.2,
    // y = 224 + 426.5 x 150 / 600 = 330.6 (lines are taller than columns are wide);
    // its end flares there.
    auto lit = [] {
        int most = 0;
        for (int y = 320; y <= 340; y++)
            for (int x = 60; x <= 80; x++) {
                uint8_t rgba[4];
                plGXReadEFB(x, y, 1, 1, rgba);
                most = std::max(most, rgba[0] + rgba[1] + rgba[2]);
            }
        return most;
    };
    Run(10);
    DrawThrough(camera);
    EXPECT_EQ(lit(), 0) << "no length, no beam";
    beam->m_beamLength = 3.0f;
    Run(1);
    DrawThrough(camera);
    EXPECT_GT(lit(), 0);
}

}   // namespace
