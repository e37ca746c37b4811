// Inside a text overlay's drawing: measuring the text into glyph records,
// laying them out on one line or wrapped, the positions pass with the
// control codes' effects, and the circular and scrolling variants.
#include <algorithm>
#include <cmath>

#include "GameSchema/fEntityClasses.h"
#include "bDisplay/bFont.h"
#include "bDisplay/bTexture.h"
#include "bKernel/bResource.h"
#include "bKernel/bStringTable.h"
#include "feCore/CFSystem.h"
#include "frRuntime/CFMode_World.h"
#include "frRuntime/CFWorldNodeStringOverlay.h"

namespace {

// Works out where every glyph goes, in two passes. fLayoutGlyphs runs when the text, the font or
// the rectangle has changed and fills the glyph records; fBuildPositions runs for every draw and
// turns them into coloured corners, adding the effects that change with time. Both walk the text
// and the records in step, so they must agree on what makes a record: a plain character or a
// picture code, never another control code. The variants' PostProcessGlyphs then changes the
// corners only, so their motion starts afresh from the layout each frame.
enum : uint8_t {
    FCONTROL_PICTURE = 1,
    FCONTROL_WAVE = 2,
    FCONTROL_SLANT = 3,
    FCONTROL_TINT = 4,
    FCONTROL_END = 5,
    FCONTROL_BREAK = 6,
};

constexpr float FPI = 3.14159265358979f;

bool fIsControl(char16_t c) { return c >= BSTRING_CONTROL_FIRST && c <= BSTRING_CONTROL_LAST; }

// Parameter k (0 to 3) of a control record: its value's bytes, high first.
int fParameter(const _TBStringTableLink* link, int k) { return int(link->value >> (24 - 8 * k) & 0xFF); }

}   // namespace

const _TBStringTableLink* CFWorldNodeStringOverlay::fControl(char16_t code) const
{
    if (!fEntry || !fEntry->controls || !fIsControl(code))
        return nullptr;
    const uint32_t index = code - BSTRING_CONTROL_FIRST;
    // U+E002 is index 2 and needs an entry with at least three records; a code beyond them is
    // treated as having no effect.
    return index < fEntry->controlCount ? &fEntry->controls[index] : nullptr;
}

void CFWorldNodeStringOverlay::fLayoutGlyphs(const _TBFont* font)
{
    _TFGlyph* glyphs = fGlyphs();
    const float scale = fGlyphScale;
    const float pageWidth = float(font->texture->width), pageHeight = float(font->texture->height);
    float pen = 0.0f, tallest = 0.0f;
    // The -1 is never used as an index, because the first record always starts a word.
    int count = 0, wordStart = -1;
    bool breakPending = false;
    // Measuring: one record per drawn character or picture.
    for (const char16_t* c = fText; *c && count < fCapacity; ++c) {
        // A control code without a record leaves count alone, so the next character fills this
        // same slot again.
        _TFGlyph& g = glyphs[count];
        g = _TFGlyph{};
        g.x = pen;
        g.height = font->lineHeight * scale;
        if (fIsControl(*c)) {
            const _TBStringTableLink* control = fControl(*c);
            if (control && control->kind == FCONTROL_BREAK)
                breakPending = true;
            if (!control || control->kind != FCONTROL_PICTURE)
                continue;
            // The texture is found again by its name, as it may have loaded since the table.
            g.texture = bkFindTextureByCRC(control->value, 0, BRESOURCEGROUP_ANY, 0);
            g.advance = g.texture ? float(g.texture->width) * g.height / float(g.texture->height) : g.height;
            g.leftU = g.topV = 0.0f;
            g.rightU = g.bottomV = 1.0f;
            g.flags = FGLYPH_PICTURE;
        } else {
            int rect[4];
            bFontGlyphRect(font, *c, rect);
            // The glyph's width on the page, scaled, is its whole advance: 12 texels at a scale of
            // 1.5 move the pen by 18.
            g.advance = float(rect[2]) * scale;
            g.texture = font->texture;
            g.flags = *c == u' ' ? FGLYPH_SPACE : 0;
            // Both edges move by half a texel, so the width is unchanged: on a page 256 wide, a
            // glyph at 32 that is 8 wide runs from 32.5/256 to 40.5/256.
            g.leftU = float(rect[0]) / pageWidth + 0.5f / pageWidth;
            g.rightU = float(rect[0] + rect[2]) / pageWidth + 0.5f / pageWidth;
            g.topV = float(rect[1]) / pageHeight + 0.5f / pageHeight;
            g.bottomV = float(rect[1] + rect[3]) / pageHeight + 0.5f / pageHeight;
        }
        // Words: a character after a space or a break, or a picture after a
        // space, starts one; a space belongs to the word before it.
        const bool previousSpace = count > 0 && (glyphs[count - 1].flags & FGLYPH_SPACE);
        const bool picture = g.flags & FGLYPH_PICTURE;
        if (count == 0 || previousSpace || (!picture && breakPending)) {
            if (!picture)
                breakPending = false;
            wordStart = count;
            // Only the first record of a word carries its width; the others keep 0, and the
            // wrapping below uses that to tell where a line may break. In "ab cd" the width of "ab
            // " sits on the a and that of "cd" on the c.
            g.wordWidth = g.advance;
        } else {
            glyphs[wordStart].wordWidth += g.advance;
        }
        tallest = std::max(tallest, g.height);
        pen += g.advance;
        ++count;
    }

    // The origin is the rectangle's top-left corner seen from its pivot, with y upwards: 200 by 50
    // with both pivots at 0.5 gives -100 and 25.
    fTextOriginX = -fWidth * fPivotX;
    fTextOriginY = fHeight * fPivotY;
    // On one line the pen's final place is the width, trailing spaces included.
    if (!fWrap) {
        fTextWidth = pen;
        fTextHeight = tallest;
    } else {
        // Wrapping: the records in parallel with the text, whose break codes
        // start lines of their own.
        fTextWidth = fTextHeight = 0.0f;
        float shift = 0.0f, lineY = 0.0f, lineHeight = count ? glyphs[0].height : 0.0f;
        int line = 0, r = 0;
        std::fill(fLineWidths, fLineWidths + FSTRINGOVERLAY_LINES, 0.0f);
        breakPending = false;
        for (const char16_t* c = fText; *c; ++c) {
            if (fIsControl(*c)) {
                const _TBStringTableLink* control = fControl(*c);
                if (control && control->kind == FCONTROL_BREAK)
                    breakPending = true;
                else if (!control || control->kind != FCONTROL_PICTURE)
                    continue;
            }
            // A break at the very end of the text has no record after it, so the pen's end
            // position stands in for one.
            const bool haveRecord = r < count;
            const float x = haveRecord ? glyphs[r].x : pen;
            const float word = haveRecord ? glyphs[r].wordWidth : 0.0f;
            // A line can break only at a word's first record. In a width of 100, a word at 80 that
            // is 30 wide would reach 110, so it goes to the next line; a break code moves on
            // whatever the room.
            if (breakPending || (word > 0.0f && x + word + shift > fWidth)) {
                if (r > 0) {
                    lineY += lineHeight + fLineSpacing;
                    fLineWidths[std::min(line, FSTRINGOVERLAY_LINES - 1)] -= glyphs[r - 1].advance;
                }
                // Takes the new line's first record back to 0: with a start at 80 the shift is
                // -80, and a record at 92 lands at 12. The records ahead still hold their
                // unshifted places, so x can be used as it is.
                shift = -x;
                fTextHeight += lineHeight + fLineSpacing;
                lineHeight = 0.0f;
                ++line;
                if (line < FSTRINGOVERLAY_LINES)
                    fLineWidths[line] = 0.0f;
            }
            // The break code has done its work and owns no record, so r must not move on.
            if (breakPending) {
                breakPending = false;
                continue;
            }
            if (!haveRecord)
                break;
            _TFGlyph& g = glyphs[r++];
            // Lines past the eighth share the last width, and with it the last offset;
            // fBuildPositions limits its index in the same way.
            fLineWidths[std::min(line, FSTRINGOVERLAY_LINES - 1)] += g.advance;
            // Capped to fit the record's byte.
            g.line = uint8_t(std::min(line, 255));
            lineHeight = std::max(lineHeight, g.height);
            g.x += shift;
            g.y += lineY;
        }
        // The loop adds a line's height only when the next line starts, so the last one is added
        // here.
        fTextHeight += lineHeight;
        const int lines = std::min(line + 1, FSTRINGOVERLAY_LINES);
        for (int l = 0; l < lines; ++l) {
            fTextWidth = std::max(fTextWidth, fLineWidths[l]);
            // From here the array holds each line's x offset instead of its width, which is why
            // the widest line is taken first. A line of 120 in a width of 200 gets 40 when centred
            // and 80 when aligned right.
            fLineWidths[l] = fHorzAlign == FSTRINGALIGN_CENTRE  ? fWidth / 2 - fLineWidths[l] / 2
                             : fHorzAlign == FSTRINGALIGN_RIGHT ? fWidth - fLineWidths[l]
                                                                : 0.0f;
        }
        fLineOffsetsPending = 1;
    }
    // A single line is aligned by moving the origin. Wrapped lines differ in width, so they use
    // the offsets above and the origin stays at the left edge.
    if (!fWrap) {
        if (fHorzAlign == FSTRINGALIGN_CENTRE)
            fTextOriginX += fWidth / 2 - fTextWidth / 2;
        else if (fHorzAlign == FSTRINGALIGN_RIGHT)
            fTextOriginX += fWidth - fTextWidth;
    }
    // Moving down means a smaller y: text 20 high in a height of 50 shifts by -15 for the middle
    // and by -30 for the bottom.
    if (fVertAlign == FSTRINGALIGN_MIDDLE)
        fTextOriginY += fTextHeight / 2 - fHeight / 2;
    else if (fVertAlign == FSTRINGALIGN_BOTTOM)
        fTextOriginY += fTextHeight - fHeight;
}

// Three counters run side by side: i counts every character, control codes included, and sets the
// wave's phase; record follows the glyph records; made counts the positions written, which is the
// result.
int CFWorldNodeStringOverlay::fBuildPositions(_TFGlyphPosColour* out, int limit)
{
    const _TBStringTableLink* open[FSTRINGOVERLAY_EFFECTS];
    int depth = 0, uncounted = 0, made = 0, record = 0;
    _TFGlyph* glyphs = fGlyphs();
    const float time = CFSystem::timeRunning60ths;
    int i = 0;
    for (const char16_t* c = fText; *c; ++c, ++i) {
        const _TBStringTableLink* control = fControl(*c);
        if (fIsControl(*c) && !(control && control->kind == FCONTROL_PICTURE)) {
            const int kind = control ? control->kind : 0;
            if (kind == FCONTROL_WAVE || kind == FCONTROL_SLANT || kind == FCONTROL_TINT) {
                // A fifth open effect is counted, not applied; its end closes it alone.
                if (depth < FSTRINGOVERLAY_EFFECTS)
                    open[depth++] = control;
                else
                    ++uncounted;
            } else if (kind == FCONTROL_END) {
                // An end code closes the newest open effect whatever its kind, and one with
                // nothing open is ignored.
                if (uncounted)
                    --uncounted;
                else if (depth)
                    --depth;
            }
            continue;
        }
        if (record >= fCapacity)
            break;
        _TFGlyph& g = glyphs[record++];
        // Changes the record itself, so later draws find the offset already in place. It comes
        // before the limit test so that records too many to draw are moved as well while the flag
        // is up.
        if (fLineOffsetsPending)
            g.x += fLineWidths[std::min<int>(g.line, FSTRINGOVERLAY_LINES - 1)];
        if (made >= limit)
            continue;
        _TFGlyphPosColour& p = out[made];
        const float left = g.x + fTextOriginX, right = left + g.advance;
        // Layout measures y downwards and the corners use y upwards: with an origin of 25, a
        // record at y 20 that is 16 high gets a top of 5 and a bottom of -11.
        const float top = fTextOriginY - g.y, bottom = top - g.height;
        const float xs[4] = {left, right, left, right}, ys[4] = {top, top, bottom, bottom};
        std::copy(xs, xs + 4, p.x);
        std::copy(ys, ys + 4, p.y);
        p.red = fColour[0], p.green = fColour[1], p.blue = fColour[2], p.alpha = fColour[3];
        // Effects apply in the order they were opened and build on each other: waves and slants
        // add up, tints multiply.
        for (int e = 0; e < depth; ++e) {
            const _TBStringTableLink* effect = open[e];
            if (effect->kind == FCONTROL_WAVE) {
                // A parameter of 0 would divide by zero, so the slowest divisor used is 1.
                const float divisor = float(std::max(1, fParameter(effect, 0)));
                const int step = fParameter(effect, 1);
                // Parameters are whole bytes, so sizes are given in tenths: 25 means 2.5 units.
                const float amplitude = float(fParameter(effect, 2)) * 0.1f;
                const float s0 = std::sin(time / divisor + float(step * i)) * amplitude;
                // The right edge uses the phase of the next character's left edge, so neighbouring
                // glyphs stay joined along the wave.
                const float s1 = std::sin(time / divisor + float(step * (i + 1))) * amplitude;
                float* axis[2] = {p.x, p.y};
                // Bit 0 of the last parameter moves the corners along x and bit 1 along y; 3 does
                // both.
                for (int a = 0; a < 2; ++a)
                    if (fParameter(effect, 3) & (1 << a)) {
                        axis[a][0] += s0, axis[a][2] += s0;
                        axis[a][1] += s1, axis[a][3] += s1;
                    }
            } else if (effect->kind == FCONTROL_SLANT) {
                // Only the two bottom corners move, to the right, so the top stays on its place: a
                // parameter of 20 shifts them by 2 units.
                p.x[2] += float(fParameter(effect, 0)) * 0.1f;
                p.x[3] += float(fParameter(effect, 0)) * 0.1f;
            } else {
                // A parameter of 128 leaves a channel as it is and 64 halves it: 200 * 64 >> 7 is
                // 100.
                p.red = uint8_t(p.red * fParameter(effect, 0) >> 7);
                p.green = uint8_t(p.green * fParameter(effect, 1) >> 7);
                p.blue = uint8_t(p.blue * fParameter(effect, 2) >> 7);
                p.alpha = uint8_t(p.alpha * fParameter(effect, 3) >> 7);
            }
        }
        // Keeps the link to the record, from which fDrawPositions takes the texture and its
        // coordinates.
        positionGlyphs[made++] = &g;
    }
    return made;
}

// ---------------------------------------------------------------- variants

namespace {

// The running time of the overlay's world in sixtieths of a second.
float fWorldTime(const CFWorldNode* node)
{
    const CFMode_World* world = node->fGetWorld();
    // Without a world the time stays 0, so the variants draw their text at its starting place.
    return world ? world->fModeTime : 0.0f;
}

}   // namespace

void CFWorldNodeCircularStringOverlay::PostProcessGlyphs(_TFGlyphPosColour* glyphs, int count)
{
    // Without a class the text is drawn straight. The cast is not checked, so this overlay must be
    // given a class of this type.
    if (auto* circle = static_cast<CECCircularStringOverlay*>(fEntityClass))
        fBendGlyphs(glyphs, count, circle->fTurnSpeed, circle->fArcAngle);
}

void CFWorldNodeCircularStringOverlay::fBendGlyphs(_TFGlyphPosColour* glyphs, int count, float turnSpeed,
                                                   float arcAngle) const
{
    // Text without width has nothing to bend, and the division below needs a width.
    if (fTextWidth == 0.0f)
        return;
    // Radians for each unit of x: an arc of 180 degrees over a text 100 wide puts x 50 at 90
    // degrees.
    const float a = arcAngle * FPI / 180.0f / fTextWidth;
    // The speed is in turns a second: 0.25 gives half a turn after two seconds, which is a time of
    // 120.
    const float phase = fWorldTime(this) / 60.0f * turnSpeed * 2.0f * FPI;
    for (int i = 0; i < count; ++i)
        for (int k = 0; k < 4; ++k) {
            // Both are read before either is written, as each result needs the old pair. With no
            // phase, a y of 25 at 90 degrees lands at (0, 25).
            const float x = glyphs[i].x[k], y = glyphs[i].y[k];
            glyphs[i].x[k] = y * std::cos(x * a + phase);
            glyphs[i].y[k] = y * std::sin(x * a + phase);
        }
}

namespace {

// The scroll offset at `travelled` units, within one period; none for a period of 0.
float fScrollOffset(float travelled, float period)
{
    if (!(period > 0.0f))
        return 0.0f;
    // fmod keeps the sign of the distance, so a negative speed needs the period added: -30 in a
    // period of 100 becomes 70.
    const float offset = std::fmod(travelled, period);
    return offset < 0.0f ? offset + period : offset;
}

// Alpha faded towards the band's edge: `inside` units from it out of `fade`.
uint8_t fFaded(uint8_t alpha, float inside, float fade) { return uint8_t(int64_t(float(alpha) * inside / fade)); }

}   // namespace

void CFWorldNodeScrollingStringOverlay::PostProcessGlyphs(_TFGlyphPosColour* glyphs, int count)
{
    // Without a class the text stays still and unfaded.
    if (auto* scroll = static_cast<CECScrollingStringOverlay*>(fEntityClass))
        fScrollGlyphs(glyphs, count, scroll->fHorizontalSpeed, scroll->fVerticalSpeed, scroll->fFadeMargin);
}

void CFWorldNodeScrollingStringOverlay::fScrollGlyphs(_TFGlyphPosColour* glyphs, int count, float horizontalSpeed,
                                                      float verticalSpeed, float fadeMargin) const
{
    const float time = fWorldTime(this);
    // The same rectangle edges that the layout starts from, so they compare directly with the
    // corners.
    const float left = -fWidth * fPivotX, right = left + fWidth;
    const float top = fHeight * fPivotY, bottom = top - fHeight;
    if (horizontalSpeed != 0.0f) {
        // The path runs from the text's full width before the left edge to the rectangle's far
        // side: a text of 100 in a width of 200 goes from -100 to 200, then starts over while out
        // of sight.
        float offset = fScrollOffset(horizontalSpeed * time / 60.0f, fTextWidth + fWidth) - fTextWidth;
        // Takes back the shift the layout gave for the alignment, so that the path is the same for
        // each alignment.
        if (fHorzAlign == FSTRINGALIGN_CENTRE)
            offset += (fTextWidth - fWidth) / 2;
        else if (fHorzAlign == FSTRINGALIGN_RIGHT)
            offset += fTextWidth - fWidth;
        // At most half the width, so that the fades from the two sides cannot overlap.
        const float fade = std::min(fadeMargin, fWidth / 2);
        for (int i = 0; i < count; ++i) {
            _TFGlyphPosColour& g = glyphs[i];
            for (float& x : g.x)
                x += offset;
            const float l = g.x[0], r = g.x[1];
            // Without a margin a glyph disappears only when wholly outside, and no division by
            // zero can occur. With one, it is hidden as soon as it crosses an edge and fades
            // before that: with a margin of 20, an alpha of 200 whose edge is 5 inside becomes 50.
            if (fade <= 0.0f)
                g.alpha = l > right || r < left ? 0 : g.alpha;
            else if (r > right || l < left)
                g.alpha = 0;
            else if (r > right - fade)
                g.alpha = fFaded(g.alpha, right - r, fade);
            else if (l < left + fade)
                g.alpha = fFaded(g.alpha, l - left, fade);
        }
    }
    // Works on the result of the horizontal step, so a glyph near a corner is faded twice.
    if (verticalSpeed != 0.0f) {
        // With y upwards a positive speed lifts the text: 20 high in a height of 50, its offset
        // climbs from -20 towards 50 and starts again.
        const float offset = fScrollOffset(verticalSpeed * time / 60.0f, fTextHeight + fHeight) - fTextHeight;
        const float fade = std::min(fadeMargin, fHeight / 2);
        for (int i = 0; i < count; ++i) {
            _TFGlyphPosColour& g = glyphs[i];
            for (float& y : g.y)
                y += offset;
            const float t = g.y[0], b = g.y[2];
            if (fade <= 0.0f)
                g.alpha = b > top || t < bottom ? 0 : g.alpha;
            else if (t > top || b < bottom)
                g.alpha = 0;
            else if (t > top - fade)
                g.alpha = fFaded(g.alpha, top - t, fade);
            else if (b < bottom + fade)
                g.alpha = fFaded(g.alpha, b - bottom, fade);
        }
    }
}
