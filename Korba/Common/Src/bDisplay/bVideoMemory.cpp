// The movie front end's memory and sound: blocks asked of the caller or
// taken from the heap, the THP player's buffers carved out of them, and the
// front end's own audio output of two 4096-byte halves.
#include <cstring>

#include "Platform/plAudio.h"
#include "Platform/plOS.h"
#include "bDisplay/bHVQM4Player.h"
#include "bDisplay/bTHPPlayer.h"
#include "bDisplay/bVideo.h"
#include "bKernel/heap/bHeap.h"

namespace {

constexpr uint32_t BVIDEO_AUDIOOUT = 8192;
constexpr uint32_t BVIDEO_AUDIOHALF = BVIDEO_AUDIOOUT / 2;

// Kept 64 bits wide: a movie's header may ask for sizes that do not fit 32
// bits, which the buffer set-up refuses.
uint64_t bVideoRound32(uint64_t bytes) { return (bytes + 31) & ~uint64_t(31); }

// The block of a kind from the caller, else from the heap; null when neither.
void* bVideoTakeBlock(EBVideoMemReq kind, uint32_t size)
{
    // Take each kind once until it is given back: the record is overwritten without a look at its
    // old contents, so a second call would lose the first block.
    TBVideoOwnedBlock& owned = bVideoInfo->blocks[kind];
    owned.block = requestUserSupplyMemoryEntry(kind, size);
    // Set before the heap fallback fills the same field, because bVideoGiveBlock decides by this
    // flag alone whether the caller or the heap gets the block back.
    owned.supplied = owned.block != nullptr;
    if (!owned.block)
        owned.block = bkHeapAlloc(size, "File", __LINE__, BHEAP_KIND_MALLOC | BMODULE_DISPLAY);
    return owned.block;
}

void bVideoGiveBlock(EBVideoMemReq kind)
{
    TBVideoOwnedBlock& owned = bVideoInfo->blocks[kind];
    // Kinds that were not taken, such as the sound buffers of a silent movie, are skipped, so
    // freeTHPBuffers can run over its whole range.
    if (!owned.block)
        return;
    if (owned.supplied)
        requestUserSupplyMemoryExit(kind, owned.block);
    else
        bkHeapFree(owned.block);
    owned = {};
}

// The sizes of the THP blocks, from the open movie.
uint64_t bVideoTHPFrameBytes() { return bVideoRound32(ActivePlayer.header.bufSize); }
uint64_t bVideoTHPSetBytes()
{
    // Each plane is rounded up by itself so that the next one starts on a 32-byte boundary. For 24
    // x 24 pixels the first plane needs 576 bytes and the other two 144 each, rounded to 160: 896
    // in all.
    const uint64_t luma = uint64_t(ActivePlayer.videoInfo.xSize) * ActivePlayer.videoInfo.ySize;
    return bVideoRound32(luma) + 2 * bVideoRound32(luma / 4);
}
uint64_t bVideoTHPAudioBytes() { return bVideoRound32(4ull * ActivePlayer.header.audioMaxSamples); }

}   // namespace

void* requestUserSupplyMemoryEntry(EBVideoMemReq kind, unsigned int size)
{
    if (!videoUserCallback)
        return nullptr;
    // The address is the only answer read back. The callback's return value is ignored, and an
    // address left null sends bVideoTakeBlock to the heap.
    TBVideoMemRequest request{kind, nullptr, size};
    videoUserCallback(BVIDEOREASON_MEMREQUEST, 0, &request, videoUserCallbackContext);
    return request.address;
}

void requestUserSupplyMemoryExit(EBVideoMemReq kind, void* block)
{
    if (!videoUserCallback)
        return;
    TBVideoMemRequest request{kind, block, 0};
    videoUserCallback(BVIDEOREASON_MEMRELEASE, 0, &request, videoUserCallbackContext);
}

// The movie must be open, as the sizes come from ActivePlayer. After a failure the blocks already
// taken stay recorded in bVideoInfo, and freeTHPBuffers gives them back.
int allocAndSetTHPBuffers()
{
    THPPlayer& p = ActivePlayer;
    // Ten frames, three pictures and three sound buffers must each fit 32 bits.
    const uint64_t frame = bVideoTHPFrameBytes(), set = bVideoTHPSetBytes(), audio = bVideoTHPAudioBytes();
    // The limit is the largest multiple of 32 that fits 32 bits. The totals are multiples of 32
    // too, so one that passes survives the casts to uint32_t below unchanged.
    if (frame * THP_READ_BUFFERS > 0xFFFFFFE0u || set > 0xFFFFFFE0u || audio * THP_AUDIO_BUFFERS > 0xFFFFFFE0u)
        return 0;
    auto* reads = static_cast<uint8_t*>(bVideoTakeBlock(BVIDEOMEM_READBUFFERS, uint32_t(frame * THP_READ_BUFFERS)));
    if (!reads)
        return 0;
    for (int i = 0; i < THP_READ_BUFFERS; ++i)
        p.readBuffer[i] = {reads + frame * i, 0, 0};
    const uint64_t luma = uint64_t(p.videoInfo.xSize) * p.videoInfo.ySize;
    for (int i = 0; i < THP_TEXTURE_SETS; ++i) {
        auto* block = static_cast<uint8_t*>(bVideoTakeBlock(EBVideoMemReq(BVIDEOMEM_TEXTURESET0 + i), uint32_t(set)));
        if (!block)
            return 0;
        uint8_t* u = block + bVideoRound32(luma);
        uint8_t* v = u + bVideoRound32(luma / 4);
        // Drops what the cache still holds of the planes, so that no stale line is written back
        // later over picture data in memory.
        DCInvalidateRange(block, uint32_t(luma));
        DCInvalidateRange(u, uint32_t(luma / 4));
        DCInvalidateRange(v, uint32_t(luma / 4));
        p.textureSet[i] = {block, u, v, 0};
    }
    if (p.audioExist) {
        auto* sound =
            static_cast<uint8_t*>(bVideoTakeBlock(BVIDEOMEM_AUDIOBUFFERS, uint32_t(audio * THP_AUDIO_BUFFERS)));
        if (!sound)
            return 0;
        for (int i = 0; i < THP_AUDIO_BUFFERS; ++i) {
            auto* buffer = reinterpret_cast<int16_t*>(sound + audio * i);
            p.audioBuffer[i] = {buffer, buffer, 0};
        }
    }
    p.thpWork = bVideoTakeBlock(BVIDEOMEM_WORKAREA, THP_WORK_AREA);
    return p.thpWork != nullptr;
}

void freeTHPBuffers()
{
    // Starts after BVIDEOMEM_AUDIOOUT, which bVideoAudioQuit gives back.
    for (int kind = BVIDEOMEM_READBUFFERS; kind <= BVIDEOMEM_WORKAREA; ++kind)
        bVideoGiveBlock(EBVideoMemReq(kind));
    THPPlayer& p = ActivePlayer;
    std::memset(p.readBuffer, 0, sizeof p.readBuffer);
    std::memset(p.textureSet, 0, sizeof p.textureSet);
    std::memset(p.audioBuffer, 0, sizeof p.audioBuffer);
    p.thpWork = nullptr;
}

int bVideoAudioInit()
{
    TBVideoInfo& info = *bVideoInfo;
    // Only a THP movie offers this block to the caller. bVideoAudioQuit tests the same flag to
    // choose how to free it, so the flag must not change in between.
    void* block = info.flags & BVIDEOPLAY_THP ? bVideoTakeBlock(BVIDEOMEM_AUDIOOUT, BVIDEO_AUDIOOUT)
                                              : (info.blocks[BVIDEOMEM_AUDIOOUT].block = bkHeapAlloc(
                                                     BVIDEO_AUDIOOUT, "File", __LINE__,
                                                     BHEAP_KIND_MALLOC | BMODULE_DISPLAY));
    if (!block)
        return 0;
    info.audioHalves[0] = static_cast<int16_t*>(block);
    info.audioHalves[1] = info.audioHalves[0] + BVIDEO_AUDIOHALF / 2;
    info.audioHalf = 0;
    // With interrupts off, the new handler cannot run before the old one is stored.
    const int level = OSDisableInterrupts();
    info.previousAudioCallback = AIRegisterDMACallback(bVideoAudioCallBack);
    OSRestoreInterrupts(level);
    // Only the first half is silenced here, as the handler clears a half before queuing it. The
    // flush is needed because the DMA reads memory, not the cache.
    std::memset(info.audioHalves[0], 0, BVIDEO_AUDIOHALF);
    DCFlushRange(info.audioHalves[0], BVIDEO_AUDIOHALF);
    AIInitDMA(info.audioHalves[0], BVIDEO_AUDIOHALF);
    AIStartDMA();
    return 1;
}

void bVideoAudioCallBack()
{
    TBVideoInfo* info = bVideoInfo;
    if (!info)
        return;
    // bVideoAudioInit queued half 0, so the first call prepares half 1, the next half 0, and so
    // on.
    info->audioHalf ^= 1;
    int16_t* half = info->audioHalves[info->audioHalf];
    std::memset(half, 0, BVIDEO_AUDIOHALF);
    if (!(info->flags & BVIDEOPLAY_THP)) {
        if (info->player)
            HVQM4PlayerAudioNextFrame(info->player, reinterpret_cast<unsigned short*>(half), BVIDEO_AUDIOHALF,
                                      uint8_t(bGlobalVideoVolume / 2));
    } else {
        // Nothing is written into the half on this path, so it is queued silent. A volume of 255
        // is passed on as 127.
        THPPlayerSetVolume(bGlobalVideoVolume / 2, 0);
    }
    DCFlushRange(half, BVIDEO_AUDIOHALF);
    AIInitDMA(half, BVIDEO_AUDIOHALF);
}

void bVideoAudioQuit()
{
    TBVideoInfo& info = *bVideoInfo;
    const int level = OSDisableInterrupts();
    AIRegisterDMACallback(info.previousAudioCallback);
    OSRestoreInterrupts(level);
    if (info.flags & BVIDEOPLAY_THP) {
        bVideoGiveBlock(BVIDEOMEM_AUDIOOUT);
    } else {
        bkHeapFree(info.blocks[BVIDEOMEM_AUDIOOUT].block);
        info.blocks[BVIDEOMEM_AUDIOOUT] = {};
    }
    info.audioHalves[0] = info.audioHalves[1] = nullptr;
}
