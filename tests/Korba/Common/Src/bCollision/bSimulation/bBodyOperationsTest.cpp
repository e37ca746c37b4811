// The public body operations: placing and turning, velocities in both
// spaces, lerping, forces, torques and impulses with the force store, the
// acceleration at an offset, mass, actor ties and their coupling flags, and
// the collision-geometry services.
#include <cstring>

#include "bActor/bActorTypes.h"
#include "bCollision/bSimulation/bSystem.h"
#include "bSimulationTestEnv.h"

namespace {

// Gives each test its own simulation and a quarter turn about z. The force store behind
// bcBodyApplyForce is global rather than part of the simulation, so the fixture also resets it
// after each test.
class Operations : public SimTest {
protected:
    void SetUp() override
    {
        SimTest::SetUp();
        sim = Simulation();
        Turn(quarter, 0, 0, 1, BM_HALFPI);
    }

    void TearDown() override
    {
        // One test points the store at an array on its own stack. Left set, the pointer would
        // outlive that array, and a later test that applies a force would write through it.
        bForceStore = nullptr;
        noofForcesStored = noofForcesMax = 0;
        SimTest::TearDown();
    }

    // An asleep moving body turned a quarter about z.
    _TBBody* Sleeper()
    {
        _TBBody* body = Ball(sim, {1, 2, 3}, 1, 2);
        bcBodySetOrientation(body, quarter, BBODYPOSREF_ROTATION);
        // Disabling comes last because turning a body wakes it; the other order would hand back a
        // body that is awake.
        bcBodyDisable(body, 0, 0, 1);
        return body;
    }

    static bool Asleep(const _TBBody* body) { return body->state & BBODYSTATE_DISABLED; }

    _TBSimulation* sim = nullptr;
    // Holds no value until SetUp fills it.
    TBQuaternion quarter;
};

TEST_F(Operations, VelocitiesInBothSpaces)
{
    _TBBody* body = Sleeper();
    const TBVector v = {1, 0, 0, 1};
    bcBodySetVelocity(body, v, BBODYSPACE_WORLD);
    body->velocity[3] = 7;   // the world read copies the four floats as stored
    TBVector out = {9, 9, 9, 9};
    bcBodyGetVelocity(body, out, BBODYSPACE_WORLD);
    ExpectFloats(out, {1, 0, 0, 7});
    bcBodyGetVelocity(body, out, BBODYSPACE_BODY);   // the body's y axis lies along the world's x
    ExpectFloats(out, {0, 1, 0, 1}, 1e-6f);
    bmVectorSet(out, 9, 9, 9, 9);
    // The value 2 names neither space. The nines put in beforehand show that the call writes
    // nothing, not even zeros.
    bcBodyGetVelocity(body, out, EBBodySpaceRefType(2));
    ExpectFloats(out, {9, 9, 9, 9});

    bcBodyDisable(body, 0, 0, 1);
    const TBVector spin = {0, 3, 0, 5};
    // The body's y axis lies along the world's x, so (0, 3, 0) in body space is stored as (3, 0,
    // 0). The w of 5 is not carried over: the stored w is 1.
    bcBodySetAngularVelocity(body, spin, BBODYSPACE_BODY);
    EXPECT_FALSE(Asleep(body));
    ExpectFloats(body->angularVelocity, {3, 0, 0, 1}, 1e-6f);
    ExpectFloats(body->lastAngularVelocity, {3, 0, 0, 1}, 1e-6f);
    bcBodyGetAngularVelocity(body, out, BBODYSPACE_BODY);
    ExpectFloats(out, {0, 3, 0, 1}, 1e-6f);
    bcBodySetAngularVelocity(body, v, EBBodySpaceRefType(5));   // unchanged
    ExpectFloats(body->angularVelocity, {3, 0, 0, 1}, 1e-6f);
    bmVectorSet(out, 9, 9, 9, 9);
    bcBodyGetAngularVelocity(body, out, EBBodySpaceRefType(2));
    ExpectFloats(out, {9, 9, 9, 9});

    bcBodyDisable(body, 0, 0, 1);
    // Written straight to the field, so the body is still asleep when the zeroing call runs. That
    // call has to clear both the current and the last velocity, which still holds (3, 0, 0),
    // without waking the body.
    bmVectorSet(body->angularVelocity, 1, 2, 3, 1);
    bcBodyZeroAngularVelocity(body);
    EXPECT_TRUE(Asleep(body));
    ExpectFloats(body->angularVelocity, {0, 0, 0, 1});
    ExpectFloats(body->lastAngularVelocity, {0, 0, 0, 1});
}

TEST_F(Operations, LerpingTowardsAVelocity)
{
    _TBBody* body = Ball(sim, {0, 0, 0});
    // The dead zone belongs to the simulation and works on each component by itself. At t = 1 the
    // target's y of 0.005 falls below 0.01 and becomes 0, while at t = 0.5 y is (0.02 + 0.005) / 2
    // = 0.0125 and stays.
    sim->velocityDeadZone = 0.01f;
    const TBVector start = {2, 0.02f, -4, 1}, target = {4, 0.005f, 0, 1};
    struct Case {
        float t;
        std::initializer_list<float> expected;
    };
    const Case cases[] = {
        {1, {4, 0, 0}},           // the target, then the dead zone
        {0, {2, 0.02f, -4}},      // only the dead zone
        {0.5f, {3, 0.0125f, -2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        bcBodyDisable(body, 0, 0, 1);
        // Copying into the field neither wakes the body nor applies the dead zone, so both effects
        // checked below come from the lerp itself.
        bmVectorCopy(body->velocity, start);
        bcBodyLerpToVelocity(body, target, c.t);
        EXPECT_FALSE(Asleep(body));
        ExpectFloats(body->velocity, c.expected, 1e-6f);
        ExpectFloats(body->lastVelocity, c.expected, 1e-6f);
    }
    // Within the dead zone after lerping: zeroed.
    const TBVector small = {0.012f, 0, 0, 1}, none = {0, 0, 0, 1};
    bcBodySetVelocity(body, small, BBODYSPACE_WORLD);
    // The start of 0.012 is above the dead zone and survives being set. Halfway to zero it is
    // 0.006, which is below 0.01, so it drops to 0.
    bcBodyLerpToVelocity(body, none, 0.5f);
    ExpectFloats(body->velocity, {0, 0, 0});
}

TEST_F(Operations, ForcesTorquesAndImpulsesWakeTheBody)
{
    _TBForceRecord store[2];
    bForceStore = store;
    // Two slots are enough to record one force and one torque and then meet a full store.
    noofForcesMax = 2;
    _TBBody* body = Sleeper();
    const TBVector up = {0, 10, 0, 1}, right = {1, 0, 0, 1};
    bcBodyApplyForce(body, up, right, 1, 2, 3, 4);
    EXPECT_FALSE(Asleep(body));
    ExpectFloats(body->force, {0, 10, 0});
    // With this order of the product, (0, 10, 0) x (1, 0, 0) = (0, 0, -10). Offset x force would
    // give +10, so callers have to keep to the same sign.
    ExpectFloats(body->torque, {0, 0, -10});   // force x offset
    ASSERT_EQ(noofForcesStored, 1);
    EXPECT_EQ(store[0].kind, 0);
    // The recorded point is in world space: the body's position (1, 2, 3) plus the offset (1, 0,
    // 0).
    ExpectFloats(store[0].point, {2, 2, 3, 1});
    ExpectFloats(store[0].vector, {0, 10, 0, 1});
    EXPECT_EQ(store[0].alpha, 4);

    // A body that ignores forces: not woken, nothing recorded.
    bcBodyDisable(body, 0, 0, 1);
    // The flag is tested before anything else happens, so neither the sleep state nor the record
    // count changes.
    body->flags |= BBODYFLAG_NOIMPULSES;
    bcBodyApplyForce(body, up, nullptr, 1, 2, 3, 4);
    EXPECT_TRUE(Asleep(body));
    EXPECT_EQ(noofForcesStored, 1);
    body->flags &= ~BBODYFLAG_NOIMPULSES;

    bBodyApplyWorldTorque(body, up);
    EXPECT_FALSE(Asleep(body));
    // The -10 about z from the first force is gone by now; only this torque is left.
    ExpectFloats(body->torque, {0, 10, 0});
    bForceRecordTorqueNow(body, up, 5, 6, 7, 8);
    EXPECT_EQ(store[1].kind, 1);
    // A torque has no point of application, so the record takes the body's own position.
    ExpectFloats(store[1].point, {1, 2, 3, 1});
    bForceRecordNow(body, nullptr, up, 0, 0, 0, 0);   // the store is full
    // A third record would land past the end of the two-element array, so it is dropped and the
    // count stays at the maximum.
    EXPECT_EQ(noofForcesStored, 2);

    bcBodyDisable(body, 0, 0, 1);
    bcBodyApplyImpulse(body, 2, up, nullptr);
    EXPECT_FALSE(Asleep(body));
    ExpectFloats(body->velocity, {0, 10, 0});   // 2 x 10 / mass 2
}

TEST_F(Operations, TheAccelerationAlongADirectionAtAnOffset)
{
    // A solid sphere of radius 1 and mass 2: 1/m + r^2/I = 0.5 + 1/0.8.
    _TBBody* body = Ball(sim, {0, 0, 0}, 1, 2);
    const TBVector offset = {1, 0, 0, 1}, up = {0, 1, 0, 1}, along = {1, 0, 0, 1};
    // This overload returns a single number, the acceleration along the given direction. The lever
    // arm is (1, 0, 0) x (0, 1, 0), of length 1, so the turning part adds 1 / 0.8 = 1.25 to 1 / 2.
    EXPECT_FLOAT_EQ(bBodyGetAccDueToForceAtOffset(body, offset, up), 1.75f);
    // A direction along the offset has no lever arm, so only the inverse mass is left.
    EXPECT_FLOAT_EQ(bBodyGetAccDueToForceAtOffset(body, offset, along), 0.5f);
}

TEST_F(Operations, SettingTheMass)
{
    _TBBody* body = Ball(sim, {0, 0, 0}, 1, 2);
    TBMatrix before, after;
    bcBodyGetMomentOfInertia(body, before, BBODYSPACE_BODY);
    // The tensor scales with the ratio of new to old mass, here 4 / 2, so 0.8 becomes 1.6.
    bcBodySetMass(body, 4, 1, 1);
    EXPECT_EQ(body->geometry->inverseMass, 0.25f);
    bcBodyGetMomentOfInertia(body, after, BBODYSPACE_BODY);
    EXPECT_FLOAT_EQ(after[0][0], 2 * before[0][0]);
    // A mass of 0 is stored with an inverse of 0, not an infinite one.
    bcBodySetMass(body, 0, 1, 0);
    EXPECT_EQ(body->geometry->mass, 0.0f);
    EXPECT_EQ(body->geometry->inverseMass, 0.0f);
    bcBodyGetMomentOfInertia(body, before, BBODYSPACE_BODY);   // scaled to 0
    // The ratio 3 / 0 has no value, so the tensor is not scaled. Passing through a mass of 0
    // therefore loses the inertia for good: setting a mass again does not bring it back.
    bcBodySetMass(body, 3, 1, 0);   // from 0: the inertia stays
    bcBodyGetMomentOfInertia(body, after, BBODYSPACE_BODY);
    EXPECT_EQ(after[0][0], before[0][0]);
    EXPECT_FLOAT_EQ(body->geometry->inverseMass, 1.0f / 3);
}

TEST_F(Operations, PlacingAndTurning)
{
    _TBBody* body = Sleeper();
    const TBVector v = {1, 1, 1, 1}, at = {5, 6, 7, 1};
    bmVectorCopy(body->velocity, v);
    bcBodySetPosition(body, at, BBODYPOSREF_ROTATION, 0, 0);
    EXPECT_FALSE(Asleep(body));
    ExpectFloats(body->position, {5, 6, 7, 1});
    ExpectFloats(body->lastPosition, {1, 2, 3, 1});   // a trail is left
    ExpectFloats(body->velocity, {1, 1, 1, 1});
    // The position is already (5, 6, 7), so the one change is that the last position catches up
    // with it and the trail is gone.
    bcBodySetPosition(body, at, BBODYPOSREF_ROTATION, 1, 0);   // resetPrevious, then stop
    ExpectFloats(body->lastPosition, {5, 6, 7, 1});
    ExpectFloats(body->velocity, {1, 1, 1, 1});
    bcBodySetPosition(body, at, BBODYPOSREF_ROTATION, 0, 1);
    ExpectFloats(body->velocity, {0, 0, 0, 1});

    bcBodyDisable(body, 0, 0, 1);
    bcBodySetOrientation(body, bIdentityQuaternion, BBODYPOSREF_ROTATION);
    EXPECT_FALSE(Asleep(body));
    TBQuaternion q = {9, 9, 9, 9};
    bcBodyGetOrientation(body, q, BBODYPOSREF_ORIGIN);
    ExpectFloats(q, {0, 0, 0, 1});
}

TEST_F(Operations, TyingToAnActorAndItsCouplingFlags)
{
    _TBBody* body = Sleeper();
    // The second argument masks the bits to replace and the third gives their new values. Without
    // an actor record the call returns 0 before it wakes the body or touches its flags.
    EXPECT_EQ(bcBodySetActorFlags(body, 0xFFFFFFFF, 0x2), 0);   // not tied: nothing changes
    EXPECT_TRUE(Asleep(body));
    EXPECT_FALSE(body->flags & BBODYFLAG_NODISABLE);

    // The body keeps the addresses of these locals, so it has to be untied before the test
    // returns.
    _TBActorInstance actor{};
    _TBActorNodeInstance child{}, parent{};
    parent.flags = 0x5;   // bits 0 and 2 saved; bit 1 not
    // Tying saves the parent's low bits in the top of the actor flags, bit n going to bit 28 + n:
    // 0x5 becomes 0x50000000, joined with the 0x20 passed in. Bit 1 would have been saved as
    // 0x20000000.
    bcBodySetActorData(body, &actor, 0x20, &child, &parent);
    ASSERT_NE(body->actorData, nullptr);
    EXPECT_EQ(body->actorData->flags, 0x50000020u);
    EXPECT_EQ(body->actorData->instance, &actor);
    EXPECT_EQ(body->actorData->node, &child);
    EXPECT_EQ(body->actorData->secondNode, &parent);
    // The simulation entry holds its own copy of the flags, which has to change together with the
    // record.
    EXPECT_EQ(body->simulationEntry->actorFlags, 0x50000020u);
    EXPECT_TRUE(body->flags & BBODYFLAG_ANIMATED);
    EXPECT_EQ(parent.flags, 0x5u);   // pulled, but the saved bit 1 was clear: left alone

    // The parent node's bit 1 by what the body does.
    struct Case {
        const char* what;
        // Set under a full mask, so 0x20000000 here plays the part of the parent's saved bit 1
        // without tying again.
        uint32_t flags;
        bool root;
        uint32_t parentBefore, parentAfter;
    };
    // Following or being the root puts the saved bit back on the parent, driving the node clears
    // it, and a pulled body whose saved bit is clear leaves the parent as it was.
    const Case cases[] = {
        {"follows, saved bit set", 0x20000002, false, 0, 0x2},
        {"pulled, saved bit clear", 0x20, false, 0x2, 0x2},
        {"drives its node", 0x10 | 0x20000000, false, 0x2, 0},
        {"the system's root", 0x10 | 0x20000000, true, 0, 0x2},
    };
    _TBSimulationSystem system{};
    _TBBody* members[] = {body};
    system.bodies = members;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        system.bodyCount = c.root ? 1 : 0;
        // The system has to be set before the flags, because the same flags clear the parent's bit
        // for a lone body and set it for a root.
        bBodySetSystem(body, c.root ? &system : nullptr);
        parent.flags = c.parentBefore;
        EXPECT_EQ(bcBodySetActorFlags(body, 0xFFFFFFFF, c.flags), 1);
        EXPECT_EQ(parent.flags, c.parentAfter);
        EXPECT_EQ(body->simulationEntry->actorFlags, c.flags);
    }
    // The last case leaves the body tied to a system that lives on this stack, so it is detached
    // here.
    bBodySetSystem(body, nullptr);

    // Following wakes the body and keeps it awake.
    bcBodySetFlags(body, BBODYFLAG_NODISABLE, 0);
    bcBodyDisable(body, 0, 0, 1);
    bcBodySetActorFlags(body, BACTORFLAG_FOLLOW, BACTORFLAG_FOLLOW);
    EXPECT_FALSE(Asleep(body));
    EXPECT_TRUE(body->flags & BBODYFLAG_NODISABLE);

    // Untied: the record is freed, the entry's copy cleared, the body filed
    // at the back.
    bcBodySetActorData(body, nullptr, 0, nullptr, nullptr);
    EXPECT_EQ(body->actorData, nullptr);
    EXPECT_EQ(body->simulationEntry->actorFlags, 0u);
    EXPECT_FALSE(body->flags & BBODYFLAG_ANIMATED);
}

TEST_F(Operations, ASingleBlockBodyTiedLaterFreesItsOwnActorRecord)
{
    // With room for an actor record in the block, tying reuses that room; without it, tying needs
    // a separate record. The two differ in who frees the memory.
    for (bool withActor : {false, true}) {
        SCOPED_TRACE(withActor);
        const uint32_t used = bHeap.usedBytes;
        _TBBody* body;
        _TBCollisionGeometry* geom;
        void* primitive;
        int size;
        // One allocation holds the body, the geometry, the primitive and, if asked for, the actor
        // record. The pointers returned all lead into it, so none but the block's start may be
        // freed.
        ASSERT_GT(bcBodyGetSingleMallocArea(BBODYTYPE_SPHERE, &body, &geom, &primitive, &size, withActor), 0);
        *static_cast<_TBCollisionSphere*>(primitive) = SphereAt(0, 0, 0, 1);
        bcCollisionGeometryCreate(geom, BBODYTYPE_SPHERE, primitive, 1, nullptr, 0);
        // Null when the block has no room for a record.
        _TBBodyActorData* inBlock = body->actorData;
        bcBodyCreate(body, geom, nullptr, nullptr, nullptr, BBODYFLAG_SINGLEBLOCK | BBODYFLAG_MOVING, 0, nullptr);
        _TBActorInstance actor{};
        bcBodySetActorData(body, &actor, 0x10, nullptr, nullptr);
        EXPECT_EQ(body->actorData == inBlock, withActor);
        // Untied and tied again, then deleted with the record tied.
        bcBodySetActorData(body, nullptr, 0, nullptr, nullptr);
        // Untying returns to the starting state: a separate record is freed and the pointer is
        // null again, while a record in the block stays attached with its instance cleared.
        EXPECT_EQ(body->actorData, inBlock);
        if (inBlock) {
            EXPECT_EQ(inBlock->instance, nullptr);
        }
        bcBodySetActorData(body, &actor, 0x10, nullptr, nullptr);
        // Deleting the body has to release a separate record that is still tied, but leave one
        // inside the block alone. The block itself goes last, since the body and geometry being
        // deleted lie in it.
        bcBodyDelete(body, 0);
        bcCollisionGeometryDelete(geom, 0);
        bkHeapFree(body);
        EXPECT_EQ(bHeap.usedBytes, used);
    }
}

TEST_F(Operations, TheGeometryAndItsWorldCopy)
{
    _TBBody* body = Ball(sim, {1, 2, 3}, 0.5f);
    void* data = nullptr;
    EBBodyType kind = BBODYTYPE_POINT;
    EXPECT_EQ(bcBodyGetCollisionGeometry(body, &data, &kind, BBODYSPACE_BODY), body->geometry);
    EXPECT_EQ(data, body->geometry->data.data);
    EXPECT_EQ(kind, BBODYTYPE_SPHERE);
    bcBodyGetCollisionGeometry(body, &data, nullptr, BBODYSPACE_WORLD);
    EXPECT_EQ(data, body->worldGeometry.data);

    TBVector elsewhere = {7, 8, 9, 1};
    bcBodySetWorldCollisionGeometry(body, elsewhere, nullptr, 0);
    ExpectFloats(body->worldGeometry.sphere->centre, {7, 8, 9, 1});
    // With no position given, the world copy returns to the body's own place. The call before
    // moved only the copy, never the body.
    bcBodySetWorldCollisionGeometry(body, nullptr, nullptr, 1);
    ExpectFloats(body->worldGeometry.sphere->centre, {1, 2, 3, 1});

    _TBBody* none = Body(Geometry(BBODYTYPE_NOCOLLISION, nullptr, 1), {0, 0, 0});
    bcBodySetWorldCollisionGeometry(none, elsewhere, nullptr, 1);   // nothing to place
    EXPECT_EQ(bcBodyGetCollisionGeometry(none, &data, &kind, BBODYSPACE_WORLD), none->geometry);
    // The kind still held the sphere from the first call, so this value was freshly written.
    EXPECT_EQ(kind, BBODYTYPE_NOCOLLISION);
}

}   // namespace

namespace {

// The primitive's size by kind, read through the record of that kind: the
// sphere's radius, either capsule's length, never the bytes of another kind.
TEST(BodyPrimitiveSize, ByKindAndZeroWithoutAPrimitive)
{
    // The three records place their sizes differently, and the numbers differ so that a mix-up
    // shows: an upright capsule read as a sphere would give 5, not its length of 300.
    _TBCollisionSphere sphere = {{0, 0, 0, 1}, 42.0f};
    _TBCollisionAACapsule upright = {{0, 0, 0, 1}, 5.0f, 300.0f};
    _TBCollisionCapsule turned = {{0, 0, 0, 1}, {0, 0, 0, 1}, 8.0f, 180.0f};
    _TBCollisionAABox box = {};
    const struct {
        EBBodyType type;
        void* primitive;
        float size;
    } cases[] = {
        {BBODYTYPE_SPHERE, &sphere, 42.0f},
        {BBODYTYPE_AACAPSULE, &upright, 300.0f},
        {BBODYTYPE_CAPSULE, &turned, 180.0f},
        {BBODYTYPE_AABOX, &box, 0.0f},
        {BBODYTYPE_CAPSULE, nullptr, 0.0f},
    };
    for (const auto& c : cases) {
        _TBCollisionGeometry geometry = {};
        // Only the type and the primitive are filled in. The last case pairs a capsule type with a
        // null primitive, so the pointer has to be tested before the type picks a record to read.
        geometry.type = c.type;
        geometry.data.data = c.primitive;
        _TBBody body = {};
        body.geometry = &geometry;
        EXPECT_EQ(bcBodyPrimitiveSize(&body), c.size) << int(c.type);
    }
    _TBBody bare = {};
    // A body without a geometry and a null body both count as size 0, so callers need no check of
    // their own.
    EXPECT_EQ(bcBodyPrimitiveSize(&bare), 0.0f);
    EXPECT_EQ(bcBodyPrimitiveSize(nullptr), 0.0f);
}

}   // namespace
