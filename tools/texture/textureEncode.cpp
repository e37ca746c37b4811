// Texels into the hardware's tiled layouts: tiles of 32 bytes (64 for RGBA8,
// whose tiles hold the alpha-red pairs and then the green-blue pairs), in rows
// of tiles from the top; a level is padded to whole tiles by repeating its
// edge texels. CMPR tiles are four 4x4 blocks of two RGB565 end colours and
// 2-bit indices.
#include <algorithm>
#include <climits>

#include "bDisplay/bTexture.h"
#include "texture/texture.h"

namespace {

// Encodes one picture level into tiles and supplies the colour packing and halving that goes with
// it. texEncodeLevel walks the tiles and sends each to the CMPR block encoder, the split RGBA8
// layout or texPutTexel, all of which fetch texels through the clamping texPixel. Colours travel
// between the functions as one RGBA word with red on top. The unpack functions give the colour a
// packed value reads back as, which lets the CMPR encoder compare texels with what will really be
// shown.
struct TexTile {
    int width, height, bits;
};

// Width times height times bits is 256, or 32 bytes, in every case but the first, whose 4 x 4 x 32
// gives 64 bytes.
TexTile texTileOf(int format)
{
    switch (format) {
    case BTEXTUREFORMAT_TILE_8888ARGB: return {4, 4, 32};
    case BTEXTUREFORMAT_TILE_5A3ARGB:
    case BTEXTUREFORMAT_TILE_565RGB: return {4, 4, 16};
    case BTEXTUREFORMAT_TILE_256PALETTE_RGB565:
    case BTEXTUREFORMAT_TILE_256PALETTE_RGB5A3:
    case BTEXTUREFORMAT_TILE_I8:
    case BTEXTUREFORMAT_TILE_A8: return {8, 4, 8};
    default: return {8, 8, 4};   // C4, CMPR and I4
    }
}

// Clamping supplies the padding: in a level 5 wide, columns 5 to 7 read column 4. The image must
// have at least one pixel.
uint32_t texPixel(const TexImage& image, int x, int y)
{
    x = std::clamp(x, 0, image.width - 1);
    y = std::clamp(y, 0, image.height - 1);
    return texPixelColour(&image.rgba[(size_t(y) * image.width + x) * 4]);
}

// The squared distance over all four channels; its largest value, 4 * 255 * 255 = 260100, fits an
// int easily.
int texDistance(uint32_t a, uint32_t b)
{
    int d = 0;
    for (int k = 0; k < 4; ++k) {
        const int e = texChannel(a, k) - texChannel(b, k);
        d += e * e;
    }
    return d;
}

// The strict comparison keeps the lowest index among equally near entries. An empty palette gives
// 0.
int texNearest(const std::vector<uint32_t>& palette, uint32_t colour)
{
    int best = 0, bestDistance = INT_MAX;
    for (size_t i = 0; i < palette.size(); ++i) {
        const int d = texDistance(palette[i], colour);
        if (d < bestDistance) {
            bestDistance = d;
            best = int(i);
        }
    }
    return best;
}

// The weights add up to 256, so a grey keeps its value and white stays 255; the 128 rounds to
// nearest. Alpha plays no part.
uint8_t texIntensity(uint32_t c)
{
    return uint8_t((texChannel(c, 0) * 77 + texChannel(c, 1) * 150 + texChannel(c, 2) * 29 + 128) >> 8);
}

// The four colours a CMPR block's end colours give, as the sampler reads them.
void texCmprColours(uint16_t c0, uint16_t c1, uint32_t out[4])
{
    out[0] = texUnpack565(c0);
    out[1] = texUnpack565(c1);
    out[2] = out[3] = 0;
    for (int k = 0; k < 3; ++k) {
        const int a = texChannel(out[0], k), b = texChannel(out[1], k), shift = 24 - 8 * k;
        // The order of the end colours selects the mode. With c0 above c1 there are two blends, so
        // channels 255 and 0 give 170 and 85; otherwise there is one midpoint, 127, and out[3]
        // stays fully transparent.
        if (c0 > c1) {
            out[2] |= uint32_t((2 * a + b) / 3) << shift;
            out[3] |= uint32_t((a + 2 * b) / 3) << shift;
        } else {
            out[2] |= uint32_t((a + b) / 2) << shift;
        }
    }
    out[2] |= 255;
    if (c0 > c1)
        out[3] |= 255;
}

// One 4x4 block at (x0, y0): the end colours are the corners of the block's
// colour box; a block with see-through texels uses the three-colour mode
// whose fourth colour is transparent.
void texEncodeCmprBlock(const TexImage& image, int x0, int y0, std::vector<uint8_t>& out)
{
    uint32_t texels[16];
    bool transparent = false;
    int lo[3] = {255, 255, 255}, hi[3] = {0, 0, 0};
    for (int i = 0; i < 16; ++i) {
        texels[i] = texPixel(image, x0 + i % 4, y0 + i / 4);
        // A see-through texel is kept out of the colour box, so its invisible colour cannot
        // stretch the range the visible ones share.
        if (texChannel(texels[i], 3) < 128) {
            transparent = true;
            continue;
        }
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], texChannel(texels[i], k));
            hi[k] = std::max(hi[k], texChannel(texels[i], k));
        }
    }
    const uint16_t high = texPack565(texPackRGBA(hi[0], hi[1], hi[2], 255));
    const uint16_t low = texPack565(texPackRGBA(lo[0], lo[1], lo[2], 255));
    // With no opaque texel the box is inside out, with high at 0 and low at 0xFFFF, so the two are
    // sorted here. The swap below then puts the smaller first, which selects the three-colour
    // mode.
    uint16_t c0 = std::max(high, low), c1 = std::min(high, low);
    if (transparent)
        std::swap(c0, c1);
    uint32_t colours[4];
    texCmprColours(c0, c1, colours);
    // The transparent colour is never offered to opaque texels. An opaque block with equal end
    // colours also falls into the three-colour mode, where index 3 would be see-through, so it
    // gets index 0 alone.
    const std::vector<uint32_t> choices(colours, colours + (transparent ? 3 : (c0 == c1 ? 1 : 4)));
    out.push_back(uint8_t(c0 >> 8));
    out.push_back(uint8_t(c0));
    out.push_back(uint8_t(c1 >> 8));
    out.push_back(uint8_t(c1));
    for (int y = 0; y < 4; ++y) {
        uint8_t row = 0;
        for (int x = 0; x < 4; ++x) {
            const uint32_t t = texels[y * 4 + x];
            // Alpha is forced to 255 to match the choices, leaving colour alone to decide the
            // nearest.
            const int index = transparent && texChannel(t, 3) < 128 ? 3 : texNearest(choices, t | 255);
            // The leftmost texel takes the top two bits: indices 0, 1, 2, 3 give 0x1B.
            row = uint8_t(row | index << (6 - 2 * x));
        }
        out.push_back(row);
    }
}

// Appends the texel's bits for the formats of 4, 8 and 16 bits.
void texPutTexel(int format, uint32_t c, const std::vector<uint32_t>& palette, std::vector<uint8_t>& out,
                 bool& halfByte)
{
    // The first value opens a byte in its high half and the second fills the low half: 10 then 3
    // give 0xA3. The caller holds halfByte, so the state lasts from one texel to the next.
    auto nibble = [&](int value) {
        if (halfByte)
            out.back() = uint8_t(out.back() | (value & 15));
        else
            out.push_back(uint8_t(value << 4));
        halfByte = !halfByte;
    };
    switch (format) {
    case BTEXTUREFORMAT_TILE_5A3ARGB:
    case BTEXTUREFORMAT_TILE_565RGB: {
        const uint16_t v = format == BTEXTUREFORMAT_TILE_565RGB ? texPack565(c) : texPack5A3(c);
        out.push_back(uint8_t(v >> 8));
        out.push_back(uint8_t(v));
        break;
    }
    case BTEXTUREFORMAT_TILE_256PALETTE_RGB565:
    case BTEXTUREFORMAT_TILE_256PALETTE_RGB5A3: out.push_back(uint8_t(texNearest(palette, c))); break;
    case BTEXTUREFORMAT_TILE_16PALETTE_RGB565:
    case BTEXTUREFORMAT_TILE_16PALETTE_RGB5A3: nibble(texNearest(palette, c)); break;
    case BTEXTUREFORMAT_TILE_I4: nibble(texIntensity(c) >> 4); break;
    case BTEXTUREFORMAT_TILE_I8: out.push_back(texIntensity(c)); break;
    case BTEXTUREFORMAT_TILE_A8: out.push_back(uint8_t(texChannel(c, 3))); break;
    default: break;
    }
}

}   // namespace

// Keeps the top 5, 6 and 5 bits without rounding and ignores alpha: 0xFF8040FF becomes 0xFC08.
uint16_t texPack565(uint32_t c)
{
    return uint16_t((c >> 27) << 11 | (c >> 18 & 63) << 5 | (c >> 11 & 31));
}

uint16_t texPack5A3(uint32_t c)
{
    // From alpha 0xF0 up the colour is stored as opaque, with the top bit set and 5 bits a
    // channel. Below that, 3 bits of alpha leave 4 for each channel; alpha 0x80 is stored as 4 and
    // reads back as 146.
    if ((c & 255) >= 0xF0)
        return uint16_t(0x8000 | (c >> 27) << 10 | (c >> 19 & 31) << 5 | (c >> 11 & 31));
    return uint16_t((c & 255) >> 5 << 12 | (c >> 28) << 8 | (c >> 20 & 15) << 4 | (c >> 12 & 15));
}

uint32_t texUnpack565(uint16_t v)
{
    const uint32_t r = v >> 11, g = v >> 5 & 63, b = v & 31;
    // The top bits are repeated in the empty low ones so that the full range is reached: 31 gives
    // 255, 16 gives 132 and 0 stays 0.
    return (r << 3 | r >> 2) << 24 | (g << 2 | g >> 4) << 16 | (b << 3 | b >> 2) << 8 | 255;
}

uint32_t texUnpack5A3(uint16_t v)
{
    if (v & 0x8000) {
        const uint32_t r = v >> 10 & 31, g = v >> 5 & 31, b = v & 31;
        return (r << 3 | r >> 2) << 24 | (g << 3 | g >> 2) << 16 | (b << 3 | b >> 2) << 8 | 255;
    }
    const uint32_t a = v >> 12 & 7;
    // Multiplying by 17 repeats the 4 bits, so 15 gives 255; the 3 alpha bits are repeated in the
    // same way.
    return (v >> 8 & 15) * 17 << 24 | (v >> 4 & 15) * 17 << 16 | (v & 15) * 17 << 8 | (a << 5 | a << 2 | a >> 1);
}

TexImage texHalve(const TexImage& image)
{
    TexImage half;
    // An odd edge loses its last column or row, so 5 becomes 2. An edge of 1 stays, and texPixel's
    // clamping then averages the same texels twice.
    half.width = std::max(1, image.width / 2);
    half.height = std::max(1, image.height / 2);
    half.rgba.resize(size_t(half.width) * half.height * 4);
    for (int y = 0; y < half.height; ++y)
        for (int x = 0; x < half.width; ++x)
            for (int k = 0; k < 4; ++k) {
                int sum = 0;
                for (int d = 0; d < 4; ++d)
                    sum += texChannel(texPixel(image, 2 * x + d % 2, 2 * y + d / 2), k);
                // Adding 2 rounds to nearest: 1, 2, 2 and 2 add up to 7 and give 2.
                half.rgba[(size_t(y) * half.width + x) * 4 + size_t(k)] = uint8_t((sum + 2) / 4);
            }
    return half;
}

std::vector<uint8_t> texEncodeLevel(int format, const TexImage& level, const std::vector<uint32_t>& palette)
{
    const TexTile tile = texTileOf(format);
    // Rounded up to whole tiles: a width of 10 with tiles 8 wide needs 2.
    const int tilesX = (level.width + tile.width - 1) / tile.width;
    const int tilesY = (level.height + tile.height - 1) / tile.height;
    std::vector<uint8_t> out;
    for (int ty = 0; ty < tilesY; ++ty)
        for (int tx = 0; tx < tilesX; ++tx) {
            const int x0 = tx * tile.width, y0 = ty * tile.height;
            if (format == BTEXTUREFORMAT_TILE_S3TC) {
                // The blocks go top left, top right, bottom left, bottom right; block 2 starts at
                // (0, 4) within the tile.
                for (int b = 0; b < 4; ++b)
                    texEncodeCmprBlock(level, x0 + (b & 1) * 4, y0 + (b >> 1) * 4, out);
                continue;
            }
            if (format == BTEXTUREFORMAT_TILE_8888ARGB) {
                // Green and blue wait here until all 16 alpha-red pairs are out, giving two halves
                // of 32 bytes.
                std::vector<uint8_t> gb;
                for (int i = 0; i < 16; ++i) {
                    const uint32_t c = texPixel(level, x0 + i % 4, y0 + i / 4);
                    out.push_back(uint8_t(c));
                    out.push_back(uint8_t(c >> 24));
                    gb.push_back(uint8_t(c >> 16));
                    gb.push_back(uint8_t(c >> 8));
                }
                out.insert(out.end(), gb.begin(), gb.end());
                continue;
            }
            // Starts afresh with each tile; a 4-bit tile has 64 texels, so no byte is left half
            // filled at its end.
            bool halfByte = false;
            for (int i = 0; i < tile.width * tile.height; ++i)
                texPutTexel(format, texPixel(level, x0 + i % tile.width, y0 + i / tile.width), palette, out, halfByte);
        }
    return out;
}
