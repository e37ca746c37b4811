// Text overlays: one string of 16-bit characters drawn with a font inside the
// overlay's rectangle, and its circular and scrolling variants.
//
// The text comes from a string table by key (and is copied again whenever the
// table or the font loads again), or is set directly, or formatted from a
// number; it lives in the overlay's glyph block, behind the glyph records, and
// never grows past the block's capacity. Drawing runs, only when needed, the
// layout (glyph records measured, wrapped onto at most 8 lines, aligned), then
// every frame the positions pass (a position record of four corners and a
// colour per drawn glyph, with the waves, slants and tints of the entry's
// control codes applied; at most 512, in one array all text overlays share),
// the variant's post-process, and the quads into the world's vertex buffer,
// batched by texture.
//
// Control codes: a character U+E000 + i of a string-table text is the entry's
// control record i (bKernel/bStringTable.h): 1 a picture, 2 to 4 a wave, a
// slant or a tint that stays open to the matching 5, 6 a line break. Without
// an entry, and past the entry's records, they do nothing.
#pragma once
#include <cstdint>

#include "feCore/CFResourceClient.h"
#include "frRuntime/CFWorldNodeOverlay.h"

class CFResource;
class CFStringTableResource;
struct _TBFont;
struct _TBStringTableString;
struct _TBTexture;

constexpr int FSTRINGOVERLAY_LINES = 8;
constexpr int FSTRINGOVERLAY_EFFECTS = 4;
constexpr int FSTRINGOVERLAY_POSITIONS = 512;
// The largest capacity a glyph block is made for.
constexpr int FSTRINGOVERLAY_MAX_CAPACITY = 0x10000;

enum : uint8_t {
    FGLYPH_SPACE = 1,
    FGLYPH_PICTURE = 2,
};

struct _TFGlyph {
    float x, y;   // pen and line position (y grows downwards)
    float advance, height;
    float leftU, rightU, topV, bottomV;
    _TBTexture* texture;
    uint8_t flags;
    uint8_t line;
    float wordWidth;
};
using TFGlyph = _TFGlyph;

// One drawn glyph: corners top-left, top-right, bottom-left, bottom-right.
struct _TFGlyphPosColour {
    float x[4];
    float y[4];
    uint8_t red, green, blue, alpha;
};
using TFGlyphPosColour = _TFGlyphPosColour;

class CFWorldNodeStringOverlay;
// Fills the text buffer (at most `capacity` characters and a terminator).
using TFStringOverlayCallback = void (*)(CFWorldNodeStringOverlay* overlay, intptr_t user,
                                         _TBStringTableString* entry, char16_t* text, int capacity);

enum : int32_t {
    FSTRINGALIGN_LEFT = 0,
    FSTRINGALIGN_CENTRE = 1,
    FSTRINGALIGN_RIGHT = 2,
};
enum : int32_t {
    FSTRINGALIGN_TOP = 0,
    FSTRINGALIGN_MIDDLE = 1,
    FSTRINGALIGN_BOTTOM = 2,
};

class CFWorldNodeStringOverlay : public CFWorldNodeOverlay {
public:
    CFWorldNodeStringOverlay();
    ~CFWorldNodeStringOverlay() override;
    void ParseNode(CFMode_World* world) override;
    // Looks the keyed entry up and sizes the glyph block for it.
    void GlobalPackageLoaded() override;
    // The font's client and, with a table name, the table's.
    void RegisterResourceClients(CFMode_World* world, unsigned int globalPackageCrc,
                                 unsigned int sectorPackageCrc) override;
    void UnregisterResourceClients() override;
    void fReplicateNodeData(CFWorldNode* copy) override;
    void Render() override;
    // The glyph block for the capacity; none for a capacity of 0, or too large, or no memory.
    virtual void AllocateGlyphData();
    // Bends or moves the position records before they are drawn; nothing here.
    virtual void PostProcessGlyphs(_TFGlyphPosColour* glyphs, int count);
    // The colours of a drawn glyph's corners (top-left, top-right, bottom-left,
    // bottom-right): grey with the glyph's alpha for a picture, else its colour.
    virtual void fCornerColours(const _TFGlyph& glyph, const _TFGlyphPosColour& position, uint32_t colours[4]) const;

    // The text, cut to the capacity; drops the key.
    void SetString(const char16_t* text);
    // The text of the table's entry `offset` places after the key's (key 0: empty text).
    void SetString(unsigned int key, int offset);
    // Takes its entries from now on from the table (null: none) through a client of its own in this node's
    // world, in place of the one it held: the given client may belong to a world that goes first.
    void SetStringTable(CFStringTableResource* table);
    void SetIntAsString(int value);
    void SetFloatAsString(float value, int decimals);
    void SetTextCallback(TFStringOverlayCallback callback, intptr_t user);

    // The glyph records and text width and height from the text (measuring and line layout).
    void fLayoutGlyphs(const _TBFont* font);
    // The position records of this draw, with the control-code effects; their count.
    int fBuildPositions(_TFGlyphPosColour* out, int limit);
    // The quads of the position records into the world's vertex buffer.
    void fDrawPositions(const _TFGlyphPosColour* positions, int count);
    // The font's data, or null.
    const _TBFont* fFont() const;
    // The glyph records in the block.
    _TFGlyph* fGlyphs() const { return static_cast<_TFGlyph*>(fGlyphBlock); }
    // The entry's control record of a code, or null when it has none.
    const struct _TBStringTableLink* fControl(char16_t code) const;
    // Frees the block and the text with it.
    void fFreeGlyphData();
    // Copies text into the block, cut to its capacity.
    void fCopyText(const char16_t* text);
    // Shows a number's text: glyphs made if need be, any string-table key dropped.
    void fSetNumberText(const char16_t* text);

    char16_t* fText;
    void* fGlyphBlock;
    CFResource* fFontClient;
    int32_t fFontDeploy;
    uint32_t fFontName;
    CFStringTableResource* fStringTable;
    _TBStringTableString* fEntry;
    int32_t fStringTableDeploy;
    uint32_t fStringTableName;
    uint32_t fKey;
    int32_t fEntryOffset;
    TFStringOverlayCallback fCallback;
    intptr_t fUserWord;
    int32_t fBlendMode;
    int32_t fHorzAlign;
    int32_t fVertAlign;
    uint8_t fWrap;
    uint8_t fFixedCapacity;
    uint8_t fLineOffsetsPending;
    float fLineSpacing;
    int32_t fCapacity;
    int32_t fRebuild;
    int32_t fFetch;
    float fTextOriginX, fTextOriginY;
    int32_t fShadow;
    float fShadowOffset;
    float fGlyphScale;
    float fTextWidth, fTextHeight;
    float fLineWidths[FSTRINGOVERLAY_LINES];
    TFValidationHandle fTableHandle;
    TFValidationHandle fFontHandle;

    // The position records of one draw, shared by every text overlay, and
    // the glyph record each one was made from.
    static _TFGlyphPosColour positions[FSTRINGOVERLAY_POSITIONS];
    static const _TFGlyph* positionGlyphs[FSTRINGOVERLAY_POSITIONS];
};

// Text bent round a circle about the overlay's position, turning.
class CFWorldNodeCircularStringOverlay : public CFWorldNodeStringOverlay {
public:
    // By the class's turn speed and arc.
    void PostProcessGlyphs(_TFGlyphPosColour* glyphs, int count) override;
    // Every corner (x, y) to radius y at angle x x the arc (degrees) / the text width, turned by the time.
    void fBendGlyphs(_TFGlyphPosColour* glyphs, int count, float turnSpeed, float arcAngle) const;
};

// Text scrolling through the rectangle, faded at its edges.
class CFWorldNodeScrollingStringOverlay : public CFWorldNodeStringOverlay {
public:
    // By the class's speeds and fade margin.
    void PostProcessGlyphs(_TFGlyphPosColour* glyphs, int count) override;
    // Moves the records by the speeds (units a second) over the world's time,
    // within the rectangle and the text's extent, fading them at its edges.
    void fScrollGlyphs(_TFGlyphPosColour* glyphs, int count, float horizontalSpeed, float verticalSpeed,
                       float fadeMargin) const;
};
