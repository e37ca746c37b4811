// The stream builder: WAV files into a package of "ASTR" audio streams.
//
// The package holds "__audiostreamarray__" (the stream records back to back,
// each with its cue points, markers and one ADPCM parameter block per voice,
// then a closing record named after the array) and, per stream, a data entry
// "<name>.str" whose place in the package (in blocks) the record names.
//
// Data layout. A stream's data is cut into blocks; block b lies at b × H ×
// tracks bytes of the data entry, track t's part at t × H of it, voice v's at
// v × H / voices of that (H is 128 KiB for one track, 64 KiB for more). Every
// block is written whole, zeros past the data. A voice plays its blocks
// through a ring of two halves of h = H / voices bytes that loops back to
// 32 bytes past its start, so the first half plays in full only on the first
// pass: blocks 0, 2, 4... land in the first half and play from byte 32 on,
// blocks 1, 3, 5... in the second and play whole. The voice's decoder history
// goes back to the parameter block's loop state (0, 0) at every wrap.
// So the writer:
//   - leaves the first 32 bytes of every even block silent (block 0's four
//     frames are played once, as silence, so the history after them is 0);
//   - cuts each voice's samples into segments of one even block from byte 32
//     and the odd block after it, less the odd block's last sample (a ring's
//     end address is its last byte's first nibble, so the voice never plays
//     the last one), and encodes every segment on its own from history 0,
//     exactly as the voice decodes it after a wrap;
//   - gives a looping stream an even number of blocks, so that block 0 lands
//     in the first half again after the wrap. A looping stream is gapless when
//     its samples fill whole segments; otherwise silence fills its last
//     segment before the wrap.
// The data length (0xD8) counts 36-byte units per voice: H / (36 × voices)
// per block before the last, then the last block's bytes of data per voice
// rounded up to a unit. The layer clears each voice's part of the last block
// past that.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct StreamMarker {
    float time;          // ms from the start of a pass
    std::string text;    // up to 60 bytes, handed to the callback
};

struct StreamSource {
    std::string name;    // the record's CRC is taken of it in lower case
    int rate = 32000;
    bool loop = false;
    uint16_t group = 0;
    // Per track its voices (one, or two for a stereo pair), each its samples.
    std::vector<std::vector<std::vector<int16_t>>> tracks;
    std::vector<uint32_t> cues;
    std::vector<StreamMarker> markers;
};

// The voice bytes of one half of one track.
uint32_t streamHalfSize(size_t tracks);
// Samples one segment (an even block past its 32 bytes and the odd block after it) holds per voice.
size_t streamSegmentSamples(size_t tracks, size_t voices);

struct StreamBuilt {
    std::vector<uint8_t> record;   // with its tables; the data start to patch at 0x38
    std::vector<uint8_t> data;     // the blocks
    uint32_t recordAt = 0;         // in an array: where the record starts
};
// Lays one stream out; false with the reason when its tracks do not agree
// (one to four, the same voices and length) or are empty.
bool streamBuild(const StreamSource& source, StreamBuilt* built, std::string* error);

// The "__audiostreamarray__" file of the streams: their records back to back
// (data starts 0), then the closing record; with `built`, each stream as laid out.
bool streamBuildArray(const std::vector<StreamSource>& sources, std::vector<uint8_t>* array,
                      std::vector<StreamBuilt>* built, std::string* error);

// The whole package file of the streams.
bool streamBuildPackage(const std::vector<StreamSource>& sources, uint32_t blockSize, std::vector<uint8_t>* file,
                        std::string* error);

// Reads the text source: one statement a line, '#' starts a comment.
//   stream NAME [loop] [group N]      starts a stream
//   track FILE.wav                    a track: a mono or stereo WAV (the first sets the rate)
//   cue SAMPLE
//   marker MS TEXT
// WAV files are found beside the source. False with "line N: reason".
bool streamReadSource(const std::string& path, std::vector<StreamSource>* sources, std::string* error);
