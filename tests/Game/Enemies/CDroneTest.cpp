// The gunner and bomber drones: what hurts them, when they chase and attack,
// the gunner's bursts and the side it reels to, the bomber's six shots and
// its mortar lobbed upwards. Their outline has no safe point, so every
// point counts as inside it.
#include <gtest/gtest.h>

#include <cmath>

#include "Enemies/CDrone.h"
#include "Enemies/CObstacleAvoider.h"
#include "Framework/Player/SDamage.h"
#include "Game/Enemies/EnemyTestEnv.h"
#include "Props/CAvoidanceSpline.h"
#include "bKernel/bString.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsScalar.h"
#include "feCore/CFSystem.h"
#include "frRuntime/CFWorldNodeRoom.h"

namespace {

// Drives a gunner and a bomber through their states by hand: a test places the hero, turns the
// drone, requests a state and calls its Update, then reads the state's fields. SetUp gives both
// drones ten health and an avoider without an outline, so a test that needs one lends it through
// Outline. Draws from the shared random seed decide some results, which are checked over many
// rounds or by replaying the seed. Splines and weapons belong to the fixture or the test, which
// deletes them itself.
class Drones : public EnemyTest {
protected:
    void SetUp() override
    {
        EnemyTest::SetUp();
        WithPackageHandlers();   // each drone registers its animation set
        gunner = EnemyOf<CGunnerDrone, CECMasterGunnerDrone>();
        bomber = EnemyOf<CBomberDrone, CECMasterBomberDrone>();
        // The fifth point repeats the first and closes a square of 10,000 a side, wide enough to
        // hold the firing positions 1,500 and 1,800 from a player at the origin.
        outline = LinearSplineThrough<CAvoidanceSpline>(
            {{-5000, 0, -5000}, {5000, 0, -5000}, {5000, 0, 5000}, {-5000, 0, 5000}, {-5000, 0, -5000}});
        outline->PostLoadFixup(nullptr, 0);
        // The casts give the list one element type; the two pointers have different types, and the
        // loop would not compile without them.
        for (CDrone* drone : {static_cast<CDrone*>(gunner), static_cast<CDrone*>(bomber)}) {
            drone->m_pObstacleAvoider = new ("File", 0, BALLOC_GAME) CObstacleAvoider(nullptr, 0.5f, drone);
            drone->m_health = drone->m_maxHealth = 10;
        }
    }
    void TearDown() override
    {
        delete outline;
        EnemyTest::TearDown();
    }
    static void Outline(CDrone* drone, CAvoidanceSpline* spline) { drone->m_pObstacleAvoider->AvoidSpline(spline); }
    // The drone turned about y from the identity, which faces -z.
    static void Turn(CDrone* drone, float angle)
    {
        // Both transforms get the same rotation, so code that reads either one sees the turn. The
        // angle is in radians and the quaternion takes half of it: 1.30 gives y = sin 0.65 = 0.605
        // and w = cos 0.65 = 0.796.
        for (CFTransform* t : {drone->fTransform, drone->fNextTransform}) {
            t->fOrientation[0] = 0.0f, t->fOrientation[1] = std::sin(angle * 0.5f);
            t->fOrientation[2] = 0.0f, t->fOrientation[3] = std::cos(angle * 0.5f);
        }
    }

    CGunnerDrone* gunner = nullptr;
    CBomberDrone* bomber = nullptr;
    CAvoidanceSpline* outline = nullptr;
};

TEST_F(Drones, ProjectilesAndExplosionsNeverHurtThem)
{
    for (CDrone* drone : {static_cast<CDrone*>(gunner), static_cast<CDrone*>(bomber)})
        for (EDamagedBy cause : {DAMAGEDBY_PROJECTILE, DAMAGEDBY_EXPLOSION}) {
            SDamage damage{cause, 3, {0, 0, 0, 1}, {0, 1, 0, 1}, nullptr};
            // Health is not reset between the causes, so a hit that got through would also fail
            // the next check on the same drone.
            EXPECT_EQ(drone->Damage(&damage), 0) << "cause " << cause;
            EXPECT_EQ(drone->m_health, 10);
        }
}

TEST_F(Drones, TheyChaseInsideTheOutlineAndAttackWithin1200OrOnArrival)
{
    // The two hero positions, 1,199 and 1,201, lie one unit either side of the attack limit.
    Place(hero, 1199.0f, 0.0f, 0.0f);
    EXPECT_EQ(gunner->EnterChaseCondition(), 0) << "no outline, no chase";
    EXPECT_EQ(gunner->ExitChaseCondition(), 0) << "without an outline: in sight";
    Outline(gunner, outline);
    EXPECT_EQ(gunner->EnterChaseCondition(), 1);
    EXPECT_EQ(gunner->AttackCondition(), 1);
    Place(hero, 1201.0f, 0.0f, 0.0f);
    EXPECT_EQ(gunner->AttackCondition(), 0);
    // Set by hand while the hero still stands at 1,201, so the attack that follows comes from the
    // arrival and not from the distance.
    static_cast<CAIDroneChaseState*>(gunner->m_pChaseState)->m_arrived = 1;
    EXPECT_EQ(gunner->AttackCondition(), 1) << "at its firing position";
    characters->m_pCurrentCharacter = nullptr;
    EXPECT_EQ(gunner->AttackCondition() + bomber->EnterChaseCondition() + bomber->ExitChaseCondition(), 0)
        << "no player, even at its firing position";
}

TEST_F(Drones, AFiringPositionLiesRoundThePlayerClearOfTheDrone)
{
    // For each drone, the distance its firing position keeps from the player and the least
    // distance it keeps from the drone itself.
    const struct {
        CDrone* drone;
        float distance, clearance;
    } cases[] = {{gunner, 1800.0f, 600.0f}, {bomber, 1500.0f, 800.0f}};
    Place(hero, 0.0f, 0.0f, 0.0f);
    for (const auto& c : cases) {
        Outline(c.drone, outline);
        // With the drone 1,000 from the player, the gunner's circle of 1,800 comes no nearer to it
        // than 800, so its clearance of 600 holds at any angle. The bomber's circle of 1,500 comes
        // within 500: points less than about 29.5 degrees from the drone's bearing break its
        // clearance of 800 and must be turned down.
        Place(c.drone, 0.0f, 0.0f, 1000.0f);
        auto* chase = static_cast<CAIDroneChaseState*>(c.drone->m_pChaseState);
        // The position is drawn at random, so one round could miss the angles that are too close.
        for (int round = 0; round < 20; round++) {
            chase->ChooseNewTargetPoint(c.drone);
            EXPECT_NEAR(std::hypot(chase->m_target[0], chase->m_target[2]), c.distance, 0.5f);
            EXPECT_GT(std::hypot(chase->m_target[0], chase->m_target[2] - 1000.0f), c.clearance);
        }
    }
}

TEST_F(Drones, WhenNoPositionIsClearTheLastOfThe37TriesIsKept)
{
    // An outline of 1,000 round the player: every point 1,800 away lies outside it.
    CAvoidanceSpline* small = LinearSplineThrough<CAvoidanceSpline>(
        {{-1000, 0, -1000}, {1000, 0, -1000}, {1000, 0, 1000}, {-1000, 0, 1000}, {-1000, 0, -1000}});
    small->PostLoadFixup(nullptr, 0);
    Outline(gunner, small);
    Place(hero, 0.0f, 0.0f, 0.0f);
    Place(gunner, 0.0f, 0.0f, 500.0f);
    // Saved before the call, so that the test can replay the same two draws afterwards.
    const uint32_t seed = bHoldRand;
    auto* chase = static_cast<CAIDroneChaseState*>(gunner->m_pChaseState);
    chase->ChooseNewTargetPoint(gunner);
    // The first try is a from the two draws; the tries after it turn 10, 20, ... 360 degrees more, 6,660 in
    // all: the 37th lies opposite the first, 1,800 from the player on the far side from a.
    bHoldRand = seed;
    // The first draw spans a quarter turn and the second, when below a half, mirrors it to the
    // other side. A first draw of 16,384 gives about 45 degrees, or 315 when mirrored.
    float a = float(bmRand()) / 32767.0f * 1.5707964f;
    if (float(bmRand()) / 32767.0f < 0.5f)
        a = 6.2831853f - a;
    // The drone lies along +z from the player; d turned by a about y, then by half a turn more.
    const float firstX = 1800.0f * std::sin(a), firstZ = 1800.0f * std::cos(a);
    // 6,660 degrees are 18 full turns and 180 degrees, hence both signs flipped. The tolerance of
    // 2 leaves room for float rounding.
    EXPECT_NEAR(chase->m_target[0], -firstX, 2.0f);
    EXPECT_NEAR(chase->m_target[2], -firstZ, 2.0f);
    // The avoider must let go of the small outline before it is deleted, or it would keep a
    // pointer to freed memory.
    Outline(gunner, nullptr);
    delete small;
}

TEST_F(Drones, TheGunnerFiresABurstOnlyWhenFacingWithin72Degrees)
{
    Outline(gunner, outline);
    Place(hero, 0.0f, 0.0f, -1000.0f);   // straight ahead of the identity's facing
    auto* attack = static_cast<CAIGunnerDroneAttackState*>(gunner->m_pAttackState);
    gunner->RequestState(attack);
    // Entering the attack state has already set the number of bursts, which varies between 5 and
    // 7, so the test checks the range and later reads the actual value.
    EXPECT_GE(attack->m_burstsLeft, 5);
    EXPECT_LE(attack->m_burstsLeft, 7);
    // 72 degrees are 1.257 radians, so 1.30 and 1.24 fall just outside and just inside the limit.
    Turn(gunner, 1.30f);   // 74.5 degrees off
    attack->Update(gunner);
    EXPECT_EQ(attack->m_stage, 1) << "still aiming";
    Turn(gunner, 1.24f);   // 71 degrees off
    attack->Update(gunner);
    EXPECT_EQ(attack->m_stage, 0);
    EXPECT_EQ(attack->m_anim, bkStringCRC("fireloop", 0));
    // No animation plays here: each burst ends at once, and the drone aims again.
    const int bursts = attack->m_burstsLeft;
    for (int burst = 1; burst < bursts; burst++) {
        attack->Update(gunner);
        EXPECT_EQ(attack->m_stage, 1);
        attack->Update(gunner);
        EXPECT_EQ(attack->m_stage, 0);
    }
    EXPECT_EQ(attack->m_done, 0);
    attack->Update(gunner);
    EXPECT_EQ(attack->m_done, 1);
    EXPECT_EQ(gunner->m_firingLight, 0.0f) << "without a weapon nothing fired";
}

TEST_F(Drones, TheGunnerReelsAwayFromTheSideItWasHitOn)
{
    // Facing -z, the side vector f x up is +x.
    auto* hurt = static_cast<CAIGenericHurtState*>(gunner->m_pHurtState);
    const struct {
        float x;
        const char* anim;
    } cases[] = {{100.0f, "gethitleft"}, {-100.0f, "gethitright"}};
    for (const auto& c : cases) {
        // The hit at +100 lies along the side vector and the one at -100 against it, so the two
        // must choose different animations.
        gunner->m_lastHit[0] = c.x, gunner->m_lastHit[2] = 0.0f;
        gunner->m_lastHurtReason = EAIBaseHurtReason(2);
        gunner->RequestState(gunner->m_pHurtState);
        EXPECT_EQ(hurt->m_hitAnim, bkStringCRC(c.anim, 0)) << c.x;
        // Back to patrol, so that the next case enters the hurt state anew instead of from itself.
        gunner->RequestState(gunner->m_pPatrolState);
    }
}

TEST_F(Drones, TheBomberAimsWithin18DegreesThenFiresSixShots)
{
    Place(hero, 0.0f, 0.0f, -1000.0f);
    auto* attack = static_cast<CAIBomberDroneAttackState*>(bomber->m_pAttackState);
    bomber->RequestState(attack);
    // 18 degrees are 0.314 radians, between the 0.33 that must keep aiming and the 0.30 that must
    // start firing.
    Turn(bomber, 0.33f);   // 18.9 degrees off
    attack->Update(bomber);
    EXPECT_EQ(attack->m_firing, 0);
    Turn(bomber, 0.30f);   // 17.2 degrees off
    attack->Update(bomber);
    EXPECT_EQ(attack->m_firing, 1);
    for (int shot = 1; shot <= 6; shot++) {
        // Checked before each Update and once more after the loop, which ties the end of the
        // attack to the sixth shot exactly.
        EXPECT_EQ(attack->m_done, 0) << "before shot " << shot << " ends";
        attack->Update(bomber);
        EXPECT_EQ(attack->m_shots, shot);
    }
    EXPECT_EQ(attack->m_done, 1);
}

TEST_F(Drones, WithoutAPlayerEitherAttackKeepsItsFacingAndEnds)
{
    Place(hero, 0.0f, 0.0f, -1000.0f);
    gunner->RequestState(gunner->m_pAttackState);
    bomber->RequestState(bomber->m_pAttackState);
    // Removed after both states were entered with a player present, so it is Update that has to
    // cope with the loss.
    characters->m_pCurrentCharacter = nullptr;
    for (CDrone* drone : {static_cast<CDrone*>(gunner), static_cast<CDrone*>(bomber)}) {
        Turn(drone, 1.0f);
        // Read after the turn, so a difference later can come from Update alone. Index 1 is the y
        // part of the quaternion, the one a turn about y changes.
        const float before = drone->m_targetOrientation[1];
        drone->m_pAttackState->Update(drone);
        EXPECT_EQ(static_cast<CAIDroneAttackState*>(drone->m_pAttackState)->m_done, 1);
        EXPECT_EQ(drone->m_targetOrientation[1], before);
        EXPECT_EQ(drone->m_firingLight, 0.0f);
    }
}

TEST_F(Drones, TheBombersMortarGoesUpAtHalfTheVertical)
{
    auto* weapon = new ("File", 0, BALLOC_GAME) CProjectileManager;
    auto* weaponClass = NewClass<CECProjectileManager>();
    weapon->fEntityClass = weaponClass;
    bomber->m_weapon = weapon;
    const float forward[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    for (int kind : {PROJECTILE_SHOT, PROJECTILE_LOBBED}) {
        weaponClass->fKind = kind;
        float orientation[4], direction[4];
        bool withBeam = false;
        bomber->ShotOrientation(forward, orientation, &withBeam);
        // The orientation is turned back into a direction, which can be compared with numbers
        // worked out by hand.
        bmQuatToDirection(direction, orientation, nullptr);
        const bool mortar = kind == PROJECTILE_LOBBED;
        // (0, 0.5, 1) normalised: 0.5 / 1.118 = 0.4472 up, 0.8944 along.
        EXPECT_NEAR(std::fabs(direction[1]), mortar ? 0.4472f : 0.0f, 1e-3f) << kind;
        EXPECT_NEAR(std::fabs(direction[2]), mortar ? 0.8944f : 1.0f, 1e-3f) << kind;
        EXPECT_EQ(withBeam, !mortar);
    }
    // The weapon is the test's own: the bomber gives it up before it is deleted, so nothing is
    // left pointing at it.
    bomber->m_weapon = nullptr;
    delete weapon;
}

}   // namespace
