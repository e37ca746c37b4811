// Nodes with classes of the generated test schema: the class's node
// references are found through the world's search tree on the node's
// pass-0 fix-up, a private class and a private render state are copied with
// the node (and fixed up again), and the class registers its clients with the node.
#include "bKernel/bString.h"
#include "feCore/CFResourceHandler.h"
#include "frSchemaTestSupport.h"
#include "frWorldNodeTestEnv.h"

namespace {

class NodeSchema : public WorldNodeTest {
protected:
    void SetUp() override
    {
        WorldNodeTest::SetUp();
        feResourceHandler = new ("File", 0, BALLOC_ENGINE) CFResourceHandler;
    }

    void TearDown() override
    {
        if (sector->fFirstNode)
            sector->fFirstNode->fDeleteNodeList();
        delete feResourceHandler;
        feResourceHandler = nullptr;
        WorldNodeTest::TearDown();
    }

    // A class record of the test schema written by field name.
    static WsEntityClass Record(const std::string& display, int kind, const WsValues& values)
    {
        WsEntityClass record;
        std::string error;
        EXPECT_TRUE(wsClassRecord(wsTestSchema, display, kind, values, &record, &error)) << error;
        return record;
    }
};

TEST_F(NodeSchema, AClassFindsItsNodesThroughTheTreeAndTravelsWithCopies)
{
    CFWorldNode* crane = Make(FWORLDNODETYPE_REFPOINT, "Crane");
    CFWorldNode* hook = Make(FWORLDNODETYPE_NODE, "Hook");
    WsAdvancedNode record;
    record.renderState = Record("Test Fused", 2, {{"fKeptWord", 44}});
    CFWorldNodeAdvanced* rider = Load("Rider", record);
    // The class is the world reader's to read: a private copy naming two nodes.
    WsTokens classTokens;
    wsEntityClass(&classTokens, Record("Test Plain Child", 1, {{"fFollow", "Crane"}, {"fTarget", "HOOK"}}));
    Open(classTokens, WsForm::Binary);
    rider->fEntityClass = world->fParser.fGetNextEntityClass(1);
    ASSERT_NE(rider->fEntityClass, nullptr);
    FixUp({crane, hook, rider});

    auto* plain = static_cast<CECTestPlainChild*>(rider->fEntityClass);
    EXPECT_EQ(plain->fFollow.node, crane);
    EXPECT_EQ(plain->fTarget.node, hook);
    EXPECT_TRUE(plain->fFlags & FENTITYCLASS_CLIENTSREGISTERED);
    auto* fused = static_cast<CECTestFused*>(rider->fRenderStateClass);
    ASSERT_NE(fused, nullptr);
    EXPECT_EQ(fused->fKeptWord, 44u);
    EXPECT_FALSE(fused->fFlags & FENTITYCLASS_SHARED) << "a private copy, whatever the record's kind";

    // The copy's private classes are copies; its fix-up finds the same nodes.
    auto* copy = static_cast<CFWorldNodeAdvanced*>(rider->ReplicateNode(nullptr, sector, FATTACH_SIBLING, "Copy%s", 0));
    auto* copied = static_cast<CECTestPlainChild*>(copy->fEntityClass);
    ASSERT_NE(copied, plain);
    EXPECT_EQ(copied->fFollow.node, crane);
    EXPECT_EQ(copied->fTarget.node, hook);
    EXPECT_NE(copy->fRenderStateClass, rider->fRenderStateClass);
    EXPECT_EQ(static_cast<CECTestFused*>(copy->fRenderStateClass)->fKeptWord, 44u);
    EXPECT_TRUE(copy->fFlags & FWORLDNODE_REGISTERED);

    copy->Delete();
    rider->Delete();
}

}   // namespace
