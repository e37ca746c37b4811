// Texture and splash loading and deletion, the formats that can be drawn, and
// the start-up and shutdown of the texture stages.
#include <cstring>

#include "bDisplay/bDisplay.h"
#include "bDisplay/bDisplayLoaders.h"
#include "bDisplay/bRenderState.h"
#include "bDisplay/bShader.h"
#include "bDisplay/bTexture.h"
#include "bKernel/bDataReader.h"
#include "bKernel/bDebug.h"
#include "bKernel/heap/bHeap.h"

namespace {

// Turns a texture file in memory into a record that points into its bytes, and takes such records
// apart again. A loader fetches the bytes by CRC and hands them to the builder, which reads the
// header at fixed offsets, checks that everything it refers to lies in the file and only then
// allocates. The image and palette are not copied, so the bytes must live as long as the record;
// its file pointer says whether deletion frees them. Deletion waits for drawing of the current
// frame and unbinds the texture before freeing. The start-up code puts the texture stages into
// their untextured state.
constexpr uint32_t BTEXR_HEADER_SIZE = 145;   // up to and including the re-upload flag
constexpr unsigned short BALLOC_DISPLAY = BHEAP_KIND_MALLOC | BMODULE_DISPLAY;

// Ties a file's format number to the hardware format, the bits per texel, the palette length and
// the palette's own format.
struct TBTextureFormatRow {
    int format;
    TBTextureFormatInfo info;
};

// A palette length of 0 makes the palette check pass over the row. A format missing here can still
// be registered, but its image is not checked.
const TBTextureFormatRow bTextureFormats[] = {
    {BTEXTUREFORMAT_TILE_8888ARGB, {GX_TF_RGBA8, 32, 0, GX_TL_RGB565}},
    {BTEXTUREFORMAT_TILE_5A3ARGB, {GX_TF_RGB5A3, 16, 0, GX_TL_RGB565}},
    {BTEXTUREFORMAT_TILE_256PALETTE_RGB565, {GX_TF_C8, 8, 256, GX_TL_RGB565}},
    {BTEXTUREFORMAT_TILE_256PALETTE_RGB5A3, {GX_TF_C8, 8, 256, GX_TL_RGB5A3}},
    {BTEXTUREFORMAT_TILE_16PALETTE_RGB565, {GX_TF_C4, 4, 16, GX_TL_RGB565}},
    {BTEXTUREFORMAT_TILE_16PALETTE_RGB5A3, {GX_TF_C4, 4, 16, GX_TL_RGB5A3}},
    {BTEXTUREFORMAT_TILE_S3TC, {GX_TF_CMPR, 4, 0, GX_TL_RGB565}},
    {BTEXTUREFORMAT_TILE_I4, {GX_TF_I4, 4, 0, GX_TL_RGB565}},
    {BTEXTUREFORMAT_TILE_565RGB, {GX_TF_RGB565, 16, 0, GX_TL_RGB565}},
    {BTEXTUREFORMAT_TILE_I8, {GX_TF_I8, 8, 0, GX_TL_RGB565}},
    {BTEXTUREFORMAT_TILE_A8, {GX_TF_I8, 8, 0, GX_TL_RGB565}},
};

// Whether `count` items of `itemSize` bytes from a non-zero offset lie in the file.
bool bOffsetInside(uint32_t size, uint32_t offset, uint64_t count, uint64_t itemSize)
{
    // Offset 0 means "not there" in these files, so it is refused although it would lie inside the
    // range.
    return offset != 0 && bDataRangeInside(size, offset, count, itemSize);
}

using ull = unsigned long long;

// Checks what drawing and locking the texture will read: every frame's
// texels, as many as its size and levels need, the palette and the frame
// durations. False with the reason when something is not in the file.
bool bTextureFitsFile(const _TBTexture& t, uint32_t size, uint32_t imageOffset, uint32_t paletteOffset,
                      uint32_t durationOffset, TBRefusal* why)
{
    // Applies to formats outside the table as well, which never reach the tighter limit below.
    if (t.width <= 0 || t.height <= 0 || t.width > 0xFFFF || t.height > 0xFFFF)
        return bRefuse(why, "its size %dx%d is not 1 to 65535 each way", int(t.width), int(t.height));
    // A negative texel count would turn into a huge unsigned one in the size calculation further
    // down.
    if (t.frames == 0 || t.mipLevels == 0 || t.texelsPerFrame < 0)
        return bRefuse(why, "%d frames, %d levels and %d texels a frame", int(t.frames), int(t.mipLevels),
                       int(t.texelsPerFrame));
    if (durationOffset && !bOffsetInside(size, durationOffset, t.frames, 4))
        return bRefuse(why, "the frame durations run past the end of the file (offset %u, %d frames, file %u)",
                       durationOffset, int(t.frames), size);
    // Checks the starting points alone, for every format, so that the pointers built from them
    // never begin beyond the end of the bytes.
    if (imageOffset > size || paletteOffset > size)
        return bRefuse(why, "the image or the palette starts past the end of the file (offsets %u and %u, file %u)",
                       imageOffset, paletteOffset, size);
    const TBTextureFormatInfo* f = bTextureFormatInfo(t.format);
    if (!f)
        return true;   // never uploaded nor locked: only registered
    if (t.width > GX_MAX_TEXTURE_SIZE || t.height > GX_MAX_TEXTURE_SIZE)
        return bRefuse(why, "its size %dx%d is larger than %d", int(t.width), int(t.height), GX_MAX_TEXTURE_SIZE);
    // Worked out in 64 bits, because a large texel count times 32 bits would wrap. A frame of 4096
    // texels at 4 bits gives 2048 bytes.
    const uint64_t bytesPerFrame = uint64_t(t.texelsPerFrame) * uint64_t(f->bitsPerTexel) / 8;
    // The hardware size is rounded up to whole tiles and includes the smaller levels. A 4x4 S3TC
    // texture needs 32 bytes, although its 16 texels alone would fill 8.
    const uint32_t needed = GXGetTexBufferSize(uint16_t(t.width), uint16_t(t.height), f->hardwareFormat,
                                               t.mipLevels > 1, t.mipLevels);
    if (bytesPerFrame < needed)
        return bRefuse(why, "frames of %llu bytes, %u needed for %dx%d in %d levels", ull(bytesPerFrame), needed,
                       int(t.width), int(t.height), int(t.mipLevels));
    // Covers all frames in one go: 4 frames of 2048 bytes need 8192 bytes from the image offset. A
    // drawable format without an image is refused here too.
    if (!bOffsetInside(size, imageOffset, t.frames, bytesPerFrame))
        return bRefuse(why, "the image runs past the end of the file (offset %u, %d frames of %llu bytes, file %u)",
                       imageOffset, int(t.frames), ull(bytesPerFrame), size);
    // Entries are two bytes, so 256 of them take 512. A palette offset of 0 passes and leaves the
    // record's palette null.
    if (paletteOffset && f->paletteEntries && !bOffsetInside(size, paletteOffset, f->paletteEntries, 2))
        return bRefuse(why, "the palette runs past the end of the file (offset %u, %d entries, file %u)", paletteOffset,
                       int(f->paletteEntries), size);
    return true;
}

}   // namespace

_TBResourceInfo* bBuildTexture(uint8_t* data, uint32_t size, uint8_t* owned, TBRefusal* why)
{
    TBDataReader reader = bDataReader(data, size);
    // Comes before any read: the last fixed field ends at byte 144, so a file of this length holds
    // them all.
    if (size < BTEXR_HEADER_SIZE) {
        bRefuse(why, "the file is shorter than its header (%u bytes, %u needed)", size, BTEXR_HEADER_SIZE);
        return nullptr;
    }
    // Filled on the stack, so a refused file leaves nothing to free.
    _TBTexture header{};
    bDataSeek(&reader, 32);
    header.width = int32_t(bDataReadU32(&reader));
    header.height = int32_t(bDataReadU32(&reader));
    header.format = EBTextureFormat(bDataReadU32(&reader));
    bDataSeek(&reader, 46);
    header.mipLevels = bDataReadU8(&reader);
    header.frames = bDataReadU8(&reader);
    header.cycleLength = int32_t(bDataReadU32(&reader));
    header.blendMode = bDataReadU8(&reader);
    bDataSeek(&reader, 56);
    header.texelsPerFrame = int32_t(bDataReadU32(&reader));
    bDataSeek(&reader, 108);
    // All three offsets count from the start of the file.
    const uint32_t paletteOffset = bDataReadU32(&reader);
    const uint32_t imageOffset = bDataReadU32(&reader);
    const uint32_t durationOffset = bDataReadU32(&reader);
    bDataSeek(&reader, 136);
    header.uOffset = bDataReadF32(&reader);
    header.vOffset = bDataReadF32(&reader);
    if (!bTextureFitsFile(header, size, imageOffset, paletteOffset, durationOffset, why))
        return nullptr;

    // The record, with the frame durations in host order behind it.
    const uint32_t durationBytes = durationOffset ? header.frames * 4u : 0;
    // One block for both, so a single free releases them: 4 frames with durations add 16 bytes
    // behind the record.
    auto* texture = static_cast<_TBTexture*>(
        bkHeapAlloc(uint32_t(sizeof(_TBTexture)) + durationBytes, "File", __LINE__, BALLOC_DISPLAY));
    if (!texture) {
        bRefuse(why, "no memory for its record");
        return nullptr;
    }
    *texture = header;
    texture->info.group = bResourceFileGroup(data, size);
    texture->currentFrame = 0;
    // One frame behind the current count, so deleting a texture that was never drawn does not wait
    // for the graphics.
    texture->stamp = bFlipCount - 1;
    texture->image = imageOffset ? data + imageOffset : nullptr;
    texture->palette = paletteOffset ? data + paletteOffset : nullptr;
    // Null when a package keeps the bytes; otherwise the record now owns them and bDeleteTexture
    // frees them.
    texture->file = owned;
    if (durationOffset) {
        // The durations start directly behind the record, in the extra bytes allocated above.
        texture->frameDurations = reinterpret_cast<int32_t*>(texture + 1);
        bDataSeek(&reader, durationOffset);
        for (int i = 0; i < header.frames; ++i)
            texture->frameDurations[i] = int32_t(bDataReadU32(&reader));
    }
    // Only a message: the record is still returned, so the resource exists even though its format
    // cannot be drawn.
    if (!bTextureFormatInfo(texture->format))
        bkPrintf("Unsupported Texture format: %d\n", int(texture->format));
    // The file's bytes are new to the graphics wherever they were read to: a
    // texture that lay there before is not taken for this one.
    DCStoreRange(data, size);
    return &texture->info;
}

const TBTextureFormatInfo* bTextureFormatInfo(int format)
{
    for (const TBTextureFormatRow& row : bTextureFormats)
        if (row.format == format)
            return &row.info;
    return nullptr;
}

_TBResourceInfo* bLoadDisplayFile(const char* loader, _TBPackageIndex* package, uint32_t crc,
                                  TBDisplayFileBuilder build)
{
    int size = 0;
    auto* data = static_cast<uint8_t*>(bkLoadFileByCRC(package, crc, nullptr, &size, nullptr, 0));
    // Bytes from a package held in memory belong to that package and must be freed neither here
    // nor with the record.
    const bool inPackage = package && (package->packageId & BPACKAGEID_MEMORY);
    TBRefusal why{};
    _TBResourceInfo* record = data ? build(data, uint32_t(size), inPackage ? nullptr : data, &why) : nullptr;
    // A refusing builder has not taken the bytes over, so they are freed here. Without any data
    // there is no reason to report, and just the closing message is printed.
    if (!record) {
        if (data) {
            bRefuseEntry(BDVERBOSEMODULE_DISPLAY, loader, package, crc, "%s", why.text);
            if (!inPackage)
                bkHeapFree(data);
        }
        bkPrintf("failed\n");
    }
    return record;
}

_TBResourceInfo* bLoadTextureByCRC(_TBPackageIndex* package, uint32_t crc)
{
    return bLoadDisplayFile("bLoadTextureByCRC", package, crc, bBuildTexture);
}

void bDeleteTexture(_TBResourceInfo* resource)
{
    // The builder handed out the address of the record's info, so this cast needs info to stay the
    // first member.
    auto* texture = reinterpret_cast<_TBTexture*>(resource);
    if (!texture)
        return;
    // A stamp equal to the current count marks use in this frame, when the graphics processor may
    // still be reading the texels about to be freed.
    if (texture->stamp == bFlipCount)
        bdWaitForDrawDone();
    // Looks at every stage, since one texture may be bound to several at once.
    for (int stage = 0; stage < BDSTAGES; ++stage) {
        if (bRenderState.textures[stage] != texture)
            continue;
        bSetTexture(stage, nullptr, bMainColourChannel, 0);
        // A switched-off stage refuses the unbinding; it must not keep a
        // pointer to freed memory all the same.
        if (bRenderState.textures[stage] == texture)
            bRenderState.textures[stage] = nullptr;
    }
    // Freed before the record, which holds the only pointer to it here.
    if (texture->file)
        bkHeapFree(texture->file);
    bkHeapFree(texture);
}

_TBResourceInfo* bLoadSplashByCRC(_TBPackageIndex* package, uint32_t crc)
{
    bkPrintf("bLoadSplashByCRC -> %d\n", int(crc));
    return bLoadDisplayFile("bLoadSplashByCRC", package, crc, bBuildTexture);
}

void bDeleteSplash(_TBResourceInfo* splash) { bDeleteTexture(splash); }

unsigned int bdFixSplashCRC(unsigned int crc) { return crc; }

void bSetStandingKonst()
{
    // Constant colour 1 is set to opaque white and selected on all hardware stages, not just the
    // BDSTAGES used for textures, so a combiner that reads its constant gets full intensity.
    GXSetTevKColor(GX_KCOLOR1, {255, 255, 255, 255});
    for (int stage = 0; stage < GX_MAX_TEVSTAGE; ++stage) {
        GXSetTevKColorSel(GXTevStageID(stage), GX_TEV_KCSEL_K1);
        GXSetTevKAlphaSel(GXTevStageID(stage), GX_TEV_KASEL_1);
    }
}

int bTextureInit()
{
    _TBRenderState& rs = bRenderState;
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
    for (int stage = 0; stage < BDSTAGES; ++stage) {
        // Each stage starts with the generator of its own number, the same pairing that disabling
        // texture generation restores.
        rs.texCoordSlot[stage] = stage;
        rs.textures[stage] = nullptr;
        rs.lastFilter[stage] = 0;
        rs.stageChannel[stage] = GX_COLOR_NULL;
        rs.texGenType[stage] = 0;
        rs.texScrollMatrixLoaded[stage] = 0;
        rs.stageAlphaModulate[stage] = 1;
    }
    // Stage 0 starts as an unbinding leaves it, so untextured drawing gives
    // the same alpha before and after the first texture.
    bSetStage0Untextured();
    bSetStandingKonst();
    GXSetNumTexGens(1);
    GXSetNumTevStages(1);
    return 1;
}

// The first argument is a mask with one bit per resource type, so just the texture bit is set, for
// any group.
void bTextureShutdown() { bDeleteResourceGroup(1u << BRESOURCETYPE_TEXTURE, BRESOURCEGROUP_ANY); }
