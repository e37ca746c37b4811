// Systems tied to an animated actor: built at the bind pose and put back
// where the actor was, bodies on their nodes under kind 0, the kinds'
// coupling flags, a kind below one body, and the animated-body mass factor.
#include "../../bActor/bActorTestEnv.h"
#include "../../bMaths/bMathsTestSupport.h"
#include "bActor/bActorInstance.h"
#include "bCollision/bCollision.h"
#include "bCollision/bSimulation/bJoint.h"
#include "bCollision/bSimulation/bSimulation.h"
#include "bMaths/bMaths.h"
#include "bCollision/bSimulation/bSimulationData.h"
#include "bCollision/bSimulation/bSystem.h"
#include "bCollision/bCollisionLoaders.h"
#include "simd/simd.h"

namespace {

class SystemActor : public ActorTest {
protected:
    void BeforeHeapCheck() override
    {
        if (system)
            bcSystemDelete(system);
        if (data)
            bDeleteSimulationData(&data->info);
    }

    // An actor of a root with "hand" at (0, 1, 0) and "foot" at (0, -1, 2)
    // below it, and a system of two spheres on the hand and the foot.
    void Build(const float* actorAt)
    {
        ActrSource source;
        ActrNode root = Node("root");
        root.position.push_back({0, {0, 0, 0}});
        ActrNode hand = Node("hand", 0);
        hand.position.push_back({0, {0, 1, 0}});
        ActrNode foot = Node("foot", 0);
        foot.position.push_back({0, {0, -1, 2}});
        source.nodes = {root, hand, foot};
        actor = Instance(Load(ActorTest::Build(source)));
        ASSERT_NE(actor, nullptr);
        bmVectorCopy(actor->position, actorAt);
        baPrepActorInstance(actor, 1);
        SimdFile file;
        file.shapes = {simdSphere(1, 0.2f), simdSphere(1, 0.2f)};
        file.bodies.resize(2);
        file.bodies[0].position = {0, 1, 0, 1};
        file.bodies[1].position = {0, -1, 2, 1};
        file.bodies[0].childCrc = bkStringCRC("hand", 0);
        file.bodies[0].parentCrc = bkStringCRC("root", 0);
        file.bodies[1].shape = 1;
        file.bodies[1].childCrc = bkStringCRC("foot", 0);
        file.bodies[1].parentCrc = bkStringCRC("root", 0);
        SimdJoint joint;
        joint.body2 = 1;
        joint.anchor1 = joint.anchor2 = {0, 0, 1, 1};
        file.joints.push_back(joint);
        const std::vector<uint8_t> bytes = simdBuild(file);
        data = bBuildSimulationData(bytes.data(), uint32_t(bytes.size()), 1);
        ASSERT_NE(data, nullptr);
        system = bcSystemCreate(nullptr, data, 0, 1, actor, 0, nullptr, 1);
        ASSERT_NE(system, nullptr);
    }

    _TBActorInstance* actor = nullptr;
    _TBSimulationData* data = nullptr;
    _TBSimulationSystem* system = nullptr;
};

TEST_F(SystemActor, BuiltWhereTheActorIsAndFollowingItsNodes)
{
    const TBVector at = {5, 0, 0, 1};
    Build(at);
    ExpectFloats(actor->position, {5, 0, 0, 1}, 1e-6f);
    ExpectFloats(system->bodies[0]->position, {5, 1, 0, 1}, 1e-5f);
    ExpectFloats(system->bodies[1]->position, {5, -1, 2, 1}, 1e-5f);
    ExpectFloats(system->rootNodePosition, {0, 1, 0, 1}, 1e-6f);
    TBVector origin;
    bcSystemGetPosition(system, origin, BSYSTEMPOS_ORIGIN);
    ExpectFloats(origin, {5, 0, 0, 1}, 1e-5f);
    bcSystemGetPosition(system, origin, BSYSTEMPOS_ROOT);
    ExpectFloats(origin, {5, 1, 0, 1}, 1e-5f);
    // Moving the actor and following: each body sits on its node.
    bmVectorSet(actor->position, 2, 3, 0, 1);
    baPrepActorInstance(actor, 1);
    bcSystemSetAnimType(system, BSYSTEMANIM_FOLLOW, nullptr);
    ExpectFloats(system->bodies[0]->position, {2, 4, 0, 1}, 1e-5f);
    ExpectFloats(system->bodies[1]->position, {2, 2, 2, 1}, 1e-5f);
}

TEST_F(SystemActor, EachKindWritesItsCouplingFlags)
{
    const TBVector at = {0, 0, 0, 1};
    Build(at);
    const uint32_t coupling[7] = {0x02, 0x02, 0x30, 0x2c, 0x24, 0x28, 0x10};
    for (int kind = 0; kind < 7; ++kind) {
        bcSystemSetAnimType(system, kind, nullptr);
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(system->bodies[i]->actorData->flags & 0x3e, coupling[kind]) << "kind " << kind;
    }
    // Below the hand's parent node (the root) both bodies are reached; the
    // system's kind stays.
    bcSystemSetAnimType(system, BSYSTEMANIM_FOLLOW, system->bodies[0]);
    EXPECT_EQ(system->animType, BSYSTEMANIM_RAGDOLL);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(system->bodies[i]->actorData->flags & 0x3e, 0x02u);
    EXPECT_EQ(system->joints[0]->flags & 0x80101, 0u);
}

TEST_F(SystemActor, AnimatedBodiesTakeTheMassFactor)
{
    const TBVector at = {0, 0, 0, 1};
    Build(at);
    bcSystemSetAnimBodyMassMultiplier(system, 2);
    EXPECT_EQ(system->bodies[0]->geometry->mass, 1.0f);   // a rag doll: none animated
    bcSystemSetAnimType(system, BSYSTEMANIM_FOLLOW, nullptr);
    EXPECT_EQ(system->bodies[0]->geometry->mass, 2.0f);
    EXPECT_EQ(system->bodies[0]->geometry->inverseMass, 0.5f);
    bcSystemSetAnimType(system, BSYSTEMANIM_FOLLOWTORSO, nullptr);
    EXPECT_EQ(system->bodies[0]->geometry->mass, 2.0f);
    bcSystemSetAnimType(system, BSYSTEMANIM_RAGDOLL, nullptr);
    EXPECT_EQ(system->bodies[1]->geometry->mass, 1.0f);
}

}   // namespace
