// The game's simulation node and simulation body read from a world script:
// gravity, the collision response and the method's limits; the owner record
// on the body, freed once; moves between simulations; the spin of a
// simulated moving transform.
#include <gtest/gtest.h>

#include "Framework/Nodes/CSimulationBody.h"
#include "Framework/Nodes/SimpleCollisionResponse.h"
#include "Game/Framework/Worlds/GameWorldTestEnv.h"
#include "Game/Generated/fGameClassesTestSupport.h"
#include "bCollision/bSimulation/bBody.h"
#include "feCore/CFTransform.h"
#include "frRuntime/frRegistries.h"
#include "worldscript/worldscriptProps.h"

namespace {

// The script refers to a node's class by name, and this factory supplies the object for that name
// once SetUp has registered it.
CFWorldNode* MakeBody() { return new ("File", 0, BALLOC_GAME) CSimulationBody; }

// Each test starts from a freshly loaded world with one crate under one simulation node. The two
// pointers are looked up in that world after the load, and the fixture never frees them.
struct SimulationBodies : GameWorldTest {
    CWorldNodeSimulation* simulation = nullptr;
    CSimulationBody* crate = nullptr;

    void SetUp() override
    {
        GameWorldTest::SetUp();
        // Registration has to come before Load, which needs the factory to build the crate from
        // its class name.
        frRegisterNodeFactory("CSimulationBody", MakeBody);
        WsSimulationObject object;
        object.prop.node.node.transform = WsPlacement{{0, 100, 0}, {1, 1, 1}, {0, 0, 0, 1}};
        object.prop.node.node.isStatic = false;
        object.entityClass = ClassRecord("SimBodyBox", {{"fSize", {10, 10, 10}}});
        WsTokens objectData, simulationData;
        wsSimulationObject(&objectData, object);
        wsSimulation(&simulationData, WsSimulation{});
        WsWorld script;
        script.sectors.resize(1);
        script.sectors[0].name = "World";
        // The crate is a child of the simulation node, and that nesting is what puts its body in
        // this simulation: no test adds it by hand.
        script.sectors[0].nodes = {NodeRecord("simulation", "Sim", simulationData,
                                              {NodeRecord("simulation_object", "Crate", objectData, {}, "",
                                                          "CSimulationBody")})};
        ASSERT_EQ(Load(script), 1);
        simulation = Get<CWorldNodeSimulation>("Sim");
        crate = Get<CSimulationBody>("Crate");
        // A fatal failure in SetUp keeps the test body from running, so the tests use these
        // pointers and the body without checking them again.
        ASSERT_NE(simulation, nullptr);
        ASSERT_NE(crate, nullptr);
        ASSERT_NE(crate->fGetBody(), nullptr);
    }
};

TEST_F(SimulationBodies, TheSimulationHasTheGamesGravityResponseAndLimits)
{
    _TBSimulation& sim = simulation->fSimulation;
    EXPECT_EQ(sim.gravity[0], 0.0f);
    EXPECT_EQ(sim.gravity[1], -4400.0f);
    EXPECT_EQ(sim.gravity[2], 0.0f);
    EXPECT_EQ(sim.collisionResponseCallback, &bSimulationSimpleCollisionResponseNEW);
    EXPECT_TRUE(sim.stepFlags & BSIMSTEP_KEEPAPPROACH);
    EXPECT_EQ(sim.contactSpringConstant, 1000.0f);
    EXPECT_EQ(sim.contactDamping, 30.0f);
}

TEST_F(SimulationBodies, TheBodyNamesItsNodeThroughTheOwnerRecordFreedOnce)
{
    _TBBody* body = crate->fGetBody();
    ASSERT_NE(crate->m_pOwner, nullptr);
    // The way from a body back to its node takes two steps: userData gives the record, and the
    // record gives the node.
    EXPECT_EQ(body->userData, crate->m_pOwner);
    EXPECT_EQ(crate->m_pOwner->kind, uint32_t(BODYOWNER_BODY));
    EXPECT_EQ(crate->m_pOwner->node, crate);
    EXPECT_EQ(body->simulation, &simulation->fSimulation);
    // Shutdown passes and the destructor free the record once, and the body forgets it.
    crate->PreShutdown(0);
    EXPECT_EQ(crate->m_pOwner, nullptr);
    EXPECT_EQ(body->userData, nullptr);
    // The second pass starts with the record pointer already null and has to return without
    // freeing anything.
    crate->PreShutdown(0);
}

TEST_F(SimulationBodies, ChangingSimulationMovesTheBodyAndMarksTheTransforms)
{
    _TBBody* body = crate->fGetBody();
    // Both the current and the next transform must carry the flag, so each change is checked on
    // the pair.
    CFTransform* transforms[] = {crate->GetSafeTransform(), crate->fNextTransform};
    const uint32_t before = transforms[0]->fFlags;
    crate->ChangeSimulation(&simulation->fSimulation);
    EXPECT_EQ(transforms[0]->fFlags, before) << "already there: nothing, flags included";
    crate->ChangeSimulation(nullptr);
    EXPECT_EQ(body->simulation, nullptr);
    for (CFTransform* transform : transforms)
        EXPECT_FALSE(transform->fFlags & FTRANSFORM_EXTERNAL);
    // Rejoining from no simulation shows the flag being set again, which the earlier call for the
    // same simulation could not show.
    crate->ChangeSimulation(&simulation->fSimulation);
    EXPECT_EQ(body->simulation, &simulation->fSimulation);
    for (CFTransform* transform : transforms)
        EXPECT_TRUE(transform->fFlags & FTRANSFORM_EXTERNAL);
}

TEST_F(SimulationBodies, ASimulatedMovingTransformLosesItsSpin)
{
    CFTransform* transform = crate->GetSafeTransform();
    // The cast below is valid only for a moving transform, so this check must stay ahead of it.
    ASSERT_TRUE(transform->fFlags & FTRANSFORM_MOVING);
    float* spin = static_cast<CFMovingTransform*>(transform)->fSpin;
    spin[0] = 0.5f;
    spin[3] = 0.5f;
    // No simulation step runs here, so Update itself must replace the spin: first component 0.5 to
    // 0, last 0.5 to 1, as in a quaternion that turns nothing.
    crate->Update();
    EXPECT_EQ(spin[0], 0.0f);
    EXPECT_EQ(spin[3], 1.0f);
}

}   // namespace
