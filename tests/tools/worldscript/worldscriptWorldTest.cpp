// Whole world scripts and world sources: the counts the writer fills in
// (sectors, sprites and batches, the largest batch, callbacks, node lists),
// the records of the node kinds, and sources read into worlds with their
// faults reported by line.
#include <gtest/gtest.h>

#include <algorithm>

#include "bKernel/bString.h"
#include "worldscript/worldscriptNodeKinds.h"
#include "worldscript/worldscriptSchema.h"
#include "worldscript/worldscriptOverlays.h"
#include "worldscript/worldscriptProps.h"
#include "worldscript/worldscriptSource.h"

namespace {

// Only string tokens match, so a name written as a CRC is not found. A missing text gives
// tokens.size(), which lets callers test for presence by comparing with the size, but the result
// must be checked before it is used as an index.
size_t IndexOf(const WsTokens& tokens, const std::string& text, size_t from = 0)
{
    for (size_t i = from; i < tokens.size(); i++)
        if (tokens[i].type == WS_STRING && tokens[i].text == text)
            return i;
    return tokens.size();
}

TEST(WorldScriptWorld, TheWriterFillsInEveryCount)
{
    WsWorld world;
    world.label = "label";
    WsSector global;
    global.name = "World";
    WsSpriteBatch small, large;
    small.sprites.resize(2);
    large.textureCrc = 0xAB;
    large.sprites.resize(5);
    // The two sectors give three different figures to tell apart: 2 + 5 + 2 = 9 sprites, three
    // batches, and 5 in the largest batch. None of these is set by hand in the world.
    global.spriteBatches = {small, large};
    WsSector other;
    other.name = "Other";
    other.spriteBatches = {small};
    WsNodeRecord child;
    child.keyword = "dummy";
    child.name = "Child";
    // The parent starts as a copy of the child to take over its keyword; it gets its name and its
    // children afterwards, so the children have none of their own.
    WsNodeRecord parent = child;
    parent.name = "Parent";
    parent.children = {child, child};
    other.nodes = {parent};
    world.sectors = {global, other};
    world.world.callbacks.resize(3);
    WsTokens tokens;
    wsWorldScript(&tokens, world);
    EXPECT_EQ((WsTokens{tokens.begin(), tokens.begin() + 5}),
              (WsTokens{wsInt(105), wsString("label"), wsInt(2), wsInt(0), wsString("world")}));
    // The index of the "world" keyword checked just above. The offsets below count from it, so a
    // token added before the keyword moves this number, while one added inside the block moves the
    // offsets.
    const size_t block = 4;
    EXPECT_EQ(tokens[block + 12], wsInt(5));    // draw capacity: the largest batch
    EXPECT_EQ(tokens[block + 13], wsInt(9));    // sprites
    EXPECT_EQ(tokens[block + 14], wsInt(3));    // batches
    EXPECT_EQ(tokens[block + 19], wsInt(3));    // callbacks
    const size_t firstSector = IndexOf(tokens, "sector");
    EXPECT_EQ(tokens[firstSector - 1], wsInt(2));   // sectors
    // A dummy record: keyword, name, factory, child flag; its children counted.
    const size_t dummy = IndexOf(tokens, "Parent") - 1;
    EXPECT_EQ((WsTokens{tokens.begin() + long(dummy) - 2, tokens.begin() + long(dummy) + 6}),
              (WsTokens{wsInt(1), wsInt(1), wsString("dummy"), wsString("Parent"), wsString(""), wsInt(1), wsInt(2),
                        wsString("dummy")}));
    EXPECT_EQ(tokens.back(), wsString("end"));
}

TEST(WorldScriptWorld, ConditionsWriteOnlyTheFieldsTheirModesRead)
{
    // The default condition is the yardstick: the test compares sizes, so it holds as long as the
    // optional fields add the same number of tokens, wherever in the record they stand.
    WsTokens plain;
    wsCondition(&plain, WsCondition{});
    WsCondition busy;
    busy.pollMode = 1;
    busy.pollInterval = 30;
    busy.repeatMode = 2;
    busy.repeatCount = 4;
    busy.watched = {{"Door", false}};
    WsTokens tokens;
    wsCondition(&tokens, busy);
    // Poll interval and four repeat fields more, and the watched node's two tokens.
    EXPECT_EQ(tokens.size(), plain.size() + 1 + 4 + 2);
    // The watched node closes the record as the CRC of its name and its flag. The name was given
    // as "Door" and is compared with the CRC of "door", since the CRC is taken in lower case.
    EXPECT_EQ(tokens[tokens.size() - 2], wsHex(bkStringLwrCRC("door", 0)));
    EXPECT_EQ(tokens.back(), wsInt(0));
}

TEST(WorldScriptWorld, SplinesWriteASecondControlPointForBezierSegmentsOnly)
{
    WsSpline spline;
    spline.knots.resize(2);
    spline.segments.resize(1);
    WsTokens linear;
    wsSpline(&linear, spline);
    // Only the kind changes between the two records, so the three extra tokens can come from
    // nothing but the second control point's three coordinates.
    spline.segments[0].kind = 1;
    WsTokens bezier;
    wsSpline(&bezier, spline);
    EXPECT_EQ(bezier.size(), linear.size() + 3);
}

// The callback, each sector and each node is a block with its own "end". World settings come
// before the first sector and a sprite after the batch it belongs to;
// ReportsWhatItCannotReadByLine shows both orders refused. The tests below index sectors, nodes
// and actors by their place here, so new entries are best added after the present ones.
const char* kSource = R"(# a comment
streamed
scale 2.5
callback 3 after
  action faDebugEcho fText="drawn now"
end
sector World
  flip 1 2 3
  fog 4 5 6 10 100 0.5 own
  owngroup 0x00000042
  file sky.txt
  actor lamp_m lamp.gltf lamp.txt
  actor glow_m glow.gltf glow.txt faded
  shape face.act head
  shape shut.act headclosed
  batch none 2
  sprite 1 2 3 4 5
  node condition Tick   # a trailing comment
    group 0
    poll ms 250
    repeat 3 frames 10 testagain
    watch Door 0
    action faDebugEcho fText="tick"
  end
  node dummy Marks
    node refpoint Door
      position 1 2 3
    end
  end
end
sector Cave
  inactive
  packageneeded
end
)";

TEST(WorldScriptSource, ReadsASourceIntoAWorld)
{
    WsWorldSource source;
    std::string error;
    // The rest of the test indexes into what was read, so a failed read has to stop it here; the
    // same holds for the size checks made with ASSERT below.
    ASSERT_TRUE(wsReadWorldSource(kSource, wsGameSchema, &source, &error)) << error;
    const WsWorld& world = source.world;
    EXPECT_TRUE(world.world.streamed);
    EXPECT_EQ(world.world.scale, 2.5f);
    ASSERT_EQ(world.world.callbacks.size(), 1u);
    EXPECT_TRUE(world.world.callbacks[0].after);
    ASSERT_EQ(world.sectors.size(), 2u);
    const WsSector& global = world.sectors[0];
    EXPECT_EQ(global.name, "World");
    EXPECT_FALSE(global.entityClass.has_value());
    EXPECT_EQ(global.flip[2], 3);
    // One line sets both: the numbers turn the fog on, and the word "own" at the end sets ownFog.
    // The sixth number, 0.5, is the fogTime checked next.
    EXPECT_TRUE(global.fog && global.ownFog);
    EXPECT_EQ(global.fogTime, 0.5f);
    EXPECT_EQ(global.ownGroup, 0x42u);
    ASSERT_EQ(global.spriteBatches.size(), 1u);
    EXPECT_EQ(global.spriteBatches[0].sprites.size(), 1u);
    // From "sprite 1 2 3 4 5", where the height is the fifth number. The sprite went into the
    // batch opened by the line before it.
    EXPECT_EQ(global.spriteBatches[0].sprites[0].height, 5.0f);
    // What a sector needs besides its record is kept outside the world, in lists with one entry
    // per sector in the order of world.sectors: 0 is World, 1 is Cave. A sector that names nothing
    // still has an empty entry, as the check on sectorActors[1] shows.
    EXPECT_EQ(source.sectorFiles[0], std::vector<std::string>{"sky.txt"});
    ASSERT_EQ(source.sectorActors[0].size(), 2u);
    EXPECT_EQ(source.sectorActors[0][0].name, "lamp_m") << "named as the game asks, without an extension";
    EXPECT_EQ(source.sectorActors[0][0].scene, "lamp.gltf");
    EXPECT_EQ(source.sectorActors[0][0].segments, "lamp.txt");
    EXPECT_FALSE(source.sectorActors[0][0].faded);
    EXPECT_TRUE(source.sectorActors[0][1].faded) << "its textures' frames play";
    ASSERT_EQ(source.sectorShapes[0].size(), 2u);
    EXPECT_TRUE(source.sectorShapes[0][0].head);
    EXPECT_FALSE(source.sectorShapes[0][0].closedHead);
    // "headclosed" sets both flags, so code looking for heads by the head flag alone finds the
    // closed one too.
    EXPECT_TRUE(source.sectorShapes[0][1].head && source.sectorShapes[0][1].closedHead);
    EXPECT_TRUE(source.sectorActors[1].empty());
    // Just the two outer nodes are counted, Tick and Marks; Door is reached through the children
    // of Marks.
    ASSERT_EQ(global.nodes.size(), 2u);
    EXPECT_EQ(global.nodes[0].keyword, "condition");
    EXPECT_EQ(global.nodes[1].children.at(0).name, "Door");
    EXPECT_FALSE(world.sectors[1].active);
    EXPECT_TRUE(world.sectors[1].packageNeeded);

    // The condition's record as the writer makes it from the same values.
    WsCondition tick;
    // How the lines map: "poll ms 250" is mode 2 with interval 250, and "repeat 3 frames 10
    // testagain" is mode 2, count 3, unit 1 for frames, a delay of 10 and the last flag. The 0
    // after Door in the watch line is the false of the pair.
    tick.group = 0;
    tick.pollMode = 2;
    tick.pollInterval = 250;
    tick.repeatMode = 2;
    tick.repeatCount = 3;
    tick.rearmUnit = 1;
    tick.rearmDelay = 10;
    tick.testAgainWhenDone = true;
    tick.watched = {{"Door", false}};
    WsAction echo;
    ASSERT_TRUE(wsActionRecord(wsGameSchema, "faDebugEcho", {{"fText", "tick"}}, &echo, &error)) << error;
    tick.actions = {echo};
    WsTokens expected;
    wsCondition(&expected, tick);
    EXPECT_EQ(global.nodes[0].data, expected);
}

// Overlay sets and overlays from their source lines: each record as the
// writer makes it from the same values.
TEST(WorldScriptSource, ReadsOverlaySetsAndOverlays)
{
    const char* text = R"(sector World
  node overlayset Screen
    size 320 240
    mode 1
    node stringoverlay Title factory CFWorldNodeScrollingStringOverlay class ScrollingStringOverlay
      set fHorizontalSpeed=-120
      position 0 200 0
      priority 10
      pivot 0.5 0
      colour 128 64 0 96
      align centre bottom
      wrap
      shadow 2
      font sans.fnt
      strings strings 2
      key DEMO_TITLE
    end
    node textureboxoverlay Frame
      size 300 114
      texture panel.tex
      border 12 0.25
      clip
    end
    node meshoverlay Portrait
      actor slots 2 tree default 0x12345678
      level hero.act 0
      fov 40
    end
  end
end
)";
    WsWorldSource source;
    std::string error;
    ASSERT_TRUE(wsReadWorldSource(text, wsGameSchema, &source, &error)) << error;
    const WsNodeRecord& screen = source.world.sectors.at(0).nodes.at(0);
    // The checks below take the children by index, in the order of their lines: the text, the
    // texture box and the mesh.
    ASSERT_EQ(screen.children.size(), 3u);

    WsOverlaySet set;
    // The set has no position line, so the expected record is written with a default placement.
    // The box and the mesh below are handled the same way, while the title has a position and gets
    // its values.
    set.node.node.transform.emplace();
    set.width = 320, set.height = 240, set.mode = 1;
    WsTokens expected;
    wsOverlaySet(&expected, set);
    EXPECT_EQ(screen.data, expected);

    const WsNodeRecord& title = screen.children[0];
    EXPECT_EQ(title.factory, "CFWorldNodeScrollingStringOverlay");
    // The value given with "set" belongs to this class and not to the node's data: the record
    // compared below is written without any speed.
    ASSERT_TRUE(title.entityClass.has_value());
    WsTextOverlay written;
    // A position line gives just the three coordinates; the scale stays 1 on each axis and the
    // rotation stays 0 0 0 1, which is no turn.
    written.overlay.node.transform = WsPlacement{{0, 200, 0}, {1, 1, 1}, {0, 0, 0, 1}};
    written.overlay.priority = 10;
    written.overlay.pivotX = 0.5f;
    written.colour = {128, 64, 0, 96};
    // "align centre bottom" gives the horizontal word first: centre is 1 and bottom is 2.
    written.horzAlign = 1, written.vertAlign = 2;
    written.wrap = true;
    // The single line "shadow 2" both turns the shadow on and gives its offset.
    written.shadow = true, written.shadowOffset = 2;
    written.font = "sans.fnt";
    // In "strings strings 2" the first word is the setting, the second the table's name and the
    // number its deploy location.
    written.stringTable = "strings", written.stringTableDeploy = 2;
    written.key = "DEMO_TITLE";
    // The writers append to the tokens they are given, so without this the overlay set's record
    // would still stand in front of the text's.
    expected.clear();
    wsTextOverlay(&expected, written);
    EXPECT_EQ(title.data, expected);

    WsTextureBoxOverlay box;
    box.overlay.node.transform.emplace();
    box.overlay.width = 300, box.overlay.height = 114, box.overlay.clip = true;
    box.texture = "panel.tex";
    box.border = 12, box.textureBorder = 0.25f;
    expected.clear();
    wsTextureBoxOverlay(&expected, box);
    EXPECT_EQ(screen.children[1].data, expected);

    WsMeshOverlay mesh;
    mesh.overlay.node.transform.emplace();
    // The one actor line fills four fields: the actor itself, then "slots 2", "tree" and "default"
    // with its number, which may be left out of the source only together with these expectations.
    mesh.hasActor = true;
    mesh.animationSlots = 2, mesh.animationTree = true, mesh.defaultAnimation = 0x12345678;
    mesh.levels = {{"hero.act", 0}};
    mesh.fov = 40;
    expected.clear();
    wsMeshOverlay(&expected, mesh);
    EXPECT_EQ(screen.children[2].data, expected);
}

TEST(WorldScriptSource, ReportsWhatItCannotReadByLine)
{
    // Each source should hold a single fault, so that the message can come from nothing else. The
    // lines in the messages count from 1 within the source string. A missing "end" is found only
    // when the text runs out, and its expected message names no line.
    const struct {
        const char* source;
        const char* error;
    } cases[] = {
        {"sector World\nflip 1 2\nend\n", "line 2: \"flip\" needs more values"},
        {"sector World\n", "a block has no \"end\""},
        {"sector World\nend\nstreamed\n", "line 3: world settings come before the sectors"},
        {"bogus 1\n", "line 1: no world setting \"bogus\""},
        {"sector World\n  node gizmo Thing\n  end\nend\n", "line 2: no node kind \"gizmo\""},
        {"sector World\n  node condition C\n    poll ms often\n  end\nend\n", "line 3: \"often\" is not a number"},
        {"sector World\n  node condition C\n    action NoSuchAction\n  end\nend\n", "line 3: no action NoSuchAction"},
        {"sector World\n  node trigger_box B\n    radius 2\n  end\nend\n", "line 3: no trigger_box setting \"radius\""},
        {"sector World\n  node dummy D\n    position 1 2 3\n  end\nend\n", "line 3: a dummy has no settings"},
        {"sector World\n  sprite 1 2 3 4 5\nend\n", "line 2: a sprite belongs to a batch"},
        {"sector World\n  flip \"1 2 3\nend\n", "line 2: a quote is not closed"},
        {"sector World class NoSuchClass\nend\n", "line 1: no class \"NoSuchClass\""},
        {"sector World\n  set fSectorByte=1\nend\n", "line 2: values need a class"},
        {"sector World\n  node textureoverlay T\n    border 1 2\n  end\nend\n",
         "line 3: no textureoverlay setting \"border\""},
        {"sector World\n  shape s.act cone 2 1 1 1\nend\n", "line 2: a shape is a box, a ball, the head, the closed head or a face part"},
        {"sector World\n  shape s.act box 4 0 2 1 1 1\nend\n", "line 2: a shape needs a size above 0"},
        {"sector World\n  node prop P\n    mass 2\n  end\nend\n", "line 3: no prop setting \"mass\""},
        {"sector World\n  node simulation_object O\n    body NoSuchClass\n  end\nend\n", "line 3:"},
        {"sector World\n  node prop P\n    outline 40 300 0 1\n  end\nend\n", "line 3: an outline colour is 0 to 255"},
        {"sector World\n  node prop P\n    outline 40 90 255 0.04\n  end\nend\n", "line 3: an outline is 0.1 to 25.5"},
        {"sector World\n  node prop P\n    outline 40 90 255 25.6\n  end\nend\n", "line 3: an outline is 0.1 to 25.5"},
        {"sector World\n  node simulation_object O\n    outline 40 90 255 1\n  end\nend\n",
         "line 3: only a plain prop has an outline"},
        {"sector World\n  node condition C\n    action faAddRenderCallback fActions={\n      when ffNodeExists\n    end\n"
         "  end\nend\n",
         "line 4: an action list holds action lines"},
        {"sector World\n  node condition C\n    action faAddRenderCallback fActions={\n", "a block has no \"end\""},
        {"sector World\n  node condition C\n    action faDebugEcho after -0.5 fText=x\n  end\nend\n",
         "line 3: a delay is 0 to 86400 seconds"},
        {"sector World\n  node condition C\n    action faDebugEcho after soon fText=x\n  end\nend\n",
         "line 3: \"soon\" is not a number"},
        {"sector World\n  packageblock 16\nend\n", "line 2: a package block is a power of two from 32 to 2048 bytes"},
        {"sector World\n  packageblock 96\nend\n", "line 2: a package block is a power of two"},
        {"sector World\n  packageblock 4096\nend\n", "line 2: a package block is a power of two"},
        {"sector World\n  node spline S\n    knot 0 0 0\n    knot 0 0 -1\n"
         "    segment linear 0 1 0 0 -1 1 0 1 fRollAngle=90\n  end\nend\n",
         "line 5: a segment's values need a segment class"},
        {"sector World\n  node spline S\n    knot 0 0 0\n    knot 0 0 -1\n    segment linear 0 1 0 0 -1 1 0 1\n"
         "    segmentclass WallSplineSegment\n  end\nend\n",
         "line 6: the segment class comes before the segments"},
    };
    // The source and the error are new for each case, so a message left by one cannot satisfy the
    // next. The checks do not stop the loop, and each prints its source, so one run shows all the
    // failing cases.
    for (const auto& c : cases) {
        WsWorldSource source;
        std::string error;
        EXPECT_FALSE(wsReadWorldSource(c.source, wsGameSchema, &source, &error)) << c.source;
        // A part of the message is enough. Some cases give only its start, and the simulation body
        // only its line, so rewording the rest does not break them.
        EXPECT_NE(error.find(c.error), std::string::npos) << c.source << " -> " << error;
    }
}

// "after SECONDS" before an action's fields delays its entry: the record
// carries the delay in milliseconds (0.5 s, 500), the fields as before.
TEST(WorldScriptSource, AnActionAfterSecondsWaitsThatLong)
{
    const char* text = "sector World\n  node condition C\n    action faDebugEcho fText=now\n"
                       "    action faDebugEcho after 0.5 fText=later\n  end\nend\n";
    WsWorldSource source;
    std::string error;
    ASSERT_TRUE(wsReadWorldSource(text, wsGameSchema, &source, &error)) << error;
    const WsTokens& data = source.world.sectors[0].nodes[0].data;
    std::vector<WsAction> actions(2);
    ASSERT_TRUE(wsActionRecord(wsGameSchema, "faDebugEcho", {{"fText", "now"}}, &actions[0], &error));
    ASSERT_TRUE(wsActionRecord(wsGameSchema, "faDebugEcho", {{"fText", "later"}}, &actions[1], &error));
    // The delay is the one field set by hand; the rest of both entries keeps what the schema
    // gives, so the search below also fails if "after" changes another field or delays the first
    // action.
    actions[1].delay = 500;
    WsTokens expected;
    wsActionList(&expected, actions);
    // The condition's record has more around its actions, so the two entries are looked for inside
    // it. They must stand next to each other and in this order.
    EXPECT_NE(std::search(data.begin(), data.end(), expected.begin(), expected.end()), data.end());
}

// With a segment class the header names it as a private class with no
// values, and each segment carries its own copy: the values given after its
// speed, the class's defaults where none are.
TEST(WorldScriptSource, EachSegmentOfASplineWithASegmentClassCarriesItsOwnValues)
{
    WsWorldSource source;
    std::string error;
    ASSERT_TRUE(wsReadWorldSource("sector World\n  node spline S\n    length 2\n    knot 0 0 0\n    knot 0 0 -1\n"
                                  "    knot 1 0 -1\n    segmentclass WallSplineSegment\n"
                                  "    segment linear 0 1 0 0 -1 1 0 1 fRollAngle=90\n"
                                  "    segment linear 1 2 1 0 0 1 0 1\n  end\nend\n",
                                  wsGameSchema, &source, &error))
        << error;
    WsSpline spline;
    spline.length = 2.0f;
    spline.knots = {WsKnot{{0.0f, 0.0f, 0.0f}, std::nullopt}, WsKnot{{0.0f, 0.0f, -1.0f}, std::nullopt},
                    WsKnot{{1.0f, 0.0f, -1.0f}, std::nullopt}};
    WsEntityClass header, rolled, plain;
    // Kind 0 is asked for because it gives a record without fields. The kind is changed to 1
    // afterwards by hand; asking for 1 at once would bring the class's default values into the
    // header.
    ASSERT_TRUE(wsClassRecord(wsGameSchema, "WallSplineSegment", 0, {}, &header, &error)) << error;
    header.kind = 1;
    spline.segmentClass = header;
    ASSERT_TRUE(wsClassRecord(wsGameSchema, "WallSplineSegment", 1, {{"fRollAngle", WsValue(90.0)}}, &rolled, &error))
        << error;
    ASSERT_TRUE(wsClassRecord(wsGameSchema, "WallSplineSegment", 1, {}, &plain, &error)) << error;
    // If 90 were also the class's default, both copies would be equal and the comparison at the
    // end could not show which segment got the value.
    ASSERT_NE(rolled.fields, plain.fields);
    WsSegment first, second;
    // The start and end of the first segment stay at their defaults, which match the 0 and 1 of
    // its line. The control point is 0 0 -1, the step from the first knot to the second; for the
    // second segment it is 1 0 0, the step from the second knot to the third.
    first.controlA[2] = -1.0f;
    // A segment's copy takes only the class's CRC, signature and fields from the record; the name
    // and the kind are left to the header.
    first.entityClass = WsElementClass{rolled.nodeClassCrc, rolled.signature, rolled.fields};
    second.start = 1, second.end = 2;
    second.controlA[0] = 1.0f;
    second.entityClass = WsElementClass{plain.nodeClassCrc, plain.signature, plain.fields};
    spline.segments = {first, second};
    WsTokens expected;
    wsSpline(&expected, spline);
    EXPECT_EQ(source.world.sectors.at(0).nodes.at(0).data, expected);
}

// A cell array's rows go through the legend: a character of no class has
// no flags and no data, the others their flags and a private copy of the cell
// class with the legend's values; the rows give the bounds.
TEST(WorldScriptSource, ACellArraysRowsGoThroughItsLegend)
{
    WsWorldSource source;
    std::string error;
    // The # is quoted in the legend and in the row because a bare one starts a comment. The
    // "flags" word comes before the values, and a legend line without it still gives its cells a
    // flag, as dotCell below shows.
    ASSERT_TRUE(wsReadWorldSource("sector World\n  node cellarray Maze\n    cellsize 50\n    first 2 3\n"
                                  "    cellclass \"Maze Cell\"\n    legend x none\n    legend \"#\" none\n"
                                  "    legend . fTileType=2\n    legend o flags 110000001 fTileType=3\n"
                                  "    row x.o\n    row \"..#\"\n  end\nend\n",
                                  wsGameSchema, &source, &error))
        << error;
    WsCellArray cells;
    cells.cellSize = 50.0f;
    // "first 2 3" gives the column and then the row. The last ones follow from the rows: three
    // characters wide makes 2 + 3 - 1 = 4, and two rows make 3 + 2 - 1 = 4.
    cells.firstColumn = 2, cells.lastColumn = 4;
    cells.firstRow = 3, cells.lastRow = 4;
    WsEntityClass header, blank, dot, pill;
    ASSERT_TRUE(wsClassRecord(wsGameSchema, "Maze Cell", 0, {}, &header, &error)) << error;
    ASSERT_TRUE(wsClassRecord(wsGameSchema, "Maze Cell", 1, {}, &blank, &error)) << error;
    // As with the spline's segment class, the header is made without fields and then marked as a
    // private class.
    header.kind = 1;
    cells.cellClass = header;
    ASSERT_TRUE(wsClassRecord(wsGameSchema, "Maze Cell", 1, {{"fTileType", WsValue(2)}}, &dot, &error)) << error;
    ASSERT_TRUE(wsClassRecord(wsGameSchema, "Maze Cell", 1, {{"fTileType", WsValue(3)}}, &pill, &error)) << error;
    // A cell of none still carries the class's record (with no flags): the loader reads one a cell.
    WsCell none, dotCell, pillCell;
    none.entityClass = WsElementClass{blank.nodeClassCrc, blank.signature, blank.fields};
    dotCell.flags[0] = true;
    dotCell.entityClass = WsElementClass{dot.nodeClassCrc, dot.signature, dot.fields};
    // The digits of "flags 110000001" count from the left, starting at 0, so the ones stand for
    // flags 0, 1 and 8.
    pillCell.flags[0] = pillCell.flags[1] = pillCell.flags[8] = true;
    pillCell.entityClass = WsElementClass{pill.nodeClassCrc, pill.signature, pill.fields};
    // Row by row from the left: x . o and then . . #. Both x and # are "none" in the legend and
    // give the same cell.
    cells.cells = {none, dotCell, pillCell, dotCell, dotCell, none};
    WsTokens expected;
    wsCellArray(&expected, cells);
    EXPECT_EQ(source.world.sectors.at(0).nodes.at(0).data, expected);

    // In turn: a character the legend lacks, a second row shorter than the first, and a legend
    // entry of two characters. The legend written before them covers x and the dot, so only the
    // added lines are at fault.
    for (const char* bad : {"    row xz\n", "    row x.\n    row x\n", "    legend ab none\n"}) {
        WsWorldSource refused;
        const std::string text = std::string("sector World\n  node cellarray M\n    legend x none\n    legend . none\n") +
                                 bad + "  end\nend\n";
        EXPECT_FALSE(wsReadWorldSource(text, wsGameSchema, &refused, &error)) << bad;
    }
}

// A navigation mesh's lines give its record: points, edges with the
// connected ones first, zones with their sides, links by mesh name.
TEST(WorldScriptSource, ANavMeshsLinesGiveItsRecord)
{
    WsWorldSource source;
    std::string error;
    ASSERT_TRUE(wsReadWorldSource("sector World\n  node navmesh Floor\n    point 0 0\n    point 1 0\n"
                                  "    point 0 1\n    point 1 1\n    connected 1\n    edge 1 2 0 0.5\n"
                                  "    edge 0 1 3 0\n    edge 3 2 5 0\n    worldspace\n    floats 1 2 3 4 5 6\n"
                                  "    zone 0 1 2 values 7 8 sides 1 0 -\n    zone 1 3 2 values 0 0 sides - 2 0\n"
                                  "    link 1 0 Other\n  end\nend\n",
                                  wsGameSchema, &source, &error))
        << error;
    WsNavMesh mesh;
    mesh.points = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    // One edge is connected, and it has to be the first in the list. It is the edge between points
    // 1 and 2, which both zones have as a side.
    mesh.connectedEdges = 1;
    mesh.edges.resize(3);
    mesh.edges[0].points[0] = 1, mesh.edges[0].points[1] = 2, mesh.edges[0].type = 0, mesh.edges[0].value = 0.5f;
    // Only the second point is set, although the line reads "edge 0 1 3 0": the first point 0, the
    // type 3 and the value 0 have to be the defaults for the records to match. That is also why
    // the edge before it sets its type to 0 explicitly.
    mesh.edges[1].points[1] = 1;
    mesh.edges[2].points[0] = 3, mesh.edges[2].points[1] = 2, mesh.edges[2].type = 5;
    mesh.worldSpace = true;
    for (int i = 0; i < 6; i++)
        mesh.values[i] = float(i + 1);
    // A side runs from one point of the zone to the next and holds the indices of its edges. In
    // the zone 0 1 2, side 0-1 has edge 1, side 1-2 has edge 0, and side 2-0 has none, written as
    // "-". In the zone 1 3 2, side 3-2 has edge 2 and side 2-1 has edge 0 again.
    mesh.zones = {{{0, 1, 2}, {7, 8}, {{1}, {0}, {}}, {}}, {{1, 3, 2}, {0, 0}, {{}, {2}, {0}}, {}}};
    mesh.links = {{1, 0, bkStringLwrCRC("Other", 0)}};
    WsTokens expected;
    wsNavMesh(&expected, mesh);
    EXPECT_EQ(source.world.sectors.at(0).nodes.at(0).data, expected);

    // In turn: a zone of two points, a side whose list holds something other than a number, two
    // sides for three points, and a zone without the word "values".
    for (const char* bad : {"    zone 0 1 values 0 0 sides - -\n", "    zone 0 1 2 values 0 0 sides 1,x - -\n",
                            "    zone 0 1 2 values 0 0 sides - -\n", "    zone 0 1 2 0 0 sides - - -\n"}) {
        WsWorldSource refused;
        const std::string text = std::string("sector World\n  node navmesh M\n") + bad + "  end\nend\n";
        EXPECT_FALSE(wsReadWorldSource(text, wsGameSchema, &refused, &error)) << bad;
    }
}

TEST(WorldScriptSource, APackageBlockIsPerSectorAndZeroWhereNotGiven)
{
    WsWorldSource source;
    std::string error;
    ASSERT_TRUE(wsReadWorldSource("sector World\n  packageblock 32\nend\nsector Room\nend\n", wsGameSchema, &source,
                                  &error))
        << error;
    // Room has an entry of 0 and not a missing one, so the list can be indexed by sector. The 32
    // is the smallest size accepted.
    EXPECT_EQ(source.sectorPackageBlocks, (std::vector<uint32_t>{32, 0}));
}

TEST(WorldScriptSource, AClassesListFieldOnASetLineTakesTheActionLinesUpToItsEnd)
{
    // The first "end" closes the action list and not the node, so the position line after it is
    // still read as a setting of the node.
    const char* text = R"(sector World
  node refpoint Scene class "CutsceneLite Controller"
    set fControllerName=lite fActions={
      action faDebugEcho fText=inside
    end
    position 0 0 0
  end
end
)";
    WsWorldSource source;
    std::string error;
    ASSERT_TRUE(wsReadWorldSource(text, wsGameSchema, &source, &error)) << error;
    ASSERT_EQ(source.world.sectors[0].nodes.size(), 1u);
    ASSERT_TRUE(source.world.sectors[0].nodes[0].entityClass.has_value());
    const WsTokens& fields = source.world.sectors[0].nodes[0].entityClass->fields;
    // The list's action is in the node's own class, after the controller's name.
    EXPECT_LT(IndexOf(fields, "lite"), IndexOf(fields, "inside"));
    // A missing text would give the size itself. With the check before it, this proves that both
    // texts are present as well as in order.
    EXPECT_LT(IndexOf(fields, "inside"), fields.size());
}

TEST(WorldScriptSource, AnActionsListFieldTakesTheActionLinesUpToItsEnd)
{
    // Each "end" closes the innermost open list: the first the list holding "two", the second the
    // one holding "one". "after" is then an action of the condition itself, after both.
    const char* text = R"(sector World
  node condition C
    action faAddRenderCallback fPriority=3 fActions={
      action faDebugEcho fText=one
      action faAddRenderCallback fActions={
        action faDebugEcho fText=two
      end
    end
    action faDebugEcho fText=after
  end
end
)";
    WsWorldSource source;
    std::string error;
    ASSERT_TRUE(wsReadWorldSource(text, wsGameSchema, &source, &error)) << error;
    ASSERT_EQ(source.world.sectors[0].nodes.size(), 1u);
    const WsTokens& data = source.world.sectors[0].nodes[0].data;
    const size_t one = IndexOf(data, "one"), two = IndexOf(data, "two"), after = IndexOf(data, "after");
    // Together with the two comparisons below, this shows that all three texts were found, since a
    // missing one would have the index data.size().
    ASSERT_LT(after, data.size());
    EXPECT_LT(one, two);
    EXPECT_LT(two, after);
    // The same records written from values: the outer list of two, the inner of one.
    WsAction echo, inner, outer;
    // The inner record is built while echo still holds "two". Its list has by then been written
    // into its parameters, so echo can be filled again with "one" for the outer list; building
    // outer before inner would lose this order.
    ASSERT_TRUE(wsActionRecord(wsGameSchema, "faDebugEcho", {{"fText", "two"}}, &echo, &error));
    ASSERT_TRUE(wsActionRecord(wsGameSchema, "faAddRenderCallback", {{"fActions", std::vector<WsAction>{echo}}},
                               &inner, &error));
    ASSERT_TRUE(wsActionRecord(wsGameSchema, "faDebugEcho", {{"fText", "one"}}, &echo, &error));
    ASSERT_TRUE(wsActionRecord(wsGameSchema, "faAddRenderCallback",
                               {{"fPriority", 3}, {"fActions", std::vector<WsAction>{echo, inner}}}, &outer, &error));
    // The record written from the source holds the same parameters, nested lists and all.
    EXPECT_NE(std::search(data.begin(), data.end(), outer.parameters.begin(), outer.parameters.end()), data.end());
}

TEST(WorldScriptSource, ReadsPropsSimulationsAndTheirPackageContents)
{
    // A shape's numbers are told apart by their count: a box with four has one edge and a colour,
    // a box with six has three edges and a colour. A ball has its size, its rings and then its
    // colour.
    const char* text = R"(sector Meadow
  shape crate.act box 20 200 150 90
  shape ball.act ball 8 10 90 160 220
  shape floor.act box 400 10 300 120 110 100
  shape glass.act box 40 20 30 90 160 220 faded
  shape bubble.act ball 8 10 90 160 220 faded
  collisionmesh slab.cms grid slab.gltf
  texture T_Sky sky.png
  texture T_Blink blink0.png blink1.png blink2.png
  texture T_Pulse pulse0.png pulse1.png every 100
  node simulation Physics
    gravity 0 -500 0
    rest 0.5 1 0.05
    node simulation_object Crate
      position 1 2 3
      moving
      lod crate.act
      deploy 4
      groups 0x10000 0x20000
      body SimBodyBox fSize=20,20,30 fMass=2
    end
  end
  node prop Post
    lightmaps
    lod post.lmp.act 0
    lod post_far.act 150
    lights 0 own
    collision <merged>
    outline 40 90 255 1.5
  end
end
)";
    WsWorldSource source;
    std::string error;
    ASSERT_TRUE(wsReadWorldSource(text, wsGameSchema, &source, &error)) << error;
    ASSERT_EQ(source.sectorShapes[0].size(), 5u);
    const WsShapeSource& cube = source.sectorShapes[0][0];
    EXPECT_FALSE(cube.ball);
    EXPECT_EQ(cube.size[0], 20.0f);
    EXPECT_EQ(cube.size[2], 20.0f) << "one edge: a cube";
    // The colour's second number being 150 shows that one number alone was taken as the size from
    // "20 200 150 90"; reading three edges would have shifted the colour.
    EXPECT_EQ(cube.colour[1], 150);
    const WsShapeSource& ball = source.sectorShapes[0][1];
    EXPECT_TRUE(ball.ball);
    EXPECT_EQ(ball.size[0], 8.0f);
    EXPECT_EQ(ball.rings, 10);
    EXPECT_EQ(ball.colour[2], 220);
    const WsShapeSource& floor = source.sectorShapes[0][2];
    EXPECT_EQ(floor.size[0], 400.0f);
    EXPECT_EQ(floor.size[1], 10.0f);
    EXPECT_EQ(floor.size[2], 300.0f);
    EXPECT_EQ(floor.colour[0], 120);
    EXPECT_EQ(floor.colour[2], 100);
    // Faded shapes: the word after the colour, a cuboid's three edges still read as three.
    for (size_t i = 0; i < 5; i++)
        EXPECT_EQ(source.sectorShapes[0][i].faded, i >= 3) << i;
    const WsShapeSource& glass = source.sectorShapes[0][3];
    EXPECT_EQ(glass.size[1], 20.0f);
    EXPECT_EQ(glass.size[2], 30.0f);
    EXPECT_EQ(glass.colour[2], 220);
    EXPECT_EQ(source.sectorShapes[0][4].colour[2], 220);
    ASSERT_EQ(source.sectorCollisionMeshes[0].size(), 1u);
    EXPECT_EQ(source.sectorCollisionMeshes[0][0].scene, "slab.gltf");
    ASSERT_EQ(source.sectorTextures[0].size(), 3u);
    EXPECT_EQ(source.sectorTextures[0][0].name, "T_Sky");
    EXPECT_EQ(source.sectorTextures[0][0].picture, "sky.png");
    EXPECT_TRUE(source.sectorTextures[0][0].laterFrames.empty());
    // Several pictures make an animated texture, a frame each in order.
    EXPECT_EQ(source.sectorTextures[0][1].picture, "blink0.png");
    EXPECT_EQ(source.sectorTextures[0][1].laterFrames, (std::vector<std::string>{"blink1.png", "blink2.png"}));
    EXPECT_EQ(source.sectorTextures[0][1].frameMilliseconds, 0) << "not timed";
    // "every" gives each frame its time.
    EXPECT_EQ(source.sectorTextures[0][2].laterFrames, (std::vector<std::string>{"pulse1.png"}));
    EXPECT_EQ(source.sectorTextures[0][2].frameMilliseconds, 100);

    // Each record as the writer makes it from the same values.
    const WsSector& sector = source.world.sectors[0];
    WsSimulation physics;
    // Only the second axis differs from the default, from "gravity 0 -500 0". The "rest" line
    // gives the time, the distance and the angle in that order, and its presence turns the rest
    // test on.
    physics.gravity[1] = -500;
    physics.restTest = true;
    physics.restTime = 0.5f;
    physics.restDistance = 1;
    physics.restAngle = 0.05f;
    WsTokens expected;
    wsSimulation(&expected, physics);
    EXPECT_EQ(sector.nodes[0].data, expected);
    WsSimulationObject crate;
    crate.prop.node.node.transform = WsPlacement{{1, 2, 3}, {1, 1, 1}, {0, 0, 0, 1}};
    // The word "moving" clears the flag; a node is static unless its source says otherwise.
    crate.prop.node.node.isStatic = false;
    // "lod crate.act" gives no distance, which makes it 0; the post below writes its 0 out and
    // gets the same.
    crate.prop.levels = {{"crate.act", 0}};
    crate.prop.actorDeploy = 4;
    crate.collisionGroup = 0x10000;
    crate.collisionExclusion = 0x20000;
    WsEntityClass box;
    // The body line is written as a private copy of its class, with kind 1, so that the record
    // carries the values given on the line.
    ASSERT_TRUE(wsClassRecord(wsGameSchema, "SimBodyBox", 1, {{"fSize", {20, 20, 30}}, {"fMass", 2}}, &box, &error))
        << error;
    crate.entityClass = box;
    expected.clear();
    wsSimulationObject(&expected, crate);
    EXPECT_EQ(sector.nodes[0].children.at(0).data, expected);
    WsProp post;
    post.lightMapVariants = true;
    post.levels = {{"post.lmp.act", 0}, {"post_far.act", 150}};
    // "lights 0 own" is two settings: a count of no lights and, from the last word, the prop's own
    // rig.
    post.lightCount = 0;
    post.ownRig = true;
    post.collisionMesh = "<merged>";
    // The bytes are 0x28, 0x5A, 0xFF and 0x0F. With the width in tenths in the low byte, 0.1 to
    // 25.5 is 1 to 255, which is the range the reader accepts.
    post.outline = 0x285AFF0F;   // 40, 90, 255 and 15 tenths
    expected.clear();
    wsProp(&expected, post);
    EXPECT_EQ(sector.nodes[1].data, expected);
}

// A sector's own copy of its class: the level world reads its package, its
// string table and its light from the global sector's WorldSector class.
TEST(WorldScriptSource, ASectorSetsItsOwnCopyOfItsClass)
{
    const char* text = R"(sector World class WorldSector
  set fStringTable=pit fSectorText1=s_Pit fSectorNode=Sun
  packageneeded
end
)";
    WsWorldSource source;
    std::string error;
    ASSERT_TRUE(wsReadWorldSource(text, wsGameSchema, &source, &error)) << error;
    const WsSector& sector = source.world.sectors[0];
    EXPECT_TRUE(sector.packageNeeded);
    ASSERT_TRUE(sector.entityClass.has_value());
    const WsEntityClass& own = *sector.entityClass;
    EXPECT_EQ(own.name, "WorldSector");
    EXPECT_EQ(own.kind, 1) << "a private copy";
    EXPECT_EQ(own.signature, 0x195FFAEEu);
    // The string table's CRC and deploy location (any package), the two
    // texts, the byte, the short (its default 100), the node's CRC, the hex word.
    ASSERT_EQ(own.fields.size(), 8u);
    EXPECT_EQ(uint32_t(own.fields[0].integer), bkStringLwrCRC("pit", 0));
    EXPECT_EQ(own.fields[1].integer, 4);
    EXPECT_EQ(own.fields[2].text, "s_Pit");
    // Only fSectorText1 was given and it fills the first of the two texts, so the second stays
    // empty.
    EXPECT_EQ(own.fields[3].text, "");
    EXPECT_EQ(own.fields[4].integer, 0);
    EXPECT_EQ(own.fields[5].integer, 100);
    EXPECT_EQ(uint32_t(own.fields[6].integer), bkStringLwrCRC("sun", 0));
    EXPECT_EQ(own.fields[7].integer, 0);
}

// A decal system's settings, each onto its field; the rest keep their defaults.
TEST(WorldScriptSource, ReadsADecalSystem)
{
    const char* text = R"(sector Meadow
  node decalsystem Marks
    position 0 1 2
    vertices 300
    limits 40 4 2
    texture Decals 2
    slot 7 9
    zbias 0.5
    facing 20 30 100
    keep
    opaque
    unlit
    zwrite
  end
end
)";
    WsWorldSource source;
    std::string error;
    ASSERT_TRUE(wsReadWorldSource(text, wsGameSchema, &source, &error)) << error;
    WsDecalSystem decals;
    decals.node.node.transform = WsPlacement{{0, 1, 2}, {1, 1, 1}, {0, 0, 0, 1}};
    decals.vertexCount = 300;
    decals.decalLimit = 40;
    decals.movingLimit = 4;
    decals.facingLimit = 2;
    // The source says "Decals"; the CRC is of the lower-case name, so the spelling of capitals
    // does not matter.
    decals.textureCrc = bkStringLwrCRC("decals", 0);
    decals.textureDeploy = 2;
    decals.slotSize = 7;
    decals.secondSize = 9;
    decals.zBias = 0.5f;
    decals.facingUpdatesPerSecond = 20;
    decals.facingAngle = 30.0f;
    decals.facingDistance = 100.0f;
    // These three are on unless the source turns them off: "keep" stops the oldest decals from
    // being replaced, "opaque" ends the blending and "unlit" the lighting. "zwrite" works the
    // other way and turns depth writing on.
    decals.replaceOldest = decals.blending = decals.lighting = false;
    decals.depthWrite = true;
    WsTokens expected;
    wsDecalSystem(&expected, decals);
    EXPECT_EQ(source.world.sectors[0].nodes[0].data, expected);
    // "slots" differs from the real setting "slot" by one letter and must be refused, not passed
    // over.
    EXPECT_FALSE(wsReadWorldSource("sector World\n  node decalsystem D\n    slots 5\n  end\nend\n", wsGameSchema,
                                   &source, &error));
    EXPECT_NE(error.find("line 3: no decalsystem setting \"slots\""), std::string::npos) << error;
}

}   // namespace

// "attach NAME X Y Z" and "follow NAME X Y Z" keep the offset in the
// followed node's space (the attachment's flags: position, and for "attach"
// orientation and scale, copied; an offset); without the three numbers there
// is no offset.
TEST(WorldScriptSource, AnAttachmentMayCarryAnOffset)
{
    // The two words and the presence of the numbers are independent, so the four cases cover each
    // combination.
    struct {
        const char* line;
        bool whole;   // orientation and scale copied as well as position
        bool offset;
    } cases[] = {{"attach Cage 120 -5 7", true, true},
                 {"attach Cage", true, false},
                 {"follow Cage 120 -5 7", false, true},
                 {"follow Cage", false, false}};
    for (const auto& c : cases) {
        WsWorldSource source;
        std::string error;
        ASSERT_TRUE(wsReadWorldSource(std::string("sector World\n  node prop Cage\n  end\n  node prop Ghost\n    ") +
                                          c.line + "\n  end\nend\n",
                                      wsGameSchema, &source, &error))
            << error;
        const WsTokens& ghost = source.world.sectors.at(0).nodes.at(1).data;
        // The followed node is written by name as a string, so it can be found in the record and
        // the attachment's tokens counted from there.
        const size_t at = IndexOf(ghost, "Cage");
        ASSERT_LT(at + 6, ghost.size()) << c.line;
        const int whole = c.whole ? 1 : 0;
        // The position is copied in each case, hence the fixed 1. The next two are orientation and
        // scale, which "attach" sets together, and the last tells the loader whether an offset
        // follows.
        WsTokens expected = {wsString("Cage"), wsString(""), wsInt(1), wsInt(whole), wsInt(whole), wsInt(c.offset ? 1 : 0)};
        if (c.offset)
            for (float v : {120.0f, -5.0f, 7.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f})
                expected.push_back(wsFloat(v));
        // The slice below would run past the end of the record if it were shorter than expected,
        // so the test stops here in that case.
        ASSERT_LE(at + expected.size(), ghost.size()) << c.line;
        EXPECT_EQ(WsTokens(ghost.begin() + long(at), ghost.begin() + long(at + expected.size())), expected) << c.line;
    }
}

// An offset short of its three numbers, or one too many, is refused, not
// dropped.
TEST(WorldScriptSource, AnOffsetOfOtherThanThreeNumbersIsRefused)
{
    for (const char* line : {"follow Cage 120 -5", "attach Cage 120", "follow Cage 1 2 3 4"}) {
        WsWorldSource source;
        std::string error;
        EXPECT_FALSE(wsReadWorldSource(std::string("sector World\n  node prop Cage\n  end\n  node prop Ghost\n    ") +
                                           line + "\n  end\nend\n",
                                       wsGameSchema, &source, &error))
            << line;
        // The attachment is on the fifth line of the source: the sector, the node Cage and its
        // "end", the node Ghost, and then the line under test.
        EXPECT_NE(error.find("line 5"), std::string::npos) << error;
        EXPECT_NE(error.find("three numbers"), std::string::npos) << error;
    }
}
