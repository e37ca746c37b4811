// The HVQM4 container (the layout is in movieFile.h).
#include <algorithm>

#include "bDisplay/bMovieCodec.h"
#include "common/bigEndianWriter.h"
#include "movie/movieFile.h"

namespace {

enum : uint16_t { HVQ_INTRA = 16, HVQ_FORWARD = 32, HVQ_BOTH = 48 };

// A record before it is written; data leaves out the 8-byte head of type, format and size.
struct MovieRecord {
    uint16_t type, format;
    std::vector<uint8_t> data;
};

}   // namespace

bool movieBuildHvqm4(const MovieStream& stream, std::vector<uint8_t>* file, std::string* error)
{
    if (!movieCheckStream(stream, error))
        return false;
    if (stream.pattern.empty() || stream.pattern[0] != 'I' ||
        stream.pattern.find_first_not_of("IPB") != std::string::npos) {
        *error = "the picture pattern '" + stream.pattern + "' must start with I and hold only I, P and B";
        return false;
    }
    const bool sound = !stream.sound.empty();
    if (sound && stream.soundRate != 48000 && stream.soundRate != 32000) {
        *error = "HVQM4 sound plays at 48,000 or 32,000 Hz";
        return false;
    }
    const int frames = int(stream.pictures.size());
    std::vector<char> kind(frames);
    for (int i = 0; i < frames; ++i)
        kind[i] = stream.pattern[i % stream.pattern.size()];
    // Groups begin at each I; a B with no later reference in its group becomes P.
    std::vector<int> groupStarts;
    for (int i = 0; i < frames; ++i)
        if (kind[i] == 'I')
            groupStarts.push_back(i);
    // An end mark, so that each group runs from one entry to the next, the last one included.
    groupStarts.push_back(frames);

    BigEndianWriter body;
    uint32_t largestVideo = 0, largestAudio = 0, audioRecords = 0;
    int nextSound = 0;
    for (size_t g = 0; g + 1 < groupStarts.size(); ++g) {
        const int begin = groupStarts[g], end = groupStarts[g + 1];
        // Without this the trailing B pictures would stay in pending and never reach order.
        if (kind[end - 1] == 'B')
            kind[end - 1] = 'P';
        std::vector<int> order;   // decoding order
        std::vector<int> pending;
        for (int i = begin; i < end; ++i) {
            if (kind[i] == 'B') {
                pending.push_back(i);
                continue;
            }
            order.push_back(i);
            order.insert(order.end(), pending.begin(), pending.end());
            pending.clear();
        }
        std::vector<MovieRecord> records;
        uint32_t videoCount = 0, audioCount = 0;
        for (int frame : order) {
            // Sound follows its own counter in display order, whatever picture comes next: in the
            // order 0, 3, 1, 2 the picture of frame 3 is preceded by the sound of frame 1. The
            // counter runs on across groups.
            if (sound && nextSound < frames) {
                const uint32_t first = movieSoundStart(stream, nextSound);
                const uint32_t count = movieSoundStart(stream, nextSound + 1) - first;
                BigEndianWriter audio;
                audio.u32(count);
                const std::vector<uint8_t> pcm = movieEncodeSound(stream.sound.data() + 2 * size_t(first), count);
                audio.raw(pcm.data(), pcm.size());
                records.push_back({0, 0, std::move(audio.bytes)});
                ++audioCount;
                ++nextSound;
            }
            BigEndianWriter video;
            // The number counts from the group's start, so the reader can put the pictures back
            // into display order.
            video.u32(uint32_t(frame - begin));
            const std::vector<uint8_t> coded = movieEncodePicture(stream.pictures[frame]);
            video.raw(coded.data(), coded.size());
            const uint16_t format = kind[frame] == 'I' ? HVQ_INTRA : kind[frame] == 'P' ? HVQ_FORWARD : HVQ_BOTH;
            records.push_back({1, format, std::move(video.bytes)});
            ++videoCount;
        }
        // The group's size has to precede its records, so they are summed first, each with its
        // 8-byte head.
        uint32_t bytes = 0;
        for (const MovieRecord& r : records)
            bytes += 8 + uint32_t(r.data.size());
        body.u32(bytes);
        body.u32(0);
        body.u32(videoCount);
        body.u32(audioCount);
        body.u32(0);
        for (const MovieRecord& r : records) {
            body.u16(r.type);
            body.u16(r.format);
            body.u32(uint32_t(r.data.size()));
            body.raw(r.data.data(), r.data.size());
            (r.type ? largestVideo : largestAudio) = std::max(r.type ? largestVideo : largestAudio,
                                                              uint32_t(r.data.size()));
        }
        audioRecords += audioCount;
    }

    BigEndianWriter out;
    out.raw("HVQM4 1.3", 9);
    out.bytes.resize(24);
    out.u32(uint32_t(groupStarts.size() - 1));
    out.u32(uint32_t(frames));
    out.u32(audioRecords);
    // Rounded to the nearest microsecond: 30 frames a second gives 33333, 24 gives 41667.
    out.u32(uint32_t(1000000.0 / stream.rate + 0.5));
    out.u32(largestVideo);
    out.u32(0);
    out.u32(largestAudio);
    out.u32(BMOVIECODEC_TAG);
    out.u16(uint16_t(stream.width));
    out.u16(uint16_t(stream.height));
    out.u8(sound ? 2 : 0);
    out.bytes.resize(64);
    out.u32(!sound ? 0 : stream.soundRate == 48000 ? 48042 : 32028);
    out.raw(body.bytes.data(), body.bytes.size());
    *file = std::move(out.bytes);
    return true;
}
