// The sector and node actions over the fixture level: a table of actions
// against node and sector flags, room lists and calls; the order of the
// descendant walks read from recording nodes; "ActivateNode" on a node whose
// reference did not resolve; moving a simulated prop into another sector;
// attaching at the current position.
#include <gtest/gtest.h>

#include <functional>

#include "Game/Framework/ScriptHandlers/ScriptHandlerTestEnv.h"
#include "GameSchema/fScriptBlocks.h"
#include "GameSchema/fScriptHandlers.h"
#include "bCollision/bSimulation/bBody.h"
#include "feCore/CFModeStack.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldNodeRoom.h"
#include "frRuntime/CFWorldNodeSimulation.h"

namespace {

using Strings = std::vector<std::string>;

// The helpers read the outcome from the sector, body or room itself, so a test sees what an action
// changed and not merely that it ran. Their lookups are used unchecked: a name passed to them has
// to exist in the fixture level and be of the kind the helper asks for.
struct NodeActions : ScriptHandlerTest {
    bool Visible(const char* sector) const { return Sector(sector)->fSectorFlags & FSECTOR_VISIBLE; }
    bool Needed(const char* sector) const { return Sector(sector)->fSectorFlags & FSECTOR_PACKAGENEEDED; }
    // Whether the simulation object's body collides.
    bool Collides(const char* name) const
    {
        // The body's flag is a negative one: set means that it does not collide.
        return !(Get<CFWorldNodeSimulationObject>(name)->fGetBody()->flags & BBODYFLAG_NOCOLLISION);
    }
    // Follows only the first fSectorCount slots, in order. Each of them has to hold a sector, as
    // its name is read without a test for null.
    Strings RoomSectors(const char* name) const
    {
        Strings names;
        auto* room = Get<CFWorldNodeRoom>(name);
        for (int i = 0; i < room->fSectorCount; i++)
            names.push_back(room->fSectors[i]->fName);
        return names;
    }
    // Has the same name as the action it runs and hides it within the fixture, hence the leading
    // :: on the call. A name of no sector, such as "Nothing", gives a reference that resolves to
    // none, which is how the tests leave a slot out.
    void SetSectorsForRoom(const char* room, const char* first, const char* second, const char* third)
    {
        CFSetSectorsForRoom block;
        block.fRoom = Ref(room);
        block.fFirstSector = SectorRef(first), block.fSecondSector = SectorRef(second);
        block.fThirdSector = SectorRef(third);
        ::SetSectorsForRoom(&block);
    }
};

// The action compares the sector's visibility with whether the value is exactly 1, and passes the
// value on only if they differ. Given -1, a visible sector differs, since -1 is not 1, and is
// handed -1; its low bit is set, so the sector stays visible. A hidden sector given 2 does not
// differ and is left alone.
TEST_F(NodeActions, SectorVisibilityChangesOnlyWhenItDiffersFromTheValueBeingOne)
{
    struct Case {
        bool visible;
        int8_t value;
        bool after;
    };
    // A value of 2 is not 1, so a visible sector is given 2, whose bit 0 hides it.
    const Case cases[] = {{true, 1, true}, {false, 1, true}, {true, 0, false}, {false, 0, false},
                          {true, 2, false}, {false, 2, false}, {true, -1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.visible) + " given " + std::to_string(c.value));
        // The starting state is set on the sector directly, so a case does not depend on the
        // action or on the case before it.
        Sector("Yard")->SetVisible(c.visible);
        CFSetSectorVisibility block;
        block.fSector = SectorRef("Yard");
        block.fVisible = c.value;
        SetSectorVisibility(&block);
        EXPECT_EQ(Visible("Yard"), c.after);
    }
    CFSetSectorVisibility nowhere;
    nowhere.fSector = SectorRef("NoSuchSector");
    nowhere.fVisible = 0;
    SetSectorVisibility(&nowhere);
    CFPreLoadSector preload;
    preload.fSector = SectorRef("Attic");
    PreLoadSector(&preload);
    EXPECT_FALSE(Needed("Attic")) << "preloading does nothing";
}

// The action packs the sectors that resolve to the front of the room's list and keeps their order:
// Yard, nothing, Hall becomes Yard, Hall with a count of 2. For the current room it also brings
// the sectors' needed flags up to date within the same call.
TEST_F(NodeActions, ARoomsSectorsAreTheResolvedOnesWithoutGapsAndTheCurrentRoomAsksForThemAtOnce)
{
    struct Case {
        const char *first, *second, *third;
        Strings sectors;
    };
    const Case cases[] = {
        {"Hall", "Yard", "Attic", {"Hall", "Yard", "Attic"}},
        {"Nothing", "Nothing", "Attic", {"Attic"}},
        {"Yard", "Nothing", "Hall", {"Yard", "Hall"}},
        {"Nothing", "Nothing", "Nothing", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sectors.size());
        SetSectorsForRoom("Yard", c.first, c.second, c.third);
        EXPECT_EQ(RoomSectors("Yard"), c.sectors);
        // The first case fills three slots and the later ones fewer, so a slot left over from an
        // earlier list would show up here.
        auto* yard = Get<CFWorldNodeRoom>("Yard");
        for (int i = yard->fSectorCount; i < FROOM_MAX_SECTORS; i++)
            EXPECT_EQ(yard->fSectors[i], nullptr);
    }
    // Hall is the current room: its new list is asked for at once.
    auto* hall = Get<CFWorldNodeRoom>("Hall");
    level->SetCurrentRoom(hall);
    ASSERT_EQ(level->fCurrentRoom, hall);
    EXPECT_TRUE(Needed("Hall"));
    EXPECT_FALSE(Needed("Attic"));
    // Hall drops out of its own room's list, so its flag has to be cleared as well as Attic's set.
    // The room stays current throughout.
    SetSectorsForRoom("Hall", "Attic", "Nothing", "Nothing");
    EXPECT_EQ(level->fCurrentRoom, hall);
    EXPECT_TRUE(Needed("Attic"));
    EXPECT_FALSE(Needed("Hall"));
    // Another room's change asks for nothing.
    SetSectorsForRoom("Yard", "Hall", "Nothing", "Nothing");
    EXPECT_FALSE(Needed("Hall"));
    // A room reference to no room, or to a node of another kind, changes nothing.
    SetSectorsForRoom("NoSuchRoom", "Hall", "Nothing", "Nothing");
    SetSectorsForRoom("Walker", "Hall", "Nothing", "Nothing");
    EXPECT_EQ(RoomSectors("Hall"), Strings{"Attic"});
}

// The recorded names give the tree: Top has the children Middle and Middle2, and Bottom hangs
// below Middle. ShowNode handles the node itself first and then its descendants from the bottom
// up, so Bottom comes before Middle. ShowNodeChildren goes from the top down, so Middle comes
// before Bottom.
TEST_F(NodeActions, ShowNodeWalksChildrenBeforeTheirParentAndShowNodeChildrenParentsFirst)
{
    CFShowNode show;
    show.fNode = Ref("Top");
    show.fShow = 0;
    show.fAllDescendants = 1;
    ShowNode(&show);
    EXPECT_EQ(g_recorded, (Strings{"show Top", "show Bottom", "show Middle", "show Middle2"}));
    for (const char* name : {"Top", "Middle", "Bottom", "Middle2"})
        EXPECT_FALSE(Flag(name, FWORLDNODE_SHOWN)) << name << ": grandchildren too";

    g_recorded.clear();
    CFShowNodeChildren children;
    children.fParent = Ref("Top");
    children.fShow = 1;
    ShowNodeChildren(&children);
    EXPECT_EQ(g_recorded, (Strings{"show Middle", "show Bottom", "show Middle2"}));
    EXPECT_FALSE(Flag("Top", FWORLDNODE_SHOWN)) << "the node itself is left alone";
    EXPECT_TRUE(Flag("Bottom", FWORLDNODE_SHOWN));

    g_recorded.clear();
    show.fNode = Ref("Middle");
    show.fShow = 1;
    // Without this flag only the named node is shown, and Bottom does not appear in the record.
    show.fAllDescendants = 0;
    ShowNode(&show);
    EXPECT_EQ(g_recorded, Strings{"show Middle"});
    // The record is not cleared first: the one entry expected afterwards is still that of the
    // ShowNode call above.
    children.fParent = Ref("Bottom");   // no children
    ShowNodeChildren(&children);
    EXPECT_EQ(g_recorded, Strings{"show Middle"});
}

// The node itself is changed through its own EnableNode, which the recording node notes. Its
// direct children only have their flag written, so code that reacts in a child's EnableNode does
// not run on this path.
TEST_F(NodeActions, EnableNodeSetsTheDirectChildrensFlagWithoutTheirEnableNode)
{
    CFEnableNode block;
    block.fNode = Ref("Top");
    block.fEnable = 0;
    block.fChildren = 1;
    EnableNode(&block);
    EXPECT_EQ(g_recorded, Strings{"enable Top"});
    EXPECT_FALSE(Flag("Top", FWORLDNODE_ENABLED));
    EXPECT_FALSE(Flag("Middle", FWORLDNODE_ENABLED));
    EXPECT_FALSE(Flag("Middle2", FWORLDNODE_ENABLED));
    EXPECT_TRUE(Flag("Bottom", FWORLDNODE_ENABLED)) << "grandchildren are not changed";
    // 3 has its low bit set and enables; 2, further down, has it clear and disables, although it
    // is not zero.
    block.fEnable = 3;   // the low bit
    EnableNode(&block);
    EXPECT_TRUE(Flag("Middle", FWORLDNODE_ENABLED));
    block.fEnable = 2;
    // With the children left out, Middle keeps the enabled flag that the call before gave it.
    block.fChildren = 0;
    EnableNode(&block);
    EXPECT_FALSE(Flag("Top", FWORLDNODE_ENABLED));
    EXPECT_TRUE(Flag("Middle", FWORLDNODE_ENABLED));
}

// The cases build on each other, as nothing is reset between them. Crate is switched off, then on,
// then off and on together with its child Lid. Doll and Statue must leave both as they were.
// Physics with its children switches off Crate but not Lid, which lies one level deeper, so only
// direct children are reached.
TEST_F(NodeActions, CollisionChangesOnlyForSimulationObjectsOfOneBody)
{
    ASSERT_TRUE(Collides("Crate") && Collides("Lid"));
    struct Case {
        const char* node;
        uint8_t collide, children;
        bool crate, lid;
    };
    const Case cases[] = {
        {"Crate", 0, 0, false, true}, {"Crate", 1, 0, true, true},   {"Crate", 0, 1, false, false},
        {"Crate", 7, 1, true, true},  {"Doll", 0, 1, true, true},    {"Statue", 0, 0, true, true},
        {"Physics", 0, 1, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.node) + " " + std::to_string(c.collide) + " " + std::to_string(c.children));
        CFEnableCollision block;
        block.fNode = Ref(c.node);
        block.fCollide = c.collide;
        block.fChildren = c.children;
        EnableCollision(&block);
        EXPECT_EQ(Collides("Crate"), c.crate);
        EXPECT_EQ(Collides("Lid"), c.lid);
    }
    // No call-time lookup.
    CFEnableCollision unresolved;
    // The reference carries the name's hash but no node pointer. Crate was left without collision
    // by the last case, so a lookup by hash would show as collision switched back on.
    unresolved.fNode = {bkStringLwrCRC("Crate", 0), nullptr};
    unresolved.fCollide = 1;
    EnableCollision(&unresolved);
    EXPECT_FALSE(Collides("Crate"));
}

// ActivateNode shows, enables and sets collision in one call. Showing and enabling look an
// unresolved node up by its hash, while collision needs the pointer. An unresolved reference
// therefore hides and disables Crate but leaves it colliding.
TEST_F(NodeActions, ActivateNodeOnAnUnresolvedNodeThatTheLookupFinds)
{
    CFActivateNode block;
    block.fNode = {bkStringLwrCRC("Crate", 0), nullptr};
    block.fActivate = 0;
    block.fChildren = 0;
    ActivateNode(&block);
    EXPECT_FALSE(Flag("Crate", FWORLDNODE_SHOWN));
    EXPECT_FALSE(Flag("Crate", FWORLDNODE_ENABLED));
    EXPECT_TRUE(Collides("Crate")) << "EnableCollision makes no lookup";
    EXPECT_EQ(block.fNode.node, nullptr) << "the lookup is not kept";
    // Resolved, with its children: all three, in order, on the node and below.
    block.fNode = Ref("Crate");
    // fActivate is still 0 from above. With a resolved node the collision part works too, and the
    // children follow in all three respects.
    block.fChildren = 1;
    ActivateNode(&block);
    EXPECT_FALSE(Collides("Crate"));
    EXPECT_FALSE(Collides("Lid"));
    EXPECT_FALSE(Flag("Lid", FWORLDNODE_ENABLED));
    EXPECT_FALSE(Flag("Label", FWORLDNODE_SHOWN));
    block.fActivate = 1;
    ActivateNode(&block);
    EXPECT_TRUE(Collides("Crate") && Collides("Lid"));
    EXPECT_TRUE(Flag("Crate", FWORLDNODE_SHOWN) && Flag("Crate", FWORLDNODE_ENABLED));
    EXPECT_TRUE(Flag("Label", FWORLDNODE_SHOWN) && Flag("Label", FWORLDNODE_ENABLED));
    // A name of no node, and no name, do nothing.
    block.fNode = {bkStringLwrCRC("Nobody", 0), nullptr};
    ActivateNode(&block);
    block.fNode = {0, nullptr};
    ActivateNode(&block);
    // Without a level world the lookup finds nothing.
    game->m_pLevelWorld = nullptr;
    CFShowNode show;
    show.fNode = {bkStringLwrCRC("Walker", 0), nullptr};
    show.fShow = 0;
    ShowNode(&show);
    EXPECT_TRUE(Flag("Walker", FWORLDNODE_SHOWN));
    game->m_pLevelWorld = level;
    ShowNode(&show);
    EXPECT_FALSE(Flag("Walker", FWORLDNODE_SHOWN));
}

// Each action is given 0 to write, so one that did its work would clear the enabled flag of a
// node. Top's flags are compared directly, and the record would show a show or enable call on a
// recording node below it.
TEST_F(NodeActions, TheRetiredAndDebugActionsChangeNothing)
{
    const uint32_t before = Get("Top")->fFlags;
    CFSetEnableOnChildNodes some;
    some.fNode = Ref("Top");
    some.fEnable = 0;
    SetEnableOnChildNodes(&some);
    CFSetEnableOnAllDescendents all;
    all.fNode = Ref("Top");
    all.fEnable = 0;
    SetEnableOnAllDescendents(&all);
    CFOutputDebugMessage message;
    OutputDebugMessage(&message);
    CFOutputNodeDebugString string;
    string.fNode = Ref("Top");
    OutputNodeDebugString(&string);
    EXPECT_EQ(Get("Top")->fFlags, before);
    EXPECT_TRUE(g_recorded.empty());
}

// Changing the sector must not shift the prop: its position is read back unchanged, and the level
// still finds the same node by name afterwards.
TEST_F(NodeActions, MoveToSectorTakesASimulatedPropIntoAnotherSectorWhereItStands)
{
    Place("Crate", 120, 480, -30);
    CFMoveToSector block;
    block.fNode = Ref("Crate");
    block.fSector = SectorRef("Hall");
    MoveToSector(&block);
    CFWorldNode* crate = Get("Crate");
    EXPECT_EQ(crate->fSector, Sector("Hall"));
    EXPECT_EQ(Get("Lid")->fSector, Sector("Hall")) << "its children go along";
    EXPECT_EQ(crate->GetSafeTransform()->fPosition[0], 120.0f);
    EXPECT_EQ(crate->GetSafeTransform()->fPosition[1], 480.0f);
    EXPECT_EQ(level->FindNode("Crate", nullptr, 1), crate);
    // A sector reference to no sector, and a node reference to no node, do nothing.
    block.fSector = SectorRef("NoSuchSector");
    // The node is valid and only the sector is missing. Crate has to stay in Hall and not end up
    // in no sector at all.
    MoveToSector(&block);
    EXPECT_EQ(crate->fSector, Sector("Hall"));
    block.fNode = Ref("Nobody");
    block.fSector = SectorRef("Yard");
    MoveToSector(&block);
    EXPECT_EQ(crate->fSector, Sector("Hall"));
}

// The action stores where the child stands relative to the parent. Walker at 100, 50, -20 less
// Watcher at 40, 10, 10 gives the offset 60, 40, -30. Updating the attachment adds it to the
// parent's place again, 40 + 60 = 100 on x, and writes the result to fNextTransform.
TEST_F(NodeActions, AttachingAtTheCurrentPositionKeepsTheChildWhereItIs)
{
    Place("Walker", 100, 50, -20);
    Place("Watcher", 40, 10, 10);
    CFAttachNodeAtCurrentPosition block;
    // Both references start unresolved. Unlike ActivateNode, this action writes the nodes it finds
    // back into the block, so a later run has them already.
    block.fChild = {bkStringLwrCRC("Walker", 0), nullptr};
    block.fParent = {bkStringLwrCRC("Watcher", 0), nullptr};
    AttachNodeAtCurrentPosition(&block);
    auto* walker = Get<CFWorldNodeAdvanced>("Walker");
    auto* watcher = Get<CFWorldNodeAdvanced>("Watcher");
    EXPECT_EQ(block.fChild.node, walker) << "the lookup is kept";
    EXPECT_EQ(block.fParent.node, watcher);
    ASSERT_EQ(walker->fAttachedTo, watcher);
    EXPECT_EQ(walker->fAttachmentFlags, FATTACHMENT_MATRIX);
    ASSERT_NE(walker->fAttachmentOffset, nullptr);
    EXPECT_TRUE(walker->fAttachmentOffset->fFlags & FTRANSFORM_ORIENTED);
    const float* offset = walker->fAttachmentOffset->fPosition;
    EXPECT_EQ(std::vector<float>(offset, offset + 3), (std::vector<float>{60, 40, -30}));
    walker->UpdateAttachment();
    const float* placed = walker->fNextTransform->fPosition;
    EXPECT_EQ(std::vector<float>(placed, placed + 3), (std::vector<float>{100, 50, -20})) << "it keeps its place";
    // Again, with the offset it has: it is reused.
    CFTransform* kept = walker->fAttachmentOffset;
    // Neither node has moved, and the pointer is compared rather than the numbers: the second call
    // has to fill the offset transform Walker already owns.
    AttachNodeAtCurrentPosition(&block);
    EXPECT_EQ(walker->fAttachmentOffset, kept);
}

// This lookup depends on the current mode of the mode stack, not on the game's level world as in
// ActivateNode. The mode is written straight into the stack's field here to try a mode that is no
// world, and then none.
TEST_F(NodeActions, AttachingLooksUpOnlyInAWorldAndAttachesOnlyAdvancedNodes)
{
    // The mode pushed last is no world: nothing is looked up.
    CFMode other("Other");
    feModeStack->fCurrentMode = &other;
    CFAttachNodeAtCurrentPosition block;
    block.fChild = {bkStringLwrCRC("Walker", 0), nullptr};
    // The parent is resolved from the start, so the child's failed lookup is what prevents the
    // attachment.
    block.fParent = Ref("Watcher");
    AttachNodeAtCurrentPosition(&block);
    EXPECT_EQ(block.fChild.node, nullptr);
    EXPECT_EQ(Get<CFWorldNodeAdvanced>("Walker")->fAttachedTo, nullptr);
    feModeStack->fCurrentMode = nullptr;
    AttachNodeAtCurrentPosition(&block);
    EXPECT_EQ(block.fChild.node, nullptr);
    // The level has to be current again before the remaining calls, so that they fail because of
    // the kind of node. It also matters that the stack no longer points at the local mode when the
    // test ends.
    feModeStack->fCurrentMode = level;
    // A trigger plane is no advanced node: neither child nor parent.
    block.fChild = Ref("Floor");
    AttachNodeAtCurrentPosition(&block);
    block.fChild = Ref("Walker");
    // Walker is a valid child this time and only the parent is refused. Its offset stays null as
    // well, so the refusal comes before an offset is made.
    block.fParent = Ref("Floor");
    AttachNodeAtCurrentPosition(&block);
    EXPECT_EQ(Get<CFWorldNodeAdvanced>("Walker")->fAttachedTo, nullptr);
    EXPECT_EQ(Get<CFWorldNodeAdvanced>("Walker")->fAttachmentOffset, nullptr);
    // Nor a node without a transform.
    block.fParent = Ref("Nowhere");
    AttachNodeAtCurrentPosition(&block);
    EXPECT_EQ(Get<CFWorldNodeAdvanced>("Walker")->fAttachedTo, nullptr);
}

}   // namespace
