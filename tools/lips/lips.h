// The lip-sync builder. A track is a 48-byte big-endian record: the resource
// header (group at 4, type 9 at 6, the name's CRC at 0x0C), the frame count
// at 0x20, the flags at 0x24 (0x4 visemes follow, 0x8 each viseme entry
// carries eight morph weights, 0x20 procedural), the loudness at 0x29 and
// the three default oscillator rates at 0x2A; a data track then holds one
// amplitude byte per frame and, with visemes, one (or nine) bytes per frame.
//
// Text sources, one item per line, '#' starting a comment:
//   procedural FRAMES LOUDNESS     a procedural track (the only line)
//   AMP [VISEME [W1 .. W8]]        one frame of a data track, all alike
// An array source names one procedural track per line:
//   NAME FRAMES LOUDNESS
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct LipsTrack {
    std::string name;               // its CRC goes into the header
    uint16_t group = 0;
    bool procedural = false;
    uint32_t frames = 0;            // of a procedural track; a data track has one per amplitude
    uint8_t loudness = 0;
    std::vector<uint8_t> amplitudes;
    std::vector<uint8_t> visemes;   // one per frame, or none
    std::vector<uint8_t> weights;   // eight per frame, or none
};

// The track's file.
std::vector<uint8_t> lipsBuild(const LipsTrack& track);
// The procedural tracks back to back, then the closing record.
std::vector<uint8_t> lipsBuildArray(const std::vector<LipsTrack>& tracks);
// One amplitude per 60th of a second: the loudest sample of each, 0 to 255.
std::vector<uint8_t> lipsAmplitudes(const std::vector<int16_t>& samples, int rate);
// Reads a track's text source; false with a message when it is malformed.
bool lipsParseTrack(const std::string& text, LipsTrack* track, std::string* error);
// Reads an array's text source.
bool lipsParseArray(const std::string& text, std::vector<LipsTrack>* tracks, std::string* error);
