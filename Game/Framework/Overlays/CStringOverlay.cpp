// Text overlays.
#include "Framework/Overlays/CStringOverlay.h"

#include "Framework/Modes/CMode_Overlays.h"
#include "Framework/Util/UtilString.h"
#include "feCore/CFResource.h"

namespace {

// Shows a string as an overlay, sized from its font and printed with an optional shadow, gradient
// and gradual reveal. A half width of zero means not yet measured: changing the text or font
// resets it unless the box is fixed, and SetObjectMatrix measures again once the font is loaded.
// Draw then prints the text inside that size. Measuring and printing both go through
// FontPrintCallback, which reads the line height, alpha, gradient colour and string flags from the
// overlay, so these must be set before either call.
constexpr float STRING_SHADOW_OFFSET = 1.5f;
constexpr float STRING_SHADOW_ALPHA = 0.5f;
constexpr int STRING_DIMMED[3] = {52, 57, 57};
constexpr int STRING_LIGHTGLYPH[3] = {117, 127, 127};
constexpr int STRING_FULL = 127;

// A colour fraction on the display's scale: red by 117, the rest by 127.
int Channel(float fraction, int channel)
{
    // The fraction is cut off: 0.5 gives 58 for red and 63 for the others.
    return int(int64_t(fraction * (channel == 0 ? 117.0f : 127.0f)));
}

void SetVertexColour(_TBPrimVertex& vertex, const int (&rgb)[3], int alpha)
{
    for (int i = 0; i < 3; ++i)
        vertex.colour[i] = uint8_t(rgb[i]);
    vertex.colour[3] = uint8_t(alpha);
}

}   // namespace

CStringOverlay::CStringOverlay(float x, float y, const char16_t* text, CFResource* font, float r, float g, float b,
                               float a, unsigned int flags, unsigned int stringFlags)
{
    Init(x, y, 0.0f, 0.0f, r, g, b, a, flags);
    InitStringOverlay(text, font, stringFlags);
}

CStringOverlay::CStringOverlay(float x, float y, const char16_t* text, CFResource* font, float r, float g, float b,
                               float a, float r2, float g2, float b2, float a2, unsigned int flags,
                               unsigned int stringFlags)
{
    Init(x, y, 0.0f, 0.0f, r, g, b, a, r2, g2, b2, a2, flags);
    InitStringOverlay(text, font, stringFlags);
}

CStringOverlay::~CStringOverlay() = default;

void CStringOverlay::InitStringOverlay(const char16_t* text, CFResource* font, unsigned int stringFlags)
{
    // Set first, because SetFont and SetString both read the flags.
    m_stringFlags = stringFlags;
    m_lineHeight = 0.0f;
    m_revealDelay = m_revealInterval = m_revealTimer = 0.0f;
    m_revealed = 0;
    m_callbackAlpha = STRING_FULL;
    for (int32_t& channel : m_gradientColour)
        channel = STRING_FULL;
    SetFont(font);
    SetString(text);
    m_shadowOffsetX = m_shadowOffsetY = STRING_SHADOW_OFFSET;
    m_shadowAlpha = STRING_SHADOW_ALPHA;
    m_lineSpacing = 0.0f;
    m_boxAlignment = 0;
}

void CStringOverlay::SetString(const char16_t* text)
{
    // Null empties the string; a length of zero then keeps SetObjectMatrix and Draw from doing
    // anything.
    if (!text) {
        m_text[0] = 0;
        m_length = 0;
    } else {
        m_length = uint32_t(StringCopy16(m_text, STRINGOVERLAY_TEXT_SIZE, text));
        if (m_stringFlags & STRINGFLAG_UPPERCASE)
            utilStringUpper16(m_text);
        else if (m_stringFlags & STRINGFLAG_LOWERCASE)
            utilStringLower16(m_text);
        // Zero asks SetObjectMatrix for a new measurement. A fixed box keeps its size whatever the
        // text.
        if (!(m_stringFlags & STRINGFLAG_FIXEDBOX))
            m_halfWidth = 0.0f;
    }
    m_dirty = 2;
}

void CStringOverlay::SetFont(CFResource* font)
{
    m_pFont = font;
    if (!(m_stringFlags & STRINGFLAG_FIXEDBOX)) {
        m_dirty = 2;
        m_halfWidth = 0.0f;
    }
}

const _TBFont* CStringOverlay::LoadedFont() const
{
    // Asked again at each use, so a string may be created before its font has loaded; until then
    // it is not drawn.
    if (!m_pFont || !m_pFont->fIsLoaded())
        return nullptr;
    return static_cast<const _TBFont*>(m_pFont->fResource);
}

void CStringOverlay::Update()
{
    // Runs outside COverlay::Update, so the reveal goes on even while the overlay is frozen.
    if (m_stringFlags & STRINGFLAG_REVEAL)
        Reveal(OverlayFrameTime());
    COverlay::Update();
}

void CStringOverlay::Reveal(float dt)
{
    if (m_revealDelay > 0.0f) {
        m_revealDelay -= dt;
    } else {
        m_revealTimer -= dt;
        if (m_revealTimer <= 0.0f) {
            // The timer restarts at the full interval, so one call reveals at most one step,
            // however long the frame was.
            m_revealTimer = m_revealInterval;
            uint32_t step = 1;
            // An '@' sequence is revealed whole, so the printed count does not stop inside it:
            // "@@" takes two characters, '@' with anything else takes three. The text "a@1xb" goes
            // 1, 4, 5.
            if (m_revealed + 1 < m_length && m_text[m_revealed] == u'@')
                step = m_text[m_revealed + 1] == u'@' ? 2 : 3;
            m_revealed += step;
        }
    }
    if (m_revealed >= m_length) {
        // A step of three can pass the end, so the count is clamped. With the flag cleared, Draw
        // prints the full length.
        m_revealed = m_length;
        m_stringFlags &= ~STRINGFLAG_REVEAL;
    }
}

int CStringOverlay::SetObjectMatrix()
{
    const _TBFont* font = LoadedFont();
    if (m_length == 0 || !font)
        return 0;
    // Measured before the base call, which needs the half sizes for anchoring and culling. The
    // line height comes first because the callback sizes button glyphs by it. A fixed box with no
    // width yet is measured here too.
    if (m_halfWidth == 0.0f) {
        m_callbackAlpha = STRING_FULL;
        for (int32_t& channel : m_gradientColour)
            channel = STRING_FULL;
        m_lineHeight = font->lineHeight;
        float width = 0.0f, height = 0.0f;
        bdFontExtent(font, m_text, int(m_length), &width, &height, FontPrintCallback, this);
        SetSize(width, height);
    }
    return COverlay::SetObjectMatrix();
}

void CStringOverlay::Formatting(_TBFontFormatting* format) const
{
    // The overlay's origin is its centre and y points up, so the box starts at the top left: half
    // sizes of 80 and 12 give x -80, y 12, width 160 and height 24.
    format->x = -m_halfWidth;
    format->y = m_halfHeight;
    format->width = 2.0f * m_halfWidth;
    format->height = 2.0f * m_halfHeight;
    if (m_stringFlags & STRINGFLAG_FIXEDBOX) {
        // Left wins over right and top over bottom; with neither bit the text is centred.
        format->horzAlign = (m_boxAlignment & STRINGBOX_LEFT)    ? BFONTHALIGN_LEFT
                            : (m_boxAlignment & STRINGBOX_RIGHT) ? BFONTHALIGN_RIGHT
                                                                 : BFONTHALIGN_CENTRE;
        format->vertAlign = (m_boxAlignment & STRINGBOX_TOP)      ? BFONTVALIGN_TOP
                            : (m_boxAlignment & STRINGBOX_BOTTOM) ? BFONTVALIGN_BOTTOM
                                                                  : BFONTVALIGN_CENTRE;
        format->wrap = 1;
        format->lineSpacing = m_lineSpacing;
    } else {
        format->horzAlign = BFONTHALIGN_LEFT;
        format->vertAlign = BFONTVALIGN_TOP;
        format->wrap = 0;
        format->lineSpacing = 0.0f;
    }
}

void CStringOverlay::ComputeGradientColour()
{
    const float* second = m_info[OVERLAYINFO_COLOUR2].value;
    const float* root = m_pRoot ? m_pRoot->m_info[OVERLAYINFO_COLOUR2].value : nullptr;
    const bool rootColour = root && !(m_flags & OVERLAYFLAG_IGNOREROOTCOLOUR);
    for (int i = 0; i < 3; ++i)
        m_gradientColour[i] = Channel(rootColour ? second[i] * root[i] : second[i], i);
    float alpha = second[3];
    // OVERLAYFLAG_ROOTALPHA lets the root fade the text even when its colour is ignored: alpha 0.5
    // under a root alpha of 0.5 gives 31 at full m_drawAlpha.
    if (root && (rootColour || (m_flags & OVERLAYFLAG_ROOTALPHA)))
        alpha *= root[3];
    m_gradientColour[3] = int(int64_t(alpha * m_drawAlpha * 127.0f));
}

void CStringOverlay::Draw()
{
    const _TBFont* font = LoadedFont();
    if (!font || m_length == 0)
        return;
    float r, g, b, a;
    GetColour(&r, &g, &b, &a, OVERLAYCORNER_TOPLEFT);
    const int alpha = int(int64_t(a * m_drawAlpha * 127.0f));
    if (alpha == 0)
        return;
    // A dimmed string takes a fixed colour but keeps its own alpha.
    int colour[3] = {STRING_DIMMED[0], STRING_DIMMED[1], STRING_DIMMED[2]};
    if (!(m_flags & OVERLAYFLAG_DIMMED)) {
        colour[0] = Channel(r, 0);
        colour[1] = Channel(g, 1);
        colour[2] = Channel(b, 2);
    }
    m_lineHeight = font->lineHeight;
    _TBFontFormatting format;
    Formatting(&format);
    const int count = int((m_stringFlags & STRINGFLAG_REVEAL) ? m_revealed : m_length);
    // Kept because the shadow bit tells the callback which pass is running. It stays set for the
    // shadow, which gets no gradient, and is cleared for the text itself.
    const uint32_t stringFlags = m_stringFlags;
    if (stringFlags & STRINGFLAG_SHADOW) {
        // The callback must use the same alpha as the print call: 127 with a shadow alpha of 0.5
        // gives 63.
        m_callbackAlpha = int(int64_t(float(alpha) * m_shadowAlpha));
        format.x += m_shadowOffsetX;
        format.y -= m_shadowOffsetY;
        bdPrintFont(font, m_text, count, &format, 0, 0, 0, m_callbackAlpha, FontPrintCallback, this);
        format.x -= m_shadowOffsetX;
        format.y += m_shadowOffsetY;
    }
    m_stringFlags &= ~STRINGFLAG_SHADOW;
    m_callbackAlpha = alpha;
    if (m_flags & OVERLAYFLAG_VGRADIENT)
        ComputeGradientColour();
    bdPrintFont(font, m_text, count, &format, colour[0], colour[1], colour[2], alpha, FontPrintCallback, this);
    // Brings the shadow bit back for the next draw; a return added between the clearing and this
    // line would lose the shadow.
    m_stringFlags = stringFlags;
}

int CStringOverlay::FontPrintCallback(EBFontCallbackReason reason, _TBFontCallbackInfo* info)
{
    auto* overlay = static_cast<CStringOverlay*>(info->context);
    switch (reason) {
    case BFONTCALLBACK_CHARACTER: {
        _TBPrimVertex* v = info->vertex;
        if (!v || !overlay)
            return 1;
        // Inline glyphs get the light colour in both passes, and this is tested before the
        // gradient, so they do not take the gradient.
        if ((overlay->m_stringFlags & STRINGFLAG_LIGHTGLYPHS) && info->record->code == BFONTCODE_INLINE) {
            for (int corner = 0; corner < 4; ++corner)
                SetVertexColour(v[corner], STRING_LIGHTGLYPH, overlay->m_callbackAlpha);
        } else if ((overlay->m_flags & OVERLAYFLAG_VGRADIENT) && !(overlay->m_stringFlags & STRINGFLAG_SHADOW)) {
            // The glyph's bottom corners, the first and third in strip order.
            const int rgb[3] = {overlay->m_gradientColour[0], overlay->m_gradientColour[1],
                                overlay->m_gradientColour[2]};
            // Only the bottom corners change; the top ones keep the colour given to bdPrintFont,
            // and the blend between them makes the gradient.
            SetVertexColour(v[0], rgb, overlay->m_gradientColour[3]);
            SetVertexColour(v[2], rgb, overlay->m_gradientColour[3]);
        }
        return 1;
    }
    case BFONTCALLBACK_COMMAND: {
        CFTextureResource* button = CMode_Overlays::m_pTextures[OVERLAYS_BUTTON_A];
        // Only names starting with 'X' are supplied, and only once the button texture is loaded;
        // otherwise the callback returns 0.
        if (!overlay || !info->name || info->name[0] != 'X' || !button || !button->fIsLoaded() || !button->fTexture)
            return 0;
        _TBFontGlyphRecord* record = info->record;
        record->texture = button->fTexture;
        // The button is a square one line high, so it scales with the font.
        record->advance = record->height = overlay->m_lineHeight;
        const float u[4] = {0.0f, 0.0f, 1.0f, 1.0f}, v[4] = {0.0f, 1.0f, 1.0f, 0.0f};
        for (int corner = 0; corner < 4; ++corner) {
            record->u[corner] = u[corner];
            record->v[corner] = v[corner];
        }
        return 1;
    }
    case BFONTCALLBACK_IMAGE:
    case BFONTCALLBACK_PLACEHOLDER:
    case BFONTCALLBACK_FINISHED:
        return 1;
    }
    return 0;
}
