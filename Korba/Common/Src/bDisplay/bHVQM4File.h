// HVQM4 movie files as the HVQM4 player reads them: the 68-byte header, the
// 20-byte group headers and the records (numbers big-endian;
// tools/movie/movieFile.h lays the file out). The pictures are the movies'
// own codec (bMovieCodec.h), named by the video parameters; a predicted
// picture is coded whole like an intra one, so its references' content is
// never read. Audio format 0 is 16-bit big-endian stereo PCM.
#pragma once
#include <cstdint>

constexpr uint32_t HVQM4_HEADER_SIZE = 68;
constexpr uint32_t HVQM4_GROUP_SIZE = 20;
constexpr uint32_t HVQM4_RECORD_SIZE = 8;
constexpr uint32_t HVQM4_AUDIO_RING_UNIT = 114688;   // ring bytes per 4,096 of the largest audio record
enum : uint16_t { HVQM4_AUDIO = 0, HVQM4_VIDEO = 1 };
enum : uint16_t { HVQM4_INTRA = 16, HVQM4_FORWARD = 32, HVQM4_BIDIRECTIONAL = 48 };
enum : uint32_t { HVQM4_RATE_NONE = 0, HVQM4_RATE_32K = 32028, HVQM4_RATE_48K = 48042 };

struct HVQM4Header {
    char magic[9];
    uint32_t groups;
    uint32_t videoFrames;
    uint32_t audioRecords;
    uint32_t frameDuration;     // microseconds
    uint32_t maxVideoRecord;
    uint32_t maxAudioRecord;
    uint32_t codec;             // the video parameters: codec tag, width, height
    uint16_t width, height;
    uint8_t audioChannels;
    uint32_t rateTag;
};

struct HVQM4Group {
    uint32_t bytes;
    uint32_t videoRecords, audioRecords;
};

struct HVQM4Record {
    uint16_t type, format;
    uint32_t size;
};

// Reads the 68-byte header; 1 when its first 9 bytes are "HVQM4 1.3".
int HVQM4ReadHeader(const uint8_t* block, HVQM4Header* header);
// 1 when the movie can play on `outputRate` (Hz): the codec named, an even
// picture of 2 to 4096 each way, a frame duration above 0, a sound-rate tag
// of none or the output's.
int HVQM4CheckHeader(const HVQM4Header& header, uint32_t outputRate);
// The audio ring's size for the header's largest audio record.
uint32_t HVQM4AudioRingSize(const HVQM4Header& header);
void HVQM4ReadGroup(const uint8_t* block, HVQM4Group* group);
void HVQM4ReadRecordHeader(const uint8_t* block, HVQM4Record* record);
// 1 when a record fits what the header promised: a known type and format, a
// size from 4 to the header's largest of its kind, a video record's display
// number inside its group, an audio record's samples inside the ring and its data.
int HVQM4CheckRecord(const HVQM4Header& header, const HVQM4Group& group, const HVQM4Record& record,
                     const uint8_t* data);

// The codec's calls as the player names them: a picture into its planes
// (0 on success, else an EBMovieCodecResult; any format, references unread)
// and 16-bit PCM into the ring (the stereo frames written).
int HVQM4DecodePicture(const HVQM4Header& header, const uint8_t* data, uint32_t size, uint8_t* picture);
uint32_t HVQM4ADPCMDecode(const uint8_t* data, uint32_t size, int16_t* out, uint32_t maxFrames);
