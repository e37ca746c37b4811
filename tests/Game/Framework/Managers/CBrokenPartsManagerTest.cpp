// The broken-parts manager read from a world script: its pool of templates
// and named copies, its collision node in each simulation, breaks that take
// the groups in turn, and a prop outside every simulation that does not break.
#include <gtest/gtest.h>

#include <cstring>

#include "Framework/Main/GameNodeFactories.h"
#include "Framework/Managers/CBrokenPartsManager.h"
#include "Framework/Nodes/CSimulationBody.h"
#include "Game/Framework/Worlds/GameWorldTestEnv.h"
#include "Game/Generated/fGameClassesTestSupport.h"
#include "bCollision/bCollisionSpace.h"
#include "bCollision/bSimulation/bBody.h"
#include "frRuntime/frRegistries.h"
#include "worldscript/worldscriptProps.h"

namespace {

// LoadWith registers this as the factory for the script class "CSimulationBody", the class name
// that Body puts in its records, so each body in a test script is made here.
CFWorldNode* MakeBody() { return new ("File", 0, BALLOC_GAME) CSimulationBody; }

// The nodeClass argument decides whether the manager takes the body as a piece: with "BrokenPart"
// it becomes a template, while with the empty default it stays an ordinary body, like Rock.
WsNodeRecord Body(const std::string& name, const std::string& nodeClass = "")
{
    WsSimulationObject object;
    object.prop.node.node.transform = WsPlacement{{0, 100, 0}, {1, 1, 1}, {0, 0, 0, 1}};
    object.prop.node.node.isStatic = false;
    object.entityClass = ClassRecord("SimBodyBox", {{"fSize", {10, 10, 10}}});
    WsTokens data;
    wsSimulationObject(&data, object);
    return NodeRecord("simulation_object", name, data, {}, nodeClass, "CSimulationBody");
}

WsNodeRecord Simulation(const std::string& name, std::vector<WsNodeRecord> children,
                        const WsSimulation& settings = WsSimulation{})
{
    WsTokens data;
    wsSimulation(&data, settings);
    return NodeRecord("simulation", name, data, std::move(children));
}

// The pieces become children of the manager's record, and the group count goes in through the
// entity class property fNumGroups, as a float.
WsNodeRecord Manager(int groups, std::vector<WsNodeRecord> pieces)
{
    WsTokens data;
    wsAdvancedNode(&data, WsAdvancedNode{});
    WsNodeRecord record = NodeRecord("refpoint", "Debris", data, std::move(pieces), "", "CBrokenPartsManager");
    record.entityClass = ClassRecord("Broken Parts Manager", {{"fNumGroups", {float(groups)}}});
    return record;
}

struct BrokenParts : GameWorldTest {
    CBrokenPartsManager* manager = nullptr;
    float matrix[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

    // Sim (holding Barrel), Yard (empty) and, at the top, Loose and the
    // manager with the pieces.
    void LoadWith(int groups, std::vector<WsNodeRecord> pieces, const WsSimulation& yard = WsSimulation{})
    {
        // Both factories must be in place before Load, because the script refers to the two
        // classes only by these names.
        frRegisterNodeFactory("CSimulationBody", MakeBody);
        frRegisterNodeFactory("CBrokenPartsManager", NodeFactory_CBrokenPartsManager);
        WsWorld script;
        script.sectors.resize(1);
        script.sectors[0].name = "World";
        script.sectors[0].nodes = {Simulation("Sim", {Body("Barrel")}), Simulation("Yard", {}, yard), Body("Loose"),
                                   Manager(groups, std::move(pieces))};
        // The gtest ASSERT macros leave by a plain return, so this helper has to return void.
        ASSERT_EQ(Load(script), 1);
        manager = Get<CBrokenPartsManager>("Debris");
        ASSERT_NE(manager, nullptr);
    }
    // Gives null when the slot holds a node of another type. The slot isn't checked against
    // m_poolSize, so callers must stay below it.
    CSimulationBody* Piece(int slot) const { return dynamic_cast<CSimulationBody*>(manager->m_pPool[slot]); }
};

TEST_F(BrokenParts, ThePoolHoldsTheTemplatesThenACopyOfEachPerGroup)
{
    // Two templates in three groups fill 2 * 3 = 6 slots. Group 0 is the templates themselves, and
    // slot = group * 2 + template, so slot 3 is Splinter_Group1.
    LoadWith(3, {Body("Shard", "BrokenPart"), Body("Rock"), Body("Splinter", "BrokenPart")});
    EXPECT_EQ(manager->m_type, MANAGERTYPE_BROKENPARTS);
    EXPECT_EQ(manager->fFlags & 0xC00000u, 0xC00000u);
    // The mask covers three bits: 0x80000000 and 0x10000000 must be set, and 0x01000000 must be
    // clear.
    EXPECT_EQ(manager->fPollingFlags & 0x91000000u, 0x90000000u);
    ASSERT_EQ(manager->m_numTemplates, 2) << "Rock is no broken part";
    ASSERT_EQ(manager->m_poolSize, 6);
    const char* names[] = {"Shard", "Splinter", "Shard_Group1", "Splinter_Group1", "Shard_Group2", "Splinter_Group2"};
    for (int i = 0; i < 6; i++) {
        ASSERT_NE(Piece(i), nullptr) << i;
        EXPECT_STREQ(Piece(i)->fName, names[i]);
        EXPECT_EQ(Piece(i)->fParent, manager);
        // A lookup by name from the world must reach the copies as well as the scripted templates,
        // which is why each copy needs a name of its own.
        EXPECT_EQ(world->FindNode(names[i], nullptr, 1), Piece(i));
    }
}

TEST_F(BrokenParts, EachSimulationGetsACollisionNodeInItsSpace)
{
    LoadWith(1, {Body("Shard", "BrokenPart")});
    // Yard counts although it has no children, since a break may happen in any simulation.
    ASSERT_EQ(manager->m_numSimulations, 2);
    ASSERT_EQ(manager->m_numCollisions, 2);
    const char* simulations[] = {"Sim", "Yard"};
    for (int i = 0; i < 2; i++) {
        EXPECT_EQ(manager->m_pCollisions[i].simulation, Get<CFWorldNodeSimulation>(simulations[i]));
        // The node must lie in the space of the simulation in its own entry; a mix-up between the
        // two entries would pass the counts above but fail here.
        EXPECT_EQ(manager->m_pCollisions[i].collisionNode->space,
                  manager->m_pCollisions[i].simulation->fSimulation.collisionSpace);
    }
}

// A simulation whose settings could not be made has no space: it gets no
// node, and the others theirs.
TEST_F(BrokenParts, ASimulationThatCouldNotBeMadeGetsNoCollisionNode)
{
    WsSimulation unmade;
    unmade.maxBodies = -1;
    LoadWith(1, {Body("Shard", "BrokenPart")}, unmade);
    // This confirms the premise first: a maxBodies of -1 left Yard without a space, so the single
    // node counted below has that cause.
    ASSERT_EQ(Get<CFWorldNodeSimulation>("Yard")->fSimulation.collisionSpace, nullptr);
    ASSERT_EQ(manager->m_numCollisions, 1);
    EXPECT_EQ(manager->m_pCollisions[0].simulation, Get<CFWorldNodeSimulation>("Sim"));
}

TEST_F(BrokenParts, ABreakThrowsTheNextGroupAndTheGroupsComeRoundAgain)
{
    // With one template the slot number equals the group number, so Piece(group) is the whole
    // group. Four turns take groups 0, 1, 2 and 0, and leave m_nextGroup at 1, 2, 0 and 1.
    LoadWith(3, {Body("Shard", "BrokenPart")});
    auto* barrel = Get<CSimulationBody>("Barrel");
    auto* sim = Get<CFWorldNodeSimulation>("Sim");
    // The first group is elsewhere when its turn comes again: it is taken all the same.
    Piece(0)->ChangeSimulation(nullptr);
    for (int turn = 0; turn < 4; turn++) {
        const int group = turn % 3;
        // The piece is given a speed beforehand, so that the zero expected after the break shows
        // that BreakApart cleared it.
        Piece(group)->fGetBody()->velocity[0] = 50.0f;
        EXPECT_EQ(manager->BreakApart(barrel, matrix), 1);
        EXPECT_EQ(manager->m_nextGroup, (turn + 1) % 3);
        _TBBody* body = Piece(group)->fGetBody();
        // Barrel lies in Sim, so the thrown piece must join that simulation and hang its collision
        // node under entry 0, the one made for Sim.
        EXPECT_EQ(body->simulation, &sim->fSimulation) << turn;
        EXPECT_EQ(body->collisionNode->parent, manager->m_pCollisions[0].collisionNode);
        EXPECT_EQ(body->velocity[0], 0.0f);
        EXPECT_EQ(body->velocity[3], 1.0f);
        // Group 0 is due again on turn 3. Taking its piece out now makes that turn start from a
        // piece that is in no simulation.
        if (turn == 0)
            Piece(0)->ChangeSimulation(nullptr);
    }
}

TEST_F(BrokenParts, APropOutsideEverySimulationDoesNotBreak)
{
    LoadWith(2, {Body("Shard", "BrokenPart")});
    // Loose sits directly in the sector. The refused break must also leave m_nextGroup alone, so
    // that no group loses its turn.
    EXPECT_EQ(manager->BreakApart(Get<CFWorldNode>("Loose"), matrix), 0);
    EXPECT_EQ(manager->m_nextGroup, 0);
}

TEST_F(BrokenParts, WithoutPiecesABreakThrowsNothingButSucceeds)
{
    // Rock lacks the BrokenPart class, so there are no templates. The pool pointer then stays
    // null, and the break must return 1 without reading it.
    LoadWith(2, {Body("Rock")});
    EXPECT_EQ(manager->m_poolSize, 0);
    EXPECT_EQ(manager->m_pPool, nullptr);
    EXPECT_EQ(manager->BreakApart(Get<CFWorldNode>("Barrel"), matrix), 1);
}

TEST_F(BrokenParts, AClassOfNoGroupsStillKeepsItsTemplates)
{
    // A count of 0 is raised to 1, which gives a pool of 1 * 1 slot holding just the template. The
    // break below then throws the template itself.
    LoadWith(0, {Body("Shard", "BrokenPart")});
    EXPECT_EQ(manager->m_numGroups, 1);
    ASSERT_EQ(manager->m_poolSize, 1);
    EXPECT_EQ(manager->BreakApart(Get<CFWorldNode>("Barrel"), matrix), 1);
    EXPECT_EQ(Piece(0)->fGetBody()->simulation, &Get<CFWorldNodeSimulation>("Sim")->fSimulation);
}

}   // namespace
