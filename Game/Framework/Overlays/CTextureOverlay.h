// Texture overlays: a textured or plain quad with per-corner colours, corner
// offsets, mirroring, tiling and an optional bevelled border.
//
// An overlay made without a width or a height takes them from the texture
// once it has loaded (keeping the texture's aspect when only one was given
// and the keep-aspect bit is set). The border is a 12-vertex strip round the
// quad, light on two sides and dark on the other two, rebuilt only when its
// alpha or the size changes.
#pragma once
#include <cstdint>

#include "Framework/Overlays/COverlay.h"
#include "bDisplay/bPrimitive.h"

class CFTextureResource;
struct _TBTexture;

// Texture flags.
enum : uint32_t {
    TEXTUREFLAG_KEEPASPECT = 0x80000000,
    TEXTUREFLAG_MIRRORX = 0x40000000,
    TEXTUREFLAG_MIRRORY = 0x20000000,
    TEXTUREFLAG_BORDERRAISED = 0x10000000,   // light left and top edges, dark right and bottom
    TEXTUREFLAG_BORDERSUNKEN = 0x08000000,   // dark left and top edges, light right and bottom
    TEXTUREFLAG_TILE = 0x04000000,           // repeats scale-x times across, scale-y times down
};

constexpr int TEXTUREOVERLAY_BORDER_VERTICES = 12;

// Corner offsets, in this order.
enum : int {
    TEXTURECORNER_TOPLEFT = 0,
    TEXTURECORNER_BOTTOMLEFT = 1,
    TEXTURECORNER_TOPRIGHT = 2,
    TEXTURECORNER_BOTTOMRIGHT = 3,
};

class CTextureOverlay : public COverlay {
public:
    CTextureOverlay(float x, float y, float width, float height, CFTextureResource* texture, float r, float g,
                    float b, float a, unsigned int flags, unsigned int textureFlags);
    // The same with a second colour.
    CTextureOverlay(float x, float y, float width, float height, CFTextureResource* texture, float r, float g,
                    float b, float a, float r2, float g2, float b2, float a2, unsigned int flags,
                    unsigned int textureFlags);
    ~CTextureOverlay() override;
    // As the base; the border is rebuilt.
    void SetSize(float width, float height) override;
    // The tiled texture rectangle, then the base's matrix.
    int SetObjectMatrix() override;
    // The quad (with its size from the texture when not given) and the border.
    void Draw() override;

    // The texture (not owned) and flags; the rectangle, border and offsets at their defaults.
    void InitTextureOverlay(CFTextureResource* texture, unsigned int textureFlags);
    // A size not given taken from the image (its aspect kept for a missing
    // one with the keep-aspect bit).
    void TakeSizeFrom(const _TBTexture* texture);

    _TBPrimVertex m_border[TEXTUREOVERLAY_BORDER_VERTICES];
    float m_cornerOffsets[4][2];
    CFTextureResource* m_pTexture;
    _TBTexture* m_pLastTexture;
    float m_u0, m_u1, m_v0, m_v1;
    float m_borderWidth;
    uint32_t m_textureFlags;
    int32_t m_borderAlpha;
    int32_t m_borderRebuild;
    int32_t m_sizeChanged;

private:
    // The border's strip in its colours.
    void BuildBorder(int alpha);
};
