// Lays audio streams out in blocks and writes their records and package.
#include "stream/stream.h"

#include <algorithm>
#include <cstring>

#include "Platform/plADPCM.h"
#include "bKernel/bString.h"
#include "common/bigEndianWriter.h"
#include "gcpack/gcpack.h"
#include "samp/samp.h"

namespace {

// Where a record's fixed part ends: the eight parameter offsets from 0xF0 take 32 bytes, and the
// cues, markers and parameter blocks follow from here.
constexpr uint32_t kRecordSize = 0x110;
constexpr uint32_t kHeadBytes = 32;   // the rings loop this far past their start
constexpr uint32_t kUnit = 36;
constexpr uint32_t kMarkerSize = 64;
constexpr uint32_t kParamsSize = 96;
constexpr uint32_t kResourceType = 8;

const char* const kArrayName = "__audiostreamarray__";

std::string DataName(const std::string& name)
{
    return gcpLowerCase(name) + ".str";
}

// The record's 32-byte resource header: group, type and name CRC.
void Header(BigEndianWriter& out, uint16_t group, uint32_t crc)
{
    // The padding below stops at an absolute position, so the writer must be empty when this is
    // called.
    out.u32(0);
    out.u16(group);
    out.u8(kResourceType);
    out.u8(0);
    out.u32(0);
    out.u32(crc);
    while (out.position() < 0x20)
        out.u8(0);
}

}   // namespace

uint32_t streamHalfSize(size_t tracks)
{
    return tracks > 1 ? 0x10000u : 0x20000u;
}

size_t streamSegmentSamples(size_t tracks, size_t voices)
{
    // With 8-byte frames of 14 samples, one mono track has 131072 / 8 = 16384 frames in a half.
    // Two halves less the 4 silent frames are 32764 frames or 458696 samples, and less the last
    // one 458695. `voices` must not be 0.
    const uint32_t frames = streamHalfSize(tracks) / uint32_t(voices) / ADPCM_FRAME_BYTES;
    // The voices never play the last nibble of a ring (its end address is the
    // last byte's first nibble): the odd block's last sample is left out.
    return size_t(2 * frames - kHeadBytes / ADPCM_FRAME_BYTES) * ADPCM_FRAME_SAMPLES - 1;
}

bool streamBuild(const StreamSource& source, StreamBuilt* built, std::string* error)
{
    const size_t tracks = source.tracks.size();
    if (tracks < 1 || tracks > 4) {
        *error = "a stream has one to four tracks";
        return false;
    }
    const size_t voices = source.tracks[0].size();
    const size_t count = voices ? source.tracks[0][0].size() : 0;
    for (const auto& track : source.tracks)
        for (const auto& voice : track)
            if (track.size() != voices || voice.size() != count) {
                *error = "the tracks differ in voices or length";
                return false;
            }
    // Tracks without voices pass the comparison above, so they are caught here, before the
    // divisions by `voices`.
    if (voices < 1 || voices > 2 || count == 0) {
        *error = "a track has one or two voices of samples";
        return false;
    }
    const uint32_t half = streamHalfSize(tracks);
    const uint32_t voiceHalf = half / uint32_t(voices);
    const size_t evenSamples = (voiceHalf - kHeadBytes) / ADPCM_FRAME_BYTES * ADPCM_FRAME_SAMPLES;
    const size_t segment = streamSegmentSamples(tracks, voices);
    const size_t segments = (count + segment - 1) / segment;
    const size_t lastSamples = count - (segments - 1) * segment;
    // The last segment needs its odd block only when it outgrows the even one. One mono track of
    // 500000 samples makes 2 segments with 41305 samples in the last; an even block takes 229320,
    // so there are 3 blocks, or 4 when looping.
    size_t blocks = 2 * segments - (lastSamples <= evenSamples ? 1 : 0);
    if (source.loop)
        blocks += blocks % 2;
    const size_t blockBytes = size_t(half) * tracks;
    // The copies below skip the head of each even block and the space past the data, so these
    // zeros are what keeps both silent.
    built->data.assign(blocks * blockBytes, 0);

    plAdpcmEncoded params{};
    for (size_t t = 0; t < tracks; t++)
        for (size_t v = 0; v < voices; v++)
            for (size_t j = 0; j < segments; j++) {
                const size_t first = j * segment;
                const size_t n = std::min(segment, count - first);
                // A whole segment ends in the sample the voice skips: a copy of the one before.
                std::vector<int16_t> samples(source.tracks[t][v].begin() + long(first),
                                             source.tracks[t][v].begin() + long(first + n));
                // The copy also completes the last frame: 458695 + 1 samples are exactly 32764
                // frames, which fill both blocks to their ends.
                if (n == segment)
                    samples.push_back(samples.back());
                params = plAdpcmEncode(samples.data(), samples.size(), 0);
                const size_t evenBytes = std::min<size_t>(params.data.size(), voiceHalf - kHeadBytes);
                // Segment j starts in block 2j, in track t's and voice v's part. For two stereo
                // tracks, j, t and v of 1 give 2 × 131072 + 65536 + 32768 = 360448.
                uint8_t* even = &built->data[2 * j * blockBytes + t * half + v * voiceHalf];
                std::memcpy(even + kHeadBytes, params.data.data(), evenBytes);
                // The rest goes to the same track and voice one block on, from byte 0, since an
                // odd block has no silent head.
                if (params.data.size() > evenBytes)
                    std::memcpy(even + blockBytes, params.data.data() + evenBytes, params.data.size() - evenBytes);
            }
    // The bytes of data per voice in the last block written, rounded to units.
    size_t lastBytes = 0;
    // Three cases follow. An odd count of blocks ends in an even-numbered block, whose head counts
    // too; otherwise the last block holds what the even one could not; and a block added just for
    // looping holds no data, so lastBytes stays 0.
    const size_t lastFrames = (lastSamples + ADPCM_FRAME_SAMPLES - 1) / ADPCM_FRAME_SAMPLES;
    if (blocks == 2 * segments - 1)
        lastBytes = kHeadBytes + lastFrames * ADPCM_FRAME_BYTES;
    else if (lastSamples > evenSamples)
        lastBytes = lastFrames * ADPCM_FRAME_BYTES - (voiceHalf - kHeadBytes);
    const uint32_t unitsPerBlock = half / (kUnit * uint32_t(voices));
    // The 500000 samples above end in 2951 frames, with the head 23640 bytes or 657 units: 2 ×
    // 3640 + 657 = 7937. Looping, it is 3 × 3640 = 10920.
    const uint32_t dataLength = uint32_t(blocks - 1) * unitsPerBlock + uint32_t((lastBytes + kUnit - 1) / kUnit);

    // Every voice starts, and comes back after each wrap, from history 0.
    params.start = params.loop = plAdpcmState{0, 0, 0};
    const uint32_t cueBytes = uint32_t(source.cues.size()) * 4;
    const uint32_t markerBytes = uint32_t(source.markers.size()) * kMarkerSize;
    BigEndianWriter out;
    Header(out, source.group, bkStringCRC(gcpLowerCase(source.name).c_str(), 0));
    out.u32(uint32_t(count));
    out.u32(uint32_t(source.rate));
    out.u32(0);
    out.u32((source.loop ? 0x1u : 0) | (voices == 2 ? 0x2u : 0));
    out.u32(0);
    out.u32(0);
    out.u32(0);   // the data start, patched once the package is laid out
    while (out.position() < 0x70)
        out.u8(0);
    out.u32(uint32_t(tracks));
    out.u32(0);
    out.u32(uint32_t(blocks));
    while (out.position() < 0xAC)
        out.u8(0);
    out.f32(float(double(count) * 1000.0 / source.rate));
    while (out.position() < 0xC0)
        out.u8(0);
    out.u32(uint32_t(source.cues.size()));
    // Offsets count from the record's start, and 0 stands for an absent table. With 3 cues and 2
    // markers, the cues are at 272, the markers at 284 and the parameter blocks at 412.
    out.u32(source.cues.empty() ? 0 : kRecordSize);
    while (out.position() < 0xD8)
        out.u8(0);
    out.u32(dataLength);
    out.u32(0);
    out.u32(source.markers.empty() ? 0 : kRecordSize + cueBytes);
    out.u32(uint32_t(source.markers.size()));
    while (out.position() < 0xF0)
        out.u8(0);
    const uint32_t paramsAt = kRecordSize + cueBytes + markerBytes;
    for (size_t t = 0; t < 4; t++)
        for (size_t v = 0; v < 2; v++)
            out.u32(t < tracks && v < voices ? paramsAt + uint32_t((t * voices + v) * kParamsSize) : 0);
    // Cues, markers and parameter blocks must be written in this order, since the offsets above
    // were worked out from it.
    for (uint32_t cue : source.cues)
        out.u32(cue);
    for (const StreamMarker& marker : source.markers) {
        out.f32(marker.time);
        // Zeroed first, so a short text is padded; one of 60 bytes or more fills the field and has
        // no closing zero.
        char text[kMarkerSize - 4] = {};
        std::memcpy(text, marker.text.data(), std::min(marker.text.size(), sizeof text));
        out.raw(text, sizeof text);
    }
    // Positions here are in nibbles: 32 × 2 + 2 = 66 is the frame at byte 32 past its two header
    // nibbles, as 2 is for the first frame.
    const uint32_t end = uint32_t(voiceHalf * 2 / ADPCM_FRAME_BYTES * 16 - 1);
    for (size_t i = 0; i < tracks * voices; i++)
        sampWriteAdpcmParams(out, params, 2, end, kHeadBytes * 2 + 2);
    built->record = std::move(out.bytes);
    return true;
}

bool streamBuildArray(const std::vector<StreamSource>& sources, std::vector<uint8_t>* array,
                      std::vector<StreamBuilt>* built, std::string* error)
{
    array->clear();
    for (const StreamSource& source : sources) {
        StreamBuilt one;
        if (!streamBuild(source, &one, error)) {
            *error = source.name + ": " + *error;
            return false;
        }
        // Records differ in length with their tables, so streamBuildPackage needs this to find
        // each one's data start.
        one.recordAt = uint32_t(array->size());
        array->insert(array->end(), one.record.begin(), one.record.end());
        if (built)
            built->push_back(std::move(one));
    }
    BigEndianWriter closing;
    Header(closing, 0, bkStringCRC(kArrayName, 0));
    closing.bytes.resize(kRecordSize);
    array->insert(array->end(), closing.bytes.begin(), closing.bytes.end());
    return true;
}

bool streamBuildPackage(const std::vector<StreamSource>& sources, uint32_t blockSize, std::vector<uint8_t>* file,
                        std::string* error)
{
    GcpPackage package;
    package.blockSize = blockSize;
    package.soundHeaders = true;
    std::vector<uint8_t> array;
    std::vector<StreamBuilt> built;
    if (!streamBuildArray(sources, &array, &built, error))
        return false;
    // Stream i becomes entry i and the array comes last; the patching below relies on both.
    for (size_t i = 0; i < sources.size(); i++)
        package.entries.push_back({DataName(sources[i].name), {}, std::move(built[i].data)});
    package.entries.push_back({kArrayName, {}, array});
    // The entries' places do not depend on the records' contents: lay the
    // package out once, write each data start, and lay it out again.
    std::vector<uint32_t> places;
    if (!gcpBuild(package, file, error, &places))
        return false;
    // Refers to the package's own copy of the records, so the second gcpBuild writes the patched
    // bytes.
    std::vector<uint8_t>& records = package.entries.back().data;
    for (size_t i = 0; i < sources.size(); i++)
        for (int b = 0; b < 4; b++)
            records[built[i].recordAt + 0x38 + size_t(b)] = uint8_t(places[i] >> (24 - 8 * b));
    return gcpBuild(package, file, error);
}
