// Text overlays: a line, or a box, of 16-bit text in a font, with an optional
// drop shadow, a character-by-character reveal and inline button glyphs.
//
// Without the fixed-box bit the overlay takes the measured size of its text
// at the first SetObjectMatrix after the text or the font changed, and the
// text is laid out left and top in exactly that rectangle, centred on the
// overlay's position; with it, the overlay's size is the box the text wraps
// and aligns in. The glyph code "@(X)" in a text draws the A button of the
// overlay mode as a square of the line height; other codes draw nothing.
#pragma once
#include <cstdint>

#include "Framework/Overlays/COverlay.h"
#include "bDisplay/bFont.h"

class CFResource;

// String flags.
enum : uint32_t {
    STRINGFLAG_UPPERCASE = 0x80000000,
    STRINGFLAG_LOWERCASE = 0x40000000,   // when the bit above is clear
    STRINGFLAG_LIGHTGLYPHS = 0x20000000, // glyph codes in the fixed light colour
    STRINGFLAG_REVEAL = 0x10000000,      // characters appear one at a time
    STRINGFLAG_FIXEDBOX = 0x08000000,
    STRINGFLAG_SHADOW = 0x04000000,
};

// Box alignment bits.
enum : uint32_t {
    STRINGBOX_LEFT = 0x20000000,
    STRINGBOX_RIGHT = 0x10000000,
    STRINGBOX_TOP = 0x08000000,
    STRINGBOX_BOTTOM = 0x04000000,
};

constexpr int STRINGOVERLAY_TEXT_SIZE = 256;   // 255 characters and the terminator

class CStringOverlay : public COverlay {
public:
    CStringOverlay(float x, float y, const char16_t* text, CFResource* font, float r, float g, float b, float a,
                   unsigned int flags, unsigned int stringFlags);
    // The same with a second colour.
    CStringOverlay(float x, float y, const char16_t* text, CFResource* font, float r, float g, float b, float a,
                   float r2, float g2, float b2, float a2, unsigned int flags, unsigned int stringFlags);
    ~CStringOverlay() override;
    // The reveal step, then the tasks.
    void Update() override;
    // 0 for an empty text or a missing or unloaded font; measures the text
    // when its size is not known, then the base's matrix.
    int SetObjectMatrix() override;
    // Prints the text (and its shadow) in its rectangle.
    void Draw() override;
    // Copies at most 255 characters (null: empty), in the case the flags ask for.
    virtual void SetString(const char16_t* text);
    // The font; not owned.
    virtual void SetFont(CFResource* font);

    // Stores the flags, the font and the text; the shadow and spacing defaults.
    void InitStringOverlay(const char16_t* text, CFResource* font, unsigned int stringFlags);
    // The font printer's callback: glyph colours and the button glyph.
    static int FontPrintCallback(EBFontCallbackReason reason, _TBFontCallbackInfo* info);
    // The loaded font, or null.
    const _TBFont* LoadedFont() const;

    char16_t m_text[STRINGOVERLAY_TEXT_SIZE];
    uint32_t m_length;
    uint32_t m_stringFlags;
    CFResource* m_pFont;
    float m_lineHeight;
    float m_shadowOffsetX;
    float m_shadowOffsetY;
    float m_shadowAlpha;
    float m_revealDelay;
    float m_revealInterval;
    float m_revealTimer;
    uint32_t m_revealed;
    float m_lineSpacing;
    uint32_t m_boxAlignment;
    int32_t m_callbackAlpha;
    int32_t m_gradientColour[4];

private:
    // The reveal: one character per interval, an at sign with what follows at once.
    void Reveal(float dt);
    // The layout rectangle of a draw, from the size and the box bits.
    void Formatting(_TBFontFormatting* format) const;
    // The vertical gradient's colour for the glyphs' bottom corners.
    void ComputeGradientColour();
};
