// Render modes: every set-up and shut-down leaves the render states as it
// found them with each push and lock matched, and sets the states its mode
// stands for meanwhile; the stage builder's extra stages; the environment
// texture matrix; the full clear whatever the write mask held.
#include <cmath>

#include "Platform/Src/graphics/gxState.h"
#include "bActorDrawTestEnv.h"
#include "bActor/bSoftSkin.h"
#include "bMaths/bMathsMatrix.h"

namespace {

// Checks the render modes by comparing shared state before and after them. The fixture loads one
// untextured square actor; a test gives its slot 0 a mode, calls baShaderSelect, looks at
// bRenderState and the drawing globals, then calls baShaderDeselect. Take and ExpectSame bracket
// that pair, so a set-up that leaks a push, a lock, a stage or a drawer shows up under the mode's
// name. Other tests drive the stage builder, the environment matrix and the clear directly, and
// since they work on the same globals they put back what they change where later checks rely on
// it.
struct RenderModes : ActorDrawTest {
    void SetUp() override
    {
        // The base set-up has to come first, since loading the actor builds on what it prepares.
        // The batch names no texture; "ramp" and "env" are loaded along with the actor only so
        // that FindTexture can hand them to the parameter blocks of the tests.
        ActorDrawTest::SetUp();
        ActrMesh mesh;
        mesh.vertices = Square(10);
        mesh.passes[0] = {Batch({Strip()})};
        actor = LoadWith(MeshActor(mesh), {Solid("ramp", 0xFFFFFFFF, 16), Solid("env", 0xFFFFFFFF)});
        // A fatal failure here leaves SetUp at once with instance still null, and GoogleTest then
        // does not run the test body, so the tests may use both pointers without checking them.
        ASSERT_NE(actor, nullptr);
        instance = Placed(actor);
    }

    // Push depths and lock counts are kept beside the values because a missed pop or unlock can
    // leave the value itself unchanged. The snapshot does not cover envMapStage, bForceCPUSkinning
    // or a light's flags; a test that cares about those has to check them itself.
    struct Snapshot {
        _TBRenderStatePair current[BDRENDERSTATE_KEYS];
        uint32_t depth[BDRENDERSTATE_KEYS];
        int32_t locks[BDRENDERSTATE_KEYS];
        int32_t enable[BDSTAGES], alphaModulate[BDSTAGES];
        int textureStages, channels;
        GXChannelID main;
        TBDrawPrimitiveVB drawers[2];
    };
    // The copies are sized by the snapshot's own arrays, so their element types and lengths must
    // stay equal to those of _TBRenderState. If a field there changes its type, memcpy would still
    // compile and copy the wrong bytes.
    static Snapshot Take()
    {
        const _TBRenderState& rs = bRenderState;
        Snapshot s{};
        std::memcpy(s.current, rs.current, sizeof s.current);
        std::memcpy(s.depth, rs.stackDepth, sizeof s.depth);
        std::memcpy(s.locks, rs.lockCount, sizeof s.locks);
        std::memcpy(s.enable, rs.stageEnable, sizeof s.enable);
        std::memcpy(s.alphaModulate, rs.stageAlphaModulate, sizeof s.alphaModulate);
        s.textureStages = rs.textureStages;
        s.channels = bColourChannels;
        s.main = bMainColourChannel;
        s.drawers[0] = bDrawPrimitiveActor;
        s.drawers[1] = bDrawPrimitiveActorIndexed;
        return s;
    }
    static void ExpectSame(const Snapshot& a, const Snapshot& b, const char* what)
    {
        for (int key = 0; key < BDRENDERSTATE_KEYS; key++) {
            // Keys 1 (filter) and 4 (cull) are set back to the modes' defaults,
            // not popped; key 13 holds the last stage set (compared below).
            if (key != BDRENDERSTATE_TEXTUREFILTER && key != BDRENDERSTATE_CULL &&
                key != BDRENDERSTATE_TEXTUREENABLE) {
                EXPECT_EQ(a.current[key].value, b.current[key].value) << what << " key " << key;
            }
            // Depths and locks are compared for all keys, including the three whose values are
            // skipped above: a mode may leave another filter or cull value behind, but not an
            // unmatched push.
            EXPECT_EQ(a.depth[key], b.depth[key]) << what << " pushes of key " << key;
            EXPECT_EQ(a.locks[key], b.locks[key]) << what << " locks of key " << key;
        }
        for (int s = 0; s < BDSTAGES; s++) {
            EXPECT_EQ(a.enable[s], b.enable[s]) << what << " stage " << s;
            EXPECT_EQ(a.alphaModulate[s], b.alphaModulate[s]) << what << " stage " << s;
        }
        EXPECT_EQ(a.textureStages, b.textureStages) << what;
        EXPECT_EQ(a.channels, b.channels) << what;
        EXPECT_EQ(a.main, b.main) << what;
        EXPECT_EQ(a.drawers[0], b.drawers[0]) << what;
        EXPECT_EQ(a.drawers[1], b.drawers[1]) << what;
    }

    _TBActor* actor = nullptr;
    _TBActorInstance* instance = nullptr;
};

// Runs a table of modes through one set-up and shut-down each. The during function of a case is
// called between the two and proves that the mode really did something; without it a mode that set
// nothing up would pass the before and after comparison.
TEST_F(RenderModes, EverySetUpIsUndoneByItsShutDown)
{
    _TBLightsource* light = Light();
    const float down[3] = {0, -1, 0};
    baSetDirectionalLight(light, const_cast<float*>(down));
    baEnableLight(light, 1);
    _TBActRenderMode_Cartoon cartoon = {FindTexture("ramp"), 3, light};
    _TBActRenderMode_Outline outline = {1.5f, 255, 0, 0, 255};
    _TBActRenderMode_OutlineVertexColour vertexOutline = {1.5f, 128};
    _TBActRenderMode_EnvironmentMap envBlend = {FindTexture("env"), BDBLEND_ADDITIVE, 64, 1, 0};
    _TBActRenderMode_EnvironmentMap envTev = {FindTexture("env"), 1, 64, 1, BENVMAP_TEV | BENVMAP_ALPHACOMPARE};
    _TBActRenderMode_Colour colour = {10, 20, 30, 40};
    _TBActRenderMode_OutlineTexture threshold = {100};
    _TBActRenderMode_NormalVector normals = {7.0f};
    _TBActRenderMode_AlphaEdge edge = {20, 120, 4, {0, 0, 1}};
    struct Case {
        const char* what;
        EBActRenderMode mode;
        void* params;
        std::function<void()> during;
    };
    const _TBRenderState& rs = bRenderState;
    const Case cases[] = {
        {"cartoon", BACTRENDERMODE_CARTOON, &cartoon,
         [&] {
             EXPECT_EQ(rs.current[BDRENDERSTATE_TEXTUREFILTER].value, 1u);
             EXPECT_EQ(bColourChannels, 2);
             EXPECT_EQ(bMainColourChannel, GX_COLOR1A1);
             // The mode takes its light out of the active ones while the slot is set up. The
             // snapshot does not see this, so the light's return is checked after the loop.
             EXPECT_FALSE(light->flags & BLIGHTFLAG_ACTIVE);
             EXPECT_EQ(light->slot, 0);
             EXPECT_EQ(rs.textures[1], cartoon.ramp);
             EXPECT_EQ(rs.stageEnable[1], 0);   // the drawers cannot unbind it
             EXPECT_EQ(rs.texGenType[1], int(BTEXTUREMATRIX_COLOUR));
             EXPECT_EQ(rs.textureStages, 2);
         }},
        {"Z only", BACTRENDERMODE_ZONLY, nullptr, [] {}},
        {"outline", BACTRENDERMODE_OUTLINE, &outline,
         [&] {
             EXPECT_EQ(rs.current[BDRENDERSTATE_CULL].value, 2u);
             // Both drawer pointers must be swapped, because a batch may be drawn through the
             // indexed or the plain one; with only one replaced, part of an actor could be drawn
             // at its normal size.
             EXPECT_EQ(bDrawPrimitiveActorIndexed, bDrawPrimitiveVBShaderScaled);
             EXPECT_EQ(bDrawPrimitiveActor, bDrawPrimitiveVBShaderScaled);
             EXPECT_EQ(bShaderScale[1], 1.5f);
             EXPECT_EQ(rs.stageEnable[0], 0);
         }},
        {"outline in vertex colours", BACTRENDERMODE_OUTLINEVERTEXCOLOUR, &vertexOutline,
         [&] { EXPECT_EQ(rs.current[BDRENDERSTATE_CULL].value, 2u); }},
        {"shell", BACTRENDERMODE_SHELL, &outline,
         [&] {
             EXPECT_EQ(rs.current[BDRENDERSTATE_ALPHABLEND].value, 1u);
             EXPECT_EQ(rs.lockCount[BDRENDERSTATE_ALPHABLEND], 1);
             EXPECT_EQ(bDrawPrimitiveActorIndexed, bDrawPrimitiveVBShaderScaled);
         }},
        {"environment, blended", BACTRENDERMODE_ENVIRONMENT, &envBlend,
         [&] {
             // envMapStage holds the stage number plus one, so that 0 can mean no environment map:
             // the block asks for stage 1 and the state reads 2.
             EXPECT_EQ(rs.envMapStage, 2);
             EXPECT_EQ(rs.textures[1], envBlend.texture);
             EXPECT_EQ(rs.stageEnable[1], 0);
             EXPECT_EQ(rs.texGenType[1], int(BTEXTUREMATRIX_NORMAL_POST));
             EXPECT_EQ(rs.current[BDRENDERSTATE_BLENDMODE].value, uint32_t(BDBLEND_ADDITIVE));
             EXPECT_EQ(rs.current[BDRENDERSTATE_ZCOMPARE].value, uint32_t(BDCMP_LEQUAL));
             EXPECT_EQ(rs.lockCount[BDRENDERSTATE_ALPHABLEND], 1);
             EXPECT_EQ(rs.stageWrap[1], 12u);
             // Set for the length of the slot only; the check for 0 after the loop catches a
             // shut-down that forgets it, which would leave later actors skinned on the CPU.
             EXPECT_EQ(bForceCPUSkinning, 1);
             EXPECT_EQ(rs.textureStages, 2);
         }},
        {"environment, combined", BACTRENDERMODE_ENVIRONMENT, &envTev,
         [&] {
             EXPECT_EQ(rs.current[BDRENDERSTATE_BLENDMODE].value, uint32_t(BDBLEND_OPAQUE));
             // The combined map pushes no depth compare of its own, unlike the blended one above,
             // which sets LEQUAL.
             EXPECT_EQ(rs.stackDepth[BDRENDERSTATE_ZCOMPARE], 0u);
         }},
        {"plain with normals", BACTRENDERMODE_NORMALWITHNORMALS, nullptr, [] {}},
        {"shadow", BACTRENDERMODE_SHADOW, &colour, [&] { EXPECT_EQ(rs.stageEnable[0], 0); }},
        {"outline texture", BACTRENDERMODE_OUTLINETEXTURE, &threshold,
         [&] {
             EXPECT_EQ(rs.current[BDRENDERSTATE_TEXTUREFILTER].value, 1u);
             EXPECT_EQ(rs.stageEnable[1], 0);
             EXPECT_EQ(bSpecularEnabled, 0);
             EXPECT_EQ(bMainColourChannel, GX_COLOR1A1);
             EXPECT_EQ(rs.textureStages, 2);
         }},
        {"line drawing", BACTRENDERMODE_LINEDRAW, &colour,
         [&] {
             EXPECT_EQ(bDrawPrimitiveActorIndexed, bDrawPrimitiveVBLineDraw);
             // Index 2 is the third value of the block (10, 20, 30, 40), so 30 shows that the
             // components arrive in order.
             EXPECT_EQ(bLineColour[2], 30);
         }},
        {"normal vectors", BACTRENDERMODE_NORMALVECTOR, &normals,
         [&] {
             EXPECT_EQ(bDrawPrimitiveActor, bDrawPrimitiveVBNormalVector);
             EXPECT_EQ(bNormalLength, 7.0f);
         }},
        {"solid texture", BACTRENDERMODE_SOLIDTEXTURE, nullptr, [&] { EXPECT_EQ(rs.stageAlphaModulate[0], 0); }},
        {"solid texture and vertex", BACTRENDERMODE_SOLIDTEXTUREANDVERTEX, nullptr,
         [&] { EXPECT_EQ(rs.stageAlphaModulate[0], 0); }},
        {"no vertex colour", BACTRENDERMODE_NOVERTEXCOLOUR, nullptr, [&] { EXPECT_EQ(rs.stageAlphaModulate[0], 0); }},
        {"alpha edge", BACTRENDERMODE_ALPHAEDGE, &edge,
         [&] {
             EXPECT_EQ(rs.lockCount[BDRENDERSTATE_BLENDMODE], 1);
             EXPECT_EQ(rs.lockCount[BDRENDERSTATE_ALPHABLEND], 1);
             EXPECT_EQ(rs.current[BDRENDERSTATE_BLENDMODE].value, uint32_t(BDBLEND_NORMAL));
         }},
    };
    for (const Case& c : cases) {
        // Starting each case from 2 makes the value of 1 expected by the cartoon and outline
        // texture cases a real change, not one left over from the case before.
        bdSetRenderState(BDRENDERSTATE_TEXTUREFILTER, 2, 0);
        baSetActorRenderMode(instance, 0, c.mode, c.params);
        // Taken after the mode is assigned, so the comparison covers just the select and deselect
        // pair and not what baSetActorRenderMode may touch.
        const Snapshot before = Take();
        baShaderSelect(instance, 0);
        c.during();
        baShaderDeselect(instance, 0);
        ExpectSame(before, Take(), c.what);
    }
    // These three checks cover what the snapshot leaves out. They run once after the loop, so a
    // failure in the last two does not tell which case caused it.
    EXPECT_TRUE(light->flags & BLIGHTFLAG_ACTIVE) << "the cartoon's light is on again";
    EXPECT_EQ(bForceCPUSkinning, 0);
    EXPECT_EQ(bRenderState.envMapStage, 0);
    // A cartoon slot whose light was off leaves it off.
    baEnableLight(light, 0);
    baSetActorRenderMode(instance, 0, BACTRENDERMODE_CARTOON, &cartoon);
    baShaderSelect(instance, 0);
    baShaderDeselect(instance, 0);
    EXPECT_FALSE(light->flags & BLIGHTFLAG_ACTIVE);
}

// A mode that recolours stage 0 gives it back as an unbinding leaves it,
// vertex alpha doubled: an untextured blended draw after the slot, white at
// alpha 64 of 128, covers the clear (32, 32, 40) by 128/255, 255 x 0.502 +
// 32 x 0.498 = 143.9 and 255 x 0.502 + 40 x 0.498 = 147.9, kept in six bits
// as 142 and 146; with the alpha undoubled it would cover a quarter (88, 94).
TEST_F(RenderModes, AnUntexturedBlendedDrawAfterTheSlotKeepsItsDoubledAlpha)
{
    _TBActRenderMode_Outline outline = {1.5f, 255, 0, 0, 255};
    _TBActRenderMode_OutlineVertexColour vertexOutline = {1.5f, 128};
    _TBActRenderMode_Colour colour = {10, 20, 30, 40};
    _TBActRenderMode_AlphaEdge edge = {20, 120, 4, {0, 0, 1}};
    const struct {
        const char* what;
        EBActRenderMode mode;
        void* params;
    } cases[] = {
        {"outline", BACTRENDERMODE_OUTLINE, &outline},
        {"outline in vertex colours", BACTRENDERMODE_OUTLINEVERTEXCOLOUR, &vertexOutline},
        {"shell", BACTRENDERMODE_SHELL, &outline},
        {"shadow", BACTRENDERMODE_SHADOW, &colour},
        {"alpha edge", BACTRENDERMODE_ALPHAEDGE, &edge},
    };
    for (const auto& c : cases) {
        Clear();
        baSetActorRenderMode(instance, 0, c.mode, c.params);
        baDrawActorInstance(instance, 7);
        bdSetTexture(0, nullptr);
        bdSetRenderState(BDRENDERSTATE_LIGHTING, 0, 0);
        // The quad must land whatever depth the actor or the clear has left, since only its
        // blending is under test.
        bdSetRenderState(BDRENDERSTATE_ZCOMPARE, BDCMP_ALWAYS, 0);
        bdSetRenderState(BDRENDERSTATE_ALPHABLEND, 1, 0);
        bdSetRenderState(BDRENDERSTATE_BLENDMODE, BDBLEND_NORMAL, 0);
        bdPushProjectionMode(BDPROJECTION_ORTHO);
        // Pixels 16 to 48 across and down from the top left, far from the actor.
        _TBPrimVertex quad[4] = {};
        for (int k = 0; k < 4; k++) {
            // k / 2 picks the column and k % 2 the row, which gives the zigzag order a strip
            // needs. With the origin in the middle of the screen, 256 - 240 = 16 and 256 - 208 =
            // 48 across, 224 - 208 = 16 and 224 - 176 = 48 down, so pixel (32, 32) is the quad's
            // centre.
            quad[k].position[0] = k / 2 ? -208.0f : -240.0f;
            quad[k].position[1] = k % 2 ? 208.0f : 176.0f;
            quad[k].position[2] = 0.5f;
            quad[k].colour[0] = quad[k].colour[1] = quad[k].colour[2] = 255;
            quad[k].colour[3] = 64;
        }
        bdDrawPrimitive(BDPRIMTYPE_TRIANGLESTRIP, quad, 4);
        bdPopProjectionMode();
        const uint32_t pixel = Pixel(32, 32);
        // The pixel is packed with red in the top byte and alpha in the lowest, so these shifts
        // read red and blue, the two worked out above. The tolerance of 4 absorbs the six-bit
        // rounding yet stays far from the undoubled 88 and 94.
        EXPECT_NEAR(int(pixel >> 24), 142, 4) << c.what;
        EXPECT_NEAR(int(pixel >> 8 & 0xFF), 146, 4) << c.what;
    }
}

// Bad parameter blocks: an environment map on a stage that does not exist
// sets nothing up; an alpha edge whose centre is below its edge lights with
// no alpha instead of wrapping round.
TEST_F(RenderModes, BadBlocksDoNoHarm)
{
    _TBActRenderMode_EnvironmentMap env = {FindTexture("env"), BDBLEND_ADDITIVE, 64, 9, 0};
    baSetActorRenderMode(instance, 0, BACTRENDERMODE_ENVIRONMENT, &env);
    const Snapshot before = Take();
    baShaderSelect(instance, 0);
    EXPECT_TRUE(Logged("Failed to set environment texture on stage 9")) << log;
    EXPECT_EQ(bRenderState.envMapStage, 0);
    // The shut-down is called even though the set-up gave up, so it must not pop or unlock
    // anything that was never pushed or locked.
    baShaderDeselect(instance, 0);
    ExpectSame(before, Take(), "a stage past the last");
    _TBActRenderMode_AlphaEdge edge = {100, 10, 0, {0, 0, 0}};
    baSetActorRenderMode(instance, 0, BACTRENDERMODE_ALPHAEDGE, &edge);
    baShaderSelect(instance, 0);
    // The centre 10 less the edge 100 is -90, which a byte would hold as 166, a bright light; it
    // has to stop at 0. The edge value itself still arrives as the ambient alpha, 100.
    EXPECT_EQ(gxGet().lights[7].colour.a, 0);
    EXPECT_EQ(gxGet().channels[GX_ALPHA0].ambient.a, 100);
    baShaderDeselect(instance, 0);
}

// Starting from one stage, a global alpha below 127 adds one, and so does a mask that holds some
// but not all of the colour bits 0xE. Mask 6 lacks one colour bit, giving 2; 0x12 has one colour
// bit plus alpha, and with alpha 64 gives 1 + 1 + 1 = 3. Masks 0, 0xE and 0x10 hold none or all of
// the colour bits and add nothing.
TEST_F(RenderModes, TheStageBuilderAppendsItsStages)
{
    struct Case {
        const char* what;
        int alpha;
        uint32_t mask;
        int stages;
    };
    const Case cases[] = {
        {"nothing to add", 127, 1, 1},  {"global alpha", 100, 1, 2},  {"mask 0", 127, 0, 1},
        {"colour only", 127, 0xE, 1},   {"alpha only", 127, 0x10, 1}, {"red and green", 127, 6, 2},
        {"alpha and a partial mask", 64, 0x12, 3},
    };
    for (const Case& c : cases) {
        baSetGlobalAlpha(c.alpha);
        bdSetRenderState(BDRENDERSTATE_WRITEMASK, c.mask, 0);
        bSetNumberOfActiveStages(1, 0);
        EXPECT_EQ(bRenderState.stagesInUse, c.stages) << c.what;
        EXPECT_EQ(bRenderState.tevDirty, 0) << c.what;
    }
    // Alpha and mask go back to the values that add no stage, so that the second stage counted
    // below can only come from the specular light.
    baSetGlobalAlpha(127);
    bdSetRenderState(BDRENDERSTATE_WRITEMASK, 1, 0);
    // A specular light's channel adds its stage while lighting is on.
    _TBLightsource* shine = baCreateLight(nullptr, BLIGHTFLAG_SPECULAR);
    lights.push_back(shine);
    const float down[3] = {0, -1, 0};
    baSetDirectionalLight(shine, const_cast<float*>(down));
    baEnableLight(shine, 1);
    bdSetRenderState(BDRENDERSTATE_LIGHTING, 1, 0);
    bSetNumberOfActiveStages(1, 0);
    EXPECT_EQ(bRenderState.stagesInUse, 2);
    EXPECT_EQ(bColourChannels, 2);
    // Set up in a slot, the extra stage refuses textures until the shut-down.
    baSetActorRenderMode(instance, 0, BACTRENDERMODE_NORMAL, nullptr);
    baShaderSelect(instance, 0);
    EXPECT_EQ(bRenderState.stageEnable[1], 0);
    baShaderDeselect(instance, 0);
    EXPECT_EQ(bRenderState.stageEnable[1], 1);
    bdSetRenderState(BDRENDERSTATE_LIGHTING, 0, 0);
}

// Where a view-space normal lands in the environment texture.
void EnvCoords(const float normal[3], float st[2])
{
    // The fourth component is 1 so that the matrix's translation counts. The product replaces v,
    // and its third component is the divisor for the other two, as in projected texture
    // coordinates; it must not be 0.
    TBVector v = {normal[0], normal[1], normal[2], 1.0f};
    bmMatMultiplyVector(bEnvTextureMatrix, v);
    st[0] = v[0] / v[2];
    st[1] = v[1] / v[2];
}

TEST_F(RenderModes, TheEnvironmentTextureMatrix)
{
    // The matrix is a global that other code changes, so it is reset before its default is
    // measured. The three normals pin down s = 0.5 + x / 2 and t = 0.5 - y / 2: t falls as the
    // normal turns up, hence 0 for up.
    baResetEnvTextureMatrix();
    float st[2];
    const float right[3] = {1, 0, 0}, up[3] = {0, 1, 0}, facing[3] = {0, 0, 1};
    EnvCoords(right, st);
    EXPECT_FLOAT_EQ(st[0], 1.0f);
    EXPECT_FLOAT_EQ(st[1], 0.5f);
    EnvCoords(up, st);
    EXPECT_FLOAT_EQ(st[0], 0.5f);
    EXPECT_FLOAT_EQ(st[1], 0.0f);
    EnvCoords(facing, st);
    EXPECT_FLOAT_EQ(st[0], 0.5f);
    EXPECT_FLOAT_EQ(st[1], 0.5f);
    // A light shining down seen along the view's axis: H between up (toward
    // the light) and the eye, (0, 0.707, 0.707); in the hardware's view space
    // (z turned) N = (0, 0.707, -0.707), whose normal lands on the centre.
    const float shining[3] = {0, -1, 0};
    baSetEnvTextureMatrixForSpecular(const_cast<float*>(shining), nullptr, 0.0f);
    const float n[3] = {0, 0.70710678f, -0.70710678f};
    EnvCoords(n, st);
    EXPECT_NEAR(st[0], 0.5f, 1e-5f);
    EXPECT_NEAR(st[1], 0.5f, 1e-5f);
    EnvCoords(facing, st);
    // Under the default matrix this normal lands exactly on the centre, as checked above, so a
    // clear distance from it shows that the highlight has moved with the light.
    EXPECT_GT(std::fabs(st[1] - 0.5f), 0.1f);
    baResetEnvTextureMatrix();
}

TEST_F(RenderModes, AFullClearWritesEverythingWhateverTheMask)
{
    // What the clear leaves with every channel written, over a frame cleared
    // to black at depth 0.5 first.
    auto clearOver = [](uint32_t mask, uint32_t* colour, uint32_t* depth) {
        // The mask is put back to 1 before the black clear, so the starting frame is the same for
        // each mask tried and does not lean on the behaviour under test.
        bdSetRenderState(BDRENDERSTATE_WRITEMASK, 1, 0);
        bdClear(0, 0, 0, 0, 0.5f, 0, 0x1F);
        bdSetRenderState(BDRENDERSTATE_WRITEMASK, mask, 0);
        bdClear(255, 255, 255, 128, 1.0f, 0, 0x1F);
        *colour = Pixel(100, 100);
        GXPeekZ(100, 100, depth);
    };
    uint32_t colour, depth;
    // Mask 1 writes all channels and serves as the reference. Its own result is checked first, as
    // otherwise two clears that both did nothing would agree: white differs from the black
    // beneath, and a depth near the 24-bit maximum from the 0.5 beneath.
    clearOver(1, &colour, &depth);
    EXPECT_EQ(colour >> 8, 0xFFFFFFu);
    EXPECT_GT(colour & 0xFF, 0x80u);
    EXPECT_GT(depth, 0xFFFF00u);
    for (uint32_t mask : {0u, 0xEu, 0x10u, 6u}) {
        uint32_t c, d;
        clearOver(mask, &c, &d);
        EXPECT_EQ(c, colour) << mask;
        EXPECT_EQ(d, depth) << mask;
        // The clear may override the mask only for its own duration: the caller's value must be
        // back afterwards, with no push left on the stack.
        EXPECT_EQ(bRenderState.current[BDRENDERSTATE_WRITEMASK].value, mask);
        EXPECT_EQ(bRenderState.stackDepth[BDRENDERSTATE_WRITEMASK], 0u);
    }
}

}   // namespace
