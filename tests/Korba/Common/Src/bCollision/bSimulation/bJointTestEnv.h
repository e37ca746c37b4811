// Joint tests on the simulation fixture: boxes and balls made and added in
// one call, joints deleted (leaving their simulations) before the bodies and
// simulations they hold are, and the small vector checks the tests share.
#pragma once
#include <cfloat>
#include <cmath>

#include "bSimulationTestEnv.h"
#include "bCollision/bSimulation/bJoint.h"

inline constexpr float NOLIMIT = FLT_MAX;

#define EXPECT_VEC3(v, x, y, z, tol)                                                                                 \
    do {                                                                                                             \
        EXPECT_NEAR((v)[0], (x), (tol));                                                                             \
        EXPECT_NEAR((v)[1], (y), (tol));                                                                             \
        EXPECT_NEAR((v)[2], (z), (tol));                                                                             \
    } while (0)

class JointTest : public SimTest {
protected:
    void TearDown() override
    {
        for (_TBJoint* joint : joints)
            bcJointDelete(joint);
        for (_TBSpring* spring : springs) {
            for (_TBSimulation* sim : sims)
                bcSimulationRemoveJoint(sim, reinterpret_cast<_TBJoint*>(spring));
            bkHeapFree(spring);
        }
        SimTest::TearDown();
    }

    // A simulation of the penalty method, sub-steps of 1/240 s, gravity
    // unless asked otherwise, and no velocity dead zone: a sub-step's pull of
    // gravity (0.04) is below it, so bodies starting at rest would creep.
    _TBSimulation* Penalty(bool gravity = true, int flags = 0)
    {
        _TBSimulation* sim = World(flags);
        bcSimulationSetMethod(sim, BSIMMETHOD_PENALTY, 1, 0, 0, 1.0f / 240);
        sim->velocityDeadZone = 0;
        if (!gravity) {
            const TBVector none = {0, 0, 0, 1};
            bcSimulationSetGravity(sim, none);
        }
        return sim;
    }

    // A box of the half extents and mass, turned by q, added to sim when
    // given; boxes in one joint group do not collide.
    _TBBody* Box(_TBSimulation* sim, std::initializer_list<float> at, float half = 0.5f, float mass = 1.0f,
                 const float* q = nullptr, int flags = BBODYFLAG_MOVING | BBODYFLAG_EXCLUSIONID)
    {
        _TBCollisionBox box = {{0, 0, 0, 1}, {0, 0, 0, 1}, {half, half, half, 1}};
        _TBBody* body = Body(Geometry(BBODYTYPE_BOX, Keep(box), mass), at, q, flags | BBODYFLAG_EXCLUSIONID);
        if (body && sim)
            bcSimulationAddBody(sim, body, nullptr, nullptr);
        return body;
    }

    // A joint through the creator, deleted when the test ends.
    _TBJoint* Joint(_TBBody* b1, _TBBody* b2, std::initializer_list<float> o1, std::initializer_list<float> o2,
                    EBJointType type, const float* params = nullptr, int flags = BJOINTFLAG_ACTIVE)
    {
        const TBVector a1 = {o1.begin()[0], o1.begin()[1], o1.begin()[2], 1};
        const TBVector a2 = {o2.begin()[0], o2.begin()[1], o2.begin()[2], 1};
        _TBJoint* joint = bcJointCreate(nullptr, b1, b2, a1, a2, flags, type, params, nullptr);
        EXPECT_NE(joint, nullptr);
        if (joint && type != BJOINTTYPE_FASTSPRING)
            joints.push_back(joint);
        if (joint && type == BJOINTTYPE_FASTSPRING)
            springs.push_back(reinterpret_cast<_TBSpring*>(joint));
        return joint;
    }

    // Stops tracking a joint the test deletes itself.
    void Forget(_TBJoint* joint) { joints.erase(std::find(joints.begin(), joints.end(), joint)); }

    // The body's point at the body-space offset, in the world.
    static void WorldPoint(const _TBBody* body, const float* offset, float* out)
    {
        bmMatMultiply33Vector2(out, body->orientationMatrix, offset);
        bmVectorAdd(out, body->position);
    }

    // How far apart the joint's two anchors are (body 2 null: the world).
    static float AnchorGap(const _TBJoint* joint)
    {
        TBVector p1, p2;
        WorldPoint(joint->body1, joint->offset1, p1);
        if (joint->body2)
            WorldPoint(joint->body2, joint->offset2, p2);
        else
            bmVectorCopy(p2, joint->offset2);
        return bmVectorDistance(p1, p2);
    }

    // The body-space direction in world axes.
    static void WorldDirection(const _TBBody* body, const float* d, float* out)
    {
        bmMatMultiply33Vector2(out, body->orientationMatrix, d);
        out[3] = 1;
    }

    // Steps whole frames of 1/60 s.
    static void Run(_TBSimulation* sim, int frames)
    {
        for (int i = 0; i < frames; ++i)
            bcSimulationStep(sim, 1.0f / 60, -1, 8, 0);
    }

    std::vector<_TBJoint*> joints;
    std::vector<_TBSpring*> springs;
};
