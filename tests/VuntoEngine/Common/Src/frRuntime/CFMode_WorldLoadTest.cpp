// World scripts from the writer read by a world in both forms: sectors and
// their settings, the global sector, sprite batches, node records and the
// factory rule, the fix-up order, group names, scripted render callbacks,
// and every kind of damaged script refused with its reason and nothing left.
#include <algorithm>
#include <functional>

#include "bKernel/bString.h"
#include "bKernel/heap/bHeap.h"
#include "feCore/CFDisplayContext.h"
#include "frRuntime/CFWorldNodeSimple.h"
#include "frRuntime/CFWorldNodeSpriteBatches.h"
#include "frWorldTestEnv.h"

namespace {

// Each TEST_P of this class runs twice, once with the script as text and once as binary; the
// TEST_F cases on WorldScriptTest run once.
class WorldLoad : public WorldScriptTest, public testing::WithParamInterface<WsForm> {};

INSTANTIATE_TEST_SUITE_P(Forms, WorldLoad, testing::Values(WsForm::Text, WsForm::Binary),
                         [](const testing::TestParamInfo<WsForm>& info) {
                             return info.param == WsForm::Text ? "Text" : "Binary";
                         });

WsNodeRecord LoggingRecord(const std::string& name)
{
    // A reference point in all but its factory, which makes the node a LoggingNode that writes its
    // fix-up steps into gSchemaLog.
    WsNodeRecord record = RefPointRecord(name);
    record.factory = kLoggingFactory;
    return record;
}

WsSpriteBatch Batch(int sprites, uint32_t texture = 0)
{
    WsSpriteBatch batch;
    batch.textureCrc = texture;
    batch.value = 7;
    batch.renderMode = 3;
    for (int i = 0; i < sprites; i++) {
        WsSprite sprite;
        // The values follow the index, so a misplaced sprite shows: sprite 1 has position 1.0,
        // colour 11 and word 0xABC1.
        sprite.position[0] = float(i);
        sprite.colour[0] = uint8_t(10 + i);
        sprite.word = 0xABC0u + uint32_t(i);
        batch.sprites.push_back(sprite);
    }
    return batch;
}

// The index of the nth string token of the text, from the index on.
size_t IndexOf(const WsTokens& tokens, const std::string& text, size_t from = 0)
{
    for (size_t i = from; i < tokens.size(); i++)
        if (tokens[i].type == WS_STRING && tokens[i].text == text)
            return i;
    // Fails the test but still returns an index, so the caller can run on; the result is then of
    // no use.
    ADD_FAILURE() << "no token \"" << text << "\"";
    return 0;
}

// A world with something of every part of the format.
WsWorld RichWorld()
{
    WsSpline path;
    path.knots.resize(2);
    path.knots[1].position[2] = 10.0f;
    path.segments.resize(1);
    WsTokens pathData;
    wsSpline(&pathData, path);
    WsGroup crowd;
    // Members are given by name and become nodes when the world is fixed up, so index 1 is later
    // the node "Child", although it lies below "Start".
    crowd.members = {"Start", "Child"};
    WsTokens crowdData;
    wsGroup(&crowdData, crowd);
    WsController pad;
    WsChannel jump;
    jump.name = "Jump";
    jump.bindings.push_back({1, 2, 3, true});
    pad.channels.push_back(jump);
    WsTokens padData;
    wsController(&padData, pad);
    WsDataTable table;
    table.entries.emplace_back();
    WsTokens tableData;
    wsDataTable(&tableData, table);
    WsCondition tick;
    tick.actions = {LogAction("tick")};

    // The order of these records matters: the damage cases find their places by counting from
    // names. The entry count of "Table", for one, is reached as four tokens before "Tick".
    WsWorld script = OneSectorWorld({RefPointRecord("Start", {PlainRecord("Child")}), Record("group", "Crowd", crowdData),
                                     Record("spline", "Path", pathData), Record("controller", "Pad", padData),
                                     Record("datatable", "Table", tableData), ConditionRecord("Tick", tick)});
    // Two batches with 2 + 1 = 3 sprites. The damage cases lower these totals to 2 sprites or 1
    // batch to make them too small.
    script.sectors[0].spriteBatches = {Batch(2, 0x1234), Batch(1)};
    script.sectors.push_back(NamedSector("Meadow", {PlainRecord("Flower")}));
    script.world.callbacks.push_back({5, true, {LogAction("drawn")}});
    return script;
}

TEST_P(WorldLoad, ReadsSectorsNodesAndSpriteBatches)
{
    WsWorld script = RichWorld();
    WsSector& global = script.sectors[0];
    // The global sector is outside rooms and always loaded whatever its fields say.
    global.outsideRooms = global.alwaysLoaded = false;
    global.flip[2] = 200;
    global.fog = global.ownFog = true;
    global.fogNear = 5.0f;
    global.ownGroup = 0xFEED;
    script.world.sectorPools = true;
    script.sectors[1].privatePool = 2;   // as the world says
    script.sectors[1].active = false;
    script.sectors[1].updatesNeedPackage = true;

    ASSERT_EQ(Parse(script, GetParam()), 1) << log;
    // Parsing alone does not make the world run; it waits for its global package next.
    EXPECT_EQ(world->GetState(), FWORLDSTATE_WAITINGFORGLOBALPACKAGE);
    ASSERT_EQ(world->fSectorCount, 2);
    CFWorldSector* const worldSector = world->fSectors[0];
    CFWorldSector* const meadow = world->fSectors[1];
    EXPECT_EQ(world->fGlobalSector, worldSector);
    // The whole flag word is compared, so a flag too many fails as well. Outside rooms and always
    // loaded are set although the script turned both off.
    EXPECT_EQ(worldSector->fSectorFlags,
              uint32_t(FSECTOR_SEEN | FSECTOR_GLOBAL | FSECTOR_OUTSIDEROOMS | FSECTOR_ALWAYSLOADED | FSECTOR_ACTIVE |
                       FSECTOR_VISIBLE | FSECTOR_FOG | FSECTOR_OWNFOG | FSECTOR_OWNGROUP));
    // FSECTOR_ACTIVE is missing because the script set active to false. The private pool comes
    // from the world's sectorPools, since the sector itself leaves the choice to the world.
    EXPECT_EQ(meadow->fSectorFlags, uint32_t(FSECTOR_SEEN | FSECTOR_VISIBLE | FSECTOR_PRIVATEPOOL |
                                             FSECTOR_UPDATENEEDSPACKAGE));
    EXPECT_EQ(worldSector->fOwnGroupCRC, 0xFEEDu);
    EXPECT_EQ(worldSector->fFlipColour[2], 200);
    EXPECT_EQ(worldSector->fFogNear, 5.0f);

    // Nodes: names, hierarchy, the search tree, kinds.
    CFWorldNode* start = Node("start");
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->fType, FWORLDNODETYPE_REFPOINT);
    EXPECT_EQ(Node("CHILD")->fParent, start);
    EXPECT_EQ(Node("Flower")->fSector, meadow);
    EXPECT_NE(dynamic_cast<CFWorldNodeGroup*>(Node("Crowd")), nullptr);
    // Member 1 is the second name in the group's list, now resolved to the node itself.
    EXPECT_EQ(static_cast<CFWorldNodeGroup*>(Node("Crowd"))->GetMember(1), Node("Child"));
    EXPECT_EQ(worldSector->fTypeCounts[FWORLDNODETYPE_CONDITION], 1);

    // The sprite batches: a node named after the sector (a case-sensitive
    // CRC), last of the top level, over the world's sprite pool.
    CFWorldNodeSpriteBatches* batches = worldSector->fSpriteBatches;
    ASSERT_NE(batches, nullptr);
    EXPECT_STREQ(batches->fName, "WorldSPR");
    EXPECT_EQ(batches->fNameCRC, bkStringCRC("WorldSPR", 0));
    // Siblings form a ring, so the node before the first one is the last.
    EXPECT_EQ(worldSector->fFirstNode->fPrevSibling, batches);
    EXPECT_EQ(worldSector->fTypeRings[FWORLDNODETYPE_SPRITEBATCHES], batches);
    ASSERT_EQ(batches->fBatchCount, 2);
    EXPECT_EQ(batches->fBatches[0].spriteCount, 2);
    EXPECT_EQ(batches->fBatches[0].textureCRC, 0x1234u);
    EXPECT_EQ(batches->fBatches[0].deployLocation, 7);
    EXPECT_EQ(batches->fBatches[0].renderMode, 3);
    EXPECT_EQ(batches->fBatches[1].deployLocation, 0);   // read only with a texture
    EXPECT_EQ(batches->fBatches[0].sprites[1].position[0], 1.0f);
    EXPECT_EQ(batches->fBatches[0].sprites[1].position[3], 1.0f);
    EXPECT_EQ(batches->fBatches[0].sprites[1].colour[0], 11);
    EXPECT_EQ(batches->fBatches[0].sprites[1].word, 0xABC1u);
    // Both batches lie one after the other in a single run of sprites: the second starts right
    // behind the 2 of the first.
    EXPECT_EQ(batches->fBatches[1].sprites, batches->fBatches[0].sprites + 2);

    // The scripted callback runs its whole list when called.
    ASSERT_EQ(world->fScriptedCallbackCount, 1);
    // A scripted callback stands in the general callback table too, where it is called like one
    // added by code.
    ASSERT_EQ(world->fRenderCallbackCount, 1);
    EXPECT_EQ(world->fRenderCallbacks[0].priority, 5);
    EXPECT_EQ(world->fRenderCallbacks[0].flags, FRENDERCALLBACK_AFTER);
    gSchemaLog.clear();
    world->fRenderCallbacks[0].function(world, world->fRenderCallbacks[0].data);
    EXPECT_EQ(gSchemaLog, std::vector<std::string>{"drawn"});
    EXPECT_NE(world->fVisibleNodes, nullptr);
    // A good script must leave no parse message behind, not even one that does not stop the load.
    EXPECT_EQ(log.find("ParseFETData"), std::string::npos) << log;
}

TEST_P(WorldLoad, FixesUpPassByPassThenRegisters)
{
    ASSERT_EQ(Parse(OneSectorWorld({LoggingRecord("First"), LoggingRecord("Second")}), GetParam()), 1) << log;
    // The node's own fix-up works out its bounds on pass 1.
    EXPECT_EQ(gSchemaLog, (std::vector<std::string>{"fixup0 First", "fixup0 Second", "fixup1 First", "bounds First",
                                                    "fixup1 Second", "bounds Second", "register First",
                                                    "register Second"}));
}

// Which node a record makes: a registered factory by name, the class's
// default node class, else the keyword's default; a class that is not
// known leaves its mark.
TEST_P(WorldLoad, MakesEachNodeByTheFactoryRule)
{
    // The class names the logging factory as its node class, so the node's own record needs no
    // factory.
    WsEntityClass lamp{"Test Light", 1, bkStringCRC(kLoggingFactory, 0), kLightSignature,
                       {wsInt(100), wsFloat(2.5f), wsHex(0xFFFFFFFF), wsString("lamp")}};
    // The same class without a node class: the entity class is still made, but the node falls back
    // on the keyword's default.
    WsEntityClass plainLamp = lamp;
    plainLamp.nodeClassCrc = 0;
    WsEntityClass unknown{"No Such Class", 0, 0, 0, {}};
    const struct {
        const char* name;
        std::string factory;
        std::optional<WsEntityClass> entityClass;
        bool logging;
        bool hasClass;
        bool missingClass;
    } cases[] = {
        {"ByName", kLoggingFactory, {}, true, false, false},
        {"ByClass", "", lamp, true, true, false},
        {"ClassWithoutNodeClass", "", plainLamp, false, true, false},
        {"UnknownFactory", "NoSuchFactory", {}, false, false, false},
        {"NoClass", "", {}, false, false, false},
        {"UnknownClass", "", unknown, false, false, true},
    };
    std::vector<WsNodeRecord> records;
    for (const auto& c : cases) {
        WsNodeRecord record = RefPointRecord(c.name);
        record.factory = c.factory;
        record.entityClass = c.entityClass;
        records.push_back(record);
    }
    ASSERT_EQ(Parse(OneSectorWorld(records), GetParam()), 1) << log;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CFWorldNode* node = Node(c.name);
        ASSERT_NE(node, nullptr);
        // The type is the same in all cases, so only the C++ class tells which factory made the
        // node.
        EXPECT_EQ(dynamic_cast<LoggingNode*>(node) != nullptr, c.logging);
        EXPECT_EQ(node->fType, FWORLDNODETYPE_REFPOINT);
        EXPECT_EQ(node->fEntityClass != nullptr, c.hasClass);
        EXPECT_EQ((node->fFlags & FWORLDNODE_MISSINGCLASS) != 0, c.missingClass);
    }
    // Of the six records only the unknown class counts an error; a factory name that is not
    // registered just leads to the default node.
    EXPECT_EQ(world->fParser.fErrorCount, 1);
}

TEST_P(WorldLoad, DummiesHaveNoClassAndNoData)
{
    // A dummy has no data of its own but still takes its place in the hierarchy, so nodes can hang
    // below it.
    ASSERT_EQ(Parse(OneSectorWorld({Record("dummy", "Marker", {}, {PlainRecord("Below")})}), GetParam()), 1) << log;
    CFWorldNode* marker = Node("Marker");
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->fType, FWORLDNODETYPE_DUMMY);
    EXPECT_EQ(marker->fEntityClass, nullptr);
    EXPECT_EQ(Node("Below")->fParent, marker);
}

TEST_P(WorldLoad, ReadsGroupNamesOnlyForKindThree)
{
    // Sets the names that count when the script brings none: "firstworld" for the world group and
    // "first" for the sector group.
    world->SetWorld("first", "levels\\demo", nullptr);
    for (int kind : {2, 3}) {
        SCOPED_TRACE(kind);
        WsWorld script = OneSectorWorld();
        script.world.worldGroupKind = script.world.sectorGroupKind = kind;
        script.world.worldGroupName = "bigblocks";
        script.world.sectorGroupName = "smallblocks";
        // The writer leaves the names out for other kinds; the reader must skip whatever stands there.
        WsTokens tokens;
        wsWorldScript(&tokens, script);
        // The two group names stand in the seventh and eighth tokens after "world". They are
        // written in for both kinds, so with kind 2 a reader that took them would be caught.
        const size_t names = IndexOf(tokens, "world") + 7;
        tokens[names] = wsString("bigblocks");
        tokens[names + 1] = wsString("smallblocks");
        ASSERT_EQ(Parse(tokens, GetParam()), 1) << log;
        EXPECT_STREQ(world->fWorldGroupName, kind == 3 ? "bigblocks" : "firstworld");
        EXPECT_STREQ(world->fSectorGroupName, kind == 3 ? "smallblocks" : "first");
        world->Free();
        // Named again after Free, so that the next round starts from the same fallback names.
        world->SetWorld("first", "levels\\demo", nullptr);
    }
}

TEST_P(WorldLoad, CutsNamesOf32CharactersOrMoreCountingEach)
{
    // Both names are too long for 31 characters and the end mark: 40 and 35 characters are each
    // cut to 31.
    const std::string longName(40, 'n');
    WsWorld script = OneSectorWorld({PlainRecord(longName)});
    script.sectors.push_back(NamedSector(std::string(35, 's')));
    ASSERT_EQ(Parse(script, GetParam()), 1) << log;
    EXPECT_NE(Node(std::string(31, 'n').c_str()), nullptr);
    EXPECT_STREQ(world->fSectors[1]->fName, std::string(31, 's').c_str());
    // One error for each cut name, yet the load goes through. The node is found by its cut name,
    // so its key is that of the shortened text.
    EXPECT_EQ(world->fParser.fErrorCount, 2);
}

TEST_F(WorldScriptTest, AHeaderWithoutItsTwoShowsTheBadHeaderColourAndFails)
{
    for (int32_t value : {0, 1, 3, -2}) {
        SCOPED_TRACE(value);
        // A new context in each round, so the colour read below cannot be left over from the round
        // before.
        CFDisplayContext context("CFDisplayContext");
        world->fDisplayContext = &context;
        WsTokens tokens;
        wsWorldScript(&tokens, OneSectorWorld());
        // Token 2 is the header's second value, which must be 2; the loop tries numbers on both
        // sides of it and a negative one.
        tokens[2] = wsInt(value);
        EXPECT_EQ(Parse(tokens), 0);
        EXPECT_EQ(world->GetState(), FWORLDSTATE_SCRIPTPARSEFAILED);
        EXPECT_EQ(context.fAppliedFlipColour[0], 0);
        EXPECT_EQ(context.fAppliedFlipColour[1], 255);
        EXPECT_EQ(context.fAppliedFlipColour[2], 128);
        EXPECT_NE(log.find("the header's second value is not 2"), std::string::npos) << log;
        // The context ends with this round while the world lives on, so the world must let go of
        // the pointer first.
        world->fDisplayContext = nullptr;
    }
}

// Each damage on its own, in both forms: refused with its reason, the world left empty.
TEST_P(WorldLoad, RefusesDamagedScriptsWithTheirReason)
{
    // Makes a change that overwrites the token at a distance from the first string equal to the
    // anchor. The sum is done as int so that negative offsets work: "sector" with -1 reaches the
    // sector count just before the first sector block.
    auto setToken = [](const char* anchor, int offset, WsToken value) {
        return [=](WsTokens& tokens) { tokens[size_t(int(IndexOf(tokens, anchor)) + offset)] = value; };
    };
    // Makes a change that adds a spline with two knots and the given segment, so the fault is
    // already there when the script is written.
    auto spline = [](WsSegment segment) {
        return [=](WsWorld& script) {
            WsSpline path;
            path.knots.resize(2);
            path.segments = {segment};
            WsTokens data;
            wsSpline(&data, path);
            script.sectors[0].nodes.push_back(Record("spline", "Bent", data));
        };
    };
    WsSegment farKnot;
    // The spline has the knots 0 and 1 only, so 2 is the first index past the end.
    farKnot.end = 2;
    WsSegment negativeKnot;
    negativeKnot.start = -1;
    WsSegment still;
    still.speed = 0.0f;
    // Wrapped FWORLD_MAX_NODEDEPTH times, so with 64 the chain has 65 levels, one more than the
    // reader allows.
    std::vector<WsNodeRecord> deep{PlainRecord("Bottom")};
    for (int i = 0; i < FWORLD_MAX_NODEDEPTH; i++)
        deep = {PlainRecord("Level" + std::to_string(i), deep)};
    // A case changes either the world before it is written or the tokens afterwards. The second
    // way serves for damage to the layout itself, such as counts that do not match what follows.
    const struct {
        const char* name;
        std::function<void(WsWorld&)> onWorld;
        std::function<void(WsTokens&)> onTokens;
        const char* reason;
    } cases[] = {
        {"Version", [](WsWorld& s) { s.version = 104; }, {}, "version 104, not 105"},
        {"NoEnd", {}, [](WsTokens& t) { t.pop_back(); }, "ends without \"end\""},
        {"SectorBeforeWorld", {},
         [](WsTokens& t) { t.erase(t.begin() + long(IndexOf(t, "world")), t.begin() + long(IndexOf(t, "sector"))); },
         "\"sector\" before \"world\""},
        {"SecondWorld", {}, [](WsTokens& t) { t.insert(t.end() - 1, t.begin() + 4, t.begin() + long(IndexOf(t, "sector"))); },
         "a second \"world\" block"},
        {"TooManySectors", {}, setToken("sector", -1, wsInt(FWORLD_MAX_SECTORS + 1)), "1281 sectors, not 0 to 1280"},
        {"NegativeSectors", {}, setToken("sector", -1, wsInt(-1)), "-1 sectors"},
        {"MoreSectorBlocks", {}, setToken("sector", -1, wsInt(1)), "more sector blocks than the 1"},
        {"SpritesBeyondTheTotal", {}, setToken("world", 13, wsInt(2)), "more sprites than are left"},
        {"BatchesBeyondTheTotal", {}, setToken("world", 14, wsInt(1)), "2 sprite batches, 1 left"},
        {"NegativeSpriteTotal", {}, setToken("world", 13, wsInt(-3)), "sprite counts are cut short or negative"},
        {"NegativeNodeCount", {}, setToken("refpoint", -1, wsInt(-1)), "cut short or its count is wrong"},
        {"OversizeNodeCount", {}, setToken("refpoint", -1, wsInt(1 << 30)), "cut short or its count is wrong"},
        {"MembersPastCapacity", {},
         [](WsTokens& t) {
             // The capacity stands two before the first member.
             size_t member = IndexOf(t, "Crowd");
             // Members are stored as hashed names in hex tokens, so this walks on from the group's
             // name to the hash of "Start", its first member.
             while (!(t[member].type == WS_HEX && t[member].integer == wsNodeName("Start")))
                 member++;
             t[member - 2] = wsInt(1);
         },
         "'Crowd' lists 2 members in room for 1"},
        {"NegativeChannels", {}, setToken("Jump", -1, wsInt(-1)), "'Pad' (controller)"},
        {"NegativeBindings", {}, setToken("Jump", 5, wsInt(-2)), "'Pad' (controller)"},
        {"NegativeTableEntries", {}, setToken("Tick", -4, wsInt(-1)), "'Table' (datatable)"},
        {"KnotPastTheEnd", spline(farKnot), {}, "'Bent' (spline)"},
        {"NegativeKnot", spline(negativeKnot), {}, "'Bent' (spline)"},
        {"SegmentOfNoSpeed", spline(still), {}, "'Bent' (spline)"},
        {"NodeOfNoKind", [](WsWorld& s) { s.sectors[1].nodes = {Record("gizmo", "Thing")}; }, {},
         "no node of the kind \"gizmo\" can be made for 'Thing'"},
        {"NestedTooDeep", [&](WsWorld& s) { s.sectors[1].nodes = deep; }, {}, "nodes nested deeper than 64"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an undamaged script, so exactly one fault is in it.
        WsWorld script = RichWorld();
        if (c.onWorld)
            c.onWorld(script);
        WsTokens tokens;
        wsWorldScript(&tokens, script);
        if (c.onTokens)
            c.onTokens(tokens);
        // Emptied so that the reason found below was written by this case and not by an earlier
        // one.
        log.clear();
        EXPECT_EQ(Parse(tokens, GetParam()), 0);
        EXPECT_EQ(world->GetState(), FWORLDSTATE_SCRIPTPARSEFAILED);
        EXPECT_NE(log.find(c.reason), std::string::npos) << log;
        // Parse is called again for the next case without Free in between, so a refused load has
        // to clear away the sectors, the tree and the sprites by itself.
        EXPECT_EQ(world->fSectorCount, 0);
        EXPECT_EQ(world->fSectors, nullptr);
        EXPECT_EQ(world->fNodeTreeRoot, nullptr);
        EXPECT_EQ(world->fSpritePool, nullptr);
    }
}

TEST_P(WorldLoad, RefusesMoreScriptedCallbacksThanTheTableHolds)
{
    WsWorld script = OneSectorWorld();
    // One more than the table holds: 9 with a capacity of 8.
    script.world.callbacks.resize(size_t(world->fRenderCallbackCapacity) + 1);
    EXPECT_EQ(Parse(script, GetParam()), 0);
    EXPECT_NE(log.find("9 scripted render callbacks, room for 8"), std::string::npos) << log;
    // None of the nine stays, not even the eight for which there is room.
    EXPECT_EQ(world->fRenderCallbackCount, 0);
}

// A script cut anywhere is refused without a read past its end (the
// sanitizer build watches), and leaves nothing behind.
TEST_P(WorldLoad, RefusesTheScriptCutAtEveryToken)
{
    WsTokens tokens;
    wsWorldScript(&tokens, RichWorld());
    // The whole script must load first; only then does each refusal below come from the cut.
    ASSERT_EQ(Parse(tokens, GetParam()), 1) << log;
    world->Free();
    // At least two tokens are missing in each round: with 10 tokens the lengths run from 0 to 8.
    // Dropping just the last one is the "NoEnd" case above.
    for (size_t length = 0; length + 1 < tokens.size(); length++) {
        SCOPED_TRACE(length);
        EXPECT_EQ(Parse(WsTokens(tokens.begin(), tokens.begin() + long(length)), GetParam()), 0);
        EXPECT_EQ(world->fSectorCount, 0);
        EXPECT_EQ(world->fNodeTreeRoot, nullptr);
    }
}

TEST_P(WorldLoad, FindsSectorsByNameButNeverAsNodes)
{
    WsWorld script = OneSectorWorld({PlainRecord("Lamp")});
    script.sectors.push_back(NamedSector("Meadow"));
    ASSERT_EQ(Parse(script, GetParam()), 1) << log;
    CFWorldSector* found = nullptr;
    // A sector's name fills in the sector but gives no node. With 1 as the last argument sector
    // names do not count, and the sector left from the call before is set back to null.
    EXPECT_EQ(world->FindNode("meadow", &found, 0), nullptr);
    EXPECT_EQ(found, world->fSectors[1]);
    EXPECT_EQ(world->FindNode("meadow", &found, 1), nullptr);
    EXPECT_EQ(found, nullptr);
    // For a node the second result is the sector it lies in.
    EXPECT_EQ(world->FindNode("lamp", &found, 0), Node("Lamp"));
    EXPECT_EQ(found, world->fSectors[0]);
    // Sectors are looked up by the CRC of the lower-cased name, and a CRC that belongs to none
    // gives null.
    EXPECT_EQ(world->FindSectorByCrc(bkStringLwrCRC("Meadow", 0)), world->fSectors[1]);
    EXPECT_EQ(world->FindSectorByCrc(bkStringLwrCRC("Cave", 0)), nullptr);
}

// A world larger than the heap stops at the first node the heap cannot
// hold, and the log says that the heap is full, not that the kind is wrong.
TEST_P(WorldLoad, AWorldLargerThanTheHeapSaysTheHeapIsFull)
{
    std::vector<WsNodeRecord> records;
    for (int i = 0; i < 4000; i++)
        records.push_back(PlainRecord("Node" + std::to_string(i)));
    const WsWorld script = OneSectorWorld(records);
    // All but 256 KB of the heap is taken.
    std::vector<void*> taken;
    // Takes blocks of 1 MB, then of half that size and so on down to 64 bytes, each as long as
    // more than 256 KB would remain. At the end at most 262144 + 64 = 262208 bytes are free.
    for (unsigned int size = 1u << 20; size >= 64; size /= 2)
        while (bkHeapFreeSpace(nullptr) > int(256 * 1024 + size))
            taken.push_back(bkHeapAlloc(size, "File", __LINE__, BALLOC_KERNEL));
    log.clear();
    EXPECT_EQ(Parse(script, GetParam()), 0);
    EXPECT_EQ(world->GetState(), FWORLDSTATE_SCRIPTPARSEFAILED);
    EXPECT_NE(log.find("the heap is full: node 'Node"), std::string::npos) << log;
    EXPECT_NE(log.find("(node) of sector 'World' cannot be made ("), std::string::npos) << log;
    // The message for an unknown kind contains "can be made", so its absence shows that the reader
    // told the two causes apart.
    EXPECT_EQ(log.find("can be made"), std::string::npos) << log;
    // Given back before the test ends, as these blocks belong to no world and nothing else would
    // free them.
    for (void* block : taken)
        bkHeapFree(block);
    EXPECT_EQ(world->fSectorCount, 0);
    EXPECT_EQ(world->fNodeTreeRoot, nullptr);
}

TEST_F(WorldScriptTest, CreatesNodesAtRunTimeByFactoryOnly)
{
    ASSERT_EQ(Parse(OneSectorWorld({PlainRecord("Parent")})), 1) << log;
    CFWorldSector* const global = world->fGlobalSector;
    gSchemaLog.clear();
    // A node made at run time with a parent goes through both fix-up passes at once, but is not
    // registered as at load.
    CFWorldNode* made = world->CreateNode(global, Node("Parent"), 0, bkStringCRC(kLoggingFactory, 0), 0);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->fParent, Node("Parent"));
    // The names are blank because the new node has not been given one.
    EXPECT_EQ(gSchemaLog, (std::vector<std::string>{"fixup0 ", "fixup1 ", "bounds "}));
    gSchemaLog.clear();
    // With the flag 0x20000000 the node is linked but no fix-up runs, so the log stays empty.
    // Without a parent it becomes the last node of the sector's top level.
    CFWorldNode* bare = world->CreateNode(global, nullptr, 0, bkStringCRC(kLoggingFactory, 0), 0x20000000);
    ASSERT_NE(bare, nullptr);
    EXPECT_TRUE(gSchemaLog.empty());
    EXPECT_EQ(global->fFirstNode->fPrevSibling, bare);
    // No per-type default at run time, nothing linked.
    const int nodes = global->fNodeCount;
    // The CRC of a node class's name is no registered factory. A script record would fall back on
    // the keyword's default here, but CreateNode returns null.
    EXPECT_EQ(world->CreateNode(global, nullptr, 0, bkStringCRC("CFWorldNodeRefPoint", 0), 0), nullptr);
    EXPECT_EQ(world->CreateNode(global, nullptr, 0, 0, 0), nullptr);
    // The refused calls must not have linked anything, so the count is the same as before them.
    EXPECT_EQ(global->fNodeCount, nodes);
}

}   // namespace

namespace {

// The data pointer carries a text, which serves as the callback's label when the tests read the
// table back.
void Draw(CFMode_World*, void* data) { gSchemaLog.push_back(static_cast<const char*>(data)); }

// Callbacks sit in priority order; within a priority a new one goes before
// the first that runs after it (so later "after" callbacks run first); ids
// count up from 1 unless given.
TEST_F(WorldScriptTest, KeepsRenderCallbacksInPriorityOrderWithTheirIds)
{
    // Arrays and not literals, because the data parameter takes a pointer to non-const.
    char low[] = "low", high[] = "high", before[] = "before", after[] = "after", given[] = "given";
    EXPECT_EQ(world->AddRenderCallback(10, Draw, high, FRENDERCALLBACK_BEFORE, 0), 1u);
    EXPECT_EQ(world->AddRenderCallback(-5, Draw, low, FRENDERCALLBACK_BEFORE, 0), 2u);
    EXPECT_EQ(world->AddRenderCallback(0, Draw, after, FRENDERCALLBACK_AFTER, 0), 3u);
    EXPECT_EQ(world->AddRenderCallback(0, Draw, before, FRENDERCALLBACK_BEFORE, 0), 4u);
    // A given id also moves the counter: after 40 the next one is 41, although 5 to 39 were never
    // used.
    EXPECT_EQ(world->AddRenderCallback(0, Draw, given, FRENDERCALLBACK_AFTER, 40), 40u);
    // As a signed 8-bit number 200 is 200 - 256 = -56, so this callback goes to the very front,
    // before -5.
    EXPECT_EQ(world->AddRenderCallback(char(200), Draw, low, FRENDERCALLBACK_BEFORE, 0), 41u);   // priority -56
    std::vector<std::string> order;
    for (int i = 0; i < world->fRenderCallbackCount; i++)
        order.push_back(static_cast<const char*>(world->fRenderCallbacks[i].data) +
                        std::to_string(world->fRenderCallbacks[i].priority));
    // At priority 0 "given" lands behind "before", which runs before, and ahead of "after", which
    // was there first with the same flag.
    EXPECT_EQ(order, (std::vector<std::string>{"low-56", "low-5", "before0", "given0", "after0", "high10"}));
    // Removal goes by id and reports whether it found one, so the second try with the same id
    // gives 0.
    EXPECT_EQ(world->RemoveRenderCallback(3), 1);
    EXPECT_EQ(world->RemoveRenderCallback(3), 0);
    EXPECT_EQ(world->fRenderCallbackCount, 5);
    // Full: no id.
    world->AddRenderCallback(1, Draw, low, FRENDERCALLBACK_BEFORE, 0);
    world->AddRenderCallback(1, Draw, low, FRENDERCALLBACK_BEFORE, 0);
    world->AddRenderCallback(1, Draw, low, FRENDERCALLBACK_BEFORE, 0);
    // 6 callbacks less the removed one are 5, and the three just added fill the table of 8.
    EXPECT_EQ(world->fRenderCallbackCount, 8);
    // Ids count from 1, which leaves 0 to mean that there was no room.
    EXPECT_EQ(world->AddRenderCallback(1, Draw, low, FRENDERCALLBACK_BEFORE, 0), 0u);
}

// A world freed (popped) and read again declares its scripted callbacks
// once more: the old ones are gone with their lists, others stay.
TEST_P(WorldLoad, FreeingTakesTheScriptedCallbacksAway)
{
    char own[] = "own";
    // Added by code and not by the script, so Free must leave it in the table.
    world->AddRenderCallback(3, Draw, own, FRENDERCALLBACK_BEFORE, 0);
    WsWorld script = OneSectorWorld();
    script.world.callbacks = {{1, false, {LogAction("one")}}, {2, true, {LogAction("two")}}};
    // Enough rounds to overflow the table if Free left anything: with 2 callbacks staying per
    // round, the fourth parse would need 1 + 8 = 9 places of 8.
    for (int round = 0; round < 6; round++) {
        SCOPED_TRACE(round);
        ASSERT_EQ(Parse(script, GetParam()), 1) << log;
        EXPECT_EQ(world->fScriptedCallbackCount, 2);
        ASSERT_EQ(world->fRenderCallbackCount, 3);
        world->Free();
        EXPECT_EQ(world->fScriptedCallbackCount, 0);
        ASSERT_EQ(world->fRenderCallbackCount, 1);
        // The data pointer shows that the callback left over is the one added by code.
        EXPECT_EQ(world->fRenderCallbacks[0].data, own);
    }
}

}   // namespace

namespace {

int Depth(const CFWorldNode* node)
{
    // Counts the nodes on the longest way down: an empty tree has depth 0, a single node 1.
    return node ? 1 + std::max(Depth(node->fTreeLower), Depth(node->fTreeHigher)) : 0;
}

// However the records come (here in name order, the worst case for an
// unbalanced tree), the search tree is balanced and finds every node.
TEST_P(WorldLoad, BalancesTheSearchTreeOfEveryNode)
{
    std::vector<WsNodeRecord> records;
    std::vector<std::string> names;
    for (int i = 0; i < 1000; i++)
        names.push_back("node" + std::to_string(i));
    // Sorted by the CRC of the lower-cased name, the key of the tree, so that the nodes arrive in
    // rising order. Added one by one without balancing, they would form a chain 1000 deep.
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return bkStringLwrCRC(a.c_str(), 0) < bkStringLwrCRC(b.c_str(), 0); });
    // Each even entry is the parent of the one after it, which keeps the rising order and puts
    // nested nodes into the tree as well. The number of names must be even, or names[i + 1] would
    // run past the end.
    for (size_t i = 0; i < names.size(); i += 2)
        records.push_back(PlainRecord(names[i], {PlainRecord(names[i + 1])}));
    WsWorld script = OneSectorWorld(records);
    script.sectors.push_back(NamedSector("Second", {PlainRecord("extra")}));
    ASSERT_EQ(Parse(script, GetParam()), 1) << log;
    // The records name 1000 + 1 nodes. Nine levels hold 511 nodes and ten hold 1023, so 10 is the
    // least depth possible.
    EXPECT_LE(Depth(world->fNodeTreeRoot), 10);
    for (const std::string& name : names)
        ASSERT_NE(Node(name.c_str()), nullptr) << name;
    // One tree serves the whole world, so a node of the second sector is found in it too.
    EXPECT_EQ(Node("extra")->fSector, world->fSectors[1]);
    EXPECT_EQ(Node("nobody"), nullptr);
}

}   // namespace

namespace {

// A world deleted without being popped gives back all a script made it
// take, even a sprite pool with no sector to use it.
TEST_P(WorldLoad, ADeletedWorldGivesBackWhatItsScriptTook)
{
    WsWorld noSectors;
    // Asks for room for 4 sprites although no sector has a batch, so no sector could give the pool
    // back.
    noSectors.world.spriteDrawCapacity = 4;
    noSectors.world.rigLights = 3;
    noSectors.world.callbacks.push_back({1, false, {LogAction("drawn")}});
    for (const WsWorld& script : {noSectors, RichWorld()}) {
        // Taken before the world itself is made, so the object's own memory is part of the
        // balance.
        const uint32_t before = bHeap.usedBytes;
        // A world of its own and not the fixture's, so the test decides when it is deleted.
        auto* own = new ("File", 0, BALLOC_ENGINE) CFMode_World(0, "CFMode_World");
        const std::vector<uint8_t> bytes = Encode(script, GetParam());
        ASSERT_EQ(own->ParseFETData(reinterpret_cast<const char*>(bytes.data()), bytes.size()), 1) << log;
        // No Free comes first: the destructor alone has to release the sectors, nodes, pools and
        // scripted callbacks.
        delete own;
        EXPECT_EQ(bHeap.usedBytes, before);
    }
}

}   // namespace
