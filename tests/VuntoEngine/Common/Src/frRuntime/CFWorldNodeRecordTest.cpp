// Node records written by the world-script writer and read by ParseNode, in
// both forms: every field in its place, the flags from bit 0 only, the
// transforms, the bounding radius, the polling flags, and records cut short.
#include <cmath>

#include "bKernel/bString.h"
#include "frRuntime/CFActionListEntry.h"
#include "frRuntime/CFWorldNodeProp.h"
#include "frWorldNodeTestEnv.h"

namespace {

// ReadPlain and ReadAdvanced each make a node, flatten a record struct into tokens and pass these
// to Read with GetParam(). A TEST_P body therefore runs unchanged against the text and the binary
// form. What the node took from the record is checked right after reading, before any fix-up has
// been asked for.
class NodeRecord : public WorldNodeTest, public testing::WithParamInterface<WsForm> {
protected:
    CFWorldNode* ReadPlain(const WsNode& record)
    {
        // A test may read several records in a row, and each node then gets this same name, so
        // tests work with the returned pointer and do not look the node up by name.
        CFWorldNode* node = Make(FWORLDNODETYPE_NODE, "plain");
        WsTokens tokens;
        wsNode(&tokens, record);
        Read(node, tokens, GetParam());
        return node;
    }

    // An advanced record must go to a node from MakeAdvanced, since it carries more fields than
    // the common record; the common part sits inside it as record.node.
    CFWorldNodeAdvanced* ReadAdvanced(const WsAdvancedNode& record)
    {
        CFWorldNodeAdvanced* node = MakeAdvanced("advanced");
        WsTokens tokens;
        wsAdvancedNode(&tokens, record);
        Read(node, tokens, GetParam());
        return node;
    }
};

// Wraps a common record so that a test can read the same WsNode once into a plain node and once
// into an advanced one. The fields outside the common part keep their defaults.
WsAdvancedNode Advanced(const WsNode& node)
{
    WsAdvancedNode record;
    record.node = node;
    return record;
}

// One action for a node's action list, with the tag as its first parameter. The tag comes back as
// CFTestLog::fTag, which lets a test tell the actions of a list apart and check their order.
WsAction LogAction(const char* tag)
{
    WsAction action;
    action.key = kLogKey();
    action.parameters = {wsString(tag), wsInt(1)};
    return action;
}

// Checks what the constructor alone leaves behind, with no record read and no InitNode called. In
// the sibling and type rings a lone node links to itself, while the class link starts as null.
TEST_F(WorldNodeTest, AFreshNodeIsARingOfOneWithTheDefaults)
{
    CFWorldNodeAdvanced node(FWORLDNODETYPE_EFFECT, FWORLDNODESUBTYPE_DEFAULT);
    EXPECT_EQ(node.fNextSibling, &node);
    EXPECT_EQ(node.fPrevSibling, &node);
    EXPECT_EQ(node.fNextOfType, &node);
    EXPECT_EQ(node.fPrevOfType, &node);
    EXPECT_EQ(node.fNextOfClass, nullptr);
    EXPECT_EQ(node.fPollingFlags, 0x01800000u);
    // The constructor sets this one flag. Enabled, shown and static are still clear here; they
    // come later from a record or from a setter.
    EXPECT_EQ(node.fFlags, uint32_t(FWORLDNODE_ADVANCED));
    EXPECT_EQ(node.fViewMask, 0xFFFFFFFFu);
    EXPECT_EQ(node.fFixupPass, fFirstFixupPassNumber);
    // A node made at run time: a zero box, radius 0, lit by every light, at distance 0.
    for (int axis = 0; axis < 3; axis++) {
        EXPECT_EQ(node.fBounds.min[axis], 0.0f);
        EXPECT_EQ(node.fBounds.max[axis], 0.0f);
    }
    EXPECT_EQ(node.fBoundingRadius, 0.0f);
    EXPECT_EQ(node.fLightMask, 0xFFFFFFFFu);
    EXPECT_EQ(node.fViewerDistance, 0.0f);
    EXPECT_EQ(node.fDrawDistance, 0.0f);
    // Copied into int vectors so that one comparison covers all four slots and a failure prints
    // them as numbers.
    EXPECT_EQ((std::vector<int>{node.fRenderPriority[0], node.fRenderPriority[1], node.fRenderPriority[2],
                                node.fRenderPriority[3]}),
              (std::vector<int>{-64, 0, 64, 96}));
    // Detaching leaves null links and not a ring of one, so a self-link and a null link mean
    // different things: alone in a ring, or in no ring.
    node.Detach();
    EXPECT_EQ(node.fNextSibling, nullptr);
    EXPECT_EQ(node.fPrevSibling, nullptr);
    node.Detach();   // a detached node stays detached
    EXPECT_EQ(node.fNextSibling, nullptr);
}

// The box corners, the position and the rotation use values that differ from each other, so two
// fields read in the wrong order do not pass unnoticed.
TEST_P(NodeRecord, EveryFieldOfTheCommonRecordLandsInItsPlace)
{
    WsNode record;
    // The rotation has length one (0.36 + 0.64) and is not the identity, so the transform stays
    // marked as oriented. The scale is 1 on all axes, so the scaled flag must stay clear.
    record.transform = WsPlacement{{1.0f, 2.0f, 3.0f}, {1.0f, 1.0f, 1.0f}, {0.0f, 0.6f, 0.0f, 0.8f}};
    record.boundsGiven = true;
    record.boundsMin[0] = -4.0f;
    record.boundsMin[1] = -5.0f;
    record.boundsMin[2] = -6.0f;
    record.boundsMax[0] = 7.0f;
    record.boundsMax[1] = 8.0f;
    record.boundsMax[2] = 9.0f;
    record.actionListRunning = true;
    record.userFlags = 0x00000060;
    record.timer = 2.5f;
    record.counter = -17;
    record.checksPortals = true;
    record.target = "Door";
    record.pausedWhileHidden = true;
    record.pausedOutsideSector = true;
    record.updatedWithPackageOnly = true;
    CFWorldNode* node = ReadPlain(record);

    ASSERT_NE(node->fTransform, nullptr);
    // A static node has one transform behind both pointers, and each pointer holds a reference,
    // hence the count of 2.
    EXPECT_EQ(node->fTransform, node->fNextTransform);
    EXPECT_EQ(node->fTransform->fRefs, 2);
    EXPECT_EQ(node->fTransform->fPosition[0], 1.0f);
    EXPECT_EQ(node->fTransform->fPosition[2], 3.0f);
    // The record gives three numbers for position and scale; the fourth component is filled with
    // 1.
    EXPECT_EQ(node->fTransform->fPosition[3], 1.0f);
    EXPECT_EQ(node->fTransform->fOrientation[1], 0.6f);
    EXPECT_EQ(node->fTransform->fOrientation[3], 0.8f);
    EXPECT_EQ(node->fTransform->fScale[3], 1.0f);
    EXPECT_EQ(node->fTransform->fFlags, uint32_t(FTRANSFORM_ORIENTED));
    EXPECT_EQ(node->fBounds.min[1], -5.0f);
    EXPECT_EQ(node->fBounds.max[2], 9.0f);
    EXPECT_EQ(node->fTimer, 2.5f);
    EXPECT_EQ(node->fCounter, -17);
    // The target is kept as a CRC of the lower-cased name, so "Door" in the record equals "door"
    // here. The pointer is still null after reading.
    EXPECT_EQ(node->fTargetCRC, bkStringLwrCRC("door", 0));
    EXPECT_EQ(node->fTarget, nullptr);
    // The whole word is compared, so a stray extra bit fails too. Enabled, shown and static were
    // not set above and come from the defaults of WsNode; the user flags go into the same word at
    // their own bit positions.
    EXPECT_EQ(node->fFlags, FWORLDNODE_BOUNDSGIVEN | FWORLDNODE_ENABLED | FWORLDNODE_SHOWN | FWORLDNODE_STATIC |
                                FWORLDNODE_ACTIONLISTRUNNING | 0x60 | FWORLDNODE_CHECKPORTALS |
                                FWORLDNODE_PAUSEHIDDEN | FWORLDNODE_PAUSEOUTSIDESECTOR | FWORLDNODE_NEEDSPACKAGE);
    EXPECT_EQ(node->fActionList, nullptr);
    // The list is flagged as running but holds no actions, and that flag alone does not make the
    // node ask for updates.
    EXPECT_EQ(node->fPollingFlags, uint32_t(FNODEPOLL_DEFAULT));
    EXPECT_FALSE(world->fParser.fFailed);
}

TEST_P(NodeRecord, EachPauseAndStateFieldSetsItsOwnFlag)
{
    struct Case {
        // A pointer to member lets the loop switch on one field at a time in an otherwise default
        // record.
        bool WsNode::*field;
        uint32_t flag;
    };
    const Case cases[] = {
        {&WsNode::pausedWhileHidden, FWORLDNODE_PAUSEHIDDEN},
        {&WsNode::pausedWhileRoomHidden, FWORLDNODE_PAUSEROOMHIDDEN},
        {&WsNode::pausedWhileSectorHidden, FWORLDNODE_PAUSESECTORHIDDEN},
        {&WsNode::pausedOutsideRoom, FWORLDNODE_PAUSEOUTSIDEROOM},
        {&WsNode::pausedOutsideSector, FWORLDNODE_PAUSEOUTSIDESECTOR},
        {&WsNode::updatedWithPackageOnly, FWORLDNODE_NEEDSPACKAGE},
        {&WsNode::checksPortals, FWORLDNODE_CHECKPORTALS},
        {&WsNode::timerRunning, FWORLDNODE_TIMERRUNNING},
        {&WsNode::actionListRunning, FWORLDNODE_ACTIONLISTRUNNING},
    };
    for (const Case& c : cases) {
        WsNode record;
        record.*c.field = true;
        CFWorldNode* node = ReadPlain(record);
        // Exact equality shows two things at once: the field sets its own flag, and it leaves the
        // flags of the other rows clear. The three further flags are the defaults of a record.
        EXPECT_EQ(node->fFlags, c.flag | FWORLDNODE_ENABLED | FWORLDNODE_SHOWN | FWORLDNODE_STATIC) << std::hex << c.flag;
        node->Delete();
    }
}

// The value 2 is non-zero but has bit 0 clear. A reader that tested for non-zero would set the
// flags, so this tells the two ways of reading apart.
TEST_P(NodeRecord, FlagIntegersOfTwoSetNothing)
{
    WsTokens tokens;
    wsAdvancedNode(&tokens, {});
    // Every flag integer of a record without a transform becomes 2: bounds
    // given, enabled, shown, static, list running, timer running, checks
    // portals and the six pause rules.
    for (int index : {1, 8, 9, 10, 11, 13, 16, 18, 19, 20, 21, 22, 23})
        tokens[size_t(index)] = wsInt(2);
    CFWorldNodeAdvanced* node = MakeAdvanced("two");
    Read(node, tokens, GetParam());
    // Enabled, shown and static are gone as well, although a default record sets them. What
    // remains is the flag the node had from its construction.
    EXPECT_EQ(node->fFlags, uint32_t(FWORLDNODE_ADVANCED));
    EXPECT_EQ(node->fPollingFlags, uint32_t(FNODEPOLL_DEFAULT));
    EXPECT_FALSE(world->fParser.fFailed);
}

// The same record, asking for a node that is not static, is read by both kinds. A plain node
// ignores the request and stays static with one shared transform; an advanced node gets two.
TEST_P(NodeRecord, OnlyAdvancedNodesMove)
{
    WsNode record;
    // An empty placement still counts as a transform given. Without it there would be no transform
    // to look at.
    record.transform = WsPlacement{};
    record.isStatic = false;
    CFWorldNode* plain = ReadPlain(record);
    EXPECT_TRUE(plain->fFlags & FWORLDNODE_STATIC);
    EXPECT_EQ(plain->fTransform, plain->fNextTransform);
    EXPECT_FALSE(plain->fTransform->fFlags & FTRANSFORM_MOVING);
    EXPECT_FALSE(plain->fPollingFlags & FNODEPOLL_POSTUPDATE);

    CFWorldNodeAdvanced* moving = ReadAdvanced(Advanced(record));
    EXPECT_FALSE(moving->fFlags & FWORLDNODE_STATIC);
    EXPECT_NE(moving->fTransform, moving->fNextTransform);
    // The two transforms are not alike: the committed one carries the moving flag, the next one is
    // an ordinary transform. Each belongs to one pointer, hence the reference counts of 1.
    EXPECT_EQ(moving->fTransform->fFlags, FTRANSFORM_ORIENTED | FTRANSFORM_MOVING);
    EXPECT_EQ(moving->fNextTransform->fFlags, uint32_t(FTRANSFORM_ORIENTED));
    EXPECT_EQ(moving->fTransform->fRefs, 1);
    EXPECT_EQ(moving->fNextTransform->fRefs, 1);
    // A node with separate transforms also asks for the post-update, which the plain node above
    // does not.
    EXPECT_TRUE(moving->fPollingFlags & FNODEPOLL_POSTUPDATE);
}

TEST_P(NodeRecord, AStaticNodeTurnedByNothingLosesItsRotation)
{
    WsNode record;
    // A quaternion and its negation describe the same rotation, so (0, 0, 0, -1) turns nothing,
    // just like (0, 0, 0, 1). Comparing the last component with +1 alone would miss this case.
    record.transform = WsPlacement{{0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 0.0f, -1.0f}};
    CFWorldNode* still = ReadPlain(record);
    EXPECT_EQ(still->fTransform->fFlags, 0u);

    record.isStatic = false;
    CFWorldNodeAdvanced* moving = ReadAdvanced(Advanced(record));
    // A moving node keeps the oriented flag on both transforms even when it starts unturned.
    EXPECT_TRUE(moving->fTransform->fFlags & FTRANSFORM_ORIENTED);
    EXPECT_TRUE(moving->fNextTransform->fFlags & FTRANSFORM_ORIENTED);
}

// The box runs from (-1, -1, -1) to (2, 1, 1), so its farthest corner from the origin is (2, 1,
// 1), at a distance of sqrt(4 + 1 + 1) = sqrt(6).
TEST_P(NodeRecord, TheRadiusReachesTheBoxFarthestCornerTimesTheLargestScale)
{
    WsNode record;
    record.boundsMin[0] = record.boundsMin[1] = record.boundsMin[2] = -1.0f;
    record.boundsMax[0] = 2.0f;
    record.boundsMax[1] = record.boundsMax[2] = 1.0f;
    // Without a transform the box does not count: the radius is 1, though the farthest corner is
    // about 2.45 away.
    EXPECT_EQ(ReadPlain(record)->fBoundingRadius, 1.0f) << "without a transform";

    // The largest of the three scales applies to the whole radius: 3 * sqrt(6), about 7.35. The
    // position of 5 on each axis plays no part, because the radius is measured from the node's own
    // origin.
    record.transform = WsPlacement{{5.0f, 5.0f, 5.0f}, {1.0f, 2.0f, 3.0f}, {0.0f, 0.0f, 0.0f, 1.0f}};
    CFWorldNode* scaled = ReadPlain(record);
    EXPECT_FLOAT_EQ(scaled->fBoundingRadius, 3.0f * std::sqrt(6.0f));
    EXPECT_TRUE(scaled->fTransform->fFlags & FTRANSFORM_SCALED);
    EXPECT_EQ(scaled->fTransform->fScale[2], 3.0f);
}

// The record is reused from step to step: first neither cause, then the timer alone, then the
// actions alone.
TEST_P(NodeRecord, AnActionListOrATimerAsksForUpdates)
{
    WsNode record;
    EXPECT_FALSE(ReadPlain(record)->fPollingFlags & FNODEPOLL_UPDATE);

    record.timerRunning = true;
    EXPECT_EQ(ReadPlain(record)->fPollingFlags, FNODEPOLL_DEFAULT | FNODEPOLL_UPDATE);

    // The timer must be off again, or the update flag below could come from it and not from the
    // action list.
    record.timerRunning = false;
    record.actions = {LogAction("one"), LogAction("two")};
    CFWorldNode* scripted = ReadPlain(record);
    EXPECT_EQ(scripted->fPollingFlags, FNODEPOLL_DEFAULT | FNODEPOLL_UPDATE);
    ASSERT_NE(scripted->fActionList, nullptr);
    // The actions hang in a list linked through fNext, in the order of the record. The cast is
    // unchecked and relies on LogAction using the key of the test's log action.
    EXPECT_STREQ(static_cast<CFTestLog*>(scripted->fActionList)->fTag, "one");
    EXPECT_STREQ(static_cast<CFTestLog*>(scripted->fActionList->fNext)->fTag, "two");
    EXPECT_EQ(scripted->fActionList->fWorld, world);
}

TEST_P(NodeRecord, TheAdvancedRecordGivesPrioritiesMasksDistanceAndAnAttachment)
{
    WsAdvancedNode record;
    record.node.transform = WsPlacement{};
    // Two of the four slots are changed, so the check below also shows that slots 0 and 2 keep
    // their defaults of -64 and 64.
    record.priorities[1] = -3;
    record.priorities[3] = 120;
    record.lightMask = 0x00F0000F;
    record.viewMask = 0x00000002;
    record.drawDistance = 10.0f;
    WsEntityClass renderState{"Test Light", 2, 0, kLightSignature, {wsInt(7), wsFloat(0.5f), wsHex(3), wsString("rs")}};
    record.renderState = renderState;
    WsAttachment attachment;
    attachment.target = "Lift Cage";
    attachment.actorNode = "Hook";
    // Position and orientation stay at their default of being copied, so exactly those two
    // attachment flags are expected below.
    attachment.copyScale = false;
    // The rotation is the identity and one scale differs from 1. An offset keeps its oriented flag
    // all the same, unlike the transform of a static node, which loses it.
    attachment.offset = WsPlacement{{0.0f, 1.5f, 0.0f}, {1.0f, 1.0f, 2.0f}, {0.0f, 0.0f, 0.0f, 1.0f}};
    record.attachment = attachment;
    CFWorldNodeAdvanced* node = ReadAdvanced(record);

    EXPECT_EQ((std::vector<int>{node->fRenderPriority[0], node->fRenderPriority[1], node->fRenderPriority[2],
                                node->fRenderPriority[3]}),
              (std::vector<int>{-64, -3, 64, 120}));
    EXPECT_EQ(node->fLightMask, 0x00F0000Fu);
    EXPECT_EQ(node->fViewMask, 0x00000002u);
    // The distance is stored squared: 10 in the record becomes 100 in the node.
    EXPECT_EQ(node->fDrawDistance, 100.0f);
    // The render-state class is a private copy with the record's data, whatever the record's kind said.
    ASSERT_NE(node->fRenderStateClass, nullptr);
    EXPECT_NE(node->fRenderStateClass, fGlobalEntityClasses[kLightId]);
    EXPECT_FALSE(node->fRenderStateClass->fFlags & FENTITYCLASS_SHARED);
    // The first of the four values in the record's class data, 7, ends up as the brightness.
    EXPECT_EQ(static_cast<CECTestLight*>(node->fRenderStateClass)->fBrightness, 7);
    // After reading, the target and the actor node are known as CRCs of their lower-cased names,
    // and fAttachedTo is still null. FixUp has not been called here.
    EXPECT_EQ(node->fAttachmentSourceCRC, bkStringLwrCRC("lift cage", 0));
    EXPECT_EQ(node->fActorNodeCRC, bkStringLwrCRC("hook", 0));
    EXPECT_EQ(node->fAttachmentFlags, FATTACHMENT_POSITION | FATTACHMENT_ORIENTATION);
    EXPECT_EQ(node->fAttachedTo, nullptr);
    ASSERT_NE(node->fAttachmentOffset, nullptr);
    EXPECT_EQ(node->fAttachmentOffset->fFlags, FTRANSFORM_ORIENTED | FTRANSFORM_SCALED);
    EXPECT_EQ(node->fAttachmentOffset->fPosition[1], 1.5f);
    EXPECT_EQ(node->fAttachmentOffset->fScale[2], 2.0f);
    EXPECT_EQ(node->fAttachmentOffset->fScale[3], 1.0f);
    EXPECT_EQ(node->fAttachmentOffset->fRefs, 1);
    EXPECT_FALSE(world->fParser.fFailed);
}

// Reads first a record with no render state and no attachment, then one with an attachment that
// copies all three parts and has no offset.
TEST_P(NodeRecord, AnAdvancedRecordWithDefaultsChangesNothing)
{
    CFWorldNodeAdvanced* node = ReadAdvanced({});
    EXPECT_EQ((std::vector<int>{node->fRenderPriority[0], node->fRenderPriority[1], node->fRenderPriority[2],
                                node->fRenderPriority[3]}),
              (std::vector<int>{-64, 0, 64, 96}));
    EXPECT_EQ(node->fDrawDistance, 0.0f);
    EXPECT_EQ(node->fRenderStateClass, nullptr);
    EXPECT_EQ(node->fAttachmentSourceCRC, 0u);
    EXPECT_EQ(node->fAttachmentOffset, nullptr);
    EXPECT_EQ(node->fAttachmentFlags, 0u);

    WsAdvancedNode record;
    // With position, orientation and scale all copied, the flags equal FATTACHMENT_MATRIX. A
    // missing offset leaves a null pointer, not an identity transform.
    record.attachment = WsAttachment{"Cage", "", true, true, true, {}};
    CFWorldNodeAdvanced* follower = ReadAdvanced(record);
    EXPECT_EQ(follower->fActorNodeCRC, 0u);
    EXPECT_EQ(follower->fAttachmentFlags, uint32_t(FATTACHMENT_MATRIX));
    EXPECT_EQ(follower->fAttachmentOffset, nullptr);
}

// The record carries a transform, an action and an attachment with an offset, so that the cuts can
// fall into different parts of it.
TEST_P(NodeRecord, ARecordCutShortStopsAtTheEndOfTheData)
{
    WsAdvancedNode record;
    record.node.transform = WsPlacement{{1.0f, 2.0f, 3.0f}, {1.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}};
    record.node.isStatic = false;
    record.node.actions = {LogAction("cut")};
    record.attachment = WsAttachment{"Cage", "", true, true, true, WsPlacement{}};
    WsTokens full;
    wsAdvancedNode(&full, record);
    // The cuts run from no tokens at all to a record that lacks just its last three.
    for (size_t keep : {size_t(0), size_t(5), size_t(20), size_t(40), full.size() - 3}) {
        WsTokens cut(full.begin(), full.begin() + long(keep));
        // The number of tokens kept goes into the name, which keeps the nodes of the passes apart.
        CFWorldNodeAdvanced* node = MakeAdvanced("cut" + std::to_string(keep));
        Read(node, cut, GetParam());
        EXPECT_TRUE(world->fParser.fFailed) << keep;
        EXPECT_EQ(node->fAttachedTo, nullptr);
        // A half-read node must also be deletable, whatever part of its data it got before the
        // parser failed.
        node->Delete();
    }
}

// The names become suffixes of the test names. GoogleTest needs them to be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(BothForms, NodeRecord, testing::Values(WsForm::Text, WsForm::Binary),
                         [](const testing::TestParamInfo<WsForm>& info) {
                             return info.param == WsForm::Text ? "Text" : "Binary";
                         });

TEST_F(WorldNodeTest, InitNodeGivesADefaultTransformMovingUnlessStatic)
{
    CFWorldNode* still = Make(FWORLDNODETYPE_DUMMY, "still");
    // The flag has to be set before InitNode, which decides by it between one shared transform and
    // a separate pair.
    still->fFlags |= FWORLDNODE_STATIC;
    still->InitNode();
    ASSERT_NE(still->fTransform, nullptr);
    EXPECT_EQ(still->fTransform, still->fNextTransform);
    // A default transform is oriented even on a static node. Dropping the flag for an unturned
    // static node happens when a record is read, not here.
    EXPECT_EQ(still->fTransform->fFlags, uint32_t(FTRANSFORM_ORIENTED));
    EXPECT_EQ(still->fTransform->fScale[0], 1.0f);

    CFWorldNodeAdvanced* moving = MakeAdvanced("moving");
    moving->InitNode();
    ASSERT_NE(moving->fTransform, nullptr);
    EXPECT_NE(moving->fTransform, moving->fNextTransform);
    EXPECT_TRUE(moving->fTransform->fFlags & FTRANSFORM_MOVING);
    EXPECT_TRUE(moving->fPollingFlags & FNODEPOLL_POSTUPDATE);
}

// The odd values 3, 1 and 5 have bit 0 set and switch on; 2, 0 and 4 have it clear and switch off.
// The bits above it must neither count as true nor spill into other flags.
TEST_F(WorldNodeTest, TheSettersKeepBitZeroOnly)
{
    CFWorldNode* node = Make(FWORLDNODETYPE_DUMMY, "switch");
    node->ShowNode(3);
    node->EnableNode(1);
    node->EnableActionList(5);
    EXPECT_EQ(node->fFlags, FWORLDNODE_SHOWN | FWORLDNODE_ENABLED | FWORLDNODE_ACTIONLISTRUNNING);
    node->ShowNode(2);
    node->EnableNode(0);
    node->EnableActionList(4);
    EXPECT_EQ(node->fFlags, 0u);
}

TEST_F(WorldNodeTest, TheBoxCentreIsCarriedByTheTransform)
{
    CFWorldNode* node = Make(FWORLDNODETYPE_DUMMY, "centre");
    // The centre of this box is (1, 2, 2), the mean of its two corners.
    node->fBounds = {{-1.0f, 0.0f, 2.0f, 1.0f}, {3.0f, 4.0f, 2.0f, 1.0f}};
    TBVector centre;
    node->GetBoundingBoxCentre(centre);
    // Without a transform the result is the origin, not the centre of the box.
    EXPECT_EQ((std::vector<float>(centre, centre + 4)), (std::vector<float>{0.0f, 0.0f, 0.0f, 1.0f}))
        << "a node without a transform";
    node->InitNode();
    node->fTransform->SetPosition(10.0f, 20.0f, 30.0f);
    node->fTransform->SetScale(2.0f, 2.0f, 2.0f);
    node->GetBoundingBoxCentre(centre);
    // Scale first, then position: 1 * 2 + 10 = 12, 2 * 2 + 20 = 24 and 2 * 2 + 30 = 34.
    EXPECT_EQ((std::vector<float>(centre, centre + 4)), (std::vector<float>{12.0f, 24.0f, 34.0f, 1.0f}));
}

// Counts the keywords per type over the whole table. A type may have several keywords, but none
// may be without one.
TEST_F(WorldNodeTest, EveryKeywordNamesATypeAndEveryTypeHasOne)
{
    std::vector<int> keywordsOfType(FWORLDNODETYPE_COUNT);
    for (const TFNodeTypeInfo& row : fNodeTypeInfo) {
        if (!row.keyword)
            continue;
        // These two are assertions because the type is used as an index into the vector just
        // below; a value out of range must end the test first.
        ASSERT_GE(row.type, 0);
        ASSERT_LT(row.type, FWORLDNODETYPE_COUNT);
        ASSERT_LT(row.subType, FWORLDNODESUBTYPE_COUNT);
        keywordsOfType[size_t(row.type)]++;
    }
    for (int count : keywordsOfType)
        EXPECT_GE(count, 1);
    EXPECT_EQ(keywordsOfType[FWORLDNODETYPE_TRIGGER], 4);
    EXPECT_EQ(keywordsOfType[FWORLDNODETYPE_OVERLAY], 5);
    // The last row has no keyword, so the loop above skipped it and its type was never used as an
    // index.
    const TFNodeTypeInfo& last = fNodeTypeInfo[FNODETYPEINFO_ROWS - 1];
    EXPECT_EQ(last.keyword, nullptr);
    EXPECT_EQ(last.type, 29);
    EXPECT_EQ(last.subType, 8);
}

// For FWORLDNODETYPE_NODE the sub-type decides whether the node is advanced; the room and the
// simulation object are advanced with the default sub-type.
TEST_F(WorldNodeTest, TheDefaultNodeOfATypeIsOfItsKind)
{
    struct Case {
        EFWorldNodeType type;
        EFWorldNodeSubType subType;
        bool advanced;
    };
    for (const Case& c : {Case{FWORLDNODETYPE_SIMULATIONOBJECT, FWORLDNODESUBTYPE_DEFAULT, true},
                          Case{FWORLDNODETYPE_ROOM, FWORLDNODESUBTYPE_DEFAULT, true},
                          Case{FWORLDNODETYPE_TRIGGER, FWORLDNODESUBTYPE_TRIGGERBEAM, false},
                          Case{FWORLDNODETYPE_NODE, FWORLDNODESUBTYPE_PLAINNODE, false},
                          Case{FWORLDNODETYPE_NODE, FWORLDNODESUBTYPE_ADVANCEDNODE, true}}) {
        CFWorldNode* node = world->ReturnParseNode(c.type, c.subType, "kind", nullptr);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->fType, c.type);
        EXPECT_EQ(node->fSubType, c.subType);
        EXPECT_EQ(bool(node->fFlags & FWORLDNODE_ADVANCED), c.advanced) << int(c.type);
        // The node was requested directly from ReturnParseNode, and the test frees it itself.
        delete node;
    }
    // A type of 29, a sub-type of 8 and a negative type must each give null and no node.
    EXPECT_EQ(world->ReturnParseNode(29, 0, "none", nullptr), nullptr);
    EXPECT_EQ(world->ReturnParseNode(4, 8, "none", nullptr), nullptr);
    EXPECT_EQ(world->ReturnParseNode(-1, 0, "none", nullptr), nullptr);
}

}   // namespace
