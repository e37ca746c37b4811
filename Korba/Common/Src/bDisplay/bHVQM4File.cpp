// HVQM4 files: header, groups and records.
#include "bDisplay/bHVQM4File.h"

#include <cstring>

#include "bDisplay/bMovieCodec.h"
#include "bKernel/bDataReader.h"

// Parses and checks HVQM4 headers, groups and records and passes their contents to the movie
// codec. Each reader works on a whole block that the caller has already loaded, and reading is
// kept apart from judging: HVQM4CheckHeader and HVQM4CheckRecord decide whether the numbers are
// usable. HVQM4CheckRecord leans on the same HVQM4AudioRingSize that sizes the player's ring.
int HVQM4ReadHeader(const uint8_t* block, HVQM4Header* h)
{
    TBDataReader reader = bDataReader(block, HVQM4_HEADER_SIZE);
    bDataReadBytes(&reader, h->magic, 9);
    bDataSeek(&reader, 24);
    h->groups = bDataReadU32(&reader);
    h->videoFrames = bDataReadU32(&reader);
    h->audioRecords = bDataReadU32(&reader);
    h->frameDuration = bDataReadU32(&reader);
    h->maxVideoRecord = bDataReadU32(&reader);
    bDataReadU32(&reader);
    h->maxAudioRecord = bDataReadU32(&reader);
    h->codec = bDataReadU32(&reader);
    h->width = bDataReadU16(&reader);
    h->height = bDataReadU16(&reader);
    h->audioChannels = bDataReadU8(&reader);
    bDataSeek(&reader, 64);
    h->rateTag = bDataReadU32(&reader);
    return std::memcmp(h->magic, "HVQM4 1.3", 9) == 0;
}

int HVQM4CheckHeader(const HVQM4Header& h, uint32_t outputRate)
{
    // Or-ing the sides tests both for an odd number at once; even sides let each chroma plane be
    // half as wide and half as high.
    if (h.codec != BMOVIECODEC_TAG || h.width < 2 || h.height < 2 || h.width > 4096 || h.height > 4096 ||
        (h.width | h.height) & 1 || h.frameDuration == 0)
        return 0;
    return h.rateTag == HVQM4_RATE_NONE || (h.rateTag == HVQM4_RATE_48K && outputRate == 48000) ||
           (h.rateTag == HVQM4_RATE_32K && outputRate == 32000);
}

uint32_t HVQM4AudioRingSize(const HVQM4Header& h)
{
    // The 64-bit sum cannot wrap. A largest record of 5000 rounds to 5024, takes 2 units of 4096
    // and gives a ring of 229376 bytes.
    const uint64_t rounded = (uint64_t(h.maxAudioRecord) + 31) & ~uint64_t(31);
    const uint64_t ring = (rounded + 4095) / 4096 * HVQM4_AUDIO_RING_UNIT;
    return ring > 0x40000000u ? 0x40000000u : uint32_t(ring);
}

void HVQM4ReadGroup(const uint8_t* block, HVQM4Group* group)
{
    TBDataReader reader = bDataReader(block, HVQM4_GROUP_SIZE);
    group->bytes = bDataReadU32(&reader);
    bDataReadU32(&reader);
    group->videoRecords = bDataReadU32(&reader);
    group->audioRecords = bDataReadU32(&reader);
}

void HVQM4ReadRecordHeader(const uint8_t* block, HVQM4Record* record)
{
    TBDataReader reader = bDataReader(block, HVQM4_RECORD_SIZE);
    record->type = bDataReadU16(&reader);
    record->format = bDataReadU16(&reader);
    record->size = bDataReadU32(&reader);
}

int HVQM4CheckRecord(const HVQM4Header& header, const HVQM4Group& group, const HVQM4Record& record,
                     const uint8_t* data)
{
    // Checked first, as the leading word is read from data next and size - 4 would wrap below 4.
    if (record.size < 4)
        return 0;
    const uint32_t first = uint32_t(data[0]) << 24 | uint32_t(data[1]) << 16 | uint32_t(data[2]) << 8 | data[3];
    if (record.type == HVQM4_VIDEO)
        return record.size <= header.maxVideoRecord && first < group.videoRecords &&
               (record.format == HVQM4_INTRA || record.format == HVQM4_FORWARD ||
                record.format == HVQM4_BIDIRECTIONAL);
    // first counts stereo frames of 4 bytes, so a record of 4100 bytes holds at most 1024.
    if (record.type == HVQM4_AUDIO)
        return record.size <= header.maxAudioRecord && record.format == 0 && header.rateTag != HVQM4_RATE_NONE &&
               uint64_t(first) * 4 <= record.size - 4 && uint64_t(first) * 4 <= HVQM4AudioRingSize(header);
    return 0;
}

int HVQM4DecodePicture(const HVQM4Header& h, const uint8_t* data, uint32_t size, uint8_t* picture)
{
    // Three planes in a row: for 640 by 480, U starts at 307200 and V at 384000.
    const size_t luma = size_t(h.width) * h.height;
    return bMovieDecodePicture(data, size, h.width, h.height, picture, picture + luma, picture + luma + luma / 4);
}

uint32_t HVQM4ADPCMDecode(const uint8_t* data, uint32_t size, int16_t* out, uint32_t maxFrames)
{
    return bMovieDecodeSound(data, size, out, maxFrames);
}
