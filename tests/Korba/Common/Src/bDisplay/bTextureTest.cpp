// Texture binding (uploads only on change, callbacks, switched-off stages,
// scroll offsets), frames by number and by time, lock and unlock with the
// tiled and linear conversions, and damaged files.
#include <algorithm>
#include <string>
#include <vector>

#include "Platform/plDisc.h"
#include "Platform/plTestFolder.h"
#include "bDisplay/bDisplayLoaders.h"
#include "bKernel/bDebug.h"
#include "bTextureTestEnv.h"

namespace {

// Follows a texture from a built file through loading, binding, frame changes and locking to
// deletion, checking return values, the layer's own state and drawn pixels. Most tests build a
// source, load it with LoadOne and bind it; DrawnColour then shows which texels the stage reads.
// Two signals are watched throughout: the count of texture loads, which tells whether a binding
// uploaded, and the texture's reupload flag, which a frame change or an unlock raises and the next
// binding clears. The last tests cover damaged files, mip levels and a package read from disc.
class Textures : public TextureTest {
protected:
    // One texture named "t.tex" loaded from a package.
    _TBTexture* LoadOne(const TexSource& source)
    {
        LoadPackage({{"t.tex", "TEXR", Build(source)}});
        return Texture("t.tex");
    }

    // Draws the bound texture over the screen's top-left 8x8 pixels.
    static uint32_t DrawnColour()
    {
        // The depth test lets all pixels through, so a second draw at the same place and depth
        // still shows. This state stays set after the call.
        bdSetRenderState(BDRENDERSTATE_ZCOMPARE, BDCMP_ALWAYS, 0);
        bdPushProjectionMode(BDPROJECTION_ORTHO);
        Quad(-256, 216, -248, 224);
        bdPopProjectionMode();
        // The shift drops the alpha byte and leaves 0xRRGGBB, so opaque red reads 0xFF0000. Pixel
        // (4, 4) lies well inside the quad, away from its edges.
        return Pixel(4, 4) >> 8;
    }
};

// Records the callbacks in the order they come.
struct CallbackLog {
    std::string calls;
    // What OnBind hands back to the layer; 0 makes the binding skip its upload.
    int bindResult = 1;
};

// The context is the CallbackLog given at registration, which must outlive the bindings that use
// it. A call for stage 1 adds "bind1 ", so one string shows both order and stage.
int OnBind(_TBTexture*, int stage, void* context)
{
    auto* log = static_cast<CallbackLog*>(context);
    log->calls += "bind" + std::to_string(stage) + " ";
    return log->bindResult;
}

int OnRelease(_TBTexture*, int stage, void* context)
{
    static_cast<CallbackLog*>(context)->calls += "release" + std::to_string(stage) + " ";
    return 1;
}

TEST_F(Textures, BindingUploadsOnlyWhatChanged)
{
    _TBTexture* t = LoadOne(Source(BTEXTUREFORMAT_TILE_565RGB, {Solid(8, 8, 0xFF0000FF)}));
    ASSERT_NE(t, nullptr);
    // Loads are counted from here, since the counter may already hold earlier ones.
    const uint32_t start = plGXTextureLoads();
    EXPECT_EQ(bdSetTexture(0, t), 1);
    EXPECT_EQ(plGXTextureLoads(), start + 1);
    EXPECT_EQ(t->stamp, bFlipCount);
    EXPECT_EQ(bdSetTexture(0, t), 1);   // nothing changed
    EXPECT_EQ(plGXTextureLoads(), start + 1);
    bdSetRenderState(BDRENDERSTATE_TEXTUREFILTER, 1, 0);   // a new filter rebinds and uploads
    EXPECT_EQ(plGXTextureLoads(), start + 2);
    bdSetRenderState(BDRENDERSTATE_TEXTUREWRAP, 1, 0);   // so does a new wrap
    EXPECT_EQ(plGXTextureLoads(), start + 3);
    EXPECT_EQ(GXGetTexObjWrapS(&t->texObj), GX_REPEAT);
    EXPECT_EQ(GXGetTexObjWrapT(&t->texObj), GX_CLAMP);
    // The last argument forces the upload although texture, filter and wrap are all as before.
    EXPECT_EQ(bSetTexture(0, t, GX_COLOR0A0, 1), 1);   // forced
    EXPECT_EQ(plGXTextureLoads(), start + 4);
    // This value keeps the texture that the stage has, unlike nullptr, which takes it off.
    EXPECT_EQ(bdSetTexture(0, BDTEXTURE_UNCHANGED), 1);
    EXPECT_EQ(bRenderState.textures[0], t);
    EXPECT_EQ(DrawnColour(), 0xFF0000u);
    EXPECT_EQ(bdSetTexture(0, nullptr), 1);
    EXPECT_EQ(bRenderState.textures[0], nullptr);
}

// A texture bound as one whose texels change only through an unlock (the
// string overlays' glyphs) is not compared at each frame, yet its new texels
// show once unlocked.
TEST_F(Textures, ATextureBoundUnchangedIsUploadedAgainOnceItsTexelsAreUnlocked)
{
    _TBTexture* t = LoadOne(Source(BTEXTUREFORMAT_TILE_565RGB, {Solid(8, 8, 0xFF0000FF)}));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(bdSetTextureUnchanged(0, t), 1);
    EXPECT_EQ(DrawnColour(), 0xFF0000u);
    // The lock's outputs are optional: passing nullptr for all of them still returns the texel
    // pointer.
    auto* texels = static_cast<uint8_t*>(bdLockTexture(t, 0, nullptr, nullptr, nullptr, nullptr, nullptr));
    ASSERT_NE(texels, nullptr);
    // Texels are 16 bits with the high byte first, so 0x07, 0xE0 is 0x07E0, the six green bits all
    // set. As the whole picture is one colour, the tile order doesn't matter here.
    for (int i = 0; i < 8 * 8; ++i)
        texels[i * 2] = 0x07, texels[i * 2 + 1] = 0xE0;   // green
    bdUnlockTexture(t, 0, BDUNLOCK_TEXELS);
    GXInvalidateTexAll();   // the next frame
    EXPECT_EQ(bdSetTextureUnchanged(0, t), 1);
    EXPECT_EQ(DrawnColour(), 0x00FF00u);
    // Another texture of the same size and format built from the same bytes
    // once they hold another file shows its own texels.
    std::vector<uint8_t> file = Build(Source(BTEXTUREFORMAT_TILE_565RGB, {Solid(8, 8, 0xFF0000FF)}));
    TBRefusal why{};
    auto* first = reinterpret_cast<_TBTexture*>(bBuildTexture(file.data(), uint32_t(file.size()), nullptr, &why));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(bdSetTextureUnchanged(0, first), 1);
    EXPECT_EQ(DrawnColour(), 0xFF0000u);
    // The first texture leaves the stage before the bytes under it are overwritten.
    bdSetTexture(0, nullptr);
    const std::vector<uint8_t> blue = Build(Source(BTEXTUREFORMAT_TILE_565RGB, {Solid(8, 8, 0x0000FFFF)}));
    ASSERT_EQ(blue.size(), file.size());
    // Copying into the vector keeps its storage, so the second texture is built at the same
    // address, size and format as the first. An upload skipped on those grounds would still show
    // red.
    std::copy(blue.begin(), blue.end(), file.begin());
    GXInvalidateTexAll();
    // The first texture is still allocated here, so the second can't be given its address and the
    // two stay distinct objects.
    auto* second = reinterpret_cast<_TBTexture*>(bBuildTexture(file.data(), uint32_t(file.size()), nullptr, &why));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(bdSetTextureUnchanged(0, second), 1);
    EXPECT_EQ(DrawnColour(), 0x0000FFu);
    // The stage drops the second texture before both are freed; the file bytes belong to the
    // vector, not to them.
    bdSetTexture(0, nullptr);
    bkHeapFree(first);
    bkHeapFree(second);
}

// Untextured drawing takes vertex alpha on the 0 to 128 scale and writes it
// doubled: a clear at 64 and 127 and a quad at 64 write 128, 254 and 128,
// from start-up as well as once a texture has come and gone on stage 0. The
// EFB keeps six bits of alpha: 128 reads back as 130 and 254 as 255 (left
// undoubled they would read 65 and 125).
TEST_F(Textures, UntexturedDrawingDoublesAlphaBeforeAndAfterATexture)
{
    _TBTexture* t = LoadOne(Source(BTEXTUREFORMAT_TILE_565RGB, {Solid(8, 8, 0xFF0000FF)}));
    ASSERT_NE(t, nullptr);
    // Returns the alpha read back after the clear at 64, the clear at 127 and the quad at 64, in
    // that order. It sets up its own state so that both calls below draw alike.
    const auto written = [] {
        const unsigned all = BDCLEAR_RED | BDCLEAR_GREEN | BDCLEAR_BLUE | BDCLEAR_ALPHA | BDCLEAR_DEPTH;
        std::vector<uint32_t> alphas;
        for (int alpha : {64, 127}) {
            bdClear(0, 0, 0, alpha, 1.0f, 0, all);
            alphas.push_back(Pixel(4, 4) & 0xFF);
        }
        // Alpha goes back to zero first; otherwise a quad that failed to draw would leave the 255
        // of the last clear to be read.
        bdClear(0, 0, 0, 0, 1.0f, 0, all);
        bdSetRenderState(BDRENDERSTATE_LIGHTING, 0, 0);
        // With blending off, the quad's alpha reaches the frame buffer as it is, not mixed with
        // what is there.
        bdSetRenderState(BDRENDERSTATE_ALPHABLEND, 0, 0);
        bdSetRenderState(BDRENDERSTATE_ZCOMPARE, BDCMP_ALWAYS, 0);
        bdPushProjectionMode(BDPROJECTION_ORTHO);
        const auto corner = [](float x, float y) { return _TBPrimVertex{{x, y, 0.5f}, {0, 0, 1}, {64, 64, 64, 64}, 0, 0}; };
        _TBPrimVertex strip[4] = {corner(-256, 224), corner(-256, 216), corner(-248, 224), corner(-248, 216)};
        bdDrawPrimitive(BDPRIMTYPE_TRIANGLESTRIP, strip, 4);
        bdPopProjectionMode();
        alphas.push_back(Pixel(4, 4) & 0xFF);
        return alphas;
    };
    // Six bits widen to eight by repeating their top two: 128 is kept as 32 and reads 32 * 4 + 2 =
    // 130, while 254 is kept as 63 and reads 255.
    const std::vector<uint32_t> doubled = {130, 255, 130};
    EXPECT_EQ(written(), doubled) << "from start-up";
    // Binding a texture changes how the stage makes its alpha, so the unbinding has to bring the
    // doubling back.
    bdSetTexture(0, t);
    bdSetTexture(0, nullptr);
    EXPECT_EQ(written(), doubled) << "after a texture was unbound";
}

TEST_F(Textures, ASwitchedOffStageRefusesBindings)
{
    _TBTexture* t = LoadOne(Source(BTEXTUREFORMAT_TILE_565RGB, {Solid(8, 8, 0xFF0000FF)}));
    ASSERT_NE(t, nullptr);
    bdSetTexture(2, t);
    // The first value is the stage and the second switches it on or off. The texture already there
    // stays bound while the stage is off, and even nullptr is refused.
    bdSetRenderState(BDRENDERSTATE_TEXTUREENABLE, 2, 0);
    EXPECT_EQ(bdSetTexture(2, nullptr), 0);
    EXPECT_EQ(bRenderState.textures[2], t);
    bdSetRenderState(BDRENDERSTATE_TEXTUREENABLE, 2, 1);
    EXPECT_EQ(bdSetTexture(2, nullptr), 1);
    EXPECT_EQ(bRenderState.textures[2], nullptr);
}

// Deletion has to clear stages itself: an ordinary unbinding returns 0 on a switched-off stage,
// which would then keep a pointer to freed memory.
TEST_F(Textures, DeletingATextureLeavesNoStageHoldingIt)
{
    _TBTexture* t = LoadOne(Source(BTEXTUREFORMAT_TILE_565RGB, {Solid(8, 8, 0xFF0000FF)}));
    ASSERT_NE(t, nullptr);
    bdSetTexture(0, t);
    bdSetTexture(3, t);
    bdSetRenderState(BDRENDERSTATE_TEXTUREENABLE, 3, 0);   // the stage refuses the unbinding
    // The texture pointer is dead from here on, so the loop looks only at the stages.
    bDeleteResource(&t->info);
    for (int stage = 0; stage < BDSTAGES; ++stage)
        EXPECT_EQ(bRenderState.textures[stage], nullptr) << stage;
}

TEST_F(Textures, CallbacksComeAroundEveryBinding)
{
    _TBTexture* t = LoadOne(Source(BTEXTUREFORMAT_TILE_565RGB, {Solid(8, 8, 0x00FF00FF)}));
    ASSERT_NE(t, nullptr);
    CallbackLog log;
    bdSetTexture(1, t);
    // Setting a callback on a bound texture releases it with the old callbacks and binds it again
    // with the new. This first call logs nothing, as there is no bind callback yet; the second
    // logs "release1" through the callback set here, then "bind1".
    bdSetTextureCallback(t, BTEXTURECALLBACK_RELEASE, OnRelease, &log);   // old callbacks: none
    bdSetTextureCallback(t, BTEXTURECALLBACK_BIND, OnBind, &log);
    EXPECT_EQ(log.calls, "release1 bind1 ");
    log.calls.clear();
    const uint32_t loads = plGXTextureLoads();
    bdSetTexture(1, t);   // the same texture: no upload, both callbacks
    EXPECT_EQ(log.calls, "release1 bind1 ");
    EXPECT_EQ(plGXTextureLoads(), loads);

    // A bind callback returning 0 leaves the texture bound but not uploaded.
    log.bindResult = 0;
    log.calls.clear();
    bdSetTexture(0, t);
    // Stage 0 was empty, so no release comes first, and the texture's place on stage 1 is left
    // alone.
    EXPECT_EQ(log.calls, "bind0 ");
    EXPECT_EQ(bRenderState.textures[0], t);
    EXPECT_EQ(plGXTextureLoads(), loads);
    log.calls.clear();
    bdSetTexture(0, nullptr);
    // Unbinding calls only the release, since no texture follows to be bound.
    EXPECT_EQ(log.calls, "release0 ");
}

TEST_F(Textures, ScrollOffsetsRepeatAndSwitchOffAgain)
{
    TexSource source = Source(BTEXTUREFORMAT_TILE_565RGB, {Solid(8, 8, 0x0000FFFF)});
    // Only u has an offset, yet both axes are expected to repeat: the scroll overrides the clamp
    // for the whole texture.
    source.uOffset = 0.5f;
    _TBTexture* t = LoadOne(source);
    ASSERT_NE(t, nullptr);
    bdSetRenderState(BDRENDERSTATE_TEXTUREWRAP, 0, 0);   // clamp asked for
    bdSetTexture(0, t);
    EXPECT_EQ(GXGetTexObjWrapS(&t->texObj), GX_REPEAT);
    EXPECT_EQ(GXGetTexObjWrapT(&t->texObj), GX_REPEAT);
    EXPECT_EQ(bRenderState.texScrollMatrixLoaded[0], 1);
    EXPECT_EQ(bRenderState.texGenType[0], BTEXTUREMATRIX_TEXCOORD);
    // The field is changed directly, with no call to tell the layer. Binding the same texture
    // again must notice it, drop the scroll matrix and return to the clamp asked for above.
    t->uOffset = 0.0f;
    bdSetTexture(0, t);
    EXPECT_EQ(bRenderState.texScrollMatrixLoaded[0], 0);
    EXPECT_EQ(bRenderState.texGenType[0], 0);
    EXPECT_EQ(GXGetTexObjWrapS(&t->texObj), GX_CLAMP);
}

TEST_F(Textures, GenerationTypesAndTheirGenerators)
{
    // A type of 8 is out of range: the call returns 0 and leaves the stage's type as it was.
    EXPECT_EQ(bdEnableTextureMatrix(3, EBTextureMatrixType(8)), 0);
    EXPECT_EQ(bRenderState.texGenType[3], 0);
    EXPECT_EQ(bdEnableTextureMatrix(3, BTEXTUREMATRIX_NORMAL_POST), 1);
    EXPECT_EQ(bRenderState.texGenType[3], BTEXTUREMATRIX_NORMAL_POST);
    EXPECT_EQ(bdDisableTextureMatrix(3), 1);
    EXPECT_EQ(bRenderState.texGenType[3], 0);
    // With generation off, stage 3 goes back to its own texture coordinate slot.
    EXPECT_EQ(bRenderState.texCoordSlot[3], 3);
    // An envMapStage of 0 stands for no environment map, so the update returns 0.
    bRenderState.envMapStage = 0;
    EXPECT_EQ(bUpdateEnvironmentMapMatrix(), 0);
    bRenderState.envMapStage = 2;
    EXPECT_EQ(bUpdateEnvironmentMapMatrix(), 1);
}

// The screen vertex type carries no normal, so the layer has to supply one. The texture turns that
// normal into a colour, and a second draw with a stated normal shows that the other direction
// would look different.
TEST_F(Textures, AScreenVertexIsSentFacingTheViewer)
{
    // Red on the left half, green on the right; s comes from the normal:
    // s = 0.25 - 0.5 * z, clamped, so only a normal towards the viewer
    // (z = -1) reaches the green half.
    TexImage halves = Solid(8, 8, 0xFF0000FF);
    // Only red and green are changed in columns 4 to 7; blue is already 0 and alpha 255.
    for (int y = 0; y < 8; ++y)
        for (int x = 4; x < 8; ++x)
            halves.rgba[size_t(y * 8 + x) * 4] = 0, halves.rgba[size_t(y * 8 + x) * 4 + 1] = 0xFF;
    _TBTexture* t = LoadOne(Source(BTEXTUREFORMAT_TILE_565RGB, {halves}));
    ASSERT_NE(t, nullptr);
    // The clamp matters: a normal with z = 1 gives s = 0.25 - 0.5 = -0.25, which clamps into the
    // red half. Repeating would wrap it to 0.75, the green half, and both draws would look the
    // same.
    bdSetRenderState(BDRENDERSTATE_TEXTUREWRAP, 0, 0);
    bdSetRenderState(BDRENDERSTATE_TEXTUREFILTER, 1, 0);
    bdSetRenderState(BDRENDERSTATE_ZCOMPARE, BDCMP_ALWAYS, 0);
    bdSetTexture(0, t);
    ASSERT_EQ(bdEnableTextureMatrix(0, BTEXTUREMATRIX_NORMAL), 1);
    // Rows are the inputs and columns the outputs: the third row scales z into s, and the last
    // adds 0.25 to s and 0.5 to t. For z = -1 that gives s = 0.75.
    const float fromNormal[4][4] = {{0, 0, 0, 0}, {0, 0, 0, 0}, {-0.5f, 0, 0, 0}, {0.25f, 0.5f, 0, 1}};
    bdSetTextureMatrix(0, fromNormal, nullptr);

    bdPushProjectionMode(BDPROJECTION_SPRITE);
    const auto corner = [](float x, float y) {
        return _TBPrimVertex2D{{x, y, -0.5f}, {128, 128, 128, 128}, 0.0f, 0.0f};
    };
    // Sprite coordinates are pixels counted down from the top-left corner, so these corners cover
    // the same 8x8 pixels as the orthographic quad below.
    _TBPrimVertex2D screen[4] = {corner(0, 0), corner(0, 8), corner(8, 0), corner(8, 8)};
    bdDrawPrimitive(BDPRIMTYPE_TRIANGLESTRIP, screen, 4, BVERTTYPE_SINGLE2D);
    bdPopProjectionMode();
    EXPECT_EQ(Pixel(4, 4) >> 8, 0x00FF00u);

    // The same draw with a normal away from the viewer takes the red half.
    bdPushProjectionMode(BDPROJECTION_ORTHO);
    const auto away = [](float x, float y) {
        return _TBPrimVertex{{x, y, 0.5f}, {0, 0, 1}, {128, 128, 128, 128}, 0.0f, 0.0f};
    };
    _TBPrimVertex world[4] = {away(-256, 224), away(-256, 216), away(-248, 224), away(-248, 216)};
    bdDrawPrimitive(BDPRIMTYPE_TRIANGLESTRIP, world, 4);
    bdPopProjectionMode();
    EXPECT_EQ(Pixel(4, 4) >> 8, 0xFF0000u);
    bdDisableTextureMatrix(0);
}

TEST_F(Textures, FramesByNumberWrapAndReupload)
{
    _TBTexture* t =
        LoadOne(Source(BTEXTUREFORMAT_TILE_565RGB, {Solid(8, 8, 0xFF0000FF), Solid(8, 8, 0x00FF00FF),
                                                    Solid(8, 8, 0x0000FFFF), Solid(8, 8, 0xFFFFFFFF)}));
    ASSERT_NE(t, nullptr);
    bdSetTexture(0, t);
    EXPECT_EQ(DrawnColour(), 0xFF0000u);
    // Numbers wrap both ways over the four frames: 6 - 4 = 2, and -7 + 8 = 1. A plain remainder
    // would leave the negative ones below zero.
    const struct {
        int asked, frame;
        uint32_t colour;
    } cases[] = {{-1, 3, 0xFFFFFF}, {4, 0, 0xFF0000}, {6, 2, 0x0000FF}, {-7, 1, 0x00FF00}};
    for (const auto& c : cases) {
        bdSetTextureFrame(t, c.asked);
        EXPECT_EQ(t->currentFrame, c.frame) << c.asked;
        EXPECT_EQ(t->reupload, 1);
        // Setting the frame only raises the flag; this binding uploads the new frame and clears
        // it.
        bdSetTexture(0, t);
        EXPECT_EQ(t->reupload, 0);
        EXPECT_EQ(DrawnColour(), c.colour) << c.asked;
    }
    // The loop ended on frame 1, so asking for it again must not cost an upload.
    bdSetTextureFrame(t, 1);   // the frame it has already
    EXPECT_EQ(t->reupload, 0);
    int frames = 0, current = -1;
    bdGetTextureInfo(t, nullptr, nullptr, nullptr, &frames, &current);
    EXPECT_EQ(frames, 4);
    EXPECT_EQ(current, 1);
}

TEST_F(Textures, FramesByTimeFollowTheDurationTable)
{
    TexSource source = Source(BTEXTUREFORMAT_TILE_I8, {Solid(8, 8, 0), Solid(8, 8, 0), Solid(8, 8, 0)});
    source.durations = {100, 100, 200};
    source.cycleLength = 400;
    _TBTexture* t = LoadOne(source);
    ASSERT_NE(t, nullptr);
    // Frame 0 lasts to 99 ms, frame 1 to 199 and frame 2 to 399, then the cycle repeats. A time on
    // a boundary belongs to the later frame, and negative times count back from the end: -1 is
    // 399, in frame 2.
    const struct {
        int ms, frame;
    } cases[] = {{0, 0}, {100, 1}, {399, 2}, {400, 0}, {-1, 2}, {250, 2}, {-400, 0}};
    for (const auto& c : cases) {
        bdSetTextureFrameByTime(t, c.ms);
        EXPECT_EQ(t->currentFrame, c.frame) << c.ms << " ms";
    }
    // Without a cycle length the time can't be wrapped, and frame 0 is expected. Starting from
    // frame 2 shows that the call sets it, and 150 ms would be frame 1 if the table were still
    // followed.
    t->cycleLength = 0;
    bdSetTextureFrame(t, 2);
    bdSetTextureFrameByTime(t, 150);
    EXPECT_EQ(t->currentFrame, 0);
}

TEST_F(Textures, LockGivesEachFormatsFrameAndPitch)
{
    std::vector<Entry> entries;
    for (int format : texFormats())
        entries.push_back({std::string(texFormatName(format)) + ".tex", "TEXR",
                           Build(Source(format, {Pattern(16), Pattern(16)}))});
    LoadPackage(entries);
    // For 16 texels across, the pitch is 64 bytes at 32 bits a texel, 32 at 16 bits, 16 at 8 bits
    // and 8 at 4 bits. The palette size is used only to tell whether a palette pointer is due.
    const struct {
        int format, pitch, paletteEntries;
    } cases[] = {{15, 64, 0}, {16, 32, 0}, {17, 16, 256}, {18, 16, 256}, {19, 8, 16}, {20, 8, 16},
                 {21, 8, 0},  {22, 8, 0},  {23, 32, 0},   {29, 16, 0},   {30, 16, 0}};
    for (const auto& c : cases) {
        _TBTexture* t = Texture((std::string(texFormatName(c.format)) + ".tex").c_str());
        ASSERT_NE(t, nullptr) << c.format;
        int width = 0, height = 0, pitch = 0;
        EBTextureFormat format = BTEXTUREFORMAT_INVALID;
        unsigned char* palette = nullptr;
        auto* frame1 = static_cast<uint8_t*>(bdLockTexture(t, 1, &width, &height, &pitch, &format, &palette));
        // Frames follow one another without a gap: at a pitch of 64, frame 1 starts 64 * 16 = 1024
        // bytes into the image.
        EXPECT_EQ(frame1, t->image + pitch * height) << c.format;
        EXPECT_EQ(pitch, c.pitch) << c.format;
        EXPECT_EQ(format, c.format);
        EXPECT_EQ(width, 16);
        EXPECT_EQ(palette != nullptr, c.paletteEntries != 0) << c.format;
        // The texture has frames 0 and 1, so a lock of frame 2 returns nullptr.
        EXPECT_EQ(bdLockTexture(t, 2, nullptr, nullptr, nullptr, nullptr, nullptr), nullptr);
        bdUnlockTexture(t, 1, BDUNLOCK_TEXELS | BDUNLOCK_PALETTE);
        EXPECT_EQ(t->reupload, 1);
    }
}

TEST_F(Textures, LinearConversionsRoundTrip)
{
    const TexImage picture = Pattern(10);   // not a whole number of tiles
    for (int format : {BTEXTUREFORMAT_TILE_8888ARGB, BTEXTUREFORMAT_TILE_5A3ARGB}) {
        _TBTexture* t = LoadOne(Source(format, {picture}));
        ASSERT_NE(t, nullptr);
        const int bytes = format == BTEXTUREFORMAT_TILE_8888ARGB ? 4 : 2;
        // Linear rows hold just the picture's 10 texels, without the padding that fills the tiles
        // out to 12.
        std::vector<uint8_t> linear(size_t(10 * 10 * bytes));
        EXPECT_EQ(bFormatTextureIntoLinearData(t, linear.data(), nullptr), 1);
        if (bytes == 4) {
            // A linear texel is alpha, red, green, blue.
            for (int i = 0; i < 10 * 10; ++i) {
                const uint8_t* p = &picture.rgba[size_t(i) * 4];
                ASSERT_EQ(linear[size_t(i) * 4], p[3]);
                ASSERT_EQ(linear[size_t(i) * 4 + 1], p[0]);
                ASSERT_EQ(linear[size_t(i) * 4 + 3], p[2]);
            }
        } else {
            // The two bytes are joined high byte first, and the expected value is packed from the
            // source's red, green, blue and alpha in that order.
            const uint16_t first = uint16_t(linear[0] << 8 | linear[1]);
            EXPECT_EQ(first, texPack5A3(uint32_t(picture.rgba[0]) << 24 | uint32_t(picture.rgba[1]) << 16 |
                                        uint32_t(picture.rgba[2]) << 8 | picture.rgba[3]));
        }
        // Through linear rows and back in place, the texels are unchanged.
        EXPECT_EQ(bFormatTextureIntoLinearData(t, nullptr, nullptr), 1);
        EXPECT_TRUE(std::equal(linear.begin(), linear.end(), t->image));
        EXPECT_EQ(bFormatLinearDataIntoTexture(t, nullptr, nullptr), 1);
        std::vector<uint8_t> again(linear.size());
        bFormatTextureIntoLinearData(t, again.data(), nullptr);
        EXPECT_EQ(again, linear);
        // A texel written through the linear rows shows once uploaded.
        linear[0] = 0xFF, linear[1] = 0x00;
        // Both cases write opaque green into the first texel. In the 16-bit format 0x83E0 has its
        // top bit set for opaque, then five bits a channel with only green full.
        if (bytes == 4)
            linear[1] = 0x00, linear[2] = 0xFF, linear[3] = 0x00;
        else
            linear[0] = 0x83, linear[1] = 0xE0;   // opaque green
        bFormatLinearDataIntoTexture(t, linear.data(), nullptr);
        bdUnlockTexture(t, 0, BDUNLOCK_TEXELS);
        bdSetRenderState(BDRENDERSTATE_TEXTUREFILTER, 1, 0);
        bdSetTexture(0, t);
        bdSetRenderState(BDRENDERSTATE_ZCOMPARE, BDCMP_ALWAYS, 0);
        bdPushProjectionMode(BDPROJECTION_ORTHO);
        // The ten texels spread over 12 pixels, so pixel (0, 0) still falls on the changed first
        // texel.
        Quad(-256, 212, -244, 224);
        bdPopProjectionMode();
        // Only the top four bits of each channel are compared, which leaves room for what the
        // formats and the frame buffer round away.
        EXPECT_EQ(Pixel(0, 0) >> 8 & 0xF0F0F0u, 0x00F000u) << format;
        bkClosePackage(package);
        package = nullptr;
    }
}

// ------------------------------------------------------------ damaged files
struct Damage {
    const char* what;
    uint32_t offset;   // big-endian word patched in the file, or the new size
    uint32_t value;
    // When set, offset is the length to cut the file to and value is not read.
    bool truncate;
};

TEST_F(Textures, DamagedFilesFailAndUnknownFormatsLoad)
{
    TexSource source = Source(BTEXTUREFORMAT_TILE_256PALETTE_RGB565, {Pattern(16), Pattern(16)});
    source.durations = {10, 20};
    const std::vector<uint8_t> good = Build(source);
    // Offsets are those of the header. The word at 44 ends in the mip level and frame counts, so
    // 0x0100 means one level and no frames, and 0x01FF means 255 frames. A 16x16 frame needs 256
    // texels, so 255 is one short. Sixteen bytes can't hold a palette of 256 two-byte entries, nor
    // four bytes two durations.
    const Damage cases[] = {
        {"cut in the header", 100, 0, true},
        {"cut in the last frame", uint32_t(good[116] << 24 | good[117] << 16 | good[118] << 8 | good[119]) - 8, 0, true},
        {"image offset past the end", 112, 0x7FFFFFF0, false},
        {"palette offset past the end", 108, uint32_t(good.size() - 16), false},
        {"duration table past the end", 116, uint32_t(good.size() - 4), false},
        {"fewer texels than the size needs", 56, 255, false},
        {"negative texel count", 56, 0x80000000u, false},
        {"negative width", 32, 0xFFFFFFF0u, false},
        {"wider than the hardware takes", 32, 0x0000FFFFu, false},
        {"no frames", 44, 0x00000100u, false},
        {"frames beyond the image", 44, 0x000001FFu, false},
    };
    for (const Damage& d : cases) {
        // Damage goes into a fresh copy, so no case inherits that of the one before.
        std::vector<uint8_t> file = good;
        if (d.truncate) {
            file.resize(d.offset);
        } else {
            for (int i = 0; i < 4; ++i)
                file[d.offset + size_t(i)] = uint8_t(d.value >> (24 - 8 * i));
        }
        // Clearing the log keeps an earlier case's message from passing for this one's.
        log.clear();
        LoadPackage({{"t.tex", "TEXR", file}});
        EXPECT_EQ(Texture("t.tex"), nullptr) << d.what;
        EXPECT_TRUE(Logged("failed\n")) << d.what;
        bkClosePackage(package);
        package = nullptr;
    }

    // An unknown format is loaded and registered with its message; it can't
    // be locked, and binding it leaves the stage reading no texels.
    std::vector<uint8_t> unknown = good;
    // This is the low byte of the format word at offset 40; the other three are zero already.
    unknown[43] = 12;
    log.clear();
    LoadPackage({{"t.tex", "TEXR", unknown}});
    _TBTexture* t = Texture("t.tex");
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(Logged("Unsupported Texture format: 12\n"));
    // The verbose settings are global, so they are saved here and put back once the lock's message
    // has been seen.
    const uint32_t verboseModule = bVerboseModule;
    const int32_t verboseLevel = bVerboseLevel;
    bVerboseModule |= BDVERBOSEMODULE_DISPLAY;
    bVerboseLevel = 1;
    EXPECT_EQ(bdLockTexture(t, 0, nullptr, nullptr, nullptr, nullptr, nullptr), nullptr);
    EXPECT_TRUE(Logged("bdLockTexture: Unable to lock unknown texture format\n"));
    bVerboseModule = verboseModule;
    bVerboseLevel = verboseLevel;
    log.clear();
    // Binding still succeeds and repeats the load's message, which is why the log was cleared just
    // before.
    EXPECT_EQ(bdSetTexture(0, t), 1);
    EXPECT_TRUE(Logged("Unsupported Texture format: 12\n"));
    EXPECT_EQ(DrawnColour(), 0xFFFFFFu);
}

TEST_F(Textures, MipLevelsServeSmallDrawsWithTheMipFilters)
{
    // A one-texel black and white checker: its smaller levels are grey.
    TexImage checker{16, 16, {}};
    for (int i = 0; i < 16 * 16; ++i) {
        const uint8_t v = ((i % 16 + i / 16) & 1) ? 255 : 0;
        checker.rgba.insert(checker.rgba.end(), {v, v, v, 255});
    }
    // Five levels take the 16-texel picture all the way down: 16, 8, 4, 2 and 1.
    _TBTexture* t = LoadOne(Source(BTEXTUREFORMAT_TILE_565RGB, {checker}, 5));
    ASSERT_NE(t, nullptr);
    bdSetRenderState(BDRENDERSTATE_ZCOMPARE, BDCMP_ALWAYS, 0);
    bdPushProjectionMode(BDPROJECTION_ORTHO);
    // Four texels fall on one pixel in each direction, which calls for the 4x4 level, where black
    // and white average to mid grey. The point filter reads the full-size level and finds pure
    // black or white, outside the range of 65 to 191.
    const struct {
        uint32_t filter;
        bool grey;
    } cases[] = {{1, false}, {3, true}, {4, true}, {5, true}};   // point, then the three mip filters
    for (const auto& c : cases) {
        bdSetRenderState(BDRENDERSTATE_TEXTUREFILTER, c.filter, 0);
        bdSetTexture(0, t);
        Quad(-256, 220, -252, 224);   // 16 texels over 4 pixels
        const uint32_t red = Pixel(1, 1) >> 24;
        EXPECT_EQ(red > 64 && red < 192, c.grey) << "filter " << c.filter << ": " << red;
    }
    bdPopProjectionMode();
}

// From a package on the disc the loader owns the file it read, and the
// deleter gives it back.
TEST_F(Textures, ATextureFromTheDiscOwnsItsFile)
{
    // The folder stands in for the disc root, and the package is written there as "onDisc.gcp" but
    // opened by its name without the extension.
    plTestFolder folder;
    plDiscSetRoot(folder.path());
    GcpPackage built;
    built.blockSize = 32;
    built.entries = {{"t.tex", {bFourCC("TEXR")}, Build(Source(BTEXTUREFORMAT_TILE_565RGB, {Solid(8, 8, 0x0000FFFF)}))}};
    std::vector<uint8_t> file;
    std::string error;
    ASSERT_TRUE(gcpBuild(built, &file, &error)) << error;
    folder.write("onDisc.gcp", std::string(file.begin(), file.end()));
    // Taken before the package is opened, so the closing comparison covers the index, the texture
    // and the file it owns.
    const uint32_t used = bHeap.usedBytes;
    _TBPackageIndex* disc = bkOpenPackage("onDisc");
    ASSERT_NE(disc, nullptr);
    auto* t = reinterpret_cast<_TBTexture*>(bLoadResource(disc, "t.tex", BRESOURCETYPE_TEXTURE, 0));
    ASSERT_NE(t, nullptr);
    EXPECT_NE(t->file, nullptr);
    // A clear memory bit marks the texture as coming from a disc package, whose file bytes were
    // read for it alone.
    EXPECT_EQ(t->info.packageId & BPACKAGEID_MEMORY, 0u);
    bdSetTexture(0, t);
    EXPECT_EQ(DrawnColour(), 0x0000FFu);
    // The texture is deleted while still bound, then its package is closed. The heap must be back
    // at its starting count after both, so a file left behind by the deleter would show.
    bDeleteResource(&t->info);
    bkClosePackage(disc);
    EXPECT_EQ(bHeap.usedBytes, used);
}

}   // namespace
