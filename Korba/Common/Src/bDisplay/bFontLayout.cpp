// The formatter: a 16-bit string into glyph records, lines and quads.
#include <cstring>

#include "bDisplay/bFont.h"
#include "bDisplay/bTexture.h"
#include "bKernel/bDebug.h"
#include "bKernel/bString.h"

// Lays out a string in passes over one shared table. bPrintFontVertsBounded has bBuildRecords turn
// the characters and escapes into records here, has bBuildLines point the caller's line infos at
// runs of them, then measures, aligns and writes the quads. Since the lines point into the table,
// they hold good only until the next layout, and a callback that starts another layout overwrites
// the one in progress. The source string is cut to the table's size, and no character yields more
// than one record, so the table cannot overflow.
_TBFontGlyphRecord bFontRecords[BFONT_MAX_CHARS];

namespace {

struct TBFontCodes {
    int32_t lineBreak, space;
};

// Unicode records hold the character, so a space is 32; 8-bit records hold the character less 32,
// so it is 0. The line break follows the same shift, 30 and 30 - 32 = -2, which no glyph index can
// equal.
TBFontCodes bCodesOf(const _TBFont* font)
{
    return font->type == BFONTTYPE_UNICODE ? TBFontCodes{30, 32} : TBFontCodes{-2, 0};
}

// This corner order differs from the strip order of the vertices; the quad writer in
// bPrintFontVertsBounded maps one to the other.
void bSetCorners(_TBFontGlyphRecord* r, float u0, float v0, float u1, float v1)
{
    // top-left, bottom-left, bottom-right, top-right
    r->u[0] = u0, r->v[0] = v0;
    r->u[1] = u0, r->v[1] = v1;
    r->u[2] = u1, r->v[2] = v1;
    r->u[3] = u1, r->v[3] = v0;
}

// The quad is as wide as the glyph's texels but always one line height tall, whatever the height
// of the texel rectangle.
void bCharacterRecord(const _TBFont* font, char16_t c, _TBFontGlyphRecord* r)
{
    int rect[4];
    r->code = bFontGlyphRect(font, c, rect);
    r->texture = font->texture;
    r->advance = float(rect[2]);
    r->height = font->lineHeight;
    const float w = float(font->texture->width), h = float(font->texture->height);
    // Half a texel is added so that the corners fall on texel centres. In a page 128 wide, a glyph
    // at x 16 with width 8 runs from 16.5 / 128 to 24.5 / 128.
    const float u0 = float(rect[0]) / w + 0.5f / w, v0 = float(rect[1]) / h + 0.5f / h;
    bSetCorners(r, u0, v0, u0 + float(rect[2]) / w, v0 + float(rect[3]) / h);
}

// The advance of the character that stands in for a missing one.
float bMissingAdvance(const _TBFont* font)
{
    int rect[4];
    bFontGlyphRect(font, BFONT_MISSING_CODE, rect);
    return float(rect[2]);
}

// Reads an inline name from `at` up to `close` (or the end); keeps the low
// bytes of at most BFONT_MAX_NAME characters. Returns the index after it.
int bReadInlineName(const char16_t* s, int at, int length, char16_t close, char name[BFONT_MAX_NAME + 1])
{
    int n = 0;
    bool cut = false;
    // Scanning goes on past the kept characters, so the rest of a long name is not printed as
    // text. A name without its closing character swallows the remainder of the string.
    for (; at < length && s[at] != close; ++at) {
        if (n < BFONT_MAX_NAME)
            name[n++] = char(s[at] & 0xFF);
        else
            cut = true;
    }
    name[n] = 0;
    if (cut)
        bkPrintf("bPrintFontVerts: inline name cut to %d characters: '%s'\n", BFONT_MAX_NAME, name);
    return at < length ? at + 1 : at;
}

struct TBFontCallbackCall {
    TBFontCallback callback;
    void* context;
};

// Builds an inline image's record; false when the callback drops it.
bool bImageRecord(const _TBFont* font, const char* name, _TBFontGlyphRecord* r, const TBFontCallbackCall& cb)
{
    // This code matches neither a space nor a line break, so an image never ends a line by itself
    // and is not stretched by justification.
    r->code = BFONTCODE_INLINE;
    r->texture = bkFindTextureByCRC(bkStringCRC(name, 0), 0, BRESOURCEGROUP_ANY, 0);
    // An unknown image still takes up the room of the missing-character glyph, with a null texture
    // in its record.
    if (r->texture) {
        r->advance = float(r->texture->width);
        r->height = float(r->texture->height);
    } else {
        r->advance = bMissingAdvance(font);
        r->height = font->lineHeight;
    }
    bSetCorners(r, 0.0f, 0.0f, 1.0f, 1.0f);
    if (!cb.callback)
        return true;
    // The callback gets the record before any line exists, so it may still change its size,
    // texture or code; the vertex fields are null at this point.
    _TBFontCallbackInfo info{};
    info.records = bFontRecords;
    info.record = r;
    info.name = name;
    info.context = cb.context;
    return cb.callback(BFONTCALLBACK_IMAGE, &info) != 0;
}

// Builds an inline command's record; without a callback, or when it answers
// 0, the record is dropped.
bool bCommandRecord(const _TBFont* font, const char* name, _TBFontGlyphRecord* r, const TBFontCallbackCall& cb)
{
    if (!cb.callback)
        return false;
    *r = _TBFontGlyphRecord{};
    // The advance starts at 0, so a command takes no width unless the callback sets one. The
    // callback can also set the code to BFONTCODE_PLACEHOLDER to be called again when the quad is
    // reached.
    r->code = BFONTCODE_INLINE;
    r->height = font->lineHeight;
    _TBFontCallbackInfo info{};
    info.records = bFontRecords;
    info.record = r;
    info.name = name;
    info.context = cb.context;
    return cb.callback(BFONTCALLBACK_COMMAND, &info) != 0;
}

// Step 2: the string into records; returns how many.
int bBuildRecords(const _TBFont* font, const char16_t* s, int length, const TBFontCallbackCall& cb)
{
    const TBFontCodes codes = bCodesOf(font);
    char name[BFONT_MAX_NAME + 1];
    int n = 0;
    for (int i = 0; i < length;) {
        // The record is built in place and n moves on only if it is kept, so a dropped image or
        // command leaves its slot to the next item.
        _TBFontGlyphRecord* r = &bFontRecords[n];
        char16_t c = s[i++];
        // A doubled "@@" or "\\" falls through to the bottom and prints one character. Any other
        // unknown escape loses both its characters, with a message for "@" only.
        if (c == u'@' && i < length) {
            const char16_t next = s[i++];
            if (next == u'[') {
                i = bReadInlineName(s, i, length, u']', name);
                n += bImageRecord(font, name, r, cb);
                continue;
            }
            if (next == u'(') {
                i = bReadInlineName(s, i, length, u')', name);
                n += bCommandRecord(font, name, r, cb);
                continue;
            }
            if (next != u'@') {
                bkPrintf("Unknown escape sequence '%c'\n", char(next & 0xFF));
                continue;
            }
        } else if (c == u'\\' && i < length) {
            const char16_t next = s[i++];
            if (next == u'n') {
                *r = _TBFontGlyphRecord{};
                r->code = codes.lineBreak;
                ++n;
                continue;
            }
            if (next != u'\\')
                continue;
        } else if (c == u'@' || c == u'\\') {
            // Codes 1 and 2, tested next, print "@" and "\" without starting an escape.
            continue;   // a lone trailing escape character
        } else if (c == 1) {
            c = u'@';
        } else if (c == 2) {
            c = u'\\';
        }
        bCharacterRecord(font, c, r);
        ++n;
    }
    return n;
}

// Fills the caller's line array up to `limit`; `full` keeps the overflow message to one per
// layout.
struct TBLineBuilder {
    _TBFontLineInfo* lines;
    int limit;
    int count;
    bool full;
};

// Closes a line of records [first, first + count); false once the limit is reached.
bool bCloseLine(TBLineBuilder* b, int first, int count)
{
    if (b->count >= b->limit) {
        if (!b->full && bVerbose(BDVERBOSEMODULE_DISPLAY))
            bPrintError("bPrintFontVerts: too many lines (>%d)\n", b->limit);
        b->full = true;
        return false;
    }
    // Width and height stay 0 here; bPrintFontVertsBounded adds them up afterwards.
    b->lines[b->count++] = _TBFontLineInfo{&bFontRecords[first], count, 0.0f, 0.0f};
    return true;
}

// Step 3: records into lines.
void bBuildLines(TBLineBuilder* b, int records, const _TBFontFormatting& format, const TBFontCodes& codes)
{
    // With a wrap width of 50 and advances of 10, "abc def" passes the width at "e": the scan goes
    // back to the space, the line becomes "abc", and measuring restarts at "d". Without a space,
    // "abcdef" keeps the "f" and ends up 60 wide. Each cut moves `start` forward by at least one
    // record, so the loop ends.
    int start = 0, i = 0;
    float width = 0.0f;
    while (i < records) {
        const _TBFontGlyphRecord& r = bFontRecords[i];
        if (r.code == codes.lineBreak) {
            if (!bCloseLine(b, start, i - start))
                return;
            start = ++i;
            width = 0.0f;
            continue;
        }
        width += r.advance;
        if (format.wrap && width > format.width) {
            int space = i;
            while (space >= start && bFontRecords[space].code != codes.space)
                --space;
            // The last space ends the line and belongs to neither; without
            // one the line ends after the record that passed the width.
            const bool atSpace = space >= start;
            const int end = atSpace ? space : i + 1;
            if (!bCloseLine(b, start, end - start))
                return;
            start = i = atSpace ? space + 1 : i + 1;
            width = 0.0f;
            continue;
        }
        ++i;
    }
    // Closes what is left, even if empty: text ending in a line break gets a last blank line,
    // while no records at all give no lines.
    if (records > 0)
        bCloseLine(b, start, records - start);
}

// `space` is negative for a line wider than the rectangle, so a centred line of 120 in 100 starts
// 10 to the left of it.
float bHorizontalOffset(int align, float space)
{
    if (align == BFONTHALIGN_CENTRE)
        return space / 2.0f;
    return align == BFONTHALIGN_RIGHT ? space : 0.0f;
}

void bWriteVertex(_TBPrimVertex* v, float x, float y, float u, float vv, const uint8_t colour[4])
{
    *v = _TBPrimVertex{{x, y, 0.0f}, {0.0f, 0.0f, 1.0f}, {colour[0], colour[1], colour[2], colour[3]}, u, vv};
}

}   // namespace

int32_t bFontGlyphRect(const _TBFont* font, char16_t c, int rect[4])
{
    if (font->type == BFONTTYPE_UNICODE) {
        const _TBFontGlyph* g = bFindGlyphW(font, c);
        if (!g)
            g = bFindGlyphW(font, BFONT_MISSING_CODE);
        rect[0] = g->x, rect[1] = g->y, rect[2] = g->width, rect[3] = g->height;
        return c;
    }
    int index = c >= 32 && c <= 255 ? c - 32 : BFONT_MISSING_CODE - 32;
    if (font->glyphs8[index].width == 0)
        index = BFONT_MISSING_CODE - 32;
    const _TBFontGlyph8& g = font->glyphs8[index];
    rect[0] = g.x, rect[1] = g.y, rect[2] = g.width, rect[3] = g.height;
    return index;
}

int bPrintFontVertsBounded(_TBPrimVertex* verts, int vertexCapacity, _TBFontLineInfo* lines, int lineLimit,
                           const _TBFont* font, const char16_t* string, int length, const _TBFontFormatting* format,
                           int red, int green, int blue, int alpha, TBFontCallback callback, void* context)
{
    // This early return makes no callback, not even the finished one.
    if (!font || !string || !format)
        return 0;
    if (length < 0)
        length = bkStringLength16(string);
    // The limit counts source characters, escapes included, which is what bounds the records built
    // below.
    if (length > BFONT_MAX_CHARS) {
        bkPrintf("bdPrintFont: *** WARNING : String length truncated to %d chars ***\n", BFONT_MAX_CHARS);
        length = BFONT_MAX_CHARS;
    }
    const TBFontCallbackCall cb{callback, context};
    const TBFontCodes codes = bCodesOf(font);
    const int records = bBuildRecords(font, string, length, cb);

    TBLineBuilder builder{lines, lineLimit, 0, false};
    bBuildLines(&builder, records, *format, codes);
    const int lineCount = builder.count;

    float textHeight = 0.0f;
    // A line is at least the font's line height and grows to its tallest record, such as an inline
    // image.
    for (int l = 0; l < lineCount; ++l) {
        _TBFontLineInfo& line = lines[l];
        line.height = font->lineHeight;
        for (int k = 0; k < line.count; ++k) {
            line.width += line.first[k].advance;
            if (line.first[k].height > line.height)
                line.height = line.first[k].height;
        }
        textHeight += line.height;
    }
    // Spacing counts only between lines: three lines of 20 with a spacing of 4 make 68.
    if (lineCount > 1)
        textHeight += format->lineSpacing * float(lineCount - 1);

    float top = format->y;
    // Text of 68 in a rectangle of 100 starts 16 lower when centred and 32 lower at the bottom;
    // taller text rises above the rectangle's top.
    if (format->vertAlign == BFONTVALIGN_CENTRE)
        top -= (format->height - textHeight) / 2.0f;
    else if (format->vertAlign == BFONTVALIGN_BOTTOM)
        top -= format->height - textHeight;

    const uint8_t colour[4] = {uint8_t(red), uint8_t(green), uint8_t(blue), uint8_t(alpha)};
    _TBFontCallbackInfo info{};
    info.vertices = verts;
    info.records = bFontRecords;
    info.context = context;
    int quads = 0;
    for (int l = 0; l < lineCount; ++l) {
        _TBFontLineInfo& line = lines[l];
        float pen = format->x;
        if (format->horzAlign == BFONTHALIGN_JUSTIFY) {
            int spaces = 0;
            for (int k = 0; k < line.count; ++k)
                spaces += line.first[k].code == codes.space;
            // Lines with fewer than two spaces stay left-aligned. Otherwise the spare width is
            // shared out: 30 units over three spaces widen each by 10, written into the shared
            // records.
            if (spaces > 1) {
                const float extra = (format->width - line.width) / float(spaces);
                for (int k = 0; k < line.count; ++k)
                    if (line.first[k].code == codes.space)
                        line.first[k].advance += extra;
            }
        } else {
            pen += bHorizontalOffset(format->horzAlign, format->width - line.width);
        }
        info.line = l;
        for (int k = 0; k < line.count; ++k) {
            _TBFontGlyphRecord* r = &line.first[k];
            info.record = r;
            info.recordInLine = k;
            info.name = nullptr;
            // Counted in 64 bits so the product cannot overflow. A capacity of 10 vertices takes
            // two quads; later records get no vertices and no callback, though the pen still
            // moves.
            const bool fits = (int64_t(quads) + 1) * 4 <= vertexCapacity;
            _TBPrimVertex* v = fits ? verts + quads * 4 : nullptr;
            info.vertex = v;
            if (fits) {
                if (r->code == BFONTCODE_PLACEHOLDER) {
                    // All four corners sit at the pen, so the quad has no area unless the callback
                    // writes its own vertices.
                    for (int corner = 0; corner < 4; ++corner)
                        bWriteVertex(&v[corner], pen, top, 0.0f, 0.0f, colour);
                } else {
                    // Shorter records are centred in the line: with the top at 100, a line of 40
                    // and a record of 20, the quad runs from 90 down to 70.
                    const float t = top - (line.height - r->height) / 2.0f, b = t - r->height;
                    bWriteVertex(&v[0], pen, b, r->u[1], r->v[1], colour);
                    bWriteVertex(&v[1], pen, t, r->u[0], r->v[0], colour);
                    bWriteVertex(&v[2], pen + r->advance, b, r->u[2], r->v[2], colour);
                    bWriteVertex(&v[3], pen + r->advance, t, r->u[3], r->v[3], colour);
                }
                // Counted before the callback, so info.quads includes the quad just written and
                // the callback may still edit its vertices.
                ++quads;
                info.quads = quads;
                if (callback)
                    callback(r->code == BFONTCODE_PLACEHOLDER ? BFONTCALLBACK_PLACEHOLDER : BFONTCALLBACK_CHARACTER,
                             &info);
            }
            // Read after the callback, so an advance changed there moves the rest of the line.
            pen += r->advance;
        }
        top -= line.height + format->lineSpacing;
    }
    // Called even when the string gave no lines, so a callback can rely on it to finish up.
    if (callback) {
        info.vertex = nullptr;
        info.quads = quads;
        callback(BFONTCALLBACK_FINISHED, &info);
    }
    return lineCount;
}

int bPrintFontVerts(_TBPrimVertex* verts, _TBFontLineInfo* lines, int lineLimit, const _TBFont* font,
                    const char16_t* string, int length, const _TBFontFormatting* format, int red, int green, int blue,
                    int alpha, TBFontCallback callback, void* context)
{
    // The bound here is the most a full record table can need, so nothing is held back; the
    // caller's array must have room for each record's four vertices.
    return bPrintFontVertsBounded(verts, 4 * BFONT_MAX_CHARS, lines, lineLimit, font, string, length, format, red,
                                  green, blue, alpha, callback, context);
}
