// The biped: its set-up (limb inertia, joint flags, ring of links), joint
// friction, and the get-up check.
#include <cmath>
#include <cstring>

#include "bActor/bActorTypes.h"
#include "bSystemTestEnv.h"

namespace {

class Biped : public SystemTest {
protected:
    // Two spheres joined by a ball joint, as a biped: the first of mass
    // torsoMass and radius 1, the second of handMass and radius 1.
    _TBBiped* Pair(float torsoMass, float handMass, int extraShape = -1)
    {
        SimdFile file;
        file.kind = BSIMDATAKIND_BIPED;
        file.shapes = {simdSphere(torsoMass, 1, 0, 0, 0), simdSphere(handMass, 1, 3, 0, 0)};
        file.bodies.resize(2);
        file.bodies[1].shape = 1;
        if (extraShape >= 0) {
            file.shapes.push_back(simdCapsule(2, 0.1f, 0.6f, 6, 0, 0));
            file.bodies.push_back(SimdBody{});
            file.bodies.back().shape = 2;
        }
        SimdJoint joint;
        joint.body2 = 1;
        joint.anchor1 = joint.anchor2 = {1.5f, 0, 0, 1};
        file.joints.push_back(joint);
        return static_cast<_TBBiped*>(Make(Load(file)));
    }
};

TEST_F(Biped, SetUpTunesLimbsAndJoints)
{
    // Traces 1.2 m r^2: 30 for the torso, 1 for the hand.
    _TBBiped* biped = Pair(25, 1 / 1.2f, 0);
    ASSERT_NE(biped, nullptr);
    EXPECT_EQ(biped->kind, BSYSTEM_BIPED);
    EXPECT_TRUE(biped->flags & BSYSTEMFLAG_RAGDOLLNOJOINTS);
    EXPECT_EQ(biped->state, 0);
    EXPECT_EQ(biped->getUpData, nullptr);
    // The hand's tensor becomes the torso's trace / 3 / 10 on each axis.
    TBMatrix hand;
    bcCollisionGeometryGetMomentOfInertia(biped->bodies[1]->geometry, hand);
    ExpectDiagonal(hand, 1, 1, 1);
    // A capsule of radius 0.1 and length 0.6 turns like a sphere of radius 0.4.
    TBMatrix capsule;
    bcCollisionGeometryGetMomentOfInertia(biped->bodies[2]->geometry, capsule);
    const float moment = 0.4f * 2 * 0.4f * 0.4f;
    ExpectDiagonal(capsule, moment, moment, moment);
    // The bodies form a ring of links; the joint is the biped's own.
    EXPECT_EQ(biped->bodies[0]->linkedBody, biped->bodies[1]);
    EXPECT_EQ(biped->bodies[2]->linkedBody, biped->bodies[0]);
    const _TBJoint* joint = biped->joints[0];
    EXPECT_TRUE(joint->flags & BJOINTFLAG_SYSTEMJOINT);
    EXPECT_EQ(joint->angularFriction, 45.0f);
    // With a hand trace of 4 nothing changes.
    _TBBiped* heavier = Pair(25, 4 / 1.2f);
    bcCollisionGeometryGetMomentOfInertia(heavier->bodies[1]->geometry, hand);
    ExpectDiagonal(hand, 4 / 3.0f, 4 / 3.0f, 4 / 3.0f, 1e-4f);
}

TEST_F(Biped, JointFrictionTakesItsFractionOfTheRelativeSpin)
{
    _TBBiped* biped = Pair(1, 1);
    bmVectorSet(biped->bodies[0]->angularVelocity, 0, 0, 1, 1);
    bmVectorSet(biped->bodies[1]->angularVelocity, 0, 0, 3, 1);
    bBipedUpdateJoints(biped, 0.01f);   // friction 45: 45% of the difference goes
    EXPECT_NEAR(biped->bodies[1]->angularVelocity[2] - biped->bodies[0]->angularVelocity[2], 2 * 0.55f, 1e-5f);
    EXPECT_NEAR(biped->bodies[0]->angularVelocity[2] + biped->bodies[1]->angularVelocity[2], 4, 1e-5f);
    // Bodies that cannot turn are left alone.
    for (int i = 0; i < 2; ++i)
        std::memset(biped->bodies[i]->worldInverseMomentOfInertia, 0, sizeof(TBMatrix));
    bBipedUpdateJoints(biped, 0.01f);
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(std::isfinite(biped->bodies[i]->angularVelocity[2]));
}

TEST_F(Biped, TheGetUpCheck)
{
    _TBBiped* biped = Pair(1, 1);
    _TBBody* torso = biped->bodies[0];
    int marker = 0;
    torso->userData = &marker;
    biped->state = 1;
    biped->getUpDelay = 0.05f;
    // Without get-up data it never gets up.
    bBipedGetUpTimeoutCheck(biped, 0.1f);
    EXPECT_EQ(biped->getUpDelay, 0.0f);   // never below 0
    EXPECT_EQ(torso->userData, &marker);
    // Lying flat and low, the check clears the torso's fields on that same
    // step; without an actor it stays down.
    _TBBipedGetUpData getUp = {2.0f, 0.5f, {}, nullptr, nullptr, 0};
    biped->getUpData = &getUp;
    TBQuaternion onBack;
    Turn(onBack, 1, 0, 0, -BM_HALFPI);   // z axis up
    bBodySetOrientation(torso, onBack, BBODYPOSREF_MASS);
    biped->getUpDelay = 0.05f;
    bBipedGetUpTimeoutCheck(biped, 0.1f);
    EXPECT_EQ(torso->userData, nullptr);
    EXPECT_EQ(biped->state, 1);
    // The get-up animation's end hands it back.
    EXPECT_EQ(bBipedGotUpCallback(BQUEUECALLBACK_FLUSHED, nullptr, nullptr, biped), 0);
    EXPECT_EQ(biped->state, 1);
    EXPECT_EQ(bBipedGotUpCallback(BQUEUECALLBACK_FINISHED, nullptr, nullptr, biped), 1);
    EXPECT_EQ(biped->state, 0);
}

}   // namespace
