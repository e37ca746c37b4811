// Fonts ("FONT" resources) and text printing.
//
// A font is a texture page and a table of glyphs: the texel rectangle of each
// character in the page. A Unicode font keeps its glyphs sorted by code and is
// searched; an 8-bit font keeps one glyph per code from 32 to 255 and is
// indexed. Every font carries the glyph of U+00A0, which stands in for any
// character it lacks.
//
// Printing is one pass over a 16-bit string in three steps:
//   1. records: each printed item (a character, an inline image "@[name]",
//      an inline command "@(name)" handed to the caller's callback, a line
//      break "\n") becomes a glyph record in one shared table of 1,024;
//   2. lines: the records are cut into lines at breaks and, with wrap, at the
//      last space before the rectangle's width is passed;
//   3. vertices: every line is aligned in the layout rectangle and each record
//      becomes a quad of four vertices in strip order (bottom-left, top-left,
//      bottom-right, top-right), with callback reasons as it goes.
// bPrintFontVerts does the three steps into the caller's vertices;
// bPrintFont and bdPrintFont draw them through a vertex buffer (the shared
// `vbText` made at display open); the measuring calls lay out without drawing.
// The "lite" printers skip escapes and layout for one line of plain text.
//
// The boot-ROM font is the console's built-in Latin-1 font, decoded by the
// operating system into one buffer at the first ROM print, for text needed
// before any package is loaded.
//
// FONT file layout (big-endian; offsets from the start of the resource):
//    0  32  resource header
//   32   4  type, signed: 1 Unicode, anything else 8-bit
//   36   4  offset of the texture page: a whole TEXR inside the file, whose
//           own offsets count from its start
//   40   4  line height, float
//   44   4  Unicode: glyph count, signed
//   48      glyphs, 8 bytes each
//           Unicode (sorted by code): code u16, x s16, y s16, width u8, height u8
//           8-bit (codes 32..255): x, y, width, height, s16 each; width 0 missing
#pragma once
#include <cstdint>

#include "bDisplay/bPrimitive.h"
#include "bKernel/bResource.h"

struct _TBTexture;
struct _TBVertexBuffer;

enum : int32_t { BFONTTYPE_UNICODE = 1 };

constexpr int BFONT_MAX_CHARS = 1024;        // records of one layout, characters of vbText
constexpr int BFONT_MAX_NAME = 63;           // characters kept of an inline image or command name
constexpr int BFONT_DRAW_LINES = 64;         // lines bPrintFont and the measuring calls lay out
constexpr char16_t BFONT_MISSING_CODE = 0xA0;

struct _TBFontGlyph {   // Unicode
    uint16_t code;
    int16_t x, y;
    uint8_t width, height;
};

struct _TBFontGlyph8 {   // 8-bit, by code - 32
    int16_t x, y, width, height;
};

struct _TBFont {
    _TBResourceInfo info;
    int32_t type;
    _TBTexture* texture;         // the page, a texture record of the font's own
    float lineHeight;
    int32_t glyphCount;          // Unicode glyphs; 224 for an 8-bit font
    _TBFontGlyph* glyphs;        // Unicode, sorted by code; null for an 8-bit font
    _TBFontGlyph8* glyphs8;      // 8-bit; null for a Unicode font
    uint8_t* file;               // the loaded file when the loader owns it
};
using _TBFontUnicode = _TBFont;
using TBFont = _TBFont;

enum EBFontHAlign : int32_t {
    BFONTHALIGN_LEFT = 0,
    BFONTHALIGN_CENTRE = 2,
    BFONTHALIGN_RIGHT = 3,
    BFONTHALIGN_JUSTIFY = 5,
};
enum EBFontVAlign : int32_t {
    BFONTVALIGN_TOP = 1,
    BFONTVALIGN_CENTRE = 2,
    BFONTVALIGN_BOTTOM = 4,
};

// The caller's layout request; y grows upward, so lines go toward smaller y.
struct _TBFontFormatting {
    float x, y;             // top-left corner of the layout rectangle
    float width, height;    // width is also the wrap width
    int32_t horzAlign;      // EBFontHAlign; other values lay out as left
    int32_t vertAlign;      // EBFontVAlign; other values lay out as top
    int32_t wrap;           // 0: break lines only at line breaks
    float lineSpacing;      // extra gap between lines
};
using TBFontFormatting = _TBFontFormatting;

// Codes of the records that are not characters.
enum : int32_t {
    BFONTCODE_INLINE = -1,        // inline image or command
    BFONTCODE_PLACEHOLDER = -3,   // drawn by the callback (reason 3)
};

// The layout's working form of one printed item. The four u and v values are
// for the corners top-left, bottom-left, bottom-right, top-right.
struct _TBFontGlyphRecord {
    _TBTexture* texture;
    float advance;
    float height;
    float u[4];
    float v[4];
    int32_t code;   // Unicode: the character; 8-bit: character - 32; or a BFONTCODE_, or the line-break code
};
using TBFontGlyphRecord = _TBFontGlyphRecord;

struct _TBFontLineInfo {
    _TBFontGlyphRecord* first;
    int32_t count;
    float width;    // sum of the advances
    float height;
};
using TBFontLineInfo = _TBFontLineInfo;

enum EBFontCallbackReason : int32_t {
    BFONTCALLBACK_CHARACTER = 0,     // a record's four vertices are written
    BFONTCALLBACK_COMMAND = 1,       // an inline command was found
    BFONTCALLBACK_IMAGE = 2,         // an inline image was found
    BFONTCALLBACK_PLACEHOLDER = 3,   // a placeholder record was reached
    BFONTCALLBACK_FINISHED = 4,      // the string is finished
};

struct _TBFontCallbackInfo {
    _TBPrimVertex* vertices;          // the caller's array
    _TBPrimVertex* vertex;            // the current record's first vertex
    _TBFontGlyphRecord* records;      // the shared record table
    _TBFontGlyphRecord* record;       // the current record
    const char* name;                 // of an inline image or command
    int32_t line;
    int32_t recordInLine;
    int32_t quads;                    // emitted so far
    void* context;
};
using TBFontCallbackInfo = _TBFontCallbackInfo;

// Its result counts for reasons 1 and 2 only: 0 drops the record.
using TBFontCallback = int (*)(EBFontCallbackReason reason, _TBFontCallbackInfo* info);

// The shared text vertex buffer: 4,096 vertices, while the display is open.
extern _TBVertexBuffer* vbText;
// The shared glyph-record table the layouts write.
extern _TBFontGlyphRecord bFontRecords[BFONT_MAX_CHARS];

// ---------------------------------------------------------------- resources
// Creates vbText (display open).
void bInitFont();
// Destroys vbText and frees the ROM font (display close).
void bShutdownFont();
// The glyph of a code in a Unicode font, or null.
const _TBFontGlyph* bFindGlyphW(const _TBFontUnicode* font, char16_t code);
// The texel rectangle (x, y, width, height) of a character of either kind of
// font; the glyph of U+00A0 stands in for a missing one. Returns the record
// code: the character for a Unicode font, its glyph index for an 8-bit one.
int32_t bFontGlyphRect(const _TBFont* font, char16_t c, int rect[4]);

// ---------------------------------------------------------------- printing
// Lays the string out and writes four vertices per printed record into
// `verts` (room for 4 x 1,024 needed at most); returns the number of lines.
// A negative length prints up to the terminator.
int bPrintFontVerts(_TBPrimVertex* verts, _TBFontLineInfo* lines, int lineLimit, const _TBFont* font,
                    const char16_t* string, int length, const _TBFontFormatting* format, int red, int green, int blue,
                    int alpha, TBFontCallback callback, void* context);
// As bPrintFontVerts, writing at most `vertexCapacity` vertices: a record whose
// quad does not fit is laid out but not written.
int bPrintFontVertsBounded(_TBPrimVertex* verts, int vertexCapacity, _TBFontLineInfo* lines, int lineLimit,
                           const _TBFont* font, const char16_t* string, int length, const _TBFontFormatting* format,
                           int red, int green, int blue, int alpha, TBFontCallback callback, void* context);
// Lays out into the buffer and draws; returns the number of lines.
int bPrintFont(_TBVertexBuffer* vb, const _TBFont* font, const char16_t* string, int length,
               const _TBFontFormatting* format, int red, int green, int blue, int alpha, TBFontCallback callback,
               void* context);
// bPrintFont through vbText.
int bdPrintFont(const _TBFont* font, const char16_t* string, int length, const _TBFontFormatting* format, int red,
                int green, int blue, int alpha, TBFontCallback callback, void* context);
// The bounding rectangle (min x, min y, max x, max y) of the laid-out text;
// 1 when there was any, else 0 with the rectangle untouched.
int bdFontFormattedRect(float* rect, const _TBFont* font, const char16_t* string, int length,
                        const _TBFontFormatting* format, TBFontCallback callback, void* context);
// Width and height of the text laid out at the origin, left and top, without
// wrap; 1 when there was any, else 0 with the outputs untouched (either may be null).
int bdFontExtent(const _TBFont* font, const char16_t* string, int length, float* width, float* height,
                 TBFontCallback callback, void* context);

// ---------------------------------------------------------------- lite
// Writes four vertices a character of one unformatted line at (x, y) into
// `verts` (8-bit or Unicode font); returns the number of characters written.
int bPrintFontLiteVerts(_TBPrimVertex* verts, const _TBFont* font, const char16_t* string, int length, float x,
                        float y, int red, int green, int blue, int alpha, TBFontCallback callback, void* context);
int bPrintFontLiteVertsW(_TBPrimVertex* verts, const _TBFont* font, const char16_t* string, int length, float x,
                         float y, int red, int green, int blue, int alpha, TBFontCallback callback, void* context);
// One line at (x, y) through vbText: no escapes, no layout; characters past
// vbText's room are not written.
void bdPrintFontLite(const _TBFont* font, const char16_t* string, int length, float x, float y, int red, int green,
                     int blue, int alpha, TBFontCallback callback, void* context);

// ---------------------------------------------------------------- boot ROM
// Prints with the boot-ROM font at (x, y) in the current projection (a line
// break moves y down by the leading, as in the sprite projection); a size of
// 0 is the cell width. Returns the width of the last line in screen units and
// writes the line height to `height` when given; 0 when the font cannot be had.
int bdPrintROMFont(const char16_t* string, int length, int x, int y, int red, int green, int blue, int alpha,
                   int size, int* height);
// Draws one quad of the ROM font's current sheet: corners and texels in 1/16
// screen units and texels.
void bDrawROMFontChar(int left, int top, int right, int bottom, int tx0, int ty0, int tx1, int ty1, int red,
                      int green, int blue, int alpha);
// Frees the ROM font buffer.
void bdFreeROMFont();
