// Reading the program's sound output: a 16-bit stereo WAV file as written
// by --dump-sound, its samples, the difference of two, and where sounds
// begin in it.
#pragma once
#include <cstddef>
#include <cstdlib>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// The file's bytes; none when it cannot be read.
inline std::vector<uint8_t> ReadSoundFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

struct SStereo {
    std::vector<int> left, right;
};

// The samples after the 44-byte header, channel by channel.
inline SStereo StereoSamples(const std::vector<uint8_t>& wav)
{
    SStereo out;
    for (size_t at = 44; at + 3 < wav.size(); at += 4) {
        out.left.push_back(int16_t(wav[at] | wav[at + 1] << 8));
        out.right.push_back(int16_t(wav[at + 2] | wav[at + 3] << 8));
    }
    return out;
}

// What `a` holds beyond `b`, sample by sample, over the length of `a`
// (`b` at least as long).
inline SStereo SoundDifference(const SStereo& a, const SStereo& b)
{
    SStereo out;
    for (size_t i = 0; i < a.left.size(); i++) {
        out.left.push_back(a.left[i] - b.left[i]);
        out.right.push_back(a.right[i] - b.right[i]);
    }
    return out;
}

// Where sound rises past `floor` (0: where it begins) after at least `quiet`
// samples at or below it (or the start).
inline std::vector<size_t> SoundOnsets(const SStereo& s, size_t quiet, int floor = 0)
{
    std::vector<size_t> onsets;
    size_t quietSince = 0;
    for (size_t i = 0; i < s.left.size(); i++) {
        if (std::abs(s.left[i]) <= floor && std::abs(s.right[i]) <= floor)
            continue;
        if (onsets.empty() || i - quietSince >= quiet)
            onsets.push_back(i);
        quietSince = i + 1;
    }
    return onsets;
}
