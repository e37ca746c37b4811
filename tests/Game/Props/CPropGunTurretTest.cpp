// Gun turrets made in code with a stand-in gun node and a beam manager: a
// turret without its gun does nothing, the warning and firing in and out of
// the cone, the turn held within a narrow arc, the score of a destroyed
// turret, and the turret manager's passes and search.
#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "Game/Props/PlatformTestEnv.h"
#include "Props/CPropGunTurret.h"
#include "bActor/bActorTypes.h"
#include "bMaths/bMathsQuat.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"

namespace {

struct GunTurrets : PlatformTest {
    void SetUp() override
    {
        PlatformTest::SetUp();
        CurrentCharacterOfClass(FENTITYCLASSID_GULPO);
        const float origin[3] = {0.0f, 0.0f, 0.0f};
        auto* transform = new ("File", 0, BALLOC_GAME) CFTransform(origin, FTRANSFORM_ORIENTED);
        hero->SetTransform(transform);
        transform->Release();
        CFSystem::deltaTSeconds = 0.1f;
        gunNode.node = &gunRecord;
    }
    void TearDown() override
    {
        for (CPropGunTurret* t : turrets) {
            t->SetTransform(nullptr);
            delete t;
        }
        delete beams;
        PlatformTest::TearDown();
    }
    // A turret at (0, 0, z) looking along +z, with a gun (unless asked) and a manager firing beams (or
    // shots), both passes run unless asked.
    CPropGunTurret* Turret(float z, bool gun = true, float arc = 180.0f, bool fixUp = true,
                           EProjectileKind kind = PROJECTILE_BEAM)
    {
        auto* ec = NewClass<CECGunTurret>();
        ec->fTurnArc = arc;
        if (!beams) {
            auto* mc = NewClass<CECProjectileManager>();
            mc->fKind = kind;
            mc->fLife = PROJECTILE_UNLIMITED;
            mc->fPoolSize = 4;
            beams = new ("File", 0, BALLOC_GAME) CProjectileManager;
            beams->fEntityClass = mc;
            beams->BuildProjectileList(level);
        }
        auto* t = MakeProp<CPropGunTurret>(ec, false);
        const float at[3] = {0.0f, 0.0f, z};
        auto* transform = new ("File", 0, BALLOC_GAME) CFTransform(at, FTRANSFORM_ORIENTED);
        t->SetTransform(transform);
        transform->Release();
        if (gun)
            t->m_pGunNode = &gunNode;
        if (fixUp) {
            t->PostLoadFixup(level, 0);
            t->PostLoadFixup(level, fLastFixupPassNumber);
        }
        ec->fProjectileManager.node = beams;   // as the class's own fix-up finds it by name
        turrets.push_back(t);
        return t;
    }
    void HeroAt(float x, float z) { hero->fTransform->SetPosition(x, 0.0f, z); }
    static void Frames(CPropGunTurret* t, int count)
    {
        for (int i = 0; i < count; i++)
            t->Update();
    }
    static float GunYawDegrees(const CPropGunTurret* t) { return t->m_yaw * 180.0f / 3.14159265f; }

    CProjectileManager* beams = nullptr;
    _TBActorNode gunRecord = {};   // of no kind: not a bone
    _TBActorNodeInstance gunNode = {};
    std::vector<CPropGunTurret*> turrets;
};

TEST_F(GunTurrets, WithoutAGunNodeATurretDoesNothing)
{
    CPropGunTurret* t = Turret(-500.0f, false);
    t->m_hitPoints = 0;
    t->m_deathState = DESTRUCTABLE_HIT;
    Frames(t, 40);
    EXPECT_EQ(t->m_firingState, TURRET_TRACKING);
    EXPECT_EQ(t->m_deathState, DESTRUCTABLE_HIT) << "not even its death steps";
    EXPECT_FLOAT_EQ(t->m_yaw, 0.0f);
}

TEST_F(GunTurrets, ItWarnsForTwoSecondsThenFiresUntilTheHeroLeavesTheCone)
{
    CPropGunTurret* t = Turret(-500.0f);   // the hero 500 ahead of it, in range and cone
    Frames(t, 1);
    EXPECT_EQ(t->m_firingState, TURRET_WARNING);
    EXPECT_NEAR(t->m_warmUpTimer, 1.9f, 1e-5f);
    Frames(t, 18);   // 1.8 more seconds: not yet over
    EXPECT_EQ(t->m_firingState, TURRET_WARNING);
    EXPECT_EQ(t->m_pProjectile, nullptr);
    Frames(t, 2);   // over at 2 seconds (give or take the sum's rounding)
    EXPECT_EQ(t->m_firingState, TURRET_FIRING);
    ASSERT_NE(t->m_pProjectile, nullptr);
    CProjectile* beam = t->m_pProjectile;
    EXPECT_EQ(beam->m_pBeamInfo, &t->m_beamInfo);

    HeroAt(0.0f, 800.0f);   // 1300 away: out of range
    Frames(t, 1);
    EXPECT_EQ(t->m_firingState, TURRET_TRACKING);
    EXPECT_EQ(t->m_pProjectile, nullptr);
    EXPECT_EQ(beam->m_active, 0);
    HeroAt(0.0f, 0.0f);
    Frames(t, 1);
    EXPECT_EQ(t->m_firingState, TURRET_WARNING) << "warning again";
}

TEST_F(GunTurrets, WithANarrowArcTheGunStopsAtItsLimit)
{
    CPropGunTurret* t = Turret(-500.0f, true, 45.0f);
    HeroAt(-2000.0f, -500.0f);   // far to one side, out of range: tracking only
    Frames(t, 100);
    EXPECT_NEAR(std::fabs(GunYawDegrees(t)), 45.0f, 1e-3f);
    EXPECT_EQ(t->m_firingState, TURRET_TRACKING);
    Frames(t, 50);
    EXPECT_NEAR(std::fabs(GunYawDegrees(t)), 45.0f, 1e-3f);
}

// Out of range (tracking only), at the class's turn speed, acceleration and
// retarget interval: the gun turns onto the hero and stays on him, never
// swinging further off him than he stood at first.
TEST_F(GunTurrets, TheGunSettlesOnTheHeroWithoutSwingingPastHim)
{
    CFSystem::deltaTSeconds = 1.0f / 60.0f;
    for (const float bearing : {30.0f, -120.0f, 170.0f}) {
        SCOPED_TRACE(bearing);
        CPropGunTurret* t = Turret(-500.0f);
        const float radians = bearing * 3.14159265f / 180.0f;
        HeroAt(2000.0f * std::sin(radians), -500.0f + 2000.0f * std::cos(radians));
        auto offHero = [&] {
            TBVector forward;
            bmQuatToForwardVector(forward, t->m_gunOrientation);
            const float cosine = (forward[0] * std::sin(radians) + forward[2] * std::cos(radians)) /
                                 std::hypot(forward[0], forward[2]);
            return std::acos(std::clamp(cosine, -1.0f, 1.0f)) * 180.0f / 3.14159265f;
        };
        for (int frame = 1; frame <= 600; frame++) {
            Frames(t, 1);
            ASSERT_LE(offHero(), std::fabs(bearing) + 0.5f) << frame;
            if (frame > 360) {
                ASSERT_LT(offHero(), 0.5f) << frame;
            }
        }
        EXPECT_EQ(t->m_firingState, TURRET_TRACKING);
        t->m_pGunNode = nullptr;   // out of the way of the next one
    }
}

TEST_F(GunTurrets, ADestroyedTurretScores500AndKillsItsBeam)
{
    CPropGunTurret* t = Turret(-500.0f);
    Frames(t, 21);
    CProjectile* beam = t->m_pProjectile;
    ASSERT_NE(beam, nullptr);
    const int score = game->m_player.Score();
    t->DestroyObject();
    EXPECT_EQ(game->m_player.Score(), score + 500);
    EXPECT_EQ(beam->m_active, 0);
    // Still asked to fire, it launches nothing (no flash, no hum for a
    // frame); its death steps take the node out of play.
    for (int i = 0; i < beams->PoolSize(); i++)
        beams->m_pProjectiles[i]->m_pSource = nullptr;
    Frames(t, 1);
    for (int i = 0; i < beams->PoolSize(); i++)
        EXPECT_EQ(beams->m_pProjectiles[i]->m_pSource, nullptr) << "no beam launched by a destroyed turret";
    EXPECT_FALSE(t->fFlags & FWORLDNODE_ENABLED);
    EXPECT_EQ(t->m_pProjectile, nullptr);
    for (int i = 0; i < beams->PoolSize(); i++)
        EXPECT_EQ(beams->m_pProjectiles[i]->m_active, 0) << "no beam outlives its turret";
}

TEST_F(GunTurrets, TheManagerStoresTurretsOfBothPassesAndFindsTheNearestInFront)
{
    CTurretManager* m = level->m_pTurretManager;
    CPropGunTurret* ahead = Turret(-600.0f, true, 180.0f, false);
    CPropGunTurret* behind = Turret(300.0f, true, 180.0f, false);
    for (int pass : {0, fLastFixupPassNumber})
        for (CPropGunTurret* t : {ahead, behind})
            t->PostLoadFixup(level, pass);
    EXPECT_EQ(m->m_count, 2);
    Turret(-100.0f);   // its first pass comes once the array is made: not counted, not stored
    EXPECT_EQ(m->m_count, 2);
    EXPECT_EQ(m->m_capacity, 2);

    float at[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float facing[4] = {0.0f, 0.0f, -1.0f, 1.0f};
    float range = 1000000.0f;
    EXPECT_EQ(m->FindClosestActiveTurret(at, range, nullptr, 0.5f), behind);
    EXPECT_FLOAT_EQ(range, 300.0f * 300.0f);
    range = 1000000.0f;
    EXPECT_EQ(m->FindClosestActiveTurret(at, range, facing, 0.5f), ahead) << "the closer one is behind";
    float atBehind[4] = {0.0f, 0.0f, 300.0f, 1.0f};
    range = 1000000.0f;
    EXPECT_EQ(m->FindClosestActiveTurret(atBehind, range, facing, 0.5f), behind) << "no facing test at its own place";
    ahead->m_deathState = DESTRUCTABLE_DEAD;
    range = 1000000.0f;
    EXPECT_EQ(m->FindClosestActiveTurret(at, range, facing, 0.5f), nullptr);
}

TEST_F(GunTurrets, AShotManagersTurretFiresOncePerVisit)
{
    CPropGunTurret* t = Turret(-500.0f, true, 180.0f, true, PROJECTILE_SHOT);
    Frames(t, 21);
    CProjectile* shot = t->m_pProjectile;
    ASSERT_NE(shot, nullptr);
    EXPECT_FLOAT_EQ(t->m_beamInfo.position[1], 200.0f) << "a shot manager's origin: 200 above the turret";
    shot->Kill();   // it hit something; the turret still holds it
    HeroAt(0.0f, 800.0f);   // out of the cone, in the sector: the warning starts again, nothing is fired
    Frames(t, 1);
    HeroAt(0.0f, 0.0f);
    Frames(t, 30);
    EXPECT_EQ(t->m_pProjectile, shot);
    EXPECT_EQ(shot->m_active, 0);

    hero->fSector = reinterpret_cast<CFWorldSector*>(level);   // elsewhere: the held shot is forgotten
    Frames(t, 1);
    EXPECT_EQ(t->m_pProjectile, nullptr);
    hero->fSector = nullptr;
    Frames(t, 25);
    EXPECT_NE(t->m_pProjectile, nullptr) << "a new visit, a new shot";
}

TEST_F(GunTurrets, ACheckpointLoadStopsTheTurret)
{
    CPropGunTurret* t = Turret(-500.0f);
    char buffer[256];
    char* cursor = buffer;
    t->SaveNode(&cursor);
    Frames(t, 21);
    CProjectile* beam = t->m_pProjectile;
    ASSERT_NE(beam, nullptr);
    cursor = buffer;
    t->LoadNode(&cursor);
    EXPECT_EQ(t->m_firingState, TURRET_TRACKING);
    EXPECT_EQ(t->m_fireRequest, 0);
    EXPECT_EQ(t->m_pProjectile, nullptr);
    EXPECT_EQ(beam->m_active, 0);
}

}   // namespace
