// Texture overlays: sizes from the texture, corners, mirrors, tiles and the border.
#include "Framework/Overlays/COverlaySet.h"
#include "Framework/Overlays/CTextureOverlay.h"
#include "OverlayTestEnv.h"
#include "ResidentEnv.h"
#include "bDisplay/bTexture.h"
#include "feCore/CFResource.h"

namespace {

struct Textures : ResidentEnv {
    void SetUp() override
    {
        ResidentEnv::SetUp();
        set = new ("File", 0, BALLOC_GAME) COverlaySet(0.0f, "textures", OVERLAYSET_SHOWN);
        CMode_Overlays::m_pOverlayManager->AddOverlaySet(set, 1);
    }
    CTextureOverlay* Make(float x, float y, float width, float height, CFTextureResource* texture,
                          uint32_t textureFlags = 0)
    {
        auto* overlay = new ("File", 0, BALLOC_GAME)
            CTextureOverlay(x, y, width, height, texture, 1, 1, 1, 1, OVERLAYFLAG_ALPHABLEND, textureFlags);
        set->AddOverlay(overlay, 1);
        return overlay;
    }
    static CFTextureResource* Button() { return CMode_Overlays::m_pTextures[OVERLAYS_BUTTON_A]; }

    COverlaySet* set = nullptr;
};

TEST_F(Textures, ASizeNotGivenComesFromTheTexture)
{
    CTextureOverlay* whole = Make(0, 0, 0, 0, Button());
    CMode_Overlays::m_pOverlayManager->Draw();
    EXPECT_EQ(whole->m_halfWidth, 16.0f);
    EXPECT_EQ(whole->m_halfHeight, 16.0f);
    // Keeping the aspect of a 64 x 32 picture.
    const struct {
        float width, height;
        uint32_t flags;
        float halfWidth, halfHeight;
    } cases[] = {
        {100, 0, TEXTUREFLAG_KEEPASPECT, 50, 25},
        {0, 100, TEXTUREFLAG_KEEPASPECT, 100, 50},
        {100, 0, 0, 50, 16},
        {0, 0, TEXTUREFLAG_KEEPASPECT, 32, 16},
        {10, 20, TEXTUREFLAG_KEEPASPECT, 5, 10},
    };
    _TBTexture picture{};
    picture.width = 64;
    picture.height = 32;
    for (const auto& c : cases) {
        CTextureOverlay overlay(0, 0, c.width, c.height, nullptr, 1, 1, 1, 1, 0, c.flags);
        overlay.TakeSizeFrom(&picture);
        EXPECT_EQ(overlay.m_halfWidth, c.halfWidth) << c.width << " x " << c.height;
        EXPECT_EQ(overlay.m_halfHeight, c.halfHeight) << c.width << " x " << c.height;
    }
}

TEST_F(Textures, AMissingTextureDrawsAPlainQuadAndATileRepeats)
{
    auto* absent = new ("File", 0, BALLOC_GAME) CFTextureResource(0, "absent.tex");
    CTextureOverlay* plain = Make(-100, 0, 40, 40, absent);
    plain->SetInfo(OVERLAYINFO_COLOUR, 1, 0, 0, 1);
    CTextureOverlay* tiled = Make(100, 0, 64, 64, Button(), TEXTUREFLAG_TILE);
    tiled->SetInfo(OVERLAYINFO_SCALE, 2, 3, 0, 0);
    ClearTo(0, 0, 0);
    CMode_Overlays::m_pOverlayManager->Draw();
    // Red 1.0 as 117, alpha 127 doubled to 254 of 255.
    ExpectPixel(256 - 100, 224, 117 * 254 / 255, 0, 0);
    EXPECT_EQ(tiled->m_u1, 2.0f);
    EXPECT_EQ(tiled->m_v1, 3.0f);
    EXPECT_EQ(tiled->m_halfWidth, 32.0f);
    plain->m_pTexture = nullptr;
    absent->Release();
}

// The four corners: the root's colour on all of them, or per corner with a gradient.
TEST_F(Textures, CornersTakeTheRootsColourAndTheGradient)
{
    set->m_pRoot->SetInfo(OVERLAYINFO_COLOUR, 1.0f, 0.5f, 1.0f, 1.0f);
    set->m_pRoot->SetInfo(OVERLAYINFO_COLOUR2, 1.0f, 1.0f, 0.0f, 1.0f);
    CTextureOverlay* quad = Make(0, 0, 100, 100, nullptr);
    quad->Init(0, 0, 100, 100, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f, OVERLAYFLAG_ALPHABLEND);
    quad->InitTextureOverlay(nullptr, 0);
    set->AddOverlay(quad, 1);
    ClearTo(0, 0, 0);
    CMode_Overlays::m_pOverlayManager->Draw();
    // Green 1.0 x the root's 0.5: trunc(0.5 x 127) = 63 everywhere.
    ExpectPixel(256, 224 - 45, 0, 63 * 254 / 255, 0);
    ExpectPixel(256, 224 + 45, 0, 63 * 254 / 255, 0);
    // Vertical gradient: the bottom corners take the second colour, blue 1.0
    // times the root's second colour's blue 0.0; the top stays green.
    quad->m_flags |= OVERLAYFLAG_VGRADIENT;
    ClearTo(0, 0, 0);
    CMode_Overlays::m_pOverlayManager->Draw();
    ExpectPixel(256, 224 - 49, 0, 63 * 254 / 255 * 99 / 100, 0);
    uint8_t bottom[4];
    Pixel(256, 224 + 49, bottom);
    EXPECT_LT(bottom[1], 4) << "green fades to nothing at the bottom";
    EXPECT_LT(bottom[2], 4) << "the second colour's blue is cut by the root's";
}

TEST_F(Textures, MirrorsSwapTheTextureCoordinates)
{
    CTextureOverlay* normal = Make(-60, 0, 32, 32, Button());
    CTextureOverlay* mirrored = Make(60, 0, 32, 32, Button(), TEXTUREFLAG_MIRRORX | TEXTUREFLAG_MIRRORY);
    (void)normal;
    (void)mirrored;
    ClearTo(0, 0, 0);
    CMode_Overlays::m_pOverlayManager->Draw();
    // The button's letter leans the same both sides but upside down: its
    // bar sits below the middle normally and above it mirrored top to bottom.
    uint8_t a[4], b[4];
    Pixel(256 - 60, 224 + 3, a);
    Pixel(256 + 60, 224 - 4, b);
    EXPECT_GT(a[0], 200) << "the bar, white";
    EXPECT_GT(b[0], 200) << "the bar, mirrored";
}

TEST_F(Textures, TheBorderIsBuiltInItsColoursAndOnlyWhenItChanges)
{
    CTextureOverlay* raised = Make(0, 0, 100, 60, nullptr, TEXTUREFLAG_BORDERRAISED);
    CMode_Overlays::m_pOverlayManager->Draw();
    // Light left and top (234, 254, 254), dark right and bottom; alpha
    // trunc(1.0 x 0.25 x 127) = 31.
    for (int i = 0; i < 12; ++i) {
        const _TBPrimVertex& v = raised->m_border[i];
        const int light = i < 6 ? 1 : 0;
        EXPECT_EQ(v.colour[0], light * 234) << i;
        EXPECT_EQ(v.colour[1], light * 254) << i;
        EXPECT_EQ(v.colour[3], 31) << i;
    }
    // Outer and inner corners, 3 units apart: bottom-left, top-left, ...
    EXPECT_EQ(raised->m_border[0].position[0], -50.0f);
    EXPECT_EQ(raised->m_border[0].position[1], -30.0f);
    EXPECT_EQ(raised->m_border[1].position[0], -47.0f);
    EXPECT_EQ(raised->m_border[1].position[1], -27.0f);
    EXPECT_EQ(raised->m_border[5].position[0], 47.0f);
    EXPECT_EQ(raised->m_border[5].position[1], 27.0f);
    EXPECT_EQ(raised->m_border[11].position[1], -27.0f);
    // Not rebuilt for the same alpha and size.
    raised->m_border[0].colour[0] = 7;
    CMode_Overlays::m_pOverlayManager->Draw();
    EXPECT_EQ(raised->m_border[0].colour[0], 7);
    // The echo's half alpha rebuilds it, and so does a new size.
    raised->m_flags |= OVERLAYFLAG_ECHO;
    CMode_Overlays::m_pOverlayManager->Draw();
    EXPECT_EQ(raised->m_border[0].colour[3], 15);
    raised->m_flags &= ~OVERLAYFLAG_ECHO;
    raised->m_drawAlpha = 0.5f;
    raised->SetSize(100, 60);
    raised->m_border[0].colour[0] = 7;
    CMode_Overlays::m_pOverlayManager->Draw();
    EXPECT_EQ(raised->m_border[0].colour[0], 234);
    // Sunken: dark first, light (117, 127, 127) last.
    CTextureOverlay* sunken = Make(0, 100, 20, 20, nullptr, TEXTUREFLAG_BORDERSUNKEN);
    CMode_Overlays::m_pOverlayManager->Draw();
    EXPECT_EQ(sunken->m_border[0].colour[0], 0);
    EXPECT_EQ(sunken->m_border[11].colour[0], 117);
    EXPECT_EQ(sunken->m_border[11].colour[2], 127);
}

// The light border's 234 and 254 reach the screen as they are here: the
// display's untextured stage does not double the vertex colour.
TEST_F(Textures, TheLightBorderOverBlack)
{
    Make(0, 0, 100, 60, nullptr, TEXTUREFLAG_BORDERRAISED)->SetInfo(OVERLAYINFO_COLOUR, 0, 0, 0, 1);
    ClearTo(0, 0, 0);
    CMode_Overlays::m_pOverlayManager->Draw();
    // The left edge, 1 unit in: 234 at alpha 31 doubled (62 of 255) over black.
    ExpectPixel(256 - 50 + 1, 224, 234 * 62 / 255, 254 * 62 / 255, 254 * 62 / 255);
    // The right edge is dark: nothing shows.
    ExpectPixel(256 + 50 - 2, 224, 0, 0, 0);
}

}   // namespace
