// Nodes from end to end: plain and advanced records with a subtree and
// attachments, written by the tools, read into a sector, fixed up, updated
// frame by frame, found by name, copied, re-attached and deleted, with the
// heap as it was at the end.
#include "bDisplay/bDisplay.h"
#include "bKernel/bString.h"
#include "feCore/CFSystem.h"
#include "frRuntime/CFActionListEntry.h"
#include "frWorldNodeTestEnv.h"

namespace {

using NodeScenario = WorldNodeTest;

WsPlacement At(float x, float y, float z)
{
    WsPlacement placement;
    placement.position[0] = x;
    placement.position[1] = y;
    placement.position[2] = z;
    return placement;
}

WsAdvancedNode Moving(WsPlacement placement)
{
    WsAdvancedNode record;
    record.node.transform = placement;
    record.node.isStatic = false;
    return record;
}

CFWorldNode* Find(CFMode_World* world, const char* name)
{
    return world->FindNodeByCrc(bkStringLwrCRC(name, 0), nullptr, 1);
}

TEST_F(NodeScenario, RecordsBecomeNodesThatFollowCopyMoveAndGo)
{
    WsAdvancedNode crane = Moving(At(0.0f, 0.0f, 0.0f));
    WsAction note;
    note.key = kLogKey();
    note.repeatForEver = true;
    note.parameters = {wsString("crane"), wsInt(1)};
    crane.node.actions = {note};
    crane.node.actionListRunning = true;
    crane.node.timerRunning = true;
    WsAdvancedNode arm = Moving(At(0.0f, 0.0f, 0.0f));
    arm.attachment = WsAttachment{"Crane", "", true, true, false, At(0.0f, 5.0f, 0.0f)};
    WsNode hook;
    hook.target = "Crane";
    WsAdvancedNode cargo = Moving(At(9.0f, 9.0f, 9.0f));
    cargo.attachment = WsAttachment{"Arm", "", true, true, true, {}};
    WsAdvancedNode ghost = Moving(At(0.0f, 0.0f, 0.0f));
    ghost.attachment = WsAttachment{"Hook", "", true, true, true, {}};

    CFWorldNodeAdvanced* craneNode = Load("Crane", crane);
    craneNode->fEntityClass = frGetEntityClass(bkStringLwrCRC("Test Light", 0), 0);
    CFWorldNodeAdvanced* armNode = Load("Arm", arm, craneNode);
    CFWorldNode* hookNode = Load(FWORLDNODETYPE_NODE, "Hook", hook, armNode);
    CFWorldNodeAdvanced* cargoNode = Load("Cargo", cargo);
    CFWorldNodeAdvanced* ghostNode = Load("Ghost", ghost);
    const std::vector<CFWorldNodeAdvanced*> movers = {cargoNode, armNode, craneNode, ghostNode};
    FixUp({craneNode, armNode, hookNode, cargoNode, ghostNode});

    EXPECT_EQ(armNode->fAttachedTo, craneNode);
    EXPECT_EQ(cargoNode->fAttachedTo, armNode);
    EXPECT_EQ(ghostNode->fAttachedTo, nullptr) << "a plain node is followed by nothing";
    EXPECT_NE(log.find("'Ghost' follows nothing"), std::string::npos);
    EXPECT_EQ(hookNode->fTarget, craneNode);
    EXPECT_EQ(hookNode->fRoom, nullptr);
    EXPECT_EQ(Find(world, "HOOK"), hookNode);

    // Three frames: the crane moves one unit a frame; the others follow it
    // the same frame, whichever of them is visited first.
    static_cast<CFMovingTransform*>(craneNode->fTransform)->fVelocity[0] = 1.0f;
    CFSystem::deltaT60ths = 1.0f;
    CFSystem::deltaTSeconds = 1.0f / 60.0f;
    for (int frame = 1; frame <= 3; frame++) {
        bFlipCount++;
        craneNode->Update();
        for (CFWorldNodeAdvanced* node : movers)
            node->PostUpdate();
        for (CFWorldNodeAdvanced* node : movers)
            node->fEndUpdate();
        EXPECT_EQ(craneNode->fTransform->fPosition[0], float(frame));
        EXPECT_EQ(armNode->fTransform->fPosition[0], float(frame));
        EXPECT_EQ(armNode->fTransform->fPosition[1], 5.0f);
        EXPECT_EQ(cargoNode->fTransform->fPosition[0], float(frame)) << "frame " << frame;
        EXPECT_EQ(cargoNode->fTransform->fPosition[1], 5.0f);
    }
    EXPECT_EQ(gSchemaLog, (std::vector<std::string>{"fixup crane", "crane", "crane", "crane"}));
    EXPECT_FLOAT_EQ(craneNode->fTimer, 3.0f / 60.0f);

    // The crane is the sector's first node: copied with its children, its
    // ring comes along too, and every copy is caught up and registered.
    CFWorldNode* copy = craneNode->ReplicateNode(nullptr, sector, FATTACH_SIBLING, "CopyOf%s", 1);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(Ring(sector->fFirstNode, &CFWorldNode::fNextSibling),
              (std::vector<std::string>{"Crane", "Cargo", "Ghost", "CopyOfCrane", "CopyOfGhost", "CopyOfCargo"}));
    EXPECT_EQ(sector->fNodeCount, 10);
    EXPECT_EQ(copy->fEntityClass, craneNode->fEntityClass);
    auto* armCopy = static_cast<CFWorldNodeAdvanced*>(Find(world, "CopyOfArm"));
    ASSERT_NE(armCopy, nullptr);
    EXPECT_EQ(armCopy->fParent, copy);
    EXPECT_EQ(armCopy->fAttachedTo, craneNode) << "a copy follows the source's target";
    EXPECT_EQ(static_cast<CFWorldNodeAdvanced*>(Find(world, "CopyOfCargo"))->fAttachedTo, armNode);
    EXPECT_NE(Find(world, "CopyOfHook"), nullptr);
    for (CFWorldNode* made : {copy, Find(world, "CopyOfHook")})
        EXPECT_TRUE(made->fFlags & FWORLDNODE_REGISTERED);

    // Re-attached under the copy, the cargo keeps following the arm.
    cargoNode->ReattachNode(copy, nullptr);
    EXPECT_EQ(Ring(copy->fFirstChild, &CFWorldNode::fNextSibling), (std::vector<std::string>{"CopyOfArm", "Cargo"}));
    EXPECT_EQ(cargoNode->fAttachedTo, armNode);

    // Deleting the crane takes the arm and the hook; whatever followed them lets go.
    craneNode->Delete();
    EXPECT_EQ(Find(world, "Arm"), nullptr);
    EXPECT_EQ(Find(world, "Hook"), nullptr);
    EXPECT_EQ(cargoNode->fAttachedTo, nullptr);
    EXPECT_EQ(armCopy->fAttachedTo, nullptr);
    EXPECT_EQ(sector->fNodeCount, 7);
    bFlipCount++;
    for (CFWorldNodeAdvanced* node : {cargoNode, armCopy})
        node->fEndUpdate();
    EXPECT_EQ(cargoNode->fTransform->fPosition[0], 3.0f);
}

}   // namespace
