// Deleting and destroying world nodes, the walks over rings, and nodes
// deleted by their own action lists.
#include <string>

#include "bKernel/bString.h"
#include "frRuntime/CFActionListEntry.h"
#include "frWorldNodeTestEnv.h"

namespace {

using NodeDeletion = WorldNodeTest;

// P with children A (with A1) and B, every node registered.
struct Family {
    LoggingNode *p, *a, *a1, *b;
};

// Adds a small tree to the world fixture, so that the order in which a pass visits parents,
// children and siblings can be read off the log as names.
class NodeFamily : public NodeDeletion {
protected:
    // Parents are made before their children, as each child is handed its parent. A is made before
    // B, and the walks below expect to meet them in that order.
    Family MakeFamily()
    {
        Family f;
        f.p = MakeLogging("P");
        f.a = MakeLogging("A", f.p);
        f.a1 = MakeLogging("A1", f.a);
        f.b = MakeLogging("B", f.p);
        // The flag is set directly instead of through a registration, so the log is still empty
        // when a test starts its own pass.
        for (CFWorldNode* node : {(CFWorldNode*)f.p, (CFWorldNode*)f.a, (CFWorldNode*)f.a1, (CFWorldNode*)f.b})
            node->fFlags |= FWORLDNODE_REGISTERED;
        return f;
    }
};

TEST_F(NodeFamily, DeletingANodeTakesItsSubtreeChildrenFirst)
{
    const Family f = MakeFamily();
    // A1 is two levels below the deleted node, so a cleared watcher shows that the pointer is
    // nulled for nodes that go with an ancestor too.
    CFWorldNode* watched = f.a1;
    f.a1->fWatcher = &watched;
    // A node outside P's subtree, which must be all that is left in the sector afterwards.
    Make(FWORLDNODETYPE_REFPOINT, "Other");
    f.p->Delete();
    EXPECT_EQ(gSchemaLog, (std::vector<std::string>{
                              "unregister A1", "unregister A", "unregister B", "unregister P",   // children first
                              "shutdown0 A1", "shutdown0 B", "shutdown0 A", "shutdown0 P",       // once each
                              "destroy P", "destroy B", "destroy A", "destroy A1",
                          }));
    EXPECT_EQ(watched, nullptr);
    EXPECT_EQ(sector->fNodeCount, 1);
    EXPECT_EQ(Ring(sector->fFirstNode, &CFWorldNode::fNextSibling), std::vector<std::string>{"Other"});
    // The pointers in f dangle by now, so the nodes are looked up by the CRC of their lower-cased
    // names.
    for (const char* name : {"P", "A", "A1", "B"})
        EXPECT_EQ(world->FindNodeByCrc(bkStringLwrCRC(name, 0), nullptr, 1), nullptr) << name;
}

TEST_F(NodeFamily, ANodeWhoseActionsRanLastLeavesNoRunningNodeWhenItGoes)
{
    const Family f = MakeFamily();
    fCurrentActionNode = f.a1;   // its actions ran last: it goes with its parent
    // Works from the leaves up: A takes A1, then B goes, and P is childless when its turn comes.
    // Deleting P first would leave f.a and f.b dangling.
    f.a->Delete();
    EXPECT_EQ(fCurrentActionNode, nullptr);
    fCurrentActionNode = f.b;   // the same for a node deleted itself
    f.b->Delete();
    EXPECT_EQ(fCurrentActionNode, nullptr);
    LoggingNode* q = MakeLogging("Q");   // another node's deletion leaves it
    fCurrentActionNode = q;
    f.p->Delete();
    EXPECT_EQ(fCurrentActionNode, q);
    // Put back by hand, because P's deletion rightly left it pointing at q.
    fCurrentActionNode = nullptr;
}

TEST_F(NodeFamily, TheListWalksVisitEveryRingInTheirOrders)
{
    const Family f = MakeFamily();
    // Q stands beside P, not below it, so a walk started on P reaches it only by going on along
    // P's own ring.
    LoggingNode* q = MakeLogging("Q");
    // Each node comes before its children, and its children before its next sibling: P, A, A1, B,
    // Q.
    f.p->fGlobalPackageLoadedList();
    EXPECT_EQ(gSchemaLog, (std::vector<std::string>{"global P", "global A", "global A1", "global B", "global Q"}));

    gSchemaLog.clear();
    // Here a node follows its children but precedes its next sibling, so A comes before B.
    // MakeFamily flagged only the family, and Q has no entry.
    f.p->fUnregisterResourceClientsList();
    EXPECT_EQ(gSchemaLog, (std::vector<std::string>{"unregister A1", "unregister A", "unregister B", "unregister P"}));
    // Makes the next walk pass over Q, while the family, just unregistered, is registered again.
    q->fFlags |= FWORLDNODE_REGISTERED;

    gSchemaLog.clear();
    f.p->fRegisterResourceClientsList(world);
    EXPECT_EQ(gSchemaLog, (std::vector<std::string>{"register P", "register A", "register A1", "register B"}))
        << "Q was registered already";

    gSchemaLog.clear();
    // Children go first, then the rest of the ring, then the node itself. From P that is A1, then
    // B before A, then Q before P. The 3 is the pass number, which shows up in the log.
    f.p->fPreShutdownList(3);
    EXPECT_EQ(gSchemaLog, (std::vector<std::string>{"shutdown3 A1", "shutdown3 B", "shutdown3 A", "shutdown3 Q",
                                                    "shutdown3 P"}));

    gSchemaLog.clear();
    // Same order as the shutdown walk, but it destroys outright: no unregister or shutdown entries
    // appear, although Q is still flagged as registered. Both f and q dangle afterwards.
    f.p->fDeleteNodeList();
    EXPECT_EQ(gSchemaLog, (std::vector<std::string>{"destroy A1", "destroy B", "destroy A", "destroy Q", "destroy P"}));
    EXPECT_EQ(sector->fNodeCount, 0);
    EXPECT_EQ(sector->fFirstNode, nullptr);
}

TEST_F(NodeDeletion, RegistrationSetsAndClearsTheFlagWithTheClassAndTheList)
{
    CFWorldNode* node = Make(FWORLDNODETYPE_REFPOINT, "reg");
    node->fEntityClass = frGetEntityClass(bkStringLwrCRC("Test Light", 0), 1);
    node->RegisterResourceClients(world, 1, 2);
    EXPECT_TRUE(node->fFlags & FWORLDNODE_REGISTERED);
    EXPECT_TRUE(node->fEntityClass->fFlags & FENTITYCLASS_CLIENTSREGISTERED);
    node->UnregisterResourceClients();
    EXPECT_FALSE(node->fFlags & FWORLDNODE_REGISTERED);
    EXPECT_FALSE(node->fEntityClass->fFlags & FENTITYCLASS_CLIENTSREGISTERED);
}

// Nodes sharing a class hold its clients once: the first registration takes
// them, the last node to let go (unregistered or taken apart) gives them back.
TEST_F(NodeDeletion, NodesSharingAClassRegisterItsClientsOnceForAll)
{
    // The holder count runs 3 after the loop, still 3 after the repeat, 2 once node 0 lets go
    // (twice, counted once), 1 after node 1 and 0 after node 2. The class keeps its flag until
    // that last step.
    CFEntityClass* shared = frGetEntityClass(bkStringLwrCRC("Test Light", 0), 0);
    CFWorldNode* nodes[3];
    for (int i = 0; i < 3; i++) {
        nodes[i] = Make(FWORLDNODETYPE_REFPOINT, "shared" + std::to_string(i));
        shared->AddRef();
        nodes[i]->fEntityClass = shared;
        nodes[i]->RegisterResourceClients(world, 1, 2);
    }
    nodes[0]->RegisterResourceClients(world, 1, 2);   // again: still one holder
    EXPECT_EQ(shared->fHolders, 3);
    EXPECT_TRUE(shared->fFlags & FENTITYCLASS_CLIENTSREGISTERED);

    nodes[0]->UnregisterResourceClients();
    nodes[0]->UnregisterResourceClients();   // again: lets go only once
    nodes[1]->Delete();
    EXPECT_EQ(shared->fHolders, 1);
    EXPECT_TRUE(shared->fFlags & FENTITYCLASS_CLIENTSREGISTERED);
    // Plain delete goes straight to the destructor without Delete(), so the destructor has to give
    // up the node's hold on the class itself.
    delete nodes[2];   // taken apart while registered
    EXPECT_EQ(shared->fHolders, 0);
    EXPECT_FALSE(shared->fFlags & FENTITYCLASS_CLIENTSREGISTERED);
    shared->Release();
}

// The running node deletes a node of the test's choosing.
CFWorldNode* gDoomed;
// Logs before deleting, so that whatever the deletion itself logs comes after "delete".
void faDeleteDoomed(CFFunctionActionParms*)
{
    gSchemaLog.push_back("delete");
    gDoomed->Delete();
}

TEST_F(NodeDeletion, ANodeDeletedByItsOwnListGoesWhenTheListsStepEnds)
{
    const uint32_t deleteKey = AddTestAction("DeleteDoomed", faDeleteDoomed);
    WsAction remove;
    remove.key = deleteKey;
    WsAction after;
    after.key = kLogKey();
    after.parameters = {wsString("after"), wsInt(1)};
    WsNode record;
    record.actionListRunning = true;
    record.timerRunning = true;
    // The deleting action stands first, so the "after" entry proves that the list carries on past
    // its own node's deletion.
    record.actions = {remove, after};

    LoggingNode* parent = MakeLogging("parent");
    CFWorldNode* self = Load(FWORLDNODETYPE_NODE, "self", record, parent);
    gDoomed = self;
    // The node is gone when this returns, so the checks that follow go through the world and the
    // parent, not through self.
    self->Update();
    EXPECT_EQ(gSchemaLog, (std::vector<std::string>{"delete", "after", "free after"}));
    EXPECT_EQ(world->FindNodeByCrc(bkStringLwrCRC("self", 0), nullptr, 1), nullptr);
    EXPECT_EQ(parent->fFirstChild, nullptr);

    // A list that deletes its node's parent takes the node with it.
    gSchemaLog.clear();
    CFWorldNode* child = Load(FWORLDNODETYPE_NODE, "child", record, parent);
    // Replaces the pointer to the node already gone before the action can run again.
    gDoomed = parent;
    // The parent's teardown is logged after "after", so it too waits for the step to end. The
    // child is not a logging node: the freeing of its action's parameters is what shows it went.
    child->Update();
    EXPECT_EQ(gSchemaLog, (std::vector<std::string>{"delete", "after", "unregister parent", "shutdown0 parent",
                                                    "destroy parent", "free after"}));
    EXPECT_EQ(sector->fNodeCount, 0);
}

}   // namespace
