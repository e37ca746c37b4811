// The simple node kinds read from their records: groups and their members,
// data tables and their classes, controller nodes and their controllers,
// dummies and reference points; and each kind's copy.
#include "bInput/bInput.h"
#include "bKernel/bString.h"
#include "feCore/CFController.h"
#include "frRuntime/CFWorldNodeSimple.h"
#include "frWorldTestEnv.h"

namespace {

// Takes a record struct, has a writer turn it into tokens, has a freshly made node read them, and
// then checks the fields and objects the node ended up with. Load is the path the record tests
// share; it hands back the concrete node class, so a test can look at that class's own members.
// The tests also cover what happens around the record: members deleted later, empty records, and a
// copy made without its source's contents.
class NodeKinds : public WorldNodeTest {
protected:
    template <class Kind, class Record>
    Kind* Load(EFWorldNodeType type, const std::string& name, const Record& record,
               void (*write)(WsTokens*, const Record&), WsForm form = WsForm::Text)
    {
        // The cast ties the type code to its class: if Make pairs them wrongly, the result is null
        // and the next line reports it.
        auto* node = dynamic_cast<Kind*>(Make(type, name));
        EXPECT_NE(node, nullptr);
        WsTokens tokens;
        write(&tokens, record);
        Read(node, tokens, form);
        // A record the reader cannot follow shows up here with its log text, rather than later as
        // odd field values.
        EXPECT_FALSE(world->fParser.fFailed) << log;
        return node;
    }
};

TEST_F(NodeKinds, AGroupOffersEveryMemberThatIsStillThere)
{
    for (const char* name : {"A", "B", "C"})
        Make(FWORLDNODETYPE_NODE, name);
    WsGroup record;
    // Larger than the member list, so capacity (6), count (3) and last index (2) can be told
    // apart.
    record.capacity = 6;
    // "a" differs in case from the node "A". The visit below still reports "A", so the lookup
    // ignores case.
    record.members = {"a", "B", "C"};
    auto* group = Load<CFWorldNodeGroup>(FWORLDNODETYPE_GROUP, "Group", record, wsGroup, WsForm::Binary);
    EXPECT_EQ(group->fCapacity, 6);
    EXPECT_EQ(group->fMemberCount, 3);
    EXPECT_EQ(group->fLastMember, 2);
    // The array has six slots for three members; the slots past the last member hold zero.
    EXPECT_EQ(group->fMembers[3], 0u);
    EXPECT_EQ(group->fMembers[5], 0u);
    std::vector<std::string> visited;
    group->ForEachMember([&](CFWorldNode* member) { visited.push_back(member->fName); });
    // The last member too.
    EXPECT_EQ(visited, (std::vector<std::string>{"A", "B", "C"}));
    // Index 3 is within the capacity but past the last member, so it gives null just as a negative
    // index does.
    EXPECT_EQ(group->GetMember(3), nullptr);
    EXPECT_EQ(group->GetMember(-1), nullptr);
    // A member deleted meanwhile is no longer handed out.
    world->FindNode("B", nullptr, 1)->Delete();
    visited.clear();
    group->ForEachMember([&](CFWorldNode* member) { visited.push_back(member->fName); });
    EXPECT_EQ(visited, (std::vector<std::string>{"A", "C"}));
    // The group does not close the gap: slot 1 still belongs to the deleted B, and C is reached
    // behind it.
    EXPECT_EQ(group->GetMember(1), nullptr);
}

TEST_F(NodeKinds, AnEmptyGroupHasNoMemberArray)
{
    auto* group = Load<CFWorldNodeGroup>(FWORLDNODETYPE_GROUP, "Empty", WsGroup{}, wsGroup);
    EXPECT_EQ(group->fMembers, nullptr);
    // The last index is one less than the count, so -1 stands for no members.
    EXPECT_EQ(group->fLastMember, -1);
    int visits = 0;
    group->ForEachMember([&](CFWorldNode*) { visits++; });
    EXPECT_EQ(visits, 0);
}

TEST_F(NodeKinds, ADataTableHoldsItsClassesAndACopyHasNone)
{
    WsDataTable record;
    record.entries.push_back(WsEntityClass{"Test Light", 1, 0, kLightSignature,
                                           {wsInt(7), wsFloat(1.5f), wsHex(0x10203040), wsString("hall")}});
    // A default entry is an empty slot. It counts towards the three and becomes a null pointer at
    // index 1, so the entry after it keeps index 2.
    record.entries.emplace_back();
    record.entries.push_back(WsEntityClass{"Test Spot", 0, 0, 0, {}});
    auto* table = Load<CFWorldNodeDataTable>(FWORLDNODETYPE_DATATABLE, "Table", record, wsDataTable);
    ASSERT_EQ(table->fEntryCount, 3);
    auto* light = dynamic_cast<CECTestLight*>(table->fEntries[0]);
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->fBrightness, 7);
    EXPECT_STREQ(light->fLabel, "hall");
    EXPECT_EQ(table->fEntries[1], nullptr);
    EXPECT_NE(dynamic_cast<CECTestSpot*>(table->fEntries[2]), nullptr);
    gSchemaLog.clear();
    FixUp({table});
    auto* copy = static_cast<CFWorldNodeDataTable*>(Make(FWORLDNODETYPE_DATATABLE, "Copy"));
    table->fReplicateNodeData(copy);
    // The source's three entries are not shared with the copy, so the two tables never point at
    // the same entity objects.
    EXPECT_EQ(copy->fEntryCount, 0);
    EXPECT_EQ(copy->fEntries, nullptr);

    auto* empty = Load<CFWorldNodeDataTable>(FWORLDNODETYPE_DATATABLE, "Empty", WsDataTable{}, wsDataTable);
    EXPECT_EQ(empty->fEntryCount, 0);
    EXPECT_EQ(empty->fEntries, nullptr);
}

TEST_F(NodeKinds, AControllerNodeMakesItsControllerFromTheRecord)
{
    // The factory is registered under the class name before the load, because reading the record
    // is what makes the controller.
    feRegisterClass("CFController", ClassFactory_CFController);
    WsController record;
    record.pad = 2;
    WsChannel jump;
    jump.name = "Jump";
    jump.autoRepeat = true;
    jump.delay = 0.25f;
    jump.rate = 0.1f;
    jump.bindings = {{5, 0, 0, false}, {6, 1, 0, true}};
    WsChannel walk;
    walk.name = "Walk";
    record.channels = {jump, walk};
    record.sticks[0] = {0, 0, 0.5f};   // no channels: not set, whatever its dead zone
    // The first two numbers are indexes into the record's channels: 0 is Jump, 1 is Walk.
    record.sticks[1] = {0, 1, 0.25f};
    auto* node = Load<CFWorldNodeController>(FWORLDNODETYPE_CONTROLLER, "Pad", record, wsController);
    CFController* controller = node->fController;
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(node->fControllerMode, world);
    EXPECT_EQ(controller->fPad, 2);
    ASSERT_EQ(controller->fChannelCount, 2);
    EXPECT_STREQ(controller->fChannels[0]->name, "Jump");
    EXPECT_STREQ(controller->fChannels[1]->name, "Walk");
    EXPECT_EQ(controller->fChannels[0]->bindingCount, 2);
    // The delays arrive as 250 and 100 milliseconds: as a channel made with them directly.
    CFController* reference = world->CreateController();
    reference->CreateControllerMap(0, 1, nullptr, nullptr);
    reference->CreateChannel("Jump", "", 0x4, 0, 250, 100);
    // Comparing with a reference channel keeps the test free of the unit in which a channel stores
    // its times.
    EXPECT_EQ(controller->fChannels[0]->repeatDelay, reference->fChannels[0]->repeatDelay);
    EXPECT_EQ(controller->fChannels[0]->repeatInterval, reference->fChannels[0]->repeatInterval);
    world->ReleaseController(reference);
    // Two zeros in the record mean an unset stick, stored as -1. Stick 1 also has x channel 0, but
    // its y channel is 1, so there the zero counts as an index.
    EXPECT_EQ(controller->fSticks[0].xChannel, -1);
    EXPECT_EQ(controller->fSticks[1].xChannel, 0);
    EXPECT_EQ(controller->fSticks[1].yChannel, 1);
    // The record's 0.25 is stored as its complement: 1 - 0.25 = 0.75.
    EXPECT_FLOAT_EQ(controller->fSticks[1].smoothing, 0.75f);
}

TEST_F(NodeKinds, DummiesAndReferencePointsAreOfTheirKind)
{
    CFWorldNode* dummy = Make(FWORLDNODETYPE_DUMMY, "Dummy");
    EXPECT_NE(dynamic_cast<CFWorldNodeDummy*>(dummy), nullptr);
    // No record has been read for either node, so the flag comes from making the node: absent on a
    // dummy, present on a reference point.
    EXPECT_EQ(dummy->fFlags & FWORLDNODE_ADVANCED, 0u);
    CFWorldNode* point = Make(FWORLDNODETYPE_REFPOINT, "Point");
    EXPECT_NE(dynamic_cast<CFWorldNodeRefPoint*>(point), nullptr);
    EXPECT_NE(point->fFlags & FWORLDNODE_ADVANCED, 0u);
}

}   // namespace
