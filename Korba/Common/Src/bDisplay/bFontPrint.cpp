// Drawing laid-out text through a vertex buffer, measuring it, and the lite
// printers of one plain line.
#include <cfloat>

#include "bDisplay/bDisplay.h"
#include "bDisplay/bFont.h"
#include "bDisplay/bTexture.h"
#include "bDisplay/bVertexBuffer.h"
#include "bKernel/bString.h"

namespace {

// Locks a buffer for a layout, waiting when the graphics processor may still
// read it this frame.
_TBPrimVertex* bLockTextBuffer(_TBVertexBuffer* vb)
{
    if (vb->stamp == bFlipCount)
        bdWaitForDrawDone();
    return static_cast<_TBPrimVertex*>(bdVertexBufferLock(vb, 0));
}

// Lays the text out into vbText; the number of quads written, or -1 without
// the buffer.
int bLayoutIntoText(_TBFontLineInfo* lines, int* lineCount, const _TBFont* font, const char16_t* string, int length,
                    const _TBFontFormatting* format, TBFontCallback callback, void* context)
{
    if (!vbText)
        return -1;
    _TBPrimVertex* verts = bLockTextBuffer(vbText);
    *lineCount = bPrintFontVertsBounded(verts, vbText->count, lines, BFONT_DRAW_LINES, font, string, length, format, 0,
                                        0, 0, 0, callback, context);
    bdVertexBufferUnlock(vbText);
    int quads = 0;
    for (int l = 0; l < *lineCount; ++l)
        quads += lines[l].count;
    // Capped at what the buffer holds, because bdFontFormattedRect reads four vertices for each
    // quad reported here.
    return quads < vbText->count / 4 ? quads : vbText->count / 4;
}

}   // namespace

int bPrintFont(_TBVertexBuffer* vb, const _TBFont* font, const char16_t* string, int length,
               const _TBFontFormatting* format, int red, int green, int blue, int alpha, TBFontCallback callback,
               void* context)
{
    if (!vb || !font)
        return 0;
    _TBFontLineInfo lines[BFONT_DRAW_LINES];
    _TBPrimVertex* verts = bLockTextBuffer(vb);
    const int lineCount = bPrintFontVertsBounded(verts, vb->count, lines, BFONT_DRAW_LINES, font, string, length,
                                                 format, red, green, blue, alpha, callback, context);
    bdVertexBufferUnlock(vb);
    // Starts as a value that stands for no page, so the first drawn quad binds its texture; after
    // that a bind happens only on a change.
    _TBTexture* bound = BDTEXTURE_UNCHANGED;
    int first = 0;
    for (int l = 0; l < lineCount; ++l) {
        // first moves on by four even for skipped records, since a blank still takes up its
        // vertices: the fourth record starts at vertex 12 whatever came before.
        for (int k = 0; k < lines[l].count; ++k, first += 4) {
            _TBTexture* texture = lines[l].first[k].texture;
            // A record without a texture (a missing inline image) is a blank.
            if (!texture || first + 4 > vb->count)
                continue;
            if (texture != bound) {
                bdSetTexture(0, texture);
                bound = texture;
            }
            // Each quad is its own four-vertex strip, so neighbouring characters are not joined.
            bdDrawPrimitiveVB(BDPRIMTYPE_TRIANGLESTRIP, vb, first, 4);
        }
    }
    return lineCount;
}

int bdPrintFont(const _TBFont* font, const char16_t* string, int length, const _TBFontFormatting* format, int red,
                int green, int blue, int alpha, TBFontCallback callback, void* context)
{
    // Shares vbText with the measuring calls, and returns 0 until bInitFont has made the buffer.
    return bPrintFont(vbText, font, string, length, format, red, green, blue, alpha, callback, context);
}

int bdFontFormattedRect(float* rect, const _TBFont* font, const char16_t* string, int length,
                        const _TBFontFormatting* format, TBFontCallback callback, void* context)
{
    // On both returns of 0, rect is left as it was.
    if (!font || !string || length == 0 || string[0] == 0)
        return 0;
    _TBFontLineInfo lines[BFONT_DRAW_LINES];
    int lineCount = 0;
    // Measuring is a real layout into vbText, so it overwrites the vertices of the last text
    // printed through it.
    const int quads = bLayoutIntoText(lines, &lineCount, font, string, length, format, callback, context);
    if (quads <= 0)
        return 0;
    // Starts inside out, so the first vertex replaces all four limits; the order is smallest x,
    // smallest y, largest x, largest y.
    float box[4] = {FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX};
    const auto* verts = static_cast<const _TBPrimVertex*>(vbText->data);
    for (int i = 0; i < quads * 4; ++i) {
        const float x = verts[i].position[0], y = verts[i].position[1];
        box[0] = x < box[0] ? x : box[0];
        box[1] = y < box[1] ? y : box[1];
        box[2] = x > box[2] ? x : box[2];
        box[3] = y > box[3] ? y : box[3];
    }
    for (int k = 0; k < 4; ++k)
        rect[k] = box[k];
    return 1;
}

int bdFontExtent(const _TBFont* font, const char16_t* string, int length, float* width, float* height,
                 TBFontCallback callback, void* context)
{
    const _TBFontFormatting format{0.0f, 0.0f, 0.0f, 0.0f, BFONTHALIGN_LEFT, BFONTVALIGN_TOP, 0, 0.0f};
    float rect[4];
    if (!bdFontFormattedRect(rect, font, string, length, &format, callback, context))
        return 0;
    // Only the differences of the edges are used, so it does not matter where the layout puts the
    // text: a box from x 10 to 74 gives a width of 64.
    if (width)
        *width = rect[2] - rect[0];
    if (height)
        *height = rect[3] - rect[1];
    return 1;
}

// ---------------------------------------------------------------- lite

namespace {

// Writes one line of characters as quads, no escapes, at most `capacity`.
int bLiteVerts(_TBPrimVertex* verts, int capacity, const _TBFont* font, const char16_t* string, int length, float x,
               float y, int red, int green, int blue, int alpha, TBFontCallback callback, void* context)
{
    if (!font || !string)
        return 0;
    // A negative length asks for the whole string up to its terminator; a positive one is used as
    // given, with no look for a terminator.
    if (length < 0)
        length = bkStringLength16(string);
    // Extra characters are dropped rather than written past the caller's vertices.
    if (length > capacity)
        length = capacity;
    const float w = float(font->texture->width), h = float(font->texture->height);
    const uint8_t colour[4] = {uint8_t(red), uint8_t(green), uint8_t(blue), uint8_t(alpha)};
    _TBFontCallbackInfo info{};
    info.vertices = verts;
    info.records = bFontRecords;
    info.context = context;
    float pen = x;
    // y is the top edge and grows upwards: with y 100 and a line height of 20 the quad spans 80 to
    // 100.
    const float bottom = y - font->lineHeight;
    for (int i = 0; i < length; ++i) {
        int rect[4];
        bFontGlyphRect(font, string[i], rect);
        // The rect is left, top, width and height in texels; {64, 32, 16, 24} on a 256 by 128 page
        // gives u 0.25 to 0.3125 and v 0.25 to 0.4375.
        const float u0 = float(rect[0]) / w, u1 = float(rect[0] + rect[2]) / w;
        const float v0 = float(rect[1]) / h, v1 = float(rect[1] + rect[3]) / h;
        const float right = pen + float(rect[2]);
        _TBPrimVertex* v = verts + i * 4;
        // Corners go bottom left, top left, bottom right, top right. The bottom takes v1 because v
        // grows down the page while y grows up.
        v[0] = _TBPrimVertex{{pen, bottom, 0}, {0, 0, 1}, {colour[0], colour[1], colour[2], colour[3]}, u0, v1};
        v[1] = _TBPrimVertex{{pen, y, 0}, {0, 0, 1}, {colour[0], colour[1], colour[2], colour[3]}, u0, v0};
        v[2] = _TBPrimVertex{{right, bottom, 0}, {0, 0, 1}, {colour[0], colour[1], colour[2], colour[3]}, u1, v1};
        v[3] = _TBPrimVertex{{right, y, 0}, {0, 0, 1}, {colour[0], colour[1], colour[2], colour[3]}, u1, v0};
        // Characters advance by glyph width alone, with no spacing added.
        pen = right;
        // Called once the quad is complete, with info.vertex at its first corner. pen is a local,
        // so a callback that moves these corners does not shift later characters.
        if (callback) {
            info.vertex = v;
            info.recordInLine = i;
            info.quads = i + 1;
            callback(BFONTCALLBACK_CHARACTER, &info);
        }
    }
    return length;
}

// Stands for no limit: the array handed to the two functions below has to hold four vertices for
// each character.
constexpr int BFONT_UNBOUNDED = 1 << 30;

}   // namespace

int bPrintFontLiteVerts(_TBPrimVertex* verts, const _TBFont* font, const char16_t* string, int length, float x,
                        float y, int red, int green, int blue, int alpha, TBFontCallback callback, void* context)
{
    return bLiteVerts(verts, BFONT_UNBOUNDED, font, string, length, x, y, red, green, blue, alpha, callback, context);
}

int bPrintFontLiteVertsW(_TBPrimVertex* verts, const _TBFont* font, const char16_t* string, int length, float x,
                         float y, int red, int green, int blue, int alpha, TBFontCallback callback, void* context)
{
    return bLiteVerts(verts, BFONT_UNBOUNDED, font, string, length, x, y, red, green, blue, alpha, callback, context);
}

void bdPrintFontLite(const _TBFont* font, const char16_t* string, int length, float x, float y, int red, int green,
                     int blue, int alpha, TBFontCallback callback, void* context)
{
    if (!vbText || !font)
        return;
    _TBPrimVertex* verts = bLockTextBuffer(vbText);
    // Text longer than the buffer is cut to this many characters here, unlike in the two calls
    // above.
    const int capacity = vbText->count / 4;
    const int written =
        bLiteVerts(verts, capacity, font, string, length, x, y, red, green, blue, alpha, callback, context);
    // Unlocked before the draw uses it; a null string has written 0 quads and so asks for 0
    // vertices.
    bdVertexBufferUnlock(vbText);
    bdSetTexture(0, font->texture);
    bdDrawPrimitiveVB(BDPRIMTYPE_QUADLIST, vbText, 0, written * 4);
}
