// Movie files from pictures and sound: the THP container and the HVQM4
// container, both carrying the movies' own codec (movie/movieCodec.h).
//
// THP file (numbers big-endian):
//    0  4  "THP\0"              4  4  version 0x00011000
//    8  4  largest frame, bytes (a multiple of 32)
//   12  4  largest number of sample frames in one frame
//   16  4  frame rate (float)   20  4  number of frames
//   24  4  size of the first frame
//   28  4  size of all frame data
//   32  4  offset of the component information (64)
//   36  4  offset of the frame-offset table, 0 for none
//   40  4  offset of the first frame
//   44  4  0; then zeros up to 64
//   component information: count, 16 type bytes (0 video, 1 audio, the rest
//   0xFF), then a video record (width, height, type 0) and, with sound, an
//   audio record (channels 2, rate, total sample frames, tracks 1); then zeros
//   up to a multiple of 32 with at least 32 to spare, so that a 32-byte read
//   of each record stays inside the file.
//   frame-offset table (on request): per frame the offset, from the first
//   frame, at which the next frame begins.
//   frames, each a multiple of 32 bytes: size of the next frame (of the
//   first after the last), size of the previous frame, the video data size
//   and, with sound, the audio data size, then the coded picture and the
//   sound (16-bit stereo PCM, one block for the one track), zeros to 32.
//
// HVQM4 file (numbers big-endian):
//    0  9  "HVQM4 1.3", zeros to 24
//   24  4  groups   28  4  video frames   32  4  audio records
//   36  4  frame duration, microseconds
//   40  4  largest video record   44  4  0   48  4  largest audio record
//   52  8  video parameters: the codec tag, width and height (16-bit each)
//   60  1  audio channels (2, or 0), zeros to 64
//   64  4  sound-rate tag: 0 none, 48042 (48 kHz) or 32028 (32 kHz)
//   then the groups, one from each I picture: a 20-byte header (bytes of
//   its records, 0, video records, audio records, 0) and its records, each
//   type (0 audio, 1 video), format (16 I, 32 P, 48 B; audio 0 = 16-bit
//   PCM), size, then the data: a video record's display number in its group
//   and the coded picture, an audio record's sample frames and the PCM.
//   Records come in decoding order: a reference before the B pictures shown
//   ahead of it; each video record is preceded by the audio of the next
//   frame in display order. A group's last picture, when B, is written as
//   P, so that every B has a later reference in its group.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "movie/movieCodec.h"

struct MovieStream {
    int width = 0, height = 0;
    float rate = 30.0f;                    // frames a second
    std::vector<MoviePicture> pictures;    // one per frame
    std::vector<int16_t> sound;            // stereo frames at soundRate; empty for none
    int soundRate = 48000;
    bool offsetTable = false;              // THP: write the frame-offset table
    std::string pattern = "I";             // HVQM4: picture kinds I, P and B, repeated over the frames
};

// The sample frames that go with video frame `frame` (the sound split evenly
// by the frame rate, the last frame taking what is left).
uint32_t movieSoundStart(const MovieStream& stream, int frame);
// False with the reason for an empty movie, an odd or oversized picture, or
// pictures of another size (both containers' check).
bool movieCheckStream(const MovieStream& stream, std::string* error);
// False with the reason for an empty movie, an odd or oversized picture, or
// pictures of another size.
bool movieBuildThp(const MovieStream& stream, std::vector<uint8_t>* file, std::string* error);
bool movieBuildHvqm4(const MovieStream& stream, std::vector<uint8_t>* file, std::string* error);

// The text source of moviebuild, one item per line ('#' starts a comment):
//   size W H               the picture size (even)
//   rate FPS               frames a second (default 30)
//   picture FILE.png N [fade M]   the picture held N frames, then cross-faded
//                          into the next picture over M frames (the last
//                          picture fades to itself)
//   sound FILE.wav         8- or 16-bit PCM; mono goes to both sides; it is
//                          resampled to 48,000 Hz (or `soundrate`)
//   soundrate HZ           48000 (default) or 32000 (HVQM4's 32 kHz tag)
//   offsets                write THP's frame-offset table
//   pattern IPBB...        HVQM4's picture kinds, repeated (default I)
// Files are named relative to the source's folder. `range` is the colour
// range of the container the pictures are for.
bool movieParseSource(const std::string& text, const std::string& folder, MovieRange range, MovieStream* stream,
                      std::string* error);
