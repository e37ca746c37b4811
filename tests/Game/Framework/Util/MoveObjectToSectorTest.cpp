// Moving a node into another sector: a simulated prop into its own room
// (a teleport only), into the other sector's room and simulation, out of
// every simulation, the two classes that keep their simulation, children
// taken along, and a node never put below itself.
#include <gtest/gtest.h>

#include <cstdio>

#include "Framework/Nodes/CSimulationBody.h"
#include "Framework/Util/MoveObjectToSector.h"
#include "Game/Characters/LedgeWorld.h"
#include "GameSchema/fEntityClasses.h"

namespace {

struct MoveToSector : LedgeWorld {
    // A simulated prop with a box body in the Hall's simulation, under HallRoom.
    CSimulationBody* Prop(const char* name)
    {
        auto* node = new ("File", 0, BALLOC_GAME) CSimulationBody;
        node->InitNode();
        node->GetSafeTransform();
        std::snprintf(node->fName, sizeof node->fName, "%s", name);
        _TBBody* body = Box(HALL, 0.0f, 0.0f, 300.0f, 10.0f, 10.0f, 10.0f);
        node->fKind = FSIMOBJKIND_BODY;
        node->fBody = body;
        node->fMainBody = reinterpret_cast<_TBBody**>(&node->fBody);
        Sector("Hall")->AttachChildNode(node, hallRoom);
        props.push_back(node);
        return node;
    }
    void TearDown() override
    {
        // The fixture deletes the bodies and the world the nodes.
        for (CSimulationBody* node : props) {
            node->fKind = FSIMOBJKIND_UNSET;
            node->fBody = nullptr;
            node->fMainBody = nullptr;
            node->fEntityClass = nullptr;
        }
        LedgeWorld::TearDown();
    }

    std::vector<CSimulationBody*> props;
};

TEST_F(MoveToSector, TheMovesOfASimulatedProp)
{
    CFWorldNodeRoom* yardRoom = Get<CRoom>("YardRoom");
    CFEntityClass simpleAnimated, attachment;
    simpleAnimated.fId = FENTITYCLASSID_SIMPLEANIMOBJECT;
    attachment.fId = FENTITYCLASSID_PROPATTACHMENT;
    const struct {
        const char* what;
        CFEntityClass* entityClass;
        const char* sector;
        CFWorldNodeRoom* room;
        int simulation;   // HALL, YARD, or -1 for none
        CFWorldNode* parent;
    } cases[] = {
        {"into its own room", nullptr, "Hall", hallRoom, HALL, hallRoom},
        {"into the other sector's room", nullptr, "Yard", yardRoom, YARD, yardRoom},
        {"into a sector without a simulation", nullptr, "World", nullptr, -1, nullptr},
        {"a simple animated object keeps its simulation", &simpleAnimated, "World", nullptr, HALL, nullptr},
        {"an attachment keeps its simulation", &attachment, "World", nullptr, HALL, nullptr},
    };
    for (const auto& c : cases) {
        CSimulationBody* prop = Prop(c.what);
        Prop("After");   // a sibling after it
        prop->fEntityClass = c.entityClass;
        CFWorldNode* sibling = prop->fPrevSibling;
        const float at[4] = {5.0f, 6.0f, 7.0f, 1.0f};
        CFTransform where(at, 0);
        MoveObjectToSector(prop, Sector(c.sector), c.room, &where);
        EXPECT_EQ(prop->fSector, Sector(c.sector)) << c.what;
        EXPECT_EQ(prop->fParent, c.parent) << c.what;
        EXPECT_EQ(prop->GetMainBody()->simulation, c.simulation < 0 ? nullptr : simulations[c.simulation]) << c.what;
        EXPECT_EQ(prop->fTransform->fPosition[2], 7.0f) << c.what;
        EXPECT_EQ(prop->GetMainBody()->position[2], 7.0f) << c.what;
        if (c.parent == hallRoom) {
            EXPECT_EQ(prop->fPrevSibling, sibling) << "not moved: a teleport only";
        }
    }
}

TEST_F(MoveToSector, ChildrenGoAlongAndANodeNeverGoesBelowItself)
{
    CSimulationBody* prop = Prop("Parent");
    CSimulationBody* child = Prop("Child");
    child->ReattachNode(prop, nullptr);
    ASSERT_EQ(child->fParent, prop);
    MoveObjectToSector(prop, Sector("Yard"), Get<CRoom>("YardRoom"), nullptr);
    EXPECT_EQ(child->fParent, prop);
    EXPECT_EQ(child->fSector, Sector("Yard"));
    // The Yard's simulation node moved into its own sector would go below itself: it stays.
    auto* simulation = dynamic_cast<CFWorldNodeSimulation*>(Sector("Yard")->fTypeRings[FWORLDNODETYPE_SIMULATION]);
    ASSERT_NE(simulation, nullptr);
    MoveObjectToSector(simulation, Sector("Yard"), nullptr, nullptr);
    EXPECT_EQ(simulation->fParent, nullptr);
    EXPECT_EQ(simulation->fSector, Sector("Yard"));
    MoveObjectToSector(nullptr, Sector("Yard"), nullptr, nullptr);
    MoveObjectToSector(prop, nullptr, nullptr, nullptr);
    EXPECT_EQ(prop->fSector, Sector("Yard")) << "missing pieces: nothing";
}

}   // namespace
