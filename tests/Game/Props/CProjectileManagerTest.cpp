// Projectile managers made in code over a simulation of box props: the
// pool, what a shot's hit deals by damage kind and whom it passes, the
// lobbed shot's speed (including an aim below the horizontal), the falling
// speed's limit, beam lengths frame by frame, an unlimited beam cut by an
// obstacle, a blast's radius, an endless life and the boss shield.
#include <cmath>

#include <gtest/gtest.h>

#include "Game/Props/PlatformTestEnv.h"
#include "Effects/CBossShieldEffect.h"
#include "Props/CProjectileManager.h"
#include "bCollision/bSimulation/bSimulation.h"
#include "bMaths/bMathsQuat.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldNodeSimulation.h"

namespace {

struct Projectiles : PlatformTest {
    void SetUp() override
    {
        PlatformTest::SetUp();
        world = new ("File", 0, BALLOC_GAME) CFWorldNodeSimulation;
        ASSERT_NE(bcSimulationCreate(&world->fSimulation, 100, 0, nullptr, 0, 8, 20, nullptr, -1, 64), nullptr);
    }
    void TearDown() override
    {
        for (CProjectileManager* m : managers)
            delete m;
        for (CFWorldNodeSimulationObject* prop : platforms)
            if (prop->fBody && static_cast<_TBBody*>(prop->fBody)->simulation)
                bcSimulationRemoveBody(&world->fSimulation, static_cast<_TBBody*>(prop->fBody));
        bcSimulationDelete(&world->fSimulation);
        delete world;
        PlatformTest::TearDown();
    }
    // A manager of the kind and pool, its class made ready by `set`.
    template <class Set = void (*)(CECProjectileManager*)>
    CProjectileManager* Manager(EProjectileKind kind, int pool = 1, Set set = [](CECProjectileManager*) {})
    {
        auto* ec = NewClass<CECProjectileManager>();
        ec->fKind = kind;
        ec->fPoolSize = uint8_t(pool);
        set(ec);
        auto* m = new ("File", 0, BALLOC_GAME) CProjectileManager;
        m->fEntityClass = ec;
        m->BuildProjectileList(level);
        managers.push_back(m);
        return m;
    }
    // A still box prop (half-size 50) of a Prop Body Base class, or of the given class (which it owns), centred at the point, in the simulation.
    CHurtProp* Target(float x, float y, float z, CFEntityClass* entityClass = nullptr)
    {
        auto* prop = MakeProp<CHurtProp>(entityClass ? entityClass : NewClass<CECPropBodyBase>(), true);
        auto* body = static_cast<_TBBody*>(prop->fBody);
        const float at[4] = {x, y, z, 1.0f};
        bBodySetPosition(body, at, BBODYPOSREF_ROTATION, 1);
        bcBodySetFlags(body, BBODYFLAG_MOVING, 0);   // placed in the space at once, as no step runs here
        bcSimulationAddBody(&world->fSimulation, body, nullptr, nullptr);
        prop->fMainBody = reinterpret_cast<_TBBody**>(&prop->fBody);
        platforms.push_back(prop);
        nodes.push_back(prop);
        return prop;
    }
    // Fires from the origin pitched about x (radians; 0 looks along +z, a positive pitch upwards).
    CProjectile* Fire(CProjectileManager* m, float pitch = 0.0f, CFWorldNode* source = nullptr,
                      SBeamLaserInfo* beam = nullptr)
    {
        float at[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        TBQuaternion q;
        bmQuatXRotation(q, pitch);
        if (beam)
            bmQuatCopy(beam->orientation, q);
        return m->FireProjectile(at, q, &world->fSimulation, source, beam);
    }
    static void Frames(CProjectileManager* m, int count, float dt)
    {
        CFSystem::deltaTSeconds = dt;
        CFSystem::deltaT60ths = dt * 60.0f;
        for (int i = 0; i < count; i++)
            m->Update();
    }

    CFWorldNodeSimulation* world = nullptr;
    std::vector<CProjectileManager*> managers;
};

TEST_F(Projectiles, AFullOrEmptyPoolFiresNothing)
{
    CProjectileManager* two = Manager(PROJECTILE_SHOT, 2);
    CProjectile* first = Fire(two);
    CProjectile* second = Fire(two);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(Fire(two), nullptr);
    first->Kill();
    EXPECT_EQ(Fire(two), first) << "the first free slot is used again";

    EXPECT_EQ(Fire(Manager(PROJECTILE_SHOT, 0)), nullptr);
}

TEST_F(Projectiles, EachHitDamageKindDealsItsCause)
{
    struct Case {
        int32_t kind;
        int cause;   // -1: no damage
    } const cases[] = {{0, -1}, {1, DAMAGEDBY_PROJECTILE}, {2, DAMAGEDBY_PROJECTILE}, {3, DAMAGEDBY_WATER},
                       {4, DAMAGEDBY_BOSSMEDIUM}, {5, DAMAGEDBY_INSTANTDEATH}, {6, DAMAGEDBY_PROJECTILE}};
    float x = 0.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        x += 1000.0f;   // each target out of the others' way
        CHurtProp* target = Target(x, 0.0f, 300.0f);
        CProjectileManager* m = Manager(PROJECTILE_SHOT, 1, [&](CECProjectileManager* ec) { ec->fHitDamageKind = c.kind; });
        float at[4] = {x, 0.0f, 0.0f, 1.0f};
        TBQuaternion q = {0.0f, 0.0f, 0.0f, 1.0f};
        CProjectile* p = m->FireProjectile(at, q, &world->fSimulation, nullptr, nullptr);
        Frames(m, 1, 0.1f);   // 500 per second: the step of 50 stops short of the box's face at 250
        EXPECT_TRUE(target->damages.empty());
        Frames(m, 5, 0.1f);
        if (c.cause < 0) {
            EXPECT_TRUE(target->damages.empty());
            continue;
        }
        ASSERT_EQ(target->damages.size(), 1u);
        const SDamage& d = target->damages[0];
        EXPECT_EQ(d.m_cause, c.cause);
        EXPECT_EQ(d.m_amount, SDamage::GetDamage(EDamagedBy(c.cause)));
        EXPECT_FLOAT_EQ(d.m_direction[2], -1.0f) << "against the flight";
        EXPECT_EQ(p->m_active, 0) << "dies on hit";
    }
}

TEST_F(Projectiles, AShotPassesTurretsAndItsFirerButSparesItsFirersKind)
{
    CHurtProp* turret = Target(0.0f, 0.0f, 200.0f, NewClass<CECGunTurret>());
    CHurtProp* firer = Target(0.0f, 0.0f, 400.0f);   // a Prop Body Base
    CHurtProp* other = Target(0.0f, 0.0f, 600.0f, NewClass<CECCrumblingObject>());
    CProjectileManager* m = Manager(PROJECTILE_SHOT, 2);
    CProjectile* p = Fire(m, 0.0f, firer);
    Frames(m, 20, 0.1f);
    EXPECT_TRUE(turret->damages.empty());
    EXPECT_TRUE(firer->damages.empty());
    EXPECT_EQ(other->damages.size(), 1u);
    EXPECT_EQ(p->m_active, 0);

    // A prop of the firer's class id stops the shot but takes no damage from it.
    CHurtProp* kin = Target(1000.0f, 0.0f, 300.0f);
    float at[4] = {1000.0f, 0.0f, 0.0f, 1.0f};
    TBQuaternion q = {0.0f, 0.0f, 0.0f, 1.0f};
    CProjectile* shot = m->FireProjectile(at, q, &world->fSimulation, firer, nullptr);
    Frames(m, 20, 0.1f);
    EXPECT_TRUE(kin->damages.empty());
    EXPECT_EQ(shot->m_active, 0);
}

TEST_F(Projectiles, ALobbedShotReachesTheCharacterAndAimedDownTakesTheLaunchSpeed)
{
    CurrentCharacterOfClass(FENTITYCLASSID_GULPO);
    const float at[3] = {0.0f, 0.0f, 300.0f};
    auto* transform = new ("File", 0, BALLOC_GAME) CFTransform(at, FTRANSFORM_ORIENTED);
    hero->SetTransform(transform);
    transform->Release();
    CProjectileManager* m = Manager(PROJECTILE_LOBBED, 3);

    // 300 away on level ground: the range is held at 500; at 45 degrees sin 2θ = 1, so √(980 · 500) = 700.
    CProjectile* up = Fire(m, 0.78539816f);
    const float speed = std::sqrt(up->m_velocity[0] * up->m_velocity[0] + up->m_velocity[1] * up->m_velocity[1] +
                                  up->m_velocity[2] * up->m_velocity[2]);
    EXPECT_NEAR(speed, 700.0f, 0.05f);
    EXPECT_GT(up->m_velocity[1], 0.0f);

    // Aimed 30 degrees below the horizontal: no ballistic speed, the class's 500.
    CProjectile* down = Fire(m, -0.5235988f);
    ASSERT_FALSE(std::isnan(down->m_velocity[1]));
    EXPECT_NEAR(down->m_velocity[1], -250.0f, 0.01f);
    EXPECT_NEAR(down->m_velocity[2], 433.0127f, 0.01f);

    // Level: sin 2θ = 0, the launch speed too.
    CProjectile* level0 = Fire(m, 0.0f);
    EXPECT_FLOAT_EQ(level0->m_velocity[2], 500.0f);
}

TEST_F(Projectiles, AFallingShotNeverFallsFasterThan5000AndAnEndlessLifeLasts)
{
    CProjectileManager* m = Manager(PROJECTILE_SHOT, 1, [](CECProjectileManager* ec) {
        ec->fGravity = 1;
        ec->fLife = PROJECTILE_UNLIMITED;
    });
    CProjectile* p = Fire(m);
    Frames(m, 300, 0.1f);   // 980 per second per second for 30 seconds
    EXPECT_EQ(p->m_active, 1);
    EXPECT_FLOAT_EQ(p->m_velocity[1], PROJECTILE_TERMINAL_VELOCITY);
    EXPECT_FLOAT_EQ(p->m_timeLeft, PROJECTILE_UNLIMITED);
}

TEST_F(Projectiles, ALimitedBeamGrowsThenTravelsAndAnUnlimitedOneIsCutAndCapped)
{
    SBeamLaserInfo muzzle = {{0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}};
    CProjectileManager* limited = Manager(PROJECTILE_BEAM);   // 200 long at 500 per second
    CProjectile* beam = Fire(limited, 0.0f, nullptr, &muzzle);
    EXPECT_FLOAT_EQ(beam->m_beamLength, 200.0f);
    // Steps of 50: the ray is the grown part (50, 100, 150), then at full travel the length plus the tail's move.
    const float rays[] = {50.0f, 100.0f, 150.0f, 250.0f, 250.0f};
    const float tail[] = {0.0f, 0.0f, 0.0f, 50.0f, 100.0f};
    for (int f = 0; f < 5; f++) {
        SCOPED_TRACE(f);
        Frames(limited, 1, 0.1f);
        EXPECT_FLOAT_EQ(CProjectile::ms_collRayLength, rays[f]);
        EXPECT_FLOAT_EQ(beam->m_position[2], tail[f]);
    }

    CHurtProp* wall = Target(0.0f, 0.0f, 350.0f);   // face at 300
    CProjectileManager* unlimited = Manager(PROJECTILE_BEAM, 1, [](CECProjectileManager* ec) {
        ec->fMaxLength = PROJECTILE_UNLIMITED;
        ec->fLife = PROJECTILE_UNLIMITED;
        ec->fDiesOnHit = 0;
        ec->fSpeed = 20.0f;   // 2000 per second
    });
    CProjectile* ray = Fire(unlimited, 0.0f, nullptr, &muzzle);
    Frames(unlimited, 1, 0.1f);
    EXPECT_FLOAT_EQ(ray->m_beamLength, 200.0f);
    Frames(unlimited, 1, 0.1f);   // 400 long, cut at the wall's face
    EXPECT_NEAR(ray->m_beamLength, 300.0f, 0.01f);
    EXPECT_EQ(wall->damages.size(), 1u);
    bcSimulationRemoveBody(&world->fSimulation, static_cast<_TBBody*>(wall->fBody));
    Frames(unlimited, 100, 0.1f);
    EXPECT_FLOAT_EQ(ray->m_beamLength, PROJECTILE_MAX_BEAM_LENGTH);
    EXPECT_EQ(ray->m_active, 1);
}

TEST_F(Projectiles, ABlastAtTheEndOfLifeReachesPropsStrictlyWithinItsRadius)
{
    auto* firer = Target(0.0f, 0.0f, -5000.0f, NewClass<CECCrumblingObject>());   // of a kind of its own
    CHurtProp* inside = Target(99.0f, 1000.0f, 0.0f);
    CHurtProp* edge = Target(-100.0f, 1000.0f, 0.0f);
    CProjectileManager* m = Manager(PROJECTILE_SHOT, 1, [](CECProjectileManager* ec) {
        ec->fLife = 0.1f;
        ec->fBlastRadius = 1.0f;
        ec->fSpeed = 0.0f;
    });
    float at[4] = {0.0f, 1000.0f, 0.0f, 1.0f};
    TBQuaternion q = {0.0f, 0.0f, 0.0f, 1.0f};
    CProjectile* p = m->FireProjectile(at, q, &world->fSimulation, firer, nullptr);
    Frames(m, 1, 0.1f);
    EXPECT_EQ(p->m_active, 0);
    ASSERT_EQ(inside->damages.size(), 1u);
    EXPECT_EQ(inside->damages[0].m_cause, DAMAGEDBY_PROJECTILE);
    EXPECT_TRUE(edge->damages.empty());
}

TEST_F(Projectiles, AnEnabledBossShieldKillsShotsButAnInstantKillPassesIt)
{
    auto* shield = new ("File", 0, BALLOC_GAME) CBossShieldEffect;   // an ellipsoid of radius 100 about the origin
    for (int i = 0; i < 4; i++)
        shield->m_inverseMatrix[i][i] = 1.0f;
    shield->m_hitRadiusSquared = 100.0f * 100.0f;
    ASSERT_EQ(g_pBossShieldEffect, shield);
    struct Case {
        int32_t damageKind;
        bool enabled;
        int active;
    } const cases[] = {{1, true, 0}, {1, false, 1}, {5, true, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.damageKind);
        shield->EnableNode(c.enabled);
        CProjectileManager* m = Manager(PROJECTILE_SHOT, 1, [&](CECProjectileManager* ec) { ec->fHitDamageKind = c.damageKind; });
        CProjectile* p = Fire(m);
        Frames(m, 1, 0.1f);   // 50 along: inside
        EXPECT_EQ(p->m_active, c.active);
    }
    delete shield;
}

}   // namespace
