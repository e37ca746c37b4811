// Fix-up of world nodes: targets, attachments (and the names that give
// none), the action list, the bounds on the last pass; and the update.
#include "bKernel/bString.h"
#include "feCore/CFSystem.h"
#include "frRuntime/CFActionListEntry.h"
#include "frWorldNodeTestEnv.h"

namespace {

using NodeFixup = WorldNodeTest;

// The record gets a transform of its own besides the attachment, and the target is passed on as a
// plain name: nothing is looked up until pass 0 of the fix-up.
WsAdvancedNode Follower(const char* target)
{
    WsAdvancedNode record;
    record.node.transform = WsPlacement{};
    record.attachment = WsAttachment{target, "", true, true, true, {}};
    return record;
}

TEST_F(NodeFixup, TargetsAreFoundOnPassZeroOrStayNull)
{
    CFWorldNode* door = Make(FWORLDNODETYPE_REFPOINT, "Door");
    WsNode record;
    // The spelling differs from the node's "Door" on purpose: names are matched by the checksum of
    // their lower-case form, so "DOOR" must still find it.
    record.target = "DOOR";
    CFWorldNode* opener = Load(FWORLDNODETYPE_NODE, "opener", record);
    record.target = "Window";
    CFWorldNode* lost = Load(FWORLDNODETYPE_NODE, "lost", record);
    // Pass 1 runs before pass 0 here, while the door already exists, so a null target shows that
    // the pass number decides and not whether the name could be found.
    opener->PostLoadFixup(world, 1);
    EXPECT_EQ(opener->fTarget, nullptr) << "only pass 0 resolves";
    FixUp({opener, lost});
    EXPECT_EQ(opener->fTarget, door);
    EXPECT_EQ(lost->fTarget, nullptr);
    // A target that is not found keeps its checksum, taken from the lower-case "window", while the
    // pointer stays null.
    EXPECT_EQ(lost->fTargetCRC, bkStringLwrCRC("window", 0));
}

TEST_F(NodeFixup, AttachmentsAreMadeOnlyToAdvancedNodesThatExist)
{
    CFWorldNodeAdvanced* cage = MakeAdvanced("Cage");
    cage->InitNode();
    Load(FWORLDNODETYPE_NODE, "Plain", WsNode{});
    CFWorldNodeAdvanced* rider = Load("rider", Follower("Cage"));
    CFWorldNodeAdvanced* second = Load("second", Follower("cage"));
    CFWorldNodeAdvanced* missing = Load("missing", Follower("Nowhere"));
    CFWorldNodeAdvanced* onPlain = Load("onPlain", Follower("Plain"));
    FixUp({cage, rider, second, missing, onPlain});

    EXPECT_EQ(rider->fAttachedTo, cage);
    EXPECT_EQ(rider->fAttachmentSource, cage->fTransform);
    EXPECT_EQ(rider->fAttachmentSourceCRC, 0u);
    // The followers form a singly linked list headed by the node they follow. New ones go to the
    // tail, so the order is that of the fix-up: rider, then second.
    EXPECT_EQ(cage->fFirstDependant, rider);
    EXPECT_EQ(rider->fNextDependant, second);
    // Three references fit the cage's own hold on its transform plus one for each of its two
    // followers.
    EXPECT_EQ(cage->fTransform->fRefs, 3);
    for (CFWorldNodeAdvanced* alone : {missing, onPlain}) {
        EXPECT_EQ(alone->fAttachedTo, nullptr);
        EXPECT_EQ(alone->fAttachmentSource, nullptr);
        EXPECT_EQ(alone->fNextDependant, nullptr);
    }
    // The two messages keep two failures apart: a name that no node has, and a name whose node
    // exists but is not advanced.
    EXPECT_NE(log.find("'missing' follows nothing: no node is named 0x"), std::string::npos) << log;
    EXPECT_NE(log.find("'onPlain' follows nothing: no advanced node is named 0x"), std::string::npos) << log;
    // A second pass 0 leaves an attachment as it is.
    rider->PostLoadFixup(world, 0);
    // Linking the rider again would move it behind second or make the list loop, so both links are
    // checked after the repeated pass.
    EXPECT_EQ(cage->fFirstDependant, rider);
    EXPECT_EQ(rider->fNextDependant, second);
}

TEST_F(NodeFixup, UserFlagsDoNotMakeAPlainNodeAnAdvancedOne)
{
    WsNode record;
    // The record's user flags reach fFlags unfiltered, as the assertion below confirms. That bit
    // alone therefore cannot prove that a node may be used as a CFWorldNodeAdvanced.
    record.userFlags = FWORLDNODE_ADVANCED;
    CFWorldNode* plain = Load(FWORLDNODETYPE_NODE, "Pretender", record);
    ASSERT_TRUE(plain->fFlags & FWORLDNODE_ADVANCED);
    CFWorldNodeAdvanced* rider = Load("rider", Follower("Pretender"));
    FixUp({plain, rider});
    EXPECT_EQ(rider->fAttachedTo, nullptr);
    EXPECT_NE(log.find("'rider' follows nothing: no advanced node is named"), std::string::npos);
    // Its copy is what its factory made: a plain node, whatever the flags said.
    CFWorldNode* copy = plain->ReplicateNode(nullptr, sector, FATTACH_SIBLING, "c%s", 0);
    EXPECT_FALSE(copy->fFlags & FWORLDNODE_ADVANCED);
}

TEST_F(NodeFixup, TheLastPassComputesBoundsUnlessTheRecordGaveThem)
{
    LoggingNode* computed = MakeLogging("computed");
    LoggingNode* given = MakeLogging("given");
    given->fFlags |= FWORLDNODE_BOUNDSGIVEN;
    // With 2 as the last pass, passes 0, 1 and 2 run, each over both nodes before the next begins.
    // The bounds follow directly on a node's own last pass, and registering waits until both nodes
    // are through.
    fLastFixupPassNumber = 2;
    FixUp({computed, given});
    EXPECT_EQ(gSchemaLog, (std::vector<std::string>{"fixup0 computed", "fixup0 given", "fixup1 computed",
                                                    "fixup1 given", "fixup2 computed", "bounds computed", "fixup2 given",
                                                    "register computed", "register given"}));
}

TEST_F(NodeFixup, PassZeroFixesUpTheActionList)
{
    // This local hides the fixture's log of messages, so the test looks at gSchemaLog instead.
    WsAction log;
    log.key = kLogKey();
    log.parameters = {wsString("listed"), wsInt(1)};
    WsNode record;
    record.actions = {log};
    CFWorldNode* node = Load(FWORLDNODETYPE_NODE, "scripted", record);
    node->PostLoadFixup(world, 1);
    EXPECT_TRUE(gSchemaLog.empty());
    node->PostLoadFixup(world, 0);
    EXPECT_EQ(gSchemaLog, std::vector<std::string>{"fixup listed"});
}

// The action is a plain function without a context argument, so it reports through this global,
// which the test must clear before use.
std::vector<std::string> gRunners;
void faNoteRunner(CFFunctionActionParms*) { gRunners.push_back(fCurrentActionNode ? fCurrentActionNode->fName : ""); }

TEST_F(NodeFixup, UpdateRunsTheListAsItsNodeAndAdvancesTheTimer)
{
    gRunners.clear();
    WsAction note;
    note.key = AddTestAction("NoteRunner", faNoteRunner);
    note.repeatForEver = true;
    WsNode record;
    record.actionListRunning = true;
    record.timerRunning = true;
    record.timer = 1.0f;
    record.actions = {note};
    CFWorldNode* a = Load(FWORLDNODETYPE_NODE, "a", record);
    CFWorldNode* b = Load(FWORLDNODETYPE_NODE, "b", record);
    // A quarter is exact in binary, so the timers can be compared for equality: two updates give 1
    // + 2 * 0.25 = 1.5, one gives 1.25.
    CFSystem::deltaTSeconds = 0.25f;
    a->Update();
    // Updating b between the two updates of a shows that the current node is set anew for each run
    // and does not linger from the one before.
    b->Update();
    a->Update();
    EXPECT_EQ(gRunners, (std::vector<std::string>{"a", "b", "a"}));
    EXPECT_EQ(a->fTimer, 1.5f);
    EXPECT_EQ(b->fTimer, 1.25f);

    // A stopped list and a stopped timer stay as they are.
    a->EnableActionList(0);
    a->fFlags &= ~FWORLDNODE_TIMERRUNNING;
    a->Update();
    EXPECT_EQ(gRunners.size(), 3u);
    EXPECT_EQ(a->fTimer, 1.5f);
}

}   // namespace
