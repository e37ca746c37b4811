// Text overlays: the text sources and their capacity, the layouts worked out
// by hand in a font of known widths, the control codes' effects and their
// limits, and the circular and scrolling variants.
#include <cmath>

#include "frOverlayTestEnv.h"

namespace {

using TextOverlays = OverlayTest;

std::u16string TextOf(const CFWorldNodeStringOverlay* o) { return o->fText ? o->fText : u"(none)"; }

TEST_F(TextOverlays, NumbersAndTextsKeepToTheCapacity)
{
    auto* o = MakeOverlay<CFWorldNodeStringOverlay>("o", nullptr, FWORLDNODESUBTYPE_STRINGOVERLAY);
    o->SetIntAsString(-1234);
    EXPECT_EQ(o->fCapacity, 12);
    EXPECT_EQ(TextOf(o), u"-1234");
    o->SetFloatAsString(2.5f, 2);
    EXPECT_EQ(TextOf(o), u"2.50");
    // Past the capacity the text is cut.
    o->SetString(u"a text longer than twelve");
    EXPECT_EQ(TextOf(o), u"a text longe");
    EXPECT_EQ(o->fKey, 0u);
    EXPECT_EQ(o->fRebuild, 1);
    // The same key and offset do not fetch again; another offset does.
    o->SetString(0x1234, 0);
    EXPECT_EQ(o->fFetch, 1);
    o->fFetch = 0;
    o->SetString(0x1234, 0);
    EXPECT_EQ(o->fFetch, 0);
    o->SetString(0x1234, 1);
    EXPECT_EQ(o->fFetch, 1);
    // A block too large is not made: no text.
    auto* huge = MakeOverlay<CFWorldNodeStringOverlay>("huge", nullptr, FWORLDNODESUBTYPE_STRINGOVERLAY);
    huge->fCapacity = FSTRINGOVERLAY_MAX_CAPACITY + 1;
    huge->SetString(u"x");
    EXPECT_EQ(huge->fText, nullptr);
}

TEST_F(TextOverlays, ASingleLineIsAlignedInTheRectangle)
{
    struct Case {
        int horz, vert;
        float left, top;
    };
    // "Ab" is 14 wide, 10 high, in 100 by 40 with the pivot at the top left.
    for (const Case& c : {Case{FSTRINGALIGN_LEFT, FSTRINGALIGN_TOP, 0, 0}, Case{FSTRINGALIGN_CENTRE, FSTRINGALIGN_MIDDLE, 43, -15},
                          Case{FSTRINGALIGN_RIGHT, FSTRINGALIGN_BOTTOM, 86, -30}}) {
        CFWorldNodeStringOverlay* o = Text(u"Ab", 100, 40, 0, c.horz, c.vert);
        ASSERT_EQ(Lay(o), 2);
        EXPECT_FLOAT_EQ(Position(0).x[0], c.left) << c.horz;
        EXPECT_FLOAT_EQ(Position(0).y[0], c.top) << c.vert;
        EXPECT_FLOAT_EQ(Position(1).x[1], c.left + 14);
        EXPECT_FLOAT_EQ(Position(0).y[2], c.top - 10);
        EXPECT_EQ(o->fTextWidth, 14);
    }
}

TEST_F(TextOverlays, WrappedLinesLoseTheirTrailingSpaceAndCentre)
{
    // "Ab Ab" in 25: the first line is measured as "Ab" and centred on it.
    CFWorldNodeStringOverlay* o = Text(u"Ab Ab", 25, 40, 1, FSTRINGALIGN_CENTRE);
    ASSERT_EQ(Lay(o), 5);
    EXPECT_FLOAT_EQ(Position(0).x[0], 5.5f);
    EXPECT_FLOAT_EQ(Position(3).x[0], 5.5f);
    EXPECT_FLOAT_EQ(Position(3).y[0], -10);
    EXPECT_FLOAT_EQ(o->fTextHeight, 20);
    // A forced break also takes the width of the word's last letter off.
    o = Text(u"Ab\uE000Ab", 25, 40, 1, FSTRINGALIGN_CENTRE);
    Controls(o, {Control(6)});
    ASSERT_EQ(Lay(o), 4);
    EXPECT_FLOAT_EQ(Position(0).x[0], 12.5f - 4);
    EXPECT_FLOAT_EQ(Position(2).x[0], 5.5f);
    EXPECT_FLOAT_EQ(Position(2).y[0], -10);
    // A word wider than the rectangle leaves line 0 empty: the text is one
    // line taller for the bottom alignment, its glyphs still on the first line.
    o = Text(u"WWW", 20, 40, 1, FSTRINGALIGN_LEFT, FSTRINGALIGN_BOTTOM);
    ASSERT_EQ(Lay(o), 3);
    EXPECT_FLOAT_EQ(o->fTextHeight, 20);
    EXPECT_FLOAT_EQ(Position(0).y[0], -20);
}

TEST_F(TextOverlays, LinesPastTheEighthShareItsOffset)
{
    std::u16string text;
    std::vector<_TBStringTableLink> breaks;
    for (int line = 0; line < 10; ++line) {
        text += line % 2 ? u"AA" : u"A";
        text.push_back(char16_t(0xE000));
    }
    CFWorldNodeStringOverlay* o = Text(text, 40, 200, 1, FSTRINGALIGN_RIGHT);
    Controls(o, {Control(6)});
    ASSERT_EQ(Lay(o), 15);
    // The ninth and tenth lines sit where the eighth's offset puts them.
    const float eighth = Position(10).x[0];
    EXPECT_FLOAT_EQ(Position(12).x[0], eighth);
    EXPECT_FLOAT_EQ(Position(13).x[0], eighth);
    EXPECT_FLOAT_EQ(Position(13).y[0], -90);
}

TEST_F(TextOverlays, ControlCodesTintSlantAndWave)
{
    // Tint (128, 0, 0, 64) keeps red and halves alpha; the slant moves the
    // bottom edge by 3; the end closes the slant, then the tint.
    CFWorldNodeStringOverlay* o = Text(u"\uE000A\uE001b\uE002A\uE002W\uE002", 100, 40);
    Controls(o, {Control(4, 128, 0, 0, 64), Control(3, 30), Control(5)});
    ASSERT_EQ(Lay(o), 4);
    EXPECT_EQ(Position(0).red, 127);
    EXPECT_EQ(Position(0).green, 0);
    EXPECT_EQ(Position(0).alpha, 63);
    EXPECT_FLOAT_EQ(Position(1).x[2] - Position(1).x[0], 3);
    EXPECT_FLOAT_EQ(Position(2).x[2], Position(2).x[0]);
    EXPECT_EQ(Position(2).green, 0);
    EXPECT_EQ(Position(3).green, 127);   // both closed; the last end does nothing
    // A wave with a divisor of 0 counts it as 1: at time 0 s(i) = sin(step x i) x amplitude.
    CFSystem::timeRunning60ths = 0;
    o = Text(u"\uE000Ab", 100, 40);
    Controls(o, {Control(2, 0, 1, 20, 2)});
    ASSERT_EQ(Lay(o), 2);
    EXPECT_NEAR(Position(0).y[0], std::sin(1.0f) * 2.0f, 1e-5);
    EXPECT_NEAR(Position(0).y[1], std::sin(2.0f) * 2.0f, 1e-5);
    EXPECT_NEAR(Position(1).y[0], std::sin(2.0f) * 2.0f, 1e-5);
    EXPECT_FLOAT_EQ(Position(0).x[0], 0);
    // Codes past the entry's records, of unknown type, or without an entry do nothing.
    o = Text(u"A\uE005b\uE000", 100, 40);
    Controls(o, {Control(9)});
    EXPECT_EQ(Lay(o), 2);
    o = Text(u"A\uE000b", 100, 40);
    EXPECT_EQ(Lay(o), 2);
}

TEST_F(TextOverlays, AFifthEffectIsCountedNotApplied)
{
    std::u16string text = u"\uE000\uE000\uE000\uE000\uE001A\uE002b\uE002W";
    CFWorldNodeStringOverlay* o = Text(text, 100, 40);
    Controls(o, {Control(4, 128, 128, 128, 64), Control(4, 0, 0, 0, 0), Control(5)});
    ASSERT_EQ(Lay(o), 3);
    EXPECT_EQ(Position(0).alpha, 7);   // 127 halved four times; the fifth tint not applied
    EXPECT_EQ(Position(1).alpha, 7);   // the first end closes the fifth alone
    EXPECT_EQ(Position(2).alpha, 15);
}

TEST_F(TextOverlays, APictureIsAsHighAsALineAndKeepsItsAspect)
{
    CFWorldNodeStringOverlay* o = Text(u"A\uE000", 100, 40);
    Controls(o, {Control(1)});
    o->fGlyphScale = 2;
    ASSERT_EQ(Lay(o), 2);
    // Without its texture loaded it is square: 20 by 20 after A's 16.
    EXPECT_FLOAT_EQ(Position(1).x[0], 16);
    EXPECT_FLOAT_EQ(Position(1).x[1], 36);
    EXPECT_FLOAT_EQ(Position(1).y[2], -20);
    EXPECT_EQ(o->fGlyphs()[1].flags, FGLYPH_PICTURE);
}

TEST_F(TextOverlays, OnlyFiveHundredAndTwelveGlyphsAreDrawn)
{
    CFWorldNodeStringOverlay* o = Text(std::u16string(600, u'A'), 10000, 40);
    EXPECT_EQ(Lay(o), FSTRINGOVERLAY_POSITIONS);
}

TEST_F(TextOverlays, ScrollingTextMovesAndFades)
{
    auto* scrolling = MakeVariant<CFWorldNodeScrollingStringOverlay>("scrolling");
    Text(u"AAAAA", 100, 40, 0, FSTRINGALIGN_LEFT, FSTRINGALIGN_TOP, scrolling);   // 40 wide
    world->fModeTime = 60;
    const int count = Lay(scrolling);
    // One second at 60 a second from the start at -40: 20 on from where it was laid out.
    const float before = Position(0).x[0];
    scrolling->fScrollGlyphs(CFWorldNodeStringOverlay::positions, count, 60, 0, 0);
    EXPECT_FLOAT_EQ(Position(0).x[0] - before, 60 - 40);
    EXPECT_EQ(Position(0).alpha, 127);
    // A fade of 30: the first glyph (20 to 28) is 20 into the band.
    Lay(scrolling);
    scrolling->fScrollGlyphs(CFWorldNodeStringOverlay::positions, count, 60, 0, 30);
    EXPECT_EQ(Position(0).alpha, uint8_t(127 * 20 / 30));
    // Both speeds 0: still and unfaded.
    Lay(scrolling);
    scrolling->fScrollGlyphs(CFWorldNodeStringOverlay::positions, count, 0, 0, 30);
    EXPECT_FLOAT_EQ(Position(0).x[0], before);
    EXPECT_EQ(Position(0).alpha, 127);
    // A period of nothing does not scroll.
    scrolling->fWidth = 0;
    Lay(scrolling);
    scrolling->fTextWidth = 0;
    const float still = Position(0).x[0];
    scrolling->fScrollGlyphs(CFWorldNodeStringOverlay::positions, count, 60, 0, 0);
    EXPECT_FLOAT_EQ(Position(0).x[0], still);
}

TEST_F(TextOverlays, CircularTextSpansItsArcWhateverItsLength)
{
    auto* circular = MakeVariant<CFWorldNodeCircularStringOverlay>("circular");
    Text(u"AbW", 100, 40, 0, FSTRINGALIGN_LEFT, FSTRINGALIGN_TOP, circular);
    const int count = Lay(circular);
    // The text is 26 wide; its corners at y -10 become radius -10: the
    // bottom-left corner (x 0) at angle 0, the bottom-right of W (x 26) half a turn on.
    circular->fBendGlyphs(CFWorldNodeStringOverlay::positions, count, 0, 180);
    EXPECT_NEAR(Position(2).x[3], 10, 1e-4);
    EXPECT_NEAR(Position(2).y[3], 0, 1e-4);
    EXPECT_NEAR(Position(0).x[2], -10, 1e-4);
    EXPECT_NEAR(Position(0).x[0], 0, 1e-4);
    // Text of no width turns no circle.
    circular->fTextWidth = 0;
    const float x = Position(0).x[2];
    circular->fBendGlyphs(CFWorldNodeStringOverlay::positions, count, 0, 180);
    EXPECT_EQ(Position(0).x[2], x);
}

}   // namespace
