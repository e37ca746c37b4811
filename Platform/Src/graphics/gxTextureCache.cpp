// The decoded-texture cache. A frame loads the same textures again and again
// (each thing it draws binds its own), and decoding the tiled formats texel by
// texel costs far more than comparing the bytes, so a load looks for an entry
// of the same address, format, size and level count, and takes its decoded
// levels when the bytes (and a colour-index texture's palette) are still the
// ones it was decoded from. The console's texture cache would need its
// invalidation after the texels change in memory; this one needs none, so no
// program sees stale texels whatever path wrote them. The least recently used
// entries go when the cache outgrows its budget; a map keeps the decoded levels
// it holds.
#include <algorithm>
#include <cstring>

#include "Platform/Src/graphics/gxState.h"

namespace {

constexpr size_t GX_TEXTURE_CACHE_BYTES = size_t(64) << 20;
constexpr size_t GX_TEXTURE_CACHE_ENTRIES = 256;

// The palette a colour-index texture was decoded with; none for the others.
std::vector<uint32_t> gxPaletteOf(const GXTexObj& object, const gxTlutSlot& tlut)
{
    if (!object.colourIndex)
        return {};
    std::vector<uint32_t> palette(tlut.colours, tlut.colours + 256);
    palette.push_back(tlut.entries);
    return palette;
}

size_t gxEntryBytes(const gxTextureCacheEntry& entry)
{
    return entry.decoded->texels.size() * sizeof(uint32_t) + entry.source.size() +
           entry.palette.size() * sizeof(uint32_t);
}

bool gxSameSource(const gxTextureCacheEntry& entry, const uint8_t* source, size_t bytes,
                  const std::vector<uint32_t>& palette)
{
    return entry.source.size() == bytes && std::memcmp(entry.source.data(), source, bytes) == 0 &&
           entry.palette == palette;
}

// Drops the least recently used entries until one more of `incoming` bytes fits.
void gxMakeRoom(gxTextureCache& cache, size_t incoming)
{
    while (!cache.entries.empty() && (cache.bytes + incoming > GX_TEXTURE_CACHE_BYTES ||
                                      cache.entries.size() >= GX_TEXTURE_CACHE_ENTRIES)) {
        auto oldest = std::min_element(cache.entries.begin(), cache.entries.end(),
                                       [](const auto& a, const auto& b) { return a.lastUse < b.lastUse; });
        cache.bytes -= gxEntryBytes(*oldest);
        *oldest = std::move(cache.entries.back());
        cache.entries.pop_back();
    }
}

}   // namespace

std::shared_ptr<const gxDecodedTexture> gxCachedTexture(gxTextureCache& cache, const GXTexObj& object, int levels,
                                                        const gxTlutSlot& tlut)
{
    const auto* source = static_cast<const uint8_t*>(object.image);
    const size_t bytes = gxTextureBytes(object, levels);
    std::vector<uint32_t> palette = gxPaletteOf(object, tlut);
    auto entry = std::find_if(cache.entries.begin(), cache.entries.end(), [&](const gxTextureCacheEntry& e) {
        return e.image == object.image && e.format == object.format && e.width == object.width &&
               e.height == object.height && e.levelCount == levels;
    });
    if (entry != cache.entries.end()) {
        entry->lastUse = ++cache.clock;
        if (gxSameSource(*entry, source, bytes, palette))
            return entry->decoded;
        // Rewritten in place: this entry is decoded again below.
        cache.bytes -= gxEntryBytes(*entry);
        *entry = std::move(cache.entries.back());
        cache.entries.pop_back();
    }

    auto decoded = std::make_shared<gxDecodedTexture>();
    gxDecodeTexture(object, levels, tlut, *decoded);
    ++cache.decodes;
    gxTextureCacheEntry added{object.image, object.format, object.width, object.height, levels,
                              std::vector<uint8_t>(source, source + bytes), std::move(palette), decoded,
                              ++cache.clock};
    const size_t addedBytes = gxEntryBytes(added);
    gxMakeRoom(cache, addedBytes);
    cache.bytes += addedBytes;
    cache.entries.push_back(std::move(added));
    return decoded;
}
