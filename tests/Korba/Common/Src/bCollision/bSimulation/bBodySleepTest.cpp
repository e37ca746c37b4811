// Sleeping and waking bodies in a simulation: the awake ring, the group bit
// of sleeping nodes, staying asleep, refusals, linked bodies and the parent
// and child rules of the collision tree; bodies kept out of the collision
// space; the order of animated bodies.
#include "bSimulationTestEnv.h"

namespace {

// Puts small sphere bodies through adding, sleeping, waking, flag changes and removal, and checks
// how the simulation keeps track of them. The same change is looked for in several places that
// must agree: the body's state, its register entry, the ring of awake bodies and its collision
// node. SetUp gives each test a new simulation, and Added fills it with bodies at one point, since
// no test advances time.
class Sleep : public SimTest {
protected:
    void SetUp() override
    {
        SimTest::SetUp();
        sim = Simulation();
    }

    // With flags of 0 the body is static and falls asleep as it is added.
    _TBBody* Added(int flags = BBODYFLAG_MOVING, _TBBody* parent = nullptr)
    {
        _TBBody* body = Body(Sphere(0, 0, 0, 1, 1), {0, 0, 0}, nullptr, flags);
        bcSimulationAddBody(sim, body, parent, nullptr);
        return body;
    }

    // Follows nextActive from the sentinel until it returns there, so an empty ring gives an empty
    // list. The ring's order is kept, and the tests rely on it.
    std::vector<_TBBody*> Awake() const
    {
        std::vector<_TBBody*> ring;
        for (_TBBody* b = sim->activeSentinel->nextActive; b != sim->activeSentinel; b = b->nextActive)
            ring.push_back(b);
        return ring;
    }

    static bool Asleep(const _TBBody* body) { return body->state & BBODYSTATE_DISABLED; }

    _TBSimulation* sim = nullptr;
};

struct DisableCall {
    int count = 0;
    float* lastPosition = nullptr;
};
// The callback is a plain function with no place for test data, so it reports through this global.
// A test must reset it before use.
DisableCall gDisabled;

// Keeps the pointer and not the values, so that the test can tell whether it was given the body's
// own array.
void RecordDisable(_TBSimulation*, _TBBody*, float*, float*, float*, float*, float* lastPosition, float*)
{
    ++gDisabled.count;
    gDisabled.lastPosition = lastPosition;
}

TEST_F(Sleep, AddingFilesBodiesAndPutsStaticOnesToSleep)
{
    _TBBody* fixed = Added(0);
    _TBBody* a = Added();
    _TBBody* b = Added();
    EXPECT_EQ(sim->bodyCount, 3);
    EXPECT_TRUE(Asleep(fixed));
    EXPECT_EQ(fixed->collisionNode->group & 16, 16u);
    EXPECT_EQ(Awake(), (std::vector<_TBBody*>{a, b}));
    EXPECT_EQ(a->collisionNode->space, sim->collisionSpace);
    // Register entries are filled in order of adding: the static body has 0, a has 1 and b has 2.
    EXPECT_EQ(a->simulationEntry, &sim->bodyRegister[1]);
    EXPECT_EQ(sim->bodyRegister[1].body, a);
    EXPECT_EQ(sim->bodyRegister[1].flags, a->flags);
    bcSimulationRemoveBody(sim, b);
    EXPECT_EQ(Awake(), (std::vector<_TBBody*>{a}));
    EXPECT_EQ(b->simulation, nullptr);
    EXPECT_EQ(b->collisionNode->space, nullptr);
    EXPECT_EQ(sim->bodyRegister[2].body, nullptr);
}

TEST_F(Sleep, SleepingAndWaking)
{
    _TBBody* body = Added();
    const TBVector velocity = {1, 2, 3, 1};
    bcBodySetVelocity(body, velocity, BBODYSPACE_WORLD);
    body->torque[0] = 5;
    body->disableCallback = RecordDisable;
    gDisabled = {};
    // Put to sleep to stay asleep: out of the awake ring, still, marked in
    // its node and its register entry.
    bcBodyDisable(body, 0, 1, 0);
    // Comparing with the whole mask demands both bits, where a plain truth test would pass with
    // either one.
    EXPECT_EQ(body->state & 0x401, 0x401u);
    EXPECT_EQ(body->simulationEntry->state & 0x401, 0x401u);
    EXPECT_TRUE(Awake().empty());
    // The ring walk can't show a stale link in a body that has left the ring, so the link is
    // checked separately.
    EXPECT_EQ(body->nextActive, nullptr);
    ExpectFloats(body->velocity, {0, 0, 0, 1});
    ExpectFloats(body->torque, {0, 0, 0, 1});
    EXPECT_EQ(body->collisionNode->group & 16, 16u);
    EXPECT_EQ(body->collisionNode->exclusion & 16, 16u);
    EXPECT_EQ(gDisabled.count, 1);
    EXPECT_EQ(gDisabled.lastPosition, body->lastPosition);
    // An unforced wake leaves it asleep; a forced one wakes it.
    bcBodyEnable(body, 0);
    EXPECT_TRUE(Asleep(body));
    bcBodyEnable(body, 1);
    EXPECT_FALSE(Asleep(body));
    // Of the five bits in the mask only 0x800 may be set. The other four, which make up 0x443,
    // must be clear in the register entry as well.
    EXPECT_EQ(body->state & 0xC43, 0x800u);
    EXPECT_EQ(body->simulationEntry->state & 0x443, 0u);
    EXPECT_EQ(Awake(), (std::vector<_TBBody*>{body}));
    EXPECT_EQ(body->collisionNode->group & 16, 0u);
    EXPECT_EQ(body->collisionNode->exclusion & 16, 0u);
    // Asleep without the stay-asleep bit, any setter's wake will do.
    bcBodyDisable(body, 0, 0, 0);
    bcBodySetVelocity(body, velocity, BBODYSPACE_WORLD);
    EXPECT_FALSE(Asleep(body));
    // A static body is never woken.
    _TBBody* fixed = Added(0);
    bcBodyEnable(fixed, 1);
    EXPECT_TRUE(Asleep(fixed));
}

TEST_F(Sleep, BodiesThatStayAwake)
{
    _TBBody* restless = Added(BBODYFLAG_MOVING | BBODYFLAG_NODISABLE);
    // The last argument forces sleep. NODISABLE refuses only an unforced request, while KEEPAWAKE,
    // a state bit and not a flag, refuses a forced one too.
    bcBodyDisable(restless, 0, 0, 0);
    EXPECT_FALSE(Asleep(restless));
    bcBodyDisable(restless, 0, 0, 1);
    EXPECT_TRUE(Asleep(restless));
    _TBBody* floating = Added();
    floating->state |= BBODYSTATE_KEEPAWAKE;
    bcBodyDisable(floating, 0, 0, 1);
    EXPECT_FALSE(Asleep(floating));
}

TEST_F(Sleep, LinkedBodiesWakeTogether)
{
    _TBBody* a = Added();
    _TBBody* b = Added();
    a->linkedBody = b;
    bcBodyDisable(b, 0, 0, 0);
    // The second argument keeps the link. Passing 0, as further down, clears it when the body goes
    // to sleep.
    bcBodyDisable(a, 1, 0, 0);
    EXPECT_EQ(a->linkedBody, b);
    bcBodyEnable(a, 0);
    EXPECT_FALSE(Asleep(b));
    EXPECT_EQ(Awake(), (std::vector<_TBBody*>{a, b}));
    bcBodyDisable(a, 0, 0, 0);
    EXPECT_EQ(a->linkedBody, nullptr);
}

TEST_F(Sleep, ParentAndChildBodies)
{
    _TBBody* parent = Added();
    _TBBody* child = Added(BBODYFLAG_MOVING, parent);
    EXPECT_EQ(child->collisionNode->parent, parent->collisionNode);
    // A body with an awake child stays awake.
    bcBodyDisable(parent, 0, 0, 1);
    EXPECT_FALSE(Asleep(parent));
    // Once the child sleeps, the parent accepts even an unforced request.
    bcBodyDisable(child, 0, 0, 0);
    bcBodyDisable(parent, 0, 0, 0);
    EXPECT_TRUE(Asleep(parent));
    // Waking the child wakes its parent first.
    bcBodyEnable(child, 0);
    EXPECT_FALSE(Asleep(parent));
    EXPECT_EQ(Awake(), (std::vector<_TBBody*>{parent, child}));
}

// Waking the child wakes its parent, which in turn wakes its linked body, the same child. The
// child must not enter the ring a second time when its own wake continues.
TEST_F(Sleep, AChildLinkedToItsParentIsWokenOnce)
{
    _TBBody* parent = Added();
    _TBBody* child = Added(BBODYFLAG_MOVING, parent);
    parent->linkedBody = child;
    bcBodyDisable(child, 0, 0, 0);
    bcBodyDisable(parent, 1, 0, 0);
    bcBodyEnable(child, 0);
    EXPECT_EQ(Awake(), (std::vector<_TBBody*>{parent, child}));
    // Awake follows only the forward links, so the backward ones are checked here.
    EXPECT_EQ(child->prevActive, parent);
    EXPECT_EQ(sim->activeSentinel->prevActive, child);
}

TEST_F(Sleep, NoCollisionTakesTheNodeOutOfTheSpaceAndBack)
{
    _TBBody* parent = Added();
    _TBBody* body = Added(BBODYFLAG_MOVING, parent);
    // Starts asleep so that the flag change can be seen to wake it.
    bcBodyDisable(body, 0, 0, 0);
    bcBodySetFlags(body, BBODYFLAG_NOCOLLISION, BBODYFLAG_NOCOLLISION);
    EXPECT_EQ(body->collisionNode->space, nullptr);
    EXPECT_FALSE(Asleep(body));
    // Only the parent's node is left in the space.
    EXPECT_EQ(sim->collisionSpace->nodeCount, 1);
    bcBodySetFlags(body, BBODYFLAG_NOCOLLISION, 0);
    EXPECT_EQ(body->collisionNode->space, sim->collisionSpace);
    EXPECT_EQ(body->collisionNode->parent, parent->collisionNode);
    // A body added while out of the space only records its parent node.
    _TBBody* out = Body(Sphere(0, 0, 0, 1, 1), {0, 0, 0}, nullptr, BBODYFLAG_MOVING | BBODYFLAG_NOCOLLISION);
    bcSimulationAddBody(sim, out, parent, nullptr);
    EXPECT_EQ(out->collisionNode->space, nullptr);
    EXPECT_EQ(out->collisionNode->parent, parent->collisionNode);
    bcBodySetFlags(out, BBODYFLAG_NOCOLLISION, 0);
    EXPECT_EQ(out->collisionNode->space, sim->collisionSpace);
    // Taking and giving back geometry takes the node out and puts it back.
    _TBCollisionGeometry* geom = nullptr;
    // Hands the geometry back through geom, so that the same one can be given to the body again
    // below.
    bBodyRemoveCollisionGeometry(out, &geom);
    EXPECT_EQ(out->collisionNode->space, nullptr);
    bBodyAddCollisionGeometry(out, geom, bIdentityVector);
    EXPECT_EQ(out->collisionNode->space, sim->collisionSpace);
    EXPECT_EQ(out->collisionNode->parent, parent->collisionNode);
}

TEST_F(Sleep, AnimatedBodiesComeFirst)
{
    _TBBody* a = Added();
    _TBBody* b = Added();
    // The instance is a made-up address that only stands for "not null", so nothing called in this
    // test may follow it.
    auto* actor = static_cast<_TBBodyActorData*>(HeapBlock(sizeof(_TBBodyActorData)));
    *actor = {0, reinterpret_cast<_TBActorInstance*>(uintptr_t(0x1000)), nullptr, nullptr};
    b->actorData = actor;
    bSimulationEnsureBodyPositionInList(sim, b);
    EXPECT_TRUE(b->flags & BBODYFLAG_ANIMATED);
    EXPECT_EQ(Awake(), (std::vector<_TBBody*>{b, a}));
    // The list of all bodies is reordered along with the ring of awake ones.
    EXPECT_EQ(sim->bodySentinel->nextBody, b);
    // A waking animated body goes to the front too.
    bcBodyDisable(b, 0, 0, 0);
    // Added while b sleeps, so the ring is a, c until b wakes and goes in front of both.
    _TBBody* c = Added();
    bcBodyEnable(b, 0);
    EXPECT_EQ(Awake(), (std::vector<_TBBody*>{b, a, c}));
    actor->instance = nullptr;
    bSimulationEnsureBodyPositionInList(sim, b);
    EXPECT_FALSE(b->flags & BBODYFLAG_ANIMATED);
    // Without an instance b loses its place at the front and goes behind the others.
    EXPECT_EQ(Awake(), (std::vector<_TBBody*>{a, c, b}));
}

TEST_F(Sleep, DeletingTheSimulationDeletesTheBodiesItOwns)
{
    _TBSimulation* own = bcSimulationCreate(nullptr, 10, 0, nullptr, 0, 8, 4, nullptr, -1, 0);
    _TBBody* owned = bcBodyCreate(nullptr, Sphere(0, 0, 0, 1, 1), nullptr, nullptr, nullptr,
                                  BBODYFLAG_MOVING | BBODYFLAG_DELETEWITHSIMULATION, 0, nullptr);
    _TBBody* kept = Added();
    // The body must leave the first simulation before it can join the second.
    bcSimulationRemoveBody(sim, kept);
    bcSimulationAddBody(own, owned, nullptr, nullptr);
    bcSimulationAddBody(own, kept, nullptr, nullptr);
    EXPECT_EQ(owned->simulationEntry, nullptr);   // a register of 0 entries
    bcSimulationDelete(own);
    // Only the kept body is examined, since the owned one was deleted with its simulation.
    EXPECT_EQ(kept->simulation, nullptr);
    EXPECT_EQ(kept->collisionNode->space, nullptr);
}

}   // namespace
