// Membership of world nodes: class and type rings with their counts and
// dirty marks, the pass cursor, detaching, re-attaching across parents,
// sectors and worlds, and teleporting.
#include "bKernel/bString.h"
#include "frRuntime/CFWorldNodeSimulation.h"
#include "frRuntime/CFWorldNodeRoom.h"
#include "frWorldNodeTestEnv.h"

namespace {

// A simulation object that logs what the framework tells it.
class LoggingObject : public CFWorldNodeSimulationObject {
public:
    // Both arguments go into the log as digits, so moved and turned together give "position 11".
    void UpdatePositionInSimulation(int moved, int turned) override
    {
        gSchemaLog.push_back("position " + std::to_string(moved) + std::to_string(turned));
    }
    // A null parent is logged as "none"; that is the case when the object goes to the top level of
    // a sector.
    int fSwitchSimulation(CFWorldNode* newParent) override
    {
        gSchemaLog.push_back(std::string("switch ") + (newParent ? newParent->fName : "none"));
        return 0;
    }
};

// Adds further sectors and worlds to the one of each that WorldNodeTest provides, for tests that
// move nodes between them. What OtherSector and OtherWorld make is kept in the two lists and
// deleted in TearDown.
class NodeMembership : public WorldNodeTest {
protected:
    void TearDown() override
    {
        // The order matters: nodes go first, while the sector and world whose rings, counts and
        // tree they leave still exist; then the sector, and the worlds after the sectors made for
        // them.
        for (CFWorldSector* other : others) {
            // A sector without nodes has a null first node, for instance after a test has emptied
            // it itself.
            if (other->fFirstNode)
                other->fFirstNode->fDeleteNodeList();
            delete other;
        }
        for (CFMode_World* other : otherWorlds)
            delete other;
        WorldNodeTest::TearDown();
    }

    // A node of the class (shared) and type at the top level of the sector.
    CFWorldNode* Classed(const char* name, EFWorldNodeType type, const char* className, CFWorldSector* into)
    {
        CFWorldNode* node = world->ReturnParseNode(type, 0, name, nullptr);
        // The class has to be set before the node is attached, since joining a sector is also what
        // puts it into its class ring.
        node->fEntityClass = frGetEntityClass(bkStringLwrCRC(className, 0), 0);
        into->AttachSiblingNode(node, nullptr);
        Name(node, name);
        return node;
    }

    CFWorldSector* OtherSector(CFMode_World* of)
    {
        // Stored at once, so the sector is deleted even if the test stops at a failure.
        others.push_back(new ("File", 0, FALLOC_RUNTIME) CFWorldSector("other", nullptr, of));
        return others.back();
    }

    CFMode_World* OtherWorld()
    {
        otherWorlds.push_back(new ("File", 0, BALLOC_ENGINE) AnyKindWorld);
        return otherWorlds.back();
    }

    std::vector<CFWorldSector*> others;
    std::vector<CFMode_World*> otherWorlds;
};

TEST_F(NodeMembership, NodesJoinAndLeaveTheirClassAndTypeRings)
{
    // The marks are cleared so that what is checked below comes from the four attachments alone.
    sector->fDirtyTypes = 0;
    world->fPollingDirty = 0;
    CFWorldNode* a = Classed("a", FWORLDNODETYPE_REFPOINT, "Test Light", sector);
    CFWorldNode* b = Classed("b", FWORLDNODETYPE_EFFECT, "Test Light", sector);
    CFWorldNode* c = Classed("c", FWORLDNODETYPE_REFPOINT, "Test Spot", sector);
    Classed("d", FWORLDNODETYPE_REFPOINT, "Test Light", sector);
    // A type's mark is bit 31 minus the type, so type 0 would be the top bit and type 3 bit 28.
    // Three reference points and one effect therefore set two bits.
    EXPECT_EQ(sector->fDirtyTypes, (1u << (31 - FWORLDNODETYPE_REFPOINT)) | (1u << (31 - FWORLDNODETYPE_EFFECT)));
    EXPECT_EQ(world->fPollingDirty, 1);
    EXPECT_EQ(sector->fNodeCount, 4);
    EXPECT_EQ(sector->fTypeCounts[FWORLDNODETYPE_REFPOINT], 3);
    EXPECT_EQ(sector->fTypeCounts[FWORLDNODETYPE_EFFECT], 1);
    EXPECT_EQ(Ring(sector->fTypeRings[FWORLDNODETYPE_REFPOINT], &CFWorldNode::fNextOfType),
              (std::vector<std::string>{"a", "c", "d"}));
    // Walking backwards goes from the head a straight to the tail d, which checks the closing link
    // of the ring as well as the order.
    EXPECT_EQ(Ring(sector->fTypeRings[FWORLDNODETYPE_REFPOINT], &CFWorldNode::fPrevOfType),
              (std::vector<std::string>{"a", "d", "c"}));
    // Class rings belong to the world and cut across types: the effect b stands between two
    // reference points. Type rings belong to the sector.
    EXPECT_EQ(Ring(world->fNodesByClass[kLightId], &CFWorldNode::fNextOfClass),
              (std::vector<std::string>{"a", "b", "d"}));
    EXPECT_EQ(Ring(world->fNodesByClass[kSpotId], &CFWorldNode::fNextOfClass), std::vector<std::string>{"c"});
    EXPECT_EQ(Ring(sector->fFirstNode, &CFWorldNode::fNextSibling), (std::vector<std::string>{"a", "b", "c", "d"}));

    // Here a heads three rings at once, so three heads have to move on: the class ring's to b, the
    // type ring's to c and the sibling ring's to b.
    a->Detach();
    EXPECT_EQ(world->fNodesByClass[kLightId], b);
    EXPECT_EQ(sector->fTypeRings[FWORLDNODETYPE_REFPOINT], c);
    EXPECT_EQ(sector->fFirstNode, b);
    EXPECT_EQ(a->fNextOfClass, nullptr);
    EXPECT_EQ(a->fNextOfType, nullptr);
    EXPECT_EQ(a->fSector, nullptr);
    EXPECT_EQ(sector->fNodeCount, 3);
    EXPECT_EQ(sector->fTypeCounts[FWORLDNODETYPE_REFPOINT], 2);
    // As the last node of its class, c must leave a null head behind, not a pointer to itself.
    c->Detach();
    EXPECT_EQ(world->fNodesByClass[kSpotId], nullptr);
    b->Detach();
    EXPECT_EQ(sector->fTypeRings[FWORLDNODETYPE_EFFECT], nullptr);
    EXPECT_EQ(sector->fTypeCounts[FWORLDNODETYPE_EFFECT], 0);
    EXPECT_EQ(Ring(world->fNodesByClass[kLightId], &CFWorldNode::fNextOfClass), std::vector<std::string>{"d"});

    // Attached anew, each joins at the tail again.
    sector->AttachSiblingNode(a, nullptr);
    EXPECT_EQ(Ring(world->fNodesByClass[kLightId], &CFWorldNode::fNextOfClass), (std::vector<std::string>{"d", "a"}));
    EXPECT_EQ(Ring(sector->fFirstNode, &CFWorldNode::fNextSibling), (std::vector<std::string>{"d", "a"}));
    // Detached nodes belong to no sector, so the test deletes them itself; a and d are in the
    // sector.
    for (CFWorldNode* loose : {b, c})
        delete loose;
}

TEST_F(NodeMembership, ANodeJoiningASecondSectorLeavesTheFirst)
{
    CFWorldSector* other = OtherSector(world);
    CFWorldNode* node = Classed("twice", FWORLDNODETYPE_EFFECT, "Test Light", sector);
    // Joining the sector it is already in must not count or link the node twice.
    node->fAttachToSector(sector);
    EXPECT_EQ(sector->fNodeCount, 1);
    EXPECT_EQ(sector->fTypeCounts[FWORLDNODETYPE_EFFECT], 1);
    EXPECT_EQ(Ring(sector->fTypeRings[FWORLDNODETYPE_EFFECT], &CFWorldNode::fNextOfType), std::vector<std::string>{"twice"});
    // The node leaves its old sector's count and type ring before it counts in the new one. Both
    // sectors share a world, so the class ring still holds it once.
    node->fAttachToSector(other);
    EXPECT_EQ(sector->fNodeCount, 0);
    EXPECT_EQ(sector->fTypeRings[FWORLDNODETYPE_EFFECT], nullptr);
    EXPECT_EQ(other->fNodeCount, 1);
    EXPECT_EQ(Ring(world->fNodesByClass[kLightId], &CFWorldNode::fNextOfClass), std::vector<std::string>{"twice"});
    // A null sector is ignored: the node stays where it is. Leaving is done with Detach.
    node->fAttachToSector(nullptr);
    EXPECT_EQ(node->fSector, other);
    node->Detach();
    delete node;
}

TEST_F(NodeMembership, APassSurvivesNodesDeletingThemselvesAndTheirNextOfType)
{
    for (const char* name : {"a", "b", "c", "d"})
        Make(FWORLDNODETYPE_REFPOINT, name);
    // The sector's walk: the cursor takes the next node before a node is handled.
    std::vector<std::string> visited;
    // A reference, not a copy, so the loop condition sees the head change when nodes are deleted
    // during the walk.
    CFWorldNode*& head = sector->fTypeRings[FWORLDNODETYPE_REFPOINT];
    CFWorldNode* node = head;
    do {
        // The next node is kept in the sector rather than in a local, so that a deletion can move
        // it on.
        sector->fPassCursor = node->fNextOfType;
        visited.push_back(node->fName);
        if (visited.back() == "b") {
            // At b the cursor holds c. Deleting c has to push the cursor on to d; deleting b then
            // leaves it there, and the walk goes on with d.
            node->fNextOfType->Delete();   // c, which the cursor points at
            node->Delete();
        }
        node = sector->fPassCursor;
    } while (head && node && node != head);
    sector->fPassCursor = nullptr;
    EXPECT_EQ(visited, (std::vector<std::string>{"a", "b", "d"}));
    EXPECT_EQ(Ring(head, &CFWorldNode::fNextOfType), (std::vector<std::string>{"a", "d"}));

    // The last node of a type leaving during the walk leaves no cursor behind.
    CFWorldNode* alone = Make(FWORLDNODETYPE_EFFECT, "alone");
    // In a ring of one the next node is the node itself, so moving the cursor on would leave it at
    // the deleted node; it has to become null.
    sector->fPassCursor = alone;
    alone->Delete();
    EXPECT_EQ(sector->fPassCursor, nullptr);
    EXPECT_EQ(sector->fTypeRings[FWORLDNODETYPE_EFFECT], nullptr);
}

TEST_F(NodeMembership, PollingChangesMarkTheTypeDirtyOnlyInASector)
{
    CFWorldNode* node = Make(FWORLDNODETYPE_EFFECT, "polled");
    sector->fDirtyTypes = 0;
    world->fPollingDirty = 0;
    // The second argument is the mask of bits to change. 0x88000000 is taken over within
    // 0x88800000, so 0x00800000 ends up clear, while 0x01000000 lies outside the mask and stays
    // set, giving 0x89000000.
    node->SetPollingFlags(0x80000000 | 0x08000000, 0x88800000);
    EXPECT_EQ(node->fPollingFlags, 0x89000000u);
    EXPECT_EQ(sector->fDirtyTypes, 1u << (31 - FWORLDNODETYPE_EFFECT));
    EXPECT_EQ(world->fPollingDirty, 1);

    CFWorldNodeAdvanced loose(FWORLDNODETYPE_EFFECT, FWORLDNODESUBTYPE_DEFAULT);
    // Without a sector there is no type to mark dirty, but the flags themselves must still change.
    loose.SetPollingFlags(FNODEPOLL_UPDATE, FNODEPOLL_UPDATE);
    EXPECT_TRUE(loose.fPollingFlags & FNODEPOLL_UPDATE);
}

TEST_F(NodeMembership, DetachingUnlinksFromTheParentRing)
{
    CFWorldNode* parent = Make(FWORLDNODETYPE_GROUP, "parent");
    CFWorldNode* first = Make(FWORLDNODETYPE_REFPOINT, "first", parent);
    Make(FWORLDNODETYPE_REFPOINT, "second", parent);
    // The first child is the one detached, so the parent's child pointer has to move on to second.
    first->Detach();
    EXPECT_EQ(Ring(parent->fFirstChild, &CFWorldNode::fNextSibling), std::vector<std::string>{"second"});
    EXPECT_EQ(first->fParent, nullptr);
    EXPECT_EQ(first->fNextSibling, nullptr);
    EXPECT_EQ(first->fRoom, nullptr);
    parent->fFirstChild->Detach();
    EXPECT_EQ(parent->fFirstChild, nullptr);
    delete first;
    // Detaching leaves the node in the world's name tree: it is still found by its key, though it
    // has no sector.
    EXPECT_EQ(world->FindNodeByCrc(bkStringLwrCRC("second", 0), nullptr, 1)->fSector, nullptr);
    delete world->FindNodeByCrc(bkStringLwrCRC("second", 0), nullptr, 1);
}

TEST_F(NodeMembership, ReattachingUnderTheSameParentKeepsThePlace)
{
    CFWorldNode* room = Make(FWORLDNODETYPE_ROOM, "room");
    CFWorldNode* a = Make(FWORLDNODETYPE_REFPOINT, "a", room);
    Make(FWORLDNODETYPE_REFPOINT, "b", room);
    // Detaching and appending would put a behind b; with the parent unchanged it keeps its place
    // and the sector still counts three nodes.
    a->ReattachNode(room, nullptr);
    EXPECT_EQ(Ring(room->fFirstChild, &CFWorldNode::fNextSibling), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(a->fRoom, room);
    EXPECT_EQ(sector->fNodeCount, 3);
}

TEST_F(NodeMembership, ReattachingIntoAnotherSectorTakesTheChildrenAndRefreshesRooms)
{
    CFWorldSector* other = OtherSector(world);
    CFWorldNode* hall = Make(FWORLDNODETYPE_ROOM, "hall");
    CFWorldNode* lamp = Make(FWORLDNODETYPE_GROUP, "lamp", hall);
    CFWorldNode* bulb = Make(FWORLDNODETYPE_REFPOINT, "bulb", lamp);
    CFWorldNode* shade = Make(FWORLDNODETYPE_REFPOINT, "shade", lamp);
    // Built step by step rather than with Make, because it has to go into the second sector.
    CFWorldNode* cellar = world->ReturnParseNode(FWORLDNODETYPE_ROOM, 0, "cellar", nullptr);
    other->AttachSiblingNode(cellar, nullptr);
    Name(cellar, "cellar");
    // The room comes down through the levels: bulb is in lamp, and lamp is in hall.
    EXPECT_EQ(bulb->fRoom, hall);

    lamp->ReattachNode(cellar, nullptr);
    EXPECT_EQ(hall->fFirstChild, nullptr);
    EXPECT_EQ(lamp->fParent, cellar);
    for (CFWorldNode* moved : {lamp, bulb, shade}) {
        EXPECT_EQ(moved->fSector, other) << moved->fName;
        EXPECT_EQ(moved->fRoom, cellar) << moved->fName;
    }
    EXPECT_EQ(Ring(lamp->fFirstChild, &CFWorldNode::fNextSibling), (std::vector<std::string>{"bulb", "shade"}));
    // Hall alone remains here; the other sector now holds cellar, lamp, bulb and shade, two of
    // them reference points.
    EXPECT_EQ(sector->fNodeCount, 1);
    EXPECT_EQ(other->fNodeCount, 4);
    EXPECT_EQ(other->fTypeCounts[FWORLDNODETYPE_REFPOINT], 2);
    // The same world: the tree is as it was.
    EXPECT_EQ(world->FindNodeByCrc(bkStringLwrCRC("shade", 0), nullptr, 1), shade);

    // Next to a sibling: the sibling's parent and room.
    bulb->ReattachNode(nullptr, hall);
    // Hall is itself a room at the top level. Standing beside a room is not being in it, so bulb
    // gets neither parent nor room, and it returns to hall's sector.
    EXPECT_EQ(bulb->fParent, nullptr);
    EXPECT_EQ(bulb->fRoom, nullptr);
    EXPECT_EQ(bulb->fSector, sector);
    EXPECT_EQ(Ring(sector->fFirstNode, &CFWorldNode::fNextSibling), (std::vector<std::string>{"hall", "bulb"}));
}

TEST_F(NodeMembership, ReattachingIntoAnotherWorldMovesTheTree)
{
    CFMode_World* elsewhere = OtherWorld();
    CFWorldSector* far = OtherSector(elsewhere);
    CFWorldNode* anchor = world->ReturnParseNode(FWORLDNODETYPE_GROUP, 0, "anchor", nullptr);
    far->AttachSiblingNode(anchor, nullptr);
    bkStringNPrintf(anchor->fName, sizeof anchor->fName, "anchor");
    // The key is set before the node enters the tree, which is searched by that key. The node goes
    // into the tree of elsewhere, the world its sector belongs to.
    anchor->fNameCRC = bkStringLwrCRC("anchor", 0);
    elsewhere->fAddNodeToTree(anchor);
    CFWorldNode* crate = Make(FWORLDNODETYPE_GROUP, "crate");
    CFWorldNode* lid = Make(FWORLDNODETYPE_REFPOINT, "lid", crate);
    Make(FWORLDNODETYPE_REFPOINT, "stays");

    crate->ReattachNode(anchor, nullptr);
    const uint32_t crateKey = bkStringLwrCRC("crate", 0), lidKey = bkStringLwrCRC("lid", 0);
    // Each world has its own name tree, so crate and its child lid must leave this one and enter
    // the other; stays shows that nodes not moved are left alone.
    EXPECT_EQ(world->FindNodeByCrc(crateKey, nullptr, 1), nullptr);
    EXPECT_EQ(world->FindNodeByCrc(lidKey, nullptr, 1), nullptr);
    EXPECT_EQ(elsewhere->FindNodeByCrc(crateKey, nullptr, 1), crate);
    EXPECT_EQ(elsewhere->FindNodeByCrc(lidKey, nullptr, 1), lid);
    EXPECT_NE(world->FindNodeByCrc(bkStringLwrCRC("stays", 0), nullptr, 1), nullptr);
    EXPECT_EQ(lid->fSector, far);
    // Anchor goes with crate and lid below it. The null root shows that the moved nodes leave the
    // tree of the world they are in now.
    far->fFirstNode->fDeleteNodeList();
    EXPECT_EQ(elsewhere->fNodeTreeRoot, nullptr);
}

TEST_F(NodeMembership, ANodeCannotGoBelowItself)
{
    CFWorldNode* parent = Make(FWORLDNODETYPE_GROUP, "parent");
    CFWorldNode* child = Make(FWORLDNODETYPE_REFPOINT, "child", parent);
    // Three ways to make a loop: below its own child, beside itself and below itself. In each case
    // the tree must stay as it was.
    parent->ReattachNode(child, nullptr);
    parent->ReattachNode(nullptr, parent);
    parent->ReattachNode(parent, nullptr);
    EXPECT_EQ(parent->fParent, nullptr);
    EXPECT_EQ(child->fParent, parent);
    EXPECT_EQ(Ring(sector->fFirstNode, &CFWorldNode::fNextSibling), std::vector<std::string>{"parent"});
    EXPECT_NE(log.find("cannot go below itself"), std::string::npos);

    // Without any sector to go to, nothing happens.
    CFWorldNodeAdvanced loose(FWORLDNODETYPE_GROUP, FWORLDNODESUBTYPE_DEFAULT);
    // The node was never in a sector, so detaching finds nothing to unlink, and two null arguments
    // name no place to go.
    loose.Detach();
    loose.ReattachNode(nullptr, nullptr);
    EXPECT_EQ(loose.fSector, nullptr);
}

TEST_F(NodeMembership, TeleportingOntoANodeTakesItsPlacementAndItsRoom)
{
    CFWorldNode* hall = Make(FWORLDNODETYPE_ROOM, "hall");
    CFWorldNode* mark = Make(FWORLDNODETYPE_REFPOINT, "mark", hall);
    // The node is initialised before its transform is used. Below, bare is left without this step
    // and is refused as a target.
    mark->InitNode();
    mark->fTransform->SetPosition(1.0f, 2.0f, 3.0f);
    mark->fTransform->SetOrientation_YXZ(0.0f, 1.0f, 0.0f);
    mark->fTransform->SetScale(2.0f, 2.0f, 2.0f);
    CFWorldNodeAdvanced* mover = MakeAdvanced("mover");
    mover->InitNode();

    mover->TeleportToNode(mark, true, false);
    EXPECT_EQ(mover->fNextTransform->fPosition[2], 3.0f);
    EXPECT_EQ(mover->fTransform->fPosition[2], 3.0f) << "a moving transform is committed at once";
    EXPECT_EQ(mover->fTransform->fOrientation[1], mark->fTransform->fOrientation[1]);
    // The mark's scale of 2 is not taken over; the mover keeps its own 1.
    EXPECT_EQ(mover->fNextTransform->fScale[0], 1.0f);
    EXPECT_TRUE(mover->fTransform->fFlags & FTRANSFORM_TELEPORTED);
    EXPECT_EQ(mover->fRoom, hall);
    // The mover becomes a sibling of the mark, not its child: it gets the mark's parent and is
    // linked in behind it.
    EXPECT_EQ(mover->fParent, hall);
    EXPECT_EQ(Ring(hall->fFirstChild, &CFWorldNode::fNextSibling), (std::vector<std::string>{"mark", "mover"}));

    CFWorldNode* bare = Make(FWORLDNODETYPE_REFPOINT, "bare");
    mover->TeleportToNode(bare, true, true);
    EXPECT_NE(log.find("'mover' cannot be placed on 'bare'"), std::string::npos);
    // The refused teleport also leaves the mover's parent alone, although bare stands at the top
    // level.
    EXPECT_EQ(mover->fParent, hall);
}

TEST_F(NodeMembership, ASimulationObjectHearsOfTeleportsAndNewParents)
{
    auto* object = new ("File", 0, FALLOC_RUNTIME) LoggingObject;
    sector->AttachSiblingNode(object, nullptr);
    Name(object, "object");
    object->InitNode();
    CFWorldNode* group = Make(FWORLDNODETYPE_GROUP, "group");
    CFWorldNode* member = Make(FWORLDNODETYPE_REFPOINT, "member", group);
    object->Teleport();
    object->ReattachNode(group, nullptr);
    object->ReattachNode(nullptr, member);
    object->ReattachNode(nullptr, group);
    // One entry per call, in order. Teleport reports moved and turned. Going beside member logs
    // "group" again although the parent is unchanged, and going beside group leads to the top
    // level, hence "none".
    EXPECT_EQ(gSchemaLog, (std::vector<std::string>{"position 11", "switch group", "switch group", "switch none"}));
}

}   // namespace
