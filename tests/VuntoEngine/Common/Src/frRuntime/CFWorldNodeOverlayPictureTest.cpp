// Overlays drawn through their set onto a 512 by 448 display: the colour a
// child takes from its parent, the draw order of the priorities, and a
// clipping container whose rectangle holds until an overlay beside it ends
// it. Read from the records the world-script writer makes. Then what each
// kind draws without its texture or actor, against what it draws with one.
#include <cstring>
#include <utility>
#include <vector>

#include "../../../../Korba/Common/Src/bDisplay/bPictureCheck.h"
#include "Platform/plGraphics.h"
#include "Platform/plOS.h"
#include "bDisplay/bDisplay.h"
#include "bDisplay/bPrimitive.h"
#include "bDisplay/bTexture.h"
#include "bDisplay/bView.h"
#include "bKernel/bKernel.h"
#include "bKernel/bPackage.h"
#include "bKernel/bResource.h"
#include "bKernel/bString.h"
#include "bKernel/heap/bHeap.h"
#include "feCore/CFResource.h"
#include "frOverlayTestEnv.h"
#include "frRuntime/CFWorldNodeMeshOverlay.h"
#include "frRuntime/CFWorldNodeRoom.h"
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

    // An 8 by 8 texture of the colour (red << 24 | green << 16 | blue << 8 |
    // alpha, 8 bits a channel) inside a ring two texels wide of the other.
    _TBTexture* SolidTexture(uint32_t rgba, uint32_t ring)
    {
        TexSource source;
        EXPECT_TRUE(texFormatFromName("RGBA8", &source.format));
        TexImage image{8, 8, {}};
        for (int i = 0; i < 64; ++i) {
            const bool inner = i % 8 >= 2 && i % 8 < 6 && i / 8 >= 2 && i / 8 < 6;
            for (int k = 0; k < 4; ++k)
                image.rgba.push_back(uint8_t((inner ? rgba : ring) >> (24 - 8 * k)));
        }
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
    _TBTexture* SolidTexture(uint32_t rgba) { return SolidTexture(rgba, rgba); }

    // A texture client holding the texture as a loaded one would (one reference, the overlay's).
    static CFTextureResource* Client(_TBTexture* texture)
    {
        auto* client = new ("File", 0, FALLOC_RUNTIME) CFTextureResource(0, 0u);
        client->fTexture = texture;
        return client;
    }

    // Draws the (fixed-up) set's overlays over a clear frame; the triangles drawn.
    static uint64_t Draw(CFWorldNodeOverlaySet* set, TFRoomViewInfo* view = nullptr)
    {
        set->Update();
        bdBeginScene();
        bdClear(16, 32, 48, 255, 1.0f, 0, 0x1F);
        const uint64_t before = plGXGetCounters().triangles;
        set->Render_Foreground(view);
        bdEndScene();
        return plGXGetCounters().triangles - before;
    }

    // Whether every pixel of the frame has the clear colour.
    static bool AllClear()
    {
        for (int y = 0; y < 448; ++y)
            for (int x = 0; x < 512; ++x)
                if (Pixel(x, y) != kClear)
                    return false;
        return true;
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
    static inline const std::vector<int> kClear = {16, 32, 48};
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

// A texture overlay without any texture draws its rectangle untextured in
// its colour: 127 on every channel as given, kept in the frame's 6 bits as
// 31 << 2 | 31 >> 4 = 125. 100 by 50 units about the middle are pixels 216
// to 296 across and 200.7 to 247.3 down: two triangles.
TEST_F(OverlayPictures, ATextureOverlayWithoutATextureDrawsItsRectangleUntextured)
{
    CFWorldNodeOverlaySet* set = MakeSet("screen");
    Quad("Plain", set, 0, 0, 100, 50, 10, 128, nullptr);
    set->PostLoadFixup(world, 0);
    EXPECT_EQ(Draw(set), 2u);
    const std::vector<int> grey = {125, 125, 125};
    for (const auto& [x, y] : {std::pair{216, 201}, {295, 201}, {216, 246}, {295, 246}, {256, 224}})
        EXPECT_EQ(Pixel(x, y), grey) << x << ", " << y;
    for (const auto& [x, y] : {std::pair{215, 224}, {296, 224}, {256, 199}, {256, 248}})
        EXPECT_EQ(Pixel(x, y), kClear) << x << ", " << y;
}

// A screen set without a room is listed once for each view of its sector,
// those seen through a linked portal (a mirror) too: it draws in the
// frame's own view only, so that a see-through overlay is not laid twice.
TEST_F(OverlayPictures, AScreenSetDrawsOnlyInTheViewNotSeenThroughALinkedPortal)
{
    CFWorldNodeOverlaySet* set = MakeSet("screen");
    Quad("Plain", set, 0, 0, 100, 50, 10, 128, nullptr);
    set->PostLoadFixup(world, 0);
    TFRoomViewInfo view{};
    EXPECT_EQ(Draw(set, &view), 2u);
    view.viewFlags = FROOMVIEW_WARPED | FROOMVIEW_LASTLINKED;
    EXPECT_EQ(Draw(set, &view), 0u);
    EXPECT_TRUE(AllClear());
}

// A box of 200 by 100 units about the middle, its border 10 units and a
// quarter of the texture: the texture's ring of two texels (200, 40, 40)
// stretches over the corners and edges, 8 pixels across (176 to 184 and 328
// to 336) and 9.3 down (177.3 to 186.7 and 261.3 to 270.7); its centre
// (128, 64, 200) over the rest. Texel t under colour 127 shows as
// 2 x ((t x 127) >> 8) in 6 bits: (199, 36, 36) and (125, 60, 199). Nine
// cells of two triangles; without a texture client, nothing.
TEST_F(OverlayPictures, ABoxStretchesItsTextureOverNineCellsAndDrawsNothingWithoutIt)
{
    _TBTexture* texture = SolidTexture(0x8040C8FF, 0xC82828FF);
    ASSERT_NE(texture, nullptr);
    CFWorldNodeOverlaySet* set = MakeSet("screen");
    auto* box = MakeOverlay<CFWorldNodeTextureBoxOverlay>("box", set, FWORLDNODESUBTYPE_TEXTUREBOXOVERLAY);
    box->fWidth = 200;
    box->fHeight = 100;
    box->fPivotX = box->fPivotY = 0.5f;
    box->fBorder = 10;
    box->fTextureBorder = 0.25f;
    box->ShowNode(1);
    box->fTexture = Client(texture);
    set->PostLoadFixup(world, 0);
    EXPECT_EQ(Draw(set), 18u);
    const std::vector<int> ring = {199, 36, 36}, centre = {125, 60, 199};
    const struct {
        int x, y;
        const std::vector<int>& colour;
    } probes[] = {
        {180, 181, ring}, {256, 181, ring},   {332, 181, ring},   {180, 224, ring},  {332, 224, ring},
        {180, 266, ring}, {256, 266, ring},   {332, 266, ring},   {256, 224, centre}, {220, 210, centre},
        {175, 224, kClear}, {337, 224, kClear}, {256, 176, kClear}, {256, 271, kClear},
    };
    for (const auto& probe : probes)
        EXPECT_EQ(Pixel(probe.x, probe.y), probe.colour) << probe.x << ", " << probe.y;
    box->UnregisterResourceClients();
    EXPECT_EQ(Draw(set), 0u);
    EXPECT_TRUE(AllClear());
}

// A pie chart of 100 units square about the middle, from 0 to 360 degrees:
// four triangles from the centre to the circle through the corners, 70.7
// units out, a diamond whose tips lie 56.6 pixels across and 66 down from
// (256, 224). Without a texture client, nothing.
TEST_F(OverlayPictures, APieChartDrawsItsWedgesAndNothingWithoutATexture)
{
    _TBTexture* texture = SolidTexture(0x8040C8FF);
    ASSERT_NE(texture, nullptr);
    ASSERT_EQ(feSystem->f3DVertexBuffer.Create(BVERTTYPE_SINGLE, 64), 1);
    CFWorldNodeOverlaySet* set = MakeSet("screen");
    auto* pie = MakeVariant<CFWorldNodePieChartOverlay>("pie", set);
    pie->fWidth = pie->fHeight = 100;
    pie->fPivotX = pie->fPivotY = 0.5f;
    pie->ShowNode(1);
    pie->fTexture = Client(texture);
    set->PostLoadFixup(world, 0);
    EXPECT_EQ(Draw(set), 4u);
    const std::vector<int> full = {125, 60, 199};
    // Inside: the middle, (31, 27) units up and right, 64 units up; outside:
    // (62.5, 53.6) units, a corner of the rectangle.
    for (const auto& [x, y] : {std::pair{256, 224}, {281, 199}, {256, 165}, {231, 249}})
        EXPECT_EQ(Pixel(x, y), full) << x << ", " << y;
    for (const auto& [x, y] : {std::pair{306, 174}, {216, 270}, {314, 224}, {256, 292}})
        EXPECT_EQ(Pixel(x, y), kClear) << x << ", " << y;
    pie->UnregisterResourceClients();
    EXPECT_EQ(Draw(set), 0u);
    EXPECT_TRUE(AllClear());
    feSystem->f3DVertexBuffer.Destroy();
}

// A mesh overlay without an actor registers no client and draws nothing:
// no triangle, the frame clear, the display's viewport left as it was.
TEST_F(OverlayPictures, AMeshOverlayWithoutAnActorDrawsNothing)
{
    CFWorldNodeOverlaySet* set = MakeSet("screen");
    auto* mesh = MakeOverlay<CFWorldNodeMeshOverlay>("mesh", set, FWORLDNODESUBTYPE_MESHOVERLAY);
    mesh->fWidth = mesh->fHeight = 64;
    mesh->fPivotX = mesh->fPivotY = 0.5f;
    mesh->ShowNode(1);
    mesh->RegisterResourceClients(world, 0, 0);
    EXPECT_EQ(mesh->fActor, nullptr);
    bdSetViewport(0, 0, 512, 448);
    set->PostLoadFixup(world, 0);
    EXPECT_EQ(Draw(set), 0u);
    EXPECT_TRUE(AllClear());
    EXPECT_EQ(bViewInfo.viewportWidth, 512.0f);
    EXPECT_EQ(bViewInfo.viewportLeft, 0.0f);
    mesh->UnregisterResourceClients();
}

}   // namespace
