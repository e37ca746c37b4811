// The render-state machine: results, invalidation, locks, stacks, blocks and
// restores, and what some keys do to the drawing.
#include <vector>

#include "bDisplay/bPrimitive.h"
#include "bDisplay/bRenderState.h"
#include "bDisplay/bShader.h"
#include "bDisplay/bTexture.h"
#include "bDisplay/bView.h"
#include "bDisplayTestEnv.h"

namespace {

// Drives the render-state calls against an opened display and checks what they leave in the global
// bRenderState: the current pair of each key, invalid marks, lock counts, stacks and per-stage
// arrays. A pair is a value with a parameter, and most tests start from the pairs the open leaves
// behind. Tests of what is drawn clear the EFB, cover it with DrawScreen and read one point back
// through Pixel. Since the state is global, tests undo the locks and the colour channel they
// change.
struct RenderState : DisplayTest {
    void SetUp() override
    {
        DisplayTest::SetUp();
        Open();
    }
};

// A full-screen quad in orthographic pixels from the centre, one colour.
void DrawScreen(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    bdPushProjectionMode(BDPROJECTION_ORTHO);
    _TBPrimVertex quad[4];
    // The visible screen is 512 by 448, so 256 and 224 either side of the centre reach its edges.
    const float corners[4][2] = {{-256, 224}, {-256, -224}, {256, 224}, {256, -224}};
    for (int i = 0; i < 4; ++i)
        quad[i] = _TBPrimVertex{{corners[i][0], corners[i][1], 0.5f}, {0, 0, 1}, {r, g, b, a}, 0, 0};
    bdDrawPrimitive(BDPRIMTYPE_QUADLIST, quad, 4);
    bdPopProjectionMode();
}

// The EFB pixel counted from the top left, unlike DrawScreen's centred coordinates. The peeked
// word has alpha on top and is rotated to put it last: 0x41FFFFFF becomes 0xFFFFFF41. So >> 24
// gives the red and >> 8 the colour without alpha.
uint32_t Pixel(int x, int y)
{
    uint32_t argb;
    GXPeekARGB(uint16_t(x), uint16_t(y), &argb);
    return argb << 8 | argb >> 24;
}

TEST_F(RenderState, DefaultsAfterOpen)
{
    // Indexed by key number, so the entries must stay in the order of the keys.
    const uint32_t values[BDRENDERSTATE_KEYS] = {0, 2, 3, 0, 0, 1, 0, 3, 0, 255, 0, 1, 0, 7, 0, 7, 1};
    for (int key = 0; key < BDRENDERSTATE_KEYS; ++key) {
        EXPECT_EQ(bRenderState.current[key].value, values[key]) << key;
        EXPECT_EQ(bRenderState.invalid[key], 0) << key;
    }
    // This key's value names a stage and its parameter switches it, so the pair can hold one
    // stage's setting only; stageEnable has them all.
    EXPECT_EQ(bRenderState.current[BDRENDERSTATE_TEXTUREENABLE].param, 1u);
    for (int stage = 0; stage < BDSTAGES; ++stage)
        EXPECT_EQ(bRenderState.stageEnable[stage], 1);
    EXPECT_EQ(bRenderState.fogStart, 8000.0f);
    EXPECT_EQ(bRenderState.fogEnd, 10000.0f);
}

TEST_F(RenderState, SetResultsAndInvalidation)
{
    // The open already left the pair (1, 0) here, so there is nothing to do.
    EXPECT_EQ(bdSetRenderState(BDRENDERSTATE_ZWRITE, 1, 0), BDRS_UNCHANGED);
    // Invalidating makes the next set go through even with an equal pair. That set also clears the
    // mark, so the one after it is unchanged again.
    bInvalidateRenderState(BDRENDERSTATE_ZWRITE);
    EXPECT_EQ(bdSetRenderState(BDRENDERSTATE_ZWRITE, 1, 0), BDRS_APPLIED);
    EXPECT_EQ(bdSetRenderState(BDRENDERSTATE_ZWRITE, 1, 0), BDRS_UNCHANGED);
    EXPECT_EQ(bdSetRenderState(BDRENDERSTATE_ZWRITE, 0, 0), BDRS_APPLIED);
    EXPECT_EQ(bdSetRenderState(BDRENDERSTATE_ZWRITE, 0, 5), BDRS_APPLIED);   // the parameter counts too
}

TEST_F(RenderState, UnknownKeyIsReported)
{
    // The keys run from 0 to 16, as in the table of defaults, so 17 is the first number past them.
    bdSetRenderState(17, 1, 0);
    EXPECT_TRUE(Logged("bdSetRenderState: Unknown renderstate 17\n")) << log;
}

TEST_F(RenderState, LockedKeysRefuseButStacksStayBalanced)
{
    bdLockRenderState(BDRENDERSTATE_CULL);
    EXPECT_EQ(bdSetRenderState(BDRENDERSTATE_CULL, 1, 0), BDRS_LOCKED);
    // A push on a locked key has its new value refused but still raises the depth, so that the
    // caller's matching pop stays in step.
    EXPECT_EQ(bdPushRenderState(BDRENDERSTATE_CULL, 2, 0), BDRS_LOCKED);
    EXPECT_EQ(bRenderState.stackDepth[BDRENDERSTATE_CULL], 1u);
    bdUnlockRenderState(BDRENDERSTATE_CULL);
    EXPECT_EQ(bdSetRenderState(BDRENDERSTATE_CULL, 2, 0), BDRS_APPLIED);
    bdLockRenderState(BDRENDERSTATE_CULL);
    EXPECT_EQ(bdPopRenderState(BDRENDERSTATE_CULL), BDRS_LOCKED);
    EXPECT_EQ(bRenderState.stackDepth[BDRENDERSTATE_CULL], 0u);
    // The locked pop lowered the depth without restoring, so the 2 set between the locks remains.
    EXPECT_EQ(bRenderState.current[BDRENDERSTATE_CULL].value, 2u);
    bdUnlockRenderState(BDRENDERSTATE_CULL);
    // An unlock without a lock leaves the count at -1, which still locks.
    bdUnlockRenderState(BDRENDERSTATE_CULL);
    EXPECT_EQ(bRenderState.lockCount[BDRENDERSTATE_CULL], -1);
    EXPECT_EQ(bdSetRenderState(BDRENDERSTATE_CULL, 0, 0), BDRS_LOCKED);
    // Raises the count from -1 to 0, which leaves the key unlocked again.
    bdLockRenderState(BDRENDERSTATE_CULL);
}

TEST_F(RenderState, StacksSaveFifteenPairs)
{
    const unsigned int key = BDRENDERSTATE_NONE14;
    // Push i finds the depth at i - 1 and the value i - 1 current. Levels 0 to 14 therefore save
    // the values 0 to 14, while pushes 16 and 17 only raise the depth.
    for (unsigned int i = 1; i <= 17; ++i)
        bdPushRenderState(key, i, 0);
    EXPECT_EQ(bRenderState.stackDepth[key], 17u);
    // Pops of the two unsaved levels restore nothing.
    EXPECT_EQ(bdPopRenderState(key), BDRS_APPLIED);
    EXPECT_EQ(bdPopRenderState(key), BDRS_APPLIED);
    EXPECT_EQ(bRenderState.current[key].value, 17u);
    // The pop that reaches depth 14 restores what was saved at 14 (the 15th push's predecessor).
    EXPECT_EQ(bdPopRenderState(key), BDRS_APPLIED);
    EXPECT_EQ(bRenderState.current[key].value, 14u);
    // Fourteen more pops take the depth from 14 to 0, and level 0 holds the value from before the
    // first push.
    for (int i = 0; i < 14; ++i)
        bdPopRenderState(key);
    EXPECT_EQ(bRenderState.current[key].value, 0u);
    EXPECT_EQ(bRenderState.stackDepth[key], 0u);
    // A pop with nothing pushed leaves the depth one below zero; the next push
    // saves nothing and brings it back.
    EXPECT_EQ(bdPopRenderState(key), BDRS_APPLIED);
    // The depth is unsigned, so one below zero wraps to the largest number, and the next push
    // wraps it back to 0.
    EXPECT_EQ(bRenderState.stackDepth[key], 0xFFFFFFFFu);
    bdPushRenderState(key, 9, 0);
    EXPECT_EQ(bRenderState.stackDepth[key], 0u);
    EXPECT_EQ(bRenderState.current[key].value, 9u);
}

TEST_F(RenderState, PopOfAnUnchangedPairReportsUnchanged)
{
    // Push and pop report like a plain set: the pushed pair equals the current one, and so does
    // the saved pair when it is popped.
    EXPECT_EQ(bdPushRenderState(BDRENDERSTATE_ZWRITE, 1, 0), BDRS_UNCHANGED);
    EXPECT_EQ(bdPopRenderState(BDRENDERSTATE_ZWRITE), BDRS_UNCHANGED);
}

TEST_F(RenderState, BlocksApplyWhatDiffersAndSkipLockedKeys)
{
    TBRenderStateBlock block;
    bdInitRenderStateBlock(&block);
    // A fresh block has defaults of its own and is no copy of the current state, where blending is
    // off.
    EXPECT_EQ(block.pairs[BDRENDERSTATE_ALPHABLEND].value, 1u);
    EXPECT_EQ(block.pairs[BDRENDERSTATE_TEXTUREENABLE].value, 7u);
    // The switch for stage 2 goes into the block's word for that stage; the key's pair keeps its
    // 7, as the last check shows after the block is applied.
    bdSetRenderStateBlockState(&block, BDRENDERSTATE_TEXTUREENABLE, 2, 0);
    EXPECT_EQ(block.stageWords[2], 0u);
    bdSetRenderStateBlockState(&block, BDRENDERSTATE_CULL, 1, 0);
    // The lock matters while the block is applied: its cull value 1 is skipped and the 0 from the
    // open stays.
    bdLockRenderState(BDRENDERSTATE_CULL);
    bdSetRenderStateBlock(&block);
    bdUnlockRenderState(BDRENDERSTATE_CULL);
    EXPECT_EQ(bRenderState.current[BDRENDERSTATE_ALPHABLEND].value, 1u);   // the open's default was off
    EXPECT_EQ(bRenderState.current[BDRENDERSTATE_CULL].value, 0u);
    EXPECT_EQ(bRenderState.stageEnable[2], 0);
    EXPECT_EQ(bRenderState.stageEnable[3], 1);
    EXPECT_EQ(bRenderState.current[BDRENDERSTATE_TEXTUREENABLE].value, 7u);
}

TEST_F(RenderState, RestoreAppliesTheSavedPairs)
{
    _TBSavedRenderStates saved;
    for (int key = 0; key < BDRENDERSTATE_KEYS; ++key)
        saved.pairs[key] = bRenderState.current[key];
    bdSetRenderState(BDRENDERSTATE_FOG, 1, 0);
    bdSetRenderState(BDRENDERSTATE_BLENDMODE, 2, 0);
    // Of the two changed keys only this one is locked during the restore, so fog returns to 0 and
    // the blend mode stays at 2.
    bdLockRenderState(BDRENDERSTATE_BLENDMODE);
    bdRestoreRenderStates(&saved);
    bdUnlockRenderState(BDRENDERSTATE_BLENDMODE);
    EXPECT_EQ(bRenderState.current[BDRENDERSTATE_FOG].value, 0u);
    EXPECT_EQ(bRenderState.current[BDRENDERSTATE_BLENDMODE].value, 2u);
}

TEST_F(RenderState, AlphaTestReferenceIsDoubled)
{
    struct Case {
        uint32_t reference;
        uint8_t alpha;
        bool drawn;
    };
    // Both sides are on the 0 to 128 scale, doubled into the hardware's (the
    // alpha capped at 255). Greater than: 64 compares with 128, which vertex
    // alpha 64 (128) does not pass and 65 (130) does; 127 with 254, passed by
    // 128 (255) only; 128 and more with 255, which nothing passes.
    const Case cases[] = {{64, 64, false}, {64, 65, true}, {127, 127, false}, {127, 128, true},
                          {128, 128, false}, {200, 128, false}};
    // With the depth test always passing, the alpha test alone decides whether the quad appears.
    bdSetRenderState(BDRENDERSTATE_ZCOMPARE, BDCMP_ALWAYS, 0);
    for (const Case& c : cases) {
        bdClear(0, 0, 0, 0, 1.0f, 0, 0x1F);
        // The value is the comparison and the parameter the reference.
        bdSetRenderState(BDRENDERSTATE_ALPHATEST, BDCMP_GREATER, c.reference);
        DrawScreen(255, 255, 255, c.alpha);
        EXPECT_EQ((Pixel(100, 100) >> 8) == 0xFFFFFF, c.drawn) << c.reference << " " << int(c.alpha);
    }
}

TEST_F(RenderState, BlendModeWaitsForBlendingToBeOn)
{
    bdSetRenderState(BDRENDERSTATE_ZCOMPARE, BDCMP_ALWAYS, 0);
    bdClear(100, 100, 100, 128, 1.0f, 0, 0x1F);
    // Set while blending is off, the mode must be remembered and take effect once blending is
    // switched on, without being set again.
    bdSetRenderState(BDRENDERSTATE_BLENDMODE, BDBLEND_SUBTRACT, 0);
    DrawScreen(40, 40, 40, 255);
    EXPECT_EQ(Pixel(50, 50) >> 24, 40u);   // blending off: replaced
    bdClear(100, 100, 100, 128, 1.0f, 0, 0x1F);
    bdSetRenderState(BDRENDERSTATE_ALPHABLEND, 1, 0);
    DrawScreen(40, 40, 40, 255);
    // 100 - 40 = 60. The tolerance is for the EFB's six bits a channel, which already keep the
    // cleared 100 as 25 << 2 | 25 >> 4 = 101.
    EXPECT_NEAR(double(Pixel(50, 50) >> 24), 60.0, 2.0);   // destination minus source
}

TEST_F(RenderState, WriteMaskOfSingleChannelsNeedsTheFrameWriteStage)
{
    // Bits 1 to 3 of the mask are the colour channels and bit 0 the alpha. The hardware switches
    // colour writes only as a whole, so 6, two of the three channels, needs the extra stage, while
    // 0xE does not.
    bdSetRenderState(BDRENDERSTATE_WRITEMASK, 6, 0);
    EXPECT_TRUE(bRenderState.tevFlags & BDTEVFLAG_FRAMEWRITE);
    EXPECT_EQ(bRenderState.tevDirty, 1);
    bdSetRenderState(BDRENDERSTATE_WRITEMASK, 0xE, 0);
    EXPECT_FALSE(bRenderState.tevFlags & BDTEVFLAG_FRAMEWRITE);
    // Colour on, alpha off.
    bdSetRenderState(BDRENDERSTATE_ZCOMPARE, BDCMP_ALWAYS, 0);
    // Alpha writes are on for the clear that lays down the alpha to be kept.
    bdSetRenderState(BDRENDERSTATE_WRITEMASK, 1, 0);
    bdClear(0, 0, 0, 32, 1.0f, 0, 0x1F);
    bdSetRenderState(BDRENDERSTATE_WRITEMASK, 0xE, 0);
    DrawScreen(255, 255, 255, 128);
    // The clear's alpha stays: 32 doubled is 64, kept in six bits as 16 and
    // read back as 16 << 2 | 16 >> 4 = 65 (the quad's would be 255).
    EXPECT_EQ(Pixel(20, 20), 0xFFFFFF41u);
}

TEST_F(RenderState, StageEnableAndStageColourKeys)
{
    bdSetRenderState(BDRENDERSTATE_TEXTUREENABLE, 2, 0);
    EXPECT_EQ(bRenderState.stageEnable[2], 0);
    bdSetRenderState(BDRENDERSTATE_TEXTUREENABLE, 2, 1);
    EXPECT_EQ(bRenderState.stageEnable[2], 1);
    EXPECT_EQ(bdSetRenderState(BDRENDERSTATE_STAGE0COLOUR, 0, 0), BDRS_APPLIED);   // no texture: stored only
    EXPECT_EQ(bRenderState.current[BDRENDERSTATE_STAGE0COLOUR].value, 0u);
}

TEST_F(RenderState, GlobalAlphaFlag)
{
    bSetGlobalAlpha(64);
    EXPECT_TRUE(bRenderState.tevFlags & BDTEVFLAG_GLOBALALPHA);
    // The flag must also go away again, not just be set by the first call.
    bSetGlobalAlpha(127);
    EXPECT_FALSE(bRenderState.tevFlags & BDTEVFLAG_GLOBALALPHA);
}

TEST_F(RenderState, WrapModeOfStageZeroIsKeyTwoUnlessLocked)
{
    // For stage 0 the call goes through the render state, so the key's pair and stageWrap change
    // together and a lock on the key holds back both.
    bSetWrapMode(0, 1);
    EXPECT_EQ(bRenderState.current[BDRENDERSTATE_TEXTUREWRAP].value, 1u);
    EXPECT_EQ(bRenderState.stageWrap[0], 1u);
    bdLockRenderState(BDRENDERSTATE_TEXTUREWRAP);
    bSetWrapMode(0, 2);
    bdUnlockRenderState(BDRENDERSTATE_TEXTUREWRAP);
    EXPECT_EQ(bRenderState.stageWrap[0], 1u);
    bSetWrapMode(3, 0);
    EXPECT_EQ(bRenderState.stageWrap[3], 0u);
}

// Every rebinding the render states make goes through the main colour
// channel, whichever channel that is.
TEST_F(RenderState, RebindsUseTheMainColourChannel)
{
    struct Case {
        const char* name;
        void (*rebind)();
    };
    const Case cases[] = {
        {"texture filter", [] { bdSetRenderState(BDRENDERSTATE_TEXTUREFILTER, 1, 0); }},
        {"stage-0 wrap", [] { bdSetRenderState(BDRENDERSTATE_TEXTUREWRAP, 0, 0); }},
        {"depth texture off",
         [] {
             // Only a non-null address is needed, so that there is a depth texture to switch off;
             // static keeps it valid after the lambda returns.
             static int depthTexture;
             bRenderState.depthTexture = &depthTexture;
             bSetNoZTexture();
         }},
        {"clear", [] { bdClear(0, 0, 0, 0, 1.0f, 0, 0x1F); }},
    };
    // A texture whose bind callback notes the stage's channel and refuses the
    // upload, so that no texels are needed.
    std::vector<uint32_t> channels;
    _TBTexture texture{};
    texture.bindCallback = [](_TBTexture*, int stage, void* context) {
        static_cast<std::vector<uint32_t>*>(context)->push_back(bRenderState.stageChannel[stage]);
        return 0;
    };
    texture.bindContext = &channels;
    // Differs from the channel put back at the end, so a rebind with that one hard-coded would be
    // noticed.
    bMainColourChannel = GX_COLOR1A1;
    for (const Case& c : cases) {
        ASSERT_EQ(bdSetTexture(0, &texture), 1);
        // Binding the texture runs the callback too; clearing here leaves only the calls made by
        // the rebind, which must be exactly one.
        channels.clear();
        c.rebind();
        EXPECT_EQ(channels, std::vector<uint32_t>{GX_COLOR1A1}) << c.name;
        EXPECT_EQ(bRenderState.textures[0], &texture) << c.name;
        // Unbinds so that the next case binds afresh, and so that no stage keeps a pointer to this
        // local texture after the test.
        bdSetTexture(0, nullptr);
    }
    bMainColourChannel = GX_COLOR0A0;
}

}   // namespace
