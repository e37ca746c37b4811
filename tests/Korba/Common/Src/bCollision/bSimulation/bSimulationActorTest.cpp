// Bodies and actors built with the actor writer: a body follows its node
// (velocity from the motion, kept height, two nodes' mid-point and the
// second node's orientation), is pulled to its nodes by a force and a torque,
// or drives its node or its actor (a rag doll's root turning it too); a
// joint posing a limb under a parent bound turned round; the animation
// update's time at 60 and 50
// hertz, a root body's root motion as an impulse filtered by its contacts,
// the system's share of its mass, and the prepare on a frame's last
// sub-step.
#include <cmath>
#include <cstring>
#include <deque>

#include "../../bActor/bActorTestEnv.h"
#include "../../bMaths/bMathsTestSupport.h"
#include "../bCollisionFixtures.h"
#include "Platform/plVideo.h"
#include "bActor/bActorInstance.h"
#include "bCollision/bCollision.h"
#include "bCollision/bSimulation/bJoint.h"
#include "bCollision/bSimulation/bSimulation.h"
#include "bCollision/bSimulation/bSystem.h"
#include "bMaths/bMaths.h"

namespace {

class Coupling : public ActorTest {
protected:
    void SetUp() override
    {
        ActorTest::SetUp();
        sim = bcSimulationCreate(nullptr, 16, BSIMCREATE_NEVERSLEEP, nullptr, 0, 8, 4, nullptr, -1, 16);
        ASSERT_NE(sim, nullptr);
        sim->currentSubStepLength = kH;
    }

    void TearDown() override
    {
        plVideoSetTvFormat(VI_NTSC);
        for (_TBBody* body : bodies)
            bcBodyDelete(body, 0);
        bcSimulationDelete(sim);
        for (_TBCollisionGeometry* geom : geometries)
            bcCollisionGeometryDelete(geom, 0);
        for (_TBCollisionMesh* mesh : meshes)
            bDeleteCollisionMesh(&mesh->info);
        ActorTest::TearDown();
    }

    // An actor of a root node at the origin with two children: "hand" at
    // (0, 1, 0) and "foot" at (0, -1, 2), the foot turned a quarter about y.
    _TBActorInstance* Actor()
    {
        ActrSource source;
        ActrNode root = Node("root");
        root.position.push_back({0, {0, 0, 0}});
        ActrNode hand = Node("hand", 0);
        hand.position.push_back({0, {0, 1, 0}});
        ActrNode foot = Node("foot", 0);
        foot.position.push_back({0, {0, -1, 2}});
        foot.rotation.push_back({0, {0, 0.70710678f, 0, 0.70710678f}});
        source.nodes = {root, hand, foot};
        _TBActor* actor = Load(Build(source));
        EXPECT_NE(actor, nullptr);
        _TBActorInstance* instance = actor ? Instance(actor) : nullptr;
        if (instance)
            baPrepActorInstance(instance, 1);
        return instance;
    }

    _TBActorNodeInstance* NodeOf(_TBActorInstance* instance, const char* name)
    {
        return baFindNodeByCRC(instance->nodes, Crc(name));
    }

    // A ball of radius 0.5 and mass 2 at the position; in the simulation
    // unless told otherwise.
    _TBBody* Ball(std::initializer_list<float> at, bool add = true)
    {
        spheres.push_back({{0, 0, 0, 1}, 0.5f});
        _TBCollisionGeometry* geom =
            bcCollisionGeometryCreate(nullptr, BBODYTYPE_SPHERE, &spheres.back(), 2, nullptr, 0);
        geometries.push_back(geom);
        const TBVector position = {at.begin()[0], at.begin()[1], at.begin()[2], 1};
        _TBBody* body = bcBodyCreate(nullptr, geom, nullptr, position, nullptr, BBODYFLAG_MOVING, 0, nullptr);
        bodies.push_back(body);
        if (add)
            bcSimulationAddBody(sim, body, nullptr, nullptr);
        return body;
    }

    // A static body, kept awake, of a hierarchy mesh on the actor's nodes:
    // by default one small height field per node.
    _TBBody* MeshOn(_TBActorInstance* actor, const CmesSource& source = TerrainHierarchy({-1, 0, 0}, false))
    {
        std::vector<uint8_t> file;
        std::string error;
        EXPECT_TRUE(cmesBuild(source, &file, &error)) << error;
        _TBCollisionMesh* mesh = bBuildCollisionMesh(file.data(), uint32_t(file.size()), 0);
        EXPECT_NE(mesh, nullptr);
        if (!mesh)
            return nullptr;
        meshes.push_back(mesh);
        bcCollisionMeshSetControllingActorInstance(mesh, actor);
        _TBCollisionGeometry* geom = bcCollisionGeometryCreate(nullptr, BBODYTYPE_MESH, mesh, 1, nullptr, 0);
        geometries.push_back(geom);
        _TBBody* body = bcBodyCreate(nullptr, geom, nullptr, nullptr, nullptr, BBODYFLAG_NODISABLE, 0, nullptr);
        bodies.push_back(body);
        bcSimulationAddBody(sim, body, nullptr, nullptr);
        return body;
    }

    static void SetVelocity(_TBBody* body, std::initializer_list<float> v)
    {
        const TBVector velocity = {v.begin()[0], v.begin()[1], v.begin()[2], 1};
        bcBodySetVelocity(body, velocity, BBODYSPACE_WORLD);
    }

    static constexpr float kH = 1.0f / 240;
    _TBSimulation* sim = nullptr;
    std::vector<_TBBody*> bodies;
    std::vector<_TBCollisionGeometry*> geometries;
    std::deque<_TBCollisionSphere> spheres;
    std::deque<_TBCollisionBox> boxes;
    std::vector<_TBCollisionMesh*> meshes;
};

TEST_F(Coupling, AFollowingBodyTakesItsVelocityFromTheMotion)
{
    _TBActorInstance* actor = Actor();
    ASSERT_NE(actor, nullptr);
    _TBBody* body = Ball({0, 1, 0}, false);
    bcBodySetActorData(body, actor, BACTORFLAG_FOLLOW, NodeOf(actor, "hand"), nullptr);
    struct Case {
        float dt;
        float move;
        float velocity;
    };
    for (const Case& c : {Case{0.5f, 1, 2}, Case{0, 1, 0}, Case{0.25f, -0.5f, -2}}) {
        SCOPED_TRACE(c.dt);
        bmVectorCopy(body->lastPosition, body->position);
        actor->position[0] += c.move;
        baPrepActorInstance(actor, 1);
        bBodyUpdateFromActorNodes(body, c.dt);
        ExpectFloats(body->position, {actor->position[0], 1, 0, 1}, 1e-6f);
        ExpectFloats(body->velocity, {c.velocity, 0, 0, 1}, 1e-5f);
    }
}

TEST_F(Coupling, AFollowingBodyKeepsItsHeightWhenAsked)
{
    _TBActorInstance* actor = Actor();
    ASSERT_NE(actor, nullptr);
    _TBBody* body = Ball({0, 5, 0}, false);
    bcBodySetActorData(body, actor, BACTORFLAG_FOLLOW | BACTORFLAG_KEEPHEIGHT, NodeOf(actor, "hand"), nullptr);
    for (float bob : {0.3f, -0.7f, 0.1f}) {
        bmVectorSet(actor->position, 2, bob, 1, 1);
        baPrepActorInstance(actor, 1);
        bBodyUpdateFromActorNodes(body, kH);
        ExpectFloats(body->position, {2, 5, 1, 1}, 1e-6f);
    }
}

TEST_F(Coupling, WhichFollowingBodiesStayWhereTheyAre)
{
    _TBActorInstance* actor = Actor();
    ASSERT_NE(actor, nullptr);
    bmVectorSet(actor->position, 3, 0, 0, 1);
    baPrepActorInstance(actor, 1);
    _TBSimulationSystem system{};
    _TBBody* body = Ball({0, 0, 0}, false);
    struct Case {
        const char* what;
        uint32_t flags;
        bool inSystem, root;
        EBSimulationSystemAnimType anim;
        bool node;
        float x;   // where the body ends
    };
    const Case cases[] = {
        {"the whole actor", BACTORFLAG_FOLLOW, false, false, BSYSTEMANIM_RAGDOLL, false, 3},
        {"a system's root body, by the whole actor", BACTORFLAG_FOLLOW, true, true, BSYSTEMANIM_RAGDOLL, false, 3},
        {"another body of a system, by the whole actor", BACTORFLAG_FOLLOW, true, false, BSYSTEMANIM_RAGDOLL, false,
         0},
        {"a root body under animation kind 1", BACTORFLAG_FOLLOW, true, true, BSYSTEMANIM_FOLLOWTORSO, true, 0},
        {"driving its actor, in no system", BACTORFLAG_FOLLOW | BACTORFLAG_DRIVEACTOR, false, false,
         BSYSTEMANIM_RAGDOLL, true, 0},
        {"driving its actor, in a system: placed, no velocity", BACTORFLAG_FOLLOW | BACTORFLAG_DRIVEACTOR, true, false,
         BSYSTEMANIM_RAGDOLL, true, 3},
        {"not following", BACTORFLAG_PULL, false, false, BSYSTEMANIM_RAGDOLL, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TBVector origin = {0, 0, 0, 1};
        bBodySetPosition(body, origin, BBODYPOSREF_ROTATION, 1);
        bmVectorZero(body->velocity);
        bcBodySetActorData(body, actor, int(c.flags), c.node ? NodeOf(actor, "hand") : nullptr, nullptr);
        body->system = c.inSystem ? &system : nullptr;
        system.rootBody = c.root ? body : nullptr;
        system.animType = c.anim;
        bBodyUpdateFromActorNodes(body, kH);
        EXPECT_NEAR(body->position[0], c.x, 1e-6f);
        if (c.flags & BACTORFLAG_DRIVEACTOR) {
            EXPECT_EQ(body->velocity[0], 0);
        }
    }
    body->system = nullptr;
}

TEST_F(Coupling, TwoNodesPlaceABodyAtTheirMidPointTurnedAsTheSecond)
{
    _TBActorInstance* actor = Actor();
    ASSERT_NE(actor, nullptr);
    _TBBody* body = Ball({0, 0, 0}, false);
    _TBActorNodeInstance *hand = NodeOf(actor, "hand"), *foot = NodeOf(actor, "foot");
    bcBodySetActorData(body, actor, BACTORFLAG_FOLLOW, hand, foot);
    bBodyUpdateFromActorNodes(body, kH);
    ExpectFloats(body->position, {0, 1, 0, 1}, 1e-6f);   // the first node
    ExpectFloats(body->orientation, {0, 0.70710678f, 0, 0.70710678f}, 1e-5f);
    EXPECT_EQ(bmVectorLen(body->angularVelocity), 0);
    // With the actor's flag bit 0, the mid-point of (0, 1, 0) and (0, -1, 2).
    const uint32_t flags = actor->actor->flags;
    actor->actor->flags |= 0x1;
    bBodyUpdateFromActorNodes(body, kH);
    actor->actor->flags = flags;
    ExpectFloats(body->position, {0, 0, 1, 1}, 1e-6f);
    // The second node without the first: nothing moves.
    bcBodySetActorData(body, actor, BACTORFLAG_FOLLOW, nullptr, foot);
    const TBVector away = {7, 7, 7, 1};
    bBodySetPosition(body, away, BBODYPOSREF_ROTATION, 1);
    bBodyUpdateFromActorNodes(body, kH);
    ExpectFloats(body->position, {7, 7, 7, 1});
}

TEST_F(Coupling, APulledBodyGetsAForceToTheMidPointAndATurn)
{
    _TBActorInstance* actor = Actor();
    ASSERT_NE(actor, nullptr);
    _TBActorNodeInstance *hand = NodeOf(actor, "hand"), *foot = NodeOf(actor, "foot");
    // 0.1 below the nodes' mid-point (0, 0, 1).
    _TBBody* body = Ball({0, -0.1f, 1}, false);
    bcBodySetActorData(body, actor, BACTORFLAG_PULL | BACTORFLAG_MIDPOINT, hand, foot);
    bBodyForceFromActorNodes(body, kH);
    ExpectFloats(body->force, {0, 1000, 0}, 1e-2f);
    EXPECT_EQ(bmVectorLen(body->torque), 0);
    // Turned towards the foot's orientation, a quarter about y: the torque is
    // the rotation's (0, sin(pi/4), 0) through the ball's tensor, x 2000.
    bmVectorZero(body->force);
    bcBodySetActorData(body, actor, BACTORFLAG_PULL | BACTORFLAG_ALIGN, hand, foot);
    bBodyForceFromActorNodes(body, kH);
    const float moment = 0.4f * 2 * 0.25f;   // 2/5 m r^2
    ExpectFloats(body->torque, {0, 0.70710678f * moment * 2000, 0}, 1e-2f);
    EXPECT_EQ(bmVectorLen(body->force), 0);
    // No pull with flag 0x1, or without both nodes.
    bmVectorZero(body->torque);
    for (auto [flags, second] : {std::pair{BACTORFLAG_PULL | BACTORFLAG_MIDPOINT | BACTORFLAG_ROOT, foot},
                                 std::pair{BACTORFLAG_PULL | BACTORFLAG_MIDPOINT, (_TBActorNodeInstance*)nullptr}}) {
        bcBodySetActorData(body, actor, int(flags), hand, second);
        bBodyForceFromActorNodes(body, kH);
        EXPECT_EQ(bmVectorLen(body->force), 0);
    }
}

TEST_F(Coupling, ADrivingBodyMovesItsNodeOrItsActor)
{
    _TBActorInstance* actor = Actor();
    ASSERT_NE(actor, nullptr);
    // The actor at (1, 0, 0) turned a quarter about y.
    bmVectorSet(actor->position, 1, 0, 0, 1);
    bmVectorSet(actor->orientation, 0, 0.70710678f, 0, 0.70710678f);
    baPrepActorInstance(actor, 1);
    _TBActorNodeInstance* hand = NodeOf(actor, "hand");
    _TBBody* body = Ball({1, 0, 2}, false);
    const uint32_t drive = BACTORFLAG_DRIVEACTOR | BACTORFLAG_ROOT;
    // Without a node, nothing changes.
    bcBodySetActorData(body, actor, int(drive), nullptr, nullptr);
    const TBVector handWas = {hand->position[0], hand->position[1], hand->position[2], 1};
    bBodyUpdateActorNodes(body, kH);
    ExpectFloats(hand->position, {handWas[0], handWas[1], handWas[2]});
    ExpectFloats(actor->position, {1, 0, 0, 1});
    // With one, the node takes the body's offset in the actor's frame.
    bcBodySetActorData(body, actor, int(drive), hand, nullptr);
    bBodyUpdateActorNodes(body, kH);
    TBVector local = {0, 0, 2, 1};
    TBMatrix inverse;
    bmMatInverse(inverse, actor->orientationMatrix);
    bmMatMultiply33Vector(inverse, local);
    ExpectFloats(hand->position, {local[0], local[1], local[2]}, 1e-5f);
    EXPECT_EQ(hand->flags & 0xC0u, 0xC0u);
    // Moving the actor's origin: by the body's motion since the sub-step
    // began.
    bcBodySetActorData(body, actor, int(drive | BACTORFLAG_MOVEINSTANCE), hand, nullptr);
    bmVectorSet(body->lastPosition, 0.5f, 0, 2, 1);
    bBodyUpdateActorNodes(body, kH);
    ExpectFloats(actor->position, {1.5f, 0, 0, 1}, 1e-6f);
}

// A rag doll's actor is carried whole by its root body: placed at the
// system's origin (the root's, with no offsets) and turned as the root is.
TEST_F(Coupling, ARagDollsRootBodyCarriesItsActorTurned)
{
    _TBActorInstance* actor = Actor();
    ASSERT_NE(actor, nullptr);
    _TBBody* root = Ball({5, 0, 0}, false);
    _TBSimulationSystem system{};
    system.bodyCount = 1;
    system.bodies = &root;
    system.rootBody = root;
    system.actor = actor;
    system.animType = BSYSTEMANIM_RAGDOLL;
    root->system = &system;
    const TBQuaternion quarter = {0, 0.70710678f, 0, 0.70710678f};
    bBodySetOrientation(root, quarter, BBODYPOSREF_ORIGIN);
    bcBodySetActorData(root, actor, int(BACTORFLAG_DRIVEACTOR | BACTORFLAG_ROOT | BACTORFLAG_MOVEINSTANCE),
                       NodeOf(actor, "root"), nullptr);
    bmVectorSet(root->lastPosition, 4, 0, 0, 1);
    bBodyUpdateActorNodes(root, kH);
    ExpectFloats(actor->position, {5, 0, 0}, 1e-6f);
    ExpectFloats(actor->orientation, {0, 0.70710678f, 0, 0.70710678f}, 1e-6f);
    // Any other kind of system moves the actor by its root's motion alone.
    system.animType = BSYSTEMANIM_PULLDRIVE;
    bmVectorSet(actor->orientation, 0, 0, 0, 1);
    bBodyUpdateActorNodes(root, kH);
    ExpectFloats(actor->position, {6, 0, 0}, 1e-6f);
    ExpectFloats(actor->orientation, {0, 0, 0, 1});
    root->system = nullptr;
}

// A leg hung from a hip bound turned half round about y (as a character
// facing -z is): the turn of the leg's body and the stretch of its joint
// reach the leg's node in the hip's frame, so the leg's end is drawn where
// the body's is.
TEST_F(Coupling, AJointPosesALimbUnderAParentTurnedRound)
{
    ActrSource source;
    ActrNode hip = Node("hip");
    hip.position.push_back({0, {0, 50, 0}});
    hip.rotation.push_back({0, {0, 1, 0, 0}});
    ActrNode leg = Node("leg", 0);
    leg.position.push_back({0, {-14, 0, 0}});   // (14, 50, 0) in the actor, the hip turned round
    ActrNode toe = Node("toe", 1);
    toe.position.push_back({0, {0, -32, 0}});   // the leg's end, (14, 18, 0)
    source.nodes = {hip, leg, toe};
    _TBActor* built = Load(Build(source));
    ASSERT_NE(built, nullptr);
    _TBActorInstance* actor = Instance(built);
    baPrepActorInstance(actor, 1);
    TBVector end;
    baGetNodesWorldPosition(actor, NodeOf(actor, "toe"), end, nullptr);
    ExpectFloats(end, {14, 18, 0}, 1e-4f);
    // The torso's body at (0, 80, 0); the leg's, which hung 16 below the
    // hip's ball joint at (14, 50, 0), swung a quarter about z (taking -y to
    // +x) and pulled 2 further along x: at (32, 50, 0), its anchor 16 back
    // towards the joint, 2 out from the torso's. Its pivot is drawn at (16,
    // 50, 0) and its end 32 along +x from there, at (48, 50, 0).
    _TBBody* torso = Ball({0, 80, 0}, false);
    _TBBody* shin = Ball({32, 50, 0}, false);
    const TBQuaternion quarter = {0, 0, -0.70710678f, 0.70710678f};
    bBodySetOrientation(shin, quarter, BBODYPOSREF_ORIGIN);
    bcBodySetActorData(shin, actor, 0, NodeOf(actor, "leg"), nullptr);
    const TBVector anchor1 = {14, -30, 0, 1}, anchor2 = {0, 16, 0, 1};
    _TBJoint* joint = bcJointCreate(nullptr, torso, shin, anchor1, anchor2,
                                    BJOINTFLAG_ACTIVE | BJOINTFLAG_STRETCHACTOR | BJOINTFLAG_ACTORRIGIDLINK,
                                    BJOINTTYPE_BALLANDSOCKET, nullptr, nullptr);
    ASSERT_NE(joint, nullptr);
    TBVector anchor;
    bJointGetWorldPosition(joint, anchor, 1, 0);
    ExpectFloats(anchor, {16, 50, 0}, 1e-4f);
    bJointUpdateActorNodes(joint, 0);
    baPrepActorInstance(actor, 1);
    baGetNodesWorldPosition(actor, NodeOf(actor, "leg"), end, nullptr);
    ExpectFloats(end, {16, 50, 0}, 1e-3f);
    baGetNodesWorldPosition(actor, NodeOf(actor, "toe"), end, nullptr);
    ExpectFloats(end, {48, 50, 0}, 1e-3f);
    bcJointDelete(joint);
}

// A root body whose root motion comes from its instance's stored rate, one
// unit along x per sixtieth of a second.
class RootMotion : public Coupling {
protected:
    void SetUp() override
    {
        Coupling::SetUp();
        actor = Actor();
        ASSERT_NE(actor, nullptr);
        bmVectorSet(actor->rootMotionRate, 1, 0, 0, 1);
        actor->rootMotionDuration = 1;
        body = Ball({0, 0, 0});
        bcBodySetActorData(body, actor, int(kRoot), nullptr, nullptr);
    }

    static constexpr uint32_t kRoot =
        BACTORFLAG_ROOT | BACTORFLAG_FOLLOW | BACTORFLAG_ROOTVELOCITY | BACTORFLAG_STOREDRATE;
    _TBActorInstance* actor = nullptr;
    _TBBody* body = nullptr;
};

TEST_F(RootMotion, TheAnimationTimeFollowsTheDisplayFrequency)
{
    // A sub-step of 1/240 s is 0.25 sixtieths at 60 Hz and 0.3 at 50 Hz: the
    // root motion over it asks for 60 or 72 units a second, and the root
    // body takes a fifth of the difference.
    struct Case {
        uint32_t format;
        float speed;
    };
    for (const Case& c : {Case{VI_NTSC, 60 * 0.2f}, Case{VI_PAL, 72 * 0.2f}}) {
        SCOPED_TRACE(c.format);
        plVideoSetTvFormat(c.format);
        SetVelocity(body, {0, 0, 0, 1});
        bUpdateAnimation(sim);
        ExpectFloats(body->velocity, {c.speed, 0, 0, 1}, 1e-4f);
    }
}

TEST_F(RootMotion, TheImpulseIsAcrossAndNeverIntoABodyThatMustNotBePushed)
{
    _TBBody* wall = Ball({5, 0, 0});
    struct Case {
        const char* what;
        std::array<float, 3> normal;
        bool bodyFirst;
        bool pushable;
        float vx;
    };
    const Case cases[] = {
        {"first, normal along the push", {1, 0, 0}, true, false, 12},
        {"first, normal against the push", {-1, 0, 0}, true, false, 0},
        {"second, normal along the push", {1, 0, 0}, false, false, 0},
        {"second, normal against the push", {-1, 0, 0}, false, false, 12},
        {"a body that may be pushed", {-1, 0, 0}, true, true, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bcSimulationRemoveBodyContacts(sim, body);
        wall->flags = c.pushable ? wall->flags & ~uint32_t(BBODYFLAG_NOROOTPUSH) : wall->flags | BBODYFLAG_NOROOTPUSH;
        _TBSimulationCollision& record = sim->collisions[0];
        record = {};
        record.body1 = c.bodyFirst ? body : wall;
        record.body2 = c.bodyFirst ? wall : body;
        record.flags = BSIMCOLLFLAG_RESOLVED;
        bmVectorSet(record.collision.normal, c.normal[0], c.normal[1], c.normal[2], 1);
        sim->collisionCount = 1;
        bAddNewContacts(sim);
        sim->collisionCount = 0;
        // Its vertical velocity is never the root motion's.
        SetVelocity(body, {0, 3, 0, 1});
        bUpdateAnimation(sim);
        ExpectFloats(body->velocity, {c.vx, 3, 0, 1}, 1e-4f);
    }
}

TEST_F(RootMotion, TheSystemGivesTheShareOfTheMass)
{
    _TBSimulationSystem system{};
    body->system = &system;
    for (auto [fraction, vx] : {std::pair{-1.0f, 12.0f}, std::pair{0.0f, 0.0f}, std::pair{0.5f, 30.0f}}) {
        SCOPED_TRACE(fraction);
        system.actorImpulseFraction = fraction;
        SetVelocity(body, {0, 0, 0, 1});
        bUpdateAnimation(sim);
        EXPECT_NEAR(body->velocity[0], vx, 1e-4f);
    }
    body->system = nullptr;
    // With no stored duration the root body is driven towards standing still
    // across.
    actor->rootMotionDuration = 0;
    SetVelocity(body, {5, 3, -10, 1});
    bUpdateAnimation(sim);
    ExpectFloats(body->velocity, {4, 3, -8, 1}, 1e-4f);
}

TEST_F(RootMotion, AnInstanceAskingForItIsPreparedOnAFramesLastSubStep)
{
    // A body driving its actor, the instance asking for a late prepare.
    bcBodySetActorData(body, actor, int(BACTORFLAG_DRIVEACTOR | BACTORFLAG_ROOT), NodeOf(actor, "hand"), nullptr);
    actor->flags |= BACTORINST_PREPARELAST | BACTORINST_PREPARED;
    sim->stepFlags &= ~BSIMSTEP_LASTSUBSTEP;
    bSimulationActorUpdates(sim, kH);
    EXPECT_TRUE(actor->flags & BACTORINST_PREPARELAST);
    EXPECT_TRUE(actor->flags & BACTORINST_PREPARED) << "not prepared";
    sim->stepFlags |= BSIMSTEP_LASTSUBSTEP;
    bSimulationActorUpdates(sim, kH);
    EXPECT_FALSE(actor->flags & BACTORINST_PREPARELAST);
    EXPECT_FALSE(actor->flags & BACTORINST_PREPARED) << "prepared";
}

TEST_F(Coupling, AMeshOnAnActorsNodesGivesItsPartsTheirVelocities)
{
    _TBActorInstance* actor = Actor();
    ASSERT_NE(actor, nullptr);
    _TBBody* body = MeshOn(actor);
    ASSERT_NE(body, nullptr);
    EXPECT_TRUE(body->flags & BBODYFLAG_ANIMATED);
    EXPECT_FALSE(body->state & BBODYSTATE_DISABLED) << "a static hierarchy mesh kept awake";
    _TBCollisionMesh* part = body->geometry->data.mesh->firstSubMesh;
    float frame = 1.0f / 60;
    // Recorded, then moved by 0.5 along x within a frame: 30 units a second.
    bRecordLastAnimation(sim, body, nullptr);
    actor->position[0] += 0.5f;
    baPrepActorInstance(actor, 1);
    bUpdateAnimationVelocity(sim, body, &frame);
    ExpectFloats(part->linearVelocity, {30, 0, 0}, 1e-3f);
    // A body flagged 0x400 is touched by neither visitor.
    body->flags |= BBODYFLAG_NOTHIERARCHY;
    TBMatrix before;
    std::memcpy(before, part->previousMatrix, sizeof before);
    actor->position[0] += 1;
    baPrepActorInstance(actor, 1);
    bRecordLastAnimation(sim, body, nullptr);
    bUpdateAnimationVelocity(sim, body, &frame);
    ExpectMatrixNear(part->previousMatrix, before, 0);
    ExpectFloats(part->linearVelocity, {30, 0, 0}, 1e-3f);
    // A frame time of 0 gives no velocity rather than an infinite one.
    body->flags &= ~uint32_t(BBODYFLAG_NOTHIERARCHY);
    frame = 0;
    bUpdateAnimationVelocity(sim, body, &frame);
    ExpectFloats(part->linearVelocity, {0, 0, 0}, 0);
}

TEST_F(Coupling, ABoxOnAMeshMovedByAnActorIsCarriedAlong)
{
    // A flat 8 x 8 floor on the actor's root, the box resting on its middle;
    // the actor walks along x at 1 unit a second. Friction (0.5 between
    // materials 11 and 0) takes the box up to the floor's speed within half
    // a second and carries it along. Sub-steps of 1/60 s: each contact's
    // friction impulse (u x P x h) must clear the velocity dead zone
    // (bcMinimumMotion / h), which every impulse applies at once.
    _TBActorInstance* actor = Actor();
    ASSERT_NE(actor, nullptr);
    CmesSource floor;
    floor.hierarchy = true;
    for (int parent : {-1, 0, 0}) {
        CmesSubMesh sub;
        sub.parent = parent;
        sub.mesh = Terrain(8, 1, 0, CmesKind::Tree);
        for (CmesVertex& v : sub.mesh.vertices)
            v = {v[0] - 4, parent < 0 ? 0.0f : -10.0f, v[2] - 4};
        floor.subMeshes.push_back(sub);
    }
    bcSimulationSetMethod(sim, BSIMMETHOD_PENALTY, 1, 0, 0, 1.0f / 60);
    ASSERT_NE(MeshOn(actor, floor), nullptr);
    const _TBCollisionBox shape = {{0, 0, 0, 1}, {0, 0, 0, 1}, {0.5f, 0.5f, 0.5f, 1}};
    boxes.push_back(shape);
    _TBCollisionGeometry* geom = bcCollisionGeometryCreate(nullptr, BBODYTYPE_BOX, &boxes.back(), 1, nullptr, 0);
    geometries.push_back(geom);
    const TBVector at = {0, 0.5f, 0, 1};
    _TBBody* box = bcBodyCreate(nullptr, geom, nullptr, at, nullptr, BBODYFLAG_MOVING, 0, nullptr);
    bodies.push_back(box);
    box->material = 11;
    bcSimulationAddBody(sim, box, nullptr, nullptr);
    for (int frame = 0; frame < 120; ++frame) {
        actor->position[0] += 1.0f / 60;
        bcSimulationStep(sim, 1.0f / 60, -1, 8, 0);
    }
    EXPECT_NEAR(box->velocity[0], 1.0f, 0.05f) << "moving with the floor";
    EXPECT_GT(box->position[0], 1.6f) << "carried along all but its start";
    EXPECT_LT(box->position[0], 2.0f) << "it started at rest";
    EXPECT_NEAR(box->position[1], 0.5f, 0.01f) << "still on the floor";
}

}   // namespace
