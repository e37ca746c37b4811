// Texture objects, TLUT objects and their loads into texture maps and TLUT
// slots: a load decodes the tiled texels (or palette entries) of every level
// the object uses, as texture memory would hold them for the sampler; a
// texture loaded again with the same bytes takes its decoded levels from the
// texture cache (gxTextureCache.cpp).
#include <algorithm>
#include <cstring>

#include "Platform/Src/graphics/gxState.h"

// Turns a texture object into decoded RGBA levels on a texture map. The init calls only fill in an
// object or palette description, and no texel or entry is read until a load. GXLoadTlut expands
// palette entries into a slot, and gxLoadTexObj checks the object, picks a level count and asks
// the texture cache for levels, which gxDecodeTexture builds. Colour-index texels are resolved
// while decoding, so the palette has to be loaded before the texture that uses it. Sizing, layout
// and decoding all halve each side down to 1 and must stay in step.
gxTileShape gxTileOf(uint32_t format)
{
    switch (format) {
    case GX_TF_I4:
    case GX_CTF_R4:
    case GX_TF_C4:
    case GX_TF_CMPR: return {8, 8, 4};
    case GX_TF_I8:
    case GX_TF_IA4:
    case GX_TF_C8:
    case GX_CTF_R8:
    case GX_CTF_A8:
    case GX_TF_Z8: return {8, 4, 8};
    case GX_TF_RGBA8:
    case GX_TF_Z24X8: return {4, 4, 32};
    case GX_TF_Z16:
    case GX_TF_IA8:
    case GX_TF_RGB565:
    case GX_TF_RGB5A3: return {4, 4, 16};
    default: return {0, 0, 0};
    }
}

namespace {

// Decoded texels carry red in the top byte and alpha in the lowest; gxNoteAlphaRange and
// gxDecodeCmprBlock rely on that order.
inline uint32_t gxPack(uint32_t r, uint32_t g, uint32_t b, uint32_t a) { return r << 24 | g << 16 | b << 8 | a; }
// The expanders repeat the top bits in the freed low ones, so zero stays 0 and the largest value
// becomes 255: for five bits, 31 gives 248 | 7 = 255 and 16 gives 128 | 4 = 132.
inline uint32_t gxExpand5(uint32_t v) { return v << 3 | v >> 2; }
inline uint32_t gxExpand6(uint32_t v) { return v << 2 | v >> 4; }
inline uint32_t gxExpand4(uint32_t v) { return v * 17; }
inline uint32_t gxExpand3(uint32_t v) { return v << 5 | v << 2 | v >> 1; }
inline uint16_t gxBE16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }

uint32_t gxFromRGB565(uint16_t v) { return gxPack(gxExpand5(v >> 11), gxExpand6(v >> 5 & 63), gxExpand5(v & 31), 255); }

// The top bit picks the layout. Set, it means opaque with five bits a channel; clear, it means
// three bits of alpha and four a channel. So 0x7FFF is opaque white (alpha 7 expands to 255),
// while 0x3FFF is white with alpha 96 | 12 | 1 = 109.
uint32_t gxFromRGB5A3(uint16_t v)
{
    if (v & 0x8000)
        return gxPack(gxExpand5(v >> 10 & 31), gxExpand5(v >> 5 & 31), gxExpand5(v & 31), 255);
    return gxPack(gxExpand4(v >> 8 & 15), gxExpand4(v >> 4 & 15), gxExpand4(v & 15), gxExpand3(v >> 12 & 7));
}

// Alpha in the high byte, intensity in the low one.
uint32_t gxFromIA8(uint16_t v)
{
    const uint32_t i = v & 255;
    return gxPack(i, i, i, v >> 8);
}

uint32_t gxFromTlutEntry(GXTlutFmt format, uint16_t v)
{
    switch (format) {
    case GX_TL_RGB565: return gxFromRGB565(v);
    case GX_TL_RGB5A3: return gxFromRGB5A3(v);
    default: return gxFromIA8(v);
    }
}

// One 4x4 block of the compressed format: two RGB565 end colours and a 2-bit
// index per texel, leftmost texel in the top bits of each row's byte. With the
// first colour above the second the two between are at thirds; otherwise one
// is halfway and the fourth is transparent black.
void gxDecodeCmprBlock(const uint8_t* block, uint32_t out[16])
{
    // The raw 16-bit values are compared below, not the expanded colours, so both are kept. Equal
    // values take the halfway branch.
    const uint16_t c0 = gxBE16(block), c1 = gxBE16(block + 2);
    uint32_t palette[4] = {gxFromRGB565(c0), gxFromRGB565(c1), 0, 0};
    auto channel = [](uint32_t c, int shift) { return int(c >> shift & 255); };
    // Starts at bit 8 to leave alpha out of the blend. With ends of 255 and 0, the thirds are 170
    // and 85 and the halfway value is 127.
    for (int shift = 8; shift < 32; shift += 8) {
        const int a = channel(palette[0], shift), b = channel(palette[1], shift);
        if (c0 > c1) {
            palette[2] |= uint32_t((2 * a + b) / 3) << shift;
            palette[3] |= uint32_t((a + 2 * b) / 3) << shift;
        } else {
            palette[2] |= uint32_t((a + b) / 2) << shift;
        }
    }
    // The third colour is opaque in both modes. The fourth gets its alpha only in the thirds mode
    // and otherwise stays 0.
    palette[2] |= 255;
    if (c0 > c1)
        palette[3] |= 255;
    // An index byte of 0x1B (00 01 10 11 in binary) gives its row palette entries 0, 1, 2 and 3
    // from left to right.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            out[y * 4 + x] = palette[block[4 + y] >> (6 - 2 * x) & 3];
}

// The colour of texel (x, y) of its tile, which starts at `tile`.
uint32_t gxDecodeTexel(uint32_t format, const uint8_t* tile, int x, int y, const gxTlutSlot& tlut)
{
    switch (format) {
    case GX_TF_I4: {
        // Two texels share a byte, the even x in the high half. Texel (3, 1) is number 11, so it
        // is the low half of byte 5.
        const uint32_t i = gxExpand4(tile[(y * 8 + x) / 2] >> ((x & 1) ? 0 : 4) & 15);
        return gxPack(i, i, i, i);
    }
    case GX_TF_I8:
    case GX_TF_Z8: {   // depths read as intensities of their top byte
        const uint32_t i = tile[y * 8 + x];
        return gxPack(i, i, i, i);
    }
    case GX_TF_Z16: {
        // Values are stored high byte first, so the first byte of the pair is the top of the
        // depth.
        const uint32_t i = tile[(y * 4 + x) * 2];
        return gxPack(i, i, i, i);
    }
    case GX_TF_Z24X8: {
        // Reads the second byte of the texel's pair in the first half of the 64-byte tile, the
        // place where GX_TF_RGBA8 keeps red.
        const uint32_t i = tile[(y * 4 + x) * 2 + 1];
        return gxPack(i, i, i, i);
    }
    case GX_TF_IA4: {
        const uint8_t v = tile[y * 8 + x];
        const uint32_t i = gxExpand4(v & 15);
        return gxPack(i, i, i, gxExpand4(v >> 4));
    }
    case GX_TF_IA8: return gxFromIA8(gxBE16(tile + (y * 4 + x) * 2));
    case GX_TF_RGB565: return gxFromRGB565(gxBE16(tile + (y * 4 + x) * 2));
    case GX_TF_RGB5A3: return gxFromRGB5A3(gxBE16(tile + (y * 4 + x) * 2));
    case GX_TF_RGBA8: {
        // 32 bytes of alpha-red pairs, then 32 bytes of green-blue pairs
        const uint8_t* ar = tile + (y * 4 + x) * 2;
        const uint8_t* gb = ar + 32;
        return gxPack(ar[1], gb[0], gb[1], ar[0]);
    }
    // The slot's colours are already expanded to RGBA, so the decoded level holds final colours
    // and a palette loaded later doesn't change it.
    case GX_TF_C4: return tlut.colours[tile[(y * 8 + x) / 2] >> ((x & 1) ? 0 : 4) & 15];
    case GX_TF_C8: return tlut.colours[tile[y * 8 + x]];
    default: return 0;
    }
}

// Decodes one level of `width` by `height` texels into `out`.
void gxDecodeLevel(uint32_t format, const uint8_t* src, int width, int height, const gxTlutSlot& tlut,
                   uint32_t* out)
{
    // The format must be one gxTileOf knows, since an unknown one has a tile width of 0 and the
    // next lines divide by it. gxLoadTexObj turns such formats away first.
    const gxTileShape tile = gxTileOf(format);
    // Rounds up to whole tiles, as the source always stores full ones: a width of 10 with 8-texel
    // tiles needs 2 across.
    const int tilesX = (width + tile.width - 1) / tile.width;
    const int tilesY = (height + tile.height - 1) / tile.height;
    const size_t tileBytes = size_t(tile.width * tile.height * tile.bits / 8);
    for (int ty = 0; ty < tilesY; ++ty) {
        for (int tx = 0; tx < tilesX; ++tx) {
            const uint8_t* at = src + (size_t(ty) * tilesX + tx) * tileBytes;
            if (format == GX_TF_CMPR) {
                // four 4x4 blocks: top left, top right, bottom left, bottom right
                for (int b = 0; b < 4; ++b) {
                    uint32_t block[16];
                    gxDecodeCmprBlock(at + b * 8, block);
                    for (int y = 0; y < 4; ++y)
                        for (int x = 0; x < 4; ++x) {
                            const int px = tx * 8 + (b & 1) * 4 + x, py = ty * 8 + (b >> 1) * 4 + y;
                            // Drops the padding texels of edge tiles. The output has no padding,
                            // so writing them would spill into the next row or past the level.
                            if (px < width && py < height)
                                out[size_t(py) * width + px] = block[y * 4 + x];
                        }
                }
                continue;
            }
            for (int y = 0; y < tile.height; ++y)
                for (int x = 0; x < tile.width; ++x) {
                    const int px = tx * tile.width + x, py = ty * tile.height + y;
                    if (px < width && py < height)
                        out[size_t(py) * width + px] = gxDecodeTexel(format, at, x, y, tlut);
                }
        }
    }
}

// Bytes one level takes in the source, padding included. A 10 by 5 level of GX_TF_I8 fills 16 by 8
// texels, so 128 bytes.
uint32_t gxLevelBytes(uint32_t format, int width, int height)
{
    const gxTileShape tile = gxTileOf(format);
    // An unknown format counts as no bytes, and leaving here also avoids dividing by its zero tile
    // width.
    if (tile.bits == 0)
        return 0;
    const uint32_t w = uint32_t((width + tile.width - 1) / tile.width * tile.width);
    const uint32_t h = uint32_t((height + tile.height - 1) / tile.height * tile.height);
    return w * h * uint32_t(tile.bits) / 8;
}

void gxInitObject(GXTexObj* object, void* image, uint16_t width, uint16_t height, uint32_t format,
                  GXTexWrapMode wrapS, GXTexWrapMode wrapT, bool mipmap)
{
    *object = GXTexObj{};
    object->image = image;
    object->width = width;
    object->height = height;
    object->format = format;
    object->wrapS = wrapS;
    object->wrapT = wrapT;
    object->mipmap = mipmap;
    object->minFilter = mipmap ? GX_LIN_MIP_LIN : GX_LINEAR;
    object->magFilter = GX_LINEAR;
    // Ten asks for more levels than most textures have; gxLoadTexObj cuts the count to the chain
    // the size allows.
    object->maxLod = mipmap ? 10.0f : 0.0f;
    object->edgeLod = true;
}

}   // namespace

// Counts the levels down to 1 by 1, the first included and at most GX_MAX_TEXLEVEL. The shorter
// side waits at 1 while the other goes on halving: 8 by 2 goes to 4 by 1, 2 by 1 and 1 by 1, which
// makes 4.
int gxFullChain(int width, int height)
{
    int levels = 1;
    while ((width > 1 || height > 1) && levels < GX_MAX_TEXLEVEL) {
        width = std::max(1, width / 2);
        height = std::max(1, height / 2);
        ++levels;
    }
    return levels;
}

void GXInitTexObj(GXTexObj* object, void* image, uint16_t width, uint16_t height, GXTexFmt format,
                  GXTexWrapMode wrapS, GXTexWrapMode wrapT, bool mipmap)
{
    gxInitObject(object, image, width, height, format, wrapS, wrapT, mipmap);
}

void GXInitTexObjCI(GXTexObj* object, void* image, uint16_t width, uint16_t height, GXCITexFmt format,
                    GXTexWrapMode wrapS, GXTexWrapMode wrapT, bool mipmap, uint32_t tlut)
{
    gxInitObject(object, image, width, height, format, wrapS, wrapT, mipmap);
    // Marks the object so that a load looks up the slot. Only the slot number is kept, and its
    // palette is read at load time.
    object->colourIndex = true;
    object->tlut = tlut;
}

// Has to follow GXInitTexObj or GXInitTexObjCI, because both reset the whole object and would put
// the default filters and level range back.
void GXInitTexObjLOD(GXTexObj* object, GXTexFilter minFilter, GXTexFilter magFilter, float minLod, float maxLod,
                     float lodBias, bool biasClamp, bool edgeLod, GXAnisotropy anisotropy)
{
    object->minFilter = minFilter;
    object->magFilter = magFilter;
    object->minLod = minLod;
    object->maxLod = maxLod;
    object->lodBias = lodBias;
    object->biasClamp = biasClamp;
    object->edgeLod = edgeLod;
    object->anisotropy = anisotropy;
}

GXTexWrapMode GXGetTexObjWrapS(const GXTexObj* object) { return object->wrapS; }
GXTexWrapMode GXGetTexObjWrapT(const GXTexObj* object) { return object->wrapT; }

uint32_t GXGetTexBufferSize(uint16_t width, uint16_t height, uint32_t format, bool mipmap, uint8_t levels)
{
    // A level count of 0 is taken as 1, and one beyond the full chain is cut to it. A 32 by 32
    // GX_TF_CMPR texture with 3 levels takes 512 + 128 + 32 = 672 bytes.
    const int count = mipmap ? std::min<int>(std::max<int>(levels, 1), gxFullChain(width, height)) : 1;
    uint32_t bytes = 0;
    int w = width, h = height;
    for (int l = 0; l < count; ++l) {
        bytes += gxLevelBytes(format, w, h);
        w = std::max(1, w / 2);
        h = std::max(1, h / 2);
    }
    return bytes;
}

// The cache compares and copies exactly this many bytes from the image, so the sum must match the
// distance gxDecodeTexture walks through the source.
size_t gxTextureBytes(const GXTexObj& object, int levels)
{
    size_t bytes = 0;
    int w = object.width, h = object.height;
    for (int l = 0; l < levels; ++l) {
        bytes += gxLevelBytes(object.format, w, h);
        w = std::max(1, w / 2);
        h = std::max(1, h / 2);
    }
    return bytes;
}

void gxLayOutLevels(int width, int height, int levels, gxDecodedTexture& out)
{
    uint32_t texels = 0;
    for (int l = 0; l < levels; ++l) {
        // Offsets count texels, not bytes, and levels follow each other without padding: an 8 by 4
        // texture has its levels at 0, 32 and 40.
        out.levels[l] = {width, height, texels};
        texels += uint32_t(width * height);
        width = std::max(1, width / 2);
        height = std::max(1, height / 2);
    }
    out.levelCount = levels;
    out.texels.assign(texels, 0);
}

void gxDecodeTexture(const GXTexObj& object, int levels, const gxTlutSlot& tlut, gxDecodedTexture& out)
{
    // Must come first: it sizes the texel buffer and sets the offsets that the loop writes
    // through.
    gxLayOutLevels(object.width, object.height, levels, out);
    const auto* src = static_cast<const uint8_t*>(object.image);
    for (int l = 0; l < levels; ++l) {
        const gxTexLevel& level = out.levels[l];
        gxDecodeLevel(object.format, src, level.width, level.height, tlut, out.texels.data() + level.offset);
        // The source moves on by the padded size while the output uses the unpadded offsets, so
        // the two run at different rates for small levels.
        src += gxLevelBytes(object.format, level.width, level.height);
    }
    gxNoteAlphaRange(out);
}

void gxNoteAlphaRange(gxDecodedTexture& texture)
{
    uint32_t low = 255, high = 0;
    for (uint32_t texel : texture.texels) {
        low = std::min(low, texel & 255);
        high = std::max(high, texel & 255);
    }
    // With no texels, low would still be 255 and high 0; taking the smaller keeps the low end from
    // lying above the high one.
    texture.alphaLow = uint8_t(std::min(low, high));
    texture.alphaHigh = uint8_t(high);
}

namespace {

void gxLoadTexObj(const GXTexObj* object, GXTexMapID mapId, bool unchanged)
{
    gxState& s = gxGet();
    if (mapId >= GX_MAX_TEXMAP)
        return;
    ++s.textureLoads;
    gxTexMap& map = s.texMaps[mapId];
    // Cleared before the checks, so a rejected object leaves the map unloaded instead of showing
    // the previous texture.
    map.loaded = false;
    map.object = *object;
    map.texels = nullptr;
    map.decoded.reset();
    if (!object->image || object->width == 0 || object->height == 0 || object->width > GX_MAX_TEXTURE_SIZE ||
        object->height > GX_MAX_TEXTURE_SIZE || gxTileOf(object->format).bits == 0)
        return;
    static const gxTlutSlot noTlut{};
    // An object without a palette, or with a slot number out of range, decodes against an all-zero
    // palette rather than reading past the slots.
    const gxTlutSlot& tlut = object->colourIndex && object->tlut < GX_MAX_TLUT ? s.tluts[object->tlut] : noTlut;
    int count = 1;
    // The limit is clamped before the cast to keep the conversion in range. A maxLod of 2.5 uses
    // levels 0 to 2, so the count is 3, if the chain is that long.
    if (object->mipmap)
        count = std::min(int(std::min(std::max(0.0f, object->maxLod), float(GX_MAX_TEXLEVEL))) + 1,
                         gxFullChain(object->width, object->height));
    // The map shares ownership of the decoded texture, so its texel pointer stays valid after the
    // cache drops the entry.
    map.decoded = gxCachedTexture(s.textureCache, *object, count, tlut, unchanged);
    map.levelCount = map.decoded->levelCount;
    std::copy_n(map.decoded->levels, map.levelCount, map.levels);
    map.texels = map.decoded->texels.data();
    map.loaded = true;
}

}   // namespace

void GXLoadTexObj(const GXTexObj* object, GXTexMapID map) { gxLoadTexObj(object, map, false); }

void plGXLoadTexObjUnchanged(const GXTexObj* object, GXTexMapID map) { gxLoadTexObj(object, map, true); }

void GXInitTlutObj(GXTlutObj* object, void* lut, GXTlutFmt format, uint16_t entries)
{
    *object = GXTlutObj{lut, format, entries};
}

void GXLoadTlut(const GXTlutObj* object, uint32_t tlut)
{
    if (tlut >= GX_MAX_TLUT)
        return;
    gxTlutSlot& slot = gxGet().tluts[tlut];
    // Only the first 256 entries are kept. The loop below still writes the whole slot, so indices
    // past the palette's end give transparent black rather than colours of an earlier palette.
    slot.entries = std::min<uint16_t>(object->entries, 256);
    const auto* entries = static_cast<const uint8_t*>(object->data);
    for (int i = 0; i < 256; ++i)
        slot.colours[i] = entries && i < slot.entries ? gxFromTlutEntry(object->format, gxBE16(entries + 2 * i)) : 0;
}

uint32_t plGXTextureLoads() { return gxGet().textureLoads; }

uint32_t plGXTextureDecodes() { return gxGet().textureCache.decodes; }
