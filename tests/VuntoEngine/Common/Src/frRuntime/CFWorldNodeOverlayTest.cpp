// Overlay nodes and sets: colours and matrices along the parent chain, the
// timed changes, copies, the set's ring, sorting, adding and removing, its
// update, its bounds in 3D, and the records the world-script writer makes.
#include <cmath>

#include "bKernel/bString.h"
#include "feCore/CFTransform.h"
#include "frOverlayTestEnv.h"
#include "worldscript/worldscriptOverlays.h"
#include "frRuntime/CFWorldNodeMeshOverlay.h"
#include "frRuntime/CFWorldNodeTextureOverlay.h"

namespace {

using Overlays = OverlayTest;

// Each row sets the parent's red as its own value and the child's red to multiply the parent's. In
// the third row 0.5 becomes the byte 63, and the child's factor 3 gives 63 * 3 = 189. Working from
// the unrounded 1.5 would give 190, so the child composes with the parent's finished byte. Results
// outside 0 to 255 stop at the ends.
TEST_F(Overlays, ColourBytesComposeWithTheParentAndClamp)
{
    auto* parent = MakeOverlay("parent");
    auto* child = MakeOverlay("child", parent);
    // Being a child node is not enough here: no set has gathered these overlays, so the overlay
    // link is made by hand.
    child->fParentOverlay = parent;
    struct Case {
        float parentValue, childValue;
        uint8_t parentByte, childByte;
    };
    const Case cases[] = {
        {1.0f, 0.5f, 127, 63},     {1.0f, 1.0f, 127, 127}, {0.5f, 3.0f, 63, 189},
        {3.0f, 1.0f, 255, 255},    {-1.0f, 1.0f, 0, 0},    {1.0f, -0.5f, 127, 0},
    };
    for (const Case& c : cases) {
        fePropertyInit(&parent->fProperties[FOVERLAYPROP_RED], c.parentValue, 0);
        fePropertyInit(&child->fProperties[FOVERLAYPROP_RED], c.childValue, FPROPERTY_COMPOSE);
        // The child is not marked. From the second row on, its counter would drop to 0 if the
        // parent's, still 1 after its own recalculation, did not make it rebuild. The parent
        // therefore has to be recalculated first.
        parent->DirtyColour();
        parent->RecalculateColour();
        child->RecalculateColour();
        EXPECT_EQ(parent->fColour[0], c.parentByte) << c.parentValue;
        EXPECT_EQ(child->fColour[0], c.childByte) << c.childValue;
        EXPECT_EQ(parent->fColourCounter, 1);
        EXPECT_EQ(child->fColourCounter, 1);
    }
}

// The oriented and scaled flags stay clear while the rotation is 0 and the scale 1, and both are
// set once the rotation is 90 and the scale 2.
TEST_F(Overlays, ExactRotationsAndScalesLeaveTheTransformPlain)
{
    auto* o = MakeOverlay("o");
    fePropertyInit(&o->fProperties[FOVERLAYPROP_X], 10, 0);
    fePropertyInit(&o->fProperties[FOVERLAYPROP_Y], 20, 0);
    o->RecalculateObjectMatrix();
    EXPECT_EQ(o->fTransform->fFlags & (FTRANSFORM_ORIENTED | FTRANSFORM_SCALED), 0u);
    EXPECT_EQ(o->fMatrixCounter, 1);
    // The root carries the screen scale: 512 / 640 across, 448 / 480 up.
    EXPECT_FLOAT_EQ(o->fObjectMatrix[0][0], 0.8f);
    EXPECT_FLOAT_EQ(o->fObjectMatrix[1][1], 448.0f / 480.0f);
    // The position is scaled with the root as well: 10 * 0.8 = 8 across, and 20 * 448 / 480, about
    // 18.67, up.
    EXPECT_FLOAT_EQ(o->fObjectMatrix[3][0], 8.0f);
    EXPECT_FLOAT_EQ(o->fObjectMatrix[3][1], 20.0f * 448.0f / 480.0f);
    fePropertyInit(&o->fProperties[FOVERLAYPROP_ROTZ], 90, 1);
    fePropertyInit(&o->fProperties[FOVERLAYPROP_SCALEX], 2, 0);
    o->DirtyMatrix();
    o->RecalculateObjectMatrix();
    EXPECT_EQ(o->fTransform->fFlags & (FTRANSFORM_ORIENTED | FTRANSFORM_SCALED),
              FTRANSFORM_ORIENTED | FTRANSFORM_SCALED);
    EXPECT_EQ(o->fMatrixCounter, 1);
    // A marked matrix lasts for two recalculations: the first leaves the counter at 1, this one
    // brings it to 0.
    o->RecalculateObjectMatrix();
    EXPECT_EQ(o->fMatrixCounter, 0);
}

TEST_F(Overlays, AStaleParentIsRebuiltForEveryChildOfTheFrame)
{
    auto* parent = MakeOverlay("parent");
    auto* first = MakeOverlay("first", parent);
    auto* second = MakeOverlay("second", parent);
    first->fParentOverlay = second->fParentOverlay = parent;
    // The counters are cleared so that nothing left over from construction can cause the rebuild;
    // after this only the parent is marked.
    parent->fMatrixCounter = 0;
    first->fMatrixCounter = second->fMatrixCounter = 0;
    fePropertyInit(&parent->fProperties[FOVERLAYPROP_X], 100, 0);
    parent->DirtyMatrix();
    // The child's call brings the parent up to date before using its matrix: 100 units across
    // times the root's 0.8 gives 80.
    first->RecalculateObjectMatrix();
    EXPECT_EQ(parent->fMatrixCounter, 1);   // left at 1 so later children rebuild
    EXPECT_FLOAT_EQ(first->fObjectMatrix[3][0], 80.0f);
    // By now the parent is already rebuilt. The second child still has to notice the change, and
    // it does so through the parent's counter of 1; at 0 it would keep its old matrix.
    second->RecalculateObjectMatrix();
    EXPECT_FLOAT_EQ(second->fObjectMatrix[3][0], 80.0f);
    EXPECT_EQ(second->fMatrixCounter, 1);
}

TEST_F(Overlays, ShowingMarksTheMatrixOnlyOfAHiddenOverlay)
{
    auto* o = MakeOverlay("o");
    // The flag is set directly rather than through ShowNode, so the overlay starts out shown with
    // a counter of 0 and the next call has nothing to change.
    o->fFlags |= FWORLDNODE_SHOWN;
    o->fMatrixCounter = 0;
    o->ShowNode(1);
    EXPECT_EQ(o->fMatrixCounter, 0);
    o->ShowNode(0);
    o->ShowNode(1);
    EXPECT_EQ(o->fMatrixCounter, 2);
    EXPECT_TRUE(o->fFlags & FWORLDNODE_SHOWN);
}

// The overlay is 100 units square about its centre, so it reaches 50 units each way. At x = 360
// its left edge is at 310, inside the 320 limit; at 380 it is at 330 and outside. At y = -300 the
// top edge is at -250, beyond -240. At (-360, 280) the corner at (-310, 230) is still on the
// screen.
TEST_F(Overlays, TheScreenTestUsesTheCornersOutcodes)
{
    auto* o = MakeOverlay("o");
    o->fWidth = o->fHeight = 100;
    o->fPivotX = o->fPivotY = 0.5f;
    struct Case {
        float x, y;
        int visible;
    };
    // Half the screen is 320 by 240 overlay units.
    for (const Case& c : {Case{0, 0, 1}, Case{360, 0, 1}, Case{380, 0, 0}, Case{0, -300, 0}, Case{-360, 280, 1}}) {
        fePropertyInit(&o->fProperties[FOVERLAYPROP_X], c.x, 0);
        fePropertyInit(&o->fProperties[FOVERLAYPROP_Y], c.y, 0);
        o->DirtyMatrix();
        o->RecalculateObjectMatrix();
        EXPECT_EQ(o->TestVisibility(), c.visible) << c.x << ", " << c.y;
    }
}

TEST_F(Overlays, ChangesRunWithTheSetsUpdate)
{
    CFWorldNodeOverlaySet* set = MakeSet("set");
    auto* o = MakeOverlay("o", set);
    // The set's update reaches the overlays in its ring, and this call puts them there.
    set->fAddChildNodes(set->fFirstChild);
    // A duration of 0 moves at once.
    o->fMatrixCounter = 0;
    o->AlterToPosition(30, 40, 0, 0, 0);
    EXPECT_EQ(o->fProperties[FOVERLAYPROP_X].value, 30);
    EXPECT_EQ(o->fMatrixCounter, 2);
    // Back and forth along the linear curve: each way half the duration.
    CFSystem::deltaTSeconds = 0.25f;
    // The whole change takes 1 second, so the way out takes 0.5. One update of 0.25 seconds is
    // halfway: 50 of 100 in x and 25 of 50 in y.
    o->AlterPosition(0, 0, 100, 50, 1.0f, 0.0f, 0, 2, 0);
    o->fMatrixCounter = 0;
    set->Update();
    EXPECT_FLOAT_EQ(o->fProperties[FOVERLAYPROP_X].value, 50);
    EXPECT_FLOAT_EQ(o->fProperties[FOVERLAYPROP_Y].value, 25);
    EXPECT_EQ(o->fMatrixCounter, 2);
    EXPECT_EQ(o->fChangedProperties & 3u, 3u);
    // Two more updates make 0.75 seconds, halfway through the return, so x is 50 again, this time
    // on its way down.
    set->Update();
    set->Update();
    EXPECT_FLOAT_EQ(o->fProperties[FOVERLAYPROP_X].value, 50);
    // Colours on the 0 to 128 scale; only the colour is marked.
    o->fMatrixCounter = o->fColourCounter = 0;
    // 64 / 128 gives red 0.5 and 32 / 128 gives alpha 0.25. Two updates of 0.25 seconds complete
    // the duration of 0.5.
    o->AlterToColour(64, 128, 0, 32, 0.5f, 0);
    set->Update();
    set->Update();
    EXPECT_FLOAT_EQ(o->fProperties[FOVERLAYPROP_RED].value, 0.5f);
    EXPECT_FLOAT_EQ(o->fProperties[FOVERLAYPROP_ALPHA].value, 0.25f);
    EXPECT_EQ(o->fColourCounter, 2);
    o->AlterToOrientation(45, 0, 0, 1);
    // The repeated call adds to the present angle instead of setting it, so 45 and 45 make 90.
    o->AlterToOrientation(45, 0, 0, 1);
    EXPECT_FLOAT_EQ(o->fProperties[FOVERLAYPROP_ROTZ].value, 90);
    // The time step is static and outlives this test, so it is put back to 0 for the tests that
    // follow.
    CFSystem::deltaTSeconds = 0;
}

// The ring follows the node tree depth first: an overlay comes before its own children, a plain
// group is passed through without an entry, and a nested set is not entered.
TEST_F(Overlays, ASetGathersItsOverlaysThroughPlainNodes)
{
    CFWorldNodeOverlaySet* set = MakeSet("set");
    set->fTransform->SetPosition(100, 50, 0);
    auto* direct = MakeOverlay("direct", set);
    direct->fTransform->SetPosition(5, 6, 0);
    CFWorldNode* group = Make(FWORLDNODETYPE_GROUP, "group", set);
    auto* a = MakeOverlay("a", group);
    auto* b = MakeOverlay("b", group);
    a->fTransform->SetPosition(110, 70, 0);
    auto* inner = MakeOverlay("inner", a);
    CFWorldNodeOverlaySet* nested = MakeSet("nested", group);
    auto* own = MakeOverlay("own", nested);
    set->fAddChildNodes(set->fFirstChild);
    std::vector<std::string> ring;
    CFWorldNodeOverlay* o = set->fHead;
    // The ring has no null end. The loop takes the head first and stops on coming back to it.
    do {
        // The root is a member of the set rather than a node made by the test, so it is recognised
        // by its address.
        ring.push_back(o == &set->fRoot ? "root" : o->fName);
        o = o->fNextOverlay;
    } while (o != set->fHead);
    EXPECT_EQ(ring, (std::vector<std::string>{"root", "direct", "a", "inner", "b"}));
    // The group between them is no overlay, so the parent link skips it and goes to the set's
    // root.
    EXPECT_EQ(a->fParentOverlay, &set->fRoot);
    EXPECT_EQ(b->fParentOverlay, &set->fRoot);
    EXPECT_EQ(inner->fParentOverlay, a);
    EXPECT_EQ(own->fOwningSet, nullptr);   // a nested set keeps its own
    // Below a plain node the set's position is taken off; directly below it, not.
    EXPECT_FLOAT_EQ(a->fProperties[FOVERLAYPROP_X].value, 10);
    EXPECT_FLOAT_EQ(a->fProperties[FOVERLAYPROP_Y].value, 20);
    EXPECT_FLOAT_EQ(direct->fTransform->fPosition[0], 5);
}

TEST_F(Overlays, PrioritiesSortStablyAndAddedOverlaysGoAfterTheirEquals)
{
    CFWorldNodeOverlaySet* set = MakeSet("set");
    // Sorting is ascending: -5, 10, 80, 80. The two equal overlays o0 and o2 keep the order in
    // which they were gathered.
    const int8_t priorities[] = {80, 10, 80, -5};
    std::vector<CFWorldNodeOverlay*> made;
    for (int i = 0; i < 4; ++i) {
        made.push_back(MakeOverlay("o" + std::to_string(i), set));
        made.back()->fPriority = priorities[i];
    }
    // The lowest value of the signed byte keeps the root at the head after sorting. The order
    // helper below starts behind the head, so it would otherwise leave out an overlay and list the
    // root.
    set->fRoot.fPriority = -128;
    set->fAddChildNodes(set->fFirstChild);
    set->fSortOverlays();
    auto order = [&] {
        std::vector<std::string> names;
        for (CFWorldNodeOverlay* o = set->fHead->fNextOverlay; o != set->fHead; o = o->fNextOverlay)
            names.push_back(o->fName);
        return names;
    };
    EXPECT_EQ(order(), (std::vector<std::string>{"o3", "o1", "o0", "o2"}));
    auto* late = MakeOverlay("late", set);
    late->fPriority = 10;
    // Making the node under the set does not put it in the ring; this call does. With priority 10
    // it goes behind o1, its equal, and before the first 80.
    set->AddOverlay(late);
    EXPECT_EQ(order(), (std::vector<std::string>{"o3", "o1", "late", "o0", "o2"}));
    EXPECT_EQ(late->fParentOverlay, &set->fRoot);
    set->RemoveOverlay(made[1]);
    EXPECT_EQ(order(), (std::vector<std::string>{"o3", "late", "o0", "o2"}));
    // A removed overlay is linked to itself, a ring of one, so it holds no pointer into the set's
    // ring.
    EXPECT_EQ(made[1]->fNextOverlay, made[1]);
    EXPECT_EQ(made[1]->fOwningSet, nullptr);
    // Deleting an overlay takes it out of its set.
    late->Delete();
    EXPECT_EQ(order(), (std::vector<std::string>{"o3", "o0", "o2"}));
}

// Before any gathering the ring is empty and does not even hold the set's root. The first overlay
// added is then both the head and its own successor, and removing it must set the head back to
// null.
TEST_F(Overlays, AnOverlayAddedToAnEmptyRingBecomesItsHead)
{
    CFWorldNodeOverlaySet* set = MakeSet("set");
    auto* o = MakeOverlay("o", set);
    ASSERT_EQ(set->fHead, nullptr);
    set->AddOverlay(o);
    EXPECT_EQ(set->fHead, o);
    EXPECT_EQ(o->fNextOverlay, o);
    set->RemoveOverlay(o);
    EXPECT_EQ(set->fHead, nullptr);
}

TEST_F(Overlays, ACopyJoinsTheSetWithoutTheSourcesRunningChanges)
{
    CFWorldNodeOverlaySet* set = MakeSet("set");
    auto* o = MakeOverlay("o", set);
    set->fAddChildNodes(set->fFirstChild);
    o->fWidth = 40;
    o->fPriority = 20;
    // The change runs from 0 to 100 over 10 seconds, so it is still under way when the copy is
    // made.
    o->AlterPosition(0, 0, 100, 100, 10, 0, 0, 1, 0);
    ASSERT_NE(o->fProperties[FOVERLAYPROP_X].task, FPROPERTY_NOTASK);
    auto* copy = static_cast<CFWorldNodeOverlay*>(o->ReplicateNode(o, sector, FATTACH_SIBLING, "copy%s", 0));
    ASSERT_NE(copy, nullptr);
    // The copy must not take over the task. Two overlays holding one task would mean that deleting
    // the copy ends the source's change.
    EXPECT_EQ(copy->fProperties[FOVERLAYPROP_X].task, FPROPERTY_NOTASK);
    EXPECT_EQ(copy->fOwningSet, set);
    EXPECT_EQ(copy->fWidth, 40);
    EXPECT_EQ(copy->fPriority, 20);
    // The copy starts with its matrix marked, as it needs to build its own.
    EXPECT_EQ(copy->fMatrixCounter, 2);
    // Both advance independently; freeing one leaves the other's task alone.
    copy->Delete();
    CFSystem::deltaTSeconds = 1.0f;
    set->Update();
    // One second of the ten moves x by 100 / 10 = 10, which shows that the source's task survived
    // the copy's deletion.
    EXPECT_FLOAT_EQ(o->fProperties[FOVERLAYPROP_X].value, 10);
    CFSystem::deltaTSeconds = 0;
}

TEST_F(Overlays, PanelsInTheWorldHaveBoundsForTheView)
{
    CFWorldNodeOverlaySet* set = MakeSet("set");
    set->fRoot.fWidth = set->fRoot.fHeight = 200;
    set->fRoot.fPivotX = set->fRoot.fPivotY = 0.5f;
    set->fMode = FOVERLAYSET_FACING;
    // A facing panel can turn, so its reach of 100 from the centred pivot counts along x, y and z
    // alike. The radius is 100 * sqrt(3), about 173.2.
    set->fSetPanelBounds();
    for (int k = 0; k < 3; ++k) {
        EXPECT_FLOAT_EQ(set->fBounds.min[k], -100);
        EXPECT_FLOAT_EQ(set->fBounds.max[k], 100);
    }
    EXPECT_NEAR(set->fBoundingRadius, 173.2f, 0.01f);
    set->fMode = FOVERLAYSET_PANEL;
    // With the pivot at the left edge the panel spans 0 to 200 in x. In this mode it stays flat,
    // with a depth of 0.001, and the expected radius is 200 * sqrt(2), about 282.8.
    set->fRoot.fPivotX = 0;
    set->fSetPanelBounds();
    EXPECT_FLOAT_EQ(set->fBounds.min[0], 0);
    EXPECT_FLOAT_EQ(set->fBounds.max[0], 200);
    EXPECT_FLOAT_EQ(set->fBounds.max[2], 0.001f);
    EXPECT_NEAR(set->fBoundingRadius, std::sqrt(2.0f) * 200, 0.01f);
}

TEST_F(Overlays, AMeshOverlaysViewportIsItsRectangleInPixels)
{
    auto* mesh = MakeOverlay<CFWorldNodeMeshOverlay>("mesh", nullptr, FWORLDNODESUBTYPE_MESHOVERLAY);
    mesh->fWidth = mesh->fHeight = 64;
    mesh->fPivotX = mesh->fPivotY = 0.5f;
    mesh->RecalculateObjectMatrix();
    int viewport[4];
    float exact[4];
    mesh->fViewport(viewport, exact);
    // The screen is 512 by 448 pixels with its centre at (256, 224). The width is 64 * 0.8 = 51.2
    // and the height 64 * 448 / 480, about 59.7. The corner lies half of that from the centre, at
    // about (230.4, 194.1), and the fractions are cut off.
    EXPECT_EQ(std::vector<int>(viewport, viewport + 4), (std::vector<int>{230, 194, 51, 59}));
    mesh->fWidth = 0.5f;
    mesh->fViewport(viewport, exact);
    // A width of 0.5 units is 0.4 pixels and would be cut to 0; the viewport keeps at least one
    // pixel.
    EXPECT_EQ(viewport[2], 1);
    // Without an actor nothing registers and nothing draws.
    mesh->RegisterResourceClients(world, 0, 0);
    EXPECT_EQ(mesh->fActor, nullptr);
    mesh->Render();
    mesh->UnregisterResourceClients();
}

TEST_F(Overlays, PieChartWedgesAndBoxCells)
{
    auto* pie = MakeVariant<CFWorldNodePieChartOverlay>("pie");
    pie->fWidth = pie->fHeight = 100;
    pie->fPivotX = pie->fPivotY = 0.5f;
    // Twelve vertices are the full circle: one triangle of three vertices for each of the four
    // quarters.
    _TBPrimVertex v[12];
    EXPECT_EQ(pie->fWedgeVertices(v, 0, 360), 12);
    // 45 lies in the first quarter and 100 in the second, so two triangles result. An end before
    // the start, as in the next call, gives none.
    EXPECT_EQ(pie->fWedgeVertices(v, 45, 100), 6);
    EXPECT_EQ(pie->fWedgeVertices(v, 200, 100), 0);
    // From 90 to 180 the second quarter, right then down, between the
    // first's and the third's triangles of no area at 90 and at 180.
    ASSERT_EQ(pie->fWedgeVertices(v, 90, 180), 9);
    EXPECT_EQ(v[1].position[0], v[2].position[0]);
    // The wedge reaches 100 * sqrt(2) / 2, about 70.7, from the centre. That is the distance to a
    // corner of the 100 by 100 rectangle, so the circle goes around the rectangle, not inside it.
    EXPECT_NEAR(v[4].position[0], 100 * std::sqrt(2.0f) / 2, 1e-4);
    EXPECT_NEAR(v[4].position[1], 0, 1e-4);
    EXPECT_NEAR(v[5].position[1], -100 * std::sqrt(2.0f) / 2, 1e-4);
    EXPECT_EQ(v[7].position[1], v[8].position[1]);
    EXPECT_FLOAT_EQ(v[3].u, 0.5f);
    // Without a texture client neither draws.
    pie->Render();
    auto* box = MakeOverlay<CFWorldNodeTextureBoxOverlay>("box", nullptr, FWORLDNODESUBTYPE_TEXTUREBOXOVERLAY);
    box->fWidth = 100;
    box->fHeight = 40;
    box->Render();
    box->fBuildVertices();
    // Column 1, row 1: the centre cell, 90 by 30 between the 5-unit borders.
    const _TBPrimVertex* centre = &box->fVertices[(1 * 3 + 1) * 4];
    EXPECT_FLOAT_EQ(centre[2].position[0] - centre[0].position[0], 90);
    EXPECT_FLOAT_EQ(centre[0].position[1] - centre[1].position[1], 30);
    EXPECT_FLOAT_EQ(centre[0].u, 0.5f);
    EXPECT_FLOAT_EQ(box->fVertices[0].position[0], 0);
    EXPECT_FLOAT_EQ(box->fVertices[0].position[1], 0);
}

}   // namespace

// ------------------------------------------------------------ records

namespace {

// The parameter is the form in which the records are written and read, so the same expectations
// hold for text and binary.
class OverlayRecords : public OverlayTest, public testing::WithParamInterface<WsForm> {};

// A record goes from its description through the writer into tokens, and Read then fills a node
// from them in the form under test. Fields left alone in the description check the defaults.
TEST_P(OverlayRecords, WrittenRecordsAreReadBack)
{
    WsTokens tokens;
    WsTextOverlay text;
    text.overlay.node.transform = WsPlacement{{12, -34, 0}, {2, 3, 1}, {0, 0, 0, 1}};
    text.overlay.priority = 7;
    text.overlay.width = 200;
    text.overlay.height = 50;
    text.overlay.pivotX = 0.5f;
    text.overlay.clip = true;
    text.colour = {128, 64, 0, 96};
    text.horzAlign = FSTRINGALIGN_CENTRE;
    text.wrap = true;
    text.capacity = 40;
    text.glyphScale = 1.5f;
    text.font = "Sans.fnt";
    text.stringTable = "strings";
    text.key = "DEMO_TITLE";
    wsTextOverlay(&tokens, text);
    auto* o = MakeOverlay<CFWorldNodeStringOverlay>("text", nullptr, FWORLDNODESUBTYPE_STRINGOVERLAY);
    Read(o, tokens, GetParam());
    EXPECT_EQ(o->fPriority, 7);
    EXPECT_EQ(o->fWidth, 200);
    EXPECT_EQ(o->fPivotX, 0.5f);
    EXPECT_EQ(o->fClip, 1);
    EXPECT_FLOAT_EQ(o->fProperties[FOVERLAYPROP_X].value, 12);
    EXPECT_FLOAT_EQ(o->fProperties[FOVERLAYPROP_SCALEY].value, 3);
    // Green was written as 64 and is read as 64 / 128 = 0.5.
    EXPECT_FLOAT_EQ(o->fProperties[FOVERLAYPROP_GREEN].value, 0.5f);
    // The byte is kept as written. Worked out again from 96 / 128 = 0.75 on the 127 scale of the
    // recalculation, it would be 95.
    EXPECT_EQ(o->fColour[3], 96);
    EXPECT_EQ(o->fHorzAlign, FSTRINGALIGN_CENTRE);
    EXPECT_EQ(o->fWrap, 1);
    EXPECT_EQ(o->fCapacity, 40);
    EXPECT_NE(o->fText, nullptr);   // a fixed capacity makes the block at once
    EXPECT_EQ(o->fGlyphScale, 1.5f);
    // Font and string table names are hashed in lower case, so "Sans.fnt" matches "sans.fnt". The
    // key below is hashed as it stands, so its case matters.
    EXPECT_EQ(o->fFontName, bkStringLwrCRC("sans.fnt", 0));
    EXPECT_EQ(o->fStringTableName, bkStringLwrCRC("strings", 0));
    EXPECT_EQ(o->fKey, bkStringCRC("DEMO_TITLE", 0));

    // The token list is reused for the next record, so the previous one has to be emptied out
    // first.
    tokens.clear();
    WsOverlaySet set;
    set.node.node.transform = WsPlacement{{0, 30, 5}, {1, 1, 1}, {0, 0, 0, 1}};
    set.mode = 2;
    set.width = set.height = 200;
    wsOverlaySet(&tokens, set);
    CFWorldNodeOverlaySet* s = MakeSet("set");
    Read(s, tokens, GetParam());
    EXPECT_EQ(s->fMode, 2);
    EXPECT_EQ(s->fRoot.fWidth, 200);
    // The test does not call fSetPanelBounds here, so the radius of 100 * sqrt(3) comes from
    // reading the record.
    EXPECT_NEAR(s->fBoundingRadius, 173.2f, 0.01f);
    EXPECT_TRUE(s->fPollingFlags & FNODEPOLL_TESTVISIBILITY);

    tokens.clear();
    WsMeshOverlay mesh;
    mesh.fov = 40;
    mesh.cameraDistance = 12;
    wsMeshOverlay(&tokens, mesh);
    auto* m = MakeOverlay<CFWorldNodeMeshOverlay>("mesh", nullptr, FWORLDNODESUBTYPE_MESHOVERLAY);
    Read(m, tokens, GetParam());
    EXPECT_EQ(m->fActor, nullptr);
    EXPECT_EQ(m->fFov, 40);
    EXPECT_EQ(m->fCameraDistance, 12);

    tokens.clear();
    WsTextureBoxOverlay box;
    box.texture = "panel.tex";
    box.border = 8;
    box.textureBorder = 0.25f;
    wsTextureBoxOverlay(&tokens, box);
    auto* b = MakeOverlay<CFWorldNodeTextureBoxOverlay>("box", nullptr, FWORLDNODESUBTYPE_TEXTUREBOXOVERLAY);
    Read(b, tokens, GetParam());
    EXPECT_EQ(b->fTextureName, bkStringLwrCRC("panel.tex", 0));
    EXPECT_EQ(b->fBorder, 8);
    EXPECT_EQ(b->fTextureBorder, 0.25f);
    // No colour was given, so this is the record's default of 128, again the written byte and not
    // the 127 that a recalculation makes of 1.0.
    EXPECT_EQ(b->fColour[0], 128);
}

INSTANTIATE_TEST_SUITE_P(BothForms, OverlayRecords, testing::Values(WsForm::Text, WsForm::Binary));

}   // namespace
