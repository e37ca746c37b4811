// The THP container (the layout is in movieFile.h).
#include <algorithm>
#include <cstring>

#include "common/bigEndianWriter.h"
#include "movie/movieFile.h"

namespace {

// Lays out the file as header, component information, optional offset table and frames, and holds
// the stream check and sound split that the HVQM4 builder uses too. movieBuildThp codes all frames
// into memory first, since the header and each frame need sizes that come later in the file. It
// then links the frames by size, computes the offsets and writes everything in one pass. The
// computed offsets must agree with the alignment done while writing.
constexpr uint32_t THP_VERSION = 0x00011000u;
constexpr uint32_t THP_COMPONENTS = 64;

// A multiple of 32 stays as it is: 64 gives 64, 65 gives 96.
uint32_t movieRoundUp32(uint32_t n) { return (n + 31u) & ~31u; }

}   // namespace

// Counts from the movie's start each time, so rounding does not add up over the frames. At 48,000
// Hz and 29.97 frames a second, frames 1 and 2 start at 1602 and 3203. Callers take the difference
// to the next frame's start as the length; sound that ends early leaves the later frames with
// none.
uint32_t movieSoundStart(const MovieStream& stream, int frame)
{
    const uint64_t total = stream.sound.size() / 2;
    const int frames = int(stream.pictures.size());
    if (frame >= frames)
        return uint32_t(total);
    const uint64_t at = uint64_t(double(frame) * stream.soundRate / stream.rate + 0.5);
    return uint32_t(at < total ? at : total);
}

bool movieCheckStream(const MovieStream& stream, std::string* error)
{
    if (stream.pictures.empty() || stream.rate <= 0.0f) {
        *error = "a movie needs at least one picture and a frame rate above 0";
        return false;
    }
    if (stream.width <= 0 || stream.height <= 0 || (stream.width | stream.height) & 1 || stream.width > 4096 ||
        stream.height > 4096) {
        *error = "the picture size " + std::to_string(stream.width) + "x" + std::to_string(stream.height) +
                 " is not even, or not 2 to 4096";
        return false;
    }
    for (const MoviePicture& picture : stream.pictures)
        if (picture.width != stream.width || picture.height != stream.height) {
            *error = "a picture is not of the movie's size";
            return false;
        }
    return true;
}

bool movieBuildThp(const MovieStream& stream, std::vector<uint8_t>* file, std::string* error)
{
    if (!movieCheckStream(stream, error))
        return false;
    const bool sound = !stream.sound.empty();
    const int frames = int(stream.pictures.size());
    std::vector<std::vector<uint8_t>> bodies(frames);
    uint32_t largest = 0, largestSamples = 0;
    for (int i = 0; i < frames; ++i) {
        const std::vector<uint8_t> video = movieEncodePicture(stream.pictures[i]);
        const uint32_t first = movieSoundStart(stream, i), count = movieSoundStart(stream, i + 1) - first;
        const std::vector<uint8_t> audio =
            sound ? movieEncodeSound(stream.sound.data() + 2 * size_t(first), count) : std::vector<uint8_t>();
        BigEndianWriter frame;
        // Holds the place of two sizes that are known only when all frames are coded.
        frame.u32(0);   // next size, patched below
        frame.u32(0);   // previous size
        frame.u32(uint32_t(video.size()));
        if (sound)
            frame.u32(uint32_t(audio.size()));
        frame.raw(video.data(), video.size());
        frame.raw(audio.data(), audio.size());
        frame.align(32);
        bodies[i] = std::move(frame.bytes);
        largest = std::max(largest, uint32_t(bodies[i].size()));
        largestSamples = std::max(largestSamples, count);
    }
    // The modulo closes the ring: the last frame names the first as its next, the first names the
    // last as its previous, and a lone frame names itself twice.
    for (int i = 0; i < frames; ++i) {
        const uint32_t next = uint32_t(bodies[(i + 1) % frames].size());
        const uint32_t previous = uint32_t(bodies[(i + frames - 1) % frames].size());
        for (int b = 0; b < 4; ++b) {
            bodies[i][b] = uint8_t(next >> (24 - 8 * b));
            bodies[i][4 + b] = uint8_t(previous >> (24 - 8 * b));
        }
    }

    BigEndianWriter components;
    components.u32(sound ? 2 : 1);
    uint8_t types[16];
    std::memset(types, 0xFF, sizeof types);
    types[0] = 0;
    if (sound)
        types[1] = 1;
    components.raw(types, sizeof types);
    components.u32(uint32_t(stream.width));
    components.u32(uint32_t(stream.height));
    components.u32(0);
    if (sound) {
        components.u32(2);
        components.u32(uint32_t(stream.soundRate));
        components.u32(uint32_t(stream.sound.size() / 2));
        components.u32(1);
    }
    components.align(32);
    // The records take 32 bytes, or 48 with sound, so this part ends up 64 or 96 bytes long.
    components.bytes.resize(components.bytes.size() + 32);

    const uint32_t tableOffset = THP_COMPONENTS + uint32_t(components.bytes.size());
    // Must match where the align before the frames ends up. Three frames with a table and no
    // sound: 128 + 12 = 140, so the frames start at 160.
    const uint32_t firstOffset = movieRoundUp32(tableOffset + (stream.offsetTable ? 4u * frames : 0u));
    // Summed in 64 bits so that the check below sees a total too large for 32 bits before it is
    // narrowed for the header.
    uint64_t total = 0;
    for (const auto& body : bodies)
        total += body.size();
    if (firstOffset + total > UINT32_MAX) {
        *error = "the movie does not fit a 32-bit file";
        return false;
    }

    BigEndianWriter out;
    // Four bytes, so the string's closing zero is written as well.
    out.raw("THP", 4);
    out.u32(THP_VERSION);
    out.u32(largest);
    out.u32(largestSamples);
    out.f32(stream.rate);
    out.u32(uint32_t(frames));
    out.u32(uint32_t(bodies[0].size()));
    out.u32(uint32_t(total));
    out.u32(THP_COMPONENTS);
    out.u32(stream.offsetTable ? tableOffset : 0);
    out.u32(firstOffset);
    out.u32(0);
    out.align(THP_COMPONENTS);
    out.raw(components.bytes.data(), components.bytes.size());
    if (stream.offsetTable) {
        uint32_t at = 0;
        for (const auto& body : bodies) {
            // Added before writing, so an entry is the end of its own frame: sizes 64 and 96 give
            // 64 and 160.
            at += uint32_t(body.size());
            out.u32(at);
        }
    }
    out.align(32);
    for (const auto& body : bodies)
        out.raw(body.data(), body.size());
    *file = std::move(out.bytes);
    return true;
}
