// Texture overlays.
#include "Framework/Overlays/CTextureOverlay.h"

#include <utility>

#include "bDisplay/bTexture.h"
#include "feCore/CFResource.h"

namespace {

// Draws an overlay as one textured quad, with an optional border strip laid just inside its edges.
// Both constructors run the base's Init before InitTextureOverlay, which arms the flags that Draw
// reads later. SetObjectMatrix refreshes the texture rectangle of a tiled overlay. Draw notices a
// changed texture or size, lets TakeSizeFrom fill in a zero dimension, draws the quad, and calls
// BuildBorder only when the cached strip in m_border is stale.
constexpr float TEXTURE_BORDER_WIDTH = 3.0f;
constexpr float TEXTURE_BORDER_ALPHA = 0.25f;
// The border's two colours on the display's scale; the light one is meant
// to come out full white, its channels past the scale's top.
constexpr uint8_t BORDER_DARK[3] = {0, 0, 0};
constexpr uint8_t BORDER_LIGHT[3] = {117, 127, 127};
constexpr uint8_t BORDER_BRIGHT[3] = {234, 254, 254};

void SetVertex(_TBPrimVertex& vertex, float x, float y, float u, float v)
{
    // Clears the whole vertex first, so the fields not set here hold zero rather than stack
    // contents.
    vertex = _TBPrimVertex{};
    vertex.position[0] = x;
    vertex.position[1] = y;
    vertex.u = u;
    vertex.v = v;
}

}   // namespace

CTextureOverlay::CTextureOverlay(float x, float y, float width, float height, CFTextureResource* texture, float r,
                                 float g, float b, float a, unsigned int flags, unsigned int textureFlags)
{
    Init(x, y, width, height, r, g, b, a, flags);
    InitTextureOverlay(texture, textureFlags);
}

CTextureOverlay::CTextureOverlay(float x, float y, float width, float height, CFTextureResource* texture, float r,
                                 float g, float b, float a, float r2, float g2, float b2, float a2,
                                 unsigned int flags, unsigned int textureFlags)
{
    Init(x, y, width, height, r, g, b, a, r2, g2, b2, a2, flags);
    InitTextureOverlay(texture, textureFlags);
}

CTextureOverlay::~CTextureOverlay() = default;

void CTextureOverlay::InitTextureOverlay(CFTextureResource* texture, unsigned int textureFlags)
{
    // Null here makes the first Draw with a loaded texture see a change and look for a missing
    // size.
    m_pLastTexture = nullptr;
    m_pTexture = texture;
    m_textureFlags = textureFlags;
    m_u0 = 0.0f;
    m_u1 = 1.0f;
    m_v0 = 0.0f;
    m_v1 = 1.0f;
    m_borderWidth = TEXTURE_BORDER_WIDTH;
    for (float(&offset)[2] : m_cornerOffsets)
        offset[0] = offset[1] = 0.0f;
    m_sizeChanged = 0;
    // Forces the first build; m_borderAlpha starts at 0 and would otherwise match a border alpha
    // of 0 while m_border is still blank.
    m_borderRebuild = 1;
    m_borderAlpha = 0;
    for (_TBPrimVertex& vertex : m_border)
        vertex = _TBPrimVertex{};
}

void CTextureOverlay::SetSize(float width, float height)
{
    COverlay::SetSize(width, height);
    // Makes the next Draw check for a zero dimension again, even though the texture itself is the
    // same.
    m_sizeChanged = 1;
    m_borderRebuild = 1;
}

int CTextureOverlay::SetObjectMatrix()
{
    if (m_textureFlags & TEXTUREFLAG_TILE) {
        m_u0 = 0.0f;
        // A scale of 3 by 2 gives u from 0 to 3 and v from 0 to 2. With the tile bit set, each
        // call overwrites whatever was stored in the rectangle.
        m_u1 = m_info[OVERLAYINFO_SCALE].value[0];
        m_v0 = 0.0f;
        m_v1 = m_info[OVERLAYINFO_SCALE].value[1];
    }
    return COverlay::SetObjectMatrix();
}

void CTextureOverlay::TakeSizeFrom(const _TBTexture* texture)
{
    const float imageHalfWidth = float(texture->width) / 2.0f, imageHalfHeight = float(texture->height) / 2.0f;
    // An image with no width or height turns the aspect rule off, which keeps the divisions below
    // from dividing by zero.
    const bool keepAspect = (m_textureFlags & TEXTUREFLAG_KEEPASPECT) && imageHalfWidth > 0.0f &&
                            imageHalfHeight > 0.0f;
    bool taken = false;
    if (m_halfWidth == 0.0f && m_halfHeight == 0.0f) {
        m_halfWidth = imageHalfWidth;
        m_halfHeight = imageHalfHeight;
        taken = true;
    } else if (m_halfWidth == 0.0f) {
        // For a 128 by 64 image and a half height of 16, the half width is 64 * 16 / 32 = 32 with
        // the aspect kept, and 64 without.
        m_halfWidth = keepAspect ? imageHalfWidth * m_halfHeight / imageHalfHeight : imageHalfWidth;
        taken = true;
    } else if (m_halfHeight == 0.0f) {
        m_halfHeight = keepAspect ? imageHalfHeight * m_halfWidth / imageHalfWidth : imageHalfHeight;
        taken = true;
    }
    if (taken) {
        m_dirty = 2;
        m_borderRebuild = 1;
    }
}

void CTextureOverlay::BuildBorder(int alpha)
{
    const float hw = m_halfWidth, hh = m_halfHeight, w = m_borderWidth;
    // Outer and inner corners, moved by the corner's offset.
    struct Corner {
        int offset;
        float x, y, inwardX, inwardY;
    };
    const Corner bottomLeft{TEXTURECORNER_BOTTOMLEFT, -hw, -hh, w, w};
    const Corner topLeft{TEXTURECORNER_TOPLEFT, -hw, hh, w, -w};
    const Corner topRight{TEXTURECORNER_TOPRIGHT, hw, hh, -w, -w};
    const Corner bottomRight{TEXTURECORNER_BOTTOMRIGHT, hw, -hh, -w, w};
    // Each entry gives an outer and an inner vertex. The top right corner comes twice, so the
    // colour changes there at once instead of blending along an edge, and the bottom left closes
    // the ring.
    const Corner strip[6] = {bottomLeft, topLeft, topRight, topRight, bottomRight, bottomLeft};
    const bool sunken = (m_textureFlags & TEXTUREFLAG_BORDERSUNKEN) != 0;
    const uint8_t* first = sunken ? BORDER_DARK : BORDER_BRIGHT;
    const uint8_t* last = sunken ? BORDER_LIGHT : BORDER_DARK;
    for (int i = 0; i < 6; ++i) {
        const Corner& c = strip[i];
        const float dx = m_cornerOffsets[c.offset][0], dy = m_cornerOffsets[c.offset][1];
        _TBPrimVertex* pair = &m_border[2 * i];
        SetVertex(pair[0], c.x + dx, c.y + dy, 0.0f, 0.0f);
        SetVertex(pair[1], c.x + c.inwardX + dx, c.y + c.inwardY + dy, 0.0f, 0.0f);
        // Pairs 0 to 2 cover the left and top edges in the first colour, pairs 3 to 5 the right
        // and bottom edges in the last.
        const uint8_t* rgb = 2 * i < TEXTUREOVERLAY_BORDER_VERTICES / 2 ? first : last;
        for (_TBPrimVertex* vertex : {&pair[0], &pair[1]}) {
            for (int k = 0; k < 3; ++k)
                vertex->colour[k] = rgb[k];
            vertex->colour[3] = uint8_t(alpha);
        }
    }
    // These two values alone decide whether Draw rebuilds the strip, so code that changes
    // m_cornerOffsets or m_borderWidth directly must also set m_borderRebuild.
    m_borderAlpha = alpha;
    m_borderRebuild = 0;
}

void CTextureOverlay::Draw()
{
    // A texture that has not loaded counts as null, so the moment it loads shows up below as a
    // change.
    _TBTexture* texture = m_pTexture && m_pTexture->fIsLoaded() ? m_pTexture->fTexture : nullptr;
    if (texture != m_pLastTexture || m_sizeChanged) {
        m_pLastTexture = texture;
        if (texture && (m_halfWidth == 0.0f || m_halfHeight == 0.0f))
            TakeSizeFrom(texture);
        m_sizeChanged = 0;
    }
    bdSetTexture(0, texture);
    float leftU = m_u0, rightU = m_u1, topV = m_v0, bottomV = m_v1;
    // The swaps work on local copies; swapping the members would flip the image back on every
    // second draw.
    if (m_textureFlags & TEXTUREFLAG_MIRRORX)
        std::swap(leftU, rightU);
    if (m_textureFlags & TEXTUREFLAG_MIRRORY)
        std::swap(topV, bottomV);
    const float hw = m_halfWidth, hh = m_halfHeight;
    struct QuadCorner {
        int offset;
        EOverlayCorner colour;
        float x, y, u, v;
    };
    // In this order the strip forms two triangles that share the diagonal from bottom left to top
    // right.
    const QuadCorner corners[4] = {
        {TEXTURECORNER_TOPLEFT, OVERLAYCORNER_TOPLEFT, -hw, hh, leftU, topV},
        {TEXTURECORNER_BOTTOMLEFT, OVERLAYCORNER_BOTTOMLEFT, -hw, -hh, leftU, bottomV},
        {TEXTURECORNER_TOPRIGHT, OVERLAYCORNER_TOPRIGHT, hw, hh, rightU, topV},
        {TEXTURECORNER_BOTTOMRIGHT, OVERLAYCORNER_BOTTOMRIGHT, hw, -hh, rightU, bottomV},
    };
    _TBPrimVertex quad[4];
    for (int i = 0; i < 4; ++i) {
        const QuadCorner& c = corners[i];
        SetVertex(quad[i], c.x + m_cornerOffsets[c.offset][0], c.y + m_cornerOffsets[c.offset][1], c.u, c.v);
        float r, g, b, a;
        GetColour(&r, &g, &b, &a, c.colour);
        // The fraction is dropped: a red of 0.5 gives 58.5, stored as 58.
        quad[i].colour[0] = uint8_t(int64_t(r * 117.0f));
        quad[i].colour[1] = uint8_t(int64_t(g * 127.0f));
        quad[i].colour[2] = uint8_t(int64_t(b * 127.0f));
        quad[i].colour[3] = uint8_t(int64_t(a * m_drawAlpha * 127.0f));
    }
    bdDrawPrimitive(BDPRIMTYPE_TRIANGLESTRIP, quad, 4);
    if (!(m_textureFlags & (TEXTUREFLAG_BORDERRAISED | TEXTUREFLAG_BORDERSUNKEN)))
        return;
    // Follows the draw alpha but not the corner colours' alpha; at a draw alpha of 1 it is 31.75,
    // cut to 31.
    const int borderAlpha = int(int64_t(m_drawAlpha * TEXTURE_BORDER_ALPHA * 127.0f));
    if (borderAlpha != m_borderAlpha || m_borderRebuild)
        BuildBorder(borderAlpha);
    // The border is plain colour, so the quad's texture must be unbound before it is drawn.
    bdSetTexture(0, nullptr);
    bdDrawPrimitive(BDPRIMTYPE_TRIANGLESTRIP, m_border, TEXTUREOVERLAY_BORDER_VERTICES);
}
