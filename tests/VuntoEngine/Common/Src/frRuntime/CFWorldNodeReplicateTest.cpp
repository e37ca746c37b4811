// Copies of world nodes: names, subtrees and sibling rings, the catch-up
// fix-up and registration, transforms, entity classes and attachments.
#include <cstring>

#include "bKernel/bString.h"
#include "frRuntime/CFEntityClass.h"
#include "frRuntime/CFWorldNodeAdvanced.h"
#include "frWorldNodeTestEnv.h"

namespace {

using NodeCopy = WorldNodeTest;

// The format is treated as text: "%s" becomes the name, as often as it occurs, and "%%" becomes
// one percent sign. Other sequences such as "%d" or "%n", and a lone "%" at the end, are copied as
// they stand, and a null format gives an empty name. In printf they would look for arguments that
// do not exist.
TEST(NodeNameFormat, OnlyTheNameIsEverRead)
{
    struct Case {
        const char* format;
        const char* name;
        const char* expected;
    };
    for (const Case& c : {Case{"CopyOf%s", "Door", "CopyOfDoor"}, Case{"%s-%s", "a", "a-a"},
                          Case{"100%% %s", "x", "100% x"}, Case{"%d %s %x %n", "n", "%d n %x %n"},
                          Case{"tail%", "n", "tail%"}, Case{"", "n", ""}, Case{nullptr, "n", ""}}) {
        char out[FWORLDNODE_FORMAT_SIZE];
        frFormatNodeName(out, sizeof out, c.format, c.name);
        EXPECT_STREQ(out, c.expected) << (c.format ? c.format : "null");
    }
    // Five bytes hold four characters and the terminating zero, so "CopyOfDoor" is cut to "Copy".
    char small[5];
    frFormatNodeName(small, sizeof small, "CopyOf%s", "Door");
    EXPECT_STREQ(small, "Copy");
}

TEST_F(NodeCopy, ACopyIsNamedByTheFormatAndCutTo31Characters)
{
    CFWorldNode* door = Make(FWORLDNODETYPE_REFPOINT, "Door");
    // With null as the first argument the copy goes into the sector's top-level ring, here behind
    // the source.
    CFWorldNode* copy = door->ReplicateNode(nullptr, sector, FATTACH_SIBLING, "CopyOf%s", 0);
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->fName, "CopyOfDoor");
    EXPECT_EQ(copy->fNameCRC, bkStringLwrCRC("copyofdoor", 0));
    EXPECT_EQ(world->FindNodeByCrc(copy->fNameCRC, nullptr, 1), copy);
    EXPECT_EQ(copy->fType, FWORLDNODETYPE_REFPOINT);
    EXPECT_EQ(Ring(sector->fFirstNode, &CFWorldNode::fNextSibling), (std::vector<std::string>{"Door", "CopyOfDoor"}));

    // This name already fills the 31 characters. The format adds 4 before and 5 after it, 40 in
    // all, so the cut leaves "Copy" and the first 27 characters of the name.
    CFWorldNode* long31 = Make(FWORLDNODETYPE_REFPOINT, "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234");
    CFWorldNode* cut = long31->ReplicateNode(nullptr, sector, FATTACH_SIBLING, "Copy%sOfIt!", 0);
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(std::strlen(long31->fName) + 9, 40u) << "the formatted name";
    EXPECT_STREQ(cut->fName, "CopyABCDEFGHIJKLMNOPQRSTUVWXYZ0");
    EXPECT_EQ(std::strlen(cut->fName), 31u);
    // The CRC is taken from the name after the cut. Taken from the full 40 characters, it would
    // not match the name the node really bears.
    EXPECT_EQ(cut->fNameCRC, bkStringLwrCRC("CopyABCDEFGHIJKLMNOPQRSTUVWXYZ0", 0));
    // Without a sector to hold the copy, the result is null.
    EXPECT_EQ(door->ReplicateNode(nullptr, nullptr, FATTACH_SIBLING, "%s", 0), nullptr);
}

TEST_F(NodeCopy, WithChildrenTheSubtreeAndTheRestOfAFirstNodesRingAreCopied)
{
    CFWorldNode* parent = Make(FWORLDNODETYPE_GROUP, "P");
    CFWorldNode* a = Make(FWORLDNODETYPE_GROUP, "A", parent);
    Make(FWORLDNODETYPE_REFPOINT, "A1", a);
    Make(FWORLDNODETYPE_REFPOINT, "A2", a);
    Make(FWORLDNODETYPE_REFPOINT, "B", parent);
    Make(FWORLDNODETYPE_REFPOINT, "C", parent);

    // A last argument of 0 copies the node alone: no children and no siblings.
    CFWorldNode* alone = a->ReplicateNode(a, sector, FATTACH_SIBLING, "x%s", 0);
    EXPECT_EQ(alone->fFirstChild, nullptr);
    EXPECT_EQ(Ring(parent->fFirstChild, &CFWorldNode::fNextSibling), (std::vector<std::string>{"A", "xA", "B", "C"}));
    // Removed again so that the ring order and the node count below start from the six original
    // nodes.
    alone->Delete();

    // A is the first of its ring, so with children its siblings B and C are copied too.
    CFWorldNode* copy = a->ReplicateNode(a, sector, FATTACH_SIBLING, "c%s", 1);
    // The further siblings' copies stand right after the first copy, in reverse order.
    EXPECT_EQ(Ring(parent->fFirstChild, &CFWorldNode::fNextSibling),
              (std::vector<std::string>{"A", "cA", "cC", "cB", "B", "C"}));
    EXPECT_EQ(Ring(copy->fFirstChild, &CFWorldNode::fNextSibling), (std::vector<std::string>{"cA1", "cA2"}));
    EXPECT_EQ(copy->fFirstChild->fParent, copy);
    // Five nodes were added to the six: cA with cA1 and cA2, then cB and cC.
    EXPECT_EQ(sector->fNodeCount, 6 + 5);

    // A node that is not the first of its ring takes only its own subtree.
    CFWorldNode* b = world->FindNodeByCrc(bkStringLwrCRC("B", 0), nullptr, 1);
    // B has C behind it in the ring, but C is not copied, because B is not the ring's first node.
    b->ReplicateNode(nullptr, sector, FATTACH_SIBLING, "t%s", 1);
    EXPECT_EQ(Ring(sector->fFirstNode, &CFWorldNode::fNextSibling), (std::vector<std::string>{"P", "tB"}));
}

// The copies join the very ring whose siblings are being copied. A walk that also took in the new
// nodes would copy its own copies and not come to an end.
TEST_F(NodeCopy, CopyingTheFirstTopLevelNodeIntoItsOwnRingEnds)
{
    CFWorldNode* x = Make(FWORLDNODETYPE_REFPOINT, "X");
    Make(FWORLDNODETYPE_REFPOINT, "Y");
    Make(FWORLDNODETYPE_REFPOINT, "Z");
    x->ReplicateNode(nullptr, sector, FATTACH_SIBLING, "c%s", 1);
    EXPECT_EQ(Ring(sector->fFirstNode, &CFWorldNode::fNextSibling),
              (std::vector<std::string>{"X", "Y", "Z", "cX", "cZ", "cY"}));
    // Next to itself: the copy sits between the node and the siblings it copies.
    x->ReplicateNode(x, sector, FATTACH_SIBLING, "d%s", 1);
    // The ring held six nodes by now, and each was copied once.
    EXPECT_EQ(Ring(sector->fFirstNode, &CFWorldNode::fNextSibling).size(), 12u);
}

// A copy placed below its own source would become part of the subtree still being copied. All
// three targets lie inside it: under P, under C, and next to C, which is again under P.
TEST_F(NodeCopy, ACopyWithChildrenIsRefusedInsideItsOwnSubtree)
{
    CFWorldNode* parent = Make(FWORLDNODETYPE_GROUP, "P");
    CFWorldNode* child = Make(FWORLDNODETYPE_GROUP, "C", parent);
    EXPECT_EQ(parent->ReplicateNode(parent, sector, FATTACH_CHILD, "c%s", 1), nullptr);
    EXPECT_EQ(parent->ReplicateNode(child, sector, FATTACH_CHILD, "c%s", 1), nullptr);
    EXPECT_EQ(parent->ReplicateNode(child, sector, FATTACH_SIBLING, "c%s", 1), nullptr);
    EXPECT_NE(log.find("'P' with its children cannot be copied into its own subtree"), std::string::npos);
    // The refusals come before anything is created, so the sector still holds just P and C.
    EXPECT_EQ(sector->fNodeCount, 2);
    // Without its children it may go anywhere.
    EXPECT_NE(parent->ReplicateNode(child, sector, FATTACH_CHILD, "c%s", 0), nullptr);
    // Next to P is outside its subtree, so here a copy with children is allowed.
    EXPECT_NE(parent->ReplicateNode(parent, sector, FATTACH_SIBLING, "s%s", 1), nullptr);
}

TEST_F(NodeCopy, ACopyMadeAfterLoadingCatchesUpBeforeItIsReturned)
{
    LoggingNode* source = MakeLogging("L");
    source->fFlags |= FWORLDNODE_REGISTERED;
    source->fFixupPass = 2;
    // Stands for a world that has finished fix-up passes 0 and 1. The copy starts at pass 0 and
    // must run both, then its bounds, then its registration, in that order.
    fCurrentFixupPassNumber = 2;
    CFWorldNode* copy = source->ReplicateNode(nullptr, sector, FATTACH_SIBLING, "CopyOf%s", 0);
    EXPECT_EQ(gSchemaLog, (std::vector<std::string>{"fixup0 CopyOfL", "fixup1 CopyOfL", "bounds CopyOfL",
                                                    "register CopyOfL"}));
    // The copy is made through the source's factory, so it is a LoggingNode too and writes to the
    // log. Factory names are hashed with their case kept, unlike node names.
    EXPECT_EQ(copy->fFactoryCRC, bkStringCRC(kLoggingFactory, 0));
    EXPECT_EQ(copy->fFixupPass, 2);
    EXPECT_TRUE(copy->fFlags & FWORLDNODE_REGISTERED);

    // While the world still loads there is nothing to catch up on; the copy is registered all the same.
    gSchemaLog.clear();
    fCurrentFixupPassNumber = 0;
    copy = source->ReplicateNode(nullptr, sector, FATTACH_SIBLING, "Early%s", 0);
    EXPECT_EQ(gSchemaLog, (std::vector<std::string>{"register EarlyL"}));
    EXPECT_EQ(copy->fFixupPass, 0);
}

// The type's default node takes the place of the missing factory. The copy still keeps the
// source's factory CRC, though nothing was found for it.
TEST_F(NodeCopy, AnUnknownFactoryFallsBackToTheDefaultOfTheType)
{
    CFWorldNode* source = Make(FWORLDNODETYPE_EFFECT, "fx");
    source->fFactoryCRC = bkStringCRC("NoSuchFactory", 0);
    CFWorldNode* copy = source->ReplicateNode(nullptr, sector, FATTACH_SIBLING, "c%s", 0);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->fType, FWORLDNODETYPE_EFFECT);
    EXPECT_EQ(copy->fFactoryCRC, source->fFactoryCRC);
}

TEST_F(NodeCopy, TheCopyTakesTheDataWithSharedClassesSharedAndPrivateOnesCopied)
{
    WsAdvancedNode record;
    record.node.transform = WsPlacement{{1.0f, 2.0f, 3.0f}, {1.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}};
    record.node.isStatic = false;
    record.node.timer = 4.0f;
    record.node.counter = 9;
    record.node.userFlags = 0x20;
    record.priorities[2] = 7;
    record.drawDistance = 3.0f;
    record.lightMask = 0x11;
    record.renderState = WsEntityClass{"Test Light", 1, 0, kLightSignature,
                                       {wsInt(5), wsFloat(1.0f), wsHex(2), wsString("own")}};
    CFWorldNodeAdvanced* source = Load("src", record);
    // A shared class from the global ones, while the render state read from the record is private
    // to this node. The two must be treated differently by the copy.
    source->fEntityClass = frGetEntityClass(bkStringLwrCRC("Test Spot", 0), 0);
    source->fFlags |= FWORLDNODE_REGISTERED;
    source->fUserWord = 0xABCD;
    // The cast holds because the record is not static, which makes the committed transform a
    // moving one.
    static_cast<CFMovingTransform*>(source->fTransform)->fVelocity[0] = 0.5f;
    // Gives the next transform values of its own, so that the checks below can tell which
    // transform each half of the copy came from: 3 for the committed one, 6 for the next.
    source->fNextTransform->SetPosition(4.0f, 5.0f, 6.0f);
    const int sharedRefs = source->fEntityClass->fRefCount;

    auto* copy = static_cast<CFWorldNodeAdvanced*>(source->ReplicateNode(nullptr, sector, FATTACH_SIBLING, "c%s", 0));
    // The registered flag is masked out on both sides, since it belongs to each node's own
    // registration and was set by hand on the source.
    EXPECT_EQ(copy->fFlags & ~FWORLDNODE_REGISTERED, source->fFlags & ~FWORLDNODE_REGISTERED);
    EXPECT_EQ(copy->fPollingFlags, source->fPollingFlags);
    EXPECT_EQ(copy->fTimer, 4.0f);
    EXPECT_EQ(copy->fCounter, 9);
    EXPECT_EQ(copy->fUserWord, 0xABCDu);
    EXPECT_EQ(copy->fBoundingRadius, source->fBoundingRadius);
    EXPECT_EQ(copy->fRenderPriority[2], 7);
    // The source already holds the square of 3. The copy takes 9 as it is and does not square it
    // again.
    EXPECT_EQ(copy->fDrawDistance, 9.0f);
    EXPECT_EQ(copy->fLightMask, 0x11u);
    // A moving source: the committed transform is a moving copy, the next takes the next's values.
    ASSERT_NE(copy->fTransform, source->fTransform);
    EXPECT_TRUE(copy->fTransform->fFlags & FTRANSFORM_MOVING);
    EXPECT_EQ(static_cast<CFMovingTransform*>(copy->fTransform)->fVelocity[0], 0.5f);
    EXPECT_EQ(copy->fTransform->fPosition[2], 3.0f);
    EXPECT_EQ(copy->fNextTransform->fPosition[2], 6.0f);
    EXPECT_EQ(copy->fTransform->fRefs, 1);
    EXPECT_EQ(copy->fNextTransform->fRefs, 1);
    // The shared class is shared, the private one copied.
    EXPECT_EQ(copy->fEntityClass, source->fEntityClass);
    EXPECT_EQ(source->fEntityClass->fRefCount, sharedRefs + 1);
    ASSERT_NE(copy->fRenderStateClass, nullptr);
    EXPECT_NE(copy->fRenderStateClass, source->fRenderStateClass);
    EXPECT_STREQ(static_cast<CECTestLight*>(copy->fRenderStateClass)->fLabel, "own");
    // The source got its class by plain assignment and never entered the class list, so the copy
    // stands there alone.
    EXPECT_EQ(Ring(world->fNodesByClass[kSpotId], &CFWorldNode::fNextOfClass), std::vector<std::string>{"csrc"});

    // A static source: one transform with the source's flags and values.
    CFWorldNode* still = Load(FWORLDNODETYPE_NODE, "still", record.node);
    CFWorldNode* stillCopy = still->ReplicateNode(nullptr, sector, FATTACH_SIBLING, "c%s", 0);
    EXPECT_EQ(stillCopy->fTransform, stillCopy->fNextTransform);
    EXPECT_EQ(stillCopy->fTransform->fFlags, still->fTransform->fFlags);
    EXPECT_EQ(stillCopy->fTransform->fPosition[1], 2.0f);
    EXPECT_EQ(stillCopy->fTransform->fRefs, 2);
}

TEST_F(NodeCopy, ACopyOfAFollowerFollowsTheSameTarget)
{
    CFWorldNodeAdvanced* cage = MakeAdvanced("Cage");
    cage->InitNode();
    WsAdvancedNode record;
    record.node.transform = WsPlacement{};
    record.node.isStatic = false;
    // Orientation is the one part not copied, which leaves the position and scale flags.
    record.attachment = WsAttachment{"Cage", "", true, false, true, WsPlacement{{0.0f, 1.0f, 0.0f}, {1.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}}};
    CFWorldNodeAdvanced* rider = Load("Rider", record);
    // Fix-up turns the stored name CRC into the pointer to the cage. The copy below depends on
    // this having happened first.
    FixUp({cage, rider});
    ASSERT_EQ(rider->fAttachedTo, cage);

    auto* copy = static_cast<CFWorldNodeAdvanced*>(rider->ReplicateNode(nullptr, sector, FATTACH_SIBLING, "c%s", 0));
    EXPECT_EQ(copy->fAttachedTo, cage);
    EXPECT_EQ(copy->fAttachmentFlags, FATTACHMENT_POSITION | FATTACHMENT_SCALE);
    EXPECT_EQ(cage->fFirstDependant, rider);
    // The followers of a target form a list that starts at fFirstDependant; the copy is linked in
    // behind the rider.
    EXPECT_EQ(rider->fNextDependant, copy);
    ASSERT_NE(copy->fAttachmentOffset, nullptr);
    // The offset is a copy of its own with the same values, so the two followers do not share one
    // transform.
    EXPECT_NE(copy->fAttachmentOffset, rider->fAttachmentOffset);
    EXPECT_EQ(copy->fAttachmentOffset->fPosition[1], 1.0f);
}

}   // namespace
