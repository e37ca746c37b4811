// The cloth node read from a world script under a simulation node: its grid
// and pins (held where they were made, far from the origin), the owner
// records, the collision-node move, the collision filter, two cloths
// passing through each other, a node without a simulation, and shutdown.
#include <gtest/gtest.h>

#include <cmath>

#include "Framework/Main/GameNodeFactories.h"
#include "Framework/Nodes/CCloth.h"
#include "Framework/Nodes/CSimulationBody.h"
#include "Game/Framework/Worlds/GameWorldTestEnv.h"
#include "Game/Generated/fGameClassesTestSupport.h"
#include "bCollision/bCollisionSpace.h"
#include "bCollision/bSimulation/bBody.h"
#include "bCollision/bSimulation/bCloth.h"
#include "bCollision/bSimulation/bJoint.h"
#include "frRuntime/frCollisionNodes.h"
#include "bMaths/bMathsVector.h"
#include "frRuntime/frRegistries.h"
#include "worldscript/worldscriptProps.h"

namespace {

CFWorldNode* MakeCloth() { return NodeFactory_CCloth(); }

WsNodeRecord Banner(const std::string& name, float x, float y, float z, int rows = 3, int columns = 4,
                    int variant = 1)
{
    WsAdvancedNode node;
    node.node.transform = WsPlacement{{x, y, z}, {1, 1, 1}, {0, 0, 0, 1}};
    node.node.isStatic = false;
    WsTokens data;
    wsAdvancedNode(&data, node);
    WsNodeRecord record = NodeRecord("refpoint", name, data, {}, "", "CCloth");
    record.entityClass = ClassRecord("Cloth", {{"fWidth", {90}},
                                               {"fHeight", {120}},
                                               {"fRows", {float(rows)}},
                                               {"fColumns", {float(columns)}},
                                               {"fCreationOption", {float(variant)}}});
    return record;
}

WsNodeRecord SimulationNode(const std::string& name, std::vector<WsNodeRecord> children)
{
    WsTokens data;
    wsSimulation(&data, WsSimulation{});
    return NodeRecord("simulation", name, data, std::move(children));
}

WsNodeRecord CollisionNode(const std::string& name, std::vector<WsNodeRecord> children)
{
    WsTokens data;
    wsCollisionNode(&data, WsCollisionNode{});
    return NodeRecord("collision_node", name, data, std::move(children));
}

struct ClothNodes : GameWorldTest {
    void SetUp() override
    {
        GameWorldTest::SetUp();
        frRegisterNodeFactory("CCloth", MakeCloth);
    }

    void LoadNodes(std::vector<WsNodeRecord> nodes)
    {
        WsWorld script;
        script.sectors.resize(1);
        script.sectors[0].name = "World";
        script.sectors[0].nodes = std::move(nodes);
        ASSERT_EQ(Load(script), 1);
    }

    static void Step(CFWorldNodeSimulation* node, int frames)
    {
        for (int i = 0; i < frames; i++)
            bcSimulationStep(&node->fSimulation, 1.0f / 60.0f, int(0x80000000), int(node->fSimulation.solverFlags),
                             0);
    }
};

TEST_F(ClothNodes, GridPinsAndOwnersHoldWhereTheClothWasMade)
{
    LoadNodes({SimulationNode("Sim", {Banner("Flag", 1000, 500, -300)})});
    auto* sim = Get<CFWorldNodeSimulation>("Sim");
    auto* flag = Get<CCloth>("Flag");
    ASSERT_NE(flag, nullptr);
    _TBCloth* cloth = flag->m_pCloth;
    ASSERT_NE(cloth, nullptr);
    EXPECT_TRUE(flag->fFlags & 0x8000000u);
    // 3 rows by 4 columns: 4 by 5 bodies, 4 pins on column 4.
    EXPECT_EQ(cloth->rows, 3);
    EXPECT_EQ(cloth->columns, 4);
    EXPECT_EQ(cloth->bodyCount, 20);
    EXPECT_EQ(flag->m_pinCount, 4);
    EXPECT_EQ(cloth->simulation, &sim->fSimulation);
    EXPECT_EQ(sim->fSimulation.collisionCheckCallback, &CollisionCheckCallback);
    EXPECT_EQ(cloth->clothFlags & 0x24u, 0x20u) << "the variant is two-sided";
    for (int i = 0; i < cloth->bodyCount; i++) {
        const SBodyOwner* owner = BodyOwnerRecord(cloth->bodies[i]);
        ASSERT_NE(owner, nullptr) << i;
        EXPECT_EQ(owner->kind, BODYOWNER_CLOTH);
        EXPECT_EQ(owner->node, flag);
    }
    float made[4][3];
    for (int r = 0; r < 4; r++) {
        EXPECT_EQ(flag->m_pPins[r]->body1, bcClothGetBody(cloth, r, 4));
        EXPECT_EQ(flag->m_pPins[r]->body2, nullptr);
        for (int a = 0; a < 3; a++)
            made[r][a] = bcClothGetBody(cloth, r, 4)->position[a];
    }
    // The size spans (A, B) about the node: the pinned column at y + B / 2.
    EXPECT_NEAR(made[0][1], 560.0f, 1e-3f);
    const float freeY = bcClothGetBody(cloth, 0, 0)->position[1];
    Step(sim, 90);
    // The pins hold the last column where it was made; the rest falls.
    for (int r = 0; r < 4; r++)
        for (int a = 0; a < 3; a++)
            EXPECT_NEAR(bcClothGetBody(cloth, r, 4)->position[a], made[r][a], 15.0f) << r << " " << a;
    EXPECT_LT(bcClothGetBody(cloth, 0, 0)->position[1], freeY - 20.0f);
    // Shutdown frees records, pins and cloth; a second pass finds nothing.
    flag->PreShutdown(0);
    EXPECT_EQ(flag->m_pCloth, nullptr);
    EXPECT_EQ(flag->m_pPins, nullptr);
    EXPECT_EQ(flag->m_pOwners, nullptr);
    flag->PreShutdown(0);
}

TEST_F(ClothNodes, UnderACollisionNodeTheClothsNodeMovesThere)
{
    LoadNodes({SimulationNode("Sim", {CollisionNode("Net", {Banner("Inside", 0, 0, 0)}), Banner("Outside", 0, 0, 0)})});
    auto* inside = Get<CCloth>("Inside");
    auto* outside = Get<CCloth>("Outside");
    ASSERT_NE(inside->m_pCloth, nullptr);
    ASSERT_NE(outside->m_pCloth, nullptr);
    _TBCollisionNode* net = frCollisionNodeRoot(Get<CFWorldNode>("Net"));
    ASSERT_NE(net, nullptr);
    EXPECT_EQ(inside->m_pCloth->systemNode->parent, net);
    EXPECT_NE(outside->m_pCloth->systemNode->parent, net);
}

TEST_F(ClothNodes, TheFilterByOwnerKind)
{
    SBodyOwner prop{BODYOWNER_BODY, nullptr}, system{BODYOWNER_SYSTEM, nullptr}, cloth{BODYOWNER_CLOTH, nullptr},
        shot{BODYOWNER_PROJECTILE, nullptr};
    // An engine-made body hangs its node there, an object that opens with its
    // class's table: no owner record.
    struct Node {
        virtual ~Node() = default;
        char rest[64] = {};
    } engineNode;
    _TBBody bodies[6] = {};
    bodies[0].userData = &prop;
    bodies[1].userData = &system;
    bodies[2].userData = &cloth;
    bodies[3].userData = &shot;
    bodies[4].userData = nullptr;
    bodies[5].userData = &engineNode;
    EXPECT_EQ(BodyOwnerRecord(&bodies[5]), nullptr);
    // Rows: a; columns: b. A tagged non-cloth a collides with anything; a
    // cloth or untagged a only with tagged non-cloth b.
    const int expected[6][6] = {
        {1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1}, {1, 1, 0, 1, 0, 0},
        {1, 1, 1, 1, 1, 1}, {1, 1, 0, 1, 0, 0}, {1, 1, 0, 1, 0, 0},
    };
    for (int a = 0; a < 6; a++)
        for (int b = 0; b < 6; b++)
            EXPECT_EQ(CollisionCheckCallback(&bodies[a], &bodies[b]), expected[a][b]) << a << " " << b;
}

TEST_F(ClothNodes, TwoClothsPassThroughEachOther)
{
    // Two banners made in one place: every body of one lies on one of the
    // other's. Colliding, they would be thrown apart.
    LoadNodes({SimulationNode("Sim", {Banner("A", 0, 0, 0, 2, 2), Banner("B", 0, 0, 0, 2, 2)})});
    auto* sim = Get<CFWorldNodeSimulation>("Sim");
    _TBCloth* a = Get<CCloth>("A")->m_pCloth;
    _TBCloth* b = Get<CCloth>("B")->m_pCloth;
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    for (int frame = 0; frame < 30; frame++) {
        Step(sim, 1);
        for (int i = 0; i < sim->fSimulation.collisionCount; i++) {
            const _TBSimulationCollision& c = sim->fSimulation.collisions[i];
            EXPECT_FALSE(c.body1->system != c.body2->system && c.body1->system && c.body2->system &&
                         c.body1->system->kind == BSYSTEM_CLOTH && c.body2->system->kind == BSYSTEM_CLOTH);
        }
    }
    for (int i = 0; i < a->bodyCount; i++)
        EXPECT_LT(bmVectorDistance(a->bodies[i]->position, b->bodies[i]->position), 0.5f) << i;
}

TEST_F(ClothNodes, WithoutASimulationAboveNothingIsMade)
{
    LoadNodes({Banner("Alone", 0, 0, 0), SimulationNode("Sim", {Banner("Empty", 0, 0, 0, 0, 4)})});
    auto* alone = Get<CCloth>("Alone");
    ASSERT_NE(alone, nullptr);
    EXPECT_EQ(alone->m_pCloth, nullptr);
    EXPECT_EQ(Get<CCloth>("Empty")->m_pCloth, nullptr) << "no rows";
    alone->Render_Foreground(nullptr);   // draws nothing
}

}   // namespace
