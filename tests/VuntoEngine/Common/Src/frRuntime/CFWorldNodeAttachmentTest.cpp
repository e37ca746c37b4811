// Attachments and the advanced node's frame: what a follower copies, the
// offset in the followed space, chains committed in order once per flip,
// teleports, velocities, portals, and links that must not outlive a node.
#include <cmath>

#include "bDisplay/bDisplay.h"
#include "bKernel/bString.h"
#include "bMaths/bMathsQuat.h"
#include "feCore/CFSystem.h"
#include "frRuntime/CFWorldNodeSimulation.h"
#include "frRuntime/CFWorldNodeRoom.h"
#include "frWorldNodeTestEnv.h"

namespace {

// Fixture for nodes that move and follow. The tests play the frame by hand: UpdateAttachment fills
// a follower's next transform, fEndUpdate commits next to current, and Flip opens the next frame.
// The order of calls in a test is therefore part of what it checks.
class NodeAttachment : public WorldNodeTest {
protected:
    // A moving advanced node at the position.
    CFWorldNodeAdvanced* Mover(const std::string& name, float x, float y, float z, CFWorldNode* parent = nullptr)
    {
        CFWorldNodeAdvanced* node = MakeAdvanced(name, parent);
        // A node without this flag is skipped by fEndUpdate, so the commit tests depend on it.
        node->fFlags |= FWORLDNODE_ENABLED;
        node->InitNode();
        // Current and next start out equal, so a commit changes nothing until a test moves one of
        // them.
        node->fTransform->SetPosition(x, y, z);
        node->fNextTransform->SetPosition(x, y, z);
        return node;
    }

    // The next flip: every node may end its update again.
    static void Flip() { bFlipCount++; }
};

// A quarter turn about +Y: local +X goes to world +Z.
void QuarterTurn(CFTransform* transform)
{
    // Sine and cosine of half the angle: at 45 degrees both are sqrt(0.5). The real part comes
    // last, so no turn is (0, 0, 0, 1).
    const float s = std::sqrt(0.5f);
    const TBQuaternion q = {0.0f, s, 0.0f, s};
    transform->SetOrientation(q);
}

TEST_F(NodeAttachment, TheWholeMatrixOrThePartsTheFlagsName)
{
    CFWorldNodeAdvanced* target = Mover("target", 1.0f, 2.0f, 3.0f);
    QuarterTurn(target->fTransform);
    // The scale is what tells the two followers apart: the whole matrix carries it, the position
    // and orientation flags do not.
    target->fTransform->SetScale(2.0f, 2.0f, 2.0f);
    CFWorldNodeAdvanced* whole = Mover("whole", 0.0f, 0.0f, 0.0f);
    CFWorldNodeAdvanced* parts = Mover("parts", 0.0f, 0.0f, 0.0f);
    whole->MakeAttachment(target, 0, FATTACHMENT_MATRIX);
    parts->MakeAttachment(target, 0, FATTACHMENT_POSITION | FATTACHMENT_ORIENTATION);
    // With a node CRC of 0 the source is the target's own transform, not a copy or a transform in
    // between.
    EXPECT_EQ(whole->fAttachmentSource, target->fTransform);
    for (CFWorldNodeAdvanced* follower : {whole, parts}) {
        follower->UpdateAttachment();
        // UpdateAttachment writes the next transform. The current one would follow only at the
        // commit, which this test does not run.
        EXPECT_EQ(follower->fNextTransform->fPosition[2], 3.0f);
        EXPECT_FLOAT_EQ(follower->fNextTransform->fOrientation[1], std::sqrt(0.5f));
    }
    EXPECT_EQ(whole->fNextTransform->fScale[0], 2.0f);
    // The scaled flag is raised on the current transform although the scale itself was written to
    // the next one.
    EXPECT_TRUE(whole->fTransform->fFlags & FTRANSFORM_SCALED);
    EXPECT_EQ(parts->fNextTransform->fScale[0], 1.0f);
    EXPECT_FALSE(parts->fTransform->fFlags & FTRANSFORM_SCALED);
}

TEST_F(NodeAttachment, TheOffsetIsAppliedInTheFollowedSpace)
{
    CFWorldNodeAdvanced* target = Mover("target", 10.0f, 0.0f, 0.0f);
    QuarterTurn(target->fTransform);
    target->fTransform->SetScale(2.0f, 2.0f, 2.0f);
    // The test holds the first reference to this offset, and each follower below takes another.
    auto* offset = new ("File", 0, FALLOC_RUNTIME) CFTransform(FTRANSFORM_ORIENTED);
    offset->SetPosition(1.0f, 0.0f, 0.0f);
    // The same offset goes through both modes, since the position must come out the same whether
    // or not the follower also copies scale and turn.
    for (uint32_t flags : {uint32_t(FATTACHMENT_MATRIX), uint32_t(FATTACHMENT_POSITION)}) {
        CFWorldNodeAdvanced* follower = Mover("follower" + std::to_string(flags), 0.0f, 0.0f, 0.0f);
        follower->SetAttachmentOffset(offset);
        follower->MakeAttachment(target, 0, flags);
        follower->UpdateAttachment();
        // (1, 0, 0) scaled by 2, turned onto +Z, moved to the target.
        EXPECT_NEAR(follower->fNextTransform->fPosition[0], 10.0f, 1e-5f);
        EXPECT_NEAR(follower->fNextTransform->fPosition[1], 0.0f, 1e-5f);
        EXPECT_NEAR(follower->fNextTransform->fPosition[2], 2.0f, 1e-5f);
        // Only the matrix follower takes over the scale of 2 and the turn (real part sqrt(0.5)).
        // The position follower uses them to place the offset but keeps scale 1 and no turn (real
        // part 1).
        const bool whole = flags == FATTACHMENT_MATRIX;
        EXPECT_NEAR(follower->fNextTransform->fScale[0], whole ? 2.0f : 1.0f, 1e-5f);
        EXPECT_NEAR(follower->fNextTransform->fOrientation[3], whole ? std::sqrt(0.5f) : 1.0f, 1e-5f);
    }
    // One reference of the test's own and one for each of the two followers.
    EXPECT_EQ(offset->fRefs, 3);
    // Gives up only the test's reference; the followers still hold theirs.
    offset->Release();
}

TEST_F(NodeAttachment, AChainIsCommittedTargetFirstOncePerFlip)
{
    CFWorldNodeAdvanced* first = Mover("first", 0.0f, 0.0f, 0.0f);
    CFWorldNodeAdvanced* second = Mover("second", 0.0f, 0.0f, 0.0f);
    CFWorldNodeAdvanced* third = Mover("third", 0.0f, 0.0f, 0.0f);
    second->MakeAttachment(first, 0, FATTACHMENT_POSITION);
    third->MakeAttachment(second, 0, FATTACHMENT_POSITION);
    // A node's stamp is compared with bFlipCount, so the counter has to advance before a new
    // commit can be expected.
    Flip();
    // Only the head of the chain is moved. The 5 can reach third in one call only if first
    // commits, second copies and commits, and third copies last; any other order would leave third
    // at 0.
    first->fNextTransform->SetPosition(5.0f, 0.0f, 0.0f);
    third->fEndUpdate();   // visited first, it lets the others commit before it
    for (CFWorldNodeAdvanced* node : {first, second, third}) {
        EXPECT_EQ(node->fTransform->fPosition[0], 5.0f) << node->fName;
        EXPECT_EQ(node->fEndUpdateStamp, bFlipCount);
    }
    // A second visit in the same frame does nothing.
    first->fNextTransform->SetPosition(7.0f, 0.0f, 0.0f);
    // The stamps already equal bFlipCount, so the 7 waits in first's next transform until the
    // following flip.
    first->fEndUpdate();
    second->fEndUpdate();
    EXPECT_EQ(first->fTransform->fPosition[0], 5.0f);
    Flip();
    // Visiting second commits its target and then itself. The walk goes towards targets and not
    // down to followers, so third keeps 5 until it is visited.
    second->fEndUpdate();
    EXPECT_EQ(first->fTransform->fPosition[0], 7.0f);
    EXPECT_EQ(second->fTransform->fPosition[0], 7.0f);
    EXPECT_EQ(third->fTransform->fPosition[0], 5.0f);
}

TEST_F(NodeAttachment, StaticAndDisabledNodesHaveNoEndOfUpdate)
{
    CFWorldNodeAdvanced* disabled = Mover("disabled", 0.0f, 0.0f, 0.0f);
    disabled->EnableNode(0);
    disabled->fNextTransform->SetPosition(1.0f, 0.0f, 0.0f);
    Flip();
    disabled->fEndUpdate();
    EXPECT_EQ(disabled->fTransform->fPosition[0], 0.0f);
    // Enabled again but now static, which shows that the static flag alone is enough to stop the
    // commit.
    disabled->fFlags |= FWORLDNODE_ENABLED | FWORLDNODE_STATIC;
    disabled->fEndUpdate();
    EXPECT_EQ(disabled->fTransform->fPosition[0], 0.0f);
    // A skipped node is not stamped either, so the stamp tells whether the node really ended its
    // update in this flip.
    EXPECT_NE(disabled->fEndUpdateStamp, bFlipCount);
}

TEST_F(NodeAttachment, ATeleportedNodeSkipsItsNextPortalCheckAndCommit)
{
    // Both the world's flag and the node's own are set, so that portal following is switched on
    // when the teleported node ends its update.
    world->fWorldFlags |= FWORLDFLAG_FOLLOWPORTALS;
    CFWorldNode* room = Make(FWORLDNODETYPE_ROOM, "room");
    CFWorldNodeAdvanced* node = Mover("jumper", 0.0f, 0.0f, 0.0f, room);
    node->fFlags |= FWORLDNODE_CHECKPORTALS;
    node->fNextTransform->SetPosition(3.0f, 0.0f, 0.0f);
    // Teleport takes the next position over into the current one at once, without waiting for a
    // flip: x is 3 right after the call.
    node->Teleport();
    EXPECT_EQ(node->fTransform->fPosition[0], 3.0f);
    node->fNextTransform->SetPosition(4.0f, 0.0f, 0.0f);
    Flip();
    // The first end of update after a teleport only uses up the teleported flag. The 4 stays in
    // the next transform and is committed one flip later.
    node->fEndUpdate();
    EXPECT_EQ(node->fTransform->fPosition[0], 3.0f);
    EXPECT_FALSE(node->fTransform->fFlags & FTRANSFORM_TELEPORTED);
    Flip();
    node->fEndUpdate();
    EXPECT_EQ(node->fTransform->fPosition[0], 4.0f);
    EXPECT_EQ(node->fRoom, room);
}

TEST_F(NodeAttachment, AMovingFollowerGetsTheVelocityOfItsJumpPerSixtieth)
{
    CFWorldNodeAdvanced* target = Mover("target", 0.0f, 0.0f, 0.0f);
    CFWorldNodeAdvanced* follower = Mover("follower", 0.0f, 0.0f, 0.0f);
    follower->MakeAttachment(target, 0, FATTACHMENT_POSITION);
    target->fTransform->SetPosition(6.0f, -3.0f, 0.0f);
    // The velocity is the jump divided by this global step: (6, -3) over 2 sixtieths gives (3,
    // -1.5). It must be set before UpdateAttachment.
    CFSystem::deltaT60ths = 2.0f;
    follower->UpdateAttachment();
    const auto* moving = static_cast<CFMovingTransform*>(follower->fTransform);
    EXPECT_EQ(moving->fVelocity[0], 3.0f);
    EXPECT_EQ(moving->fVelocity[1], -1.5f);
    // The fourth component is 1 and takes no part in the division.
    EXPECT_EQ(moving->fVelocity[3], 1.0f);
    // While time stands still the velocity is left as it was, not made infinite.
    target->fTransform->SetPosition(60.0f, 0.0f, 0.0f);
    CFSystem::deltaT60ths = 0.0f;
    follower->UpdateAttachment();
    EXPECT_EQ(moving->fVelocity[0], 3.0f);
}

TEST_F(NodeAttachment, PostUpdateMovesTheNextTransformByTheVelocity)
{
    CFWorldNodeAdvanced* node = Mover("mover", 1.0f, 0.0f, 0.0f);
    auto* moving = static_cast<CFMovingTransform*>(node->fTransform);
    moving->fVelocity[0] = 0.5f;
    CFSystem::deltaT60ths = 2.0f;
    node->PostUpdate();
    // Start 1 plus velocity 0.5 times 2 sixtieths gives 2. The current position stays at 1 until a
    // commit.
    EXPECT_EQ(node->fNextTransform->fPosition[0], 2.0f);
    EXPECT_EQ(node->fTransform->fPosition[0], 1.0f);
    // An external transform is moved by something other than its velocity, so PostUpdate leaves
    // the next position alone.
    moving->fFlags |= FTRANSFORM_EXTERNAL;
    node->PostUpdate();
    EXPECT_EQ(node->fNextTransform->fPosition[0], 2.0f);
}

TEST_F(NodeAttachment, EnablingAFollowerBringsItUpToDate)
{
    CFWorldNodeAdvanced* target = Mover("target", 0.0f, 0.0f, 0.0f);
    CFWorldNodeAdvanced* follower = Mover("follower", 0.0f, 0.0f, 0.0f);
    follower->MakeAttachment(target, 0, FATTACHMENT_MATRIX);
    follower->EnableNode(0);
    // Moved while the follower is off. EnableNode(1) has to update the attachment itself, since
    // nothing else here calls UpdateAttachment before the check.
    target->fTransform->SetPosition(0.0f, 8.0f, 0.0f);
    follower->EnableNode(1);
    EXPECT_EQ(follower->fNextTransform->fPosition[1], 8.0f);
}

TEST_F(NodeAttachment, LinksGoOnShutdownAndWithEitherEnd)
{
    CFWorldNodeAdvanced* target = Mover("target", 0.0f, 0.0f, 0.0f);
    CFWorldNodeAdvanced* a = Mover("a", 0.0f, 0.0f, 0.0f);
    CFWorldNodeAdvanced* b = Mover("b", 0.0f, 0.0f, 0.0f);
    CFWorldNodeAdvanced* c = Mover("c", 0.0f, 0.0f, 0.0f);
    for (CFWorldNodeAdvanced* follower : {a, b, c})
        follower->MakeAttachment(target, 0, FATTACHMENT_POSITION);
    // One reference of the target's own plus one for each follower. Every link that goes must give
    // its reference back, or the transform would outlive the node.
    EXPECT_EQ(target->fTransform->fRefs, 4);
    // Takes b out of the middle of the dependants, which are kept in the order they attached, so a
    // must now point past it to c.
    b->PreShutdown(0);
    EXPECT_EQ(b->fAttachedTo, nullptr);
    EXPECT_EQ(a->fNextDependant, c);
    a->Delete();
    EXPECT_EQ(target->fFirstDependant, c);
    // The target's own reference and the one c still holds.
    EXPECT_EQ(target->fTransform->fRefs, 2);
    // The target goes first: its follower lets go instead of keeping a link to it.
    target->Delete();
    EXPECT_EQ(c->fAttachedTo, nullptr);
    EXPECT_EQ(c->fAttachmentSource, nullptr);
    // With the target gone, ending the update, updating and breaking must all cope with a follower
    // that has no link.
    Flip();
    c->fEndUpdate();
    c->UpdateAttachment();
    c->BreakAttachment();
}

TEST_F(NodeAttachment, APropsActorNodeIsFollowedThroughAnActorNodeTransform)
{
    auto* prop = static_cast<CFWorldNodeProp*>(Make(FWORLDNODETYPE_PROP, "prop"));
    prop->InitNode();
    CFWorldNodeAdvanced* onNode = Mover("onNode", 0.0f, 0.0f, 0.0f);
    CFWorldNodeAdvanced* onProp = Mover("onProp", 0.0f, 0.0f, 0.0f);
    CFWorldNodeAdvanced* onPlain = Mover("onPlain", 0.0f, 0.0f, 0.0f);
    const uint32_t hand = bkStringLwrCRC("hand", 0);
    // A CRC other than 0 follows a node of the prop's actor, through a CFActorNodeTransform that
    // keeps that CRC; 0, as for onProp, follows the prop's own transform.
    onNode->MakeAttachment(prop, hand, FATTACHMENT_MATRIX);
    onProp->MakeAttachment(prop, 0, FATTACHMENT_MATRIX);
    // This target is made without Mover, so InitNode has not been called on it and it has no
    // transform. The attachment is refused with a log line and the source stays null.
    onPlain->MakeAttachment(MakeAdvanced("plain"), hand, FATTACHMENT_MATRIX);
    EXPECT_NE(onNode->fAttachmentSource, prop->fTransform);
    EXPECT_EQ(static_cast<CFActorNodeTransform*>(onNode->fAttachmentSource)->fNodeCrc, hand);
    EXPECT_EQ(onNode->fActorNodeCRC, hand);
    EXPECT_EQ(onProp->fAttachmentSource, prop->fTransform);
    EXPECT_EQ(onProp->fActorNodeCRC, 0u);
    EXPECT_EQ(onPlain->fAttachmentSource, nullptr) << "a target without a transform is not followed";
    EXPECT_NE(log.find("'onPlain' cannot follow 'plain': the target has no transform"), std::string::npos) << log;
    onNode->UpdateAttachment();
    // Breaking the link also clears the stored CRC, so no stale actor node is left for the next
    // attachment.
    onNode->BreakAttachment();
    EXPECT_EQ(onNode->fActorNodeCRC, 0u);
    // A null target is refused as well, and is logged with an empty name.
    onNode->MakeAttachment(nullptr, 0, 0);
    EXPECT_NE(log.find("'onNode' cannot follow '': no target"), std::string::npos);
}

// A simulation object that logs what the framework tells it.
class NotedObject : public CFWorldNodeSimulationObject {
public:
    void UpdatePositionInSimulation(int moved, int turned) override
    {
        // Two digits, moved then turned: "10" is a move alone and "01" a turn alone.
        gSchemaLog.push_back("position " + std::to_string(moved) + std::to_string(turned));
    }
    int fSwitchSimulation(CFWorldNode* parent) override
    {
        // The parent may be null, which is logged as "none".
        gSchemaLog.push_back(std::string("switch ") + (parent ? parent->fName : "none"));
        return 0;
    }
};

TEST_F(NodeAttachment, AFollowingSimulationObjectIsToldWhatChanged)
{
    CFWorldNodeAdvanced* target = Mover("target", 0.0f, 0.0f, 0.0f);
    auto* object = new ("File", 0, FALLOC_RUNTIME) NotedObject;
    sector->AttachSiblingNode(object, nullptr);
    Name(object, "object");
    object->InitNode();
    object->MakeAttachment(target, 0, FATTACHMENT_MATRIX);
    // The target stands where the object does, so this update reports nothing and leaves no entry
    // in the log.
    object->UpdateAttachment();
    target->fTransform->SetPosition(1.0f, 0.0f, 0.0f);
    object->UpdateAttachment();
    QuarterTurn(target->fTransform);
    // No fEndUpdate runs here, so the object's current transform is still at the origin. Changes
    // are measured against it, not against the last next transform: back at 0 counts as not moved,
    // and only the turn is reported as "01".
    target->fTransform->SetPosition(0.0f, 0.0f, 0.0f);
    object->UpdateAttachment();
    EXPECT_EQ(gSchemaLog, (std::vector<std::string>{"position 10", "position 01"}));
}

TEST_F(NodeAttachment, MovingThroughAPortalWarpsAndChangesRoom)
{
    auto* portal = static_cast<CFWorldNodePortal*>(Make(FWORLDNODETYPE_PORTAL, "portal"));
    auto* hall = static_cast<CFWorldNodeRoom*>(Make(FWORLDNODETYPE_ROOM, "hall"));
    auto* cellar = static_cast<CFWorldNodeRoom*>(Make(FWORLDNODETYPE_ROOM, "cellar"));
    CFWorldNode* simulation = Make(FWORLDNODETYPE_SIMULATION, "simulation", cellar);
    // The node that objects already in a simulation are put under when they enter the cellar,
    // instead of under the room itself.
    cellar->fReattachNode = simulation;
    CFWorldNodeAdvanced* walker = Mover("walker", 1.0f, 0.0f, 0.0f, hall);

    walker->MoveThroughPortal(portal, cellar);
    EXPECT_EQ(walker->fParent, cellar) << "a portal that does not warp only changes the room";
    EXPECT_EQ(walker->fRoom, cellar);
    EXPECT_FALSE(walker->fTransform->fFlags & FTRANSFORM_TELEPORTED);

    // This flag makes the portal warp; without it, as above, the matrix is not applied.
    portal->fPortalFlags |= FPORTAL_LINKED;
    // Row 3 of the matrix holds the translation.
    portal->fWarpMatrix[3][1] = 100.0f;   // up by 100
    walker->MoveThroughPortal(portal, hall);
    EXPECT_EQ(walker->fNextTransform->fPosition[1], 100.0f);
    // The warp reaches both transforms and sets the teleported flag, so the jump is not left for
    // the next commit.
    EXPECT_EQ(walker->fTransform->fPosition[1], 100.0f);
    EXPECT_TRUE(walker->fTransform->fFlags & FTRANSFORM_TELEPORTED);
    EXPECT_EQ(walker->fRoom, hall);

    // A simulated object goes under the room's simulation node.
    auto* object = new ("File", 0, FALLOC_RUNTIME) NotedObject;
    sector->AttachChildNode(object, hall);
    Name(object, "object");
    // A null portal changes the room without any warp.
    object->MoveThroughPortal(nullptr, cellar);
    EXPECT_EQ(object->fParent, cellar) << "not in a simulation yet";
    // Being in a simulation is what switches the new parent from the room to its fReattachNode.
    // The room is the cellar either way.
    object->fCurrentSimulationNode = simulation;
    object->MoveThroughPortal(nullptr, cellar);
    EXPECT_EQ(object->fParent, simulation);
    EXPECT_EQ(object->fRoom, cellar);

    // The placeholder rooms have no portals: checking moves nothing.
    world->fWorldFlags |= FWORLDFLAG_FOLLOWPORTALS;
    walker->fFlags |= FWORLDNODE_CHECKPORTALS;
    walker->CheckPortals();
    EXPECT_EQ(walker->fRoom, hall);
}

}   // namespace
