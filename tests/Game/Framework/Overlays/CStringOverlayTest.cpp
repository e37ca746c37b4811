// Text overlays over the resident package's font.
#include <vector>

#include "Framework/Overlays/COverlaySet.h"
#include "Framework/Overlays/CStringOverlay.h"
#include "ResidentEnv.h"
#include "bDisplay/bFont.h"
#include "feCore/CFResource.h"

namespace {

struct Box {
    int left = 512, top = 448, right = -1, bottom = -1;
    int count = 0;
};

// The pixels that are not the background's (or, with a darkness limit, whose
// red is below it), and their bounding box.
Box Ink(uint8_t r, uint8_t g, uint8_t b, int darkerThan = -1)
{
    std::vector<uint8_t> efb(512 * 448 * 4);
    plGXReadEFB(0, 0, 512, 448, efb.data());
    Box box;
    for (int y = 0; y < 448; ++y) {
        for (int x = 0; x < 512; ++x) {
            const uint8_t* p = &efb[(size_t(y) * 512 + size_t(x)) * 4];
            if (darkerThan >= 0 ? p[0] >= darkerThan : std::abs(p[0] - r) + std::abs(p[1] - g) + std::abs(p[2] - b) <= 6)
                continue;
            box.left = std::min(box.left, x);
            box.right = std::max(box.right, x);
            box.top = std::min(box.top, y);
            box.bottom = std::max(box.bottom, y);
            ++box.count;
        }
    }
    return box;
}

struct Strings : ResidentEnv {
    void SetUp() override
    {
        ResidentEnv::SetUp();
        set = new ("File", 0, BALLOC_GAME) COverlaySet(0.0f, "strings", OVERLAYSET_SHOWN);
        CMode_Overlays::m_pOverlayManager->AddOverlaySet(set, 1);
    }
    CStringOverlay* Make(const char16_t* text, uint32_t stringFlags = 0, float alpha = 1.0f)
    {
        auto* overlay = new ("File", 0, BALLOC_GAME)
            CStringOverlay(0, 0, text, CMode_Overlays::m_pMainFont, 1, 1, 1, alpha, OVERLAYFLAG_ALPHABLEND, stringFlags);
        set->AddOverlay(overlay, 1);
        return overlay;
    }
    static const _TBFont* Font() { return static_cast<const _TBFont*>(CMode_Overlays::m_pMainFont->fResource); }
    static float Width(const char16_t* text)
    {
        float width = 0, height = 0;
        bdFontExtent(Font(), text, -1, &width, &height, CStringOverlay::FontPrintCallback, nullptr);
        return width;
    }

    COverlaySet* set = nullptr;
};

TEST_F(Strings, TheMasterStringsAndTheFontAreIn)
{
    ASSERT_TRUE(CMode_Overlays::m_pMainFont->fIsLoaded());
    EXPECT_EQ(std::u16string(CMode_Overlays::m_pStringTable->FindString("LOADING", 0)), u"LOADING");
    EXPECT_EQ(std::u16string(CMode_Overlays::m_pStringTable->FindString("NOT_A_KEY", 0)), u"NO STRING");
    ASSERT_NE(CMode_Overlays::m_pTextures[OVERLAYS_BUTTON_A], nullptr);
    EXPECT_TRUE(CMode_Overlays::m_pTextures[OVERLAYS_BUTTON_A]->fIsLoaded());
    for (int i = 0; i < OVERLAYS_BUTTON_TEXTURES; ++i) {
        if (i != OVERLAYS_BUTTON_A) {
            EXPECT_EQ(CMode_Overlays::m_pTextures[i], nullptr) << i;
        }
    }
}

TEST_F(Strings, TheSizeIsMeasuredUntilTheBoxIsFixed)
{
    CStringOverlay* text = Make(u"Gulpo");
    EXPECT_EQ(text->m_halfWidth, 0.0f);
    ASSERT_EQ(text->SetObjectMatrix(), 1);
    EXPECT_FLOAT_EQ(text->m_halfWidth * 2.0f, Width(u"Gulpo"));
    EXPECT_FLOAT_EQ(text->m_halfHeight * 2.0f, Font()->lineHeight);
    text->SetString(u"Gulpo eats dots");
    EXPECT_EQ(text->m_halfWidth, 0.0f);
    text->SetObjectMatrix();
    EXPECT_FLOAT_EQ(text->m_halfWidth * 2.0f, Width(u"Gulpo eats dots"));
    // A fixed box keeps its size through a new text and a new font.
    text->m_stringFlags |= STRINGFLAG_FIXEDBOX;
    text->SetSize(300, 100);
    text->SetString(u"x");
    text->SetFont(CMode_Overlays::m_pMainFont);
    text->SetObjectMatrix();
    EXPECT_EQ(text->m_halfWidth, 150.0f);
}

TEST_F(Strings, TextIsCutAndCasedAsTheFlagsSay)
{
    std::u16string longText(300, u'a');
    CStringOverlay* text = Make(longText.c_str());
    EXPECT_EQ(text->m_length, 255u);
    EXPECT_EQ(text->m_text[255], 0);
    const struct {
        uint32_t flags;
        const char16_t* in;
        const char16_t* out;
    } cases[] = {
        {0, u"Mixed Case \u00e9", u"Mixed Case \u00e9"},
        {STRINGFLAG_UPPERCASE, u"Mixed Case \u00e9", u"MIXED CASE \u00c9"},
        {STRINGFLAG_LOWERCASE, u"Mixed Case \u00c9", u"mixed case \u00e9"},
        {STRINGFLAG_UPPERCASE | STRINGFLAG_LOWERCASE, u"Mixed", u"MIXED"},
    };
    for (const auto& c : cases) {
        text->m_stringFlags = c.flags;
        text->SetString(c.in);
        EXPECT_EQ(std::u16string(text->m_text), std::u16string(c.out)) << std::hex << c.flags;
    }
    text->SetString(nullptr);
    EXPECT_EQ(text->m_length, 0u);
}

TEST_F(Strings, EmptyTextsAndMissingFontsAreCulled)
{
    CStringOverlay* empty = Make(u"");
    EXPECT_EQ(empty->SetObjectMatrix(), 0);
    CStringOverlay* noFont = Make(u"text");
    noFont->SetFont(nullptr);
    EXPECT_EQ(noFont->SetObjectMatrix(), 0);
    // A font whose package is not in.
    auto* absent = new ("File", 0, BALLOC_GAME) CFResource(0, "absent.ttf", EFResourceClientType(BRESOURCETYPE_FONT));
    noFont->SetFont(absent);
    EXPECT_EQ(noFont->SetObjectMatrix(), 0);
    ClearTo(0, 0, 0);
    noFont->Draw();
    EXPECT_EQ(Ink(0, 0, 0).count, 0);
    noFont->SetFont(nullptr);
    absent->Release();
}

// White text on black, drawn by the manager; an alpha below 1/127 draws nothing.
TEST_F(Strings, TextDrawsInItsColourUnlessItsAlphaRoundsToNothing)
{
    ClearTo(0, 0, 0);
    CStringOverlay* faint = Make(u"LOADING", 0, 1.0f / 128.0f);
    faint->m_pRoot = nullptr;   // loose: not culled by the set, drawn by hand
    faint->m_drawAlpha = 1.0f;
    faint->SetObjectMatrix();
    faint->Draw();
    EXPECT_EQ(Ink(0, 0, 0).count, 0);
    delete faint;

    CStringOverlay* text = Make(u"LOADING");
    CMode_Overlays::m_pOverlayManager->Draw();
    const Box box = Ink(0, 0, 0);
    ASSERT_GT(box.count, 0);
    // Centred on the screen's middle, as wide as measured.
    const float width = Width(u"LOADING");
    EXPECT_NEAR((box.left + box.right) / 2.0, 256.0, 2.0);
    EXPECT_LE(box.right - box.left + 1, int(width) + 1);
    // Red scaled by 117 and green by 127: the font's texture times the
    // vertex colour, doubled, clamps both to full.
    text->SetInfo(OVERLAYINFO_COLOUR, 0.5f, 0.5f, 0.0f, 1.0f);
    ClearTo(0, 0, 0);
    CMode_Overlays::m_pOverlayManager->Draw();
    uint8_t brightest[4] = {};
    for (int y = box.top; y <= box.bottom; ++y)
        for (int x = box.left; x <= box.right; ++x) {
            uint8_t rgba[4];
            Pixel(x, y, rgba);
            if (rgba[1] > brightest[1])
                std::copy(rgba, rgba + 4, brightest);
        }
    // Red trunc(0.5 x 117) = 58 to green trunc(0.5 x 127) = 63, both
    // doubled by the texture stage: at most 116 and 126.
    EXPECT_NEAR(double(brightest[0]) / double(brightest[1]), 58.0 / 63.0, 0.03);
    EXPECT_LE(brightest[1], 126 + 2);
    EXPECT_GT(brightest[1], 100);
    EXPECT_EQ(brightest[2], 0);
}

// The shadow: black at half the alpha, 1.5 units right and down, under the text.
TEST_F(Strings, TheDropShadowLiesRightAndDownInBlack)
{
    ClearTo(255, 255, 255);
    CStringOverlay* text = Make(u"I I I", 0);
    text->SetInfo(OVERLAYINFO_COLOUR, 0, 0, 0, 1);
    CMode_Overlays::m_pOverlayManager->Draw();
    const Box plain = Ink(255, 255, 255);
    // White text (234, 254, 254 on the screen) with a shadow: only the shadow is dark.
    ClearTo(255, 255, 255);
    text->SetInfo(OVERLAYINFO_COLOUR, 1, 1, 1, 1);
    text->m_stringFlags |= STRINGFLAG_SHADOW;
    text->m_shadowOffsetX = text->m_shadowOffsetY = 3.0f;
    CMode_Overlays::m_pOverlayManager->Draw();
    const Box shadow = Ink(255, 255, 255, 200);
    ASSERT_GT(plain.count, 0);
    ASSERT_GT(shadow.count, 0);
    EXPECT_NEAR(shadow.left - plain.left, 3, 1);
    EXPECT_NEAR(shadow.top - plain.top, 3, 1);
    EXPECT_NE(text->m_stringFlags & STRINGFLAG_SHADOW, 0u) << "the flag is given back";
    // Half the alpha: the shadow's darkest pixel is about half way to black.
    uint8_t darkest[4] = {255, 255, 255, 255};
    for (int y = shadow.top; y <= shadow.bottom; ++y)
        for (int x = shadow.left; x <= shadow.right; ++x) {
            uint8_t rgba[4];
            Pixel(x, y, rgba);
            if (rgba[0] < darkest[0])
                std::copy(rgba, rgba + 4, darkest);
        }
    EXPECT_NEAR(darkest[0], 255 - 255 * 126 / 255, 6) << "alpha trunc(127 x 0.5) = 63, doubled";
}

TEST_F(Strings, TheXGlyphIsTheAButtonAndOtherCodesDrawNothing)
{
    const float line = Font()->lineHeight;
    CStringOverlay probe(0, 0, u"", CMode_Overlays::m_pMainFont, 1, 1, 1, 1, 0, 0);
    probe.m_lineHeight = line;
    float width = 0, height = 0;
    bdFontExtent(Font(), u"@(X)", -1, &width, &height, CStringOverlay::FontPrintCallback, &probe);
    EXPECT_FLOAT_EQ(width, line);
    width = 0;
    bdFontExtent(Font(), u"a@(Y)", -1, &width, &height, CStringOverlay::FontPrintCallback, &probe);
    EXPECT_FLOAT_EQ(width, Width(u"a"));
    // Without the button's texture the glyph is not drawn either.
    CFTextureResource* buttonTexture = CMode_Overlays::m_pTextures[OVERLAYS_BUTTON_A];
    CMode_Overlays::m_pTextures[OVERLAYS_BUTTON_A] = nullptr;
    width = 0;
    bdFontExtent(Font(), u"a@(X)", -1, &width, &height, CStringOverlay::FontPrintCallback, &probe);
    EXPECT_FLOAT_EQ(width, Width(u"a"));
    CMode_Overlays::m_pTextures[OVERLAYS_BUTTON_A] = buttonTexture;
    // Drawn: the button's green in its square.
    ClearTo(0, 0, 0);
    CStringOverlay* button = Make(u"@(X)");
    CMode_Overlays::m_pOverlayManager->Draw();
    const Box box = Ink(0, 0, 0);
    EXPECT_NEAR(box.right - box.left + 1, int(line), 2);
    // The button's green face (0, 200, 100) under the ring, off the letter.
    const int x = box.left + (box.right - box.left) / 5, y = (box.top + box.bottom) / 2;
    uint8_t green[4];
    Pixel(x, y, green);
    EXPECT_GT(green[1], 150);
    EXPECT_LT(green[0], 20);
    // Red text turns the glyph's green to nothing, unless the light-glyph
    // bit gives the glyph (117, 127, 127) of its own.
    button->SetInfo(OVERLAYINFO_COLOUR, 1, 0, 0, 1);
    ClearTo(0, 0, 0);
    CMode_Overlays::m_pOverlayManager->Draw();
    Pixel(x, y, green);
    EXPECT_LT(green[1], 8);
    button->m_stringFlags |= STRINGFLAG_LIGHTGLYPHS;
    ClearTo(0, 0, 0);
    CMode_Overlays::m_pOverlayManager->Draw();
    Pixel(x, y, green);
    EXPECT_GT(green[1], 150);
}

TEST_F(Strings, RevealShowsADoubledAtSignInOneStep)
{
    CStringOverlay* text = Make(u"Go@@!", STRINGFLAG_REVEAL);
    text->m_revealInterval = 2.0f;
    std::vector<uint32_t> counts;
    for (int frame = 0; frame < 8; ++frame) {
        text->Update();
        counts.push_back(text->m_revealed);
    }
    EXPECT_EQ(counts, (std::vector<uint32_t>{1, 1, 2, 2, 4, 4, 5, 5}));
    EXPECT_EQ(text->m_stringFlags & STRINGFLAG_REVEAL, 0u) << "done";
    // A glyph code appears with its at sign and parenthesis; a delay comes first.
    text->SetString(u"@(X)ab");
    text->m_revealed = 0;
    text->m_revealDelay = 2.0f;
    text->m_revealTimer = 0.0f;
    text->m_stringFlags |= STRINGFLAG_REVEAL;
    counts.clear();
    for (int frame = 0; frame < 5; ++frame) {
        text->Update();
        counts.push_back(text->m_revealed);
    }
    EXPECT_EQ(counts, (std::vector<uint32_t>{0, 0, 3, 3, 4}));
}

}   // namespace
