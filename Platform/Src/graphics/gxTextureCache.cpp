// The decoded-texture cache. A frame loads the same textures again and again
// (each thing it draws binds its own), and decoding the tiled formats texel by
// texel costs far more than comparing the bytes, so a load looks for an entry
// of the same address, format, size and level count, and takes its decoded
// levels when the bytes (and a colour-index texture's palette) are still the
// ones it was decoded from. The bytes are compared once after each
// invalidation (a frame's GXInvalidateTexAll, a display copy) and after each
// write the graphics is told of, not at every load of the frame: the
// console's texture cache needs the same word after the texels change in
// memory. A caller that tells of every write to its texture's bytes (the
// string overlays' glyphs) spares the compare after an invalidation alone: its
// bytes are compared only after such a write. The least recently used entries go when the cache outgrows its
// budget, and those no frame has loaded for some seconds go in any case (the
// splash's and the movies' pictures, a level's textures once it is left),
// so that the host holds about what the frames draw; a map keeps the decoded
// levels it holds.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

#include "Platform/Src/graphics/gxState.h"
#include "Platform/Src/plInternal.h"

namespace {

constexpr size_t GX_TEXTURE_CACHE_BYTES = size_t(64) << 20;
constexpr size_t GX_TEXTURE_CACHE_ENTRIES = 256;
// Invalidations (about two a frame: the display copy's and the flip's) an
// entry outlives without a load.
constexpr uint64_t GX_TEXTURE_CACHE_IDLE = 600;

// The palette a colour-index texture was decoded with (its colours and entry
// count); none for the others.
std::vector<uint32_t> gxPaletteOf(const GXTexObj& object, const gxTlutSlot& tlut)
{
    if (!object.colourIndex)
        return {};
    std::vector<uint32_t> palette(tlut.colours, tlut.colours + 256);
    palette.push_back(tlut.entries);
    return palette;
}

bool gxSamePalette(const GXTexObj& object, const gxTlutSlot& tlut, const std::vector<uint32_t>& palette)
{
    if (!object.colourIndex)
        return palette.empty();
    return palette.size() == 257 && std::equal(tlut.colours, tlut.colours + 256, palette.begin()) &&
           palette[256] == tlut.entries;
}

size_t gxEntryBytes(const gxTextureCacheEntry& entry)
{
    return entry.decoded->texels.size() * sizeof(uint32_t) + entry.source.size() +
           entry.palette.size() * sizeof(uint32_t);
}

// Takes the entry out of the cache, the last one taking its place.
void gxDropEntry(gxTextureCache& cache, std::vector<gxTextureCacheEntry>::iterator entry)
{
    cache.bytes -= gxEntryBytes(*entry);
    if (entry != cache.entries.end() - 1)
        *entry = std::move(cache.entries.back());
    cache.entries.pop_back();
}

// Drops the least recently used entries until one more of `incoming` bytes fits.
void gxMakeRoom(gxTextureCache& cache, size_t incoming)
{
    while (!cache.entries.empty() && (cache.bytes + incoming > GX_TEXTURE_CACHE_BYTES ||
                                      cache.entries.size() >= GX_TEXTURE_CACHE_ENTRIES)) {
        const auto older = [](const auto& a, const auto& b) { return a.lastUse < b.lastUse; };
        gxDropEntry(cache, std::min_element(cache.entries.begin(), cache.entries.end(), older));
    }
}

// Writes to memory the graphics was told of, from any thread (the disc's
// reads come on the drive's), until the next load applies them: the ranges,
// or all of memory once there are too many to keep.
struct gxWrites {
    std::mutex mutex;
    std::vector<std::pair<uintptr_t, uintptr_t>> ranges;
    bool everything = false;
    std::atomic<bool> any{false};
};
constexpr size_t GX_WRITES_KEPT = 256;

gxWrites& gxGetWrites()
{
    static gxWrites& writes = *new gxWrites;   // never destroyed: threads may write on at exit
    return writes;
}

// The writes told of since the last load, applied to the entries.
void gxApplyWrites(gxTextureCache& cache)
{
    gxWrites& writes = gxGetWrites();
    if (!writes.any.load(std::memory_order_acquire))
        return;
    std::lock_guard<std::mutex> lock(writes.mutex);
    if (writes.everything) {
        gxInvalidateTextureCache(cache);
        for (gxTextureCacheEntry& entry : cache.entries)
            entry.written = true;
    }
    for (const auto& [from, to] : writes.ranges)
        gxInvalidateTextureRange(cache, reinterpret_cast<const void*>(from), to - from);
    writes.ranges.clear();
    writes.everything = false;
    writes.any.store(false, std::memory_order_release);
}

}   // namespace

std::shared_ptr<const gxDecodedTexture> gxCachedTexture(gxTextureCache& cache, const GXTexObj& object, int levels,
                                                        const gxTlutSlot& tlut, bool unchanged)
{
    const auto* source = static_cast<const uint8_t*>(object.image);
    const size_t bytes = gxTextureBytes(object, levels);
    gxApplyWrites(cache);
    auto entry = std::find_if(cache.entries.begin(), cache.entries.end(), [&](const gxTextureCacheEntry& e) {
        return e.image == object.image && e.format == object.format && e.width == object.width &&
               e.height == object.height && e.levelCount == levels;
    });
    if (entry != cache.entries.end()) {
        entry->lastUse = ++cache.clock;
        entry->usedIn = cache.generation;
        if (entry->compared != cache.generation && unchanged && !entry->written)
            entry->compared = cache.generation;
        if (entry->compared != cache.generation && entry->source.size() == bytes &&
            std::memcmp(entry->source.data(), source, bytes) == 0) {
            entry->compared = cache.generation;
            entry->written = false;
        }
        if (entry->compared == cache.generation && gxSamePalette(object, tlut, entry->palette))
            return entry->decoded;
        // Rewritten in place: this entry is decoded again below.
        gxDropEntry(cache, entry);
    }

    auto decoded = std::make_shared<gxDecodedTexture>();
    gxDecodeTexture(object, levels, tlut, *decoded);
    ++cache.decodes;
    gxTextureCacheEntry added{object.image,
                              object.format,
                              object.width,
                              object.height,
                              levels,
                              std::vector<uint8_t>(source, source + bytes),
                              gxPaletteOf(object, tlut),
                              decoded,
                              ++cache.clock,
                              cache.generation,
                              cache.generation,
                              false};
    const size_t addedBytes = gxEntryBytes(added);
    gxMakeRoom(cache, addedBytes);
    cache.bytes += addedBytes;
    cache.entries.push_back(std::move(added));
    return decoded;
}

void gxInvalidateTextureCache(gxTextureCache& cache)
{
    ++cache.generation;
    for (size_t i = 0; i < cache.entries.size();) {
        if (cache.generation - cache.entries[i].usedIn > GX_TEXTURE_CACHE_IDLE)
            gxDropEntry(cache, cache.entries.begin() + ptrdiff_t(i));   // the last entry, now at i, is looked at next
        else
            ++i;
    }
}

void gxInvalidateTextureRange(gxTextureCache& cache, const void* start, size_t bytes)
{
    const auto from = reinterpret_cast<uintptr_t>(start);
    for (gxTextureCacheEntry& entry : cache.entries) {
        const auto image = reinterpret_cast<uintptr_t>(entry.image);
        if (image < from + bytes && from < image + entry.source.size()) {
            entry.compared = cache.generation - 1;
            entry.written = true;
        }
    }
}

void plGXMemoryWritten(const void* start, uint32_t bytes)
{
    if (bytes == 0)
        return;
    gxWrites& writes = gxGetWrites();
    std::lock_guard<std::mutex> lock(writes.mutex);
    const auto from = reinterpret_cast<uintptr_t>(start);
    if (writes.ranges.size() < GX_WRITES_KEPT)
        writes.ranges.push_back({from, from + bytes});
    else
        writes.everything = true;
    writes.any.store(true, std::memory_order_release);
}

void GXInvalidateTexAll() { gxInvalidateTextureCache(gxGet().textureCache); }
