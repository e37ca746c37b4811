// THP movie files as the THP player reads them: the header, the component
// information, the frame-offset table and the frames (all numbers
// big-endian; tools/movie/movieFile.h lays the file out). The checks here
// are what the player refuses at open and prepare, and what makes a frame a
// read error while playing.
//
// Frame: size of the next frame, a word the player does not use, one data
// size per component, then the component data in component order. The
// video data is one coded picture of the movies' codec (bMovieCodec.h); the
// audio data holds one block per track, each of the component's data size,
// of 16-bit big-endian stereo PCM.
#pragma once
#include <cstdint>

constexpr uint32_t THP_VERSION = 0x00011000u;
constexpr uint32_t THP_HEADER_READ = 64;     // the header is read as one block of this
constexpr uint32_t THP_RECORD_READ = 32;     // each component record likewise
constexpr uint32_t THP_MAX_COMPONENTS = 16;
enum : uint8_t { THP_VIDEO_COMP = 0, THP_AUDIO_COMP = 1, THP_NOCOMP_COMP = 0xFF };

struct THPHeader {
    char magic[4];
    uint32_t version;
    uint32_t bufSize;             // largest frame, bytes
    uint32_t audioMaxSamples;     // largest number of sample frames in one frame
    float frameRate;
    uint32_t numFrames;
    uint32_t firstFrameSize;
    uint32_t movieDataSize;
    uint32_t compInfoDataOffsets;
    uint32_t offsetDataOffsets;   // 0: no frame-offset table
    uint32_t movieDataOffsets;    // the first frame
    uint32_t unused;
};
static_assert(sizeof(THPHeader) == 48);

struct THPVideoInfo {
    uint32_t xSize, ySize, videoType;
};
struct THPAudioInfo {
    uint32_t sndChannels, sndFrequency, sndNumSamples, sndNumTracks;
};

struct THPFileInfo {
    THPHeader header;
    uint32_t numComponents;
    uint8_t frameComp[THP_MAX_COMPONENTS];
    THPVideoInfo video;
    THPAudioInfo audio;
    uint8_t hasAudio;
};

// Reads the 48 header bytes out of the first 64 of the file; 1 when the magic
// and version are THP's, else 0.
int THPReadHeader(const uint8_t* block, THPHeader* header);
// The frame rate in the whole hundredths of a frame a second that the player
// times pictures by; 0 (a movie that would never leave its first picture)
// for a rate below 0.01 or not a number.
int64_t THPFrameRateHundredths(const THPHeader& header);
// Checks the header against the file's size: frames and their sizes inside
// the file, a frame rate the player can time (0.01 to 1000), a largest frame
// that holds the first.
int THPCheckHeader(const THPHeader& header, uint32_t fileSize);
// Reads the count and types from the first 32 bytes of the component
// information; 0 for a count of 0 or above 16 or a type other than video
// or audio.
int THPReadComponents(const uint8_t* block, THPFileInfo* info);
// Reads component `index`'s record from the 32 bytes at its place; 0 for a
// picture of width or height 0 or odd or too big for memory, or sound
// without a track. `size` returns the record's size in the file.
int THPReadRecord(const uint8_t* block, uint32_t index, THPFileInfo* info, uint32_t* size);
// Frame-offset table entries (the offsets relative to the first frame at
// which each next frame begins): 1 when they rise and stay inside the movie's data.
int THPCheckOffsets(const uint8_t* table, uint32_t entries, const THPHeader& header);

struct THPFrame {
    uint32_t nextSize;
    const uint8_t* data[THP_MAX_COMPONENTS];
    uint32_t size[THP_MAX_COMPONENTS];
};
// Splits a frame read into a buffer of `size` bytes into its components; 0
// when the next frame would not fit a read buffer or the component sizes
// overrun the frame.
int THPSplitFrame(const uint8_t* frame, uint32_t size, const THPFileInfo& info, THPFrame* out);

// The codec's calls as the player names them. Decodes a frame's video data
// into the three planes (0 on success, else an EBMovieCodecResult).
int THPVideoDecode(const uint8_t* data, uint32_t size, const THPVideoInfo& video, uint8_t* y, uint8_t* u, uint8_t* v);
// Decodes track `track`'s block of a frame's audio data, whose blocks are
// `size` bytes each (as THPSplitFrame checked), into at most `maxFrames` host
// stereo frames; returns the frames written (0 for a track past the last).
uint32_t THPAudioDecode(const uint8_t* data, uint32_t size, uint32_t track, uint32_t tracks, int16_t* out,
                        uint32_t maxFrames);

// Every check of opening and preparing over a whole file held in memory:
// header, components, records (each read as 32 bytes) and the frame-offset
// table; 1 with the information filled in, else 0.
int THPReadInfo(const uint8_t* file, uint32_t size, THPFileInfo* info);
