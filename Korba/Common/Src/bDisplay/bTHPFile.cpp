// THP files: header, components, frame-offset table and frames.
#include "bDisplay/bTHPFile.h"

#include <cstring>

#include "bDisplay/bMovieCodec.h"
#include "bKernel/bDataReader.h"

namespace {

// The largest picture a player takes: its three planes stay well inside a
// 32-bit size.
constexpr uint32_t THP_MAX_SIDE = 4096;

}   // namespace

// The block must hold THP_HEADER_READ bytes, of which the magic and eleven words, 4 + 44 = 48, are
// read.
int THPReadHeader(const uint8_t* block, THPHeader* header)
{
    TBDataReader reader = bDataReader(block, THP_HEADER_READ);
    bDataReadBytes(&reader, header->magic, 4);
    // The list follows the order of the fields in the file. The null entry holds the place of the
    // frame rate, the one field read as a float.
    uint32_t* words[] = {&header->version,          &header->bufSize,          &header->audioMaxSamples,
                         nullptr,                   &header->numFrames,        &header->firstFrameSize,
                         &header->movieDataSize,    &header->compInfoDataOffsets, &header->offsetDataOffsets,
                         &header->movieDataOffsets, &header->unused};
    for (uint32_t* word : words) {
        if (word)
            *word = bDataReadU32(&reader);
        else
            header->frameRate = bDataReadF32(&reader);
    }
    // Comparing four characters includes the closing zero, so a magic of THP followed by any other
    // byte is refused.
    return std::strncmp(header->magic, "THP", 4) == 0 && header->version == THP_VERSION;
}

int64_t THPFrameRateHundredths(const THPHeader& header)
{
    // A rate that is not a number fails both comparisons and gives 0. The fraction is dropped:
    // 12.5 gives 1250, and so does 12.507.
    return header.frameRate >= 0.01f && header.frameRate <= 1000.0f ? int64_t(header.frameRate * 100.0f) : 0;
}

int THPCheckHeader(const THPHeader& h, uint32_t fileSize)
{
    // These range checks come before any pointer is formed from the offsets, and THPReadInfo
    // depends on that. The component information needs a full 32 bytes inside the file, though
    // fewer of them are used.
    return h.numFrames > 0 && THPFrameRateHundredths(h) > 0 && h.firstFrameSize > 0 &&
           h.firstFrameSize <= h.bufSize && bDataRangeInside(fileSize, h.movieDataOffsets, h.movieDataSize) &&
           h.firstFrameSize <= h.movieDataSize && bDataRangeInside(fileSize, h.compInfoDataOffsets, 1, THP_RECORD_READ) &&
           (h.offsetDataOffsets == 0 || bDataRangeInside(fileSize, h.offsetDataOffsets, h.numFrames, 4));
}

int THPReadComponents(const uint8_t* block, THPFileInfo* info)
{
    TBDataReader reader = bDataReader(block, THP_RECORD_READ);
    info->numComponents = bDataReadU32(&reader);
    bDataReadBytes(&reader, info->frameComp, THP_MAX_COMPONENTS);
    // The count is checked before the loop, which uses it to index the 16 types.
    if (info->numComponents == 0 || info->numComponents > THP_MAX_COMPONENTS)
        return 0;
    int videos = 0;
    for (uint32_t i = 0; i < info->numComponents; ++i) {
        if (info->frameComp[i] == THP_VIDEO_COMP)
            ++videos;
        else if (info->frameComp[i] != THP_AUDIO_COMP)
            return 0;
    }
    // Sound is optional, but a movie without a picture component is refused.
    return videos > 0;
}

// THPReadComponents must have filled in the types first, since they decide how the record is read;
// index must be below numComponents.
int THPReadRecord(const uint8_t* block, uint32_t index, THPFileInfo* info, uint32_t* size)
{
    TBDataReader reader = bDataReader(block, THP_RECORD_READ);
    if (info->frameComp[index] == THP_VIDEO_COMP) {
        THPVideoInfo& v = info->video;
        v.xSize = bDataReadU32(&reader);
        v.ySize = bDataReadU32(&reader);
        v.videoType = bDataReadU32(&reader);
        *size = 12;
        // Joining both sizes with a bitwise or lets one test of the lowest bit find an odd one:
        // 320 by 240 passes, 321 by 240 does not.
        return v.xSize > 0 && v.ySize > 0 && v.xSize <= THP_MAX_SIDE && v.ySize <= THP_MAX_SIDE &&
               ((v.xSize | v.ySize) & 1) == 0;
    }
    THPAudioInfo& a = info->audio;
    a.sndChannels = bDataReadU32(&reader);
    a.sndFrequency = bDataReadU32(&reader);
    a.sndNumSamples = bDataReadU32(&reader);
    a.sndNumTracks = bDataReadU32(&reader);
    info->hasAudio = 1;
    *size = 16;
    return a.sndNumTracks > 0;
}

int THPCheckOffsets(const uint8_t* table, uint32_t entries, const THPHeader& header)
{
    TBDataReader reader = bDataReader(table, entries * 4);
    // Starting from 0 also refuses a first offset of 0. With 3000 bytes of movie data the offsets
    // 1000, 2000, 3000 pass, the last being the end of the data, while 1000, 1000 fails.
    uint32_t previous = 0;
    for (uint32_t i = 0; i < entries; ++i) {
        const uint32_t at = bDataReadU32(&reader);
        if (at <= previous || at > header.movieDataSize)
            return 0;
        previous = at;
    }
    return 1;
}

// The pointers given out lead into `frame`, so they hold only as long as that buffer keeps its
// contents.
int THPSplitFrame(const uint8_t* frame, uint32_t size, const THPFileInfo& info, THPFrame* out)
{
    TBDataReader reader = bDataReader(frame, size);
    out->nextSize = bDataReadU32(&reader);
    bDataReadU32(&reader);
    // The data begins after two words and one size per component. With a picture of 1000 bytes and
    // sound of 400 in two tracks, the picture is at 16, the sound at 1016, and the data ends at
    // 1816.
    uint32_t at = 8 + 4 * info.numComponents;
    for (uint32_t i = 0; i < info.numComponents; ++i) {
        out->size[i] = bDataReadU32(&reader);
        // Sound carries one block of the data size per track.
        const uint32_t blocks = info.frameComp[i] == THP_AUDIO_COMP ? info.audio.sndNumTracks : 1;
        // Checked before the pointer is formed and before `at` moves on, so `at` never passes the
        // end of the frame.
        if (reader.failed || !bDataRangeInside(size, at, blocks, out->size[i]))
            return 0;
        out->data[i] = frame + at;
        at += out->size[i] * blocks;
    }
    // The next frame's size is tested here because that frame will be read into a buffer of
    // bufSize bytes.
    return !reader.failed && out->nextSize <= info.header.bufSize;
}

int THPVideoDecode(const uint8_t* data, uint32_t size, const THPVideoInfo& video, uint8_t* y, uint8_t* u, uint8_t* v)
{
    return bMovieDecodePicture(data, size, int(video.xSize), int(video.ySize), y, u, v);
}

uint32_t THPAudioDecode(const uint8_t* data, uint32_t size, uint32_t track, uint32_t tracks, int16_t* out,
                        uint32_t maxFrames)
{
    if (track >= tracks)
        return 0;
    // The blocks of the tracks follow one another: with 400 bytes each, track 1 starts 400 bytes
    // in.
    return bMovieDecodeSound(data + size_t(track) * size, size, out, maxFrames);
}

int THPReadInfo(const uint8_t* file, uint32_t size, THPFileInfo* info)
{
    *info = THPFileInfo{};
    // The order matters: the header check proves that the component information lies inside the
    // file before THPReadComponents reads it.
    if (size < THP_HEADER_READ || !THPReadHeader(file, &info->header) || !THPCheckHeader(info->header, size) ||
        !THPReadComponents(file + info->header.compInfoDataOffsets, info))
        return 0;
    // The records start 20 bytes in, after the count and all 16 type bytes, however many of those
    // are used.
    uint32_t at = info->header.compInfoDataOffsets + 4 + THP_MAX_COMPONENTS;
    for (uint32_t i = 0; i < info->numComponents; ++i) {
        uint32_t recordSize = 0;
        // Each record must have 32 bytes inside the file, although `at` then advances by only 12
        // for a picture or 16 for sound.
        if (!bDataRangeInside(size, at, 1, THP_RECORD_READ) || !THPReadRecord(file + at, i, info, &recordSize))
            return 0;
        at += recordSize;
    }
    const THPHeader& h = info->header;
    return h.offsetDataOffsets == 0 || THPCheckOffsets(file + h.offsetDataOffsets, h.numFrames, h);
}
