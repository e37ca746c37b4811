// Reading the program's sound output: a 16-bit stereo WAV file as written
// by --dump-sound, its samples, and where sounds begin in it.
#pragma once
#include <cstddef>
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

// Where sound begins after at least `quiet` silent samples (or the start).
inline std::vector<size_t> SoundOnsets(const SStereo& s, size_t quiet)
{
    std::vector<size_t> onsets;
    size_t quietSince = 0;
    for (size_t i = 0; i < s.left.size(); i++) {
        if (s.left[i] == 0 && s.right[i] == 0)
            continue;
        if (onsets.empty() || i - quietSince >= quiet)
            onsets.push_back(i);
        quietSince = i + 1;
    }
    return onsets;
}
