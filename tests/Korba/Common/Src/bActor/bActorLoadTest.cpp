// Actor files: the records built from them, segment names and event marks,
// the hooks at load and deletion, the image kept or freed, the module's
// start-up order, and damaged files refused.
#include "bActor/bActorFile.h"
#include "bActorTestEnv.h"

namespace {

// Builds small actors in memory, turns them into file bytes, loads them through a package and
// checks the records that come out, what is freed and what is logged. Tree and Rich supply the
// sources. The refusal tests patch, cut or flip the bytes first, and expect a null actor or, where
// a changed file still loads, one that can be played and deleted. The hook's statics outlast a
// test, so a test that reads them clears them first. The module test at the end needs no file: it
// swaps the table of module parts for recorders and compares the order of their calls.
class ActorFiles : public ActorTest {
protected:
    // Two root-level nodes, the first with two children; events on the
    // second child; three segments, two of them variants of one type.
    static ActrSource Tree()
    {
        ActrSource source;
        // The second argument is the parent's index. Tests address nodes by their place in this
        // list: 2 is the one with events, and 3 has neither a parent nor children.
        source.nodes = {Node("root"), Node("left", 0), Node("right", 0), Node("other")};
        source.nodes[0].position = Line(20, 0, 10);
        // The frames run 5, 10, 7, so the list is deliberately not in frame order; tests find the
        // scripted event at index 2, where it was written. The last value is the kind: 0 is plain
        // text, 1 comes back as BANIMEVENT_SCRIPTED.
        source.nodes[2].events = {{5, "ev_first", "a", 0}, {10, "ev_last", "b", 0}, {7, "script", "data", 1}};
        // Members of a variant group lie next to each other: walk and run share the type "move"
        // and become a group of 2. Idle names no type, so its own name serves as its type.
        source.segments = {Segment("walk", 5, 10, "move"), Segment("run", 0, 4, "move"), Segment("idle", 11, 20)};
        // The 0xE0 bits are there to be cleared by the load, and 0x40000 to show that the other
        // bits survive it.
        source.flags = 0xE0 | 0x40000;
        source.group = 0x1234;
        return source;
    }

    // The tree with a bone, a morph record with weight keys and a scripted
    // event: every kind of record the loader reads.
    static ActrSource Rich()
    {
        ActrSource source = Tree();
        source.nodes[1].type = BACTORNODE_BONE;
        source.nodes[1].rotation = {{0, {0, 0, 0, 1}}, {9, {0, 1, 0, 0}}};
        // Each bone's palette index must be below this count, or the whole actor is refused.
        source.boneCount = 1;
        source.nodes[3].hasMorph = true;
        source.nodes[3].morph.targetCount = 2;
        source.nodes[3].morph.weights = {{0, {1, 0, 0}, {1, 0, 0}}, {4, {0, 1, 0}, {2, 0, 0}}};
        source.nodes[3].scale = Line(4, 1, 2, 1, 1);
        return source;
    }

    // Static because the callbacks are plain function pointers: Hook gets no fixture pointer and
    // has nowhere else to leave what it saw.
    static std::vector<_TBActorAnimEvent*> hooked;
    static _TBActor* hookedActor;
    static void Hook(_TBActor* actor, _TBActorNode*, _TBActorAnimEvent* event)
    {
        hookedActor = actor;
        hooked.push_back(event);
    }
};
std::vector<_TBActorAnimEvent*> ActorFiles::hooked;
_TBActor* ActorFiles::hookedActor;

// Siblings form a closed ring through next and prev, and a parent points at the first child of a
// separate ring. Here root and other make one ring, left and right the other.
TEST_F(ActorFiles, NodesLieInTheirTableAndRings)
{
    _TBActor* actor = Load(Build(Tree()));
    ASSERT_NE(actor, nullptr);
    ASSERT_EQ(actor->nodeCount, 4);
    EXPECT_EQ(CountActorNodes(actor->rootNode), 4);
    const char* names[] = {"root", "left", "right", "other"};
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(actor->nodeTable[i]->index, i);
        EXPECT_EQ(actor->nodeTable[i]->crc, Crc(names[i]));
        EXPECT_EQ(actor->nodeTable[i]->actor, actor);
    }
    _TBActorNode *root = actor->nodeTable[0], *left = actor->nodeTable[1], *right = actor->nodeTable[2],
                 *other = actor->nodeTable[3];
    EXPECT_EQ(actor->rootNode, root);
    EXPECT_EQ(root->next, other);
    EXPECT_EQ(other->next, root);
    EXPECT_EQ(root->prev, other);
    EXPECT_EQ(root->firstChild, left);
    EXPECT_EQ(left->next, right);
    EXPECT_EQ(right->next, left);
    EXPECT_EQ(right->prev, left);
    EXPECT_EQ(left->parent, root);
    EXPECT_EQ(other->parent, nullptr);
    // The flags tell which tracks have keys; root was given positions alone, so exactly one bit is
    // set.
    EXPECT_EQ(root->flags, BNODEFLAG_POSITIONKEYS);
    // Keys at frames 0 to 20 with both ends included make 21, so the last one has index 20.
    EXPECT_EQ(root->position.keyCount, 21);
    EXPECT_EQ(root->position.keys[20].frame, 20);
    // Pass bits are cleared for the mesh work to set; others stay.
    EXPECT_EQ(actor->flags, 0x40000u);
    EXPECT_EQ(actor->info.group, 0x1234);
    // Bounds go minimum then maximum for each axis, so index 1 is the largest x.
    EXPECT_EQ(actor->bounds[1], 1.0f);
}

TEST_F(ActorFiles, SegmentsHaveOwnersNamesGroupsAndEventMarks)
{
    _TBActor* actor = Load(Build(Tree()));
    ASSERT_NE(actor, nullptr);
    ASSERT_EQ(actor->segmentCount, 3u);
    _TBActorAnimSegment* s = actor->segments;
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(s[i].actor, actor);
    EXPECT_STREQ(s[0].name, "walk");
    EXPECT_STREQ(s[2].name, "idle");
    // Both members carry the group's size, and variantIndex tells them apart: walk is 0 of 2, run
    // is 1 of 2.
    EXPECT_EQ(s[0].variantCount, 2);
    EXPECT_EQ(s[1].variantIndex, 1);
    EXPECT_EQ(s[0].typeCrc, Crc("move"));
    EXPECT_EQ(s[2].typeCrc, Crc("idle"));
    // Events at 5 and 10 lie on walk's first and last whole frames; 7 is inside;
    // run (0 to 4) and idle (11 to 20) hold none.
    EXPECT_EQ(s[0].flags & BANIMSEGMENT_HASEVENTS, BANIMSEGMENT_HASEVENTS);
    EXPECT_EQ(s[1].flags & BANIMSEGMENT_HASEVENTS, 0);
    EXPECT_EQ(s[2].flags & BANIMSEGMENT_HASEVENTS, 0);

    ActrSource noNames = Tree();
    noNames.segmentNames = false;
    // A single event on frame 10, walk's last, leaves nothing else that could set the mark, so it
    // shows that the end frame counts as inside. It also shows that marking does not depend on
    // segment names.
    noNames.nodes[2].events = {{10, "ev_last", "b", 0}};
    actor = Load(Build(noNames));
    ASSERT_NE(actor, nullptr);
    EXPECT_EQ(actor->segments[0].name, nullptr);
    EXPECT_EQ(actor->segments[0].flags & BANIMSEGMENT_HASEVENTS, BANIMSEGMENT_HASEVENTS);
}

TEST_F(ActorFiles, EventsPointIntoTheirTextArea)
{
    _TBActor* actor = Load(Build(Tree()));
    ASSERT_NE(actor, nullptr);
    const _TBActorNode* right = actor->nodeTable[2];
    ASSERT_EQ(right->eventCount, 3);
    EXPECT_STREQ(right->events[0].name, "ev_first");
    EXPECT_STREQ(reinterpret_cast<const char*>(right->events[0].data), "a");
    EXPECT_EQ(right->events[2].kind, BANIMEVENT_SCRIPTED);
    EXPECT_EQ(right->events[2].frame, 7);
    // Four letters and the terminator make 5. The length may be more than that, so only the lower
    // limit is checked.
    EXPECT_GE(right->events[2].dataLength, 5u);
    EXPECT_EQ(std::memcmp(right->events[2].data, "data", 5), 0);
}

// The first callback runs at load and the second at deletion. Each half of the test installs just
// one of them, so a count of 1 also shows that the two plain text events are passed over.
TEST_F(ActorFiles, ScriptedEventsMeetTheHooksOnceAtLoadAndOnceAtDeletion)
{
    hooked.clear();
    bSetAnimEventCallbacks(Hook, nullptr, nullptr);
    _TBActor* actor = Load(Build(Tree()));
    ASSERT_NE(actor, nullptr);
    ASSERT_EQ(hooked.size(), 1u);
    // The hook receives the loaded record itself, not a copy, so the addresses must match.
    EXPECT_EQ(hooked[0], &actor->nodeTable[2]->events[2]);
    EXPECT_EQ(hookedActor, actor);

    hooked.clear();
    bSetAnimEventCallbacks(nullptr, Hook, nullptr);
    bDeleteResource(&actor->info);
    EXPECT_EQ(hooked.size(), 1u);
}

TEST_F(ActorFiles, TheImageIsFreedUnlessItLiesInAPackageHeldInMemory)
{
    const std::vector<uint8_t> file = Build(Tree());
    _TBActor* inMemory = Load(file, true);
    ASSERT_NE(inMemory, nullptr);
    EXPECT_FALSE(inMemory->ownsImage);
    EXPECT_EQ(inMemory->info.packageId & 1, 1u);
    const uint8_t* packageImage = packages.back()->image;
    EXPECT_TRUE(inMemory->image >= packageImage && inMemory->image < packageImage + packages.back()->fileLength);

    // Taken before the package is opened, while the later reading includes the package, the
    // records and the image. After deletion the use must fall below the second figure but not
    // below this one, since the package is still open.
    const uint32_t before = bHeap.usedBytes;
    _TBActor* onDisc = Load(file, false);
    ASSERT_NE(onDisc, nullptr);
    EXPECT_TRUE(onDisc->ownsImage);
    const uint32_t package = bHeap.usedBytes;
    bDeleteResource(&onDisc->info);
    // Records and image gone; the package's own blocks stay until it closes.
    EXPECT_LT(bHeap.usedBytes, package);
    EXPECT_GE(bHeap.usedBytes, before);
}

TEST_F(ActorFiles, BonesKeepTheirBindMatrixAndPaletteIndex)
{
    ActrSource source;
    source.nodes = {Node("hip"), Node("knee", 0)};
    // Index 2 is the highest that a bone count of 3 allows; lowering the count to 2 further down
    // makes the same file fail.
    source.nodes[1].type = BACTORNODE_BONE;
    source.nodes[1].paletteIndex = 2;
    source.nodes[1].bind[3][0] = 7.5f;
    source.boneCount = 3;
    _TBActor* actor = Load(Build(source));
    ASSERT_NE(actor, nullptr);
    EXPECT_EQ(actor->nodeTable[1]->paletteIndex, 2);
    EXPECT_EQ(actor->nodeTable[1]->bindMatrix[3][0], 7.5f);
    EXPECT_EQ(actor->nodeTable[1]->bindMatrix[0][0], 1.0f);
    EXPECT_EQ(actor->boneCount, 3);

    source.boneCount = 2;   // index 2 is not below it
    EXPECT_EQ(Load(Build(source)), nullptr);
    EXPECT_TRUE(Logged("palette index")) << log;
}

// ---------------------------------------------------------------- bad input
uint32_t Get32(const std::vector<uint8_t>& f, uint32_t at)
{
    // The most significant byte comes first: 12 34 56 78 reads as 0x12345678. Each byte is widened
    // before the shift so that a high top byte does not land in the sign bit of an int.
    return uint32_t(f[at]) << 24 | uint32_t(f[at + 1]) << 16 | uint32_t(f[at + 2]) << 8 | f[at + 3];
}
void Put32(std::vector<uint8_t>* f, uint32_t at, uint32_t v)
{
    // The shifts go 24, 16, 8, 0, which puts the bytes down in the order Get32 reads them.
    for (int i = 0; i < 4; i++)
        (*f)[at + uint32_t(i)] = uint8_t(v >> (24 - 8 * i));
}
// Holds for files from Build, whose node records follow the header directly in index order.
uint32_t NodeAt(int i) { return BActrHeader::Size + uint32_t(i) * BActrNode::Size; }

TEST_F(ActorFiles, DamagedFieldsAreRefused)
{
    const std::vector<uint8_t> good = Build(Tree());
    // Both offsets are read from the undamaged file, as a damage may overwrite the very fields
    // that lead to them.
    const uint32_t segments = Get32(good, BActrHeader::Segments);
    const uint32_t rightEvents = Get32(good, NodeAt(2) + BActrNode::Events);
    struct Damage {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing; what they need
        // comes in as arguments.
        void (*apply)(std::vector<uint8_t>*, uint32_t segments, uint32_t events);
        const char* message;
    };
    const Damage damages[] = {
        {"node table offset 0", [](auto* f, uint32_t, uint32_t) { Put32(f, BActrHeader::NodeTable, 0); },
         "no node table"},
        {"no nodes", [](auto* f, uint32_t, uint32_t) { Put32(f, BActrHeader::RootNode, 0); }, "no nodes"},
        {"node index outside the table",
         [](auto* f, uint32_t, uint32_t) { Put32(f, NodeAt(1) + BActrNode::Index, 4); }, "outside the node table"},
        {"node index used twice", [](auto* f, uint32_t, uint32_t) { Put32(f, NodeAt(1) + BActrNode::Index, 2); },
         "used twice"},
        {"ring reaching a node twice",
         [](auto* f, uint32_t, uint32_t) { Put32(f, NodeAt(2) + BActrNode::Next, NodeAt(0)); }, "used twice"},
        {"ring that does not close", [](auto* f, uint32_t, uint32_t) { Put32(f, NodeAt(3) + BActrNode::Next, 0); },
         "does not close"},
        {"node past the image",
         [](auto* f, uint32_t, uint32_t) { Put32(f, NodeAt(3) + BActrNode::Next, uint32_t(f->size()) - 8); },
         "past the image"},
        {"node count unlike the nodes", [](auto* f, uint32_t, uint32_t) { (*f)[BActrHeader::NodeCount] = 5; },
         "differs from the nodes found"},
        {"segment ending before its start",
         [](auto* f, uint32_t s, uint32_t) { Put32(f, s + BActrSegment::LastFrame, 4 * 1024); }, "ends before"},
        {"variant group of size 0", [](auto* f, uint32_t s, uint32_t) { (*f)[s + BActrSegment::VariantCount] = 0; },
         "variant group"},
        {"variant index not below the size",
         [](auto* f, uint32_t s, uint32_t) { (*f)[s + BActrSegment::Size + BActrSegment::VariantIndex] = 2; },
         "variant group"},
        {"variant group past the table",
         [](auto* f, uint32_t s, uint32_t) {
             (*f)[s + 2 * BActrSegment::Size + BActrSegment::VariantCount] = 2;
         },
         "variant group"},
        {"segment name not ended",
         [](auto* f, uint32_t s, uint32_t) {
             // The last byte is the final name's terminator. Overwriting it and pointing the name
             // there gives a string of one letter that runs to the end of the file without a zero.
             f->back() = 'x';
             Put32(f, s + BActrSegment::Name, uint32_t(f->size()) - 1);
         },
         "segment name"},
        {"frame time past 1048576",
         [](auto* f, uint32_t s, uint32_t) { Put32(f, s + BActrSegment::FrameTime, 1048577); }, "frame time"},
        {"event name outside its area",
         [](auto* f, uint32_t, uint32_t e) { Put32(f, e + BActrEvent::Name, uint32_t(f->size())); }, "event name"},
        {"kind-0 text not ended",
         [](auto* f, uint32_t, uint32_t e) {
             // An event's data offset counts from the start of the text area, not of the file, so
             // the area's own offset is subtracted to reach the last byte.
             const uint32_t area = Get32(*f, BActrHeader::EventText);
             f->back() = 'x';
             Put32(f, e + BActrEvent::Data, uint32_t(f->size()) - 1 - area);
         },
         "event data"},
        {"negative event count",
         [](auto* f, uint32_t, uint32_t) { Put32(f, NodeAt(2) + BActrNode::EventCount, 0xFFFFFFFF); },
         "negative event count"},
        {"events past the image",
         [](auto* f, uint32_t, uint32_t) { Put32(f, NodeAt(2) + BActrNode::EventCount, 0x10000000); },
         "events lie past"},
        {"keys past the image",
         [](auto* f, uint32_t, uint32_t) {
             // Only 16 bytes remain from there to the end, far too few for the 21 keys of root's
             // track.
             Put32(f, NodeAt(0) + BActrNode::Position + BActrTrack3::Keys, uint32_t(f->size()) - 16);
         },
         "keys lie past"},
        {"keyed track without keys",
         [](auto* f, uint32_t, uint32_t) { (*f)[NodeAt(1) + BActrNode::Flags] |= BNODEFLAG_ROTATIONKEYS; },
         "marked as keyed has no keys"},
        {"mesh offset past the image",
         [](auto* f, uint32_t, uint32_t) {
             (*f)[NodeAt(3) + BActrNode::Type] = BACTORNODE_MESH;
             // An offset equal to the file's size is the first one outside it. The type had to
             // become a mesh first, because links of a node without geometry are not read.
             Put32(f, NodeAt(3) + BActrNode::MeshLinks + 8, uint32_t(f->size()));
         },
         "mesh offset"},
        {"header cut short", [](auto* f, uint32_t, uint32_t) { f->resize(BActrHeader::Size - 1); }, "header"},
    };
    // Keep the file ending on the last name's terminator, so that no padding follows it.
    ASSERT_EQ(good.back(), 0);
    for (const Damage& d : damages) {
        std::vector<uint8_t> file = good;
        d.apply(&file, segments, rightEvents);
        // Without this, a message left by an earlier case could satisfy the check below.
        log.clear();
        EXPECT_EQ(Load(file), nullptr) << d.what;
        EXPECT_TRUE(Logged(d.message)) << d.what << ": " << log;
    }
}

TEST_F(ActorFiles, OnlyMeshNodesHaveMeshOffsets)
{
    std::vector<uint8_t> file = Build(Tree());
    Put32(&file, NodeAt(3) + BActrNode::MeshLinks, 0xFFFFFFFF);   // not read for a node without geometry
    _TBActor* actor = Load(file);
    ASSERT_NE(actor, nullptr);
    EXPECT_EQ(actor->nodeTable[3]->meshLinks[0], nullptr);
    // The link is an offset from the start of the image and becomes a pointer into it. The same
    // field that was ignored above is read once the type says that the node has geometry.
    Put32(&file, NodeAt(3) + BActrNode::MeshLinks, 0x104);
    file[NodeAt(3) + BActrNode::Type] = BACTORNODE_ASYNCMESH;
    actor = Load(file);
    ASSERT_NE(actor, nullptr);
    EXPECT_EQ(actor->nodeTable[3]->meshLinks[0], actor->image + 0x104);
}

TEST_F(ActorFiles, EveryTruncationIsRefused)
{
    const std::vector<uint8_t> good = Build(Rich());
    // The file ends on the last segment name; without padding every byte counts.
    size_t needed = good.size();
    // Drops trailing zeros until a single one is left, the last name's terminator: an ending of
    // 'e' 0 0 0 shrinks to 'e' 0. Cutting only padding would still leave a complete file.
    while (needed > 1 && good[needed - 1] == 0 && good[needed - 2] == 0)
        needed--;
    for (size_t length = 0; length < needed; length++) {
        const std::vector<uint8_t> cut(good.begin(), good.begin() + long(length));
        ASSERT_EQ(Load(cut), nullptr) << length << " of " << needed;
        // Closing each package at once keeps the loop from piling up one open package for every
        // length tried.
        bkClosePackage(packages.back());
        packages.pop_back();
    }
    // The shortest complete file must load, which shows that the cuts above failed for their
    // missing bytes and not for the missing padding.
    EXPECT_NE(Load(std::vector<uint8_t>(good.begin(), good.begin() + long(needed))), nullptr);
}

// Every byte changed in turn: whatever loads must play, prepare and delete
// without reading outside what it was given.
TEST_F(ActorFiles, ChangedBytesNeverReachOutsideTheImage)
{
    const std::vector<uint8_t> good = Build(Rich());
    // Counted so that the test cannot pass by refusing everything. There are three tries for each
    // byte, so the final check asks for more than a third of them to load.
    int loaded = 0;
    // These flip all bits, the lowest bit and the highest bit. In a number stored high byte first,
    // 0x80 on its first byte turns 00 00 00 03 into 80 00 00 03, a huge or negative count, while
    // 0x01 gives values that are off by a little.
    for (uint8_t change : {uint8_t(0xFF), uint8_t(0x01), uint8_t(0x80)}) {
        for (size_t at = 0; at < good.size(); at++) {
            std::vector<uint8_t> file = good;
            file[at] ^= change;
            if (_TBActor* actor = Load(file)) {
                loaded++;
                _TBActorInstance* instance = bInitActorInstance(nullptr, actor, 4, 0, "File", __LINE__);
                ASSERT_NE(instance, nullptr);
                for (uint32_t s = 0; s < actor->segmentCount; s++)
                    baQueueAnimNormal(instance, &actor->segments[s], 0, -1, BQUEUEFLAG_VARIANTS, nullptr, nullptr, 2);
                float motion[4];
                for (int frame = 0; frame < 4; frame++)
                    baUpdateNodes(instance, 7.0f, motion, nullptr);
                // Frames are given in 1024ths here, so this is frame 3.
                baForceNodeInstanceFrame(instance, actor, 3 * 1024);
                baPrepActorInstance(instance, 1);
                baCountMorphTargets(instance, nullptr);
                // The instance goes before its actor, since its nodes refer to the actor's nodes,
                // which are deleted below.
                baFreeActorInstance(instance);
            }
            // A refused actor still leaves its package open, so there is one to close on every
            // round.
            ASSERT_FALSE(packages.empty());
            bDeletePackageResources(packages.back()->packageId, 0xFFFFFFFF);
            bkClosePackage(packages.back());
            packages.pop_back();
        }
    }
    // Most changes only alter values.
    EXPECT_GT(loaded, int(good.size()));
}

// ---------------------------------------------------------------- the module
std::string started;
int failAt = -1;
template <int N>
int RecordInit()
{
    // Written before the result is decided, so a part that fails still shows up in the record.
    // Starts are digits and shutdowns letters: part 2 leaves '2' and later 'c'.
    started += char('0' + N);
    return N == failAt ? 0 : 1;
}
template <int N>
void RecordShutdown()
{
    started += char('a' + N);
}

TEST(ActorModule, StartsInOrderAndUndoesAFailure)
{
    // The table is global, so the real parts are kept here and put back at the end for whatever
    // runs next.
    const TBActorModuleParts real = bActorModuleParts;
    bActorModuleParts = {{{RecordInit<0>, RecordShutdown<0>},
                          {RecordInit<1>, RecordShutdown<1>},
                          {RecordInit<2>, RecordShutdown<2>},
                          {RecordInit<3>, RecordShutdown<3>},
                          {RecordInit<4>, RecordShutdown<4>}}};
    // A failing part is not shut down itself; those started before it are, in reverse. With part 2
    // failing, 0, 1 and 2 start, then b and a undo the first two. Part 4 is the exception: its
    // failure is ignored, so the result stays 1 and nothing is undone.
    const struct {
        int failAt;
        int result;
        const char* calls;
    } cases[] = {
        {-1, 1, "01234"}, {0, 0, "0"}, {1, 0, "01a"}, {2, 0, "012ba"}, {3, 0, "0123cba"}, {4, 1, "01234"},
    };
    for (const auto& c : cases) {
        started.clear();
        failAt = c.failAt;
        EXPECT_EQ(bInitActor(), c.result) << c.failAt;
        EXPECT_EQ(started, c.calls) << c.failAt;
    }
    started.clear();
    bShutdownActor();
    // All five are shut down, last to first. Part 4 is among them although its start reported
    // failure in the last case.
    EXPECT_EQ(started, "edcba");
    bActorModuleParts = real;
}

}   // namespace
