// Sectors' frame passes: which nodes the pause rules hold back, nodes that
// delete themselves or the next node in every pass, the poll-flag unions,
// fix-up sweeps over nodes they create, conditions in priority order and
// by group, and the package-needed and always-loaded switches.
#include <functional>

#include "bKernel/bString.h"
#include "frRuntime/CFWorldNodeCondition.h"
#include "frWorldTestEnv.h"

namespace {

// An advanced node whose update and post-update log "<pass> <name>" and
// then run what the test asks.
class PassNode : public CFWorldNodeAdvanced {
public:
    PassNode() : CFWorldNodeAdvanced(FWORLDNODETYPE_REFPOINT, FWORLDNODESUBTYPE_DEFAULT) {}
    void Update() override { Visit("update"); }
    void PostUpdate() override { Visit("postupdate"); }

    // The test's, not the node's: it may delete the node.
    const std::function<void()>* onVisit = nullptr;

private:
    void Visit(const char* pass)
    {
        gSchemaLog.push_back(std::string(pass) + " " + fName);
        if (onVisit)
            (*onVisit)();
    }
};

// Deletes the nodes the test names when a condition runs it.
std::vector<CFWorldNode*> gDoomed;
void faRemove(CFFunctionActionParms*)
{
    for (CFWorldNode* node : gDoomed)
        node->Delete();
    gDoomed.clear();
}

class SectorPasses : public WorldScriptTest {
protected:
    PassNode* MakePass(const std::string& name)
    {
        auto* node = new ("File", 0, FALLOC_RUNTIME) PassNode;
        sector->AttachSiblingNode(node, nullptr);
        Name(node, name);
        node->fFlags |= FWORLDNODE_ENABLED;
        node->SetPollingFlags(FNODEPOLL_UPDATE | FNODEPOLL_POSTUPDATE, FNODEPOLL_UPDATE | FNODEPOLL_POSTUPDATE);
        sector->ValidatePollFlags();
        return node;
    }

    CFWorldNodeCondition* MakeCondition(const std::string& name, WsCondition record)
    {
        auto* node = static_cast<CFWorldNodeCondition*>(Make(FWORLDNODETYPE_CONDITION, name));
        WsTokens tokens;
        wsCondition(&tokens, record);
        Read(node, tokens, WsForm::Binary);
        FixUp({node});
        return node;
    }
};

// Whether each pause rule holds a node back, alone and together.
TEST_F(SectorPasses, PauseRulesHoldNodesBack)
{
    CFWorldNodeRoom* room = static_cast<CFWorldNodeRoom*>(Make(FWORLDNODETYPE_ROOM, "Room"));
    CFWorldNodeRoom* otherRoom = static_cast<CFWorldNodeRoom*>(Make(FWORLDNODETYPE_ROOM, "OtherRoom"));
    PassNode* node = MakePass("Paused");
    node->fRoom = room;
    const struct {
        const char* name;
        uint32_t flags;
        bool current;           // the node's sector is the current one
        CFWorldNodeRoom* currentRoom;
        bool sectorShown;       // visible and reached
        bool roomReached;
        bool nodeVisible;
        bool streamedAndOut;    // the world streams and the package is not in
        bool updated;
    } cases[] = {
        {"NoRules", 0, false, nullptr, false, false, false, true, true},
        {"DisabledNode", 0, true, room, true, true, true, false, false},
        {"OutsideSectorHeld", FWORLDNODE_PAUSEOUTSIDESECTOR, false, nullptr, true, true, true, false, false},
        {"OutsideSectorFree", FWORLDNODE_PAUSEOUTSIDESECTOR, true, nullptr, true, true, true, false, true},
        {"OutsideRoomHeld", FWORLDNODE_PAUSEOUTSIDEROOM, true, otherRoom, true, true, true, false, false},
        {"OutsideRoomFree", FWORLDNODE_PAUSEOUTSIDEROOM, false, room, true, true, true, false, true},
        {"SectorHiddenHeld", FWORLDNODE_PAUSESECTORHIDDEN, true, room, false, true, true, false, false},
        {"SectorHiddenFree", FWORLDNODE_PAUSESECTORHIDDEN, false, nullptr, true, false, false, false, true},
        {"RoomHiddenHeld", FWORLDNODE_PAUSEROOMHIDDEN, true, room, true, false, true, false, false},
        {"RoomHiddenFree", FWORLDNODE_PAUSEROOMHIDDEN, false, nullptr, false, true, false, false, true},
        {"HiddenHeld", FWORLDNODE_PAUSEHIDDEN, true, room, true, true, false, false, false},
        {"HiddenFree", FWORLDNODE_PAUSEHIDDEN, false, nullptr, false, false, true, false, true},
        {"PackageHeld", FWORLDNODE_NEEDSPACKAGE, true, room, true, true, true, true, false},
        {"PackageFree", FWORLDNODE_NEEDSPACKAGE, false, nullptr, false, false, false, false, true},
        {"AllRulesMet",
         FWORLDNODE_PAUSEOUTSIDESECTOR | FWORLDNODE_PAUSEOUTSIDEROOM | FWORLDNODE_PAUSESECTORHIDDEN |
             FWORLDNODE_PAUSEROOMHIDDEN | FWORLDNODE_PAUSEHIDDEN | FWORLDNODE_NEEDSPACKAGE,
         true, room, true, true, true, false, true},
    };
    const uint32_t rules = FWORLDNODE_PAUSEOUTSIDESECTOR | FWORLDNODE_PAUSEOUTSIDEROOM | FWORLDNODE_PAUSESECTORHIDDEN |
                           FWORLDNODE_PAUSEROOMHIDDEN | FWORLDNODE_PAUSEHIDDEN | FWORLDNODE_NEEDSPACKAGE;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        node->fFlags = (node->fFlags & ~rules) | c.flags;
        if (std::string(c.name) == "DisabledNode")
            node->fFlags &= ~FWORLDNODE_ENABLED;
        else
            node->fFlags |= FWORLDNODE_ENABLED;
        world->fCurrentSector = c.current ? sector : nullptr;
        world->fCurrentRoom = c.currentRoom;
        sector->fSectorFlags = c.sectorShown ? (sector->fSectorFlags | FSECTOR_VISIBLE | FSECTOR_SEEN)
                                             : (sector->fSectorFlags & ~FSECTOR_VISIBLE);
        room->fRoomFlags = c.roomReached ? uint32_t(FROOM_REACHED) : 0u;
        node->fPollingFlags = c.nodeVisible ? node->fPollingFlags | FNODEPOLL_VISIBLE
                                            : node->fPollingFlags & ~FNODEPOLL_VISIBLE;
        world->fWorldFlags = c.streamedAndOut ? world->fWorldFlags | FWORLDFLAG_STREAMSECTORS
                                              : world->fWorldFlags & ~FWORLDFLAG_STREAMSECTORS;
        gSchemaLog.clear();
        sector->UpdateNodes();
        sector->PostUpdateNodes();
        EXPECT_EQ(gSchemaLog.size(), c.updated ? 2u : 0u);
    }
    world->fCurrentSector = nullptr;
    world->fCurrentRoom = nullptr;
    world->fWorldFlags &= ~FWORLDFLAG_STREAMSECTORS;
}

// A visit may delete the visited node, the next one, or several; the walk
// goes on with the nodes that are left and visits each once.
TEST_F(SectorPasses, NodesMayDeleteThemselvesOrOthersInEveryPass)
{
    const struct {
        const char* name;
        int deleter;                 // index of the node whose visit deletes
        std::vector<int> victims;    // indices of the nodes it deletes
        std::vector<std::string> visited;
    } cases[] = {
        {"Itself", 0, {0}, {"A", "B", "C"}},
        {"TheNext", 0, {1}, {"A", "C"}},
        {"TheLastFromTheMiddle", 1, {2}, {"A", "B"}},
        {"TheFirstFromTheLast", 2, {0}, {"A", "B", "C"}},
        {"AllFromTheMiddle", 1, {0, 1, 2}, {"A", "B"}},
        {"ItselfAndTheNext", 1, {1, 2}, {"A", "B"}},
    };
    const char* names[] = {"A", "B", "C"};
    for (const char* pass : {"update", "postupdate", "condition"}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(pass) + " " + c.name);
            const bool conditions = std::string(pass) == "condition";
            const uint32_t remove = AddTestAction("Remove", faRemove);
            std::vector<CFWorldNode*> nodes;
            for (int i = 0; i < 3; i++) {
                if (conditions) {
                    WsCondition record;
                    WsAction log = LogAction(names[i]);
                    WsAction removal;
                    removal.key = remove;
                    record.actions = {log};
                    if (i == c.deleter)
                        record.actions.push_back(removal);
                    nodes.push_back(MakeCondition(names[i], record));
                } else {
                    nodes.push_back(MakePass(names[i]));
                }
            }
            const std::function<void()> deleteVictims = [&] {
                for (int victim : c.victims)
                    nodes[size_t(victim)]->Delete();
            };
            if (!conditions)
                static_cast<PassNode*>(nodes[size_t(c.deleter)])->onVisit = &deleteVictims;
            for (int victim : c.victims)
                gDoomed.push_back(nodes[size_t(victim)]);
            gSchemaLog.clear();
            if (std::string(pass) == "update")
                sector->UpdateNodes();
            else if (std::string(pass) == "postupdate")
                sector->PostUpdateNodes();
            else
                sector->EvalConditions(1);
            // Passes log "<pass> <name>", conditions their action's tag (and "free <tag>" as lists go).
            std::vector<std::string> visited;
            for (const std::string& entry : gSchemaLog)
                if (entry.compare(0, 5, "free ") != 0)
                    visited.push_back(conditions ? entry : entry.substr(entry.find(' ') + 1));
            EXPECT_EQ(visited, c.visited);
            gDoomed.clear();
            if (sector->fFirstNode)
                sector->fFirstNode->fDeleteNodeList();
            EXPECT_EQ(sector->fNodeCount, 0);
        }
    }
}

// Sector and world poll flags are the unions of their nodes', kept up as nodes change theirs.
TEST_F(SectorPasses, PollFlagsAreTheUnionsOfTheNodes)
{
    CFWorldSector* sectors[] = {sector};
    world->fSectors = sectors;
    world->fSectorCount = 1;
    PassNode* node = MakePass("Mover");
    CFWorldNode* plain = Make(FWORLDNODETYPE_NODE, "Plain");
    plain->SetPollingFlags(0, 0xFFFFFFFF);
    node->SetPollingFlags(FNODEPOLL_UPDATE, FNODEPOLL_UPDATE | FNODEPOLL_POSTUPDATE | FNODEPOLL_DEFAULT);
    world->ValidatePollFlags();
    EXPECT_EQ(sector->fPollFlags, uint32_t(FNODEPOLL_UPDATE));
    EXPECT_EQ(world->fWorldPollFlags, uint32_t(FNODEPOLL_UPDATE));
    plain->SetPollingFlags(FNODEPOLL_CONDITION, FNODEPOLL_CONDITION);
    EXPECT_EQ(world->fPollingDirty, 1);
    world->ValidatePollFlags();
    EXPECT_EQ(world->fWorldPollFlags, uint32_t(FNODEPOLL_UPDATE | FNODEPOLL_CONDITION));
    EXPECT_EQ(sector->fTypePollFlags[FWORLDNODETYPE_NODE], uint32_t(FNODEPOLL_CONDITION));
    node->Delete();
    world->ValidatePollFlags();
    EXPECT_EQ(world->fWorldPollFlags, uint32_t(FNODEPOLL_CONDITION));
    world->fSectors = nullptr;
    world->fSectorCount = 0;
}

// A node that makes another during its fix-up: the sweep gives the new node
// every pass up to the one under way, once.
class Spawner : public LoggingNode {
public:
    void PostLoadFixup(CFMode_World* world, int pass) override
    {
        LoggingNode::PostLoadFixup(world, pass);
        if (pass == 1)
            world->CreateNode(fSector, this, 0, bkStringCRC(kLoggingFactory, 0), 0x20000000);
    }
};

TEST_F(SectorPasses, SweepsFixUpTheNodesTheyCreate)
{
    auto* spawner = new ("File", 0, FALLOC_RUNTIME) Spawner;
    sector->AttachSiblingNode(spawner, nullptr);
    Name(spawner, "Spawner");
    gSchemaLog.clear();
    sector->PostLoadFixup(0);
    sector->PostLoadFixup(1);
    EXPECT_EQ(gSchemaLog, (std::vector<std::string>{"fixup0 Spawner", "fixup1 Spawner", "bounds Spawner", "fixup0 ",
                                                    "fixup1 ", "bounds "}));
    ASSERT_NE(spawner->fFirstChild, nullptr);
    gSchemaLog.clear();
    sector->PostLoadFixup(1);   // nothing is fixed up twice
    EXPECT_TRUE(gSchemaLog.empty());
}

// Conditions run highest priority first, each in its group only.
TEST_F(SectorPasses, ConditionsRunByPriorityInTheirGroup)
{
    const struct {
        const char* name;
        int priority;
        int group;
    } conditions[] = {{"low", -3, 1}, {"high", 9, 1}, {"mid", 2, 1}, {"packaged", 5, 0}, {"never", 7, 4}};
    for (const auto& c : conditions) {
        WsCondition record;
        record.priority = c.priority;
        record.group = c.group;
        record.actions = {LogAction(c.name)};
        MakeCondition(c.name, record);
    }
    sector->PrioritiseConditionNodes();
    gSchemaLog.clear();
    sector->EvalConditions(1);
    EXPECT_EQ(gSchemaLog, (std::vector<std::string>{"high", "mid", "low"}));
    gSchemaLog.clear();
    sector->EvalConditions(0);
    EXPECT_EQ(gSchemaLog, std::vector<std::string>{"packaged"});
    EXPECT_EQ(Ring(sector->fTypeRings[FWORLDNODETYPE_CONDITION], &CFWorldNode::fNextOfType),
              (std::vector<std::string>{"high", "never", "packaged", "mid", "low"}));
}

// Without a package handler the switches are flags only; turning
// always-loaded off lets the package go unless the sector is current.
TEST_F(SectorPasses, PackageNeededAndAlwaysLoadedSwitches)
{
    const uint32_t both = FSECTOR_PACKAGENEEDED | FSECTOR_ALWAYSLOADED;
    sector->fSectorFlags &= ~both;
    sector->SetPackageNeeded(1);
    EXPECT_EQ(sector->fSectorFlags & both, uint32_t(FSECTOR_PACKAGENEEDED));
    sector->SetPackageNeeded(2);   // bit 0 only
    EXPECT_EQ(sector->fSectorFlags & both, 0u);
    sector->SetAlwaysLoaded(1);
    EXPECT_EQ(sector->fSectorFlags & both, both);
    world->fCurrentSector = sector;
    sector->SetAlwaysLoaded(0);
    EXPECT_EQ(sector->fSectorFlags & both, uint32_t(FSECTOR_PACKAGENEEDED));
    sector->SetAlwaysLoaded(1);
    world->fCurrentSector = nullptr;
    sector->SetAlwaysLoaded(0);
    EXPECT_EQ(sector->fSectorFlags & both, 0u);
    sector->SetVisible(3);
    EXPECT_NE(sector->fSectorFlags & FSECTOR_VISIBLE, 0u);
    sector->SetVisible(2);
    EXPECT_EQ(sector->fSectorFlags & FSECTOR_VISIBLE, 0u);
}

}   // namespace
