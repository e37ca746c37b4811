// Texture resources: the header, the palette, every frame with its mip levels
// and the frame-duration table, each part 32-byte aligned.
#include <cstdlib>

#include "bDisplay/bTexture.h"
#include "common/bigEndianWriter.h"
#include "texture/texture.h"

namespace {

// Translates between format names and numbers and assembles texture resources. texBuild checks the
// source, makes one palette for all frames, and encodes every level into a side buffer before it
// writes the header, because the header stores a size derived from the encoded frame. Three header
// words hold the offsets of the palette, the texels and the durations; they start as 0 and are
// patched when the part's position is known, so an omitted part keeps 0.
struct TexFormatName {
    int format;
    const char* name;
};

const TexFormatName texNames[] = {
    {BTEXTUREFORMAT_TILE_8888ARGB, "RGBA8"},
    {BTEXTUREFORMAT_TILE_5A3ARGB, "RGB5A3"},
    {BTEXTUREFORMAT_TILE_256PALETTE_RGB565, "C8_RGB565"},
    {BTEXTUREFORMAT_TILE_256PALETTE_RGB5A3, "C8_RGB5A3"},
    {BTEXTUREFORMAT_TILE_16PALETTE_RGB565, "C4_RGB565"},
    {BTEXTUREFORMAT_TILE_16PALETTE_RGB5A3, "C4_RGB5A3"},
    {BTEXTUREFORMAT_TILE_S3TC, "CMPR"},
    {BTEXTUREFORMAT_TILE_I4, "I4"},
    {BTEXTUREFORMAT_TILE_565RGB, "RGB565"},
    {BTEXTUREFORMAT_TILE_I8, "I8"},
    {BTEXTUREFORMAT_TILE_A8, "A8"},
};

}   // namespace

const std::vector<int>& texFormats()
{
    // Filled from texNames on the first call and kept for the whole run, so the returned reference
    // stays valid.
    static const std::vector<int> formats = [] {
        std::vector<int> all;
        for (const TexFormatName& n : texNames)
            all.push_back(n.format);
        return all;
    }();
    return formats;
}

const char* texFormatName(int format)
{
    for (const TexFormatName& n : texNames)
        if (n.format == format)
            return n.name;
    return "unknown";
}

bool texFormatFromName(const std::string& name, int* format)
{
    for (const TexFormatName& n : texNames)
        if (name == n.name) {
            *format = n.format;
            return true;
        }
    char* end = nullptr;
    // Base 0 accepts decimal, hexadecimal and octal: "15", "0x0F" and "017" all give 15.
    const long number = std::strtol(name.c_str(), &end, 0);
    // Characters left after the number make the name invalid, and *format is then untouched.
    // Whether a number is a known format is decided only in texBuild.
    if (name.empty() || *end != '\0' || number < 0 || number > 0x7FFFFFFF)
        return false;
    *format = int(number);
    return true;
}

bool texBuild(const TexSource& source, std::vector<uint8_t>* file, std::string* error)
{
    const TBTextureFormatInfo* info = bTextureFormatInfo(source.format);
    if (!info) {
        *error = "unknown texel format " + std::to_string(source.format);
        return false;
    }
    // The frame count is stored in one byte, hence 255. Eleven levels take an edge of 1024 down to
    // 1.
    if (source.frames.empty() || source.frames.size() > 255 || source.mipLevels < 1 || source.mipLevels > 11) {
        *error = "a texture needs 1 to 255 frames and 1 to 11 levels";
        return false;
    }
    // The first frame sets the size for the others. The byte count is checked too, because the
    // encoder indexes the pixels by width and height alone.
    const TexImage& first = source.frames[0];
    for (const TexImage& frame : source.frames)
        if (frame.width != first.width || frame.height != first.height || frame.width < 1 || frame.height < 1 ||
            frame.width > GX_MAX_TEXTURE_SIZE || frame.height > GX_MAX_TEXTURE_SIZE ||
            frame.rgba.size() != size_t(frame.width) * frame.height * 4) {
            *error = "every frame must be a picture of the same size, at most 1024 by 1024";
            return false;
        }
    if (!source.durations.empty() && source.durations.size() != source.frames.size()) {
        *error = "the duration table needs one duration per frame";
        return false;
    }

    std::vector<uint32_t> palette;
    // All frames share one palette, so the colours of every picture go into it. Other formats
    // leave it empty, which also omits the palette part below.
    if (info->paletteEntries) {
        std::vector<const TexImage*> pictures;
        for (const TexImage& frame : source.frames)
            pictures.push_back(&frame);
        palette = texMakePalette(pictures, info->paletteEntries, info->paletteFormat == GX_TL_RGB5A3);
    }
    std::vector<uint8_t> frames;
    uint32_t frameBytes = 0;
    for (const TexImage& frame : source.frames) {
        // Each level is halved from the one before. An edge stops at 1, so a 4 by 4 frame with
        // five levels gives edges of 4, 2, 1, 1 and 1.
        TexImage level = frame;
        const size_t start = frames.size();
        for (int l = 0; l < source.mipLevels; ++l) {
            const std::vector<uint8_t> bytes = texEncodeLevel(source.format, level, palette);
            frames.insert(frames.end(), bytes.begin(), bytes.end());
            level = texHalve(level);
        }
        // Overwritten for each frame with the same value, as size, format and level count do not
        // vary between frames.
        frameBytes = uint32_t(frames.size() - start);
    }

    BigEndianWriter w;
    w.u32(0);
    w.u16(source.group);
    w.align(32);
    w.u32(uint32_t(first.width));
    w.u32(uint32_t(first.height));
    w.u32(uint32_t(source.format));
    w.u16(0);
    w.u8(uint8_t(source.mipLevels));
    w.u8(uint8_t(source.frames.size()));
    w.u32(uint32_t(source.cycleLength));
    w.u8(source.blendMode);
    w.u8(0);    // current frame
    w.u16(0);
    // The frame's size in texels, counting all its levels and the tile padding: 32 bytes at 4 bits
    // per texel give 64.
    w.u32(frameBytes * 8 / uint32_t(info->bitsPerTexel));
    // Positions count from the start of the file, including the 32 bytes ahead of the width. The
    // fields so far end at 60, so this writes 48 zero bytes.
    while (w.position() < 108)
        w.u8(0);   // stamp and the hardware objects, filled at run time
    // The three words sit at 108, 112 and 116: palette, texels, durations. The patches below rely
    // on that order.
    const uint32_t offsets = w.position();
    w.u32(0);
    w.u32(0);
    w.u32(0);
    while (w.position() < 136)
        w.u8(0);   // callbacks
    w.f32(source.uOffset);
    w.f32(source.vOffset);
    w.u8(0);
    w.align(32);
    if (!palette.empty()) {
        w.patchU32(offsets, w.position());
        for (uint32_t colour : palette)
            w.u16(info->paletteFormat == GX_TL_RGB5A3 ? texPack5A3(colour) : texPack565(colour));
        w.align(32);
    }
    // Not conditional, since at least one frame is guaranteed by the checks above.
    w.patchU32(offsets + 4, w.position());
    w.raw(frames.data(), frames.size());
    w.align(32);
    if (!source.durations.empty()) {
        w.patchU32(offsets + 8, w.position());
        for (int32_t d : source.durations)
            w.u32(uint32_t(d));
        w.align(32);
    }
    *file = std::move(w.bytes);
    return true;
}
