// Overlays drawn through their set onto a 512 by 448 display: the colour a
// child takes from its parent, the draw order of the priorities, and a
// clipping container whose rectangle holds until an overlay beside it ends
// it. Read from the records the world-script writer makes.
#include <cstring>

#include "../../../../Korba/Common/Src/bDisplay/bPictureCheck.h"
#include "Platform/plOS.h"
#include "bDisplay/bDisplay.h"
#include "bDisplay/bTexture.h"
#include "bDisplay/bView.h"
#include "bKernel/bKernel.h"
#include "bKernel/bPackage.h"
#include "bKernel/bResource.h"
#include "bKernel/bString.h"
#include "bKernel/heap/bHeap.h"
#include "frOverlayTestEnv.h"
#include "frRuntime/CFWorldNodeTextureOverlay.h"
#include "gcpack/gcpack.h"
#include "texture/texture.h"
#include "worldscript/worldscriptOverlays.h"

namespace {

class OverlayPictures : public OverlayTest {
protected:
    void StartKernel() override
    {
        plOSReset();
        ASSERT_EQ(bkInit(nullptr, 8 << 20, 0), 1);
        ASSERT_EQ(bdOpenDisplay(512, 448, 32, 32, 0), 1);
        bdSetViewport(0, 0, 512, 448);
        StartEngine();
    }

    void StopKernel() override
    {
        StopEngine();
        bdCloseDisplay();
        bkShutdown();
    }

    void TearDown() override
    {
        if (package)
            bkClosePackage(package);
        OverlayTest::TearDown();
    }

    // An 8 by 8 texture of one colour (red << 24 | green << 16 | blue << 8 | alpha), in 8 bits a channel.
    _TBTexture* SolidTexture(uint32_t rgba)
    {
        TexSource source;
        EXPECT_TRUE(texFormatFromName("RGBA8", &source.format));
        TexImage image{8, 8, {}};
        for (int i = 0; i < 64; ++i)
            for (int k = 0; k < 4; ++k)
                image.rgba.push_back(uint8_t(rgba >> (24 - 8 * k)));
        source.frames.push_back(image);
        GcpPackage built;
        built.packageId = 0x7E00;
        built.blockSize = 32;
        uint32_t tag = 0;
        EXPECT_TRUE(gcpParseTag("TEXR", &tag));
        built.entries.push_back({"solid.tex", {tag}, {}});
        std::string error;
        EXPECT_TRUE(texBuild(source, &built.entries[0].data, &error)) << error;
        std::vector<uint8_t> file;
        EXPECT_TRUE(gcpBuild(built, &file, &error)) << error;
        auto* bytes = static_cast<uint8_t*>(bkHeapAlloc(uint32_t(file.size()), "File", __LINE__, BALLOC_KERNEL));
        std::memcpy(bytes, file.data(), file.size());
        package = bFixupPackage(bytes, uint32_t(file.size()), 0, "overlays.gcp");
        EXPECT_NE(package, nullptr);
        bLoadPackageResources(package, 0xFFFFFFFF, BRESOURCEGROUP_DEFAULT, 0);
        return bkFindTextureByCRC(bkStringCRC("solid.tex", 0), package->packageId, BRESOURCEGROUP_ANY, 0);
    }

    // A texture overlay read from its record, drawing the texture, under the parent.
    CFWorldNodeTextureOverlay* Quad(const std::string& name, CFWorldNode* parent, float x, float y, float width,
                                    float height, int priority, int colour, _TBTexture* texture, bool clip = false)
    {
        WsTextureOverlay record;
        record.overlay.node.transform = WsPlacement{{x, y, 0}, {1, 1, 1}, {0, 0, 0, 1}};
        record.overlay.priority = int8_t(priority);
        record.overlay.width = width, record.overlay.height = height;
        record.overlay.pivotX = record.overlay.pivotY = 0.5f;
        record.overlay.clip = clip;
        record.colour = {colour, colour, colour, colour};
        WsTokens tokens;
        wsTextureOverlay(&tokens, record);
        auto* overlay = MakeOverlay<CFWorldNodeTextureOverlay>(name, parent, FWORLDNODESUBTYPE_TEXTUREOVERLAY);
        Read(overlay, tokens, WsForm::Binary);
        overlay->fDirectTexture = texture;
        return overlay;
    }

    // A clipping container read from its record, under the parent.
    CFWorldNodeOverlay* Window(const std::string& name, CFWorldNode* parent, float x, float y, float width,
                               float height, int priority)
    {
        WsOverlay record;
        record.node.transform = WsPlacement{{x, y, 0}, {1, 1, 1}, {0, 0, 0, 1}};
        record.priority = int8_t(priority);
        record.width = width, record.height = height;
        record.pivotX = record.pivotY = 0.5f;
        record.clip = true;
        WsTokens tokens;
        wsOverlay(&tokens, record);
        CFWorldNodeOverlay* overlay = MakeOverlay(name, parent);
        Read(overlay, tokens, WsForm::Binary);
        return overlay;
    }

    static std::vector<int> Pixel(int x, int y)
    {
        uint8_t rgba[4];
        plGXReadEFB(x, y, 1, 1, rgba);
        return {rgba[0], rgba[1], rgba[2]};
    }

    _TBPackageIndex* package = nullptr;
};

TEST_F(OverlayPictures, ASetDrawsItsOverlaysInOrderComposedAndClipped)
{
    _TBTexture* texture = SolidTexture(0x8040C8FF);   // (128, 64, 200), opaque
    ASSERT_NE(texture, nullptr);
    CFWorldNodeOverlaySet* set = MakeSet("screen");
    // Solid at (-100, 50), and over it its child Half, 60 right and 20 down
    // of it, at half its colour; then a clipping Window about (150, -100)
    // holding the larger Big, and After below it, beside the Window.
    CFWorldNodeTextureOverlay* solid = Quad("Solid", set, -100, 50, 100, 100, 10, 128, texture);
    Quad("Half", solid, 60, -20, 100, 100, 20, 64, texture);
    CFWorldNodeOverlay* window = Window("Window", set, 150, -100, 100, 50, 30);
    Quad("Big", window, 0, 0, 200, 200, 40, 128, texture);
    Quad("After", set, 150, -180, 40, 40, 50, 128, texture);
    set->PostLoadFixup(world, 0);
    set->Update();

    bdBeginScene();
    bdClear(16, 32, 48, 255, 1.0f, 0, 0x1F);
    set->Render_Foreground(nullptr);
    bdEndScene();
    bCheckPicture("overlay/set.png", 2);

    // By hand. Overlay units are 0.8 pixels across and 0.9333 down about
    // (256, 224). Colour bytes: 127 for Solid (1.0 of the root's 127), 63
    // for Half (0.5 of Solid's 127). The texture stage doubles texel times
    // colour, 2 x ((t x c) >> 8), and the frame keeps 6 bits a channel,
    // widened as v << 2 | v >> 4: the texel (128, 64, 200) shows as
    // (125, 60, 199) at 127 and (60, 28, 97) at 63.
    const std::vector<int> clear = {16, 32, 48}, full = {125, 60, 199}, half = {60, 28, 97};
    const struct {
        int x, y;
        const std::vector<int>& colour;
    } probes[] = {
        // Solid spans pixels 136 to 216 across and 130.7 to 224 down; Half,
        // 184 to 264 and 149.3 to 242.7, drawn after it.
        {150, 140, full}, {200, 200, half}, {250, 235, half}, {135, 140, clear}, {150, 129, clear},
        // The Window's rectangle: pixels 336 to 416 across, 294 to 340 down
        // (its height of 46.7 cut to 46); Big would reach 296 to 456 and 224 to 410.
        {350, 300, full}, {415, 339, full}, {320, 300, clear}, {350, 345, clear}, {350, 292, clear},
        // After, beside the Window under the root, ends its clip: drawn in
        // full about (376, 392), outside the Window's rectangle.
        {376, 392, full}, {362, 376, full},
    };
    for (const auto& probe : probes)
        EXPECT_EQ(Pixel(probe.x, probe.y), probe.colour) << probe.x << ", " << probe.y;
    EXPECT_EQ(window->fColour[3], 127);
}

}   // namespace
