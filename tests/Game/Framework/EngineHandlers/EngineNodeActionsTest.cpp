// The engine's node actions over the fixture world: tables of calls against
// flags, groups with empty slots, copies, created nodes, attachments,
// placing, moving and turning; a block naming a node that another block
// deleted, and the node of that name made again.
#include <gtest/gtest.h>

#include <cmath>

#include "Game/Framework/EngineHandlers/EngineHandlerTestEnv.h"
#include "GameSchema/fScriptBlocks.h"
#include "GameSchema/fScriptHandlers.h"
#include "bCollision/bSimulation/bBody.h"
#include "bMaths/bMathsQuat.h"
#include "feCore/CFModeStack.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldNodeSimple.h"
#include "frRuntime/CFWorldNodeSimulation.h"
#include "frRuntime/frRegistries.h"
#include "frRuntime/frScriptNodeReference.h"

namespace {

// Checks that the engine's node actions change the fixture world as their blocks ask. A test fills
// a block, runs the handler and reads the result from the nodes' flags, links or transforms.
// Blocks refer to nodes by CRC and pointer together, and much of what is tested is when that pair
// may still be used after nodes are deleted, replaced or looked up in another world. Transform
// results are read from the next transform, which the moving actions write.
constexpr uint32_t kShownEnabled = FWORLDNODE_SHOWN | FWORLDNODE_ENABLED;

// The plain function form is what the node factory registry takes. The new node belongs to the
// tree it is attached to and goes when the world is freed.
CFWorldNode* MakeTestNode() { return new ("File", 0, BALLOC_GAME) CFWorldNodeRefPoint; }

struct EngineNodeActions : EngineHandlerTest {
    void ShowNode(const char* name, int8_t show)
    {
        CFFaShowNode block;
        block.fNode = Ref(name);
        block.fShow = show;
        FaShowNode(&block);
    }
    // Siblings form a ring, so the walk ends when the next one is the first again; testing for
    // null alone would loop forever. A node without children gives an empty list.
    std::vector<std::string> Children(const char* name) const
    {
        std::vector<std::string> names;
        CFWorldNode* first = Get(name)->fFirstChild;
        for (CFWorldNode* child = first; child; child = child->fNextSibling == first ? nullptr : child->fNextSibling)
            names.push_back(child->fName);
        return names;
    }
    // The pointer goes straight into the node's transform, so it shows later changes and is valid
    // only while the node lives.
    const float* Position(const char* name) const { return Get(name)->fNextTransform->fPosition; }
};

TEST_F(EngineNodeActions, ShowAndEnableTakeBitZeroThroughTheNodesOwnOperations)
{
    struct Case {
        int8_t value;
        bool set;
    };
    // Bit zero alone decides: 2 is binary 10 and means off, while 3 and -1 have the bit set and
    // mean on.
    const Case cases[] = {{1, true}, {0, false}, {2, false}, {3, true}, {-1, true}};
    CFWorldNode* subject = Get("Subject");
    for (const Case& c : cases) {
        // The flip makes an action that does nothing visible: value 0 leaves both bits clear, the
        // flip sets them, and value 2 then has to clear them again.
        subject->fFlags ^= kShownEnabled;   // from the other state
        CFFaShowNode show;
        CFFaEnableNode enable;
        show.fNode = enable.fNode = Ref("Subject");
        show.fShow = enable.fEnable = c.value;
        FaShowNode(&show);
        FaEnableNode(&enable);
        EXPECT_EQ(bool(subject->fFlags & FWORLDNODE_SHOWN), c.set) << int(c.value);
        EXPECT_EQ(bool(subject->fFlags & FWORLDNODE_ENABLED), c.set) << int(c.value);
    }
}

TEST_F(EngineNodeActions, GroupActionsReachEveryPresentMemberAndLeaveTheGroupAlone)
{
    // Offset is cleared along with the members to serve as a control, since it is not in the
    // group.
    for (const char* name : {"Subject", "Marker", "Squad", "Offset"})
        Get(name)->fFlags &= ~kShownEnabled;
    CFFaShowGroup show;
    CFFaEnableGroup enable;
    show.fGroup = enable.fGroup = Ref("Squad");
    show.fShow = enable.fEnable = 1;
    FaShowGroup(&show);
    FaEnableGroup(&enable);
    for (const char* member : {"Subject", "Marker"})
        EXPECT_EQ(Get(member)->fFlags & kShownEnabled, kShownEnabled) << member;
    EXPECT_EQ(Get("Squad")->fFlags & kShownEnabled, 0u) << "the group itself";
    EXPECT_EQ(Get("Offset")->fFlags & kShownEnabled, 0u) << "no member";
    // A node of another kind is no group.
    show.fGroup = Ref("Parent");
    // Child was not among the nodes cleared above, so it stays shown unless Parent's children are
    // wrongly treated as group members.
    show.fShow = 0;
    FaShowGroup(&show);
    EXPECT_TRUE(Get("Child")->fFlags & FWORLDNODE_SHOWN);
}

TEST_F(EngineNodeActions, AReferenceIsTakenOnlyWhileTheWorldHoldsThatNodeUnderItsName)
{
    // A pointer that is not the node of the reference's name, as a deleted
    // node's address taken again would be, is not used.
    Get("Subject")->fFlags &= ~FWORLDNODE_SHOWN;
    CFFaShowNode block;
    // Both nodes exist, so neither half of the reference is wrong by itself. Only comparing the
    // pointer with the node found under the CRC uncovers the mismatch.
    block.fNode = {bkStringLwrCRC("Marker", 0), Get("Subject")};
    block.fShow = 1;
    FaShowNode(&block);
    EXPECT_FALSE(Get("Subject")->fFlags & FWORLDNODE_SHOWN);
    EXPECT_EQ(frScriptNode(block.fNode), nullptr);
    block.fNode = Ref("Subject");
    EXPECT_EQ(frScriptNode(block.fNode), Get("Subject"));
    // The reference itself is unchanged and still right for the level; the lookup goes by the
    // current mode and fails there.
    feModeStack->fCurrentMode = staticWorld;
    EXPECT_EQ(frScriptNode(block.fNode), nullptr) << "another world's tree";
}

TEST_F(EngineNodeActions, ANodeDeletedByOneBlockIsMissingForAnotherUntilANodeOfItsNameIsMade)
{
    CFFaDeleteNode remove;
    // All three references are taken while the nodes are alive, because Ref would give null
    // pointers once they are deleted.
    remove.fNode = Ref("Parent");
    CFFaShowNode show;
    show.fNode = Ref("Child");   // deleted with its parent
    show.fShow = 0;
    CFFaDetachNode detach;       // looks its node up again
    detach.fNode = Ref("Child");
    FaDeleteNode(&remove);
    // The deleting block clears its own pointer. The show block gets no such notice and still
    // holds Child's old address.
    EXPECT_EQ(remove.fNode.node, nullptr);
    EXPECT_EQ(Get("Parent"), nullptr);
    FaShowNode(&show);   // reads nothing of the freed node
    FaDetachNode(&detach);
    EXPECT_EQ(detach.fNode.node, nullptr) << "nothing of the name";
    FaDeleteNode(&remove);   // a second run finds nothing to delete

    // A node named Child again: the looking-up block finds and keeps it.
    CFWorldNode* again = Get("Offset")->ReplicateNode(nullptr, Get("Offset")->fSector, FATTACH_SIBLING, "Child", 0);
    // The format holds no placeholder, so the copy is named exactly Child and answers to the CRC
    // of the freed node.
    ASSERT_NE(again, nullptr);
    again->fFlags |= FWORLDNODE_SHOWN;
    FaDetachNode(&detach);
    EXPECT_EQ(detach.fNode.node, again);
    show.fNode = {bkStringLwrCRC("Child", 0), again};
    FaShowNode(&show);
    EXPECT_FALSE(again->fFlags & FWORLDNODE_SHOWN);
    // The pointer is null since the first delete, so setting the CRC alone makes the action look
    // the new node up.
    remove.fNode.crc = bkStringLwrCRC("Child", 0);
    FaDeleteNode(&remove);
    EXPECT_EQ(Get("Child"), nullptr) << "deleted through a name looked up again";
}

TEST_F(EngineNodeActions, CreateNodeNeedsASectorOrAParent)
{
    // A negative result means that the registration failed.
    ASSERT_GE(frRegisterNodeFactory("EngineTestNode", MakeTestNode), 0);
    CFFaCreateNode block;
    // The factory's name is hashed as written, while node names are lower-cased first. Mixing the
    // two functions up would find nothing.
    block.fFactory = bkStringCRC("EngineTestNode", 0);
    FaCreateNode(&block);
    EXPECT_EQ(Children("Parent"), std::vector<std::string>{"Child"}) << "neither: nothing";
    block.fParent = Ref("Parent");
    FaCreateNode(&block);
    const std::vector<std::string> children = Children("Parent");
    ASSERT_EQ(children.size(), 2u);
    // In a ring of siblings the one before the first is the last, which is where the created node
    // was added.
    CFWorldNode* made = Get("Parent")->fFirstChild->fPrevSibling;
    EXPECT_EQ(made->fSector, Get("Parent")->fSector) << "the parent's sector";
    EXPECT_NE(dynamic_cast<CFWorldNodeRefPoint*>(made), nullptr);
    block.fFactory = bkStringCRC("NoSuchNode", 0);
    FaCreateNode(&block);
    EXPECT_EQ(Children("Parent").size(), 2u) << "no factory of the CRC";
}

TEST_F(EngineNodeActions, ReplicateMakesAChildlessCopyUnderTheRelativeOrAtTheTopLevel)
{
    CFFaReplicateNode block;
    block.fNode = Ref("Parent");
    FaReplicateNode(&block);
    EXPECT_EQ(Get("CopyOfParent"), nullptr) << "neither a sector nor a relative";
    // A sector alone is enough and puts the copy at the top level, without a parent.
    block.fSector = SectorRef("World");
    FaReplicateNode(&block);
    CFWorldNode* top = Get("CopyOfParent");
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->fParent, nullptr);
    EXPECT_EQ(top->fFirstChild, nullptr) << "the source's children are not copied";
    block.fNode = Ref("Marker");
    block.fParent = Ref("Subject");
    // The sector is cleared so that the copy can get one only from its new relative, Subject.
    block.fSector = {};
    FaReplicateNode(&block);
    CFWorldNode* child = Get("CopyOfMarker");
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->fParent, Get("Subject"));
    EXPECT_EQ(child->fSector, Get("Subject")->fSector);
}

TEST_F(EngineNodeActions, AttachFollowsTheTargetAndMovesFromAnEarlierOne)
{
    CFFaAttachNode attach;
    attach.fNode = Ref("Marker");   // a dummy is no advanced node
    attach.fTarget = Ref("Subject");
    // Marker is of the wrong class for attaching, so this call is there to be ignored without
    // harm.
    FaAttachNode(&attach);
    attach.fNode = {bkStringLwrCRC("Offset", 0), nullptr};   // looked up
    FaAttachNode(&attach);
    auto* offset = Get<CFWorldNodeAdvanced>("Offset");
    EXPECT_EQ(offset->fAttachedTo, Get("Subject"));
    // The three highest bits must all be set, hence the comparison with the whole mask and not
    // just with nonzero.
    EXPECT_EQ(offset->fAttachmentFlags & 0xE0000000, 0xE0000000);
    // No detach comes between the two, so attaching again has to release the earlier target by
    // itself.
    attach.fTarget = Ref("Parent");
    FaAttachNode(&attach);
    EXPECT_EQ(offset->fAttachedTo, Get("Parent"));
    CFFaDetachNode detach;
    detach.fNode = Ref("Offset");
    FaDetachNode(&detach);
    EXPECT_EQ(offset->fAttachedTo, nullptr);
}

TEST_F(EngineNodeActions, PlaceMoveAndRotateSetTheNextTransform)
{
    Place("Subject", 10, 20, 30);
    CFFaPlaceNode place;
    place.fNode = Ref("Offset");
    place.fTarget = Ref("Subject");
    FaPlaceNode(&place);
    EXPECT_EQ(Position("Offset")[1], 20.0f);

    // Turned a quarter about z, the node's own y axis (its up vector) lies along the world's x.
    CFTransform* transform = Get("Subject")->GetSafeTransform();
    // A quaternion holds the half angle, and sine and cosine of 45 degrees are both the square
    // root of 0.5, which makes a 90 degree turn.
    const float s = std::sqrt(0.5f);
    const float turned[4] = {0, 0, s, s};
    transform->SetOrientation(turned);
    TBVector up;
    bmQuatToUpVector(up, turned);
    // The direction is taken from the maths library and only its size is checked, so the test
    // doesn't depend on the sense of rotation.
    ASSERT_NEAR(std::fabs(up[0]), 1.0f, 1e-5f);
    CFFaMoveNode move;
    move.fNode = Ref("Subject");
    // With fLocal set, the 2 runs along the node's own up vector: x changes by 2 one way or the
    // other and y stays at 20.
    fSetVector(move.fOffset, 0, 2, 0);
    move.fLocal = 1;
    FaMoveNode(&move);
    EXPECT_NEAR(Position("Subject")[0], 10.0f + 2.0f * up[0], 1e-5f);
    EXPECT_NEAR(Position("Subject")[1], 20.0f, 1e-5f);
    // The committed position is still 10, 20, 30, so the world-space offset gives x 10 and y 22.
    // Starting from the next transform would have kept the local move's change in x.
    move.fLocal = 0;
    FaMoveNode(&move);
    EXPECT_NEAR(Position("Subject")[0], 10.0f, 1e-5f) << "from the committed position, not the next";
    EXPECT_NEAR(Position("Subject")[1], 22.0f, 1e-5f);

    // A quarter turn about y takes the forward axis to the side.
    const float identity[4] = {0, 0, 0, 1};
    // The committed orientation is reset first, because the earlier quarter turn would otherwise
    // be part of the result.
    transform->SetOrientation(identity);
    CFFaRotateNode rotate;
    rotate.fNode = {bkStringLwrCRC("Subject", 0), nullptr};   // looked up
    // Angles are in degrees, with index 1 turning about y.
    rotate.fAngles[1] = 90.0f;
    FaRotateNode(&rotate);
    TBVector forward;
    bmQuatToForwardVector(forward, Get("Subject")->fNextTransform->fOrientation);
    EXPECT_NEAR(std::fabs(forward[0]), 1.0f, 1e-5f);
    EXPECT_NEAR(forward[2], 0.0f, 1e-5f);

    // A simulation object's body follows a move.
    move.fNode = Ref("Crate");
    fSetVector(move.fOffset, 0, 100, 0);
    FaMoveNode(&move);
    // The crate starts at height 10, so 100 more gives 110. No simulation step runs between, so
    // the action has to move the body itself.
    EXPECT_NEAR(Get<CFWorldNodeSimulationObject>("Crate")->fGetBody()->position[1], 110.0f, 1e-3f);
}

}   // namespace
