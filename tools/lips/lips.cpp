/*
 * Turns lip-sync text or 16-bit samples into big-endian records. The two parsers share Lines,
 * Number and Procedural to fill LipsTrack values, while lipsAmplitudes supplies only the amplitude
 * bytes. lipsBuild then writes the header and, for a data track, the bytes of its frames;
 * lipsBuildArray joins the fixed-size records of several tracks. The builders check nothing, so a
 * track's vectors must already agree in length.
 */
#include "lips/lips.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "bKernel/bString.h"
#include "common/bigEndianWriter.h"

namespace {

constexpr uint32_t kVisemes = 0x4, kWeights = 0x8, kProcedural = 0x20;

void Header(BigEndianWriter& out, const LipsTrack& track, uint32_t crc, uint32_t frames, uint32_t flags)
{
    out.u32(0);
    out.u16(track.group);
    out.u8(9);
    out.u8(0);
    out.u32(0);
    out.u32(crc);
    // The fields so far end at 0x10; the padding puts the frame count at 0x20.
    out.align(0x20);
    out.u32(frames);
    out.u32(flags);
    out.u8(0);
    out.u8(track.loudness);
    // Fixed point with 12 fraction bits, cut rather than rounded: 0.32 gives 1310, 0.0092 gives 37
    // and 0.0376 gives 154.
    for (float rate : {0.32f, 0.0092f, 0.0376f})
        out.u16(uint16_t(rate * 4096.0f));
}

// The lines of a source without comments and blank lines, split into words.
std::vector<std::vector<std::string>> Lines(const std::string& text)
{
    std::vector<std::vector<std::string>> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::vector<std::string> split;
        for (std::string word; words >> word;)
            split.push_back(word);
        if (!split.empty())
            lines.push_back(split);
    }
    return lines;
}

bool Number(const std::string& word, uint32_t limit, uint32_t* value)
{
    char* end = nullptr;
    // Base 0 takes the base from the prefix: "0x10" is 16 and "010" is 8.
    const unsigned long parsed = std::strtoul(word.c_str(), &end, 0);
    if (word.empty() || *end || parsed > limit)
        return false;
    *value = uint32_t(parsed);
    return true;
}

bool Procedural(const std::vector<std::string>& words, size_t at, LipsTrack* track)
{
    uint32_t loudness = 0;
    // The size test comes first, so both indexes exist. A refused loudness can leave frames
    // already changed.
    if (words.size() != at + 2 || !Number(words[at], 0xFFFFFFFFu, &track->frames) ||
        !Number(words[at + 1], 255, &loudness))
        return false;
    track->procedural = true;
    track->loudness = uint8_t(loudness);
    return true;
}

}   // namespace

std::vector<uint8_t> lipsBuild(const LipsTrack& track)
{
    BigEndianWriter out;
    const uint32_t crc = track.name.empty() ? 0 : bkStringCRC(track.name.c_str(), 0);
    if (track.procedural) {
        Header(out, track, crc, track.frames, kProcedural);
        return out.bytes;
    }
    const uint32_t frames = uint32_t(track.amplitudes.size());
    const bool weights = !track.weights.empty();
    // The weights bit is set only along with the viseme bit, since weights are written inside the
    // viseme entries.
    const uint32_t flags = track.visemes.empty() ? 0 : kVisemes | (weights ? kWeights : 0);
    Header(out, track, crc, frames, flags);
    out.raw(track.amplitudes.data(), frames);
    // Entries are interleaved: frame 1 writes its viseme, then weights 8 to 15.
    for (uint32_t f = 0; f < track.visemes.size(); f++) {
        out.u8(track.visemes[f]);
        if (weights)
            out.raw(&track.weights[size_t(f) * 8], 8);
    }
    return out.bytes;
}

std::vector<uint8_t> lipsBuildArray(const std::vector<LipsTrack>& tracks)
{
    BigEndianWriter out;
    // A procedural record is exactly 0x30 bytes; the frame bytes of a data track would be cut off
    // here.
    for (const LipsTrack& track : tracks)
        out.raw(lipsBuild(track).data(), 0x30);
    LipsTrack closing;
    closing.name = "__lipsyncarray__";
    closing.procedural = true;
    out.raw(lipsBuild(closing).data(), 0x30);
    return out.bytes;
}

std::vector<uint8_t> lipsAmplitudes(const std::vector<int16_t>& samples, int rate)
{
    std::vector<uint8_t> amplitudes;
    if (rate <= 0)
        return amplitudes;
    // Rounds up, so a partial last frame counts: 736 samples at 44100 Hz give 2 frames.
    const size_t frames = (samples.size() * 60 + size_t(rate) - 1) / size_t(rate);
    for (size_t f = 0; f < frames; f++) {
        int peak = 0;
        // Bounds are worked out from f each time, so no rounding error builds up: at 22050 Hz
        // frame 0 takes samples 0 to 366 and frame 1 takes 367 to 734.
        for (size_t s = f * size_t(rate) / 60; s < (f + 1) * size_t(rate) / 60 && s < samples.size(); s++)
            peak = std::max(peak, std::abs(int(samples[s])));
        // -32768 has the peak 32768 and gives 255; 32767 gives 254. Widening to int before abs
        // makes the former possible.
        amplitudes.push_back(uint8_t(peak * 255 / 32768));
    }
    return amplitudes;
}

bool lipsParseTrack(const std::string& text, LipsTrack* track, std::string* error)
{
    const auto lines = Lines(text);
    if (!lines.empty() && lines[0][0] == "procedural") {
        if (lines.size() != 1 || !Procedural(lines[0], 1, track)) {
            *error = "a procedural track is one line: procedural FRAMES LOUDNESS";
            return false;
        }
        return true;
    }
    for (size_t i = 0; i < lines.size(); i++) {
        const auto& words = lines[i];
        uint32_t value = 0;
        // The first line sets the word count for the rest. The i in the message counts frames from
        // 0, not source lines.
        const bool shape = words.size() == lines[0].size() && (words.size() == 1 || words.size() == 2 || words.size() == 10);
        bool numbers = shape;
        for (size_t w = 0; numbers && w < words.size(); w++)
            numbers = Number(words[w], 255, &value);
        if (!numbers) {
            *error = "frame " + std::to_string(i) + ": AMP [VISEME [eight weights]], all frames alike, 0 to 255";
            return false;
        }
        // Values are appended only once the whole line has passed, so the vectors stay in step.
        for (size_t w = 0; w < words.size(); w++) {
            Number(words[w], 255, &value);
            (w == 0 ? track->amplitudes : w == 1 ? track->visemes : track->weights).push_back(uint8_t(value));
        }
    }
    if (track->amplitudes.empty()) {
        *error = "no frames";
        return false;
    }
    return true;
}

bool lipsParseArray(const std::string& text, std::vector<LipsTrack>* tracks, std::string* error)
{
    for (const auto& words : Lines(text)) {
        LipsTrack track;
        track.name = words[0];
        if (!Procedural(words, 1, &track)) {
            *error = words[0] + ": NAME FRAMES LOUDNESS";
            return false;
        }
        tracks->push_back(track);
    }
    return true;
}
