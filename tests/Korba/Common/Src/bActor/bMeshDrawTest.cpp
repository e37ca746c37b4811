// Drawing meshes, as the trace of every primitive draw with the states it
// met: the drawer for the textures and wraps, wraps per primitive and while
// locked, the passes and their blending and Z writes, hidden nodes and
// slots, display-list and type-4 meshes, and animated texture frames.
#include "bActorDrawTestEnv.h"

namespace {

using MeshDrawing = ActorDrawTest;

// Batch 0: a clamped strip then one repeating in S; batch 1: one clamped
// strip; all in the solid pass.
ActrMesh WrapMesh(const std::string& texture2 = "")
{
    // The second texture goes to both batches; an empty name leaves them with one texture.
    ActrMesh mesh;
    mesh.vertices = ActorDrawTest::Square(10);
    mesh.passes[0] = {ActorDrawTest::Batch({ActorDrawTest::Strip(0, 0), ActorDrawTest::Strip(0, 1)}, "red", texture2),
                      ActorDrawTest::Batch({ActorDrawTest::Strip(0, 0)}, "blue", texture2)};
    return mesh;
}

// Reduces a trace to its wrap values in drawing order, so a case can compare the whole sequence at
// once.
std::vector<uint32_t> Wraps(const std::vector<ActorDrawTest::Step>& steps)
{
    std::vector<uint32_t> wraps;
    for (const auto& s : steps)
        wraps.push_back(s.wrap);
    return wraps;
}

// Draws the same three strips under different textures, locks and stage settings, and tells the
// drawers apart by the wraps and textures each draw met.
TEST_F(MeshDrawing, TheDrawerFollowsTexturesAndWraps)
{
    struct Case {
        const char* what;
        std::string texture2;
        bool lockWrap;
        bool stage0Off;
        std::vector<uint32_t> wraps;
        // texture1 is whether stage 0 held a texture during the draws; stage1AtEnd is whether
        // stage 1 is still bound once drawing is over.
        bool texture1, stage1AtEnd;
    };
    // A wrap value joins an S part and a T part: 12 is 4 | 8, clamped both ways; 9 is 1 | 8,
    // repeating in S only; 3 is 1 | 2, repeating both ways.
    const Case cases[] = {
        // Per primitive (1 or 4) | (2 or 8) in the batch that repeats, 12 once in the other.
        {"one texture, repeating", "", false, false, {12, 9, 12}, true, false},
        // Locked, the not-complex drawer: the locked value stays.
        {"one texture, wrap locked", "", true, false, {3, 3, 3}, true, false},
        // Two textures: every primitive its own wrap; stage 1 stays bound.
        {"two textures, repeating", "green", false, false, {12, 9, 12}, true, true},
        {"two textures, wrap locked", "green", true, false, {3, 3, 3}, true, false},
        // Stage 0 refusing textures: the no-texture drawer.
        {"stage 0 off", "", false, true, {3, 3, 3}, false, false},
    };
    for (const Case& c : cases) {
        _TBActor* actor = LoadWith(MeshActor(WrapMesh(c.texture2)),
                                   {Solid("red", 0xFF0000FF), Solid("blue", 0x0000FFFF), Solid("green", 0x00FF00FF)});
        ASSERT_NE(actor, nullptr);
        _TBActorInstance* instance = Placed(actor);
        // No strip of this mesh asks for 3, so a 3 in the trace means the drawer left the wrap
        // alone. It has to be set before the lock, which then holds it.
        bdSetRenderState(BDRENDERSTATE_TEXTUREWRAP, 3, 0);
        if (c.lockWrap)
            bdLockRenderState(BDRENDERSTATE_TEXTUREWRAP);
        // Empties stage 0, so a texture seen in the trace was bound by this draw and not left by
        // an earlier case.
        bdSetTexture(0, nullptr);
        if (c.stage0Off)
            bdSetRenderState(BDRENDERSTATE_TEXTUREENABLE, 0, 0);
        const auto& steps = Traced(instance);
        ASSERT_EQ(steps.size(), 3u) << c.what;
        EXPECT_EQ(Wraps(steps), c.wraps) << c.what;
        EXPECT_EQ(steps[0].textures[0] != nullptr, c.texture1) << c.what;
        if (c.texture1) {
            EXPECT_EQ(steps[0].textures[0], FindTexture("red")) << c.what;
            EXPECT_EQ(steps[2].textures[0], FindTexture("blue")) << c.what;
        }
        // Stage 1 is looked at twice: here as the first draw met it, next as it stands after the
        // whole actor. With the wrap locked, the second texture is present for the draw but gone
        // at the end.
        EXPECT_EQ(steps[0].textures[1], c.texture2.empty() ? nullptr : FindTexture("green")) << c.what;
        EXPECT_EQ(bRenderState.textures[1] != nullptr, c.stage1AtEnd) << c.what;
        // Vertices follow one another through the batches.
        EXPECT_EQ(steps[2].first, 8) << c.what;
        // Checked on the step before: the two strips of batch 0 take four vertices each, which is
        // why batch 1 starts at vertex 8 and not at 0 again.
        EXPECT_EQ(steps[1].code, uint32_t(BDPRIMTYPE_TRIANGLESTRIP)) << c.what;
        if (c.lockWrap)
            bdUnlockRenderState(BDRENDERSTATE_TEXTUREWRAP);
        // Undoes the stage switch-off, as the unlock above undoes the lock, so the next case
        // starts from ordinary states.
        bdSetRenderState(BDRENDERSTATE_TEXTUREENABLE, 0, 1);
    }
}

// Draws one texture in both the solid and the alpha pass, so differences between the two steps
// come from the pass alone.
TEST_F(MeshDrawing, PassesBlendAndWriteDepthAsTheyShould)
{
    Texture glass = Solid("glass", 0x8080FF80);
    glass.source.blendMode = BDBLEND_ADDITIVE;
    ActrMesh mesh;
    mesh.vertices = Square(10);
    // Passes are chosen by a mask with one bit per index: 1 is the solid pass, 2 the colour-key
    // pass at index 1, left empty here, and 4 the alpha pass. 7 asks for all three.
    mesh.passes[0] = {Batch({Strip()}, "glass")};
    mesh.passes[2] = {Batch({Strip()}, "glass")};
    _TBActor* actor = LoadWith(MeshActor(mesh), {glass});
    _TBActorInstance* instance = Placed(actor);
    // Differs from the texture's additive mode on purpose: the solid step must still show this
    // value, the alpha step the texture's.
    bdSetRenderState(BDRENDERSTATE_BLENDMODE, BDBLEND_NORMAL, 0);
    const auto& steps = Traced(instance);
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[0].blending, 0u);    // solid, global alpha 127
    EXPECT_EQ(steps[0].zWrite, 1u);
    EXPECT_EQ(steps[0].blendMode, uint32_t(BDBLEND_NORMAL));
    EXPECT_EQ(steps[1].blending, 1u);    // alpha
    EXPECT_EQ(steps[1].zWrite, 0u);
    EXPECT_EQ(steps[1].blendMode, uint32_t(BDBLEND_ADDITIVE));   // the texture's
    // The alpha pass turned Z writes off for its own draw; they must be on again afterwards for
    // whatever is drawn next.
    EXPECT_EQ(bRenderState.current[BDRENDERSTATE_ZWRITE].value, 1u);
    // A global alpha blends the solid pass too.
    baSetGlobalAlpha(64);
    EXPECT_EQ(Traced(instance, 1).at(0).blending, 1u);
    // 127 is the full value, at which the solid pass goes back to drawing unblended.
    baSetGlobalAlpha(127);
    EXPECT_EQ(Traced(instance, 1).at(0).blending, 0u);
    // Only the passes asked for, and empty ones leave the states alone.
    bdSetRenderState(BDRENDERSTATE_ZWRITE, 0, 0);
    EXPECT_EQ(Traced(instance, 2).size(), 0u);   // no colour-key batches
    EXPECT_EQ(Traced(instance, 1).size(), 1u);
    // Read after both draws, so the solid pass too must leave a caller's Z write setting of 0 as
    // it found it.
    EXPECT_EQ(bRenderState.current[BDRENDERSTATE_ZWRITE].value, 0u);
}

// Uses one instance for all cases, changing only the node's hide bits and the render mode of slot
// 1, and compares primitives traced, slots counted and nodes drawn.
TEST_F(MeshDrawing, HiddenNodesAndSlots)
{
    ActrMesh mesh;
    mesh.vertices = Square(10);
    mesh.passes[0] = {Batch({Strip()})};
    _TBActor* actor = LoadWith(MeshActor(mesh), {});
    _TBActorInstance* instance = Placed(actor);
    _TBActorNodeInstance* node = &instance->nodes[1];
    static _TBActRenderMode_Colour lines = {255, 255, 255, 255};
    struct Case {
        const char* what;
        uint32_t hide;
        int mode1;
        void* params1;
        size_t steps;      // slot 0's, normal drawing
        uint64_t counted;  // slots drawn
        int nodes;
    };
    // Slot 1 adds a draw only when its mode is non-zero, within the table and has a parameter
    // block; with one of these missing, slot 0 draws alone. Hiding just slot 0 still counts the
    // node, while all the hide bits together drop it.
    const Case cases[] = {
        {"all three hide bits", BNODEINST_HIDE, 0, nullptr, 0, 0, 0},
        {"slot 0's bit", 0x1000, 0, nullptr, 0, 0, 1},
        {"a second slot", 0, BACTRENDERMODE_SHADOW, &lines, 2, 2, 1},
        {"a mode without its block", 0, BACTRENDERMODE_SHADOW, nullptr, 1, 1, 1},
        {"a mode beyond the table", 0, 99, &lines, 1, 1, 1},
        {"mode 0 with a block", 0, BACTRENDERMODE_NONE, &lines, 1, 1, 1},
    };
    for (const Case& c : cases) {
        // Clears the hide bits first, as the node still carries those of the previous case.
        node->flags = (node->flags & ~BNODEINST_HIDE) | c.hide;
        // The setter accepts even mode 99 or a missing block for a valid slot. Such modes are
        // passed over at drawing time, which the counts below show.
        ASSERT_NE(baSetActorRenderMode(instance, 1, EBActRenderMode(c.mode1), c.params1), nullptr);
        // The counter is a running total, so each case measures its own difference.
        const uint64_t counted = bNoofMeshActorsDrawn;
        Trace().clear();
        // The node list is drawn directly here, so the recording drawer is put in by hand and the
        // normal one restored straight after; otherwise later draws would still be recorded.
        bDrawPrimitiveActorIndexed = Record;
        EXPECT_EQ(bSetupActorNodeList(instance->nodes, instance, 7), c.nodes) << c.what;
        bDrawPrimitiveActorIndexed = bDrawPrimitiveVBIndexed;
        EXPECT_EQ(Trace().size(), c.steps) << c.what;
        EXPECT_EQ(bNoofMeshActorsDrawn - counted, c.counted) << c.what;
    }
    // An index outside the slots is refused with null, on either side of the range.
    EXPECT_EQ(baSetActorRenderMode(instance, 3, BACTRENDERMODE_NORMAL, nullptr), nullptr);
    EXPECT_EQ(baSetActorRenderMode(instance, -1, BACTRENDERMODE_NORMAL, nullptr), nullptr);
}

// Recognises the drawn segments by the triangle counter and the segment index, drawing the solid
// pass and then the alpha pass.
TEST_F(MeshDrawing, DisplayListMeshesCallASegmentPerPrimitive)
{
    ActrMesh mesh;
    mesh.kind = ACTR_MESH_DISPLAYLIST;
    mesh.vertices = Square(10);
    mesh.passes[0] = {Batch({Strip(), Strip()}, "red")};
    mesh.passes[2] = {Batch({Strip()}, "red")};
    _TBActor* actor = LoadWith(MeshActor(mesh), {Solid("red", 0xFF0000FF)});
    ASSERT_NE(actor, nullptr);
    _TBActorInstance* instance = Placed(actor);
    const uint64_t triangles = plGXGetCounters().triangles;
    baDrawActorInstance(instance, 1);
    EXPECT_EQ(plGXGetCounters().triangles - triangles, 4u);   // two strips of two
    // One segment was called for each of the two strips in the solid pass, so the index has moved
    // from 0 to 2.
    EXPECT_EQ(bDLSegmentAt, 2);
    baDrawActorInstance(instance, 4);
    EXPECT_EQ(plGXGetCounters().triangles - triangles, 6u);
    // The alpha pass begins after the solid pass's two segments, so its single strip takes the
    // index from 2 to 3.
    EXPECT_EQ(bDLSegmentAt, 3);   // from the alpha pass's start
    // The display-list drawer must not stay installed, or a vertex-buffer mesh drawn next would go
    // through it.
    EXPECT_EQ(bDrawPrimitiveActorIndexed, bDrawPrimitiveVBIndexed);
}

// The list covers the whole mesh, so a pass decides only whether the list is called, not which
// part of it is drawn.
TEST_F(MeshDrawing, ATypeFourMeshCallsItsWholeListOncePerPass)
{
    ActrMesh mesh;
    mesh.kind = ACTR_MESH_ASYNC;
    mesh.vertices = Square(10);
    mesh.passes[0] = {Batch({Strip()}, "red"), Batch({Strip()}, "blue")};
    mesh.passes[2] = {Batch({Strip()}, "green")};
    _TBActor* actor = LoadWith(MeshActor(mesh, BACTORNODE_ASYNCMESH),
                               {Solid("red", 0xFF0000FF), Solid("blue", 0x0000FFFF), Solid("green", 0x00FF00FF)});
    ASSERT_NE(actor, nullptr);
    EXPECT_TRUE(Logged("Fixup 3 textures")) << log;
    const _TBMesh* m = MeshOf(actor);
    // Three batches with two handles each, counted on through the passes: the first texture of
    // batch n is at 2n, so blue is at 2 and green, from the alpha pass, at 4.
    ASSERT_EQ(m->handleCount, 6u);
    EXPECT_EQ(m->handles[2], FindTexture("blue"));
    EXPECT_EQ(m->handles[4], FindTexture("green"));
    _TBActorInstance* instance = Placed(actor);
    const uint64_t triangles = plGXGetCounters().triangles;
    baDrawActorInstance(instance, 7);
    // Two of the three passes have batches, so the list runs twice: 3 strips of 2 triangles, times
    // 2, is 12.
    EXPECT_EQ(plGXGetCounters().triangles - triangles, 12u);   // three strips, twice
    EXPECT_EQ(bRenderState.textures[0], FindTexture("green"));   // the list's last texture command
    baDrawActorInstance(instance, 2);                            // no colour-key batches: nothing
    EXPECT_EQ(plGXGetCounters().triangles - triangles, 12u);
}

// Covers choosing a frame by number and by time, and the result that tells whether the actor has
// an animated texture.
TEST_F(MeshDrawing, AnimatedTexturesFollowTheFrame)
{
    TexSource cycle = Solid("cycle", 0xFF0000FF, 8, 3).source;
    cycle.cycleLength = 300;
    cycle.durations = {100, 100, 100};
    ActrMesh mesh;
    mesh.vertices = Square(10);
    // The animated texture is the batch's second one, so the search has to look past the first.
    mesh.passes[0] = {Batch({Strip()}, "still", "cycle")};
    _TBActor* actor = LoadWith(MeshActor(mesh), {Solid("still", 0xFFFFFFFF), {"cycle", cycle}});
    _TBTexture* animated = FindTexture("cycle");
    // Frame numbers wrap round the three frames: 4 modulo 3 is 1.
    EXPECT_EQ(baSetActorTextureFrames(actor, 4), 1);
    EXPECT_EQ(animated->currentFrame, 1);
    // With 100 per frame, time 250 falls in the third frame, from 200 to 300, which is index 2.
    EXPECT_EQ(baSetActorTextureFramesByTime(actor, 250), 1);
    EXPECT_EQ(animated->currentFrame, 2);
    EXPECT_EQ(FindTexture("still")->currentFrame, 0);
    mesh.passes[0] = {Batch({Strip()}, "still")};
    // With the animated texture gone from the mesh, the same call has nothing to set and returns
    // 0.
    EXPECT_EQ(baSetActorTextureFrames(LoadWith(MeshActor(mesh), {Solid("still", 0xFFFFFFFF)}), 4), 0);
}

}   // namespace
